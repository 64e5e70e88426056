// The state-machine statement: walks over states and transitions, finding
// and removing states, its CASE printing and its design-file form.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "design/aong.h"
#include "design/design_classes.h"
#include "design/statements.h"
#include "design/tests/design_test_util.h"
#include "foundation/store/pcontainers.h"
#include "tests/support/expect_fatal.h"

namespace {

// Gives every test one enumeration of three states, the signals `st`, `go` and `q`, and a ready
// machine over them. The static helpers turn walks, VHDL and dumps into strings, so that a whole
// result is compared at once.
struct Aongs : Table_fixture {
    Enumeration_type* states = nullptr;
    Variable_symbol *st = nullptr, *go = nullptr, *q = nullptr;

    void SetUp() override {
        Table_fixture::SetUp();
        Register_design_classes();
        // The order here fixes the positions used throughout: literal(0) is idle, literal(1) run,
        // literal(2) stop.
        states = Declare_enumeration(t, "states", {"idle", "run", "stop"});
        // declare_variable takes the name over, hence a heap copy for each call.
        st = t.declare_variable(Safe_strdup("st"), Kind_signal, states, nullptr, 0, 1, 0);
        go = t.declare_variable(Safe_strdup("go"), Kind_signal, bit, nullptr, 0, 1, 0);
        q = t.declare_variable(Safe_strdup("q"), Kind_signal, bit, nullptr, 0, 1, 0);
    }
    Variable_symbol* literal(int i) { return states->member(i); }
    // q <= c
    Tree_node_list* output(int c) {
        Tree_node_list* list = new Tree_node_list;
        list->append(new Simple_assignment_statement(Ref(q), Chr(c)));
        return list;
    }
    // idle -[go = '1']-> run, run -> stop, run -> run, stop -> idle; q is
    // '1' in run and '0' on the way back to idle.
    Aong* machine() {
        // All states are added before any transition, so idle, run and stop are nodes 1, 2 and 3;
        // the dump's "Node #1" and the restored number of `run` in the misfiled-node test depend
        // on it.
        Aong* a = new Aong(&t);
        State_node* idle = a->find_or_add_state(st, literal(0), nullptr, nullptr);
        State_node* run = a->find_or_add_state(st, literal(1), nullptr, output('1'));
        State_node* stop = a->find_or_add_state(st, literal(2), nullptr, nullptr);
        a->add_transition(Bin(Op_equal, Ref(go), Chr('1')), 0, idle, run);
        a->add_transition(Bin(Op_equal, Ref(go), Chr('0')), 0, run, stop);
        // The value 7 marks this transition, so that the read-back test can recognise it. Being
        // added after run -> stop, it is the first one a walk from run meets.
        a->add_transition(Bin(Op_equal, Ref(go), Chr('1')), 7, run, run);
        // The missing condition shows up as '1' in successors() but makes the CASE printer leave
        // out the IF.
        a->add_transition(nullptr, 0, stop, idle)->set_outputs(output('0'));
        return a;
    }
    // The values of the states a walk reaches, "state/condition" each.
    static std::string successors(const Aong* a, const State_node* s, bool forward = true) {
        std::string text;
        // The first_ call sets both `cursor` and `r`, and the next_ calls carry on from them; `r`
        // is the transition that leads to the state just returned.
        int cursor;
        Transition_node* r;
        for (State_node* d = forward ? a->first_successor(s, cursor, r) : a->first_predecessor(s, cursor, r); d;
             d = forward ? a->next_successor(cursor, r) : a->next_predecessor(cursor, r))
            text += std::string(d->state_value->name()) + "/" + Vhdl(r->condition) + " ";
        return text;
    }
    static std::string vhdl(const Statement* s) {
        std::ostringstream os;
        s->print_vhdl(os);
        return os.str();
    }
    static std::string text(const Object* o) {
        std::ostringstream os;
        o->print(os);
        return os.str();
    }
};

TEST_F(Aongs, WalksFollowStatesThroughTheirTransitions) {
    Aong* a = machine();
    std::string order;
    for (Aong_node* n = a->first_node(); n; n = a->next_node(n))
        order += n->as_state() ? std::string(n->as_state()->state_value->name()) + " " : "T ";
    // States are added first in machine(), so they come before the four transitions in the node
    // walk.
    EXPECT_EQ(order, "idle run stop T T T T ");
    State_node* idle = a->find_state(st, literal(0), nullptr);
    State_node* run = a->find_state(st, literal(1), nullptr);
    State_node* stop = a->find_state(st, literal(2), nullptr);
    ASSERT_TRUE(idle && run && stop);
    // The latest edge comes first.
    EXPECT_EQ(successors(a, run), "run/(go = '1') stop/(go = '0') ");
    EXPECT_EQ(successors(a, stop), "idle/'1' ");
    EXPECT_EQ(successors(a, idle, false), "stop/'1' ");
    EXPECT_EQ(successors(a, run, false), "run/(go = '1') idle/(go = '1') ");
    // The transition from run to itself counts as an entry, next to the one from idle.
    EXPECT_EQ(a->in_degree(run), 2);
    EXPECT_EQ(a->in_degree(idle), 1);
    EXPECT_EQ(a->has_no_transitions(), 0);

    // Removing a state takes the transitions on both sides with it.
    a->remove_state(run);
    // Three of the four transitions touch run, and idle's only way out was one of them.
    EXPECT_EQ(successors(a, idle), "");
    EXPECT_EQ(successors(a, stop, false), "");
    EXPECT_EQ(a->in_degree(stop), 0);
    EXPECT_EQ(a->find_state(st, literal(1), nullptr), nullptr);
    // stop -> idle has run on neither side and must survive.
    EXPECT_EQ(successors(a, stop), "idle/'1' ");
    order.clear();
    for (Aong_node* n = a->first_node(); n; n = a->next_node(n)) order += n->as_state() ? "S " : "T ";
    // What is left is idle, stop and the transition between them.
    EXPECT_EQ(order, "S S T ");
    // A removed transition leaves its states unlinked; the object is the caller's.
    int cursor;
    // The walk hands back the transition through its last argument, which is how the test gets
    // hold of the object to remove.
    Transition_node* back = nullptr;
    a->first_successor(stop, cursor, back);
    a->remove_transition(back);
    delete back;
    EXPECT_EQ(a->has_no_transitions(), 1);
    EXPECT_EQ(a->in_degree(idle), 0);
    a->release();
}

TEST_F(Aongs, FindStateMatchesVariablesAndNextVariables) {
    Variable_symbol* n1 = t.declare_variable(Safe_strdup("n1"), Kind_variable, states, nullptr, 0, 1, 0);
    Variable_symbol* n2 = t.declare_variable(Safe_strdup("n2"), Kind_variable, states, nullptr, 0, 1, 0);
    Aong* a = new Aong(&t);
    State_node* first = a->find_or_add_state(st, literal(0), n1, nullptr);
    // Another next variable is another node of the same state.
    State_node* second = a->find_or_add_state(st, literal(0), n2, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(a->find_or_add_state(st, literal(0), n2, nullptr), second);
    // A node without a next variable takes the one asked for.
    State_node* bare = a->find_or_add_state(st, literal(1), nullptr, nullptr);
    // A node with a next variable and no state variable takes the variable.
    State_node* loose = a->find_or_add_state(nullptr, literal(2), n1, nullptr);
    // The rows run in order and depend on it, since a lookup can fill in a node's missing
    // variable. The fourth row expects null while `bare` has no next variable; the fifth then
    // gives it n2. Swapping them would change what the fourth row tests.
    struct Case {
        Variable_symbol *v, *s, *x;
        State_node* expected;
    } cases[] = {
        {st, literal(0), nullptr, first},    // any next variable: the first node
        {st, literal(0), n2, second},        // the matching next variable
        {nullptr, literal(0), n2, second},   // by next variable alone
        {nullptr, literal(1), n2, nullptr},  // the bare node has no next variable to match
        {st, literal(1), n2, bare},          // and takes n2
        {st, literal(2), nullptr, loose},    // the loose node takes st
    };
    for (const Case& c : cases)
        EXPECT_EQ(a->find_state(c.v, c.s, c.x), c.expected) << c.s->name() << " " << (c.x ? c.x->name() : "-");
    // The lookups in the table left their variables behind in the two incomplete nodes.
    EXPECT_EQ(bare->next_variable, n2);
    EXPECT_EQ(loose->state_variable, st);
    // idle exists, but under `st`; another state variable must not match it.
    EXPECT_EQ(a->find_state(q, literal(0), nullptr), nullptr);
    // add_node files an existing object with its edges.
    Transition_node* t1 = new Transition_node(nullptr, 3);
    // Links first -> t1 -> bare, so the walk below reaches run through a transition that
    // add_transition did not make.
    a->add_node(t1, first, bare);
    EXPECT_EQ(a->graph->node_at(t1->node_number), t1);
    EXPECT_EQ(successors(a, first), "run/'1' ");
    a->release();
}

TEST_F(Aongs, PrintsOneCasePerStateVariable) {
    Aong* a = machine();
    // A second state variable in the same machine, which must get a CASE of its own after that of
    // `st`.
    Variable_symbol* other = t.declare_variable(Safe_strdup("other"), Kind_signal, states, nullptr, 0, 1, 0);
    Variable_symbol* next = t.declare_variable(Safe_strdup("other_next"), Kind_variable, states, nullptr, 0, 1, 0);
    // Unlike the states of `st`, this one has a next variable, so its branch assigns to other_next
    // instead of `other`.
    State_node* o = a->find_or_add_state(other, literal(2), next, nullptr);
    a->add_transition(Chr('1'), 0, o, o);  // the analyser's condition of an unconditional transition
    // The IFs of a branch follow the walk, latest edge first, so run -> run is printed before run
    // -> stop. A state's own outputs come before its transitions, while a transition's outputs
    // follow its state assignment.
    EXPECT_EQ(vhdl(a),
              "CASE st IS\n"
              "WHEN idle =>\n"
              "\tIF (go = '1') THEN\n\t\tst <= run;\n\tEND IF;\n"
              "WHEN run =>\n"
              "\tq <= '1';\n\n"  // the assignment's printer ends with an empty line
              "\tIF (go = '1') THEN\n\t\tst <= run;\n\tEND IF;\n"
              "\tIF (go = '0') THEN\n\t\tst <= stop;\n\tEND IF;\n"
              "WHEN stop =>\n"
              "\tst <= idle;\n\tq <= '0';\n\n"  // no condition: no IF
              "END CASE;\n"
              "CASE other IS\n"
              "WHEN stop =>\n"
              "\tother_next <= stop;\n"  // a next-state object is given the state first
              "\tother_next <= stop;\n"
              "END CASE;\n");
    // rfind from position 0 can match only at the start, so this checks the beginning of the dump
    // and leaves the rest open.
    EXPECT_EQ(text(a).rfind("AONG:\nNode #1\nState idle of variable st\nOutward edges:\n", 0), 0u) << text(a);
    a->release();

    // States without transitions: WHEN branches alone.
    Aong* still = new Aong(&t);
    still->find_or_add_state(st, literal(0), nullptr, output('0'));
    still->find_or_add_state(st, literal(1), nullptr, nullptr);
    EXPECT_EQ(still->has_no_transitions(), 1);
    // run has neither outputs nor transitions, and its WHEN is printed with nothing below it.
    EXPECT_EQ(vhdl(still), "CASE st IS\nWHEN idle =>\n\tq <= '0';\n\nWHEN run =>\nEND CASE;\n");
    still->release();
}

TEST_F(Aongs, AnEdgeThatSkipsTheTransitionIsFatal) {
    Aong* a = new Aong(&t);
    State_node* idle = a->find_or_add_state(st, literal(0), nullptr, nullptr);
    State_node* run = a->find_or_add_state(st, literal(1), nullptr, nullptr);
    // A proper path alternates state, transition, state. This edge goes straight into the graph
    // and joins two states directly, which add_transition would not do.
    a->graph->add_edge(idle->node_number, run->node_number);
    int cursor;
    Transition_node* r;
    // Both directions are checked, because each meets a state where it expects a transition.
    EXPECT_FATAL(a->first_successor(idle, cursor, r), "\\(E504\\)");
    EXPECT_FATAL(a->first_predecessor(run, cursor, r), "\\(E504\\)");
    // A transition that enters no state.
    State_node* stop = a->find_or_add_state(st, literal(2), nullptr, nullptr);
    // Here the transition is in place but has no edge leaving it, so the walk fails one step later
    // than above.
    a->add_transition(nullptr, 0, stop, nullptr);
    EXPECT_FATAL(a->first_successor(stop, cursor, r), "\\(E504\\)");
    a->release();
}

TEST_F(Aongs, ReadBackWithTheGraphAndWithoutWorkingFields) {
    Aong* a = machine();
    // This flag and the start equation below are working fields. They are given values other than
    // the defaults so that finding the defaults after reading proves they were not stored.
    a->synthesis_value_flag = 1;
    State_node* run = a->find_state(st, literal(1), nullptr);
    run->start_equation = Chr('1');
    std::string path = Temp_name("aong.vif");
    Write_with_table(t, a, path);
    // Both texts are taken before the release, as the original machine is gone when the copy is
    // compared.
    std::string printed = vhdl(a);
    std::string dumped = text(a);
    a->release();
    Object_array* back = Cast_to<Object_array>(Read_root(path));
    ASSERT_NE(back, nullptr);
    // The table is element 0 of the root array and the machine element 1.
    Symbol_table* table = Cast_to<Symbol_table>(static_cast<Object*>((*back)[0]));
    Aong* read = Cast_to<Aong>(static_cast<Object*>((*back)[1]));
    ASSERT_NE(read, nullptr);
    // The machine must refer to the very table read with it, not to a second copy.
    EXPECT_EQ(read->symbols, table);
    EXPECT_EQ(read->synthesis_value_flag, 0);
    EXPECT_EQ(vhdl(read), printed);
    // The dump was made with the start equation set. Its line is 21 characters long with the line
    // end, and cutting it out gives what the copy should print.
    EXPECT_EQ(text(read), dumped.replace(dumped.find("Start equation:  '1'\n"), 21, ""));
    // Reading makes new symbols, so `st` and the states have to be looked up again in the table
    // that was read.
    Variable_symbol* read_st = Cast_to<Variable_symbol>(table->lookup("st"));
    Enumeration_type* read_states = Cast_to<Enumeration_type>(table->lookup("states"));
    ASSERT_TRUE(read_st && read_states);
    State_node* read_run = read->find_state(read_st, read_states->member(1), nullptr);
    ASSERT_NE(read_run, nullptr);
    EXPECT_EQ(read_run->start_equation, nullptr);
    int cursor;
    Transition_node* r;
    read->first_successor(read_run, cursor, r);
    // Getting the marked transition first shows that the order of the edges survived along with
    // the value.
    EXPECT_EQ(r->value, 7);
    read->remove_state(read_run);
    // run was the only state leading to stop.
    EXPECT_EQ(read->in_degree(read->find_state(read_st, read_states->member(2), nullptr)), 0);
    read->release();
    delete table;
    delete back;
}

// A node filed under another number than it records would send the walks
// astray: the file is refused.
TEST_F(Aongs, ANodeFiledUnderAnotherNumberIsRefused) {
    Aong* a = machine();
    State_node* run = a->find_state(st, literal(1), nullptr);
    // Spoils only the number recorded in the node; its place in the graph stays as it was, so the
    // two disagree in the file.
    run->node_number = -3;
    std::string path = Temp_name("aong-misfiled.vif");
    Write_with_table(t, a, path);
    // Puts back the real number, run being the second node added, so that the machine is
    // consistent again when released.
    run->node_number = 2;
    a->release();
    // The block runs in a child process. Its standard output is sent to standard error, the only
    // stream the E26 pattern is matched against. If the file were accepted, the child would reach
    // exit(0) and fail the expected code 255.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            Read_root(path);
            std::exit(0);
        },
        testing::ExitedWithCode(255), "E26");
}

TEST_F(Aongs, DamagedFilesEndCleanly) {
    Aong* a = machine();
    std::string path = Temp_name("aong-good.vif"), damaged = Temp_name("aong-damaged.vif");
    Write_with_table(t, a, path);
    a->release();
    // The callback does more than read: damage that gets past the reader must also get through the
    // dump, the VHDL, the walks and a removal without an unclean end.
    std::vector<int> unclean = Unclean_damaged_rounds(path, damaged, 100, 41, [](const std::string& file) {
        Object_array* root = Cast_to<Object_array>(Read_root(file));
        // A damaged file can still yield an array, but a shorter one; element 1 is touched only if
        // it is there.
        if (!root || root->count() < 2) return;
        if (Aong* read = Cast_to<Aong>(static_cast<Object*>((*root)[1]))) {
            std::ostringstream os;
            read->print(os);
            read->print_vhdl(os);
            // Computes the in-degree of every state, which follows the edges backwards as well.
            for (Aong_node* n = read->first_node(); n; n = read->next_node(n))
                if (State_node* s = n->as_state()) read->in_degree(s);
            // Comes last because it changes the graph that the loop above walks over.
            if (Aong_node* n = read->first_node())
                if (State_node* s = n->as_state()) read->remove_state(s);
            read->release();
        }
    });
    EXPECT_EQ(unclean, std::vector<int>{}) << "rounds whose damaged copy ended otherwise";
}

}  // namespace
