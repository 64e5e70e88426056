/*
 * Stores calls and substituted components and finds the variable they stand for. A handler given
 * to target_variable may replace the node by another expression, whose target is then the answer;
 * if it returns the node itself, there is none. Without a handler the question goes to Expr_node.
 * Each write_poly and read_poly pair must keep the same fields in the same order.
 */
#include "design/call_exprs.h"

#include "design/node_reading.h"
#include "design/operator_exprs.h"
#include "design/tree_node_list.h"
#include "design/variable_symbol.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"

Metaclass Function_call::class_record;
Metaclass Component_subst::class_record;

// ---- Function_call ----

Function_call::Function_call(Vsymbol* function, Tree_node_list* arguments, int op)
    : Expr_node(arguments), function(function), arguments(arguments), op(op) {}

Function_call::~Function_call() { Release_node(arguments); }

void Function_call::write_poly(Poly_write* w) const {
    Vsymbol::write_ptr(w, function);
    Tree_node_list::write_ptr(w, arguments);
    w->write_long(op);
}

void Function_call::read_poly(Poly_read* r) {
    Vsymbol::read_ptr(r, function);
    Read_held_node(r, this, arguments);
    r->read_long(op);
}

int Function_call::memory_size() const { return metaclass()->size + (arguments ? arguments->memory_size() : 0); }

Variable_symbol* Function_call::single_actual_variable(Expr_node** actual) {
    if (!arguments || arguments->length() != 1) return nullptr;
    // A call f(x => a) gives the actual a. *actual is set before the target is looked up, so it
    // may hold an expression although the result is null; with no association it is left
    // untouched.
    Binary_expr* a = As_association(Cast_to<Expr_node>(arguments->nth(0)));
    if (!a) return nullptr;
    if (actual) *actual = a->right;
    return a->right ? a->right->target_variable(0, nullptr) : nullptr;
}

// The target of a replaced call is that of its replacement; a call that
// stays itself names no object.
static Variable_symbol* Target_of_replacement(Expr_node* call, Expr_node* replacement, int report,
                                              Handle_function* handler) {
    if (!replacement || replacement == call) return nullptr;
    Variable_symbol* v = replacement->target_variable(report, handler);
    // Ends the one reference that came with the replacement, after its target has been read.
    replacement->release();
    return v;
}

Variable_symbol* Function_call::target_variable(int report, Handle_function* handler) {
    if (!handler) return Expr_node::target_variable(report, handler);
    return Target_of_replacement(this, handler->call(this, 0, 0), report, handler);
}

// ---- Component_subst ----

void Component_subst::write_poly(Poly_write* w) const {
    Variable_symbol::write_ptr(w, result);
    Variable_symbol::write_ptr(w, second);
}

void Component_subst::read_poly(Poly_read* r) {
    Variable_symbol::read_ptr(r, result);
    Variable_symbol::read_ptr(r, second);
}

Variable_symbol* Component_subst::target_variable(int report, Handle_function* handler) {
    // A known result signal wins, so the handler is not asked again.
    if (result) return result;
    if (!handler) return Expr_node::target_variable(report, handler);
    return Target_of_replacement(this, handler->component(this, 0, 0), report, handler);
}

// ---- Handle_function ----

Handle_function::~Handle_function() = default;

Expr_node* Handle_function::call(Function_call* node, int, int) { return node; }

Expr_node* Handle_function::component(Component_subst* node, int, int) { return node; }
