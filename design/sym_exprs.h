// Expressions that name a symbol: a type or subtype, a range type, an object
// (Var_expr) or a character literal.
#pragma once

#include "design/expr_node.h"

// The operations of these classes are defined by kind, as expr_node.h says:
// printing in design/expr_print.cpp, copies, comparison and hashes in
// expr_compare.cpp, evaluation in expr_evaluate.cpp, is_static in
// expr_static.cpp.
class Sym_expr : public Expr_node {
    ZYRA_PERSISTENT(Sym_expr)
public:
    // Type checking (design/typecheck.cpp).
    Vsymbol* typecheck(Symbol_table* table, int access, Vsymbol* expected) override;
    int is_compatible(Symbol_table* table, Vsymbol* type) override;
    Sym_expr() = default;
    Sym_expr(Vsymbol* symbol, const Tree_node* position) : Expr_node(position), symbol(symbol) {}

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    std::ostream& print_vhdl(std::ostream& os, int bare) const override;
    Expr_node* clone() const override;
    int is_bit_or_boolean() const override;
    int symbol_kind() const override;
    int is_static() const override;

    // For a scalar type: the leftmost value after null, else the value one
    // position further in the type's direction (null past the end).
    Expr_node* next_value(Expr_node* previous);

    Vsymbol* symbol = nullptr;  // not owned
};

// Names a range type; its bounds are the symbol's.
class Range_expr : public Sym_expr {
    ZYRA_PERSISTENT_NO_FIELDS(Range_expr)
public:
    // Type checking (design/typecheck.cpp).
    Vsymbol* typecheck(Symbol_table* table, int access, Vsymbol* expected) override;
    Range_expr() = default;
    Range_expr(Vsymbol* symbol, const Tree_node* position) : Sym_expr(symbol, position) {}

    Expr_node* clone() const override;
    int is_static() const override;
};

// A reference to an object.  Non-zero flags mark a reference to the object
// itself rather than to its value: evaluation never puts a value in its place.
class Var_expr : public Sym_expr {
    ZYRA_PERSISTENT(Var_expr)
public:
    // Type checking (design/typecheck.cpp).
    Vsymbol* typecheck(Symbol_table* table, int access, Vsymbol* expected) override;
    int is_compatible(Symbol_table* table, Vsymbol* type) override;
    Var_expr() = default;
    Var_expr(Variable_symbol* variable, const Tree_node* position, int flags = 0);

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    // The object named, or null when the symbol is no object.
    Variable_symbol* variable() const;

    Variable_symbol* named_variable() const override;
    int int_value(int* value) const override;
    int bit_value() const override;
    Expr_node* clone() const override;
    int compare_static(const Expr_node* other, int op) const override;
    int equals(const Expr_node* other) const override;
    uint32_t hash_value() const override;
    Variable_symbol* target_variable(int report, Handle_function* handler) override;
    void collect_variables(Object_array* list) const override;
    int is_static() const override;
    Expr_node* evaluate(Handle_function* handler, int mode) override;
    Expr_node* substitute(Var_handler* mapper) override;

    uint16_t flags = 0;

private:
    Expr_node* value_of_variable(Variable_symbol* v, Handle_function* handler, int mode);
};

// A character literal such as '0', '1' or 'Z'; its symbol is the
// enumeration literal once resolved, else null.
class Char_literal_expr : public Sym_expr {
    ZYRA_PERSISTENT(Char_literal_expr)
public:
    // Type checking (design/typecheck.cpp).
    Vsymbol* typecheck(Symbol_table* table, int access, Vsymbol* expected) override;
    int is_compatible(Symbol_table* table, Vsymbol* type) override;
    Char_literal_expr() = default;
    Char_literal_expr(int character, Vsymbol* symbol, const Tree_node* position);
    Char_literal_expr(int character, const Tree_node* position) : Char_literal_expr(character, nullptr, position) {}

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    // Quote, character, quote and a NUL into a buffer of at least 4 bytes.
    char* quoted_text(char* buffer) const;

    std::ostream& print_vhdl(std::ostream& os, int bare) const override;
    int bit_value() const override;
    Expr_node* clone() const override;
    int is_bit_or_boolean() const override;
    int compare_static(const Expr_node* other, int op) const override;
    int equals(const Expr_node* other) const override;
    uint32_t hash_value() const override;
    Variable_symbol* target_variable(int report, Handle_function* handler) override;
    int is_static() const override;

    uint8_t character = 0;
};
