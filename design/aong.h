// The statement that holds a state machine found by the analyser: a graph
// of states and transitions (design/state_graph.h) in the scope of the
// machine.  Synthesis walks it state by state; it prints back as one CASE
// statement for each state variable.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "design/state_graph.h"
#include "design/statements.h"
#include "foundation/frame/text_msg.h"

class Aong : public Statement {
    ZYRA_PERSISTENT(Aong)
public:
    Aong() = default;
    // At the current source position, with an empty graph.
    explicit Aong(Symbol_table* symbols);
    ~Aong() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    std::ostream& print(std::ostream& os) const override;
    std::ostream& dump(std::ostream& os, int indent) const override;
    std::ostream& print_vhdl(std::ostream& os) const override;  // slot 14

    // The objects of the live graph nodes in node-number order; null at the end.
    Aong_node* first_node() const;
    Aong_node* next_node(const Aong_node* node) const;
    // The transitions leaving the state, through an edge cursor: the
    // transition goes into *transition, the state it enters is returned;
    // null when the edges are exhausted.  Fatal E504 for an edge that does
    // not lead through a transition to a state.
    State_node* first_successor(const State_node* state, int& cursor, Transition_node*& transition) const;
    State_node* next_successor(int& cursor, Transition_node*& transition) const;
    // The same over the transitions arriving at the state; the state each
    // leaves is returned.
    State_node* first_predecessor(const State_node* state, int& cursor, Transition_node*& transition) const;
    State_node* next_predecessor(int& cursor, Transition_node*& transition) const;
    int in_degree(const Aong_node* node) const;
    // 1 when no live node has an out-edge.
    int has_no_transitions() const;

    // The state of the value for the variable (null: any) and the next
    // variable (null: any); a match may complete the node's variables.
    State_node* find_state(Variable_symbol* state_variable, Variable_symbol* state_value,
                           Variable_symbol* next_variable);
    // find_state, else a new state (the outputs list's reference taken over;
    // released when the state is found).
    State_node* find_or_add_state(Variable_symbol* state_variable, Variable_symbol* state_value,
                                  Variable_symbol* next_variable, Tree_node_list* outputs);
    // A new transition (the condition's reference taken over; none gives
    // '1') with an edge from `from` and one to `to`, each when given.
    Transition_node* add_transition(Expr_node* condition, int value, Aong_node* from, Aong_node* to);
    // Files an object under a new node number, with those edges.
    void add_node(Aong_node* node, Aong_node* from, Aong_node* to);
    // Takes the transition's node out of the graph; the object is the caller's.
    void remove_transition(Transition_node* transition);
    // Removes and deletes the transitions on both sides, then the state.
    void remove_state(State_node* state);

    Aong_graph* graph = nullptr;  // owned
    Symbol_table* symbols = nullptr;
    // Working fields of the synthesis; not persistent.
    uint16_t synthesis_work = 0;
    uint16_t synthesis_value_flag = 0;

private:
    State_node* step_out(int edge, Transition_node*& transition) const;
    State_node* step_in(int edge, Transition_node*& transition) const;
};

extern Text_msg Aong_E504;  // a state's edge leads through no transition to a state
#define AONG_E504_TEXT "Internal error: a state-machine graph has an edge that leads through no transition to a state."
