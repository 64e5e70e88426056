/*
 * Builds, stores and frees the nodes for operator applications. A binary node keeps its left
 * operand in the unary base, so each class writes, reads and releases just the operand it adds.
 * Operands that are read are also noted as held slots, which lets settling raise a use count that
 * is too low. Memory sizes add up recursively through the operands.
 */
#include "design/operator_exprs.h"

#include "design/node_reading.h"
#include "design/tokens.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"

Metaclass Unary_expr::class_record;
Metaclass Binary_expr::class_record;

// ---- Unary_expr ----

Unary_expr::Unary_expr(int op, Expr_node* operand) : Expr_node(operand), op(op), operand(operand) {}

Unary_expr::~Unary_expr() { Release_node(operand); }

void Unary_expr::write_poly(Poly_write* w) const {
    w->write_long(op);
    Expr_node::write_ptr(w, operand);
}

void Unary_expr::read_poly(Poly_read* r) {
    r->read_long(op);
    Read_held_node(r, this, operand);
}

void Unary_expr::set_operand(Expr_node* node) { Replace_node_ref(node, operand); }

const char* Unary_expr::operator_name() const { return Operator_text(op); }

int Unary_expr::memory_size() const { return metaclass()->size + (operand ? operand->memory_size() : 0); }

int Unary_expr::is_unary() const { return 1; }

// ---- Binary_expr ----

Binary_expr::Binary_expr(int op, Expr_node* left, Expr_node* right) : Unary_expr(op, left), right(right) {}

Binary_expr::Binary_expr(int op, Expr_node* left, Expr_node* right, Vsymbol* result_type)
    : Unary_expr(op, left), right(right) {
    type = result_type;
}

// The right operand goes first, then the left one with the base part.
Binary_expr::~Binary_expr() { Release_node(right); }

void Binary_expr::write_poly(Poly_write* w) const { Expr_node::write_ptr(w, right); }

// Reads only what write_poly above wrote; the two must change together.
void Binary_expr::read_poly(Poly_read* r) { Read_held_node(r, this, right); }

void Binary_expr::set_right(Expr_node* node) { Replace_node_ref(node, right); }

int Binary_expr::memory_size() const { return Unary_expr::memory_size() + (right ? right->memory_size() : 0); }

int Binary_expr::is_unary() const { return 0; }

int Binary_expr::is_binary() const { return 1; }

// With Op_after, returns the left operand and puts the right one's integer value in delay, or 0
// when it is missing or int_value fails: x after 5 gives x and 5. The operand comes back without a
// new reference.
Expr_node* Binary_expr::split_after(int* delay) {
    if (op != Op_after) return Expr_node::split_after(delay);
    if (!right || !right->int_value(delay)) *delay = 0;
    return operand;
}

Binary_expr* As_association(Expr_node* node) {
    if (!node || !node->is_binary()) return nullptr;
    Binary_expr* b = Cast_to<Binary_expr>(node);
    return b && b->op == Op_association ? b : nullptr;
}

const Binary_expr* As_association(const Expr_node* node) { return As_association(const_cast<Expr_node*>(node)); }
