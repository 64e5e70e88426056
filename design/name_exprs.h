// Names built on a prefix: an array element, a record field, an attribute.
#pragma once

#include "design/expr_node.h"

// The operations of these classes are defined by kind, as expr_node.h says:
// printing in design/expr_print.cpp, copies, comparison and hashes in
// expr_compare.cpp, evaluation in expr_evaluate.cpp, is_static in
// expr_static.cpp; the evaluation of an element at an index that is not static
// in expr_vectors.cpp.
class Array_elem_expr : public Expr_node {
    ZYRA_PERSISTENT(Array_elem_expr)
public:
    // Type checking (design/typecheck.cpp).
    Vsymbol* typecheck(Symbol_table* table, int access, Vsymbol* expected) override;
    Array_elem_expr() = default;
    // Takes over both references; placed at the prefix.  Several dimensions
    // are indexed by an aggregate of indices.
    Array_elem_expr(Expr_node* prefix, Expr_node* index);
    ~Array_elem_expr() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    int memory_size() const override;
    std::ostream& print_vhdl(std::ostream& os, int bare) const override;
    Expr_node* clone() const override;
    Variable_symbol* target_variable(int report, Handle_function* handler) override;
    int symbol_kind() const override;
    int signal_kind() const override;
    void collect_variables(Object_array* list) const override;
    int is_static() const override;
    // The element's value; an index that is not static selects through a
    // sum of products over the index range (design/vector_forms.h).
    Expr_node* evaluate(Handle_function* handler, int mode) override;

    Expr_node* prefix = nullptr;  // one reference
    Expr_node* index = nullptr;   // one reference
};

class Record_field_expr : public Expr_node {
    ZYRA_PERSISTENT(Record_field_expr)
public:
    // Type checking (design/typecheck.cpp).
    Vsymbol* typecheck(Symbol_table* table, int access, Vsymbol* expected) override;
    Record_field_expr() = default;
    // Takes over the prefix's reference and the field name (a Safe_malloc
    // text); at the current position.  The field "all" selects what an
    // access value designates.
    Record_field_expr(Expr_node* prefix, char* field);
    ~Record_field_expr() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    int memory_size() const override;
    std::ostream& print_vhdl(std::ostream& os, int bare) const override;
    Expr_node* clone() const override;
    Variable_symbol* target_variable(int report, Handle_function* handler) override;
    int symbol_kind() const override;
    int signal_kind() const override;
    void collect_variables(Object_array* list) const override;
    int is_static() const override;
    Expr_node* evaluate(Handle_function* handler, int mode) override;

    Expr_node* prefix = nullptr;  // one reference
    char* field = nullptr;        // owned
};

class Attribute_name_expr : public Expr_node {
    ZYRA_PERSISTENT(Attribute_name_expr)
public:
    // Type checking (design/typecheck.cpp).
    Vsymbol* typecheck(Symbol_table* table, int access, Vsymbol* expected) override;
    Attribute_name_expr() = default;
    // Takes over the prefix's and the argument's references; placed at the prefix.
    Attribute_name_expr(Expr_node* prefix, Vsymbol* attribute, Expr_node* argument);
    ~Attribute_name_expr() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    int memory_size() const override;
    std::ostream& print_vhdl(std::ostream& os, int bare) const override;
    Expr_node* clone() const override;
    int is_static() const override;
    Expr_node* evaluate(Handle_function* handler, int mode) override;
    // The attribute's value for the object or symbol that the prefix names
    // (error E9 when it names none: the node itself).
    Expr_node* resolve(Handle_function* handler);

    Expr_node* prefix = nullptr;    // one reference
    Vsymbol* attribute = nullptr;   // not owned
    Expr_node* argument = nullptr;  // one reference, or null (A'left(2))
};
