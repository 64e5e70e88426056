// Statements: printing as VHDL and dumps, the visitor contract with
// stand-in synthesis subclasses, the persistent form (round trip and
// damaged copies), WAIT and ASSERT at run time, the variables statements
// read and write, the statement checks and the loop stack.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "design/compound_statements.h"
#include "design/design_classes.h"
#include "design/statements.h"
#include "design/tests/design_test_util.h"
#include "foundation/store/store_registration.h"
#include "tests/support/expect_fatal.h"

// The synthesis visitor as the stand-in subclasses see it.
class To_pld {
public:
    virtual ~To_pld() = default;
    // A process without a label is recorded as "process " alone; the test on label keeps a null
    // pointer out of the string.
    virtual void visit_process(Process_statement* p) {
        seen.push_back(std::string("process ") + (p->label ? p->label : ""));
    }
    virtual void visit_wait(Wait_statement*) { seen.push_back("wait"); }
    // Visits in the order they happened, so one comparison covers both who arrived and when.
    std::vector<std::string> seen;
};

namespace {

// Stand-ins for the synthesis program's subclasses: nothing but accept.
class Process_standin : public Process_statement {
    ZYRA_PERSISTENT_NO_FIELDS(Process_standin)
public:
    // Reports the process itself first, then sends the visitor through the body in list order.
    // Nodes that are no Statement are passed over, and a statement class without an accept of its
    // own reports E83 instead of being recorded.
    void accept(To_pld* visitor) override {
        visitor->visit_process(this);
        Tree_node_iterator it(&body);
        while (Tree_node* n = it.next())
            if (Statement* s = Cast_to<Statement>(n)) s->accept(visitor);
    }
};
// The class declares this static member through the macro; this is its one definition, and its
// address later names the class in the translation.
Metaclass Process_standin::class_record;

// Adds an accept and no data to Wait_statement, so what was written as a Wait_statement holds
// everything this class needs when it is read.
class Wait_standin : public Wait_statement {
    ZYRA_PERSISTENT_NO_FIELDS(Wait_standin)
public:
    void accept(To_pld* visitor) override { visitor->visit_wait(this); }
};
Metaclass Wait_standin::class_record;

std::string Printed(const Statement* s) {
    std::ostringstream os;
    s->print_vhdl(os);
    return os.str();
}

std::string Dumped(const Tree_node* n, int indent = 0) {
    std::ostringstream os;
    n->dump(os, indent);
    return os.str();
}

// Takes nodes of differing classes. The comma fold appends them from left to right, so the order
// of the arguments is the order in which the statements print and are checked.
template <class... S>
Tree_node_list* List(S... statements) {
    Tree_node_list* l = new Tree_node_list;
    (l->append(statements), ...);
    return l;
}

// An empty argument still gives an aggregate, only one without elements. That is a different case
// from a null list, and the process printing test uses both.
Aggregate_expr* Sensitivity(std::initializer_list<Variable_symbol*> signals) {
    Aggregate_expr* g = new Aggregate_expr(nullptr, nullptr);
    for (Variable_symbol* v : signals) g->add_element(Ref(v), nullptr);
    return g;
}

// Holds the signals and types of w and adds a variable and a clock of its own. Error_count and
// Warning_count are global, so they are cleared on the way in and on the way out; otherwise one
// test's reports would show up in the next one's counts.
struct Statements : testing::Test {
    // Has to stay ahead of v and clk: members are initialised in the order of declaration, and
    // both initialisers read w.bit.
    Design_world w;
    Variable_symbol* v = New_object("v", Kind_variable, w.bit);
    Variable_symbol* clk = New_object("clk", Kind_signal, w.bit);
    void SetUp() override {
        Register_design_classes();
        Error_count = 0;
        Warning_count = 0;
    }
    // Runs after the test body has returned, when statements built on its stack are gone. Only
    // then are the symbols they refer to deleted; w goes later still, with the fixture.
    void TearDown() override {
        delete v;
        delete clk;
        Error_count = 0;
        Warning_count = 0;
    }
    // Only the target is wrapped in a reference here. Value and enable are passed on as they come,
    // so the caller builds them, and a null enable means an unconditional assignment.
    Simple_assignment_statement* assign(Variable_symbol* target, Expr_node* value, Expr_node* enable = nullptr) {
        return new Simple_assignment_statement(Ref(target), value, enable);
    }
};

// ---- printing ----

TEST_F(Statements, ProcessesPrintBareOnlyWithoutSensitivityListOrWait) {
    // The PROCESS frame appears when the sensitivity list has at least one element or when the
    // body has a WAIT, in whichever place it stands. Without either the statements print alone,
    // and a list with no elements counts as no list.
    struct Case {
        const char* name;
        Process_statement* process;
        const char* vhdl;
    } cases[] = {
        {"one assignment, no list",
         new Process_statement(nullptr, List(assign(w.a, Ref(w.b))), static_cast<Aggregate_expr*>(nullptr)),
         "a <= b;\n\n"},
        {"empty body with a list", new Process_statement(Safe_strdup("p"), nullptr, Sensitivity({w.a, w.b})),
         "p:PROCESS (a, b)\nBEGIN\nEND PROCESS p;\n"},
        {"WAIT second",
         new Process_statement(nullptr,
                               List(assign(w.a, Ref(w.b)), new Wait_statement(nullptr, nullptr, Sensitivity({w.b}))),
                               static_cast<Aggregate_expr*>(nullptr)),
         "PROCESS\nBEGIN\na <= b;\n\nWAIT ON b;\nEND PROCESS;\n"},
        {"WAIT first",
         new Process_statement(
             nullptr,
             List(new Wait_statement(Bin(Op_equal, Ref(clk), Chr('1')), nullptr, static_cast<Aggregate_expr*>(nullptr)),
                  assign(w.a, Ref(w.b))),
             static_cast<Aggregate_expr*>(nullptr)),
         "PROCESS\nBEGIN\nWAIT UNTIL (clk = '1');\na <= b;\n\nEND PROCESS;\n"},
        {"empty list prints bare", new Process_statement(nullptr, List(assign(w.a, Ref(w.b))), Sensitivity({})),
         "a <= b;\n\n"},
    };
    // The name in the failure message tells the rows apart, since several share nearly the same
    // text. Each process is released in the round that printed it.
    for (Case& c : cases) {
        EXPECT_EQ(Printed(c.process), c.vhdl) << c.name;
        c.process->release();
    }
}

TEST_F(Statements, ClausesPrintTheirBranchesAndClockEdge) {
    // A clause with neither branch nor clock has nothing to test, so its statements print without
    // an IF around them.
    Process_clause* plain = new Process_clause;
    plain->append(assign(w.a, Ref(w.b)));
    EXPECT_EQ(Printed(plain), "a <= b;\n\n");

    Process_clause* clocked = new Process_clause;
    // The answer 1 means the clause took the expression. With a clock already set the answer is 0
    // and the expression stays the caller's, which is why second is released by hand.
    EXPECT_EQ(clocked->set_clock(Ref(clk)), 1);
    Expr_node* second = Ref(w.b);
    EXPECT_EQ(clocked->set_clock(second), 0);  // the first clock stays
    second->release();
    clocked->append(assign(w.a, Ref(w.b)));
    EXPECT_EQ(Printed(clocked), "IF clk'event AND clk = '1' THEN \na <= b;\n\nEND IF;\n");

    // What append adds goes to the branch opened last. Here '0' lands under b = '1' and '1' under
    // c = true; add_branch(nullptr) ends the conditions, so the last assignment goes to the
    // clocked part, printed as the final ELSIF. Swapping these calls would move statements to
    // other branches.
    Process_clause* full = new Process_clause;
    full->add_branch(Bin(Op_equal, Ref(w.b), Chr('1')));
    full->append(assign(w.a, Chr('0')));
    full->add_branch(Bin(Op_equal, Ref(w.c), Text("true")));
    full->append(assign(w.a, Chr('1')));
    full->add_branch(nullptr);
    full->set_clock(Ref(clk));
    full->append(assign(w.a, Ref(w.b)));
    EXPECT_EQ(Printed(full),
              "IF (b = '1') THEN\na <= '0';\n\nELSIF (c = true) THEN\na <= '1';\n\n"
              "ELSIF clk'event AND clk = '1' THEN \na <= b;\n\nEND IF;\n");
    Expr_node* condition;
    Tree_node_list* list;
    // Branches count from 0: 0 is b = '1' and 1 is c = true. The null branch is not among them, so
    // asking for index 2 gives 0.
    EXPECT_EQ(full->get_branch(1, condition, list), 1);
    EXPECT_EQ(list->length(), 1);
    EXPECT_EQ(full->get_branch(2, condition, list), 0);
    // The dump shows the clocked statements and leaves out those of the two conditional branches,
    // so it is no substitute for the printed form.
    EXPECT_EQ(Dumped(full), "<Process_clause>\n\t<Simple_assignment_statement>\n\t\ta\n\t\t:= b\n");

    // A process appends to its open clause, which it makes on demand.
    Process_statement* p = new Process_statement(nullptr, nullptr, static_cast<Aggregate_expr*>(nullptr));
    p->append(assign(w.a, Ref(w.b)));
    Process_clause* open = p->open_clause();
    EXPECT_EQ(p->open_clause(), open);
    // The first assignment was appended before a clause was open and went straight into the body.
    // This one goes into the open clause, so the body has two entries, the assignment and the
    // clause, and the clause has one.
    p->append(assign(w.b, Ref(w.a)));
    EXPECT_EQ(p->body.length(), 2);
    EXPECT_EQ(open->sync_body.length(), 1);
    // Taking the clause out of the body hands it to the caller, who releases it below. The second
    // call no longer finds it and answers 0.
    EXPECT_EQ(p->remove_statement(open), 1);
    EXPECT_EQ(p->remove_statement(open), 0);
    open->release();
    // The elements of a braced list in a range-for need one common type, hence the casts to the
    // base class.
    for (Statement* s : {static_cast<Statement*>(plain), static_cast<Statement*>(clocked),
                         static_cast<Statement*>(full), static_cast<Statement*>(p)})
        s->release();
}

TEST_F(Statements, AssignmentsWaitsAssertsAndBlocksPrintAsVhdl) {
    // An enable turns the assignment into a tristate driver: the value while c holds, 'Z'
    // otherwise.
    Simple_assignment_statement* guarded = assign(w.a, Ref(w.b), Ref(w.c));
    EXPECT_EQ(Printed(guarded), "IF c THEN\n\ta <= b;\nELSE\n\ta <= 'Z';\nEND IF;\n\n");
    // The target decides the operator: v was made with Kind_variable and prints :=, where the
    // signal a prints <=.
    Simple_assignment_statement* variable = assign(v, Chr('1'));
    EXPECT_EQ(Printed(variable), "v := '1';\n\n");
    Simple_assignment_statement* empty = assign(w.a, nullptr);
    EXPECT_EQ(Printed(empty), "a <= NULL;\n\n");

    Wait_statement* wait = new Wait_statement(Ref(w.c), Int(10), Sensitivity({w.a, w.b}));
    EXPECT_EQ(Printed(wait), "WAIT UNTIL c FOR 10 ON a, b;\n");
    EXPECT_EQ(Dumped(wait, 1), "\t<Wait_statement>:  UNTIL c  FOR 10  ON a, b\n");
    // Text prints exactly what it is given. The report string therefore carries its own quotes,
    // and the severity, a plain name, has none.
    Assert_statement* assertion = new Assert_statement(Ref(w.c), Text("\"bad\""), Text("note"));
    EXPECT_EQ(Printed(assertion), "ASSERT c REPORT \"bad\" SEVERITY note;\n");
    Assert_statement* bare = new Assert_statement(Ref(w.c), nullptr, nullptr);
    EXPECT_EQ(Printed(bare), "ASSERT c;\n");

    // Both blocks below name this symbol and neither frees it, so the test deletes it once they
    // are released.
    Vsymbol* label = New_symbol("g1", Kind_label);
    // The third argument decides the form: with a condition the block prints as GENERATE, with a
    // null one as BLOCK with a BEGIN.
    Block_statement* generate = new Block_statement(label, List(assign(w.a, Ref(w.b))), Ref(w.c));
    EXPECT_EQ(Printed(generate), "g1:IF c GENERATE\na <= b;\n\nEND GENERATE g1;\n");
    EXPECT_STREQ(generate->label, "g1");
    Block_statement* block = new Block_statement(label, nullptr, nullptr);
    // Null_statement has no VHDL text here and prints its class name in angle brackets, as the
    // return statement does further down.
    block->add_statement(new Null_statement);
    EXPECT_EQ(Printed(block), "g1:BLOCK\nBEGIN\n<Null_statement>\nEND BLOCK g1;\n");
    // Each new block draws the next number. The copy made below takes over the number of its
    // source and draws none, so it still stands for the same instance.
    EXPECT_EQ(block->instance_number, generate->instance_number + 1);
    Hier_statement copy(*block, nullptr);
    EXPECT_STREQ(copy.label, "g1");
    EXPECT_EQ(copy.instance_number, block->instance_number);
    Return_statement* ret = new Return_statement(Ref(w.a));
    EXPECT_EQ(Dumped(ret), "<Return_statement>:  a\n");
    EXPECT_EQ(Printed(ret), "<Return_statement>\n");
    for (Statement* s :
         std::initializer_list<Statement*>{guarded, variable, empty, wait, assertion, bare, generate, block, ret})
        s->release();
    delete label;
}

// ---- the visitor contract ----

TEST_F(Statements, ClassesWithoutVisitorOperationReportE83AndReadingSubstitutesStandIns) {
    To_pld visitor;
    Null_statement* null_statement = new Null_statement;
    std::string text = Messages_of([&] {
        null_statement->accept(&visitor);
        null_statement->run_deferred(nullptr);  // nothing for NULL
    });
    EXPECT_NE(text.find("(E83)"), std::string::npos) << text;
    EXPECT_NE(text.find("Null_statement"), std::string::npos) << text;
    // One and not two: accept was reported, while run_deferred on the null statement said nothing.
    EXPECT_EQ(Error_count, 1);
    // Becomes part of the process built below and is released with it, so there is no release
    // here.
    Simple_assignment_statement* a = assign(w.a, Ref(w.b));
    text = Messages_of([&] { a->run_deferred(nullptr); });
    EXPECT_NE(text.find("(E82)"), std::string::npos) << text;
    EXPECT_NE(text.find("Simple_assignment_statement"), std::string::npos) << text;
    null_statement->release();

    // Enrolling lasts as long as the program, while the test may be run again in the same one. The
    // static flag keeps the second run from enrolling the classes twice.
    static bool enrolled = false;
    if (!enrolled) {
        Enroll_class<Process_standin>("Process_standin");
        Enroll_parent<Process_standin, Process_statement>();
        Enroll_class<Wait_standin>("Wait_standin");
        Enroll_parent<Wait_standin, Wait_statement>();
        enrolled = true;
    }
    std::string path = Temp_name("standins.vif");
    {
        Process_statement* p = new Process_statement(
            Safe_strdup("p"), List(a, new Wait_statement(Ref(w.c), nullptr, static_cast<Aggregate_expr*>(nullptr))),
            static_cast<Aggregate_expr*>(nullptr));
        // The symbols go into the file beside the process, to be deleted after reading.
        Object_array root;
        // The process takes index 0 and the symbols follow from 1 on. The array only lists them
        // for writing: p is released separately and the symbols stay with w.
        root[0] = p;
        for (Vsymbol* s :
             {static_cast<Vsymbol*>(w.a), static_cast<Vsymbol*>(w.b), static_cast<Vsymbol*>(w.c), w.bit, w.boolean})
            root.append(s);
        Write_root(&root, path);
        p->release();
    }
    Poly_translate* translation = nullptr;
    // Objects written as Process_statement are to be built as Process_standin, and the next line
    // does the same for the waits. The assignment gets no entry, so it is read as its own class
    // and its accept ends in E83.
    Add_poly_translation(translation, &Process_statement::class_record, &Process_standin::class_record);
    Add_poly_translation(translation, &Wait_statement::class_record, &Wait_standin::class_record);
    Object* root;
    {
        Poly_read r(path.c_str());
        r.check(nullptr);
        // Has to come before read_group, because that call builds the objects and the translation
        // decides their classes.
        r.set_translation(translation);
        root = r.read_group();
    }
    Settle_read_nodes();
    Object_array* read_root = Cast_to<Object_array>(root);
    ASSERT_NE(read_root, nullptr);
    Process_statement* read = Cast_to<Process_statement>((*read_root)[0]);
    ASSERT_NE(read, nullptr);
    EXPECT_NE(Cast_to<Process_standin>(read), nullptr);
    // The first half of the test has already counted errors, which would add to the single one
    // expected from the visit.
    Error_count = 0;
    text = Messages_of([&] { read->accept(&visitor); });
    EXPECT_EQ(visitor.seen, (std::vector<std::string>{"process p", "wait"}));
    EXPECT_NE(text.find("Simple_assignment_statement"), std::string::npos) << "no stand-in: E83";
    EXPECT_EQ(Error_count, 1);
    // The process goes first because its statements refer to the symbols deleted next. The loop
    // starts at 1 since index 0 was the process itself.
    read->release();
    for (unsigned i = 1; i < read_root->count(); ++i) delete (*read_root)[i];
    delete read_root;
    delete translation;
}

// ---- persistence ----

// Statements of every class in one process and one list.
struct All_statements {
    Design_world w;
    Vsymbol* label = New_symbol("blk", Kind_label);
    Vsymbol* unit = New_symbol("comp", Kind_component);
    Vsymbol* proc = New_symbol("proc", Kind_procedure);
    Tree_node_list* root = new Tree_node_list;
    // The order of the appends matters to the tests, which pick statements by position from 0: the
    // process is 0, the wait 3 and the case statement 9. A new statement is best added at the end.
    All_statements() {
        Process_statement* p = new Process_statement(Safe_strdup("p"), nullptr, Sensitivity({w.a, w.b}));
        Process_clause* clause = p->open_clause();
        // One clause gets both kinds of content, a conditional branch and a clocked part whose
        // assignment has an enable, so a single process covers the nested forms in the file.
        clause->add_branch(Bin(Op_equal, Ref(w.b), Chr('1')));
        clause->append(new Simple_assignment_statement(Ref(w.a), Chr('0')));
        clause->add_branch(nullptr);
        clause->set_clock(Ref(w.b));
        clause->append(new Simple_assignment_statement(Ref(w.a), Ref(w.b), Ref(w.c), Ref(w.c)));
        root->append(p);
        root->append(new Block_statement(label, List(new Null_statement), Ref(w.c)));
        Component* c = new Component;
        c->label_symbol = label;
        c->unit_symbol = unit;
        c->ports = List(Assoc(Ref(w.a), Ref(w.b)));
        root->append(c);
        root->append(new Wait_statement(Ref(w.c), Int(5), Sensitivity({w.a})));
        root->append(new Assert_statement(Ref(w.c), Text("\"r\""), Text("error")));
        root->append(new Procedure_call(proc, List(Ref(w.a))));
        root->append(new Return_statement(nullptr));
        Exit_next_statement* exit = new Exit_next_statement;
        // The label is a copy on the heap and not a pointer to the literal, like the other names
        // handed to statements here.
        exit->loop_label = Safe_strdup("outer");
        exit->condition = Ref(w.c);
        exit->kind = 2;
        Loop_statement* loop = new Loop_statement(label, Ref(w.c), List(exit));
        root->append(loop);
        Parameter_specification* spec = new Parameter_specification(w.n, w.integer);
        root->append(new Generate_statement(label, spec, List(new Null_statement)));
        Case_statement_alternative* alt =
            new Case_statement_alternative(List(Chr('0'), Text("others")), List(new Null_statement));
        // The 42 is the source line, which the round trip looks for again after reading.
        root->append(new Case_statement(Ref(w.a), List(alt), 42));
        Elseif_clause* elsif = new Elseif_clause(Ref(w.c), List(new Null_statement));
        root->append(new If_statement(Ref(w.c), List(new Null_statement), List(elsif), List(new Null_statement)));
        // The entity is the type of the architecture symbol, and the dump takes both names from
        // there: "Architecture rtl of top".
        Vsymbol* arch = New_symbol("rtl", Kind_architecture, New_symbol("top", Kind_entity));
        root->append(new Arch_subprog_body(arch, List(new Null_statement)));
        extra = arch;
    }
    ~All_statements() {
        // The statements go before the symbols they refer to. The entity can be reached only
        // through extra->type, so it is deleted before the loop deletes extra. The member w
        // follows after this body has run.
        root->release();
        delete extra->type;
        for (Vsymbol* s : {label, unit, proc, extra}) delete s;
    }
    // The architecture symbol; the constructor sets it last, and the destructor reaches the entity
    // through it.
    Vsymbol* extra = nullptr;
};

TEST(StatementPersistence, EveryClassRoundTripsAndDumpsAlike) {
    Register_design_classes();
    std::string path = Temp_name("statements.vif");
    // Kept outside the block: all, with its statements and symbols, is destroyed before the file
    // is read, so only the text remains for the comparison.
    std::string before;
    {
        All_statements all;
        before = Dumped(all.root);
        Object_array root;
        root[0] = all.root;
        // Twelve symbols follow the list, at index 1 to 12. Being elements of the root, they can
        // be found and deleted after reading, including the entity, which is otherwise reached
        // only through the architecture.
        for (Vsymbol* s : {static_cast<Vsymbol*>(all.w.a), static_cast<Vsymbol*>(all.w.b),
                           static_cast<Vsymbol*>(all.w.c), static_cast<Vsymbol*>(all.w.n), all.label, all.unit,
                           all.proc, all.extra, all.extra->type, all.w.integer, all.w.bit, all.w.boolean})
            root.append(s);
        Write_root(&root, path);
    }
    // The round trip compares two dumps only with each other and would also pass if both lacked
    // something. These checks fix what the first one must contain.
    EXPECT_NE(before.find("<p:  Process_statement>"), std::string::npos) << before;
    EXPECT_NE(before.find("<Architecture rtl of top>"), std::string::npos) << before;
    EXPECT_NE(before.find("<Exit_next_statement:  outer>\n\t\tWHEN c"), std::string::npos) << before;
    EXPECT_NE(before.find("<Case_statement>:  a\n\t<Case_statement_alternative>\n\t\t'0'\n\t\tothers"),
              std::string::npos)
        << before;
    EXPECT_NE(before.find("<blk:  <Generate_statement>\n\t<Parameter_specification:  n>\n\t\tinteger"),
              std::string::npos)
        << before;
    EXPECT_NE(before.find("<Component blk:comp>\nPORTS:\n\t(a => b)"), std::string::npos) << before;

    Object_array* root = Cast_to<Object_array>(Read_root(path));
    ASSERT_NE(root, nullptr);
    Tree_node_list* list = Cast_to<Tree_node_list>((*root)[0]);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Dumped(list), before);
    Process_statement* p = Cast_to<Process_statement>(list->nth(0));
    ASSERT_NE(p, nullptr);
    // The clause was still open when the process was written, but the pointer to it does not come
    // back. The clause itself does, as part of the body, and is printed below.
    EXPECT_EQ(p->current_clause, nullptr);
    EXPECT_EQ(Printed(p),
              "p:PROCESS (a, b)\nBEGIN\nIF (b = '1') THEN\na <= '0';\n\nELSIF b'event AND b = '1' THEN \n"
              "IF c THEN\n\ta <= b;\nELSE\n\ta <= 'Z';\nEND IF;\n\nEND IF;\nEND PROCESS p;\n");
    Case_statement* cs = Cast_to<Case_statement>(list->nth(9));
    ASSERT_NE(cs, nullptr);
    EXPECT_EQ(cs->source_line, 42);
    Wait_statement* wait = Cast_to<Wait_statement>(list->nth(3));
    ASSERT_NE(wait, nullptr);
    // The wait was built with FOR 5, so waking is due at 3 + 5 = 8. The expression has to come
    // back fit for evaluation and not just for printing.
    EXPECT_EQ(wait->set_wake_time(3), 8);
    list->release();
    for (unsigned i = 1; i < root->count(); ++i) delete (*root)[i];
    delete root;
}

TEST(StatementPersistence, DamagedFilesEndCleanly) {
    Register_design_classes();
    std::string path = Temp_name("statements_whole.vif"), damaged = Temp_name("statements_damaged.vif");
    {
        All_statements all;
        Object_array root;
        root[0] = all.root;
        Write_root(&root, path);
    }
    std::vector<int> unclean = Unclean_damaged_rounds(path, damaged, 100, 23, [](const std::string& file) {
        Object_array* root = Cast_to<Object_array>(Read_root(file));
        Tree_node_list* list = root ? Cast_to<Tree_node_list>((*root)[0]) : nullptr;
        // A damaged copy may give no root at all or something else in first place; both count as
        // an acceptable end, and only a real list is walked.
        if (list) {
            std::ostringstream os;
            list->dump(os, 0);
            // Dumping covers all nodes, but print_vhdl belongs to Statement, so each element is
            // cast first; a damaged list may hold other nodes.
            Tree_node_iterator it(list);
            while (Tree_node* n = it.next())
                if (Statement* s = Cast_to<Statement>(n)) s->print_vhdl(os);
            list->release();
        }
    });
    EXPECT_EQ(unclean, std::vector<int>{}) << "rounds whose damaged copy ended otherwise";
}

// A reference to a body that a process holds in place would free it twice.
TEST(StatementPersistence, ReferencesToABodyHeldInPlaceAreRefused) {
    Register_design_classes();
    std::string path = Temp_name("embedded.vif");
    {
        Process_statement* p = new Process_statement(nullptr, nullptr, static_cast<Aggregate_expr*>(nullptr));
        Block_statement* b = new Block_statement(nullptr, nullptr, nullptr);
        b->body = &p->body;  // names the process's own body
        Object_array root;
        root[0] = p;
        root[1] = b;
        Write_root(&root, path);
        // Without this the block would release a body that is a member of p. The file is already
        // written, so the test loses nothing by it.
        b->body = nullptr;
        b->release();
        p->release();
    }
    EXPECT_FATAL(Read_root(path), "\\(E26\\)");
}

// ---- WAIT and ASSERT at run time ----

TEST_F(Statements, WaitResumesOnUntilTimeAndChangedSignals) {
    Wait_statement none(nullptr, nullptr, static_cast<Aggregate_expr*>(nullptr));
    // With neither UNTIL, FOR nor ON there is nothing to wake it, so it does not resume, and
    // set_wake_time answers -1 for the missing FOR.
    EXPECT_EQ(none.resumes(0), 0);
    EXPECT_EQ(none.set_wake_time(5), -1);

    Wait_statement timed(nullptr, Int(10), static_cast<Aggregate_expr*>(nullptr));
    // The wake time is now plus the FOR value, 5 + 10 = 15. At 14 the wait still holds, and at 15
    // itself it ends.
    EXPECT_EQ(timed.set_wake_time(5), 15);
    EXPECT_EQ(timed.resumes(14), 0);
    EXPECT_EQ(timed.resumes(15), 1);

    // ON list: a changed signal; before the wake time nothing.
    Variable_symbol* s = New_object("s", Kind_signal, w.bit, Chr('0'));
    Object_array* symbols = new Object_array;
    symbols->append(s);
    Wait_statement on(nullptr, Int(4), symbols, nullptr);
    // The wake time becomes 0 + 4 = 4. The signal changes at time 1, yet the wait still holds at 2
    // and resumes at 4.
    on.set_wake_time(0);
    Expr_node* one = Chr('1');
    s->schedule(one, 1);  // takes a reference of its own
    one->release();
    // Scheduling alone leaves the value as it was. The update at time 1 takes it from '0' to '1',
    // and that marks the signal as changed.
    s->update(1);
    ASSERT_TRUE(s->value_changed());
    EXPECT_EQ(on.resumes(2), 0);
    EXPECT_EQ(on.resumes(4), 1);

    // An ON element that is no signal: E75, skipped.
    Object_array* not_signals = new Object_array;
    not_signals->append(v);
    Wait_statement bad(nullptr, nullptr, not_signals, nullptr);
    std::string text = Messages_of([&] { EXPECT_EQ(bad.resumes(0), 0); });
    EXPECT_NE(text.find("(E75)"), std::string::npos) << text;

    // UNTIL without ON: true is not enough, a signal it reads must have changed.
    Variable_symbol* quiet = New_object("quiet", Kind_signal, w.bit, Chr('1'));
    quiet->set_value(Chr('1'), nullptr, 0);
    Wait_statement until(Bin(Op_equal, Ref(quiet), Chr('1')), nullptr, static_cast<Aggregate_expr*>(nullptr));
    EXPECT_EQ(until.resumes(0), 0);
    // Sets the mark by hand, without schedule and update. The condition was true before as well,
    // so the mark alone turns the answer from 0 to 1.
    quiet->flags |= Var_changed;
    EXPECT_EQ(until.resumes(0), 1);
    // The other half of the rule: quiet is still marked as changed, but the condition is false, so
    // the wait holds.
    Wait_statement until_false(Bin(Op_equal, Ref(quiet), Chr('0')), nullptr, static_cast<Aggregate_expr*>(nullptr));
    EXPECT_EQ(until_false.resumes(0), 0);
    delete quiet;
    delete s;
}

TEST_F(Statements, FailedAssertionsReportBySeverity) {
    // A missing severity counts as an error, while note and warning both count as warnings. A true
    // condition reports nothing, and neither does one that cannot be evaluated, such as the signal
    // a.
    struct Case {
        Expr_node* condition;
        const char* severity;
        int errors, warnings;
    } cases[] = {
        {Chr('0'), nullptr, 1, 0}, {Chr('0'), "note", 0, 1},  {Chr('0'), "warning", 0, 1},
        {Chr('1'), "error", 0, 0}, {Ref(w.a), "error", 0, 0},  // not static: nothing
    };
    for (Case& c : cases) {
        // Both counters start from 0 in each round, so the numbers in the row are exactly what
        // this one check added.
        Error_count = Warning_count = 0;
        Assert_statement a(c.condition, Text("\"went wrong\""), c.severity ? Text(c.severity) : nullptr);
        std::string text = Messages_of([&] { a.check(nullptr); });
        EXPECT_EQ(Error_count, c.errors) << text;
        EXPECT_EQ(Warning_count, c.warnings) << text;
        // Rows that expect no report have no message to look for.
        if (c.errors + c.warnings) {
            EXPECT_NE(text.find("Assertion:  \"went wrong\""), std::string::npos) << text;
        }
    }
    // Without a REPORT expression the message falls back to a fixed text.
    Assert_statement plain(Chr('0'), nullptr, nullptr);
    std::string text = Messages_of([&] { plain.check(nullptr); });
    EXPECT_NE(text.find("Assertion violation."), std::string::npos) << text;
    // Failure ends the program instead of counting an error, so this check runs under
    // EXPECT_FATAL.
    Assert_statement failure(Chr('0'), nullptr, Text("failure"));
    EXPECT_FATAL(failure.check(nullptr), "Assertion violation");
}

// ---- variables read and written ----

TEST_F(Statements, ReadAndWrittenVariables) {
    // Joins the names in the order they were collected, with a blank after each, so order and
    // duplicates show in one comparison. The const_cast is there because the array is indexed
    // through a non-const operator.
    auto names = [](const Object_array& a) {
        std::string s;
        for (unsigned i = 0; i < a.count(); ++i)
            s += std::string(Cast_to<Vsymbol>(const_cast<Object_array&>(a)[i])->name()) + " ";
        return s;
    };
    Process_statement* p = new Process_statement(nullptr, nullptr, static_cast<Aggregate_expr*>(nullptr));
    p->append(assign(w.a, Bin(Op_and, Ref(w.b), Ref(w.c)), Ref(w.n)));
    Process_clause* clause = p->open_clause();
    clause->add_branch(Ref(w.c));
    clause->append(assign(w.b, Ref(w.a)));  // a branch: not collected
    clause->add_branch(nullptr);
    clause->append(assign(v, Ref(w.a)));
    Object_array read, written;
    p->collect_read_variables(&read);
    p->collect_written_variables(&written);
    // The value gives b and c, the enable n, and the assignment to v adds a. The branch condition
    // names c again, yet it is listed once.
    EXPECT_EQ(names(read), "b c n a ");
    // The first assignment writes a and the one after the null branch writes v. The target b is
    // missing because it is assigned only inside the conditional branch.
    EXPECT_EQ(names(written), "a v ");
    p->release();

    // Procedure parameters: positional ones by position, named ones by their
    // formal; only IN and INOUT parameters read their actuals.
    Symbol_table t;
    t.open_scope(nullptr, nullptr);
    Variable_symbol* x = New_object("x", Kind_variable, w.bit);
    x->set_mode(Mode_in);
    Variable_symbol* y = New_object("y", Kind_variable, w.bit);
    y->set_mode(Mode_out);
    Variable_symbol* z = New_object("z", Kind_variable, w.bit);
    z->set_mode(Mode_inout);
    for (Variable_symbol* s : {x, y, z}) t.add_symbol(s, 1);
    Mark_sym_list *open, *close;
    // Closing the scope hands back its symbols between two marks. Field_list takes that pair as
    // the parameters of the procedure, in the order x, y, z.
    t.close_scope_as_list(open, close);
    Field_list* proc = new Field_list(Safe_strdup("proc"), open, close, Kind_procedure, nullptr);
    t.add_symbol(proc, 1);
    // The first actual, a, goes to x (IN), the second, b, to y (OUT), and c is tied by name to z
    // (INOUT). The call therefore reads a and c but not b.
    Procedure_call call(proc, List(Ref(w.a), Ref(w.b), Assoc(Ref(z), Ref(w.c))));
    Object_array args;
    call.collect_read_variables(&args);
    EXPECT_EQ(names(args), "a c ");
}

// ---- statement checks ----

struct Checks : Table_fixture {
    Vsymbol* boolean = nullptr;
    Enumeration_type* severity = nullptr;
    // Besides declaring the two types, this enters them in the table as its boolean and severity
    // types. The literals that the tests look up by name then have the very types the table points
    // to.
    void SetUp() override {
        Table_fixture::SetUp();
        Register_design_classes();
        boolean = Declare_enumeration(t, "boolean", {"false", "true"});
        boolean->code = Code_boolean;
        t.boolean_type = boolean;
        severity = Declare_enumeration(t, "severity_level", {"note", "warning", "error", "failure"});
        t.severity_level_type = severity;
    }
    Variable_symbol* object(const char* name, int kind, Vsymbol* type, int signal_kind = 0) {
        return t.declare_variable(Safe_strdup(name), kind, type, nullptr, 0, 0, signal_kind);
    }
    // Looks the literal up by its name as written in VHDL, so character literals need their
    // quotes: "true", but "'0'".
    Expr_node* literal(const char* name) { return Ref(Cast_to<Variable_symbol>(t.lookup(name))); }
    // The codes reported while the statement is checked, and its verdict.
    std::string codes(Statement* s, Vsymbol* subprogram = nullptr, int* verdict = nullptr) {
        int result = 0;
        Error_count = 0;
        std::string text = Messages_of([&] { result = s->typecheck(&t, subprogram); });
        if (verdict) *verdict = result;
        std::string found;
        // Cuts out what stands between the brackets. For "(E605)" found at 0 the closing bracket
        // is at 5, which leaves 5 - 0 - 1 = 4 characters from position 1, "E605". Each code is
        // followed by a blank, so two reports read "E605 E611 ".
        for (size_t at = text.find("(E"); at != std::string::npos; at = text.find("(E", at + 1))
            found += text.substr(at + 1, text.find(')', at) - at - 1) + " ";
        // The statement is used up here. Callers build it in the call or in a table and must not
        // touch it afterwards.
        s->release();
        return found;
    }
};

TEST_F(Checks, AssignmentsWaitsAssertsAndReturns) {
    Variable_symbol* b = object("b", Kind_signal, bit);
    // A bus may be assigned null, which switches its driver off; the plain signal b may not and
    // gives E620.
    Variable_symbol* guarded = object("g", Kind_signal, bit, Signal_kind_bus);
    Variable_symbol* n = object("n", Kind_signal, integer);
    Vsymbol* null_type = t.add_symbol(New_symbol("null", Kind_type, nullptr, Code_null_type));
    // The subprogram passed to the check decides what a RETURN may look like. With none it is
    // E611; a procedure refuses a value (E612); a function demands one (E613), and of its result
    // type, here bit (E614).
    Vsymbol* fn = t.add_symbol(New_symbol("f", Kind_function, bit));
    Vsymbol* pr = t.add_symbol(New_symbol("p", Kind_procedure));
    struct Case {
        const char* name;
        Statement* statement;
        Vsymbol* subprogram;
        const char* codes;
    } cases[] = {
        {"bit := bit", new Simple_assignment_statement(Ref(b), Chr('1')), nullptr, ""},
        {"bit := integer", new Simple_assignment_statement(Ref(b), Ref(n)), nullptr, "E604 "},
        {"null to bit", new Simple_assignment_statement(Ref(b), new Sym_expr(null_type, nullptr)), nullptr, "E620 "},
        {"null to bus", new Simple_assignment_statement(Ref(guarded), new Sym_expr(null_type, nullptr)), nullptr, ""},
        {"wait until bit", new Wait_statement(Ref(b), nullptr, static_cast<Aggregate_expr*>(nullptr)), nullptr,
         "E605 "},
        {"wait for integer subtype",
         new Wait_statement(nullptr, Ref(object("m", Kind_signal, subtype(0, 9))),
                            static_cast<Aggregate_expr*>(nullptr)),
         nullptr, ""},
        {"wait for boolean", new Wait_statement(nullptr, literal("true"), static_cast<Aggregate_expr*>(nullptr)),
         nullptr, "E606 "},
        {"assert severity note", new Assert_statement(literal("true"), nullptr, literal("note")), nullptr, ""},
        {"assert severity bit", new Assert_statement(literal("false"), nullptr, Ref(b)), nullptr, "E610 "},
        {"return outside", new Return_statement(nullptr), nullptr, "E611 "},
        {"return value in procedure", new Return_statement(Ref(b)), pr, "E612 "},
        {"bare return in procedure", new Return_statement(nullptr), pr, ""},
        {"bare return in function", new Return_statement(nullptr), fn, "E613 "},
        {"return bit from bit function", new Return_statement(Ref(b)), fn, ""},
        {"return integer from bit function", new Return_statement(Ref(n)), fn, "E614 "},
    };
    // The whole string is compared, so an additional code fails the row just as a missing one
    // does.
    for (Case& c : cases) EXPECT_EQ(codes(c.statement, c.subprogram), c.codes) << c.name;

    // Lists go on after a failure and report everything.
    int verdict = 1;
    // The codes follow the source order. The condition b is a bit and not boolean (E605), the THEN
    // part returns outside a subprogram (E611), the ELSIF condition is an integer (E605), and the
    // ELSE part assigns an integer to a bit (E604).
    If_statement* s = new If_statement(Ref(b), List(new Return_statement(nullptr)),
                                       List(new Elseif_clause(Ref(n), List(new Null_statement))),
                                       List(new Simple_assignment_statement(Ref(b), Ref(n))));
    EXPECT_EQ(codes(s, nullptr, &verdict), "E605 E611 E605 E604 ");
    EXPECT_EQ(verdict, 0);
}

TEST_F(Checks, CaseSelectorsAndChoices) {
    Variable_symbol* b = object("b", Kind_signal, bit);
    Variable_symbol* n = object("n", Kind_signal, integer);
    Variable_symbol* bv = object("bv", Kind_signal, bits(0, 1));
    // The scope exists only to collect the field: closed as a list, it becomes the content of the
    // record type, which is then entered in the enclosing scope.
    t.open_scope(nullptr, nullptr);
    object("lo", Kind_signal, bit);
    Mark_sym_list *open, *close;
    t.close_scope_as_list(open, close);
    Record_type* record = new Record_type(Safe_strdup("pair"), open, close);
    record->kind = Kind_type;
    t.add_symbol(record, 1);
    Variable_symbol* r = object("r", Kind_signal, record);

    // Without a statement the alternative gets a null body and not an empty list, so the rows
    // about choices also cover an alternative that has no statements.
    auto alternative = [](Tree_node_list* choices, Statement* s = nullptr) {
        return new Case_statement_alternative(choices, s ? List(s) : nullptr);
    };
    struct Case {
        const char* name;
        Case_statement* statement;
        const char* codes;
        int verdict;
    } cases[] = {
        {"bit choices",
         new Case_statement(Ref(b), List(alternative(List(literal("'0'"))), alternative(List(literal("'1'")))), 0), "",
         1},
        {"vector selector", new Case_statement(Ref(bv), List(alternative(List(Text("\"01\"")))), 0), "", 1},
        {"record selector", new Case_statement(Ref(r), List(alternative(List(Text("others")))), 0), "E622 ", 0},
        {"others only: its statements",
         new Case_statement(Ref(b), List(alternative(List(Text("others")), new Return_statement(nullptr))), 0), "E611 ",
         0},
        {"non-static choice", new Case_statement(Ref(b), List(alternative(List(Ref(b)))), 0), "E621 ", 0},
        {"two failing alternatives",
         new Case_statement(Ref(n), List(alternative(List(literal("'0'"))), alternative(List(literal("'1'")))), 0),
         "E607 E607 ", 0},
    };
    for (Case& c : cases) {
        // Neither 0 nor 1, so a verdict that was not filled in could not pass for a real one.
        int verdict = -1;
        EXPECT_EQ(codes(c.statement, nullptr, &verdict), c.codes) << c.name;
        EXPECT_EQ(verdict, c.verdict) << c.name;
    }
    Case_statement lines(Ref(b), nullptr, 0);
    int stored, own;
    lines.lines(stored, own);
    EXPECT_EQ(stored, own);
}

// ---- loops and bodies ----

TEST(LoopExecute, LoopStackFindsTheOuterLoopOfALabel) {
    Vsymbol* l = New_symbol("l", Kind_label);
    Vsymbol* m = New_symbol("m", Kind_label);
    // The outer and the inner loop share the label l, so a search by that name has two candidates.
    Loop_statement outer(l, nullptr, nullptr), middle(m, nullptr, nullptr), inner(l, nullptr, nullptr);
    Loop_execute stack;
    EXPECT_EQ(stack.is_active(), 0);
    EXPECT_EQ(stack.pop(), nullptr);
    stack.push(&outer);
    stack.push(&middle);
    stack.push(&inner);
    // The search answers with the outermost match and not with the loop pushed last. Names are
    // compared with their case, so "L" finds nothing below.
    EXPECT_EQ(stack.find_by_label("l"), &outer);
    EXPECT_EQ(stack.find_by_label("m"), &middle);
    EXPECT_EQ(stack.find_by_label("L"), nullptr);
    EXPECT_EQ(stack.pop(), &inner);
    // Two loops, outer and middle, are still on the stack at this point; reset drops both at once.
    stack.reset();
    EXPECT_EQ(stack.is_active(), 0);
    stack.push(&outer);  // destroyed with its list
    delete l;
    delete m;
}

TEST_F(Checks, SubprogramBodiesAreFoundByNameAndProfile) {
    // Each call creates a new symbol with one parameter x, even when the name and types were used
    // before. That gives overloads of f as well as two separate symbols for the same function.
    auto function = [&](const char* name, Vsymbol* result, Vsymbol* parameter_type) {
        t.open_scope(nullptr, nullptr);
        t.add_symbol(New_object("x", Kind_constant, parameter_type), 1);
        Mark_sym_list *open, *close;
        t.close_scope_as_list(open, close);
        return Cast_to<Field_list>(
            t.add_symbol(new Field_list(Safe_strdup(name), open, close, Kind_function, result), 1));
    };
    Field_list* f_bit = function("f", bit, bit);
    Field_list* f_int = function("f", bit, integer);
    Field_list* g = function("g", bit, bit);
    // Same name and profile as f_int but another object, as when a declaration and its body each
    // have their own symbol.
    Field_list* f_again = function("f", bit, integer);
    Tree_node_list* bodies = List(new Arch_subprog_body(f_bit, nullptr), new Arch_subprog_body(f_int, nullptr),
                                  new Arch_subprog_body(g, nullptr));
    // The body of f_bit comes first and has the right name, but its parameter is a bit. The search
    // passes it and stops at the one with the integer parameter, index 1.
    EXPECT_EQ(Find_subprogram_body(f_again, bodies), bodies->nth(1));
    EXPECT_EQ(Find_subprogram_body(g, bodies), bodies->nth(2));
    // The profile of h matches that of g, but no body has its name, so the answer is null.
    EXPECT_EQ(Find_subprogram_body(function("h", bit, bit), bodies), nullptr);
    bodies->release();
}

}  // namespace
