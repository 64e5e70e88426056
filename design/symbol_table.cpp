/*
 * Keeps a design's symbols in one owned, doubly linked list, where start and end marks bracket the
 * scopes and a cursor, current, says where new entries go and where lookups begin. Opening a scope
 * puts a mark in the list and on scope_stack; closing pops it and ties the two marks together,
 * which lets the iterators jump over or into whole regions. Declarations check for a clash near
 * the cursor and then append, so moving the cursor changes both what is found and where symbols
 * land. Reading a stored table rebuilds the list in order and leaves the cursor on its last entry.
 */
#include "design/symbol_table.h"

#include <cstring>
#include <ostream>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "design/array_types.h"
#include "design/composite_variables.h"
#include "design/config_patterns.h"
#include "design/expr_node.h"
#include "design/member_lists.h"
#include "design/node_reading.h"
#include "design/range_types.h"
#include "design/source_position.h"
#include "design/tokens.h"
#include "design/tree_node.h"
#include "design/use_clauses.h"
#include "design/variable_symbol.h"
#include "design/vsymbol.h"
#include "design/vsymbol_messages.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/hash.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_utils.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"
#include "foundation/store/source_names.h"

Metaclass General_symbol_table::class_record;
Metaclass Symbol_table::class_record;

namespace {

// Process-wide state: the first primary table read claims the slot if it is empty, and that
// table's destructor clears it again.
struct Table_state {
    Symbol_table* primary = nullptr;
};
Table_state tables;

}  // namespace

Symbol_table* Primary_symbol_table() { return tables.primary; }
void Set_primary_symbol_table(Symbol_table* table) { tables.primary = table; }

// Kind 0 accepts every candidate; any other kind demands a Vsymbol of exactly that kind.
int Token_compare::accept(Sym_named_entry* candidate) {
    if (kind == 0) return 1;
    Vsymbol* s = Cast_to<Vsymbol>(candidate);
    return s && s->kind == kind;
}

// ---- General_symbol_table: the list ----

General_symbol_table::~General_symbol_table() {
    // The list and stack are emptied before the entries go, so code reached from an entry's
    // destructor meets an empty table rather than a half-freed one.
    scope_stack.clear();
    Sym_entry* e = head;
    head = tail = current = nullptr;
    while (e) {
        Sym_entry* next = e->next;
        delete e;
        e = next;
    }
}

// Inserts at the cursor, which need not be the end: with A B C and the cursor on A, appending X
// gives A X B C and moves the cursor to X. A null cursor on a non-empty list means before the
// head.
void General_symbol_table::append(Sym_entry* entry) {
    if (!head) {
        entry->prev = entry->next = nullptr;
        head = tail = entry;
    } else if (!current) {
        insert_before(entry, head);
    } else {
        insert_after(entry, current);
    }
    current = entry;
}

// Both inserts overwrite the entry's links and leave the cursor alone, so the entry must not be in
// a list already and the neighbour must be in this one.
void General_symbol_table::insert_after(Sym_entry* entry, Sym_entry* after) {
    entry->prev = after;
    entry->next = after->next;
    if (after->next)
        after->next->prev = entry;
    else
        tail = entry;
    after->next = entry;
}

void General_symbol_table::insert_before(Sym_entry* entry, Sym_entry* before) {
    if (before->prev) return insert_after(entry, before->prev);
    entry->prev = nullptr;
    entry->next = before;
    before->prev = entry;
    head = entry;
}

// Walks back to the first entry of whatever list holds this one, so the cost grows with the
// entry's position. An unlinked entry is its own first entry and differs from head.
int General_symbol_table::holds(const Sym_entry* entry) const {
    if (!entry) return 0;
    const Sym_entry* e = entry;
    while (e->prev) e = e->prev;
    return e == head;
}

// Takes the entry out without deleting it, so the caller owns it afterwards. A cursor on the entry
// steps back to its predecessor, or to null if it was the head, which append reads as before the
// head. The scope stack is not touched: a start mark must be popped separately.
void General_symbol_table::unlink(Sym_entry* entry) {
    if (!holds(entry)) return;
    if (current == entry) current = entry->prev;
    if (entry->prev)
        entry->prev->next = entry->next;
    else
        head = entry->next;
    if (entry->next)
        entry->next->prev = entry->prev;
    else
        tail = entry->prev;
    entry->prev = entry->next = nullptr;
}

// The list owns the mark; the stack just borrows the pointer until the scope is closed.
Start_scope* General_symbol_table::open_scope(End_scope* continued, Sym_entry* second) {
    Start_scope* s = new Start_scope(continued, second);
    append(s);
    scope_stack.push_back(s);
    return s;
}

// The innermost open scope, taken off the stack; fatal without one.
static Start_scope* Pop_scope(std::vector<Start_scope*>& stack) {
    if (stack.empty()) Fatal(Table_E12, TABLE_E12_TEXT);
    Start_scope* s = stack.back();
    stack.pop_back();
    return s;
}

// The end mark goes in at the cursor, so the cursor must stand behind the start mark for the pair
// to be in order. Both pointers are set because the iterators follow start to end and end to
// start.
void General_symbol_table::close_scope(Start_scope*& start, End_scope*& end) {
    start = Pop_scope(scope_stack);
    end = new End_scope(start);
    start->end = end;
    append(end);
}

End_scope* General_symbol_table::close_scope_simple() {
    Start_scope* start;
    End_scope* end;
    close_scope(start, end);
    return end;
}

// Turns the innermost scope into a marked list. With S a b and the cursor on b, the steps give S a
// b C, then S O a b C, then O a b C. The open mark must go in before S is unlinked, since S is
// what fixes its place.
void General_symbol_table::close_scope_as_list(Mark_sym_list*& open_mark, Mark_sym_list*& close_mark) {
    Start_scope* start = Pop_scope(scope_stack);
    close_mark = new Mark_sym_list;
    append(close_mark);
    open_mark = new Mark_sym_list;
    insert_after(open_mark, start);
    unlink(start);
    delete start;
}

// Popping and pushing back reuses the fatal check for an empty stack.
void General_symbol_table::set_continued_region(End_scope* region) {
    Start_scope* s = Pop_scope(scope_stack);
    s->continued = region;
    scope_stack.push_back(s);
}

Start_scope* General_symbol_table::innermost_scope() const {
    return scope_stack.empty() ? nullptr : scope_stack.back();
}

// A null start means the cursor. This and lookup_local differ in the 0 or 1 they pass to
// Search_symbols.
Sym_entry* General_symbol_table::lookup_from(const char* name, Sym_entry* start, Sym_compare* filter, int hash) {
    if (!name) return nullptr;
    return Search_symbols(start ? start : current, name, 0, filter, hash, nullptr);
}

Sym_entry* General_symbol_table::lookup_local(const char* name, Sym_entry* start, Sym_compare* filter, int hash) {
    if (!name) return nullptr;
    return Search_symbols(start ? start : current, name, 1, filter, hash, nullptr);
}

// Depth rises before a start mark is printed and falls after an end mark, so both marks are
// indented like the scope's contents. Surplus end marks cannot take it below zero.
std::ostream& General_symbol_table::print(std::ostream& os) const {
    int depth = 0;
    for (Sym_entry* e = head; e; e = e->next) {
        if (Cast_to<Start_scope>(e)) ++depth;
        for (int i = 0; i < depth; ++i) os << '\t';
        e->print(os) << "\n";
        if (Cast_to<End_scope>(e) && depth > 0) --depth;
    }
    return os;
}

int General_symbol_table::memory_size() const {
    int size = 0;
    for (Sym_entry* e = head; e; e = e->next) size += e->memory_size();
    return size;
}

// ---- persistent form ----

void General_symbol_table::write_poly(Poly_write* w) const {
    for (Sym_entry* e = head; e; e = e->next) w->write_object(e);
    // The null tag ends the list; read_poly stops at the null object it yields.
    w->write_byte(Tag_null);
}

void General_symbol_table::read_poly(Poly_read* r) {
    Log_memory("Before reading in symbol table");
    // The list is rebuilt from nothing and entries already held are not deleted, so the table must
    // be empty beforehand.
    head = tail = current = nullptr;
    scope_stack.clear();
    int count = 0;
    std::unordered_set<const Sym_entry*> seen;
    for (;;) {
        Object* object = nullptr;
        Read_local_object(r, object);
        if (!object) break;
        if (Poly_read::is_pending(object)) Fatal(Table_E33, TABLE_E33_TEXT);
        // The first entry has null links while it is alone in the list, so a repeat of it shows up
        // by comparison with head, not by its links.
        Sym_entry* entry = Cast_to<Sym_entry>(object);
        // An entry belongs to one place in one list.
        if (!entry || entry->prev || entry->next || entry == head || !seen.insert(entry).second) Refuse_design_file();
        entry->prev = tail;
        if (tail)
            tail->next = entry;
        else
            head = entry;
        tail = entry;
        Note_owned_object(this, entry);
        ++count;
    }
    // With the cursor on the last entry, lookups start behind everything read and new symbols
    // follow it. Scopes stored without an end are not put back on the stack.
    current = tail;
    Note_read_table(this);
    Log_memory("After reading in %d symbols", count);
}

void General_symbol_table::write_ptr(Poly_write* w, const General_symbol_table* table) {
    Write_object_pointer(w, table);
}
void General_symbol_table::read_ptr(Poly_read* r, General_symbol_table*& table) { Read_object_pointer(r, table); }

// Numbers the entries by position, then checks that the marks of each closed scope point at each
// other and stand in order. In S a E the numbers are 0, 1, 2, and E passes because S is at 0 and
// points back. A partner is looked up in the map before it is dereferenced, so a pointer out of
// the list is not followed. A start without an end is a scope still open and passes.
int Scope_marks_consistent(const General_symbol_table* table) {
    std::unordered_map<const Sym_entry*, long> position;
    long n = 0;
    for (const Sym_entry* e = table->head; e; e = e->next) position[e] = n++;
    for (const Sym_entry* e = table->head; e; e = e->next) {
        long here = position[e];
        if (const End_scope* end = Cast_to<End_scope>(e)) {
            auto at = position.find(end->start);
            if (!end->start || at == position.end() || at->second >= here || end->start->end != end) return 0;
        } else if (const Start_scope* start = Cast_to<Start_scope>(e)) {
            if (!start->end) continue;
            auto at = position.find(start->end);
            if (at == position.end() || at->second <= here || start->end->start != start) return 0;
        }
    }
    return 1;
}

// ---- Symbol_table ----

Symbol_table::~Symbol_table() {
    // Otherwise Primary_symbol_table() would return a deleted table.
    if (tables.primary == this) tables.primary = nullptr;
}

void Symbol_table::write_poly(Poly_write* w) const {
    w->write_byte(primary);
    w->write_object(The_design_sources().names);
    w->write_byte(ieee_used);
    Write_object_pointer(w, primitive_package);
    Write_object_pointer(w, config_rules);
    // This order is the stored format: read_poly reads the same pointers one by one, so a change
    // here needs the same change there.
    const Vsymbol* cached[] = {
        bit_type,       bit_vector_type, x01z_type,           std_ulogic_type,     character_type,
        string_type,    natural_type,    open_symbol,         integer_type,        boolean_type,
        aggregate_type, atomic_rtl_type, fileio_builtin_type, severity_level_type, zero_constant,
        one_constant};
    for (const Vsymbol* s : cached) Write_object_pointer(w, s);
}

void Symbol_table::read_poly(Poly_read* r) {
    primary = static_cast<uint8_t>(r->read_byte());
    Design_sources& sources = The_design_sources();
    // The offset must be taken before the names are read below, because that read replaces
    // sources.names. With 40 names known, file_offset becomes 40.
    if (primary) {
        // Nodes of this unit index the names after those already known.
        if (sources.names) sources.file_offset = sources.names->count();
        if (!tables.primary) tables.primary = this;
    }
    Memory_tracking_off();
    Object* names = nullptr;
    Read_local_object(r, names);
    Memory_tracking_on();
    // A null object leaves the present names in place.
    if (names) {
        Source_names* read = Cast_to<Source_names>(names);
        if (!read) Refuse_design_file();
        sources.names = read;
    }
    ieee_used = static_cast<uint8_t>(r->read_byte());
    Read_object_pointer(r, primitive_package);
    Read_object_pointer(r, config_rules);
    Read_object_pointer(r, bit_type);
    Read_object_pointer(r, bit_vector_type);
    Read_object_pointer(r, x01z_type);
    Read_object_pointer(r, std_ulogic_type);
    Read_object_pointer(r, character_type);
    Read_object_pointer(r, string_type);
    Read_object_pointer(r, natural_type);
    Read_object_pointer(r, open_symbol);
    Read_object_pointer(r, integer_type);
    Read_object_pointer(r, boolean_type);
    Read_object_pointer(r, aggregate_type);
    Read_object_pointer(r, atomic_rtl_type);
    Read_object_pointer(r, fileio_builtin_type);
    Read_object_pointer(r, severity_level_type);
    Read_object_pointer(r, zero_constant);
    Read_object_pointer(r, one_constant);
    // default_kind is not stored; it stays 0 until a scope is opened with a kind.
    default_kind = 0;
}

void Symbol_table::write_ptr(Poly_write* w, const Symbol_table* table) { Write_object_pointer(w, table); }
void Symbol_table::read_ptr(Poly_read* r, Symbol_table*& table) { Read_object_pointer(r, table); }

// Kind -1 keeps the present default; any other kind becomes what declare_variable uses for symbols
// declared without one.
Start_scope* Symbol_table::open_scope(int kind, End_scope* continued, Sym_entry* second) {
    if (kind != -1) default_kind = kind;
    return General_symbol_table::open_scope(continued, second);
}

// ---- lookups ----

Vsymbol* Symbol_table::lookup(const char* name, Sym_entry* start) {
    // Prefers any other symbol to an attribute declaration: an attribute hit is remembered and the
    // search goes on before it. If nothing but attributes turn up, the last one met, farthest from
    // the start, is returned.
    if (!name) return nullptr;
    int hash = static_cast<int>(Name_hash(name));
    Vsymbol* remembered = nullptr;
    std::unordered_set<const Sym_entry*> met;
    for (;;) {
        Sym_entry* found = lookup_from(name, start, nullptr, hash);
        // A damaged table can lead back to a result already met.
        if (!found || !met.insert(found).second) break;
        if (Vsymbol* s = Cast_to<Vsymbol>(found)) {
            remembered = s;
            if (s->kind != Kind_attribute) return s;
        }
        // Passing null as start would begin again at the cursor, so the search must end here.
        if (!found->prev) break;
        start = found->prev;
    }
    return remembered;
}

// Searches on past same-named entries that do not clash. A new signal "a" passes over an attribute
// "a" but clashes with a constant "a"; two attributes clash because their kinds are equal.
Vsymbol* Symbol_table::find_local_clash(Vsymbol* symbol) {
    const char* name = symbol ? symbol->name() : nullptr;
    if (!name) return nullptr;
    int hash = static_cast<int>(Name_hash(name));
    std::unordered_set<const Sym_entry*> met;
    Sym_entry* start = nullptr;
    for (;;) {
        Sym_entry* found = lookup_local(name, start, nullptr, hash);
        if (!found || !met.insert(found).second) return nullptr;
        // Attribute declarations clash only with attribute declarations.
        if (Vsymbol* s = Cast_to<Vsymbol>(found))
            if (s->kind == symbol->kind || (s->kind != Kind_attribute && symbol->kind != Kind_attribute)) return s;
        if (!found->prev) return nullptr;
        start = found->prev;
    }
}

// Asks each entry back from the cursor in turn, without jumping over closed scopes. The kind is
// tested after the match, whereas lookup_of_kind hands it to the search as a filter.
Vsymbol* Symbol_table::find_of_kind(const char* name, int kind) {
    if (!name) return nullptr;
    int hash = static_cast<int>(Name_hash(name));
    for (Sym_entry* e = current; e; e = e->prev) {
        Sym_entry* ignored = nullptr;
        Vsymbol* s = Cast_to<Vsymbol>(e->match(name, 0, ignored, nullptr, hash));
        if (s && s->kind == kind) return s;
    }
    return nullptr;
}

Vsymbol* Symbol_table::lookup_of_kind(const char* name, int kind) {
    Token_compare filter(kind);
    return Cast_to<Vsymbol>(lookup_from(name, nullptr, &filter));
}

// A positive answer is kept and then holds for any start; a negative one is worked out again on
// each call, since the library may be declared later.
int Symbol_table::uses_ieee(Sym_entry* start) {
    if (ieee_used) return 1;
    Vsymbol* s = Cast_to<Vsymbol>(lookup_local("ieee", start));
    ieee_used = s && s->kind == Kind_library;
    return ieee_used;
}

// ---- adding symbols ----

Vsymbol* Symbol_table::add_symbol(Vsymbol* symbol, int no_check) {
    // Callers must go on with the returned pointer: when a deferred constant is completed, the
    // symbol passed in is deleted and the earlier one returned.
    Vsymbol* clash = no_check ? nullptr : find_local_clash(symbol);
    if (clash) {
        // The full declaration of a deferred constant completes it.
        Variable_symbol* earlier = Cast_to<Variable_symbol>(clash);
        Variable_symbol* later = Cast_to<Variable_symbol>(symbol);
        if (symbol->kind == Kind_constant && earlier && later && !earlier->initial_value && later->initial_value) {
            // Acquired for the earlier constant before the later one is deleted, so the value does
            // not depend on the deleted symbol's hold on it.
            later->initial_value->acquire();
            earlier->initial_value = later->initial_value;
            delete symbol;
            return earlier;
        }
        // Two clashes are let through without a message: with an earlier component, and of a new
        // architecture. A reported symbol is appended all the same.
        if (clash->kind != Kind_component && symbol->kind != Kind_architecture) {
            const char* n = symbol->name();
            Tree_node::error(nullptr, Table_E52, TABLE_E52_TEXT, n ? n : "");
        }
    }
    append(symbol);
    if (config_rules) offer_to_config_rules(symbol);
    return symbol;
}

// Keeps one symbol per name: if the name is already visible, the argument is deleted and the
// existing symbol returned, so use the result alone. A symbol without a name finds nothing and is
// appended.
Vsymbol* Symbol_table::intern(Vsymbol* symbol) {
    Vsymbol* found = Cast_to<Vsymbol>(lookup_from(symbol->name()));
    if (!found) {
        append(symbol);
        return symbol;
    }
    if (found != symbol) delete symbol;
    return found;
}

Variable_symbol* Symbol_table::declare_variable(char* name, int kind, Vsymbol* type, Expr_node* initial_value, int mode,
                                                int no_check, int signal_kind) {
    // A signal declared while the default kind is port becomes a port.
    if (kind == 0 || (kind == Kind_signal && default_kind == Kind_port)) kind = default_kind;
    // Taken from the type as given, before subtypes are stripped, so a subtype's own resolution is
    // kept. The stripped base merely selects the class of object; the object gets the original
    // type. The step limit ends a circular subtype chain.
    Vsymbol* resolution = type ? type->resolution : nullptr;
    Vsymbol* base = type;
    for (int steps = 0; base && base->kind == Kind_subtype && base->type && steps < 1000; ++steps) base = base->type;
    Variable_symbol* object;
    if (Cast_to<Array_type>(base)) {
        object = Array_variable::declare(this, name, kind, type, initial_value, mode, no_check, signal_kind);
    } else if (Cast_to<Record_type>(base)) {
        object = Record_variable::declare(this, name, kind, type, initial_value, mode, no_check, signal_kind);
    } else {
        object = new Variable_symbol(name, kind, type, initial_value, mode, signal_kind);
        // The result may be an earlier constant that this declaration completed, not the new
        // object.
        object = Cast_to<Variable_symbol>(add_symbol(object, no_check));
    }
    if (!object) return nullptr;
    object->resolution = resolution;
    if (kind == Kind_variable) object->flags &= static_cast<uint16_t>(~(Var_no_initial_value | Var_state_candidate));
    return object;
}

Array_variable* Symbol_table::declare_bit_vector(const char* name, int width, int kind, int mode, Sym_entry* after,
                                                 int no_check) {
    // The index runs from 0 to width - 1, so width 8 gives 0 to 7. Interning lets vectors of equal
    // shape share their types.
    Vsymbol* index_range = intern(new Range_type(0, Direction_to, width - 1, integer_type));
    Vsymbol* index = integer_type ? integer_type->constrain(this, index_range) : index_range;
    Vsymbol* array = intern(new Array_type(nullptr, index, bit_type, this, 0, nullptr));
    // The cursor is moved so that the object lands right behind `after`, and restored so that
    // later declarations continue where they were. The types above are interned first, at the
    // caller's cursor.
    Sym_entry* saved = current;
    current = after;
    Variable_symbol* object = declare_variable(Safe_strdup(name), kind, array, nullptr, mode, no_check, 0);
    current = saved;
    return Cast_to<Array_variable>(object);
}

// Width -1 makes companion_vector take the object's own integer width; for "count" the vector is
// named "count_IBV".
Array_variable* Symbol_table::integer_bit_vector(Variable_symbol* object) {
    return companion_vector(object, "_IBV", -1);
}

Array_variable* Symbol_table::companion_vector(Variable_symbol* object, const char* suffix, int width) {
    if (!object) return nullptr;
    std::string name = std::string(object->name() ? object->name() : "") + suffix;
    // An element ("m(5)") lives in its array's element region, which holds
    // the elements and the companions made here alone: its companion is
    // the one made for it, if any, and no walk of the region (a walk for
    // every element of a large array grew with its square) can find
    // another or a clash.
    size_t own = name.size() - std::strlen(suffix);
    // For "m(5)_IBV" with suffix "_IBV", own is 4 and name[3] is ')', so this is an element.
    bool element = own > 0 && name[own - 1] == ')';
    // The key has no width: once a companion is recorded, a later call with another width gets the
    // same vector.
    auto known = companions.find({object, suffix});
    Array_variable* vector = known != companions.end() ? known->second : nullptr;
    // The search starts at the object and runs backwards. A new companion is placed after
    // object->prev, hence directly before the object, where this search would meet it.
    if (!vector && !element) vector = Cast_to<Array_variable>(lookup_local(name.c_str(), object));
    if (!vector)
        vector = declare_bit_vector(name.c_str(), width < 0 ? object->integer_bit_width() : width, object->kind,
                                    object->mode_token(), object->prev, element);
    if (!vector) return nullptr;
    companions[{object, suffix}] = vector;
    // Flags are brought up to date on each call, for known companions too. Var_assigned is passed
    // on but not cleared.
    if (object->flags & Var_no_initial_value)
        vector->flags |= Var_no_initial_value;
    else
        vector->flags &= static_cast<uint16_t>(~(Var_no_initial_value | Var_state_candidate));
    if (object->flags & Var_assigned) vector->flags |= Var_assigned;
    // Mirrors the mapping on the vectors: if a maps to b, a_IBV is mapped to b_IBV, which the
    // recursive call makes if needed.
    Variable_symbol* target = object->final_mapped_to();
    // A circular chain ends at the object itself: nothing to follow.
    if (target && target != object)
        if (Array_variable* mapped = companion_vector(target, suffix, width)) vector->set_mapped_to(mapped, 0);
    return vector;
}

// ---- other operations ----

void Symbol_table::reset_simulation(Vsymbol* architecture) {
    // Members of the architecture and its entity are reset through their parents; the loop below
    // reaches just the entries of this list.
    if (Parent_type* arch = Cast_to<Parent_type>(architecture)) {
        arch->reset_members(0, nullptr);
        if (Parent_type* entity = Cast_to<Parent_type>(arch->type)) entity->reset_members(0, nullptr);
    }
    for (Sym_entry* e = head; e; e = e->next)
        if (Variable_symbol* v = Cast_to<Variable_symbol>(e))
            if (v->transactions) v->transactions->clear(1);
}

// With map_index at -1, Symbol_map::get_index takes a variable as unnumbered and appends it, even
// to a map that already holds it. Start a new map after this call.
void Symbol_table::reset_symbol_numbers() {
    for (Sym_entry* e = head; e; e = e->next)
        if (Variable_symbol* v = Cast_to<Variable_symbol>(e)) v->map_index = -1;
}

void Symbol_table::add_table_use(const char* name, General_symbol_table* used) {
    append(new Use_sym_table(Safe_strdup(name), used));
    Symbol_table* other = Cast_to<Symbol_table>(used);
    // The first used table with a primitive package supplies it. A later one replaces it if the
    // present package gives anything but -1 for "atomic_rtl".
    if (!other || !other->primitive_package) return;
    if (!primitive_package || primitive_package->attribute_int("atomic_rtl") != -1)
        primitive_package = other->primitive_package;
}

Vsymbol* Symbol_table::find_package_member(const char* name) {
    return primitive_package ? Cast_to<Vsymbol>(primitive_package->find_member(name, nullptr)) : nullptr;
}

// Configuration rules give matching symbols their attributes and carry
// option words; a table without rules has nothing to do here.
void Symbol_table::offer_to_config_rules(Vsymbol* symbol) {
    if (Config_patterns* rules = Cast_to<Config_patterns>(config_rules)) rules->apply_rules(symbol);
}

void Symbol_table::apply_config_options() {
    if (Config_patterns* rules = Cast_to<Config_patterns>(config_rules)) rules->apply_options();
}

// ---- iterators ----

Sym_entry* Table_iterator::next() {
    // Skips closed scopes whole: a S b E c yields a and c. A scope without an end cannot be
    // skipped, so its contents are visited.
    if (outer_only_) {
        while (Start_scope* s = Cast_to<Start_scope>(position_)) position_ = s->end ? s->end->next : s->next;
    }
    // The position moves on before the entry is returned, so the caller may unlink or delete that
    // entry.
    Sym_entry* e = position_;
    if (e) position_ = e->next;
    return e;
}

Sym_entry* Visible_entry_iterator::next() {
    // The first call returns the starting entry itself, even if it is a scope mark; later calls
    // skip marks.
    if (first_) {
        first_ = 0;
        return position_;
    }
    // Continued regions that lead back into each other mean a damaged table.
    for (long steps = 0; position_; ++steps) {
        // Steps are counted anew on each call, and a closed region costs one step however many
        // entries it holds.
        if (steps > 1000000) Fatal(Vsymbol_E13, VSYMBOL_E13_TEXT);
        position_ = position_->prev;
        if (!position_) return nullptr;
        if (End_scope* end = Cast_to<End_scope>(position_)) {
            // Jump before the region's start; the step to prev comes next.
            position_ = end->start ? static_cast<Sym_entry*>(end->start) : end;
            continue;
        }
        if (Start_scope* s = Cast_to<Start_scope>(position_)) {
            if (s->continued) {
                // The continued region is visited before what precedes this scope. In p S1 a E1 q
                // S2 b, with S2 continuing E1, a walk from b yields b, a, q, p: at S1 it returns
                // to S2 and goes on from there.
                remembered_ = s;
                Sym_entry* last = s->continued;
                // Regions whose last entry opens another continued region.
                for (long hops = 0; last; ++hops) {
                    if (hops > 1000000) Fatal(Vsymbol_E13, VSYMBOL_E13_TEXT);
                    // An end mark directly behind its start closes an empty region. Following its
                    // continuation here keeps remembered_ at the outer mark, where the main loop
                    // would replace it with the inner one.
                    Start_scope* inner = Cast_to<Start_scope>(last->prev);
                    if (!inner || !inner->continued) break;
                    last = inner->continued;
                }
                // `last` is an End_scope; its prev is the region's last entry.
                position_ = last;
                continue;
            }
            // The start of the continued region is reached, so the walk resumes before the scope
            // that continued it. The mark is forgotten, or the next start mark would lead back
            // here.
            if (remembered_) {
                position_ = remembered_;
                remembered_ = nullptr;
            }
            continue;
        }
        return position_;
    }
    return nullptr;
}
