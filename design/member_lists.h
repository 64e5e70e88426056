// Symbols that own a run of other symbols: units (their declarations),
// packages, enumeration types (their literals), record types (their fields),
// entities and components (their port and generic lists).  The members stay
// in the symbol table's list; the owner holds the two entries that bracket
// them (the marks of a closed region, or two plain marks).
#pragma once

#include "design/vsymbol.h"

class Object_array;
class Tree_node_list;
class Variable_symbol;

class Parent_type : public Vsymbol {
    ZYRA_PERSISTENT(Parent_type)
public:
    Parent_type() = default;
    // Takes over the name; kind 0 is a type.
    Parent_type(char* name, Sym_entry* open_mark, Sym_entry* close_mark, int kind, Vsymbol* type);

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    std::ostream& print(std::ostream& os) const override;
    Vsymbol* base_type() override { return this; }

    // The first entry between the marks with that name; `index` counts the
    // entries before it, marks and unnamed ones included (the number of
    // entries when absent).
    Sym_entry* find_member(const char* name, int* index);
    Sym_entry* is_member(Sym_entry* entry);
    // Inserts the symbol before the close mark.
    Vsymbol* add_member(Symbol_table* table, Vsymbol* symbol);
    void reset_members(int skip_nested, Handle_function* handler);
    // Members named by a Sym_expr in the list take the values that follow
    // it; every other member is initialised.
    void take_member_values(Tree_node_list* values);
    // The inverse: a Sym_expr of each member, then its values.
    void collect_member_values(Tree_node_list* values);
    // An empty enumeration type at the end of the region (name copied).
    Vsymbol* declare_enumeration(Symbol_table* table, const char* name);
    void set_marks(Sym_entry* open, Sym_entry* close);
    void place_current_at_end(Symbol_table* table);

    Sym_entry* open_mark = nullptr;   // the entry before the first member
    Sym_entry* close_mark = nullptr;  // the entry after the last member
};

class Field_list : public Parent_type {
    ZYRA_PERSISTENT(Field_list)
public:
    Field_list() = default;
    // The members are the objects between the marks, nested regions passed over.
    Field_list(char* name, Sym_entry* open_mark, Sym_entry* close_mark, int kind, Vsymbol* type);
    ~Field_list() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    std::ostream& print(std::ostream& os) const override;
    int value_count() override;
    int same_type(Vsymbol* other) override;

    int member_count() const;
    Variable_symbol* member(int i) const;
    int member_index(const char* name) const;
    Vsymbol* append_member(Symbol_table* table, Vsymbol* symbol);

    Object_array* members = nullptr;  // owned array; the members belong to the table
};

class Enumeration_type : public Field_list {
    ZYRA_PERSISTENT_NO_FIELDS(Enumeration_type)
public:
    Enumeration_type() = default;
    // Every literal between the marks gets this type.
    Enumeration_type(char* name, Sym_entry* open_mark, Sym_entry* close_mark);

    int is_discrete() override { return 1; }
    int range(int& left, int& right, int dimension) override;
    int direction(int) override { return 1; }
    // The position of the literal that the expression denotes (error E77).
    int static_value(Expr_node* expr, int& value, int already_evaluated) override;
    int same_type(Vsymbol* other) override;

    // The literal that an expression denotes, or null.
    Variable_symbol* literal_of(Expr_node* expr);
};

class Record_type : public Field_list {
    ZYRA_PERSISTENT_NO_FIELDS(Record_type)
public:
    Record_type() = default;
    Record_type(char* name, Sym_entry* open_mark, Sym_entry* close_mark)
        : Field_list(name, open_mark, close_mark, 0, nullptr) {}
};

// An entity or component: its region holds the generic list, the port list
// and further declarations.
class Port_syms : public Parent_type {
    ZYRA_PERSISTENT(Port_syms)
public:
    Port_syms() = default;
    Port_syms(char* name, Sym_entry* open_mark, Sym_entry* close_mark, int kind);

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    Field_list* port_list();
    Field_list* generic_list();
    // The port list when one of its ports is an array whose objects carry
    // their own used length.
    Field_list* port_list_with_own_length();
    // Unnamed lists are named "'<owner>' port list" and "'<owner>' generic list".
    void name_lists();
    // Adds a port, making the owner's region and the port list when missing.
    Vsymbol* add_port(Symbol_table* table, Vsymbol* port);
    void set_region(Symbol_table* table, Sym_entry* open, Sym_entry* close);

    Field_list* port_list_member = nullptr;
    Field_list* generic_list_member = nullptr;

private:
    Field_list* list_of_kind(Field_list*& kept, int kind);
};

// The members of an owner (of the type of an object owner) that are
// symbols, in list order; with `skip_nested`, nested regions are passed over.
class Member_iterator {
public:
    Member_iterator(Vsymbol* owner, int skip_nested);
    Vsymbol* next();

private:
    Sym_entry* position_ = nullptr;
    Sym_entry* close_ = nullptr;
    int skip_nested_;
};
