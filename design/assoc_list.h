// The elaborated generic map or port map of one instance: for every formal
// of a formal list its actual expression and the value the formal takes.
// Built from the analyser's association elements, completed with defaults
// and "open", and checked for modes, types and lengths.
#pragma once

#include <iosfwd>

#include "design/variable_symbol.h"
#include "foundation/frame/text_msg.h"
#include "foundation/sets/object.h"
#include "foundation/store/store_registry.h"

class Expr_node;
class Field_list;
class Object_array;
class Parent_type;
class Port_map;
class Symbol_table;
class Tree_node_list;
class Variable_symbol;
class Vsymbol;

// An elaboration hook of the caller: elaborates the assignment of a
// conversion call to a target and returns the resulting expression.
class Assoc_callback {
public:
    virtual ~Assoc_callback();
    virtual Expr_node* elaborate(Expr_node* call, int unused, Expr_node* target) = 0;
};

class Assoc_list : public Object {
    ZYRA_PERSISTENT(Assoc_list)
public:
    Assoc_list() = default;
    // Level 0 is a generic map, 1 and more a port map; the checks of
    // modes and types run at levels 0 and 1.  Without a formal list an empty
    // port list is made in the table.  Callbacks may be null.
    Assoc_list(Symbol_table* table, Field_list* formals, Tree_node_list* elements, int level,
               Assoc_callback* formal_callback, Assoc_callback* actual_callback);
    // Clones of the source's entries, over the same formal list.
    explicit Assoc_list(const Assoc_list& source);
    Assoc_list& operator=(const Assoc_list&) = delete;
    ~Assoc_list() override;

    // The formal list (a reference), then the actuals and the values (each
    // array owned, every entry one use of its node).
    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);
    static void write_ptr(Poly_write* w, const Assoc_list* list);
    static void read_ptr(Poly_read* r, Assoc_list*& list);

    std::ostream& print(std::ostream& os) const override;

    int count() const;
    // The formal at the index and its actual; nonzero when both exist.
    int get(int index, Variable_symbol** formal, Expr_node** actual) const;
    // The formal of that name when it has an actual (the actual stored);
    // else null and a null actual.
    Variable_symbol* find(const char* name, Expr_node** actual) const;
    Variable_symbol* find(const Vsymbol* symbol, Expr_node** actual) const;
    // Stores the expression (its reference taken over).
    void set_actual(int index, Expr_node* actual);
    Expr_node* value_at(int index) const;

    // Gives the members of an entity's or component's region (its generic
    // or port list) the actuals: generics their evaluated value, others the
    // actual through a Formal_agg_setter.  With the instance, checks types
    // and modes against the formals and the formals against the region.
    // Defined with Formal_agg_setter in design/assoc_binding.cpp.
    void bind_formals(Parent_type* region, Port_map* instance);

    Field_list* formals = nullptr;    // not owned
    Object_array* actuals = nullptr;  // one reference per entry
    Object_array* values = nullptr;   // one reference per entry

private:
    struct Builder;
    Expr_node* actual_entry(int index) const;
    // Stores the value (its reference taken over) at an existing index.
    void set_value(int index, Expr_node* value);
};

class Assoc_list_iterator {
public:
    explicit Assoc_list_iterator(const Assoc_list* list) : list_(list) {}
    // The next index with both formal and actual; 0 (both null) at the end.
    int next(Variable_symbol** formal, Expr_node** actual);

private:
    const Assoc_list* list_;
    int index_ = 0;
};

// Sets one element of a bound formal: a reference to an object (other than
// an enumeration literal) maps the element to it; a value is stored, except
// over an element of a mode other than IN that was assigned already.
// Part of the binding of formals (design/assoc_binding.cpp).
class Formal_agg_setter : public Value_setter {
public:
    void set(Variable_symbol* target, Expr_node* value) override;
};

// Restarts the run-wide numbering of partial-formal temporaries (tests).
void Reset_assoc_counters();

extern Text_msg Assoc_E47;   // named formal not among the formals: formal text
extern Text_msg Assoc_E51;   // formal associated twice: name
extern Text_msg Assoc_E61;   // modes: formal, its mode, actual, its mode, list
extern Text_msg Assoc_E70;   // types: actual text, its type, formal, its type
extern Text_msg Assoc_E78;   // positional after named
extern Text_msg Assoc_E79;   // too many actuals: list, actual text
extern Text_msg Assoc_E117;  // unassociated formal without default: formal, list
extern Text_msg Assoc_E122;  // port-map actual not a signal: actual text
extern Text_msg Assoc_E123;  // non-IN formal with an actual naming nothing: actual text
extern Text_msg Assoc_E131;  // formal associated whole and in part: formal
extern Text_msg Assoc_E132;  // partial association of an unconstrained array
extern Text_msg Assoc_E133;  // element left without value: element name
extern Text_msg Assoc_E139;  // conversion actual of an OUT formal: formal
extern Text_msg Assoc_E141;  // conversion on an IN formal: formal
extern Text_msg Assoc_E150;  // lengths: actual text, its length, formal, its length

#define ASSOC_E47_TEXT "'%s' is no formal of this list."
#define ASSOC_E51_TEXT "The formal '%s' is associated twice."
#define ASSOC_E61_TEXT "The formal '%s' of mode %s cannot be associated with '%s' of mode %s in '%s'."
#define ASSOC_E70_TEXT "The actual '%s' of type '%s' does not fit the formal '%s' of type '%s'."
#define ASSOC_E78_TEXT "A positional association follows a named one."
#define ASSOC_E79_TEXT "'%s' has fewer formals than actuals: '%s' has none."
#define ASSOC_E117_TEXT "The formal '%s' of '%s' is not associated and has no default."
#define ASSOC_E122_TEXT "The actual '%s' of a port map is not a signal."
#define ASSOC_E123_TEXT "The actual '%s' names no object the formal can drive."
#define ASSOC_E131_TEXT "The formal '%s' is associated both whole and in part."
#define ASSOC_E132_TEXT "An unconstrained array cannot be associated in part."
#define ASSOC_E133_TEXT "The element '%s' of a formal associated in part has no actual."
#define ASSOC_E139_TEXT "The actual of the OUT formal '%s' cannot be a conversion."
#define ASSOC_E141_TEXT "The IN formal '%s' cannot be converted."
#define ASSOC_E150_TEXT "The actual '%s' has %d elements; the formal '%s' has %d."

extern Text_msg Assoc_E419;  // binding, modes: formal, member
extern Text_msg Assoc_E426;  // binding, types: component, formal, its type, member's type
extern Text_msg Assoc_E441;  // binding: formal not in the region: formal, region
extern Text_msg Assoc_E456;  // binding: member not among the formals: member, component

#define ASSOC_E419_TEXT "The formal '%s' and the port '%s' of the entity have different modes."
#define ASSOC_E426_TEXT "Component '%s': the formal '%s' of type '%s' does not fit the entity's type '%s'."
#define ASSOC_E441_TEXT "The formal '%s' is not declared in '%s'."
#define ASSOC_E456_TEXT "'%s' of the entity is not declared in component '%s'."
