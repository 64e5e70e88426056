// Wire removal: which assignments count as wires in the first pass, which
// the second pass drops (with its "-yv" report lines), and how the
// assignments that stay are tidied.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "design/design_classes.h"
#include "design/statements.h"
#include "design/tests/design_test_util.h"
#include "design/wire_removal.h"
#include "foundation/frame/hash.h"
#include "foundation/frame/options.h"

namespace {

// The fold over the comma operator appends from left to right, so the list keeps the order of the
// arguments.
template <class... S>
Tree_node_list* List(S... statements) {
    Tree_node_list* l = new Tree_node_list;
    (l->append(statements), ...);
    return l;
}

// The cast on the null pointer picks the constructor that takes an aggregate. In the cases below a
// process prints its PROCESS frame only when it holds a WAIT; the others print just their
// statements.
Process_statement* Process(Tree_node_list* body) {
    return new Process_statement(nullptr, body, static_cast<Aggregate_expr*>(nullptr));
}

// An empty text means that no statement was left to print.
std::string Printed(const Statement* s) {
    std::ostringstream os;
    s->print_vhdl(os);
    return os.str();
}

struct Wires : testing::Test {
    Design_world w;
    std::vector<Variable_symbol*> objects;
    Variable_symbol *a, *b, *c, *pin, *pout, *off, *node, *sout, *one, *clk;
    std::string report = Temp_name("wires.rpt");
    // Taken when the fixture is built, before SetUp sets the option, so TearDown can give the
    // global its old value back.
    int saved_yv = Opt_yv;

    Variable_symbol* object(const char* name, int kind, int mode = 0, int flags = 0) {
        Variable_symbol* v = New_object(name, kind, w.bit);
        if (mode) v->set_mode(mode);
        v->flags |= static_cast<uint16_t>(flags);
        // The list serves two ends: TearDown deletes the objects from it, and entries() prints
        // them in this order.
        objects.push_back(v);
        return v;
    }
    void SetUp() override {
        // Runs before each test, so the registration is repeated within one program run.
        Register_design_classes();
        a = object("a", Kind_signal);
        b = object("b", Kind_signal);
        c = object("c", Kind_signal);
        pin = object("pin", Kind_port, Mode_in);
        pout = object("pout", Kind_port, Mode_out);
        off = object("off", Kind_signal, 0, Var_synthesis_off);
        node = object("node", Kind_signal, 0, Var_explicit_node);
        // A signal that carries mode OUT, unlike pout, which is a port. The cases below show that
        // the two are treated differently as sources.
        sout = object("sout", Kind_signal, Mode_out);
        one = object("one", Kind_constant);
        one->value = Chr('1');
        clk = object("clk", Kind_signal);
        Opt_yv = 1;
        Report_file.open(report);
    }
    void TearDown() override {
        // A test may leave the report closed, and the file is a global that the next SetUp opens
        // again.
        if (Report_file.is_open()) Report_file.close();
        Opt_yv = saved_yv;
        // Statements refer to these objects, so each test releases its statements before it ends.
        for (Variable_symbol* v : objects) delete v;
    }
    Simple_assignment_statement* assign(Variable_symbol* target, Expr_node* value) {
        return new Simple_assignment_statement(Ref(target), value);
    }
    // The table's entries of the fixture's objects, "name:is_wire,side,constant,partner" each.
    std::string entries(const Binary_hash& table) {
        std::string text;
        // Walks the objects in the order SetUp made them, not the table, so the text does not
        // depend on hashing. Objects without an entry are skipped, and a null partner prints as
        // "-".
        for (Variable_symbol* v : objects)
            if (Wire_entry* e = Find_wire(&table, v))
                text += std::string(text.empty() ? "" : " ") + v->name() + ":" + std::to_string(e->is_wire) + "," +
                        std::to_string(e->side) + "," + std::to_string(e->constant) + "," +
                        (e->partner ? e->partner->name() : "-");
        return text;
    }
    std::string lines() {
        // The report is still open and buffered; without the flush the file could lack the latest
        // lines when it is read back.
        Report_file.flush();
        return Read_file(report);
    }
};

// Both passes over one statement; the first pass's table, the report
// lines of the second and what is left of the statement.
TEST_F(Wires, WhichAssignmentsAreWires) {
    // As an example of the table text, "b:1,1,-1,a" is a wire on the source side with no constant
    // and the partner a, while "a:1,0,1,-" is a wire on the target side that stands for '1'. An
    // entry with is_wire 0 remains in the table and marks the object as ruled out.
    struct Case {
        const char* name;
        std::function<Statement*()> make;
        const char* table;
        const char* report;
        const char* left;  // the statement printed after the second pass
    } cases[] = {
        {"signal to signal: the source is the wire", [&] { return Process(List(assign(a, Ref(b)))); }, "b:1,1,-1,a",
         "Removing right side of wire:  a <= b.\n", ""},
        {"constant bit: the target is the wire", [&] { return Process(List(assign(a, Chr('1')))); }, "a:1,0,1,-",
         "Removing left side of wire:  a <= '1'.\n", ""},
        {"a constant object counts as its bit", [&] { return Process(List(assign(a, Ref(one)))); }, "a:1,0,1,-",
         "Removing left side of wire:  a <= one.\n", ""},
        {"an IN port source stays: the target is the wire", [&] { return Process(List(assign(a, Ref(pin)))); },
         "a:1,0,-1,pin", "Removing left side of wire:  a <= pin.\n", ""},
        {"an OUT port source is never recorded", [&] { return Process(List(assign(a, Ref(pout)))); }, "a:1,0,-1,pout",
         "Removing left side of wire:  a <= pout.\n", ""},
        {"a signal of mode OUT as source is not entered", [&] { return Process(List(assign(a, Ref(sout)))); }, "", "",
         "a <= sout;\n\n"},
        {"synthesis off is not removable", [&] { return Process(List(assign(off, Chr('0')))); }, "", "",
         "off <= '0';\n\n"},
        {"an explicit node number is not removable", [&] { return Process(List(assign(node, Ref(pin)))); }, "", "",
         "node <= pin;\n\n"},
        {"port to port: nothing", [&] { return Process(List(assign(pout, Ref(pin)))); }, "", "", "pout <= pin;\n\n"},
        {"a port target with a signal source", [&] { return Process(List(assign(pout, Ref(a)))); }, "a:1,1,-1,pout",
         "Removing right side of wire:  pout <= a.\n", ""},
        {"an operation is no wire", [&] { return Process(List(assign(a, Bin(Op_and, Ref(b), Ref(c))))); }, "", "",
         "a <= (b AND c);\n\n"},
        {"assigned twice: ruled out", [&] { return Process(List(assign(a, Chr('1')), assign(a, Chr('0')))); },
         "a:0,0,1,-", "", "a <= '1';\n\na <= '0';\n\n"},
        {"after a WAIT: conditional",
         [&] { return Process(List(new Wait_statement(nullptr, nullptr, Agg(Ref(clk))), assign(a, Ref(b)))); },
         "a:0,0,-1,-", "", "PROCESS\nBEGIN\nWAIT ON clk;\na <= b;\n\nEND PROCESS;\n"},
        {"in an IF branch of a clause: ruled out",
         [&] {
             Process_clause* clause = new Process_clause;
             clause->add_branch(Ref(c));
             // The assignment runs only while c holds, so a cannot simply be replaced by b. The
             // entry goes to the target a, and b gets none.
             clause->append(assign(a, Ref(b)));
             return clause;
         },
         "a:0,0,-1,-", "", "IF c THEN\na <= b;\n\nEND IF;\n"},
        {"under a clock: conditional",
         [&] {
             Process_clause* clause = new Process_clause;
             // Under a clock edge a keeps its value between edges and so is not just another name
             // for b.
             clause->set_clock(Ref(clk));
             clause->append(assign(a, Ref(b)));
             return clause;
         },
         "a:0,0,-1,-", "", "IF clk'event AND clk = '1' THEN \na <= b;\n\nEND IF;\n"},
        {"the synchronous part of a clause without clock",
         [&] {
             Process_clause* clause = new Process_clause;
             // With neither a branch nor a clock the assignment always applies, so it counts as a
             // wire just as in a plain process.
             clause->append(assign(a, Ref(b)));
             return clause;
         },
         "b:1,1,-1,a", "Removing right side of wire:  a <= b.\n", ""},
        {"a source already in the table is no wire",
         [&] { return Process(List(assign(b, Chr('1')), assign(a, Ref(b)))); }, "b:1,0,1,-",
         "Removing left side of wire:  b <= '1'.\n", "a <= b;\n\n"},
        {"a generate condition that is not '1': conditional",
         [&] { return new Block_statement(w.f, List(assign(a, Ref(b))), Ref(c)); }, "a:0,0,-1,-", "",
         "f:IF c GENERATE\na <= b;\n\nEND GENERATE f;\n"},
        {"a generate condition of '1' and a block keep their statements",
         [&] { return new Block_statement(w.f, List(assign(a, Ref(b))), Chr('1')); }, "b:1,1,-1,a",
         "Removing right side of wire:  a <= b.\n", "f:IF '1' GENERATE\na <= b;\n\nEND GENERATE f;\n"},
    };
    for (Case& k : cases) {
        // Reopening with trunc empties the report, so lines() returns only what the current case
        // wrote.
        Report_file.close();
        Report_file.open(report, std::ios::trunc);
        // Each case needs a table of its own: an entry for a from an earlier case would count as a
        // second assignment. The objects are shared, so a mapping left on one would show in the
        // printed text of later cases.
        Binary_hash table(31, 0);
        Statement* s = k.make();
        // This pass must come first over the whole statement, because the second decides from its
        // table. It only records; the statement is changed by remove_wires.
        EXPECT_EQ(s->collect_wires(&table, 0), 0) << k.name;
        EXPECT_EQ(entries(table), k.table) << k.name;
        EXPECT_EQ(s->remove_wires(&table), 0) << k.name;
        EXPECT_EQ(lines(), k.report) << k.name;
        EXPECT_EQ(Printed(s), k.left) << k.name;
        s->release();
    }
}

TEST_F(Wires, DroppedStatementsGoAndTheRestKeepTheirOrder) {
    Process_clause* clause = new Process_clause;
    clause->add_branch(Ref(c));
    clause->append(assign(c, Chr('0')));  // conditional: stays
    // The null condition opens a branch without a condition. Its only assignment is dropped, and
    // the printed IF then shows no sign of the branch.
    clause->add_branch(nullptr);
    clause->append(assign(pout, Ref(b)));  // b is a wire of pout
    Process_statement* p =
        Process(List(assign(a, Chr('1')), assign(pout, Bin(Op_or, Ref(pin), Ref(c))), clause, assign(pin, Ref(pin))));
    Binary_hash table(31, 0);
    p->collect_wires(&table, 0);
    // The conditional assignment rules out its signal target c. In the other branch the target is
    // the port pout, which gets no entry, so its source b still becomes a wire.
    EXPECT_EQ(entries(table), "a:1,0,1,- b:1,1,-1,pout c:0,0,-1,-");
    p->remove_wires(&table);
    // The first assignment and the one inside the clause are gone. The OR operation, the IF and
    // the port-to-port assignment stay in the order they were given.
    EXPECT_EQ(Printed(p), "pout <= (pin OR c);\n\nIF c THEN\nc <= '0';\n\nEND IF;\npin <= pin;\n\n");
    EXPECT_EQ(lines(),
              "Removing left side of wire:  a <= '1'.\n"
              "Removing right side of wire:  pout <= b.\n");
    // Releases the clause along with the list, so the clause needs no release of its own.
    p->release();
}

TEST_F(Wires, NothingIsReportedWithoutTheVerboseOption) {
    // SetUp has already turned the option on, so it is cleared here. The removal itself goes on as
    // usual: the statement is gone, only the report line is missing.
    Opt_yv = 0;
    Process_statement* p = Process(List(assign(a, Ref(b))));
    Binary_hash table(31, 0);
    p->collect_wires(&table, 0);
    p->remove_wires(&table);
    EXPECT_EQ(Printed(p), "");
    EXPECT_EQ(lines(), "");
    p->release();
}

// An assignment that stays writes to the end of its target's mapping chain
// and gets its value evaluated, so removed wires give way to their partners.
TEST_F(Wires, StayingAssignmentsFollowTheMappings) {
    // Left empty on purpose: with no wires recorded, the second pass has to keep the assignment
    // and goes on to tidy it.
    Binary_hash table(31, 0);
    Simple_assignment_statement* s = assign(a, Bin(Op_and, Ref(b), Ref(c)));
    // Mapped after the statement was built, so the pass has to look the mapping up when it runs. a
    // becomes pout, b becomes pin, and c has no mapping and stays.
    a->set_mapped_to(pout, 0);
    b->set_mapped_to(pin, 0);
    EXPECT_EQ(s->remove_wires(&table), 0);
    EXPECT_EQ(Printed(s), "pout <= (pin AND c);\n\n");
    EXPECT_EQ(s->target->line, 0);
    s->release();

    // A target that ends on a constant is reported on the standard error.
    Simple_assignment_statement* k = assign(c, Ref(b));
    // one is a constant, so the chain from c ends on something that cannot be assigned to.
    c->set_mapped_to(one, 0);
    testing::internal::CaptureStderr();
    // The result is 0 here too, so a caller learns of the problem only from the message.
    EXPECT_EQ(k->remove_wires(&table), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "LHS set to a constant!\n");
    k->release();

    // No value or no target object: nothing at all.
    Simple_assignment_statement* empty = new Simple_assignment_statement(Ref(a), nullptr);
    EXPECT_EQ(empty->collect_wires(&table, 0), 0);
    EXPECT_EQ(empty->remove_wires(&table), 0);
    Simple_assignment_statement* literal_target = new Simple_assignment_statement(Chr('1'), Ref(b));
    EXPECT_EQ(literal_target->collect_wires(&table, 0), 0);
    EXPECT_EQ(literal_target->remove_wires(&table), 0);
    // The same table went through every call of this test, so its being empty shows that an
    // assignment without a value makes no entry for a either.
    EXPECT_EQ(entries(table), "");
    empty->release();
    literal_target->release();
}

}  // namespace
