// Aggregates: the elements in order, each a value or an association
// (choice => value); and the composite object that the aggregate stands for,
// when it has one.  An aggregate of character literals is a string.
#pragma once

#include <vector>

#include "design/expr_node.h"

class Binary_expr;
class Record_type;
class Tree_node_list;

// Its operations are defined by kind, as expr_node.h says: printing in
// design/expr_print.cpp, copies, comparison and hashes in expr_compare.cpp,
// evaluation in expr_evaluate.cpp, is_static in expr_static.cpp, the vector
// forms (reduce) in expr_vectors.cpp.
class Aggregate_expr : public Expr_node {
    ZYRA_PERSISTENT(Aggregate_expr)
public:
    // Type checking (design/typecheck.cpp).
    Vsymbol* typecheck(Symbol_table* table, int access, Vsymbol* expected) override;
    int is_compatible(Symbol_table* table, Vsymbol* type) override;
    Aggregate_expr() = default;
    // Empty, at the position of `position`.
    Aggregate_expr(const Tree_node* position, Variable_symbol* symbol);
    // The list's elements (one more reference each), at the list's position;
    // then the list is released.
    explicit Aggregate_expr(Tree_node_list* list);
    ~Aggregate_expr() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    // Appends the value, or an association when a choice is given (both
    // references taken over).  Returns 0.
    int add_element(Expr_node* value, Expr_node* choice);
    // Associations whose choice is the word "others" or "_optional".
    void add_others(Expr_node* value);
    void add_optional(Expr_node* value);

    int element_count() const;
    // Elements that are positional or whose choice is no default word.
    int count_without_defaults() const;
    // Element i itself (a value or an association), null when absent.
    Expr_node* element(int i) const;
    // The value of element i; null for i < 0 or beyond the end.
    Expr_node* element_value(int i) const;
    // Releases element i and stores the node (its reference taken over),
    // growing the array as needed.
    void set_element(int i, Expr_node* node);
    // Replaces the value of element i, inside its association when it is one.
    void set_element_value(int i, Expr_node* node);
    // Removes element 0 and returns its value; the caller gets one reference.
    Expr_node* take_first();
    // The characters when every element is a character literal (a new
    // Safe_malloc text, "" for no elements); else null.
    char* string_value() const;
    // The positional values chained with the operator from the left, each
    // link typed with the aggregate's type; null for no elements.
    Expr_node* reduce(int op);

    int memory_size() const override;
    Variable_symbol* named_variable() const override;
    std::ostream& print_vhdl(std::ostream& os, int bare) const override;
    Expr_node* clone() const override;
    int equals(const Expr_node* other) const override;
    uint32_t hash_value() const override;
    Variable_symbol* target_variable(int report, Handle_function* handler) override;
    void collect_variables(Object_array* list) const override;
    int is_static() const override;
    Expr_node* evaluate(Handle_function* handler, int mode) override;
    Expr_node* substitute(Var_handler* mapper) override;

    Variable_symbol* symbol = nullptr;  // not owned
    Object_array* elements = nullptr;   // owned; each element one reference
};

// Walks the elements of an aggregate from index 0.
class Aggregate_iterator {
public:
    explicit Aggregate_iterator(const Aggregate_expr* aggregate) : aggregate_(aggregate) {}
    // The next value, and the association it came from (null for a
    // positional element); null at the end.
    Expr_node* next(Binary_expr** association = nullptr);
    // The next value; a named association is the fatal error E35.
    Expr_node* next_positional();

private:
    const Aggregate_expr* aggregate_;
    int index_ = 0;
};

// The values of a record aggregate in field order (borrowed): positional
// elements field by field, a named association at the field it names,
// "others" for every field still open. False, with `values` empty, where
// the aggregate does not give each field of `record` exactly one value.
bool Record_field_values(const Aggregate_expr* aggregate, Record_type* record, std::vector<Expr_node*>& values);

// A text literal "others" or "_optional".
int Is_others_choice(const Expr_node* node);
int Is_optional_choice(const Expr_node* node);
// A symbol expression naming the null value.
int Is_null_expr(const Expr_node* node);
