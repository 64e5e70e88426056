/*
 * Stores a graph whose nodes carry state and transition objects, each with optional output
 * equations. The Digraph base hands out node numbers and the nodes array files each object under
 * its number, so adding and removing must keep the two in step. The graph deletes the objects it
 * files, while the objects hold references to their expressions and lists. Pointers can still be
 * pending during reading, so read_poly registers a check that runs once the file is settled and
 * refuses inconsistent filing.
 */
#include "design/state_graph.h"

#include <iostream>
#include <ostream>

#include "design/expr_node.h"
#include "design/member_lists.h"
#include "design/node_reading.h"
#include "design/sym_exprs.h"
#include "design/tree_node_list.h"
#include "design/variable_symbol.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"

Metaclass Aong_node::class_record;
Metaclass State_node::class_record;
Metaclass Transition_node::class_record;
Metaclass Aong_graph::class_record;

namespace {

// Null, pending and unnamed symbols give an empty text, so printing also works on a partly read
// graph.
const char* Name_of(const Vsymbol* s) {
    const char* n = s && !Poly_read::is_pending(s) ? s->name() : nullptr;
    return n ? n : "";
}

// Clears the pointer after dropping the reference, so a repeated call does nothing. A pending
// pointer has no node behind it yet and is only cleared.
template <class T>
void Release_held(T*& node) {
    if (node && !Poly_read::is_pending(node)) node->release();
    node = nullptr;
}

// Once the file is settled: the graph owns the objects of its nodes, each
// filed once, under the number it records (walks go from an object to the
// next number).
void Check_read_graph(const Object* object) {
    const Aong_graph* g = static_cast<const Aong_graph*>(object);
    for (unsigned i = 0; i < g->nodes.count(); ++i) {
        Object* o = static_cast<Object* const*>(g->nodes.data())[i];
        // Empty slots are normal: slot 0 is one, and remove_node leaves others.
        if (!o) continue;
        Aong_node* node = Poly_read::is_pending(o) ? nullptr : Cast_to<Aong_node>(o);
        // An object recording number 3 but filed in slot 5 is refused. The match also rules out
        // one object in two slots, which the graph's destructor would delete twice.
        if (!node || node->node_number != static_cast<int32_t>(i)) Refuse_design_file();
        Note_owned_object(g, o);
    }
}

}  // namespace

// ---- Aong_node ----

Aong_node::~Aong_node() { Release_held(outputs); }

void Aong_node::write_poly(Poly_write* w) const {
    w->write_long(node_number);
    Tree_node_list::write_ptr(w, outputs);
}

void Aong_node::read_poly(Poly_read* r) {
    r->read_long(node_number);
    Read_held_node(r, this, outputs);
}

// Takes over the caller's reference. The old list is released first, so passing the list already
// held requires a further reference to it.
void Aong_node::set_outputs(Tree_node_list* list) {
    Release_held(outputs);
    outputs = list;
}

std::ostream& Aong_node::print(std::ostream& os) const {
    if (outputs && !Poly_read::is_pending(outputs)) {
        os << "Output equations:\n";
        outputs->print(os);
    }
    return os;
}

// ---- State_node ----

State_node::State_node(Variable_symbol* variable, Variable_symbol* value, Variable_symbol* next)
    : state_variable(variable), state_value(value), next_variable(next) {}

State_node::~State_node() {
    Release_held(start_equation);
    Release_held(exit_equation);
}

void State_node::write_poly(Poly_write* w) const {
    Variable_symbol::write_ptr(w, state_variable);
    Variable_symbol::write_ptr(w, state_value);
    Variable_symbol::write_ptr(w, next_variable);
}

void State_node::read_poly(Poly_read* r) {
    Variable_symbol::read_ptr(r, state_variable);
    Variable_symbol::read_ptr(r, state_value);
    Variable_symbol::read_ptr(r, next_variable);
    // These three are not written by write_poly, so a node read from a file starts without them.
    synthesis_work = nullptr;
    start_equation = nullptr;
    exit_equation = nullptr;
}

std::ostream& State_node::print(std::ostream& os) const {
    os << "State " << Name_of(state_value) << " of variable " << Name_of(state_variable) << "\n";
    if (start_equation) {
        os << "Start equation:  ";
        start_equation->print_vhdl(os, 0);
        os << "\n";
    }
    if (exit_equation) {
        os << "Exit equation:  ";
        exit_equation->print_vhdl(os, 0);
        os << "\n";
    }
    return Aong_node::print(os);
}

// Tells whether value is the first member of the variable's enumeration, compared by symbol
// identity: with members idle and run, idle gives 1 and run gives 0. A variable not flagged as a
// state candidate gives 0 silently; a flagged one whose base type is not an enumeration with
// members also prints an error.
int State_node::is_bottom_state(Variable_symbol* variable, Variable_symbol* value) {
    if (!variable || !(variable->flags & Var_state_candidate)) return 0;
    Enumeration_type* type = Cast_to<Enumeration_type>(variable->type ? variable->type->base_type() : nullptr);
    int n = type ? type->member_count() : 0;
    if (n <= 0) {
        std::cerr << "\n ERROR: is_bottom_state: Enum_count = " << n << "\n";
        return 0;
    }
    return value && type->member(0) == value ? 1 : 0;
}

// ---- Transition_node ----

Transition_node::Transition_node(Expr_node* c, int v)
    : condition(c ? c : new Char_literal_expr('1', nullptr)), value(v) {}

Transition_node::~Transition_node() {
    Release_held(condition);
    Release_held(synthesis_expression);
}

void Transition_node::write_poly(Poly_write* w) const {
    Tree_node::write_ptr(w, condition);
    w->write_long(value);
}

void Transition_node::read_poly(Poly_read* r) {
    Read_held_node(r, this, condition);
    r->read_long(value);
    // The synthesis fields are working data outside the file format, so they restart as null.
    synthesis_expression = nullptr;
    synthesis_cover = nullptr;
}

// Takes over the reference. Unlike the constructor, it does not replace null by the literal '1'; a
// null condition is kept and printed as NULL.
void Transition_node::set_condition(Expr_node* expression) {
    Release_held(condition);
    condition = expression;
}

std::ostream& Transition_node::print(std::ostream& os) const {
    os << "Transition expression:  ";
    if (condition && !Poly_read::is_pending(condition))
        condition->print_vhdl(os, 0);
    else
        os << "NULL";
    os << "\n";
    return Aong_node::print(os);
}

// ---- Aong_graph ----

Aong_graph::Aong_graph(int node_capacity, int edge_capacity) : Digraph(node_capacity, edge_capacity) {
    nodes.append(nullptr);  // node numbers start at 1
}

Aong_graph::~Aong_graph() {
    // Every object filed, live node or not: a damaged file may file one
    // under a free number.
    for (unsigned i = 0; i < nodes.count(); ++i) {
        Object*& o = nodes[i];
        // A pending entry is not an object yet and must not be deleted.
        if (o && !Poly_read::is_pending(o)) delete o;
        o = nullptr;
    }
}

void Aong_graph::write_poly(Poly_write* w) const { w->write_object(&nodes); }

void Aong_graph::read_poly(Poly_read* r) {
    r->read_embedded(&nodes);
    Note_settle_check(this, Check_read_graph);
}

void Aong_graph::write_ptr(Poly_write* w, const Aong_graph* g) { Write_object_pointer(w, g); }
void Aong_graph::read_ptr(Poly_read* r, Aong_graph*& g) { Read_object_pointer(r, g); }

// A number outside the array gives null, so callers can pass one without checking it first.
Aong_node* Aong_graph::node_at(int node) const {
    if (node < 0 || node >= static_cast<int>(nodes.count())) return nullptr;
    return Cast_to<Aong_node>(static_cast<Object* const*>(nodes.data())[node]);
}

// The graph takes ownership. The new number becomes both the slot and the object's node_number,
// the match that Check_read_graph demands after reading. A null node reserves a number with an
// empty slot.
int Aong_graph::add_node(Aong_node* node) {
    int n = new_node();
    nodes[n] = node;
    if (node) node->node_number = n;
    return n;
}

// A number that is not live is ignored. The slot is emptied without deleting the object here, and
// the destructor no longer reaches it, so a caller that still needs the object must fetch it with
// node_at beforehand.
void Aong_graph::remove_node(int node) {
    if (!is_live(node)) return;
    delete_node(node);
    if (node < static_cast<int>(nodes.count())) nodes[node] = nullptr;
}

void Aong_graph::print_node_extra(std::ostream& os, int node) const {
    if (Aong_node* n = node_at(node)) n->print(os);
}
