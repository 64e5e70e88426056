// A literal as written (abstract, string or bit-string literal, or one of the
// choice words "others" and "_optional"), or an integer value, with the
// physical unit of a physical literal.
#pragma once

#include "design/expr_node.h"

// Its operations are defined by kind, as expr_node.h says: printing in
// design/expr_print.cpp, copies, comparison and hashes in expr_compare.cpp,
// evaluation in expr_evaluate.cpp, is_static in expr_static.cpp.
class Literal_expr : public Expr_node {
    ZYRA_PERSISTENT(Literal_expr)
public:
    // Type checking (design/typecheck.cpp).
    Vsymbol* typecheck(Symbol_table* table, int access, Vsymbol* expected) override;
    int is_compatible(Symbol_table* table, Vsymbol* type) override;
    Literal_expr() = default;
    // An integer with a unit, at the current position.
    Literal_expr(int value, Vsymbol* unit);
    // An integer at the position of `position`, whose unit it takes when it
    // is a literal.
    Literal_expr(int value, const Tree_node* position);
    // A literal text, taken over (a Safe_malloc text).
    Literal_expr(char* text, const Tree_node* position);
    ~Literal_expr() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    int memory_size() const override;
    std::ostream& print_vhdl(std::ostream& os, int bare) const override;
    int int_value(int* value) const override;
    Expr_node* clone() const override;
    int compare_static(const Expr_node* other, int op) const override;
    int equals(const Expr_node* other) const override;
    uint32_t hash_value() const override;
    int is_static() const override;
    // An integer with the value of its physical unit, or an aggregate of the
    // characters of a string or bit-string literal.
    Expr_node* evaluate(Handle_function* handler, int mode) override;

    char* text = nullptr;     // owned, or null
    int32_t value = 0;        // when there is no text
    Vsymbol* unit = nullptr;  // not owned
    // The wrapped value of a folded operation that overflowed (E400 said):
    // what is folded from it says no more.  Copied by clone, not stored.
    bool wrapped = false;
};
