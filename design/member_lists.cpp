/*
 * Keeps groups of symbols whose members stay linked in the symbol table's list, between an open
 * and a close mark that the owner points to. Parent_type walks those entries directly or through
 * Member_iterator; Field_list adds an array for access by position, and Enumeration_type turns
 * expressions into positions in that array. Port_syms finds its port and generic lists among its
 * own members and keeps them once found. List and array are separate records, and append_member
 * extends both. declare_enumeration and add_port move the table's current entry while they build
 * and restore it at the end.
 */
#include "design/member_lists.h"

#include <cstring>
#include <ostream>
#include <string>

#include "design/array_types.h"
#include "design/expr_node.h"
#include "design/node_reading.h"
#include "design/sym_exprs.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "design/tree_node_list.h"
#include "design/variable_symbol.h"
#include "design/vsymbol_messages.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/text_utils.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"

Metaclass Parent_type::class_record;
Metaclass Field_list::class_record;
Metaclass Enumeration_type::class_record;
Metaclass Record_type::class_record;
Metaclass Port_syms::class_record;

namespace {

// Null matches null and nothing else: two unnamed members agree, a named and an unnamed one
// differ.
bool Same_text(const char* a, const char* b) { return a && b ? std::strcmp(a, b) == 0 : a == b; }

// The types of two members or lists agree: both absent, or the same base type.
bool Same_base(Vsymbol* a, Vsymbol* b) {
    if (!a || !b) return a == b;
    return a->base_type()->same_type(b->base_type());
}

// Links a symbol of an owner's region just before the region's close mark.
void Insert_before_close(Symbol_table* table, Sym_entry* close_mark, Vsymbol* symbol) {
    if (close_mark)
        table->insert_before(symbol, close_mark);
    else
        table->append(symbol);
    // The rules see the symbol after it is linked, whichever way it went in.
    if (table->config_rules) table->offer_to_config_rules(symbol);
}

}  // namespace

// ---- Member_iterator ----

Member_iterator::Member_iterator(Vsymbol* owner, int skip_nested) : skip_nested_(skip_nested) {
    // An object stands for its type, so a record variable yields the fields of its record type. An
    // owner that is neither leaves position_ null, and next() returns null at once.
    if (Variable_symbol* object = Cast_to<Variable_symbol>(owner)) owner = object->type;
    if (Parent_type* p = Cast_to<Parent_type>(owner)) {
        // Starts behind the open mark, so the mark is not visited. With no close mark the walk
        // runs to the end of the table's list.
        position_ = p->open_mark ? p->open_mark->next : nullptr;
        close_ = p->close_mark;
    }
}

Vsymbol* Member_iterator::next() {
    while (position_ && position_ != close_) {
        Sym_entry* e = position_;
        Start_scope* nested = skip_nested_ ? Cast_to<Start_scope>(e) : nullptr;
        // The step is taken before the entry is returned, so the caller may unlink the returned
        // symbol without losing the walk. A nested region is left behind its end entry: a, a
        // region holding x, then b yields a and b.
        position_ = nested && nested->end ? nested->end->next : e->next;
        if (nested) continue;
        if (Vsymbol* s = Cast_to<Vsymbol>(e)) return s;
    }
    return nullptr;
}

// ---- Parent_type ----

Parent_type::Parent_type(char* name, Sym_entry* open, Sym_entry* close, int kind, Vsymbol* type)
    : Vsymbol(name, kind ? kind : Kind_type, type), open_mark(open), close_mark(close) {}

void Parent_type::write_poly(Poly_write* w) const {
    Write_object_pointer(w, open_mark);
    Write_object_pointer(w, close_mark);
}

// The order must stay that of write_poly; swapped reads would exchange the two ends of the region.
void Parent_type::read_poly(Poly_read* r) {
    Read_object_pointer(r, open_mark);
    Read_object_pointer(r, close_mark);
}

std::ostream& Parent_type::print(std::ostream& os) const {
    Vsymbol::print(os) << "\nParent type of:\n";
    // Starts at the open mark and tests for the close mark after printing, so both marks show up
    // in the output, as blank entries when they have no name.
    for (Sym_entry* e = open_mark; e; e = e->next) {
        const char* n = e->name();
        os << '\t' << (n ? n : "") << "\n";
        if (e == close_mark) break;
    }
    return os;
}

// The index is a place in the table's list, nested regions counted, and can differ from
// member_index, which counts array members. With a, an unnamed entry and b between the marks, b
// gives 2.
Sym_entry* Parent_type::find_member(const char* name, int* index) {
    int i = 0;
    for (Sym_entry* e = open_mark ? open_mark->next : nullptr; e && e != close_mark; e = e->next, ++i) {
        const char* n = e->name();
        if (n && name && std::strcmp(n, name) == 0) {
            if (index) *index = i;
            return e;
        }
    }
    if (index) *index = i;
    return nullptr;
}

// Membership goes by identity, not by name. Entries of nested regions count, the two marks do not.
Sym_entry* Parent_type::is_member(Sym_entry* entry) {
    for (Sym_entry* e = open_mark ? open_mark->next : nullptr; e && e != close_mark; e = e->next)
        if (e == entry) return entry;
    return nullptr;
}

// Extends the table's list alone. The array of a Field_list stays as it was, which is why fields
// and ports go through append_member.
Vsymbol* Parent_type::add_member(Symbol_table* table, Vsymbol* symbol) {
    Insert_before_close(table, close_mark, symbol);
    return symbol;
}

void Parent_type::reset_members(int skip_nested, Handle_function* handler) {
    Member_iterator members(this, skip_nested);
    while (Vsymbol* m = members.next()) m->initialize(handler);
}

// A Sym_expr of exactly that class names a member; the values that follow
// it may be other symbol expressions (literals of enumerations).
static Vsymbol* Named_member(Tree_node* node) {
    return node && node->metaclass() == &Sym_expr::class_record ? static_cast<Sym_expr*>(node)->symbol : nullptr;
}

// One pass over the members serves the whole list, so names must come in member order. For members
// a, b, c and the list (b, 5), a is initialised on the way to b, b takes 5, and the last loop
// initialises c. A name not found ahead uses up the remaining members.
void Parent_type::take_member_values(Tree_node_list* values) {
    Member_iterator members(this, 1);
    Tree_node_iterator it(values);
    while (Tree_node* node = it.next()) {
        Vsymbol* named = Named_member(node);
        if (!named) continue;
        while (Vsymbol* m = members.next()) {
            if (m == named) {
                // The iterator itself is handed over, standing right behind the name, where the
                // member's values begin.
                m->take_constant_value(it);
                break;
            }
            m->initialize(nullptr);
        }
    }
    while (Vsymbol* m = members.next()) m->initialize(nullptr);
}

void Parent_type::collect_member_values(Tree_node_list* values) {
    Member_iterator members(this, 1);
    while (Vsymbol* m = members.next()) {
        // The name goes in first because the values must follow it; the length then tells whether
        // any came. From length 4, a lone name makes 5 and is removed again, while a name with two
        // values makes 7 and stays.
        long before = values->length();
        values->append(new Sym_expr(m, nullptr));
        m->push_constant_value(values);
        // A member without values leaves no name behind.
        if (values->length() == before + 1) Release_node(static_cast<Tree_node*>(values->nodes.remove_last()));
    }
}

// The scope is opened and closed empty just to obtain a pair of marks, which the type's
// constructor needs. The type symbol itself is added after them.
Vsymbol* Parent_type::declare_enumeration(Symbol_table* table, const char* name) {
    Sym_entry* saved = table->current;
    place_current_at_end(table);
    table->open_scope(nullptr, nullptr);
    Mark_sym_list *open, *close;
    table->close_scope_as_list(open, close);
    Vsymbol* enumeration = table->add_symbol(new Enumeration_type(Safe_strdup(name), open, close));
    table->current = saved;
    return enumeration;
}

void Parent_type::set_marks(Sym_entry* open, Sym_entry* close) {
    open_mark = open;
    close_mark = close;
}

void Parent_type::place_current_at_end(Symbol_table* table) {
    // Whatever is added next then falls inside the region; in an empty region this entry is the
    // open mark. Without a close mark current stays put. Restoring current is left to the caller.
    if (close_mark && close_mark->prev) table->current = close_mark->prev;
}

// ---- Field_list ----

Field_list::Field_list(char* name, Sym_entry* open, Sym_entry* close, int kind, Vsymbol* type)
    : Parent_type(name, open, close, kind, type), members(new Object_array) {
    // Only variables are taken over; other symbols between the marks stay out of the array. This
    // runs once, so later members must enter through append_member.
    Member_iterator it(this, 1);
    while (Vsymbol* s = it.next())
        if (Variable_symbol* v = Cast_to<Variable_symbol>(s)) members->append(v);
}

Field_list::~Field_list() { delete members; }

void Field_list::write_poly(Poly_write* w) const { Object_array::write_ptr(w, members); }

void Field_list::read_poly(Poly_read* r) { Read_owned_pointer(r, this, members); }

std::ostream& Field_list::print(std::ostream& os) const {
    Vsymbol::print(os) << "\nList of:\n";
    for (int i = 0; i < member_count(); ++i) {
        Variable_symbol* m = member(i);
        const char* n = m ? m->name() : nullptr;
        os << '\t' << (n ? n : "") << "\n";
    }
    return os;
}

// A default-constructed list has no array and counts as empty, so loops over the members need no
// null test.
int Field_list::member_count() const { return members ? static_cast<int>(members->count()) : 0; }

// Null means an index out of range or a member that is no Variable_symbol, which append_member
// accepts. Callers therefore test each result.
Variable_symbol* Field_list::member(int i) const {
    if (i < 0 || i >= member_count()) return nullptr;
    return Cast_to<Variable_symbol>((*members)[i]);
}

int Field_list::member_index(const char* name) const {
    for (int i = 0; i < member_count(); ++i) {
        Variable_symbol* m = member(i);
        if (m && name && Same_text(m->name(), name)) return i;
    }
    return -1;
}

Vsymbol* Field_list::append_member(Symbol_table* table, Vsymbol* symbol) {
    // List and array both grow at their end, which keeps their orders alike.
    Insert_before_close(table, close_mark, symbol);
    if (!members) members = new Object_array;
    members->append(symbol);
    return symbol;
}

int Field_list::value_count() { return member_count(); }

// Types agree by structure: own name, element type, count, then name and base type of the members
// in order. The same fields in another order make a different type.
int Field_list::same_type(Vsymbol* other) {
    if (other == this) return 1;
    Field_list* list = Cast_to<Field_list>(other);
    if (!list || !Same_base(type, list->type)) return 0;
    if (list->member_count() != member_count() || !Same_text(name(), list->name())) return 0;
    for (int i = 0; i < member_count(); ++i) {
        Variable_symbol *a = member(i), *b = list->member(i);
        if (!a || !b || !Same_base(a->type, b->type) || !Same_text(a->name(), b->name())) return 0;
    }
    return 1;
}

// ---- Enumeration_type ----

Enumeration_type::Enumeration_type(char* name, Sym_entry* open, Sym_entry* close)
    : Field_list(name, open, close, 0, nullptr) {
    // The base constructor has already filled the array. literal_of uses this link to recognise
    // the type's own literals.
    for (int i = 0; i < member_count(); ++i)
        if (Variable_symbol* literal = member(i)) literal->type = this;
}

// Bounds are positions: four literals give 0 to 3, none give 0 to -1. They are set even when the
// dimension is not 1 and the result is -1.
int Enumeration_type::range(int& left, int& right, int dimension) {
    left = 0;
    right = member_count() - 1;
    return dimension == 1 ? 1 : -1;
}

// Literal types are not compared: they point back at the enumeration, and Same_base would call
// this method again without end.
int Enumeration_type::same_type(Vsymbol* other) {
    if (other == this) return 1;
    Enumeration_type* e = Cast_to<Enumeration_type>(other);
    if (!e || e->member_count() != member_count() || !Same_text(name(), e->name())) return 0;
    for (int i = 0; i < member_count(); ++i) {
        Variable_symbol *a = member(i), *b = e->member(i);
        if (!a || !b || !Same_text(a->name(), b->name())) return 0;
    }
    return 1;
}

// Works on a folded clone, so the caller's expression stays unchanged. Names, characters and
// digits become text that is looked up among the literals. On failure value is left alone, E77 is
// reported and the result is 0.
int Enumeration_type::static_value(Expr_node* expr, int& value, int already_evaluated) {
    // Without an expression, value is itself the position and is checked against the literal
    // count.
    if (!expr) return already_evaluated && value >= 0 && value < member_count();
    Expr_node* copy = expr->clone();
    Expr_node* folded = copy->evaluate(nullptr, 0);
    std::string look;
    bool named = false;
    int result = 0;
    if (Char_literal_expr* ch = Cast_to<Char_literal_expr>(folded)) {
        // In the character type the character's code is the position, so no name is searched.
        if (code == Code_character) {
            value = ch->character;
            result = 1;
        } else {
            char quoted[4];
            // A quoted character and its NUL take four bytes. look keeps a copy, as the buffer
            // ends with this block.
            look = ch->quoted_text(quoted);
            named = true;
        }
    } else if (Variable_symbol* v = folded->named_variable()) {
        // A constant may be defined by a literal; the name of that literal is then the one to
        // search, with the variable's own name as fallback.
        Variable_symbol* designated = v->value ? v->value->target_variable(0, nullptr) : nullptr;
        const char* n = designated && designated->name() ? designated->name() : v->name();
        if (n) {
            look = n;
            named = true;
        }
    } else {
        int digit;
        // An integer is read as a character literal, not as a position: among 'X', '0', '1' the
        // value 1 becomes '1' and gives position 2. Numbers above 9 have no such form.
        if (folded->int_value(&digit) && digit >= 0 && digit <= 9) {
            look = std::string("'") + static_cast<char>('0' + digit) + "'";
            named = true;
        }
    }
    if (!result && named) {
        int position = member_index(look.c_str());
        if (position >= 0) {
            value = position;
            result = 1;
        } else if (code == Code_boolean) {
            // A boolean whose name is not among the literals may still fold to a bit, and 0 or 1
            // is then the position.
            int bit = folded->bit_value();
            if (bit == 0 || bit == 1) {
                value = bit;
                result = 1;
            }
        }
    }
    if (!result) {
        if (!named) {
            char text[80];
            expr->to_text(text, sizeof text);
            look = text;
        }
        const char* n = name();
        Tree_node::error(expr, Vsymbol_E77, VSYMBOL_E77_TEXT, look.c_str(), n ? n : "");
    }
    // evaluate may return the clone itself; the test keeps one node from being released twice.
    if (folded != copy) folded->release();
    copy->release();
    return result;
}

Variable_symbol* Enumeration_type::literal_of(Expr_node* expr) {
    if (!expr) return nullptr;
    Variable_symbol* v = expr->target_variable(-1, nullptr);
    // Any other variable is matched by name below, so a literal of the same name from another
    // enumeration leads to this type's own one.
    if (v && v->type == this && v->kind == Kind_enum_literal) return v;
    char quoted[4];
    const char* text = nullptr;
    if (v)
        text = v->name();
    else if (Char_literal_expr* ch = Cast_to<Char_literal_expr>(expr))
        text = ch->quoted_text(quoted);
    return text ? Cast_to<Variable_symbol>(find_member(text, nullptr)) : nullptr;
}

// ---- Port_syms ----

Port_syms::Port_syms(char* name, Sym_entry* open, Sym_entry* close, int kind)
    : Parent_type(name, open, close, kind, nullptr) {
    // Without both marks there is no region to search; add_port and set_region name the lists once
    // there is one.
    if (open && close) name_lists();
}

void Port_syms::write_poly(Poly_write* w) const {
    Write_object_pointer(w, port_list_member);
    Write_object_pointer(w, generic_list_member);
}

void Port_syms::read_poly(Poly_read* r) {
    Read_object_pointer(r, port_list_member);
    Read_object_pointer(r, generic_list_member);
}

Field_list* Port_syms::list_of_kind(Field_list*& kept, int kind) {
    // kept is the owner's own field, so a list found once needs no second walk. A miss is not
    // recorded, and a list declared later is still found.
    if (kept) return kept;
    if (!open_mark || !close_mark) return nullptr;
    Member_iterator members(this, 1);
    while (Vsymbol* m = members.next())
        if (m->kind == kind)
            if (Field_list* list = Cast_to<Field_list>(m)) return kept = list;
    return nullptr;
}

Field_list* Port_syms::port_list() { return list_of_kind(port_list_member, Kind_port_list); }

Field_list* Port_syms::generic_list() { return list_of_kind(generic_list_member, Kind_generic_list); }

Field_list* Port_syms::port_list_with_own_length() {
    Field_list* ports = port_list();
    for (int i = 0; ports && i < ports->member_count(); ++i) {
        Variable_symbol* port = ports->member(i);
        Vsymbol* t = port ? port->type : nullptr;
        while (t && t->kind == Kind_subtype && t->type) t = t->type;
        Array_type* array = t ? t->as_array_type() : nullptr;
        if (array && array->own_length) return ports;
    }
    return nullptr;
}

// A list that has a name keeps it, so repeated calls change nothing.
void Port_syms::name_lists() {
    const char* owner = name();
    std::string o = owner ? owner : "";
    if (Field_list* ports = port_list())
        if (!ports->name()) ports->set_name(Safe_strdup(("'" + o + "' port list").c_str()));
    if (Field_list* generics = generic_list())
        if (!generics->name()) generics->set_name(Safe_strdup(("'" + o + "' generic list").c_str()));
}

// For an owner without a region two scopes are nested: the outer gives the owner's marks, the
// inner the marks around the new port.
Vsymbol* Port_syms::add_port(Symbol_table* table, Vsymbol* port) {
    if (Field_list* ports = port_list()) return ports->append_member(table, port);
    Sym_entry* saved = table->current;
    bool had_marks = open_mark && close_mark;
    // A new port list goes at the end of an existing region, or into a
    // region made for the owner right after it.
    if (had_marks) {
        place_current_at_end(table);
    } else {
        table->current = this;
        table->open_scope(nullptr, nullptr);
    }
    table->open_scope(nullptr, nullptr);
    Vsymbol* added = table->add_symbol(port);
    Mark_sym_list *open, *close;
    table->close_scope_as_list(open, close);
    // Made after the port is linked, since the constructor collects what it finds between the
    // marks. The list symbol then goes behind its own members.
    Field_list* ports = new Field_list(nullptr, open, close, Kind_port_list, nullptr);
    table->append(ports);
    port_list_member = ports;
    if (!had_marks) {
        Start_scope* start;
        End_scope* end;
        // Closed after the list is appended, so that the list lies within the owner's marks.
        table->close_scope(start, end);
        set_marks(start, end);
    }
    name_lists();
    table->current = saved;
    return added;
}

void Port_syms::set_region(Symbol_table*, Sym_entry* open, Sym_entry* close) {
    // The marks go first because name_lists searches between them.
    set_marks(open, close);
    name_lists();
    // Marking "part_name" ports and applying "pin_numbers" belong to the
    // pin-number parser; no operation of a run sets a region.
}
