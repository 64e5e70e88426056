// The graph of a state machine that the analyser found: states and
// transitions alternate (state -> transition -> state), and each carries the
// output assignments that hold there.  Graph node i has its Aong_node at
// place i of `nodes`.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "foundation/store/digraph.h"
#include "foundation/store/pcontainers.h"

class Expr_node;
class Tree_node_list;
class Variable_symbol;
class State_node;
class Transition_node;

class Aong_node : public Object {
    ZYRA_PERSISTENT(Aong_node)
public:
    Aong_node() = default;
    Aong_node(const Aong_node&) = delete;
    Aong_node& operator=(const Aong_node&) = delete;
    ~Aong_node() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    std::ostream& print(std::ostream& os) const override;
    virtual State_node* as_state() { return nullptr; }
    virtual Transition_node* as_transition() { return nullptr; }

    // Drops the previous outputs and keeps the list (its reference taken over).
    void set_outputs(Tree_node_list* list);

    int32_t node_number = 0;
    Tree_node_list* outputs = nullptr;  // one reference, or null
};

class State_node : public Aong_node {
    ZYRA_PERSISTENT(State_node)
public:
    State_node() = default;
    State_node(Variable_symbol* state_variable, Variable_symbol* state_value, Variable_symbol* next_variable);
    ~State_node() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    std::ostream& print(std::ostream& os) const override;
    State_node* as_state() override { return this; }

    // 1 when the variable is a state candidate and the value is the first
    // literal of its type.
    static int is_bottom_state(Variable_symbol* state_variable, Variable_symbol* value);

    Variable_symbol* state_variable = nullptr;
    Variable_symbol* state_value = nullptr;    // the enumeration literal of the state
    Variable_symbol* next_variable = nullptr;  // receives the next state, or null
    // Set by the synthesis of state equations; not persistent.
    void* synthesis_work = nullptr;
    Expr_node* start_equation = nullptr;  // one reference
    Expr_node* exit_equation = nullptr;   // one reference
};

class Transition_node : public Aong_node {
    ZYRA_PERSISTENT(Transition_node)
public:
    Transition_node() = default;
    // Takes over the condition's reference; none gives '1'.
    Transition_node(Expr_node* condition, int value);
    ~Transition_node() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    std::ostream& print(std::ostream& os) const override;
    Transition_node* as_transition() override { return this; }

    // Releases the previous condition and keeps this one (reference taken over).
    void set_condition(Expr_node* expression);

    Expr_node* condition = nullptr;  // one reference
    int32_t value = 0;
    // Working fields of the synthesis; not persistent.
    Expr_node* synthesis_expression = nullptr;
    void* synthesis_cover = nullptr;
};

class Aong_graph : public Digraph {
    ZYRA_PERSISTENT(Aong_graph)
public:
    Aong_graph() = default;
    Aong_graph(int node_capacity, int edge_capacity);
    // Deletes the nodes' objects, then the graph.
    ~Aong_graph() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);
    static void write_ptr(Poly_write* w, const Aong_graph* g);
    static void read_ptr(Poly_read* r, Aong_graph*& g);

    void print_node_extra(std::ostream& os, int node) const override;

    // The object of a graph node, or null.
    Aong_node* node_at(int node) const;
    // Files the object under a new graph node (its number set); returns the number.
    int add_node(Aong_node* node);
    // Deletes the graph node with its edges and forgets its object (which
    // stays the caller's).
    void remove_node(int node);

    Object_array nodes;  // graph node -> Aong_node, owned
};
