// Shared nodes of an architecture: common subexpressions ("CSE<n>") and
// shared operator modules ("<function>_MODGEN_<n>").
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "design/cse.h"
#include "design/design_classes.h"
#include "design/modgen.h"
#include "design/tests/design_test_util.h"
#include "foundation/frame/options.h"

namespace {

// Tests two kinds of sharing: Cse, which hands back one node for equal expressions and gives it a
// signal on a second use, and Mod_gen_hash_table, which files operator requests so that equal ones
// get the same result signal. Sharing declares the operand signals; Modules builds on it with
// operator functions, goals and a region to declare into. The signal names come from counters that
// the set-up resets, so the tests can expect exact names such as CSE0. Nodes are reference
// counted, and the tests release the references they receive.
struct Sharing : Table_fixture {
    Variable_symbol *b = nullptr, *c = nullptr, *n = nullptr, *v = nullptr;
    // Read when the fixture is constructed, before SetUp changes the option. The option is global,
    // so without restoring it the level 2 set by one test would carry over into the next.
    int saved_level = Opt_cse_level;
    void SetUp() override {
        Table_fixture::SetUp();
        Register_design_classes();
        // The counter lives outside any Cse object, so a new Cse alone would not start the names
        // at CSE0 again.
        Reset_cse_counter();
        Opt_cse_level = 1;
        b = declare("b", bit);
        c = declare("c", bit);
        n = declare("n", subtype(0, 15));
        v = declare("v", bits(3, 0));
    }
    void TearDown() override {
        Opt_cse_level = saved_level;
        Table_fixture::TearDown();
    }
    // Declares a signal in t. The order of calls counts in Modules, where the position of
    // region_end among the entries is part of what is tested.
    Variable_symbol* declare(const char* name, Vsymbol* type) {
        return t.declare_variable(Safe_strdup(name), Kind_signal, type, nullptr, 0, 0, 0);
    }
};

TEST_F(Sharing, EqualOperationsShareOneNodeAndItsTemporary) {
    Cse cse(&t);
    // A first request only wraps the expression. No temporary is made until an equal one turns up,
    // so the node still prints as its expression.
    Expr_node* first = cse.share(Bin(Op_and, Ref(b), Ref(c)));
    Cse_node* node = Cast_to<Cse_node>(first);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->temporary, nullptr);
    EXPECT_EQ(Vhdl(first), "(b AND c)");

    // This is a separately built tree, so the match is made on structure and not on the pointer.
    Expr_node* second = cse.share(Bin(Op_and, Ref(b), Ref(c)));
    EXPECT_EQ(second, first);
    ASSERT_NE(node->temporary, nullptr);
    EXPECT_STREQ(node->temporary->name(), "CSE0");
    EXPECT_EQ(node->temporary->type, bit);
    EXPECT_EQ(node->temporary->kind, Kind_signal);
    EXPECT_EQ(t.lookup("CSE0"), node->temporary);
    // Although first was obtained before the temporary existed, it prints as the name now, because
    // both requests hold the same node.
    EXPECT_EQ(Vhdl(first), "CSE0");
    EXPECT_EQ(node->typecheck(&t, -1, nullptr), bit);

    // The shared node inside a larger operation: the operand is replaced.
    Expr_node* outer = cse.share(Un(Op_not, Bin(Op_and, Ref(b), Ref(c))));
    EXPECT_EQ(Vhdl(outer), "NOT(CSE0)");
    Expr_node* inner = Cast_to<Cse_node>(outer)->expression;
    // The operand is the shared node itself and not a copy, which is why the outer expression
    // prints CSE0.
    EXPECT_EQ(Cast_to<Unary_expr>(inner)->operand, first);

    // The next temporary of the run is numbered one higher.
    Expr_node* x1 = cse.share(Bin(Op_or, Ref(b), Ref(c)));
    // The outer NOT was requested only once and so took no number. This second OR is the next
    // request to need a temporary and gets CSE1.
    Expr_node* x2 = cse.share(Bin(Op_or, Ref(b), Ref(c)));
    EXPECT_EQ(Vhdl(x2), "CSE1");

    // Cloning gives the inner expression; evaluation at mode 0 the node.
    Expr_node* copy = first->clone();
    EXPECT_EQ(Cast_to<Cse_node>(copy), nullptr);
    EXPECT_EQ(Vhdl(copy), "(b AND c)");
    EXPECT_EQ(first->evaluate(nullptr, 0), first);
    // first and second are one node but two references, so it is released twice.
    for (Expr_node* e : {first, second, outer, x1, x2, copy}) e->release();
}

// A temporary needs two separate expressions. Handing in the same object again counts as the same
// use and returns the same node without a signal.
TEST_F(Sharing, TheSameExpressionTwiceMakesNoTemporary) {
    Cse cse(&t);
    Expr_node* e = Bin(Op_and, Ref(b), Ref(c));
    // share takes over the reference it is given, so the test acquires one more before each call
    // and keeps its own until the end.
    e->acquire();
    Expr_node* r1 = cse.share(e);
    e->acquire();
    Expr_node* r2 = cse.share(e);
    EXPECT_EQ(r1, r2);
    EXPECT_EQ(Cast_to<Cse_node>(r1)->temporary, nullptr);
    EXPECT_EQ(t.lookup("CSE0"), nullptr);
    // A node without a temporary shares as its expression.
    r1->acquire();
    // Here the argument is the wrapper itself. It comes back as it is, not wrapped a second time,
    // and still has no temporary.
    Expr_node* r3 = cse.share(r1);
    EXPECT_EQ(r3, r1);
    for (Expr_node* x : {e, r1, r2, r3}) x->release();
}

TEST_F(Sharing, IntegerLiteralsMergeFromLevelTwo) {
    Cse cse(&t);
    // At level 1, set by SetUp, equal integer literals stay separate nodes.
    Expr_node* a1 = cse.share(Int(5));
    Expr_node* a2 = cse.share(Int(5));
    EXPECT_NE(a1, a2);
    // The same Cse object changes its behaviour from here on, so the level is looked up on each
    // request and not fixed when the Cse is built.
    Opt_cse_level = 2;
    Expr_node* b1 = cse.share(Int(5));
    Expr_node* b2 = cse.share(Int(5));
    EXPECT_EQ(b1, b2);
    EXPECT_EQ(Cast_to<Cse_node>(b1), nullptr);  // not wrapped
    Expr_node* t1 = cse.share(Text("5"));
    Expr_node* t2 = cse.share(Text("5"));
    EXPECT_NE(t1, t2);  // literal texts stay apart
    for (Expr_node* x : {a1, a2, b1, b2, t1, t2}) x->release();
}

// Equal operations share a node whatever their type, but the node gets a temporary only when a
// signal can be declared for its type. Otherwise the second request still prints the full
// expression.
TEST_F(Sharing, TemporariesOnlyForBitsBooleansAndZeroBasedIntegers) {
    Variable_symbol* m = declare("m", subtype(1, 15));
    Variable_symbol* i = declare("i", integer);
    Variable_symbol* w = declare("w", bits(3, 0));
    struct Case {
        Variable_symbol* left;
        Variable_symbol* right;
        int op;
        const char* printed;  // the second sharing's text
    };
    Case cases[] = {
        {n, n, '+', "CSE0"},          // 0 TO 15: a temporary of a new 0 TO 15 subtype
        {m, m, '+', "(m + m)"},       // 1 TO 15: none
        {i, i, '+', "(i + i)"},       // integer itself: none
        {v, w, Op_and, "(v AND w)"},  // an array: none
    };
    // Each case has its own Cse, so no node carries over. The name counter runs on, but only the
    // first case takes a number, which leaves a single CSE0 to look up afterwards.
    for (const Case& k : cases) {
        Cse cse(&t);
        Expr_node* r1 = cse.share(Bin(k.op, Ref(k.left), Ref(k.right)));
        Expr_node* r2 = cse.share(Bin(k.op, Ref(k.left), Ref(k.right)));
        EXPECT_EQ(r1, r2);
        EXPECT_EQ(Vhdl(r2), k.printed);
        r1->release();
        r2->release();
    }
    // The temporary belongs to the symbol table and is still found after the Cse that made it is
    // gone.
    Variable_symbol* cse0 = Cast_to<Variable_symbol>(t.lookup("CSE0"));
    ASSERT_NE(cse0, nullptr);
    // Preset to a value that no bound has, so a range call that fills in nothing fails the checks
    // below.
    int left = -1, right = -1;
    EXPECT_EQ(cse0->type->range(left, right, 1), 1);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 15);
    EXPECT_EQ(cse0->type->base_type(), integer);
}

TEST_F(Sharing, CseNodesReadBack) {
    // Declared outside the block so that the two references outlive the Cse.
    Expr_node* r1;
    Expr_node* r2;
    {
        // The file keeps the counts it is given: written once the hash has
        // let go, the node's are r1's and r2's.
        Cse cse(&t);
        r1 = cse.share(Bin(Op_and, Ref(b), Ref(c)));
        r2 = cse.share(Bin(Op_and, Ref(b), Ref(c)));
    }
    Object_array root;
    // The table goes in first and the node second, which fixes the indexes used after reading.
    // Both are in one root, so the node's temporary can be read back as the very symbol in the
    // table.
    root.append(&t);
    root.append(r1);
    std::string path = Temp_name("cse.vif");
    Write_root(&root, path);
    Object_array* back = Cast_to<Object_array>(Read_root(path));
    ASSERT_NE(back, nullptr);
    Symbol_table* table = Cast_to<Symbol_table>((*back)[0]);
    Cse_node* node = Cast_to<Cse_node>((*back)[1]);
    ASSERT_NE(node, nullptr);
    // This compares pointers: a second copy of the symbol with the same name would fail.
    EXPECT_EQ(node->temporary, table->lookup("CSE0"));
    EXPECT_EQ(Vhdl(node), "CSE0");
    EXPECT_EQ(Vhdl(node->expression), "(b AND c)");
    EXPECT_EQ(node->use_count, 2);
    // The node was read back with its stored count of 2, so it takes two releases, made while the
    // table holding its temporary still exists.
    node->release();
    node->release();
    delete table;
    delete back;
    r1->release();
    r2->release();
}

// ---- shared operator modules ----

struct Modules : Sharing {
    Array_type* uns = nullptr;  // unconstrained: objects carry their own length
    Vsymbol* goal = nullptr;
    Vsymbol* boolean = nullptr;
    Variable_symbol *w = nullptr, *x = nullptr, *m = nullptr, *g1 = nullptr, *g2 = nullptr;
    Sym_entry* region_end = nullptr;

    void SetUp() override {
        Sharing::SetUp();
        // Module numbers start at 1, unlike the CSE temporaries, which start at 0.
        Reset_modgen_counter();
        boolean = t.add_symbol(New_symbol("boolean", Kind_type, nullptr, Code_boolean), 1);
        t.boolean_type = boolean;
        uns = Cast_to<Array_type>(
            t.add_symbol(new Array_type(Safe_strdup("uns"), subtype(0, 1000000), bit, &t, 1, nullptr), 1));
        w = declare("w", bits(3, 0));
        x = declare("x", bits(2, 0));
        m = declare("m", subtype(0, 3));
        goal = t.add_symbol(New_symbol("goal", Kind_attribute, range(0, 3)), 1);
        g1 = declare("g1", bit);
        g1->set_attribute(goal, Int(1), 0);
        g2 = declare("g2", bit);
        g2->set_attribute(goal, Int(2), 0);
        region_end = declare("region_end", bit);
        // An entry after region_end lets a test tell insertion behind region_end from appending at
        // the end of the table.
        declare("later", bit);
    }
    // An operator function over two operands whose last port is the result.
    Port_syms* function(const char* name, Vsymbol* operand, Vsymbol* result) {
        return Declare_entity(t, name, {{"l", operand}, {"r", operand}, {"result", result}});
    }
    // Builds a request that associates the first two ports of f with the operands. The tests
    // therefore find an operand on the right side of argument 0 or 1. The optional second signal
    // carries the goal; null means a request without one.
    Component_subst* request(Port_syms* f, int op, Expr_node* left, Expr_node* right,
                             Variable_symbol* second = nullptr) {
        Field_list* ports = f->port_list();
        Tree_node_list* args = new Tree_node_list;
        args->append(Assoc(Ref(ports->member(0)), left));
        args->append(Assoc(Ref(ports->member(1)), right));
        Component_subst* r = new Component_subst(f, args, op);
        r->second = second;
        return r;
    }
    // Sets the type by hand, as request runs no type check on its operands.
    Expr_node* integer_literal(int value) {
        Expr_node* e = Int(value);
        e->type = integer;
        return e;
    }
    // Walks the table entry by entry. Each entry yields a list of the requests filed on it, so
    // entries counts the lists while the returned vector joins their requests. Three requests on
    // one entry give entries 1 and size 3.
    static std::vector<Component_subst*> modules(const Mod_gen_hash_table& table, int* entries) {
        std::vector<Component_subst*> all;
        Hash_table_iterator it(table);
        *entries = 0;
        while (Tree_node_list* list = table.next_module(it)) {
            ++*entries;
            Tree_node_iterator each(list);
            while (Tree_node* n = each.next()) all.push_back(Cast_to<Component_subst>(n));
        }
        return all;
    }
    // Falls back to "none" so that a request left without a result shows up as a readable mismatch
    // and not as a null dereference.
    static std::string name(const Component_subst* r) {
        return r && r->result && r->result->name() ? r->result->name() : "none";
    }
    // Returns through references because the fatal ASSERT macros need a void function. They leave
    // only this function and not the calling test, so the preset -1 makes the caller's own checks
    // fail too.
    static void range_of(Vsymbol* type, int& left, int& right) {
        left = right = -1;
        ASSERT_NE(type, nullptr);
        ASSERT_EQ(type->range(left, right, 1), 1);
    }
};

TEST_F(Modules, EqualOperationsShareOneModule) {
    Port_syms* plus = function("plus", uns, uns);
    Mod_gen_hash_table table(&t, region_end);
    // Sharing declares a signal at another place in the table, so the insertion point is kept here
    // to check that it is put back.
    Sym_entry* current = t.current;
    Component_subst* r1 = request(plus, Op_plus, Ref(v), Ref(w));
    Component_subst* r2 = request(plus, Op_plus, Ref(v), Ref(w));
    table.share(r1, 0);
    table.share(r2, 0);
    EXPECT_EQ(name(r1), "plus_MODGEN_1");
    EXPECT_EQ(r2->result, r1->result);
    EXPECT_EQ(r1->result->kind, Kind_signal);
    EXPECT_EQ(r1->result->type, v->type);  // as wide as the operands
    // Declared in the region, after its last entry; the insertion point stays.
    EXPECT_EQ(t.current, current);
    std::vector<std::string> names = Names(t, 1);
    auto at = std::find(names.begin(), names.end(), "region_end");
    ASSERT_NE(at, names.end());
    EXPECT_EQ(*(at + 1), "plus_MODGEN_1");

    // Given again, a request is filed once.
    table.share(r2, 0);
    int entries = 0;
    // Checks the filing order as well as the number: r2, given twice, appears once and after r1.
    EXPECT_EQ(modules(table, &entries), (std::vector<Component_subst*>{r1, r2}));
    EXPECT_EQ(entries, 1);
    r1->release();
    r2->release();
}

// The relational operators form one class, so requests over equal operands meet on one entry. Each
// operator still needs its own output there: less gets number 1, greater number 2, and the second
// less reuses number 1.
TEST_F(Modules, RelationalOperatorsShareAnEntryButNotTheirOutputs) {
    Port_syms* less = function("less", uns, boolean);
    Port_syms* greater = function("greater", uns, boolean);
    Mod_gen_hash_table table(&t, region_end);
    Component_subst* r1 = request(less, Op_less, Ref(v), Ref(w));
    Component_subst* r2 = request(greater, Op_greater, Ref(v), Ref(w));
    Component_subst* r3 = request(less, Op_less, Ref(v), Ref(w));
    for (Component_subst* r : {r1, r2, r3}) table.share(r, 0);
    EXPECT_EQ(name(r1), "less_MODGEN_1");
    EXPECT_EQ(name(r2), "greater_MODGEN_2");
    EXPECT_EQ(r3->result, r1->result);  // the same operator on the entry
    EXPECT_EQ(r1->result->type, t.boolean_type);
    int entries = 0;
    EXPECT_EQ(modules(table, &entries).size(), 3u);
    EXPECT_EQ(entries, 1);
    // Entries compare their classes, not only their hashes.
    {
        Mod_gen_hashitem relational(Op_less, request(less, Op_less, Ref(v), Ref(w)));
        Mod_gen_hashitem same(Op_less, request(greater, Op_greater, Ref(v), Ref(w)));
        // Function and operands are those of the first item and only the operator differs, so the
        // inequality below comes from the class alone.
        Mod_gen_hashitem other(Op_plus, request(less, Op_plus, Ref(v), Ref(w)));
        for (Mod_gen_hashitem* item : {&relational, &same, &other}) item->first()->release();  // the items hold them
        // Different functions and operators still compare equal, since both belong to the class
        // that Op_less stands for.
        EXPECT_EQ(relational.equals(&same), 1);
        EXPECT_EQ(relational.equals(&other), 0);
        EXPECT_EQ(other.equals(&relational), 0);
    }
    EXPECT_EQ(Operator_class(Op_greater_equal), Op_less);
    EXPECT_EQ(Operator_class(Op_not_equal), Op_less);
    EXPECT_EQ(Operator_class(Op_plus), Op_plus);
    for (Component_subst* r : {r1, r2, r3}) r->release();
}

// Which requests land on one entry: the pairs share a module or do not.
TEST_F(Modules, SharedOnlyWithEqualOperandsClassAndGoal) {
    Port_syms* plus = function("plus", uns, uns);
    Port_syms* minus = function("minus", uns, uns);
    struct Case {
        const char* name;
        std::function<Component_subst*()> first, second;
        bool shared;
    } cases[] = {
        {"equal operands", [&] { return request(plus, Op_plus, Ref(v), Ref(w)); },
         [&] { return request(plus, Op_plus, Ref(v), Ref(w)); }, true},
        {"operands swapped", [&] { return request(plus, Op_plus, Ref(v), Ref(w)); },
         [&] { return request(plus, Op_plus, Ref(w), Ref(v)); }, false},
        {"another operator class", [&] { return request(plus, Op_plus, Ref(v), Ref(w)); },
         [&] { return request(minus, Op_minus, Ref(v), Ref(w)); }, false},
        {"equal goals", [&] { return request(plus, Op_plus, Ref(v), Ref(w), g2); },
         [&] { return request(plus, Op_plus, Ref(v), Ref(w), g2); }, true},
        {"other goals", [&] { return request(plus, Op_plus, Ref(v), Ref(w), g1); },
         [&] { return request(plus, Op_plus, Ref(v), Ref(w), g2); }, false},
        {"no goal and goal 1 hash apart", [&] { return request(plus, Op_plus, Ref(v), Ref(w)); },
         [&] { return request(plus, Op_plus, Ref(v), Ref(w), g1); }, false},
        {"equal constants", [&] { return request(plus, Op_plus, Ref(v), integer_literal(3)); },
         [&] { return request(plus, Op_plus, Ref(v), integer_literal(3)); }, true},
    };
    for (Case& k : cases) {
        // A new table for each case keeps the count of entries to the two requests of that case.
        Mod_gen_hash_table table(&t, region_end);
        Component_subst* r1 = k.first();
        Component_subst* r2 = k.second();
        table.share(r1, 0);
        table.share(r2, 0);
        int entries = 0;
        // Only the count is wanted here; the returned requests are ignored.
        modules(table, &entries);
        EXPECT_EQ(entries, k.shared ? 1 : 2) << k.name;
        // Checks both directions: requests on one entry have the same signal, and requests on
        // separate entries have different ones.
        EXPECT_EQ(r1->result == r2->result, k.shared) << k.name;
        r1->release();
        r2->release();
    }
}

// The type of the output is worked out from the operands when the result port is unconstrained or
// a plain integer. A product adds the widths, so 4 and 3 bits give 7. The constant 3 counts as 4
// bits beside v, which gives 8. Integers also go by bits: 0 TO 15 needs 4 and 0 TO 3 needs 2, so
// the range is 0 TO 63 and not up to the largest product, 45.
TEST_F(Modules, OutputWidthsFollowTheOperandsAndTheOperator) {
    Port_syms* plus = function("plus", uns, uns);
    Port_syms* times = function("times", uns, uns);
    Port_syms* divide = function("divide", uns, uns);
    Port_syms* mod = function("modulo", uns, uns);
    Port_syms* add = function("add", integer, integer);
    Port_syms* mul = function("mul", integer, integer);
    Port_syms* fixed = function("fixed", uns, bits(7, 0));
    struct Case {
        const char* name;
        Port_syms* f;
        int op;
        std::function<Expr_node*()> left, right;
        std::function<Vsymbol*()> same_as;  // the type expected, or null for a new range
        // These are compared with the left and right bounds in that order, so the ascending
        // integer case lists 0 and then 63.
        int high, low;                      // its range otherwise
    } cases[] = {
        {"4 bits times 3 bits: 6 DOWNTO 0", times, Op_multiply, [&] { return Ref(v); }, [&] { return Ref(x); }, nullptr,
         6, 0},
        {"4 bits plus 3 bits: the first operand's type", plus, Op_plus, [&] { return Ref(v); }, [&] { return Ref(x); },
         [&] { return v->type; }, 0, 0},
        {"3 bits plus 4 bits: the second operand's type", plus, Op_plus, [&] { return Ref(x); }, [&] { return Ref(v); },
         [&] { return v->type; }, 0, 0},
        {"4 bits divided by 3 bits: 0 DOWNTO 0", divide, Op_divide, [&] { return Ref(v); }, [&] { return Ref(x); },
         nullptr, 0, 0},
        {"3 bits divided by 4 bits: the result type", divide, Op_divide, [&] { return Ref(x); }, [&] { return Ref(v); },
         [&] { return static_cast<Vsymbol*>(uns); }, 0, 0},
        {"MOD: the divisor's width", mod, Op_mod, [&] { return Ref(v); }, [&] { return Ref(x); },
         [&] { return x->type; }, 0, 0},
        {"a narrow constant takes the vector's width", times, Op_multiply, [&] { return Ref(v); },
         [&] { return integer_literal(3); }, nullptr, 7, 0},
        {"integers 0 TO 15 times 0 TO 3: 0 TO 63", mul, Op_multiply, [&] { return Ref(n); }, [&] { return Ref(m); },
         nullptr, 0, 63},
        {"integers 0 TO 15 plus 0 TO 3: the first operand's type", add, Op_plus, [&] { return Ref(n); },
         [&] { return Ref(m); }, [&] { return n->type; }, 0, 0},
        {"a constrained result type stays", fixed, Op_plus, [&] { return Ref(v); }, [&] { return Ref(x); },
         [&] { return Cast_to<Variable_symbol>(fixed->port_list()->member(2))->type; }, 0, 0},
    };
    for (Case& k : cases) {
        Mod_gen_hash_table table(&t, region_end);
        Component_subst* r = request(k.f, k.op, k.left(), k.right());
        table.share(r, 0);
        ASSERT_NE(r->result, nullptr) << k.name;
        Vsymbol* type = r->result->type;
        if (k.same_as) {
            // Compares pointers, so an existing type must be reused and not rebuilt with equal
            // bounds.
            EXPECT_EQ(type, k.same_as()) << k.name;
        } else {
            int left, right;
            range_of(type, left, right);
            EXPECT_EQ(left, k.high) << k.name;
            EXPECT_EQ(right, k.low) << k.name;
            // A newly made range must still be of the same base type as the function's result
            // port.
            EXPECT_EQ(type->base_type(), k.f->port_list()->member(2)->type->base_type()) << k.name;
        }
        // None of these cases may cut a constant: 3 fits into the 4 bits of v.
        EXPECT_EQ(Warning_count, 0) << k.name;
        r->release();
    }
}

TEST_F(Modules, AWideConstantIsCutToTheOtherOperandsWidth) {
    Port_syms* plus = function("plus", uns, uns);
    Mod_gen_hash_table table(&t, region_end);
    // 100 is 1100100 in binary, and v has 4 bits, so only the low bits 0100 remain.
    Component_subst* r = request(plus, Op_plus, Ref(v), integer_literal(100));
    std::string messages = Messages_of([&] { table.share(r, 0); });
    EXPECT_EQ(Warning_count, 1);
    EXPECT_NE(messages.find("W522"), std::string::npos) << messages;
    EXPECT_NE(messages.find("'+' is wider than the other operand and is cut to 4 bits"), std::string::npos) << messages;
    int value = -1;
    // The cut is made in the request's own argument list, so the constant is read from there and
    // not from the literal passed in.
    Expr_node* constant = As_association(Cast_to<Expr_node>(r->arguments->nth(1)))->right;
    EXPECT_EQ(constant->int_value(&value), 1);
    EXPECT_EQ(value, 4);  // 100 mod 16
    EXPECT_EQ(r->result->type, v->type);
    r->release();

    // The constant first: the warning names the width of the second operand.
    Component_subst* s = request(plus, Op_plus, integer_literal(100), Ref(x));
    // The warning count runs on from the first request, hence 2 below. The text of the messages is
    // not checked this time.
    Messages_of([&] { table.share(s, 0); });
    EXPECT_EQ(Warning_count, 2);
    Expr_node* first = As_association(Cast_to<Expr_node>(s->arguments->nth(0)))->right;
    EXPECT_EQ(first->int_value(&value), 1);
    EXPECT_EQ(value, 4);  // 100 mod 8
    // The low 3 bits of 100 also give 4, so the value alone would not tell a cut to 3 bits from
    // one to 4. The result type does.
    EXPECT_EQ(s->result->type, x->type);
    s->release();
}

}  // namespace
