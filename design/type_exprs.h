// Expressions under a type mark: a qualified expression, an allocator and a
// type conversion.
#pragma once

#include "design/expr_node.h"

// The operations of these classes are defined by kind, as expr_node.h says:
// printing in design/expr_print.cpp, copies, comparison and hashes in
// expr_compare.cpp, evaluation in expr_evaluate.cpp, is_static in
// expr_static.cpp.
class Qualified_expression : public Expr_node {
    ZYRA_PERSISTENT(Qualified_expression)
public:
    // Type checking (design/typecheck.cpp).
    Vsymbol* typecheck(Symbol_table* table, int access, Vsymbol* expected) override;
    Qualified_expression() = default;
    // Takes over the operand's reference; at the current position.
    Qualified_expression(Vsymbol* type_mark, Expr_node* operand);
    ~Qualified_expression() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    std::ostream& print_vhdl(std::ostream& os, int bare) const override;
    Expr_node* clone() const override;
    int is_static() const override;
    Expr_node* evaluate(Handle_function* handler, int mode) override;

    Vsymbol* type_mark = nullptr;  // not owned
    Expr_node* operand = nullptr;  // one reference
};

// NEW type_mark, or NEW type_mark'(initial value).
class Allocate_expr : public Qualified_expression {
    ZYRA_PERSISTENT(Allocate_expr)
public:
    // Type checking (design/typecheck.cpp).
    Vsymbol* typecheck(Symbol_table* table, int access, Vsymbol* expected) override;
    Allocate_expr() = default;
    Allocate_expr(Symbol_table* scope, Vsymbol* type_mark, Expr_node* initial_value)
        : Qualified_expression(type_mark, initial_value), scope(scope) {}

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    Expr_node* clone() const override;
    // The initial value's evaluation, or a reference to a new variable.
    Expr_node* evaluate(Handle_function* handler, int mode) override;

    // The symbol table in which the allocator's access type and objects are
    // declared; not owned.
    Symbol_table* scope = nullptr;
};

class Type_conversion : public Expr_node {
    ZYRA_PERSISTENT(Type_conversion)
public:
    // Type checking (design/typecheck.cpp).
    Vsymbol* typecheck(Symbol_table* table, int access, Vsymbol* expected) override;
    Type_conversion() = default;
    // Takes over the operand's reference; at the current position.
    Type_conversion(Vsymbol* type_mark, Expr_node* operand);
    ~Type_conversion() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    std::ostream& print_vhdl(std::ostream& os, int bare) const override;
    Expr_node* clone() const override;
    Expr_node* evaluate(Handle_function* handler, int mode) override;

    Vsymbol* type_mark = nullptr;  // not owned
    Expr_node* operand = nullptr;  // one reference
};
