// Operator applications: a unary operator and its operand, a binary
// operator and its two operands.  An association (choice => value, formal
// => actual) is a Binary_expr with the "=>" token whose left side is the
// choice or formal, null when positional.
#pragma once

#include "design/expr_node.h"

// The operations of both classes are defined by kind, as expr_node.h says:
// printing in design/expr_print.cpp, copies, comparison and hashes in
// expr_compare.cpp, evaluation in expr_evaluate.cpp, is_static in
// expr_static.cpp.
class Unary_expr : public Expr_node {
    ZYRA_PERSISTENT(Unary_expr)
public:
    // Type checking (design/typecheck.cpp).
    Vsymbol* typecheck(Symbol_table* table, int access, Vsymbol* expected) override;
    Unary_expr() = default;
    // Takes over the operand's reference; placed at the operand.
    Unary_expr(int op, Expr_node* operand);
    ~Unary_expr() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    void set_operand(Expr_node* node);
    // The printed text of the operator.
    const char* operator_name() const;

    int memory_size() const override;
    std::ostream& print_vhdl(std::ostream& os, int bare) const override;
    int is_unary() const override;
    Expr_node* clone() const override;
    int is_bit_or_boolean() const override;
    int equals(const Expr_node* other) const override;
    uint32_t hash_value() const override;
    void collect_variables(Object_array* list) const override;
    int is_static() const override;
    Expr_node* evaluate(Handle_function* handler, int mode) override;
    // evaluate() on an operand that is evaluated already (a result of
    // evaluate, which evaluating again leaves as it is): the node alone
    // is folded, without a walk through the operand.
    Expr_node* fold_evaluated();
    Expr_node* substitute(Var_handler* mapper) override;

    int32_t op = 0;
    Expr_node* operand = nullptr;  // one reference; the left operand of a Binary_expr, may be null there

protected:
    // Same operator, and operands that are the same node or both present and equal.
    int same_operation(const Unary_expr* other) const;
};

class Binary_expr : public Unary_expr {
    ZYRA_PERSISTENT(Binary_expr)
public:
    // Type checking (design/typecheck.cpp).
    Vsymbol* typecheck(Symbol_table* table, int access, Vsymbol* expected) override;
    int is_compatible(Symbol_table* table, Vsymbol* type) override;
    Binary_expr() = default;
    // Takes over both references; placed at the left operand.
    Binary_expr(int op, Expr_node* left, Expr_node* right);
    Binary_expr(int op, Expr_node* left, Expr_node* right, Vsymbol* type);
    ~Binary_expr() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    Expr_node* left() const { return operand; }
    void set_right(Expr_node* node);
    // An association with a choice or formal: prints as "choice => value".
    int is_named_association() const { return op == 267 && operand; }

    int memory_size() const override;
    std::ostream& print_vhdl(std::ostream& os, int bare) const override;
    int is_unary() const override;
    int is_binary() const override;
    Expr_node* clone() const override;
    int is_bit_or_boolean() const override;
    int equals(const Expr_node* other) const override;
    uint32_t hash_value() const override;
    Expr_node* split_after(int* delay) override;
    void collect_variables(Object_array* list) const override;
    Expr_node* expand() override;
    int is_static() const override;
    Expr_node* evaluate(Handle_function* handler, int mode) override;
    // evaluate() on operands that are both evaluated already: the node
    // alone is folded (a vector operation still evaluates what it makes).
    Expr_node* fold_evaluated(Handle_function* handler, int mode);
    Expr_node* substitute(Var_handler* mapper) override;

    Expr_node* right = nullptr;  // one reference

private:
    // The constant that a left operand 0 of an AND, or 1 of an OR, makes of
    // the node (a new node), else null.
    Expr_node* left_decides();
};

// The association that an element is (a Binary_expr with the "=>" token), or null.
Binary_expr* As_association(Expr_node* node);
const Binary_expr* As_association(const Expr_node* node);

// The text of an operator token; a token without a word of its own is the
// character of its low byte.  Defined with the printing (design/expr_print.cpp).
const char* Operator_text(int op);
