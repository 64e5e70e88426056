// The named symbol of the design model: every type, object, unit, label,
// component, attribute declaration and library name is a Vsymbol or derives
// from it.  It carries the declaration kind and the predefined code (tokens.h),
// a link to its type, the resolution function of a resolved subtype and the
// user attributes set on it (ATTRIBUTE a OF s : class IS value).
#pragma once

#include <cstdint>
#include <iosfwd>

#include "design/sym_entry.h"
#include "foundation/frame/containers.h"

class Array_type;
class Dobject_list;
class Expr_node;
class Handle_function;
class Symbol_table;
class Tree_node;
class Tree_node_iterator;
class Tree_node_list;

class Vsymbol : public Sym_named_entry {
    ZYRA_PERSISTENT(Vsymbol)
public:
    Vsymbol() = default;
    // Takes over the name (a Safe_malloc text or null).
    Vsymbol(char* name, int kind, Vsymbol* type);
    ~Vsymbol() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);
    static void write_ptr(Poly_write* w, const Vsymbol* symbol);
    static void read_ptr(Poly_read* r, Vsymbol*& symbol);

    std::ostream& print(std::ostream& os) const override;

    // The type's base type, or this symbol when it has no type.
    virtual Vsymbol* base_type();  // slot 10
    virtual int is_discrete();     // 11
    // Bounds of a dimension: 1 known, 0 not static, -1 no such dimension.
    virtual int range(int& left, int& right, int dimension);  // 12
    // 1 ascending (TO), -1 descending (DOWNTO), 0 unknown.
    virtual int direction(int dimension);                          // 13
    virtual void push_constant_value(Tree_node_list* list);        // 14
    virtual void take_constant_value(Tree_node_iterator& values);  // 15
    // Number of distinct values: 0 when not static, -1 above 32767.
    virtual int value_count();       // 16
    virtual int scalar_direction();  // 17
    // The static value of an expression in this type (a position for
    // enumerations and constrained types): 1 and the value, or 0.
    virtual int static_value(Expr_node* expr, int& value, int already_evaluated);  // 18
    virtual int static_int_value(int& value);                                      // 19
    virtual int bit_value();                                                       // 20
    // Sets, replaces (value given) or removes (null) an attribute; the
    // caller's reference to the value is taken over.
    virtual void set_attribute(Vsymbol* attribute, Expr_node* value, int flag);  // 21
    virtual void print_declaration(std::ostream& os);                            // 22
    virtual void initialize(Handle_function* handler);                           // 23
    // The interned subtype of this type under a constraint (error E128 for an
    // index list, which only arrays take).
    virtual Vsymbol* constrain(Symbol_table* table, Vsymbol* constraint);  // 24
    virtual int same_type(Vsymbol* other);                                 // 25
    virtual int accepts_type(Vsymbol* other);                              // 26

    // The value of the first attribute whose attribute symbol has this
    // name, null when none.  With `text`, a found value is also evaluated
    // and printed bare into a new text (the caller frees it with Safe_free).
    Expr_node* attribute_value(const char* attribute_name, char** text = nullptr);
    // The attribute's static value (a position for enumerations); -1 when
    // absent or not static.
    int attribute_int(const char* attribute_name);
    // Every attribute of `other` but "pin_numbers" (the values shared).
    void copy_attributes(Vsymbol* other, int flag);
    // The same for the attributes that this symbol cannot evaluate.
    void copy_missing_attributes(Vsymbol* other, int flag);
    void print_attribute_list(std::ostream& os);
    // An ATTRIBUTE ... OF ... IS line of VHDL for every attribute with a value;
    // with `string_literals`, the value of an attribute of type string that
    // is no string literal (a pin number stored as an integer) is written as one.
    void print_attribute_specs(std::ostream& os, bool string_literals = false);

    // The symbol as an array type (null when it is none), and its element type
    // (design/array_types.cpp).
    Array_type* as_array_type(Vsymbol** element = nullptr);

    // Values and predefined attributes (design/vsymbol_values.cpp).
    Expr_node* left_value();
    Expr_node* make_value(int value, const Tree_node* position, int dimension);
    int static_value_in_range(Expr_node* expr, int& value);
    Expr_node* offset_value(Expr_node* expr, int delta, int no_position);
    Expr_node* port_state_value(Vsymbol* attribute);
    // The value of a user or predefined attribute of this symbol, or null.
    Expr_node* evaluate_attribute(Vsymbol* attribute, Expr_node* argument, const Tree_node* attribute_expr);

    int16_t kind = 0;
    int16_t code = 0;
    Vsymbol* type = nullptr;             // not owned
    Vsymbol* resolution = nullptr;       // not owned
    Dobject_list* attributes = nullptr;  // of Attribute, owned; null while empty
};

// One user attribute of a symbol.
class Attribute : public Dobject {
    ZYRA_PERSISTENT(Attribute)
public:
    Attribute() = default;
    // Takes over the reference to the value.
    Attribute(Vsymbol* attribute, Expr_node* value) : attribute(attribute), value(value) {}
    Attribute(const Attribute&) = delete;
    Attribute& operator=(const Attribute&) = delete;
    ~Attribute() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    Vsymbol* attribute = nullptr;  // the attribute declaration, not owned
    Expr_node* value = nullptr;    // one reference
};

// The attributes of one symbol in order.
class Attributes_iterator {
public:
    explicit Attributes_iterator(const Vsymbol* symbol);
    // 0 at the end; else 1 with the attribute symbol and its value.
    int next(Vsymbol*& attribute, Expr_node*& value);

private:
    static const slist empty_;
    slist_iterator it_;
};

// The entity-class word of a declaration kind ("SIGNAL", "TYPE", ...), or
// null for a kind that has none.
const char* Kind_word(int kind);
