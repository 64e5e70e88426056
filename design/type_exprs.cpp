/*
 * Builds, destroys and stores the expressions that pair a type mark with an operand. The type mark
 * is merely pointed to, while the operand carries one reference, so destructors release the
 * operand alone. Each read takes the fields in the order the matching write put them out, so the
 * two must change together.
 */
#include "design/type_exprs.h"

#include "design/node_reading.h"
#include "design/symbol_table.h"
#include "design/vsymbol.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"

Metaclass Qualified_expression::class_record;
Metaclass Allocate_expr::class_record;
Metaclass Type_conversion::class_record;

Qualified_expression::Qualified_expression(Vsymbol* type_mark, Expr_node* operand)
    : type_mark(type_mark), operand(operand) {}

Qualified_expression::~Qualified_expression() { Release_node(operand); }

void Qualified_expression::write_poly(Poly_write* w) const {
    Vsymbol::write_ptr(w, type_mark);
    Expr_node::write_ptr(w, operand);
}

void Qualified_expression::read_poly(Poly_read* r) {
    Vsymbol::read_ptr(r, type_mark);
    Read_held_node(r, this, operand);
}

// Stores the scope alone; the type mark and operand are handled by the base class's own
// write_poly.
void Allocate_expr::write_poly(Poly_write* w) const { Write_object_pointer(w, scope); }

void Allocate_expr::read_poly(Poly_read* r) { Read_object_pointer(r, scope); }

Type_conversion::Type_conversion(Vsymbol* type_mark, Expr_node* operand) : type_mark(type_mark), operand(operand) {}

Type_conversion::~Type_conversion() { Release_node(operand); }

void Type_conversion::write_poly(Poly_write* w) const {
    Vsymbol::write_ptr(w, type_mark);
    Expr_node::write_ptr(w, operand);
}

void Type_conversion::read_poly(Poly_read* r) {
    Vsymbol::read_ptr(r, type_mark);
    Read_held_node(r, this, operand);
}
