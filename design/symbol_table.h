// The symbol table of a design unit: the declarations of the unit and of
// every unit combined with it, in declaration order, in one list of entries
// (sym_entry.h).  Scopes are Start_scope and End_scope entries of the same
// list; use clauses and whole other tables are entries too (use_clauses.h).
//
// Tables are read from design files; elaboration adds entries at `current`
// and opens and closes scopes in strict nesting.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "design/sym_entry.h"

class Array_variable;
class Expr_node;
class Handle_function;
class Parent_type;
class Variable_symbol;
class Vsymbol;

// Accepts only symbols of one declaration kind (every entry for kind 0).
class Token_compare : public Sym_compare {
public:
    explicit Token_compare(int kind) : kind(kind) {}
    int accept(Sym_named_entry* candidate) override;

    int32_t kind = 0;
};

class General_symbol_table : public Object {
    ZYRA_PERSISTENT(General_symbol_table)
public:
    General_symbol_table() = default;
    General_symbol_table(const General_symbol_table&) = delete;
    General_symbol_table& operator=(const General_symbol_table&) = delete;
    // Deletes every entry.
    ~General_symbol_table() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);
    static void write_ptr(Poly_write* w, const General_symbol_table* table);
    static void read_ptr(Poly_read* r, General_symbol_table*& table);

    // One line per entry, indented by the open regions around it.
    std::ostream& print(std::ostream& os) const override;
    int memory_size() const override;

    // Links the entry after `current` and makes it current.
    void append(Sym_entry* entry);
    // Links the entry after `after`; `current` stays.
    void insert_after(Sym_entry* entry, Sym_entry* after);
    // Links the entry before `before` (at the head when it has none).
    void insert_before(Sym_entry* entry, Sym_entry* before);
    // Takes an entry of this table out of the list without deleting it.
    void unlink(Sym_entry* entry);
    // 1 when the entry is linked in this table's list.
    int holds(const Sym_entry* entry) const;

    Start_scope* open_scope(End_scope* continued, Sym_entry* second);
    // Closes the innermost open scope (fatal E12 when none is open).
    void close_scope(Start_scope*& start, End_scope*& end);
    End_scope* close_scope_simple();
    // Closes the innermost scope into two plain marks, so that its entries
    // become visible to every lookup of the enclosing region.
    void close_scope_as_list(Mark_sym_list*& open_mark, Mark_sym_list*& close_mark);
    void set_continued_region(End_scope* region);
    Start_scope* innermost_scope() const;

    // The two primitive lookups: from `start` (null: `current`) outwards to
    // the head of the list, or only within the innermost enclosing region.
    Sym_entry* lookup_from(const char* name, Sym_entry* start = nullptr, Sym_compare* filter = nullptr,
                           int hash = Hash_not_computed);
    Sym_entry* lookup_local(const char* name, Sym_entry* start = nullptr, Sym_compare* filter = nullptr,
                            int hash = Hash_not_computed);

    Sym_entry* head = nullptr;
    Sym_entry* tail = nullptr;
    Sym_entry* current = nullptr;           // the insertion point
    std::vector<Start_scope*> scope_stack;  // open scopes, innermost last
};

class Symbol_table : public General_symbol_table {
    ZYRA_PERSISTENT(Symbol_table)
public:
    Symbol_table() = default;
    ~Symbol_table() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);
    static void write_ptr(Poly_write* w, const Symbol_table* table);
    static void read_ptr(Poly_read* r, Symbol_table*& table);

    using General_symbol_table::open_scope;
    // Objects declared with kind 0 get `kind` from here on (unless it is -1).
    Start_scope* open_scope(int kind, End_scope* continued, Sym_entry* second);

    // The visible symbol of a name: an object, type or unit wins over an
    // attribute declaration of the same name. The walk begins at `start`
    // (null: `current`).
    Vsymbol* lookup(const char* name, Sym_entry* start = nullptr);
    // The earlier symbol of the region that a new declaration clashes with.
    Vsymbol* find_local_clash(Vsymbol* symbol);
    // The symbol of that name and kind anywhere before `current`, closed
    // regions included.
    Vsymbol* find_of_kind(const char* name, int kind);
    Vsymbol* lookup_of_kind(const char* name, int kind);
    int uses_ieee(Sym_entry* start);

    // Adds a declaration at `current`; a clash in the region is error E52
    // (the symbol is added all the same), except that a deferred constant is
    // completed: then the new symbol is deleted and the earlier one returned.
    Vsymbol* add_symbol(Vsymbol* symbol, int no_check = 0);
    // The symbol of the same name when one is visible (the new one is then
    // deleted), else the new one, appended.
    Vsymbol* intern(Vsymbol* symbol);
    // Declares an object (the name is taken over); kind 0 is `default_kind`.
    Variable_symbol* declare_variable(char* name, int kind, Vsymbol* type, Expr_node* initial_value, int mode,
                                      int no_check, int signal_kind);
    // An object of bits indexed 0 TO width-1, placed directly after `after`;
    // no_check as for declare_variable.
    Array_variable* declare_bit_vector(const char* name, int width, int kind, int mode, Sym_entry* after,
                                       int no_check = 0);
    // The bits of an integer object ("<name>_IBV"), found in the object's
    // region or declared just before it; mapped like the object.
    Array_variable* integer_bit_vector(Variable_symbol* object);
    // The bit-vector companion "<name><suffix>" of an object, made the same
    // way; a negative width takes each object's integer bit width.
    Array_variable* companion_vector(Variable_symbol* object, const char* suffix, int width);

    void reset_simulation(Vsymbol* architecture);
    // Every object of the table loses its symbol-map number.
    void reset_symbol_numbers();
    // Makes a whole other table visible from here (the table is taken over).
    void add_table_use(const char* name, General_symbol_table* used);
    Vsymbol* find_package_member(const char* name);
    void offer_to_config_rules(Vsymbol* symbol);
    void apply_config_options();

    int32_t default_kind = 0;  // not persistent
    uint8_t primary = 0;
    uint8_t ieee_used = 0;
    Parent_type* primitive_package = nullptr;
    Object* config_rules = nullptr;  // the design's configuration rules, not owned

    // The standard symbols, in their persistent order; null when undeclared.
    Vsymbol* bit_type = nullptr;
    Vsymbol* bit_vector_type = nullptr;
    Vsymbol* x01z_type = nullptr;
    Vsymbol* std_ulogic_type = nullptr;
    Vsymbol* character_type = nullptr;
    Vsymbol* string_type = nullptr;
    Vsymbol* natural_type = nullptr;
    Variable_symbol* open_symbol = nullptr;
    Vsymbol* integer_type = nullptr;
    Vsymbol* boolean_type = nullptr;
    Vsymbol* aggregate_type = nullptr;
    Vsymbol* atomic_rtl_type = nullptr;
    Vsymbol* fileio_builtin_type = nullptr;
    Vsymbol* severity_level_type = nullptr;
    Variable_symbol* zero_constant = nullptr;
    Variable_symbol* one_constant = nullptr;

private:
    // The companions companion_vector made or found, by object and suffix;
    // not persistent.
    std::map<std::pair<const Variable_symbol*, std::string>, Array_variable*> companions;
};

// The first table read as the top of the design: the table to use where
// none is at hand.  Null before one is read.
Symbol_table* Primary_symbol_table();
void Set_primary_symbol_table(Symbol_table* table);

// The entries of a table from its head; with `outer_only`, regions are
// passed over whole, so that only entries of the outermost level come.
class Table_iterator {
public:
    Table_iterator(const General_symbol_table* table, int outer_only)
        : position_(table ? table->head : nullptr), outer_only_(outer_only) {}
    Sym_entry* next();

private:
    Sym_entry* position_;
    int outer_only_;
};

// The entries visible from a start entry, walking backwards: closed regions
// are passed over, continued regions are entered and left again.
class Visible_entry_iterator {
public:
    explicit Visible_entry_iterator(Sym_entry* start) : position_(start) {}
    Sym_entry* next();

private:
    Sym_entry* position_;
    Start_scope* remembered_ = nullptr;
    int first_ = 1;
};

// A table read from a design file keeps its scope marks consistent: every
// End_scope closes a Start_scope earlier in the same list and the two point
// at each other.  0 when the list breaks that.
int Scope_marks_consistent(const General_symbol_table* table);
