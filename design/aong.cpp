/*
 * Maintains a state machine as a graph and prints it as VHDL. States and transitions are both
 * graph nodes, so a step from one state to the next takes two edges: state to transition, then
 * transition to state. The successor and predecessor walks hide this behind a cursor that holds
 * the edge at the starting state, with 0 as the end. Analysis code adds states through
 * find_or_add_state() and joins them with add_transition(); print_vhdl() then uses the same walks
 * to write one CASE for each state variable.
 */
#include "design/aong.h"

#include <algorithm>
#include <ostream>
#include <vector>

#include "design/expr_node.h"
#include "design/node_reading.h"
#include "design/sym_exprs.h"
#include "design/symbol_names.h"
#include "design/symbol_table.h"
#include "design/tree_node_list.h"
#include "design/variable_symbol.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"

Metaclass Aong::class_record;
Text_msg Aong_E504("E504", AONG_E504_TEXT);

namespace {

// Null for a missing graph, an empty node or a node of another kind, so callers can test the kind
// and the presence at once.
State_node* State_at(const Aong_graph* g, int node) {
    Aong_node* n = g ? g->node_at(node) : nullptr;
    return n ? n->as_state() : nullptr;
}

Transition_node* Transition_at(const Aong_graph* g, int node) {
    Aong_node* n = g ? g->node_at(node) : nullptr;
    return n ? n->as_transition() : nullptr;
}

// Each statement of a list on its own line after the tabs.
void Print_outputs(std::ostream& os, const Tree_node_list* list, const char* tabs) {
    if (!list) return;
    Tree_node_iterator it(list);
    while (Tree_node* node = it.next()) {
        os << tabs;
        // A statement gets no line end from here, whereas an expression does. A node that is
        // neither leaves a line with only the tabs.
        if (Statement* s = Cast_to<Statement>(node))
            s->print_vhdl(os);
        else if (Expr_node* e = Cast_to<Expr_node>(node))
            e->print_vhdl(os, 0) << "\n";
        else
            os << "\n";
    }
}

}  // namespace

Aong::Aong(Symbol_table* table) : graph(new Aong_graph(2, 2)), symbols(table) {}

Aong::~Aong() {
    // While the graph pointer is still pending it leads to no object, and deleting it would be an
    // error.
    if (!Poly_read::is_pending(graph)) delete graph;
}

void Aong::write_poly(Poly_write* w) const {
    Aong_graph::write_ptr(w, graph);
    Symbol_table::write_ptr(w, symbols);
}

void Aong::read_poly(Poly_read* r) {
    Read_owned_pointer(r, this, graph);
    Symbol_table::read_ptr(r, symbols);
    // The working fields are not in the stored form, so an object that is read starts with them
    // cleared.
    synthesis_work = 0;
    synthesis_value_flag = 0;
}

std::ostream& Aong::print(std::ostream& os) const {
    os << "AONG:\n";
    if (graph) graph->print(os);
    return os;
}

std::ostream& Aong::dump(std::ostream& os, int indent) const {
    Write_indent(os, indent);
    return print(os);
}

// ---- walks ----

Aong_node* Aong::first_node() const { return next_node(nullptr); }

Aong_node* Aong::next_node(const Aong_node* node) const {
    // Number 0 stands before the first live node, so a null argument starts the walk at the
    // beginning.
    int from = node ? node->node_number : 0;
    if (!graph || from < 0) return nullptr;
    // Live nodes without an object (only in a damaged file) are passed over.
    for (int n = graph->next_node(from); n; n = graph->next_node(n))
        if (Aong_node* found = graph->node_at(n)) return found;
    return nullptr;
}

State_node* Aong::step_out(int edge, Transition_node*& transition) const {
    transition = nullptr;
    if (!edge) return nullptr;
    int node = graph->target[edge];
    transition = Transition_at(graph, node);
    // Only the first edge out of the transition is followed, so a transition leads to one state.
    // If the target is no transition, onward stays 0 and the edge ends in the fatal error below.
    int onward = transition ? graph->first_out[node] : 0;
    State_node* state = onward ? State_at(graph, graph->target[onward]) : nullptr;
    if (!state) fatal(this, Aong_E504, AONG_E504_TEXT);
    return state;
}

State_node* Aong::step_in(int edge, Transition_node*& transition) const {
    transition = nullptr;
    if (!edge) return nullptr;
    int node = graph->source[edge];
    transition = Transition_at(graph, node);
    // The mirror of step_out: the edge is followed back to its source, and the transition's first
    // incoming edge gives the state it leaves.
    int onward = transition ? graph->first_in[node] : 0;
    State_node* state = onward ? State_at(graph, graph->source[onward]) : nullptr;
    if (!state) fatal(this, Aong_E504, AONG_E504_TEXT);
    return state;
}

State_node* Aong::first_successor(const State_node* state, int& cursor, Transition_node*& transition) const {
    // The cursor is an edge number in this state's list. A state that is not live yields 0, which
    // ends the walk at once. The next step reads the link of this edge, so the transition must
    // stay in the graph until the cursor has moved on.
    cursor = state && graph && graph->is_live(state->node_number) ? graph->first_out[state->node_number] : 0;
    return step_out(cursor, transition);
}

State_node* Aong::next_successor(int& cursor, Transition_node*& transition) const {
    cursor = cursor && graph ? graph->next_out[cursor] : 0;
    return step_out(cursor, transition);
}

State_node* Aong::first_predecessor(const State_node* state, int& cursor, Transition_node*& transition) const {
    cursor = state && graph && graph->is_live(state->node_number) ? graph->first_in[state->node_number] : 0;
    return step_in(cursor, transition);
}

State_node* Aong::next_predecessor(int& cursor, Transition_node*& transition) const {
    cursor = cursor && graph ? graph->next_in[cursor] : 0;
    return step_in(cursor, transition);
}

int Aong::in_degree(const Aong_node* node) const { return node && graph ? graph->in_degree(node->node_number) : 0; }

int Aong::has_no_transitions() const {
    if (!graph) return 1;
    for (int n = graph->next_node(0); n; n = graph->next_node(n))
        if (graph->first_out[n]) return 0;
    return 1;
}

// ---- finding and changing ----

State_node* Aong::find_state(Variable_symbol* v, Variable_symbol* s, Variable_symbol* x) {
    // The search can change the node it returns, so it is no plain lookup. The first node that
    // fits in node-number order wins.
    for (Aong_node* node = first_node(); node; node = next_node(node)) {
        State_node* n = node->as_state();
        if (!n || n->state_value != s) continue;
        if (n->state_variable == v) {
            if (!x || x == n->next_variable) return n;
            // A state filed without a next variable takes the one asked for. If (v, S0, none) is
            // stored and (v, S0, x) is sought, the node becomes (v, S0, x) and no second S0 is
            // made.
            if (!n->next_variable) {
                n->next_variable = x;
                return n;
            }
        }
        if (!v && x && x == n->next_variable) return n;
        if (!n->state_variable && n->next_variable) {
            n->state_variable = v;
            return n;
        }
    }
    return nullptr;
}

State_node* Aong::find_or_add_state(Variable_symbol* v, Variable_symbol* s, Variable_symbol* x,
                                    Tree_node_list* outputs) {
    if (State_node* found = find_state(v, s, x)) {
        // The state found keeps its own outputs; the list passed in is dropped, as its reference
        // was handed over.
        Release_node(outputs);
        return found;
    }
    State_node* state = new State_node(v, s, x);
    state->set_outputs(outputs);
    if (!graph) graph = new Aong_graph(2, 2);
    graph->add_node(state);
    return state;
}

Transition_node* Aong::add_transition(Expr_node* condition, int value, Aong_node* from, Aong_node* to) {
    Transition_node* transition = new Transition_node(condition, value);
    // The transition becomes a node between the two states, with one edge from the source into it
    // and one from it to the target.
    add_node(transition, from, to);
    return transition;
}

void Aong::add_node(Aong_node* node, Aong_node* from, Aong_node* to) {
    if (!graph) graph = new Aong_graph(2, 2);
    int n = graph->add_node(node);
    // The edges use the node numbers of both ends, so each of them must already be in this graph.
    if (from) graph->add_edge(from->node_number, n);
    if (to) graph->add_edge(n, to->node_number);
}

void Aong::remove_transition(Transition_node* transition) {
    // The number alone is not enough: the node under it must be this very object, or a transition
    // from another graph would take out a stranger.
    if (graph && transition && graph->node_at(transition->node_number) == transition)
        graph->remove_node(transition->node_number);
}

void Aong::remove_state(State_node* state) {
    if (!graph || !state || !graph->is_live(state->node_number) || graph->node_at(state->node_number) != state) return;
    // Collected first: removing a node changes the lists walked.  A
    // transition from the state back to itself is on both sides, once here.
    std::vector<Transition_node*> transitions;
    int n = state->node_number;
    for (int e = graph->first_out[n]; e; e = graph->next_out[e])
        if (Transition_node* t = Transition_at(graph, graph->target[e])) transitions.push_back(t);
    for (int e = graph->first_in[n]; e; e = graph->next_in[e])
        if (Transition_node* t = Transition_at(graph, graph->source[e]))
            if (std::find(transitions.begin(), transitions.end(), t) == transitions.end()) transitions.push_back(t);
    for (Transition_node* t : transitions) {
        // The object gives its node number to remove_transition, so it can be deleted only
        // afterwards.
        remove_transition(t);
        delete t;
    }
    // By now no transition collected above is left in the graph, so the state goes last, first its
    // node and then the object.
    graph->remove_node(n);
    delete state;
}

// ---- VHDL ----

std::ostream& Aong::print_vhdl(std::ostream& os) const {
    std::vector<Variable_symbol*> variables;
    for (Aong_node* node = first_node(); node; node = next_node(node)) {
        State_node* s = node->as_state();
        if (!s) continue;
        bool known = false;
        // The list keeps each variable once, in the order in which its first state appears, and so
        // fixes the order of the CASE statements.
        for (Variable_symbol* v : variables) known = known || v == s->state_variable;
        if (!known) variables.push_back(s->state_variable);
    }
    for (Variable_symbol* v : variables) {
        os << "CASE " << Symbol_name(v) << " IS\n";
        for (Aong_node* node = first_node(); node; node = next_node(node)) {
            State_node* s = node->as_state();
            if (!s || s->state_variable != v) continue;
            // A machine with one state object assigns the next state to that object itself.
            Variable_symbol* target = s->next_variable ? s->next_variable : v;
            os << "WHEN " << Symbol_name(s->state_value) << " =>\n";
            // A machine that writes its next state into a second object
            // stays in the state when no transition is taken; the default
            // says so, where the object would otherwise keep its value.  A
            // graph without transitions gives no next state (the output
            // process of a machine written in three): it has none.
            if (target != v && !has_no_transitions())
                os << "\t" << Symbol_name(target) << " <= " << Symbol_name(s->state_value) << ";\n";
            // The state's outputs come before the transitions. In VHDL the last assignment to a
            // signal in a process counts, so a transition that is taken overrides both the default
            // and these outputs, and a later transition overrides an earlier one.
            Print_outputs(os, s->outputs, "\t");
            int cursor;
            Transition_node* r;
            // A state is returned only together with its transition, so r needs no null test in
            // the loop. For state S0 with next variable N and a transition to S1 on go, the output
            // is N <= S0, then N <= S1 inside IF go.
            for (State_node* d = first_successor(s, cursor, r); d; d = next_successor(cursor, r)) {
                // A transition without a condition (or with the literal '1')
                // is taken always: no IF, since '1' is no boolean.
                Expr_node* condition = r->condition && !Poly_read::is_pending(r->condition) ? r->condition : nullptr;
                const Char_literal_expr* literal = Cast_to<Char_literal_expr>(condition);
                const bool always = !condition || (literal && literal->character == '1');
                const char* tabs = always ? "\t" : "\t\t";
                if (!always) {
                    os << "\tIF ";
                    condition->print_vhdl(os, 0);
                    os << " THEN\n";
                }
                os << tabs << Symbol_name(target) << " <= " << Symbol_name(d->state_value) << ";\n";
                Print_outputs(os, r->outputs, tabs);
                if (!always) os << "\tEND IF;\n";
            }
        }
        os << "END CASE;\n";
    }
    return os;
}
