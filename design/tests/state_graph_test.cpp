// State-machine graphs: states and transitions with their outputs, the
// bottom state, printing and the design-file form.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "design/design_classes.h"
#include "design/state_graph.h"
#include "design/tests/design_test_util.h"
#include "foundation/store/pcontainers.h"

namespace {

// Gives the tests a table with an enumeration of three states, a signal st of that type and a bit
// signal q. Transitions are nodes of the graph just as states are, so a path runs state,
// transition, state. The printing test reads the graph in memory, while the file tests write it
// together with the table, delete it and then look at what was read.
struct State_graphs : Table_fixture {
    Enumeration_type* states = nullptr;
    Variable_symbol* state = nullptr;
    Variable_symbol* output = nullptr;

    void SetUp() override {
        // The declarations below go into t, so the base set-up has to run first.
        Table_fixture::SetUp();
        Register_design_classes();
        states = Declare_enumeration(t, "states", {"idle", "run", "stop"});
        state = t.declare_variable(Safe_strdup("st"), Kind_signal, states, nullptr, 0, 1, 0);
        output = t.declare_variable(Safe_strdup("q"), Kind_signal, bit, nullptr, 0, 1, 0);
    }
    // Counts from 0: literal(0) is idle, literal(1) is run.
    Variable_symbol* literal(int i) { return states->member(i); }

    // idle -[a = '1']-> run -[]-> idle, with an output in run.
    Aong_graph* two_states() {
        Aong_graph* g = new Aong_graph(2, 2);
        State_node* idle = new State_node(state, literal(0), nullptr);
        State_node* run = new State_node(state, literal(1), nullptr);
        Tree_node_list* outputs = new Tree_node_list;
        outputs->append(Ref(output));
        run->set_outputs(outputs);
        // Nodes are numbered from 1 in the order they are added: idle 1, run 2, go 3, back 4. The
        // tests address them by these numbers.
        int i = g->add_node(idle), r = g->add_node(run);
        int go = g->add_node(new Transition_node(Bin(Op_equal, Ref(output), Chr('1')), 0));
        int back = g->add_node(new Transition_node(nullptr, 0));
        // Each arrow takes two edges, one into the transition and one out of it. Edge #2 is the
        // one from go to run.
        g->add_edge(i, go);
        g->add_edge(go, r);
        g->add_edge(r, back);
        g->add_edge(back, i);
        return g;
    }
    static std::string text(const Object* o) {
        std::ostringstream os;
        o->print(os);
        return os.str();
    }
};

TEST_F(State_graphs, NodesPrintTheirStatesConditionsAndOutputs) {
    Aong_graph* g = two_states();
    EXPECT_EQ(text(g->node_at(1)), "State idle of variable st\n");
    EXPECT_EQ(g->node_at(2)->as_state()->node_number, 2);
    EXPECT_EQ(text(g->node_at(3)), "Transition expression:  (q = '1')\n");
    // A transition made without a condition holds '1'.
    EXPECT_EQ(text(g->node_at(4)), "Transition expression:  '1'\n");
    EXPECT_NE(text(g->node_at(2)).find("Output equations:\n"), std::string::npos);
    State_node* run = g->node_at(2)->as_state();
    run->start_equation = Chr('1');
    EXPECT_NE(text(run).find("Start equation:  '1'\n"), std::string::npos);
    std::string whole = text(g);
    EXPECT_NE(whole.find("Node #3\nTransition expression:  (q = '1')\nOutward edges:\n\tEdge #2 to Node #2\n"),
              std::string::npos)
        << whole;
    Aong_node* go = g->node_at(3);
    g->remove_node(3);  // the object stays the caller's
    // The slot stays empty and node 4 does not move up, so numbers held elsewhere keep their
    // meaning.
    EXPECT_EQ(g->node_at(3), nullptr);
    delete go;
    // Edge #2 left with node 3. It was the only edge into run, so the in-degree falls from 1 to 0.
    EXPECT_EQ(g->in_degree(2), 0);
    delete g;
}

TEST_F(State_graphs, BottomStateIsTheFirstLiteralOfACandidate) {
    state->flags |= Var_state_candidate;
    EXPECT_EQ(State_node::is_bottom_state(state, literal(0)), 1);
    EXPECT_EQ(State_node::is_bottom_state(state, literal(1)), 0);
    state->flags &= static_cast<uint16_t>(~Var_state_candidate);
    EXPECT_EQ(State_node::is_bottom_state(state, literal(0)), 0);
    // Without literals there is no first one to compare with: the function reports that on stderr
    // and answers 0.
    Enumeration_type* none = Declare_enumeration(t, "none", {});
    Variable_symbol* empty = t.declare_variable(Safe_strdup("e"), Kind_signal, none, nullptr, 0, 1, 0);
    empty->flags |= Var_state_candidate;
    testing::internal::CaptureStderr();
    EXPECT_EQ(State_node::is_bottom_state(empty, literal(0)), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\n ERROR: is_bottom_state: Enum_count = 0\n");
}

TEST_F(State_graphs, ReadBackWithoutWorkingFields) {
    Aong_graph* g = two_states();
    g->node_at(1)->as_state()->exit_equation = Chr('0');
    g->node_at(3)->as_transition()->value = 5;
    std::string path = Temp_name("graph.vif");
    Write_with_table(t, g, path);
    // Taken while the exit equation is still set and before the graph is deleted.
    std::string before = text(g);
    delete g;
    Object_array* back = Cast_to<Object_array>(Read_root(path));
    ASSERT_NE(back, nullptr);
    // The root array holds the table at 0 and the graph at 1.
    Symbol_table* table = Cast_to<Symbol_table>(static_cast<Object*>((*back)[0]));
    Aong_graph* read = Cast_to<Aong_graph>(static_cast<Object*>((*back)[1]));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->node_at(1)->as_state()->exit_equation, nullptr);
    EXPECT_EQ(read->node_at(3)->as_transition()->value, 5);
    EXPECT_EQ(read->node_at(3)->node_number, 3);
    // The exit equation was the only difference.
    std::string after = text(read);
    // The removed line is exactly 20 characters with its newline. Had it never been printed, find
    // would give npos and replace would throw.
    EXPECT_EQ(after, before.replace(before.find("Exit equation:  '0'\n"), 20, ""));
    delete read;
    delete table;
    delete back;
}

TEST_F(State_graphs, DamagedFilesEndCleanly) {
    Aong_graph* g = two_states();
    std::string path = Temp_name("graph-good.vif"), damaged = Temp_name("graph-damaged.vif");
    Write_with_table(t, g, path);
    delete g;
    std::vector<int> unclean = Unclean_damaged_rounds(path, damaged, 100, 23, [](const std::string& file) {
        Object_array* root = Cast_to<Object_array>(Read_root(file));
        // A damaged file may yield no array or a short one, so the count is checked before index 1
        // is used.
        if (!root || root->count() < 2) return;
        if (Aong_graph* read = Cast_to<Aong_graph>(static_cast<Object*>((*root)[1]))) {
            std::ostringstream os;
            read->print(os);
            delete read;
        }
    });
    EXPECT_EQ(unclean, std::vector<int>{}) << "rounds whose damaged copy ended otherwise";
}

}  // namespace
