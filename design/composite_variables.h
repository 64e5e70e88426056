// Arrays and records, elaborated element by element: every element of a
// composite object is an object of its own, declared in the symbol table as
// "a(3)" or "r.f", so that synthesis treats each bit as one signal.  The
// composite keeps the table of its elements and, for arrays, its value as an
// aggregate.  A Slice_variable is a view of a range of an array object.
//
// An array type whose objects carry their own used length (own_length) is
// an unconstrained array here: its objects are as long as what was
// assigned to them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "design/variable_symbol.h"

class Aggregate_expr;
class Array_type;
class End_scope;
class Object_array;
class Record_type;
class Symbol_table;

// The type behind subtype symbols (a subtype's name stands for its type).
Vsymbol* Through_subtypes(Vsymbol* t);

// A value of the type with every position of its aggregates given by
// place (an array's in index order, a record's in field order), however
// its choices wrote it; one reference.  A value that is no such aggregate,
// or whose choices do not give each position once, is the value itself.
Expr_node* Positional_form(Expr_node* value, Vsymbol* type, int depth = 0);

class Composite_variable : public Variable_symbol {
    ZYRA_PERSISTENT(Composite_variable)
public:
    Composite_variable() = default;
    Composite_variable(char* name, int kind, Vsymbol* type, Expr_node* initial_value, int mode, int signal_kind)
        : Variable_symbol(name, kind, type, initial_value, mode, signal_kind) {}
    ~Composite_variable() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    // Every element gets the attribute, then the composite itself.
    void set_attribute(Vsymbol* attribute, Expr_node* value, int flag) override;
    void set_flags(int bits, int on) override;
    // Composites have no node of their own: nothing is set, 0.
    int set_node_number(int number, int is_explicit) override;
    int value_changed() override;
    // Maps element i to the target's element i (fatal E111 for a scalar target).
    void set_mapped_to(Variable_symbol* target, int permanent) override;
    Variable_symbol* element(int position) override;

    int element_count() const;

    Object_array* elements = nullptr;  // owned array; the elements belong to the table
};

class Array_variable : public Composite_variable {
    ZYRA_PERSISTENT(Array_variable)
public:
    Array_variable() = default;
    // The object alone; declare() places it in a table.
    Array_variable(Symbol_table* table, char* name, int kind, Vsymbol* type, Expr_node* initial_value, int mode,
                   int signal_kind);
    ~Array_variable() override;
    // Adds a new array object to the table with its empty element scope
    // right after it.  The table may complete an earlier deferred constant
    // instead: the result is the object that the declaration yields.
    static Variable_symbol* declare(Symbol_table* table, char* name, int kind, Vsymbol* type, Expr_node* initial_value,
                                    int mode, int no_check, int signal_kind);

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    int range(int& left, int& right, int dimension) override;
    void initialize(Handle_function* handler) override;
    void set_value(Expr_node* value, Value_setter* setter, int use_default) override;
    void fix_initial_values() override;
    Variable_symbol* element_at(Expr_node* index) override;
    Expr_node* element_value_at(Expr_node* index) override;
    // Element i, made on demand together with every lower one; null when i
    // lies outside the array.
    Variable_symbol* element(int position) override;
    Expr_node* expand_reference(Expr_node* reference, Handle_function* handler) override;
    int index_count() override;
    Vsymbol* effective_type() override;

    // The array type behind the object's type (subtypes followed).
    Array_type* array_type() const;
    int is_unconstrained() const;
    Variable_symbol* element_for_index(Expr_node* index);
    void set_used_length(int n);
    // Element i's value (one reference), or a reference to the element.
    Expr_node* element_value(int position, const Tree_node* position_node);
    // The positions of an assignment over the given range: the count, and
    // the first position in `start` (messages at `value` when reporting).
    int index_range(Vsymbol* range, Expr_node* value, int& start, int report = 1, int* failed = nullptr);
    // Assigns an aggregate (or "open") over an index range; the value's
    // reference is taken over.
    void assign(Vsymbol* index_range_symbol, Expr_node* value, Value_setter* setter);

    Symbol_table* table = nullptr;   // not owned
    End_scope* scope_end = nullptr;  // closes the element scope
    int32_t left_cache = INT32_MAX;
    int32_t right_cache = INT32_MAX;
    int32_t used_length = -1;
    Aggregate_expr* value_snapshot = nullptr;  // one reference

private:
    void make_elements(int n);
    // Element at a position relative to the object's first element.
    struct Walk;
    void assign_element(Walk& walk, Expr_node* choice, Expr_node* value);
    void assign_at(Walk& walk, int position, Expr_node* value);
    Aggregate_expr* own_aggregate(const Tree_node* position);
    int resolve_index(Expr_node* index, int& position, Variable_symbol*& inner, Aggregate_expr*& rest);
    template <class Result, class At, class Inner>
    Result select(Expr_node* index, At at, Inner inner_select);
    int making_ = 0;  // re-entry guard of make_elements (mappings that come back)
    // What make_elements has learnt, so that making the elements one by one
    // takes time in proportion to their number: the slots below made_below_
    // are filled, and names_ maps the element names declared in the
    // element scope to their objects (built by one walk of the scope).
    int made_below_ = 0;
    std::unique_ptr<std::unordered_map<std::string, Variable_symbol*>> names_;
    Variable_symbol* scope_element(const char* name);
};

class Record_variable : public Composite_variable {
    ZYRA_PERSISTENT_NO_FIELDS(Record_variable)
public:
    Record_variable() = default;
    Record_variable(char* name, int kind, Vsymbol* type, Expr_node* initial_value, int mode, int signal_kind)
        : Composite_variable(name, kind, type, initial_value, mode, signal_kind) {}
    // Adds a new record object and declares its fields ("r.f") in a scope
    // after it; the result is the object that the declaration yields.
    static Variable_symbol* declare(Symbol_table* table, char* name, int kind, Vsymbol* type, Expr_node* initial_value,
                                    int mode, int no_check, int signal_kind);

    void set_value(Expr_node* value, Value_setter* setter, int use_default) override;
    Expr_node* expand_reference(Expr_node* reference, Handle_function* handler) override;

    Record_type* record_type() const;
    // The field's element and its position; error E74 at the node when the
    // record type has no such field.
    Variable_symbol* field(const char* name, const Tree_node* node, int* index);
};

class Slice_variable : public Variable_symbol {
    ZYRA_PERSISTENT(Slice_variable)
public:
    Slice_variable() = default;
    // Takes over the prefix's reference.
    Slice_variable(Expr_node* prefix, Vsymbol* range);
    ~Slice_variable() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    std::ostream& print(std::ostream& os) const override;
    void initialize(Handle_function* handler) override;
    void set_value(Expr_node* value, Value_setter* setter, int use_default) override;
    Variable_symbol* element_at(Expr_node* index) override;
    Expr_node* element_value_at(Expr_node* index) override;
    Variable_symbol* element(int position) override;
    Expr_node* expand_reference(Expr_node* reference, Handle_function* handler) override;
    int index_count() override;
    Vsymbol* effective_type() override;

    // The array object that the prefix names (error E120 otherwise).
    Array_variable* array();
    void compute_range();

    Expr_node* prefix = nullptr;  // one reference
    Vsymbol* range = nullptr;     // the discrete range, not owned
    int32_t range_computed = 0;

private:
    Array_variable* quiet_array() const;
    // The slice's first position in the array and its count.
    int placement(Array_variable* array, int& start);
    int array_position(Expr_node* index, Array_variable*& array);
};

// Stores each value as both the value and the initial value of the element.
class Composite_initializer : public Value_setter {
public:
    void set(Variable_symbol* target, Expr_node* value) override;
};
