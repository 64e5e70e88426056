// The synthesis statement classes: a design file read through the
// translation table holds them in place of the analyser's classes, each
// hands itself to its visit operation, an assignment resolves its target
// first, and every other statement class keeps the base accept (E83).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "design/compound_statements.h"
#include "design/design_unit.h"
#include "design/literal_expr.h"
#include "design/node_reading.h"
#include "design/symbol_table.h"
#include "design/variable_symbol.h"
#include "foundation/frame/options.h"
#include "foundation/frame/report.h"
#include "foundation/store/poly_read.h"
#include "pcsrc/vhsyn/to_pld.h"
#include "pcsrc/vhsyn/vhsyn_statements.h"
#include "tests/support/test_support.h"

namespace {

// Records each visit; walks processes and clause bodies so that every
// statement of the design is reached.
class Recording_visitor : public To_pld {
public:
    explicit Recording_visitor(Design_unit* unit) : To_pld(unit, nullptr, "test") {}
    void visit_block(Block_statement*) override { seen.push_back("block"); }
    void visit_process(Process_statement* p) override {
        seen.push_back(std::string("process ") + (p->label ? p->label : ""));
        walk(&p->body);
    }
    void visit_process_clause(Process_clause* c) override {
        seen.push_back("clause");
        Expr_node* condition;
        Tree_node_list* statements;
        for (int i = 0; c->get_branch(i, condition, statements); ++i) walk(statements);
        walk(&c->sync_body);
    }
    Expr_node* visit_simple_assignment(Simple_assignment_statement*, Variable_symbol* target) override {
        seen.push_back(std::string("assign ") + (target && target->name() ? target->name() : "?"));
        return nullptr;
    }
    void visit_wait(Wait_statement*) override { seen.push_back("wait"); }
    void visit_assert(Assert_statement*) override { seen.push_back("assert"); }
    void visit_port_map(Port_map*) override { seen.push_back("instance"); }
    void visit_aong(Aong*) override { seen.push_back("machine"); }
    Variable_symbol* state_variable(Variable_symbol* object) override {
        seen.push_back(std::string("state ") + object->name());
        return object;
    }
    void walk(Tree_node_list* list) {
        for (long i = 0; list && i < list->length(); ++i)
            if (Statement* s = Cast_to<Statement>(list->nth(i))) s->accept(this);
    }
    std::vector<std::string> seen;
};

const char* const Recipe = R"(design walk
type phase is (idle, run, stop)
entity walk
port clk, rst, d : in bit
port q : out bit
end walk
architecture rtl of walk
signal n : integer range 0 to 5
signal s : phase
signal e : bit
component cell
port a : in bit
port b : out bit
end cell
begin
u1 : cell port map (a => d, b => e)
process regs (clk, rst)
clause
branch rst = '1'
q <= '0'
clock clk
q <= d
machine s
state idle
goto run when d = '1'
state run
goto idle
end machine
end clause
end process
process
wait until clk = '1'
n <= 3
s <= run
assert d = '1' report "low" severity note
end process
end rtl
)";

struct Read_design {
    Design_unit* unit = nullptr;
    Tree_node_list* bodies = nullptr;
};

// The recipe through mkvif, read back as vhsyn reads it.
Read_design Make_and_read(const Temp_dir& dir) {
    std::string recipe = dir.write("walk.recipe", Recipe);
    std::string vif = dir.file("walk.vif");
    std::string command =
        "VANTREL_DIR='" + Stage_dir() + "' '" + Build_dir() + "/tools/bin/mkvif' '" + recipe + "' '" + vif + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    Read_design d;
    {
        Poly_read r(vif.c_str());
        r.check(nullptr);
        r.set_translation(Vhsyn_translation());
        r.read_group();
        d.bodies = Cast_to<Tree_node_list>(r.read_group());
        d.unit = Cast_to<Design_unit>(r.read_group());
    }
    Settle_read_nodes();
    return d;
}

struct Statements : testing::Test {
    void SetUp() override {
        // mkvif's prelude and instances name the hierarchy attributes of devices.dat.
        setenv("VANTREL_DIR", Stage_dir().c_str(), 1);
        Register_vhsyn_statements();
        Error_count = 0;
        Opt_sim = 0;
    }
    void TearDown() override {
        Error_count = 0;
        Opt_sim = 0;
    }
};

TEST_F(Statements, ReadDesignHoldsTheSubclassesAndEachVisitsItsOperation) {
    Temp_dir dir("vhsyn_statements");
    Read_design d = Make_and_read(dir);
    ASSERT_NE(d.unit, nullptr);
    ASSERT_NE(d.bodies, nullptr);
    Arch_subprog_body* body = Cast_to<Arch_subprog_body>(d.bodies->nth(0));
    ASSERT_NE(body, nullptr);

    // The process and its statements are the subclasses; each passes a
    // down-cast to its base, whose exact-class test is false for it.
    EXPECT_NE(Cast_to<Port_map_vhsyn>(body->body->nth(0)), nullptr);
    Process_vhsyn* regs = Cast_to<Process_vhsyn>(body->body->nth(1));
    ASSERT_NE(regs, nullptr);
    EXPECT_NE(Cast_to<Process_statement>(body->body->nth(1)), nullptr);
    EXPECT_FALSE(static_cast<Process_statement*>(regs)->Process_statement::is_exact_class());
    EXPECT_EQ(regs->metaclass(), &Process_vhsyn::class_record);
    Process_clause* clause = Cast_to<Process_clause>(regs->body.nth(0));
    ASSERT_NE(clause, nullptr);
    EXPECT_NE(Cast_to<Process_clause_vhsyn>(clause), nullptr);
    EXPECT_FALSE(clause->Process_clause::is_exact_class());
    EXPECT_NE(Cast_to<Simple_assignment_vhsyn>(clause->sync_body.nth(0)), nullptr);
    Aong* machine = Cast_to<Aong>(clause->sync_body.nth(1));
    ASSERT_NE(machine, nullptr);
    EXPECT_NE(Cast_to<Aong_vhsyn>(machine), nullptr);
    EXPECT_FALSE(machine->Aong::is_exact_class());

    Recording_visitor visitor(d.unit);
    visitor.walk(body->body);
    EXPECT_EQ(visitor.seen,
              (std::vector<std::string>{"instance", "process regs", "clause", "assign q", "assign q", "machine",
                                        "process ", "wait", "assign n_IBV", "state s", "assign s", "assert"}));
    EXPECT_EQ(Error_count, 0);

    // With -%sim the integer and the state object are visited as they are.
    Opt_sim = 1;
    visitor.seen.clear();
    visitor.walk(body->body);
    EXPECT_EQ(visitor.seen,
              (std::vector<std::string>{"instance", "process regs", "clause", "assign q", "assign q", "machine",
                                        "process ", "wait", "assign n", "assign s", "assert"}));
}

TEST_F(Statements, AssignmentWithoutTargetObjectAndOtherClassesReport) {
    Temp_dir dir("vhsyn_statements");
    Read_design d = Make_and_read(dir);
    ASSERT_NE(d.unit, nullptr);
    Recording_visitor visitor(d.unit);

    // A target that names no object: E427, no visit.
    Simple_assignment_vhsyn* bad = new Simple_assignment_vhsyn(new Literal_expr(1, static_cast<Vsymbol*>(nullptr)),
                                                               new Literal_expr(2, static_cast<Vsymbol*>(nullptr)));
    testing::internal::CaptureStdout();
    bad->accept(&visitor);
    std::string text = testing::internal::GetCapturedStdout();
    EXPECT_NE(text.find("(E427)"), std::string::npos) << text;
    EXPECT_EQ(Error_count, 1);
    EXPECT_TRUE(visitor.seen.empty());
    bad->release();

    // A statement class of its own (IF) keeps the base accept: E83.
    If_statement* branch = new If_statement(nullptr, nullptr, nullptr, nullptr);
    testing::internal::CaptureStdout();
    branch->accept(&visitor);
    text = testing::internal::GetCapturedStdout();
    EXPECT_NE(text.find("(E83)"), std::string::npos) << text;
    EXPECT_NE(text.find("If_statement"), std::string::npos) << text;
    EXPECT_EQ(Error_count, 2);
    EXPECT_TRUE(visitor.seen.empty());
    branch->release();
}

}  // namespace

// No leak check: the designs read stay for the rest of the run, as they do in vhsyn.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }
