// Architectures and their condition frames: the working state an
// elaboration drives (processes, deferred work, declarations, sharing), the
// merging of branch values into guarded values checked against the branch
// semantics on whole truth tables, exit guards with continuation frames,
// state frames, and the design-file form of an architecture.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "design/arch.h"
#include "design/arch_signature.h"
#include "design/cond_control.h"
#include "design/cse.h"
#include "design/design_classes.h"
#include "design/design_unit.h"
#include "design/entity_ports.h"
#include "design/modgen.h"
#include "design/statements.h"
#include "design/symbol_map.h"
#include "design/tests/design_test_util.h"
#include "foundation/frame/options.h"
#include "foundation/store/pcontainers.h"
#include "tests/support/expect_fatal.h"

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A design unit of its own table holding "bit" and an entity with two ports;
// the architectures are made by the tests.
struct Arch_fixture : testing::Test {
    // TearDown deletes the unit alone. The other pointers are shortcuts into what SetUp built
    // through the table, so no test deletes them itself.
    Design_unit* unit = nullptr;
    Symbol_table* t = nullptr;
    Enumeration_type* bit = nullptr;
    Port_syms* entity = nullptr;

    void SetUp() override {
        // Error_count, Opt_cse_level and the counters are global state that would leak from one
        // test into the next. The exact names and texts expected below rest on this reset: the
        // sharing test, for example, expects its first temporary to be called CSE0.
        Register_design_classes();
        Error_count = 0;
        Opt_cse_level = 0;
        Reset_cse_counter();
        Reset_statement_state();
        t = new Symbol_table;
        unit = new Design_unit(t, nullptr);
        bit = Declare_enumeration(*t, "bit", {"'0'", "'1'"});
        bit->code = Code_bit;
        t->bit_type = bit;
        entity = entity_of("top", {"w"}, {{"a", Mode_in}, {"b", Mode_buffer}});
    }
    // An entity as the analyser declares one: its generic and port lists
    // inside its own region.
    Port_syms* entity_of(const char* name, std::initializer_list<const char*> generics,
                         std::initializer_list<std::pair<const char*, int>> ports) {
        // The owner is added before its scope is opened, so the entity itself belongs to the
        // surrounding region, while its lists land inside its own.
        Port_syms* owner = new Port_syms(Safe_strdup(name), nullptr, nullptr, Kind_entity);
        t->add_symbol(owner, 1);
        t->open_scope(nullptr, nullptr);
        for (int kind : {Kind_generic_list, Kind_port_list}) {
            // An empty list gets no scope and no Field_list, so the owner's member for it is not
            // set here. The printer test with the entity "empty" depends on this to see neither a
            // GENERIC nor a PORT clause.
            if (kind == Kind_generic_list ? generics.size() == 0 : ports.size() == 0) continue;
            t->open_scope(nullptr, nullptr);
            // Generics carry the default '1' and pass 0 where ports pass their mode. The entity
            // printer test expects both: "w : bit := '1'" for the generic and "a : IN bit" for the
            // port.
            if (kind == Kind_generic_list)
                for (const char* g : generics)
                    t->declare_variable(Safe_strdup(g), Kind_generic, bit, Chr('1'), 0, 1, 0);
            else
                for (auto [port, mode] : ports)
                    t->declare_variable(Safe_strdup(port), Kind_port, bit, nullptr, mode, 1, 0);
            // Closing the inner scope as a list yields its two marks, which the Field_list then
            // takes over. The list is appended while the entity's scope is still open, and so
            // becomes part of the entity's region.
            Mark_sym_list *open, *close;
            t->close_scope_as_list(open, close);
            Field_list* list = new Field_list(nullptr, open, close, kind, nullptr);
            t->append(list);
            (kind == Kind_port_list ? owner->port_list_member : owner->generic_list_member) = list;
        }
        Start_scope* start;
        End_scope* end;
        // The order matters here: the marks exist after the scope is closed, and name_lists runs
        // once the marks and both list members are in place.
        t->close_scope(start, end);
        owner->set_marks(start, end);
        owner->name_lists();
        return owner;
    }
    // Opt_cse_level and Error_count are put back here as well as in SetUp, so a test that turned
    // sharing on does not affect tests outside this fixture.
    void TearDown() override {
        delete unit;
        Opt_cse_level = 0;
        Error_count = 0;
    }
    // A new architecture of the entity, held by the unit.
    Arch* arch(const char* name = "rtl") {
        // The append keeps creation order, which the design-file tests use: the architecture made
        // first is read back as entry 0 of component_archs and the second as entry 1.
        Arch* a = Arch::create_for_entity(unit, name, entity);
        unit->component_archs->append(a);
        return a;
    }
    // The object is declared straight through the table, at its current insertion point, and not
    // through Arch::declare_symbol. Tests that need an object in an architecture's own region move
    // it there or declare it through the architecture.
    Variable_symbol* object(const char* name, int kind = Kind_variable) {
        return t->declare_variable(Safe_strdup(name), kind, bit, nullptr, 0, 1, 0);
    }
};

std::string Printed(const Object* o) {
    std::ostringstream os;
    o->print(os);
    return os.str();
}

std::string Vhdl_of(const Arch* a) {
    std::ostringstream os;
    a->print_vhdl(os);
    return os.str();
}

// ---- working state ----

TEST_F(Arch_fixture, SubprogramStartsWithOneEmptyProcessAndItsRootFrame) {
    Vsymbol* f = t->add_symbol(New_symbol("f", Kind_function));
    Arch* a = new Arch(unit, f);
    unit->component_archs->append(a);
    ASSERT_EQ(a->statements->length(), 1);
    Process_statement* p = Cast_to<Process_statement>(a->statements->nth(0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(a->current_process, p);
    EXPECT_EQ(p->body.length(), 0);
    EXPECT_EQ(p->label, nullptr);
    ASSERT_NE(a->frame, nullptr);
    EXPECT_EQ(a->frame->enclosing, nullptr);
    // The root frame starts with one open branch whose condition is the constant '1', so
    // statements outside any IF or CASE also have a branch to be recorded in.
    EXPECT_EQ(a->frame->root, 1);
    EXPECT_EQ(a->frame->branch_value, 1);
    ASSERT_EQ(a->frame->condition_count(), 1);
    EXPECT_EQ(Vhdl(a->frame->condition(0)), "'1'");
    // Searching backwards from position 0 can match at the very start and nowhere else, which
    // makes this a prefix test. The rest of the printed text is left open.
    EXPECT_EQ(Printed(a).rfind("Subprogram f\n", 0), 0u);

    // An architecture symbol gets no process.
    Arch* b = arch();
    EXPECT_EQ(b->statements->length(), 0);
    EXPECT_EQ(b->current_process, nullptr);
    EXPECT_EQ(b->frame, nullptr);
    EXPECT_EQ(b->get_entity(), entity);
    EXPECT_EQ(b->symbol->kind, Kind_architecture);
    EXPECT_EQ(Printed(b), "Architecture rtl of top\n\n");
}

// A statement that records its deferred work (and whether a process was
// current) and its visits.
struct Recording_statement : Null_statement {
    // The log is borrowed from the test body, so it must outlive every run_deferred and accept
    // call on this statement.
    std::vector<std::string>* log;
    std::string name;
    Recording_statement(std::vector<std::string>* l, const char* n) : log(l), name(n) {}
    // The suffix is "+" when a process is current and "-" when there is none or no architecture
    // was passed. An entry such as "one-" therefore shows both that the work ran and in which
    // state.
    void run_deferred(Arch* arch) override { log->push_back(name + (arch && arch->current_process ? "+" : "-")); }
    // The visitor is not touched, which is why the test can call visit_statements with a null
    // pointer.
    void accept(To_pld*) override { log->push_back(name); }
};

TEST_F(Arch_fixture, StatementsAreVisitedInOrderAndIeeeVisibilityIsSeen) {
    Arch* a = arch();
    EXPECT_EQ(a->ieee_visible, 0);
    std::vector<std::string> log;
    for (const char* n : {"first", "second", "third"}) a->add_statement(new Recording_statement(&log, n));
    a->visit_statements(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "third"}));
    std::vector<std::string> walked;
    // The unchecked cast in the loop holds because this architecture contains nothing but
    // Recording_statement objects.
    Arch_iterator it(a);
    while (Statement* s = it.next()) walked.push_back(static_cast<Recording_statement*>(s)->name);
    EXPECT_EQ(walked, log);

    // A library "ieee" declared before the entity is visible from its
    // architecture.
    t->add_symbol(New_symbol("ieee", Kind_library), 1);
    Port_syms* other = entity_of("other", {}, {{"c", Mode_in}});
    Arch* b = Arch::create_for_entity(unit, "rtl", other);
    unit->component_archs->append(b);
    EXPECT_EQ(b->ieee_visible, 1);
}

TEST_F(Arch_fixture, ProcessesSwitchFramesAndRunDeferredWorkInOrder) {
    Arch* a = arch();
    std::vector<std::string> log;
    Process_statement* p = new Process_statement(nullptr, nullptr, static_cast<Aggregate_expr*>(nullptr));
    a->add_statement(p);
    a->begin_process(p);
    ASSERT_NE(a->frame, nullptr);
    Cond_control* root = a->frame;
    // Frames form a chain through enclosing. The root frame came from begin_process, and this one
    // is left open on purpose, so that closing the process has more than one frame to unwind.
    a->push_condition_frame(0, 0);
    EXPECT_EQ(a->frame->enclosing, root);
    // Both pieces of work are queued while a process is current. Had they run at once, the log
    // would read "one+", so the "-" expected below proves that they waited for the process to
    // close.
    a->add_deferred(new Recording_statement(&log, "one"));
    a->add_deferred(new Recording_statement(&log, "two"));
    Statement* eq = new Null_statement;
    a->add_to_process(eq);
    EXPECT_EQ(p->body.nth(0), eq);

    // Closing the process closes every frame, then runs the deferred work
    // with no process current.
    a->begin_process(nullptr);
    // The log also fixes the order: deferred work runs first in, first out.
    EXPECT_EQ(log, (std::vector<std::string>{"one-", "two-"}));
    EXPECT_EQ(a->frame, nullptr);
    EXPECT_EQ(a->current_process, nullptr);
    EXPECT_EQ(a->deferred, nullptr);
    EXPECT_FATAL(a->add_to_process(new Null_statement), "E85");

    // A statement leaves the list again; one that is not there is refused.
    EXPECT_NE(a->remove_statement(p), 0);
    EXPECT_EQ(a->remove_statement(p), 0);
    // A length of zero also shows that neither the deferred statements nor the one added to the
    // process ended up in the architecture's own list.
    EXPECT_EQ(a->statements->length(), 0);
    p->release();
}

TEST_F(Arch_fixture, DeclarationsGoToTheCurrentBlockElseTheArchitecture) {
    Arch* a = arch();
    // No block is current yet, so s1 goes to the architecture's region, and so does the label
    // declared next.
    a->declare_symbol(New_object("s1", Kind_signal, bit));
    Vsymbol* label = new Parent_type(Safe_strdup("blk"), nullptr, nullptr, Kind_label, nullptr);
    a->declare_symbol(label);
    // The block's own region, made the way the analyser closes one.
    Sym_entry* saved = a->enter_declarations();
    t->open_scope(nullptr, nullptr);
    Start_scope* start;
    End_scope* end;
    t->close_scope(start, end);
    static_cast<Parent_type*>(label)->set_marks(start, end);
    t->current = saved;
    Block_statement* block = new Block_statement(label, nullptr, nullptr);
    a->add_statement(block);
    // Setting current_block redirects declarations and statements alike: s2 goes to the region of
    // the block's label and the null statement to the block's body. The architecture's own list
    // keeps a length of one, the block itself.
    a->current_block = block;
    a->declare_symbol(New_object("s2", Kind_signal, bit));
    a->add_statement(new Null_statement);
    EXPECT_EQ(block->body->length(), 1);
    a->current_block = nullptr;
    EXPECT_EQ(a->statements->length(), 1);

    std::vector<std::string> arch_members, block_members;
    Member_iterator am(a->symbol, 1);
    while (Vsymbol* m = am.next()) arch_members.push_back(m->name());
    Member_iterator bm(label, 1);
    while (Vsymbol* m = bm.next()) block_members.push_back(m->name());
    // The walk over the architecture's members yields the label but does not enter the label's
    // region, so s2 is missing here and appears under the block alone.
    EXPECT_EQ(arch_members, (std::vector<std::string>{"s1", "blk"}));
    EXPECT_EQ(block_members, (std::vector<std::string>{"s2"}));

    // The insertion point moves to the end of the region and comes back.
    Sym_entry* before = t->current;
    Sym_entry* previous = a->enter_declarations();
    EXPECT_EQ(previous, before);
    EXPECT_EQ(t->current, static_cast<Parent_type*>(a->symbol)->close_mark->prev);
    EXPECT_EQ(t->current, end);  // the block's region closes the architecture's
    t->current = previous;
}

TEST_F(Arch_fixture, SharingNeedsTheCseLevelAndDeclaresItsTemporaryInTheArchitecture) {
    Arch* a = arch();
    Variable_symbol* x = object("x", Kind_signal);
    Variable_symbol* y = object("y", Kind_signal);
    Expr_node* e = Bin(Op_and, Ref(x), Ref(y));
    EXPECT_EQ(a->share_subexpressions(e), e);  // level 0: unchanged, no table
    EXPECT_EQ(a->shared_subexpressions, nullptr);
    e->release();

    Opt_cse_level = 1;
    // The two trees are built separately and differ as objects, yet both calls return the same
    // node because their contents are equal. Each call hands out a reference of its own, hence the
    // two releases below.
    Expr_node* first = a->share_subexpressions(Bin(Op_and, Ref(x), Ref(y)));
    Expr_node* second = a->share_subexpressions(Bin(Op_and, Ref(x), Ref(y)));
    EXPECT_EQ(first, second);
    ASSERT_NE(a->shared_subexpressions, nullptr);
    // The number comes from a global counter, which SetUp sets back.
    EXPECT_EQ(Vhdl(second), "CSE0");
    std::string vhdl = Vhdl_of(a);
    EXPECT_TRUE(Has(vhdl, "CSE0")) << vhdl;  // declared in the architecture's region
    first->release();
    second->release();
    // A null expression ends the sharing: it returns null and drops the table, so expressions
    // shared later start from an empty one.
    EXPECT_EQ(a->share_subexpressions(nullptr), nullptr);
    EXPECT_EQ(a->shared_subexpressions, nullptr);
}

TEST_F(Arch_fixture, EqualOperatorCallsShareOneModuleDeclaredInTheArchitecture) {
    // SetUp does not reset this counter. Without the call, the name plus_MODGEN_1 expected below
    // would depend on which tests ran before.
    Reset_modgen_counter();
    Arch* a = arch();
    Variable_symbol* x = object("x", Kind_signal);
    Variable_symbol* y = object("y", Kind_signal);
    Port_syms* plus = Declare_entity(*t, "plus", {{"l", bit}, {"r", bit}, {"result", bit}});
    // Each call builds a new request with the same operator and the same associations, l with x
    // and r with y. The third port, result, is left unassociated. Equal content in distinct
    // objects is what the sharing has to recognise.
    auto request = [&] {
        Field_list* ports = plus->port_list();
        Tree_node_list* args = new Tree_node_list;
        args->append(Assoc(Ref(ports->member(0)), Ref(x)));
        args->append(Assoc(Ref(ports->member(1)), Ref(y)));
        return new Component_subst(plus, args, Op_plus);
    };
    Component_subst* r1 = request();
    Component_subst* r2 = request();
    a->share_operator_module(r1, 0);
    a->share_operator_module(r2, 0);
    ASSERT_NE(a->shared_modules, nullptr);
    // The bucket count is pinned exactly, so a change to the table's size has to be made here too.
    EXPECT_EQ(a->shared_modules->bucket_count(), 103);
    ASSERT_NE(r1->result, nullptr);
    EXPECT_EQ(r2->result, r1->result);
    EXPECT_STREQ(r1->result->name(), "plus_MODGEN_1");
    std::vector<std::string> members;
    Member_iterator it(a->symbol, 1);
    while (Vsymbol* m = it.next()) members.push_back(m->name());
    // One member in the region shows that the second request declared nothing and took over the
    // result symbol of the first.
    EXPECT_EQ(members, (std::vector<std::string>{"plus_MODGEN_1"}));
    r1->release();
    r2->release();
}

TEST_F(Arch_fixture, GenericValuesGoToTheGenericArchitecture) {
    Arch* base = arch("rtl");
    Variable_symbol* w = t->declare_variable(Safe_strdup("w"), Kind_constant, bit, nullptr, 0, 1, 0);
    // w is a member of the base architecture's region.
    t->unlink(w);
    static_cast<Parent_type*>(base->symbol)->add_member(t, w);
    Arch* special = arch("rtl_1");
    special->apply_generics();  // no values: nothing happens
    EXPECT_EQ(w->value, nullptr);
    special->generic_arch = base;
    // The list alternates between a Sym_expr that names the generic and the value for it, so its
    // length is even. The call is made on the special architecture, but the value lands in w,
    // which belongs to the region of the base.
    special->generic_values = new Tree_node_list;
    special->generic_values->append(new Sym_expr(w, nullptr));
    special->generic_values->append(Chr('1'));
    special->apply_generics();
    ASSERT_NE(w->value, nullptr);
    EXPECT_EQ(Vhdl(w->value), "'1'");
}

// ---- merging branch values ----

// The value of a formula of AND, OR, NOT, bit literals and objects.
int Eval(const Expr_node* e, const std::map<const Variable_symbol*, int>& env) {
    // Evaluates by plain recursion, with each object's number taken from env. An operator, object
    // or literal outside the expected set reports a test failure and does not pass as a silent 0,
    // so an odd formula cannot agree with the branches by chance.
    if (const Binary_expr* b = Cast_to<Binary_expr>(e)) {
        int l = Eval(b->left(), env), r = Eval(b->right, env);
        if (b->op == Op_and) return l & r;
        if (b->op == Op_or) return l | r;
        // Equality compares whole numbers and not just bits. The CASE test uses this by giving the
        // state signal the values 0 to 2 and each enumeration literal its own number.
        if (b->op == Op_equal) return l == r;
        ADD_FAILURE() << "operator " << b->op;
        return 0;
    }
    if (const Unary_expr* u = Cast_to<Unary_expr>(e)) {
        EXPECT_EQ(u->op, Op_not);
        return !Eval(u->operand, env);
    }
    if (const Var_expr* v = Cast_to<Var_expr>(e)) {
        // A missing object counts as a failure, so leaving one out of env is itself a check. The
        // signal test omits sig, and a merged value that fell back to the old sig would be
        // reported.
        auto it = env.find(v->variable());
        if (it != env.end()) return it->second;
        ADD_FAILURE() << "unknown object " << Symbol_name(v->variable());
        return 0;
    }
    // A null expression is treated like a literal that has no bit value: both give -1 and fail the
    // expectation.
    int bit = e ? e->bit_value() : -1;
    EXPECT_NE(bit, -1) << (e ? Vhdl(e) : "null");
    return bit == 1;
}

// What a branch assigns to the target.
enum Assign { None, Zero, One, Input, NotInput, HighZ, DontCare };

// Adds an architecture with an open process, two condition variables s1 and s2, a data input d,
// and one assignment to the target x. Opening the process has already made the root frame, so
// tests push their own frames straight away. The order in each test is to push, add a branch
// condition, call target, set the value, and pop, which does the merging.
struct Merge_world : Arch_fixture {
    Arch* a = nullptr;
    Variable_symbol *s1, *s2, *d, *x;
    Simple_assignment_statement* statement = nullptr;

    void SetUp() override {
        Arch_fixture::SetUp();
        a = arch();
        s1 = object("s1");
        s2 = object("s2");
        d = object("d");
        x = object("x");
        Process_statement* p = new Process_statement(nullptr, nullptr, static_cast<Aggregate_expr*>(nullptr));
        a->add_statement(p);
        a->begin_process(p);
        // The statement starts without a value. The frames supply it when they close, and the
        // tests compare it with the value left on x.
        statement = new Simple_assignment_statement(Ref(x), nullptr);
        a->add_to_process(statement);
    }

    // Builds a new expression on each call. None falls through to the default and gives null, but
    // elaborate skips such branches before asking for a value.
    Expr_node* value_of(Assign what) {
        switch (what) {
            case Zero:
                return Chr('0');
            case One:
                return Chr('1');
            case Input:
                return Ref(d);
            case NotInput:
                return Un(Op_not, Ref(d));
            case HighZ:
                return Chr('Z');
            case DontCare:
                return Chr('-');
            default:
                return nullptr;
        }
    }
    // Branch i of an IF over s1, s2: each condition excludes the earlier ones.
    Expr_node* if_condition(int i, int branches, bool has_else) {
        // The conditions are made mutually exclusive. With three branches and an ELSE they are s1,
        // then NOT s1 AND s2, then NOT s1 AND NOT s2. Without an ELSE, the third reuses s2 and
        // becomes NOT s1 AND NOT s2 AND s2, which is never true. That gives the merge an
        // unreachable branch to handle.
        Expr_node* c = nullptr;
        for (int k = 0; k < i; ++k) {
            Expr_node* n = Un(Op_not, Ref(k == 0 ? s1 : s2));
            c = c ? Bin(Op_and, c, n) : n;
        }
        if (!(has_else && i == branches - 1)) {
            Expr_node* own = Ref(i == 0 ? s1 : s2);
            c = c ? Bin(Op_and, c, own) : own;
        }
        return c;
    }
    // The reference model: returns the index of the branch that runs, or -1 when none does. With
    // two branches and an ELSE, s1 = 0 gives 1 whatever s2 is. With three branches and no ELSE, s1
    // = s2 = 0 gives -1, in step with the contradictory third condition built by if_condition.
    static int if_taken(int v1, int v2, int branches, bool has_else) {
        if (v1) return 0;
        if (branches >= 2 && (v2 || (has_else && branches == 2))) return 1;
        if (branches == 3 && has_else) return 2;
        return -1;
    }
    // The IF statement elaborated through the frames: the target is made
    // before each assignment, as the elaboration makes it.
    void elaborate(const std::vector<Assign>& assigns, bool has_else) {
        int n = static_cast<int>(assigns.size());
        // The second argument is 1 exactly when there is an ELSE, meaning the branches cover every
        // case. A merge of fully assigned branches may then do without the target's old value.
        a->push_condition_frame(0, has_else ? 1 : 0);
        for (int i = 0; i < n; ++i) {
            a->add_branch_condition(if_condition(i, n, has_else), 0);
            // A branch that assigns nothing still contributes its condition, but target is not
            // called for it. On that path the merge has to keep the value x had on entry.
            if (assigns[i] == None) continue;
            a->frame->target(x, statement);
            x->set_value(value_of(assigns[i]), nullptr, 0);
        }
        a->pop_condition_frame();
    }
};

TEST_F(Merge_world, MergedIfValuesAgreeWithTheBranchesOnEveryInput) {
    const Assign kinds[] = {None, Zero, One, Input, NotInput};
    int constructs = 0;
    for (int branches = 1; branches <= 3; ++branches)
        for (bool has_else : {false, true}) {
            // A lone ELSE has no condition: if_condition would return null for it, so this shape
            // is left out.
            if (has_else && branches == 1) continue;
            int combos = 1;
            for (int i = 0; i < branches; ++i) combos *= 5;
            for (int combo = 0; combo < combos; ++combo) {
                std::vector<Assign> assigns;
                // The combo number is read in base 5, lowest digit first. For two branches, combo
                // 7 is 2 + 1 * 5, so the first branch gets kinds[2], One, and the second gets
                // kinds[1], Zero.
                for (int i = 0, c = combo; i < branches; ++i, c /= 5) assigns.push_back(kinds[c % 5]);
                // Both x and the statement are reused in each round. Without clearing them, the
                // result of the last round would be taken as the entry value of this one.
                x->set_value(nullptr, nullptr, 0);
                statement->set_value(nullptr);
                elaborate(assigns, has_else);
                ++constructs;
                bool any = false;
                for (Assign k : assigns) any |= k != None;
                std::string label =
                    std::to_string(branches) + (has_else ? " with ELSE, combo " : ", combo ") + std::to_string(combo);
                if (!any) {
                    // Nothing recorded: the object keeps its entry value.
                    EXPECT_EQ(x->value, nullptr) << label;
                    EXPECT_EQ(statement->value, nullptr) << label;
                    continue;
                }
                ASSERT_NE(x->value, nullptr) << label;
                EXPECT_EQ(statement->value, x->value) << label;
                bool all = has_else;
                for (Assign k : assigns) all &= k != None;
                if (all) {
                    // This is a search in the printed text. It works because none of the other
                    // names, s1, s2 and d, contains the letter x.
                    EXPECT_FALSE(Has(Vhdl(x->value), "x")) << label << ": no fallback expected, got " << Vhdl(x->value);
                }
                // Each number packs one input: bit 0 is s1, bit 1 s2, bit 2 d and bit 3 the old
                // value of x. For example, 9 means s1 = 1, s2 = 0, d = 0 and x = 1.
                for (int bits = 0; bits < 16; ++bits) {
                    std::map<const Variable_symbol*, int> env{
                        {s1, bits & 1}, {s2, (bits >> 1) & 1}, {d, (bits >> 2) & 1}, {x, (bits >> 3) & 1}};
                    int taken = if_taken(env[s1], env[s2], branches, has_else);
                    // Starts from the old value of x, which stands when no branch is taken or the
                    // taken one assigns nothing.
                    int expected = env[x];
                    if (taken >= 0) switch (assigns[taken]) {
                            case Zero:
                                expected = 0;
                                break;
                            case One:
                                expected = 1;
                                break;
                            case Input:
                                expected = env[d];
                                break;
                            case NotInput:
                                expected = !env[d];
                                break;
                            default:
                                break;
                        }
                    EXPECT_EQ(Eval(x->value, env), expected) << label << " inputs " << bits << ": " << Vhdl(x->value);
                }
            }
        }
    // Guards against loops that silently skip work. One branch has 5 combinations and no ELSE
    // form; two and three branches have 25 and 125, each with and without ELSE, which makes 305.
    EXPECT_EQ(constructs, 5 + 2 * 25 + 2 * 125);
}

TEST_F(Merge_world, ThreeStateAndDontCareBranchesBecomeEnableAndDontCare) {
    struct Case {
        std::vector<Assign> assigns;
        bool has_else;
    } cases[] = {
        {{Input, HighZ}, true},           {{HighZ, One}, true}, {{DontCare, Input}, true},
        {{Input, DontCare, HighZ}, true}, {{HighZ}, false},
    };
    for (const Case& c : cases) {
        // Besides the value, the enable, the don't-care condition and the mark in the flags would
        // carry over from the previous case, so all of them are cleared. Otherwise the checks that
        // they are absent would fail for cases without a 'Z' or '-' branch.
        x->set_value(nullptr, nullptr, 0);
        x->flags = 0;
        statement->set_value(nullptr);
        statement->set_enable(nullptr);
        statement->set_dont_care(nullptr);
        elaborate(c.assigns, c.has_else);
        int branches = static_cast<int>(c.assigns.size());
        bool has_z = false, has_dc = false;
        for (Assign k : c.assigns) {
            has_z |= k == HighZ;
            has_dc |= k == DontCare;
        }
        // The enable, and with it the mark on x, appears exactly when some branch assigns 'Z', and
        // the don't-care condition exactly when some branch assigns '-'. Plain assignments stay
        // free of both.
        EXPECT_EQ(statement->enable != nullptr, has_z);
        EXPECT_EQ(statement->dont_care != nullptr, has_dc);
        EXPECT_EQ((x->flags & Var_frame_mark) != 0, has_z);
        for (int bits = 0; bits < 16; ++bits) {
            std::map<const Variable_symbol*, int> env{
                {s1, bits & 1}, {s2, (bits >> 1) & 1}, {d, (bits >> 2) & 1}, {x, (bits >> 3) & 1}};
            int taken = if_taken(env[s1], env[s2], branches, c.has_else);
            Assign k = taken >= 0 ? c.assigns[taken] : None;
            // An absent enable means driven on every input, and an absent don't-care condition
            // means that every input matters.
            int enabled = statement->enable ? Eval(statement->enable, env) : 1;
            int dc = statement->dont_care ? Eval(statement->dont_care, env) : 0;
            EXPECT_EQ(enabled, k != HighZ) << bits;
            EXPECT_EQ(dc, k == DontCare) << bits;
            // Where driven and cared for, the value is the branch's; where
            // not driven it reads 1 (the value ORs in NOT enable).
            if (k == HighZ) {
                // For {Input, HighZ} with s1 = 0 the enable evaluates to 0, and its negation makes
                // the value 1 whatever d is.
                if (statement->value) {
                    EXPECT_EQ(Eval(statement->value, env), 1) << bits;
                }
                continue;
            }
            // The value itself is left open on these inputs, since any result is allowed there.
            // The don't-care condition has already been checked above.
            if (k == DontCare) continue;
            int expected = k == One ? 1 : k == Zero ? 0 : k == Input ? env[d] : env[x];
            ASSERT_NE(statement->value, nullptr);
            EXPECT_EQ(Eval(statement->value, env), expected) << bits << ": " << Vhdl(statement->value);
        }
    }
}

TEST_F(Merge_world, NestedFramesMergeInnerValuesIntoTheOuterBranch) {
    // IF s1 THEN (IF s2 THEN x := d END IF) ELSE x := '0' END IF
    a->push_condition_frame(0, 1);
    a->add_branch_condition(Ref(s1), 0);
    a->push_condition_frame(0, 0);
    a->add_branch_condition(Ref(s2), 0);
    a->frame->target(x, statement);
    x->set_value(Ref(d), nullptr, 0);
    // The test does not call target on the outer frame for this branch. Closing the inner frame
    // must itself carry the merged value of x outward, or the first outer branch would count as
    // one without an assignment.
    a->pop_condition_frame();
    a->add_branch_condition(Un(Op_not, Ref(s1)), 0);
    a->frame->target(x, statement);
    x->set_value(Chr('0'), nullptr, 0);
    a->pop_condition_frame();
    ASSERT_NE(x->value, nullptr);
    for (int bits = 0; bits < 16; ++bits) {
        std::map<const Variable_symbol*, int> env{
            {s1, bits & 1}, {s2, (bits >> 1) & 1}, {d, (bits >> 2) & 1}, {x, (bits >> 3) & 1}};
        // With s1 = 1 and s2 = 0 the outer branch is taken but the inner one is not, so the old x
        // has to survive both merges.
        int expected = env[s1] ? (env[s2] ? env[d] : env[x]) : 0;
        EXPECT_EQ(Eval(x->value, env), expected) << bits << ": " << Vhdl(x->value);
    }
}

TEST_F(Merge_world, SignalTargetsGetTheMergedValueScheduled) {
    Variable_symbol* sig = object("sig", Kind_signal);
    a->push_condition_frame(0, 1);
    a->add_branch_condition(Ref(s1), 0);
    // schedule takes a reference of its own.
    for (int branch = 0; branch < 2; ++branch) {
        if (branch) a->add_branch_condition(Un(Op_not, Ref(s1)), 0);
        // No statement is passed: for a signal the merged result is looked up on the symbol
        // itself, at the time it was scheduled for, which is 1 in both branches.
        a->frame->target(sig, nullptr);
        Expr_node* value = branch ? Chr('1') : Ref(d);
        sig->schedule(value, 1);
        value->release();
    }
    a->pop_condition_frame();
    Expr_node* v = sig->value_at(1);
    ASSERT_NE(v, nullptr);
    for (int bits = 0; bits < 4; ++bits) {
        // sig is left out on purpose. Both branches assign it, so a merged value that still
        // mentions it would make Eval report an unknown object.
        std::map<const Variable_symbol*, int> env{{s1, bits & 1}, {d, (bits >> 1) & 1}};
        EXPECT_EQ(Eval(v, env), env[s1] ? env[d] : 1) << bits;
    }
}

// IF s1 THEN (exit) END IF; x := d -- inside a frame that the exit leaves.
TEST_F(Merge_world, ExitGuardOpensAContinuationFrameGuardedByItsNegation) {
    a->push_condition_frame(0, 0);  // the frame the exit leaves
    Cond_control* loop = a->frame;
    a->add_branch_condition(Chr('1'), 1);
    a->push_condition_frame(0, 0);
    a->add_branch_condition(Ref(s1), 0);
    // The guard is the constant '1' within a branch taken under s1, so the exit happens exactly
    // when s1 holds. The checks below confirm it: the guard of the outer frame evaluates to s1 and
    // the condition of the continuation to its negation.
    a->frame->add_guard(Chr('1'));
    // Because an exit was recorded, the pop does not return the enclosing frame but a new
    // continuation frame nested in it. Whatever is elaborated from here on runs only if the exit
    // was not taken.
    Cond_control* next = a->pop_condition_frame();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->kind, Cond_control::Continuation);
    EXPECT_EQ(next->enclosing, loop);
    ASSERT_EQ(next->condition_count(), 1);
    ASSERT_NE(loop->exit_guard, nullptr);
    for (int v1 = 0; v1 < 2; ++v1) {
        std::map<const Variable_symbol*, int> env{{s1, v1}};
        EXPECT_EQ(Eval(next->condition(0), env), !v1);
        EXPECT_EQ(Eval(loop->exit_guard, env), v1);
    }
    next->target(x, statement);
    x->set_value(Ref(d), nullptr, 0);
    // Closing the continuation closes the frame it continues too; that
    // frame's guard goes outward and opens a continuation there.
    Cond_control* after = a->pop_condition_frame();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->kind, Cond_control::Continuation);
    EXPECT_EQ(after->enclosing->root, 1);
    ASSERT_NE(x->value, nullptr);
    for (int bits = 0; bits < 8; ++bits) {
        std::map<const Variable_symbol*, int> env{{s1, bits & 1}, {d, (bits >> 1) & 1}, {x, (bits >> 2) & 1}};
        // With s1 = 1 the exit skips the assignment and x keeps its old value; with s1 = 0 it
        // becomes d.
        EXPECT_EQ(Eval(x->value, env), env[s1] ? env[x] : env[d]) << bits << ": " << Vhdl(x->value);
    }
    // A new branch of the enclosing frame first closes the continuation.
    a->add_branch_condition(Chr('1'), 1);
    EXPECT_EQ(a->frame->root, 1);
    // The two conditions are the constant '1' the root frame began with and the one just added.
    EXPECT_EQ(a->frame->condition_count(), 2);

    // Without an exit guard, closing gives the enclosing frame back.
    a->push_condition_frame(0, 0);
    Cond_control* outer = a->frame->enclosing;
    a->add_branch_condition(Ref(s2), 0);
    EXPECT_EQ(a->pop_condition_frame(), outer);
}

TEST_F(Merge_world, StateFramesBuildChoicesAndPathConditionsLeaveThemOut) {
    EXPECT_EQ(Cond_control::current_state_choice(a->frame), nullptr);
    Vsymbol* states = Declare_enumeration(*t, "states", {"idle", "busy"});
    Variable_symbol* idle = Cast_to<Field_list>(states)->member(0);
    Variable_symbol* st = t->declare_variable(Safe_strdup("st"), Kind_signal, states, nullptr, 0, 1, 0);
    // The choice is a local object and the frame hands back its very address, so it must live
    // until the frame is popped.
    State_choice choice(st, nullptr, idle);
    // A nonzero first argument makes a state frame and is kept as its state_argument. The zero
    // passed elsewhere in these tests makes a plain frame.
    a->push_condition_frame(7, 1);
    ASSERT_EQ(a->frame->kind, Cond_control::State);
    EXPECT_EQ(static_cast<State_control*>(a->frame)->state_argument, 7);
    a->frame->add_choice(&choice, nullptr, 0);
    EXPECT_EQ(Cond_control::current_state_choice(a->frame), &choice);
    ASSERT_EQ(a->frame->condition_count(), 1);
    EXPECT_EQ(Vhdl(a->frame->condition(0)), "(st = idle)");
    a->push_condition_frame(0, 0);
    a->add_branch_condition(Ref(s1), 0);
    // The current frame is a plain one here, so the lookup has to walk outward to the nearest
    // state frame.
    EXPECT_EQ(Cond_control::current_state_choice(a->frame), &choice);
    Expr_node* path = Cond_control::path_condition(a->frame);
    Expr_node* outside = Cond_control::path_condition_outside_state(a->frame);
    // The path runs from the innermost frame outward: s1, then the state choice, then the constant
    // '1' of the root frame. The second form skips the state frame and keeps the rest in the same
    // order. Both are new expressions that the caller releases.
    EXPECT_EQ(Vhdl(path), "((s1 AND (st = idle)) AND '1')");
    EXPECT_EQ(Vhdl(outside), "(s1 AND '1')");
    path->release();
    outside->release();
    // A plain frame takes no choice.
    a->frame->add_choice(&choice, nullptr, 0);
    EXPECT_EQ(a->frame->condition_count(), 1);
    a->pop_condition_frame();
    a->pop_condition_frame();
}

// CASE st IS WHEN idle => x := d; WHEN busy => x := '1'; WHEN OTHERS => x := '0' or nothing.
TEST_F(Merge_world, MergedCaseValuesAgreeWithTheAlternativesOnEveryInput) {
    Vsymbol* states = Declare_enumeration(*t, "states", {"idle", "busy", "done"});
    Field_list* literals = Cast_to<Field_list>(states);
    Variable_symbol* st = t->declare_variable(Safe_strdup("st"), Kind_signal, states, nullptr, 0, 1, 0);
    for (bool others_assign : {false, true}) {
        x->set_value(nullptr, nullptr, 0);
        statement->set_value(nullptr);
        // The second choice has the signal in the other operand position, so both ways of writing
        // the comparison are covered. Both objects live until the frame is popped at the end of
        // the round.
        State_choice idle(st, nullptr, literals->member(0)), busy(nullptr, st, literals->member(1));
        a->push_condition_frame(1, 1);
        a->frame->add_choice(&idle, nullptr, 0);
        a->frame->target(x, statement);
        x->set_value(Ref(d), nullptr, 0);
        a->frame->add_choice(&busy, nullptr, 0);
        a->frame->target(x, statement);
        x->set_value(Chr('1'), nullptr, 0);
        // WHEN OTHERS has no choice of its own. It enters the state frame as an ordinary branch
        // whose condition is that st equals neither idle nor busy.
        a->add_branch_condition(Bin(Op_and, Un(Op_not, Bin(Op_equal, Ref(st), Ref(literals->member(0)))),
                                    Un(Op_not, Bin(Op_equal, Ref(st), Ref(literals->member(1))))),
                                0);
        if (others_assign) {
            a->frame->target(x, statement);
            x->set_value(Chr('0'), nullptr, 0);
        }
        a->pop_condition_frame();
        ASSERT_NE(x->value, nullptr);
        for (int s = 0; s < 3; ++s)
            for (int bits = 0; bits < 4; ++bits) {
                // The literals get the numbers 0 to 2, so a comparison such as st = idle is worked
                // out like any other formula. With s = 2 both comparisons are false and the OTHERS
                // branch decides: 0 if it assigns, else the old x.
                std::map<const Variable_symbol*, int> env{{st, s},
                                                          {d, bits & 1},
                                                          {x, (bits >> 1) & 1},
                                                          {literals->member(0), 0},
                                                          {literals->member(1), 1},
                                                          {literals->member(2), 2}};
                int expected = s == 0 ? env[d] : s == 1 ? 1 : others_assign ? 0 : env[x];
                EXPECT_EQ(Eval(x->value, env), expected) << s << " " << bits << ": " << Vhdl(x->value);
            }
    }
}

TEST_F(Merge_world, ResetForgetsTheTargetsAfterRecordingTheBranch) {
    a->push_condition_frame(0, 0);
    a->add_branch_condition(Ref(s1), 0);
    a->frame->target(x, statement);
    x->set_value(Chr('1'), nullptr, 0);
    // Once the targets are forgotten, the pop below has nothing to merge, so the '1' assigned
    // under s1 reaches neither x nor the statement.
    a->reset_frames();
    EXPECT_TRUE(a->frame->targets.empty());
    EXPECT_EQ(x->value, nullptr);  // back at its entry value
    a->pop_condition_frame();
    EXPECT_EQ(x->value, nullptr);
    EXPECT_EQ(statement->value, nullptr);
}

// ---- design-file form ----

struct Arch_file : Arch_fixture {
    // An architecture with every persistent part, and working state that
    // must not come back.
    Arch* full() {
        // The base comes first and so takes entry 0 of the list. The second architecture refers to
        // it, which gives the file a link between two entries to restore.
        Arch* base = arch("rtl");
        base->declare_symbol(New_object("s", Kind_signal, bit));
        Arch* a = arch("rtl_1");
        Variable_symbol* s = object("q", Kind_signal);
        a->add_statement(new Simple_assignment_statement(Ref(s), Chr('1')));
        // Asking for the index enters q in the map as its first variable, the one the read-back
        // test finds at index 0.
        a->symbol_map()->get_index(s);
        a->generic_arch = base;
        a->generic_values = new Tree_node_list;
        a->generic_values->append(new Sym_expr(s, nullptr));
        a->generic_values->append(Chr('0'));
        int32_t values[] = {4, -1};
        a->signature = new Arch_signature(2, values);
        a->subprogram_body = new Arch_subprog_body(a->symbol, nullptr);
        a->ieee_visible = 1;
        Process_statement* p = new Process_statement(nullptr, nullptr, static_cast<Aggregate_expr*>(nullptr));
        a->add_statement(p);
        // The process is left open on purpose: the statement p belongs to the file, while the
        // current process and the frame opened here are the working state that must be gone after
        // reading.
        a->begin_process(p);
        return a;
    }
};

TEST_F(Arch_file, ReadsBackWithoutItsWorkingState) {
    Arch* a = full();
    // The texts are taken before writing, so they describe the architecture as it went into the
    // file.
    std::string before = Printed(a), vhdl_before = Vhdl_of(a);
    std::string path = Temp_name("arch.vif");
    Write_root(unit, path);
    Design_unit* back = Cast_to<Design_unit>(Read_root(path));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->component_archs->length(), 2);
    Arch* b = Cast_to<Arch>(static_cast<Object*>(back->component_archs->nth(1)));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Printed(b), before);
    EXPECT_EQ(Vhdl_of(b), vhdl_before);
    // This compares identity and not content: the reference must lead to the very object in the
    // list read back, not to a second copy of it. The same holds for the symbol table checked
    // next.
    EXPECT_EQ(b->generic_arch, Cast_to<Arch>(static_cast<Object*>(back->component_archs->nth(0))));
    EXPECT_EQ(b->symbols, back->symbols);
    ASSERT_NE(b->signature, nullptr);
    EXPECT_EQ(b->signature->count, 2);
    EXPECT_EQ(b->signature->values[0], 4);
    EXPECT_EQ(b->ieee_visible, 1);
    ASSERT_NE(b->subprogram_body, nullptr);
    EXPECT_EQ(b->subprogram_body->symbol, b->symbol);
    ASSERT_NE(b->generic_values, nullptr);
    EXPECT_EQ(b->generic_values->length(), 2);
    ASSERT_NE(b->variable_map, nullptr);
    EXPECT_EQ(b->symbol_map()->table, back->symbols);
    EXPECT_STREQ(b->symbol_map()->variable_at(0)->name(), "q");
    EXPECT_EQ(b->frame, nullptr);
    EXPECT_EQ(b->current_process, nullptr);
    EXPECT_EQ(b->current_block, nullptr);
    EXPECT_EQ(b->deferred, nullptr);
    EXPECT_EQ(b->unit, back);  // the unit that read it holds it
    delete back;
}

TEST_F(Arch_file, SharedOwnedPartsAreRefused) {
    Arch* a = arch("rtl");
    Arch* b = arch("rtl2");
    std::string path = Temp_name("arch-bad.vif");
    struct Case {
        const char* what;
        int shape;
    };
    for (Case c : {Case{"shared symbol map", 0}, Case{"shared signature", 1}}) {
        // Both architectures point to one object, although each is meant to own its part alone.
        // The file then holds two references to it, and reading has to stop with E26.
        if (c.shape == 0) a->variable_map = b->variable_map = new Symbol_map(t);
        if (c.shape == 1) a->signature = b->signature = new Arch_signature(0, nullptr);
        Write_root(unit, path);
        // The exit with status 0 covers the case where Read_root returns: the run then ends
        // normally and cannot pass for the expected fatal error.
        EXPECT_FATAL(
            {
                Read_root(path);
                std::exit(0);
            },
            "E26")
            << c.what;
        // The sharing is undone before the next round and before TearDown deletes the unit. Two
        // owners of one object would otherwise both dispose of it, and the second shape would
        // still contain the first.
        if (c.shape == 0) b->variable_map = nullptr;
        if (c.shape == 1) b->signature = nullptr;
    }
}

TEST_F(Arch_file, DamagedCopiesEndCleanly) {
    full();
    std::string path = Temp_name("arch-good.vif"), damaged = Temp_name("arch-damaged.vif");
    Write_root(unit, path);
    // For each damaged copy the callback does what a user of the file would do: read it, print
    // every architecture it finds, and delete the unit. A damaged file may also yield no unit or
    // lack a list, hence the null checks on the way.
    std::vector<int> unclean = Unclean_damaged_rounds(path, damaged, 100, 20, [](const std::string& file) {
        Design_unit* u = Cast_to<Design_unit>(Read_root(file));
        if (!u) return;
        std::ostringstream os;
        for (Dobject_list* list : {u->device_archs, u->component_archs, u->generic_archs}) {
            if (!list) continue;
            slist_iterator it(*list);
            while (void* e = it.next())
                if (Arch* a = Cast_to<Arch>(static_cast<Object*>(e))) {
                    a->print(os);
                    a->print_vhdl(os);
                    a->print_entity_vhdl(os);
                }
        }
        delete u;
    });
    // Comparing with an empty vector, instead of testing for emptiness, makes a failure print the
    // numbers of the rounds concerned.
    EXPECT_EQ(unclean, std::vector<int>{}) << "rounds whose damaged copy ended otherwise";
}

// ---- entity printer ----

TEST_F(Arch_fixture, EntityPrintsPortsModesGenericsAndDeviceAttributes) {
    Arch* a = arch();
    std::ostringstream os;
    a->print_entity_vhdl(os);
    EXPECT_EQ(
        os.str(),
        "ENTITY top IS\n\tGENERIC(\n\t\tw : bit := '1'\n\t);\n\tPORT(\n\t\ta : IN bit;\n\t\tb : BUFFER bit\n\t);\n"
        "END top;\n");

    // Every mode by its word; a port without a mode has none.
    Port_syms* modes = entity_of(
        "modes", {},
        {{"i", Mode_in}, {"o", Mode_out}, {"x", Mode_inout}, {"b", Mode_buffer}, {"l", Mode_linkage}, {"n", 0}});
    // The helper arch() is tied to the entity "top", so an architecture of another entity is
    // created and appended by hand.
    Arch* m = Arch::create_for_entity(unit, "r", modes);
    unit->component_archs->append(m);
    std::ostringstream moded;
    m->print_entity_vhdl(moded);
    // The last port shows two things at once: with mode 0 no word is printed before the type, and
    // no semicolon follows the final entry.
    EXPECT_TRUE(Has(moded.str(),
                    "\t\ti : IN bit;\n\t\to : OUT bit;\n\t\tx : INOUT bit;\n\t\tb : BUFFER bit;\n"
                    "\t\tl : LINKAGE bit;\n\t\tn : bit\n"))
        << moded.str();

    // No ports: no PORT clause at all.
    Port_syms* empty = entity_of("empty", {}, {});
    Arch* e = Arch::create_for_entity(unit, "r", empty);
    unit->component_archs->append(e);
    std::ostringstream none;
    e->print_entity_vhdl(none);
    EXPECT_EQ(none.str(), "ENTITY empty IS\nEND empty;\n");

    // Device attributes, in their order, whatever order they were set in.
    Vsymbol* order = t->add_symbol(New_symbol("order_code", Kind_attribute), 1);
    Vsymbol* part = t->add_symbol(New_symbol("part_name", Kind_attribute), 1);
    entity->set_attribute(order, Text("\"x\""), 0);
    entity->set_attribute(part, Text("\"C22V10\""), 0);
    std::ostringstream with;
    a->print_entity_vhdl(with);
    // The expected text runs on to the END line, so it also fixes that the attributes come last,
    // after the port clause.
    EXPECT_TRUE(Has(with.str(),
                    "\tATTRIBUTE part_name of top:ENTITY IS \"C22V10\";\n"
                    "\tATTRIBUTE order_code of top:ENTITY IS \"x\";\nEND top;\n"))
        << with.str();
}

}  // namespace
