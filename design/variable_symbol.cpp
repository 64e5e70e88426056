/*
 * Implements the objects of a design: their value, mapping, node and pin numbers, attributes and
 * scheduled changes. The initial value is kept apart from the current one; initialize evaluates a
 * copy of it and stores the result through set_value, which a setter can divert. schedule queues
 * values in time order, and update moves the due ones into the object and returns the time of the
 * next. Values are counted nodes, so each holder keeps its own use, while mapped_to is a plain
 * pointer. The pin attribute cache and the update depth are shared by all objects.
 */
#include "design/variable_symbol.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "design/composite_variables.h"
#include "design/expr_node.h"
#include "design/literal_expr.h"
#include "design/member_lists.h"
#include "design/node_reading.h"
#include "design/range_types.h"
#include "design/sym_exprs.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "design/tree_node_list.h"
#include "design/variable_messages.h"
#include "design/vhdl_declarations.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/options.h"
#include "foundation/frame/text_utils.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"

Metaclass Variable_symbol::class_record;
Metaclass Sim_value::class_record;

namespace {

// The design file holds indices into these tables; everything else uses the tokens.
const int Mode_tokens[] = {0, Mode_in, Mode_out, Mode_inout, Mode_buffer, Mode_linkage};
const int Signal_kind_tokens[] = {0, Signal_kind_bus, Signal_kind_register};

template <int N>
uint8_t Index_of(const int (&table)[N], int token) {
    // Position 0 stands for no token, so the search starts at 1 and an unknown token is stored as
    // 0.
    for (int i = 1; i < N; ++i)
        if (table[i] == token) return static_cast<uint8_t>(i);
    return 0;
}

template <int N>
int Token_at(const int (&table)[N], int index) {
    return index >= 0 && index < N ? table[index] : 0;
}

struct Variable_state {
    // The "pin_numbers" attribute symbol of the primary table it was found in.
    Symbol_table* pin_table = nullptr;
    Vsymbol* pin_attribute = nullptr;
    int pin_looked_up = 0;
    // Objects without transactions update their elements; an element that
    // comes back to update through its own setter stops here.
    int update_depth = 0;
};
Variable_state state;

Vsymbol* Pin_numbers_attribute() {
    Symbol_table* table = Primary_symbol_table();
    // A failed lookup is remembered as well, so a missing attribute is not searched for again and
    // again. Another primary table makes the cached symbol stale and forces a new lookup.
    if (!state.pin_looked_up || state.pin_table != table) {
        state.pin_looked_up = 1;
        state.pin_table = table;
        state.pin_attribute = table ? table->lookup("pin_numbers") : nullptr;
    }
    return state.pin_attribute;
}

const char* Name_or_empty(const Vsymbol* s) {
    const char* n = s ? s->name() : nullptr;
    return n ? n : "";
}

// The leading decimal number of a text, as atol reads it, kept to 16 bits.
int16_t Leading_number(const char* text) {
    while (*text == ' ' || *text == '\t') ++text;
    bool negative = *text == '-';
    if (*text == '+' || *text == '-') ++text;
    // Unsigned arithmetic lets a long number wrap instead of overflowing: "70000" ends as 4464,
    // its low 16 bits. Reading stops at the first other character, so "12,13" gives 12, and a text
    // without a leading number gives 0.
    uint32_t n = 0;
    for (; *text >= '0' && *text <= '9'; ++text) n = n * 10u + static_cast<uint32_t>(*text - '0');
    if (negative) n = 0u - n;
    return static_cast<int16_t>(static_cast<uint16_t>(n));
}

}  // namespace

// Makes the next use look the attribute up again even in the same table; comparing table addresses
// alone would not notice a symbol added to it or removed.
void Reset_pin_number_attribute() {
    state.pin_looked_up = 0;
    state.pin_table = nullptr;
    state.pin_attribute = nullptr;
}

// ---- setters ----

Value_setter::~Value_setter() = default;

void Value_setter::set(Variable_symbol*, Expr_node* value) { Release_node(value); }

// The setter serves only to reach an object, so the value offered is dropped and the object
// updated. The earliest time is kept, 0 meaning nothing pending: results 0, 30 and 10 leave 10.
void Sim_updater::set(Variable_symbol* target, Expr_node* value) {
    Release_node(value);
    int r = target->update(time);
    if (r > 0 && (next_time == 0 || next_time > r)) next_time = r;
}

// ---- Variable_symbol ----

Variable_symbol::Variable_symbol(char* name, int kind, Vsymbol* type, Expr_node* initial_value, int mode,
                                 int signal_kind)
    : Vsymbol(name, kind, type),
      initial_value(initial_value),
      mode_index(Index_of(Mode_tokens, mode)),
      signal_kind_index(Index_of(Signal_kind_tokens, signal_kind)) {
    // An object of a named subtype of an enumeration type holds the values
    // of that type, as one of the type itself does: it is a state object too.
    Vsymbol* values = Through_subtypes(type);
    // Types with a predefined code, such as bit, are left out although they may be enumerations;
    // initialize later lets a candidate signal keep its initial value.
    if (!Opt_sim && kind != Kind_enum_literal && kind != Kind_generic && type && type->code == 0 && values->code == 0 &&
        Cast_to<Enumeration_type>(values))
        flags |= Var_state_candidate;
}

// A pointer still pending in a reader does not lead to a finished node, so it must not be
// released. mapped_to is not owned and stays alone.
Variable_symbol::~Variable_symbol() {
    if (!Poly_read::is_pending(value)) Release_node(value);
    if (!Poly_read::is_pending(initial_value)) Release_node(initial_value);
    delete transactions;
}

// read_poly takes the fields in this same order and width; a change to one must be made in the
// other, or the fields after it are misread.
void Variable_symbol::write_poly(Poly_write* w) const {
    Expr_node::write_ptr(w, value);
    Expr_node::write_ptr(w, initial_value);
    Variable_symbol::write_ptr(w, mapped_to);
    w->write_short(node_number);
    w->write_long(map_index);
    Dobject_list::write_ptr(w, transactions);
    w->write_short(flags);
    w->write_byte(mode_index);
    w->write_byte(signal_kind_index);
}

void Variable_symbol::read_poly(Poly_read* r) {
    Read_held_node(r, this, value);
    Read_held_node(r, this, initial_value);
    Variable_symbol::read_ptr(r, mapped_to);
    r->read_short(node_number);
    r->read_long(map_index);
    Read_owned_pointer(r, this, transactions);
    r->read_short(flags);
    mode_index = static_cast<uint8_t>(r->read_byte());
    signal_kind_index = static_cast<uint8_t>(r->read_byte());
}

void Variable_symbol::write_ptr(Poly_write* w, const Variable_symbol* symbol) { Write_object_pointer(w, symbol); }
void Variable_symbol::read_ptr(Poly_read* r, Variable_symbol*& symbol) { Read_object_pointer(r, symbol); }

std::ostream& Variable_symbol::print(std::ostream& os) const {
    Vsymbol::print(os);
    if (value && !Poly_read::is_pending(value)) {
        os << "  Value is:  ";
        value->print_vhdl(os, 0);
    }
    if (mapped_to && !Poly_read::is_pending(mapped_to)) os << "  Mapped to:  " << Name_or_empty(mapped_to);
    return os;
}

int Variable_symbol::memory_size() const {
    int size = Sym_named_entry::memory_size();
    if (transactions && !Poly_read::is_pending(transactions)) size += transactions->memory_size();
    return size;
}

int Variable_symbol::range(int& left, int& right, int dimension) {
    return type ? type->range(left, right, dimension) : Vsymbol::range(left, right, dimension);
}

int Variable_symbol::direction(int dimension) {
    return type ? type->direction(dimension) : Vsymbol::direction(dimension);
}

// Adds one entry for a constant and none for other kinds, which keeps the list in step with
// take_constant_value. A constant without a value puts in a reference to itself as a marker.
void Variable_symbol::push_constant_value(Tree_node_list* list) {
    if (kind != Kind_constant) return;
    if (value) {
        value->acquire();
        list->append(value);
    } else {
        list->append(new Var_expr(this, nullptr));
    }
}

void Variable_symbol::take_constant_value(Tree_node_iterator& values) {
    if (kind != Kind_constant) {
        initialize(nullptr);
        return;
    }
    Expr_node* next = Cast_to<Expr_node>(values.next());
    if (!next) return;
    // The object's own reference is the marker for no value; stored as a value, it would make the
    // constant refer to itself.
    if (next->named_variable() == this) {
        set_value(nullptr, nullptr, 0);
    } else {
        next->acquire();
        set_value(next, nullptr, 0);
    }
}

int Variable_symbol::static_value(Expr_node* expr, int& v, int already_evaluated) {
    return type ? type->static_value(expr, v, already_evaluated) : Vsymbol::static_value(expr, v, already_evaluated);
}

int Variable_symbol::static_int_value(int& v) {
    v = 0;
    if (kind != Kind_constant && kind != Kind_generic) return 0;
    if (value) return value->int_value(&v);
    if (initial_value) return initial_value->int_value(&v);
    return 0;
}

int Variable_symbol::bit_value() {
    if ((kind == Kind_constant || kind == Kind_enum_literal) && value) return value->bit_value();
    return -1;
}

// Takes over v: the cases that return early release it, and the others hand it on to Vsymbol. The
// synthesis_off case sets the flag and is then stored as an ordinary attribute as well.
void Variable_symbol::set_attribute(Vsymbol* attribute, Expr_node* v, int flag) {
    const char* n = attribute ? attribute->name() : nullptr;
    if (n && std::strcmp(n, "node_num") == 0) {
        int number = 0;
        if (v && v->static_int(&number)) set_node_number(number, 0);
        Release_node(v);
        // The object counts as explicitly numbered even when the value was no static integer;
        // initialize then leaves its number alone.
        flags |= Var_explicit_node | Var_synthesis_off;
        return;
    }
    if (n && std::strcmp(n, "pin_numbers") == 0) {
        if (Opt_ff) {
            set_pin_numbers(nullptr);
            Release_node(v);
            return;
        }
        // The whole text is kept, however long the pin list.
        std::ostringstream printed;
        if (v) v->print_vhdl(printed, 0);
        std::string text;
        // Spaces and quotes go, so a list printed as "12, 13" is stored as 12,13 and its leading
        // number makes the node number 12.
        for (char c : printed.str())
            if (c != ' ' && c != '"') text += c;
        set_pin_numbers(text.c_str());
        set_node_number(Leading_number(text.c_str()), 0);
        Release_node(v);
        flags |= Var_explicit_node;
        return;
    }
    if (n && std::strcmp(n, "synthesis_off") == 0) {
        if (v) {
            int bit = v->bit_value();
            // The attribute is declared boolean: TRUE and FALSE, which are no
            // bits, count by their position.
            Vsymbol* type = attribute ? attribute->type : nullptr;
            // A failed conversion puts bit back to -1, and the flag then keeps its old state.
            if (bit == -1 && type && type->code == Code_boolean && !type->static_value(v, bit, 0)) bit = -1;
            if (bit == 0 || bit == 1) set_synthesis_off(bit);
        } else {
            set_synthesis_off(0);
        }
    }
    Vsymbol::set_attribute(attribute, v, flag);
}

void Variable_symbol::print_declaration(std::ostream& os) {
    const char* word = kind == Kind_constant   ? "CONSTANT "
                       : kind == Kind_variable ? "VARIABLE "
                       : kind == Kind_signal   ? "SIGNAL "
                                               : nullptr;
    if (!word) return;
    os << word << Name_or_empty(this) << " : ";
    Print_subtype_indication(os, type);
    int guarded = signal_kind_token();
    if (guarded == Signal_kind_bus) os << " BUS";
    if (guarded == Signal_kind_register) os << " REGISTER";
    // A constant of an architecture is not deferred: VHDL wants its value.
    if (kind == Kind_constant && initial_value) initial_value->print_vhdl(os << " := ", 0);
    os << ";\n";
    print_attribute_specs(os);
}

void Variable_symbol::initialize(Handle_function* handler) {
    // set_value marks the object as assigned, but a starting value is no assignment: the old mark
    // is remembered here, and a mark that is new is taken off at the end.
    bool was_assigned = (flags & Var_assigned) != 0;
    if (!(flags & Var_explicit_node)) set_node_number(-1, 0);
    if (!(flags & Var_permanent_mapping)) set_mapped_to(nullptr, 0);
    if (!initial_value) {
        // Without an initial value, the type's default is used for generics, for variables not
        // flagged against it and, in simulation, for all but enumeration literals. The rest start
        // with a null value.
        int use_default = (Opt_sim && kind != Kind_enum_literal) ||
                          (kind == Kind_variable && !(flags & Var_no_initial_value)) || kind == Kind_generic;
        set_value(nullptr, nullptr, use_default);
    } else {
        Expr_node* copy = initial_value->clone();
        Expr_node* evaluated = copy->evaluate(handler, 0);
        // evaluate may return the copy itself or another node; only in the second case is the
        // copy's use left to release. Working on a clone keeps the stored initial value for later
        // calls.
        if (evaluated != copy) copy->release();
        set_value(evaluated, nullptr, 0);
        fix_initial_values();
        if (!Opt_sim) {
            const char* n = name();
            // Outside simulation a signal or port loses its value again, whatever its initial
            // value says, unless it is a state candidate or is named zero or one.
            bool named_constant_signal = n && (std::strcmp(n, "zero") == 0 || std::strcmp(n, "one") == 0);
            if (kind == Kind_signal || kind == Kind_port) {
                if (!(flags & Var_state_candidate) && !named_constant_signal) set_value(nullptr, nullptr, 0);
            } else if (flags & Var_no_initial_value) {
                set_value(nullptr, nullptr, 0);
            }
        }
    }
    if (!was_assigned) flags &= static_cast<uint16_t>(~Var_assigned);
}

// The explicit mark is copied whether set or clear. The result is the flag's own bit, so test it
// for zero or nonzero, not for 1.
int Variable_symbol::copy_pin_data(Variable_symbol* other) {
    set_pin_numbers(other->pin_numbers());
    node_number = other->node_number;
    flags = static_cast<uint16_t>((flags & ~Var_explicit_node) | (other->flags & Var_explicit_node));
    return other->flags & Var_explicit_node;
}

void Variable_symbol::set_flags(int bits, int on) {
    if (on)
        flags |= static_cast<uint16_t>(bits);
    else
        flags &= static_cast<uint16_t>(~bits);
}

int Variable_symbol::set_node_number(int number, int is_explicit) {
    node_number = static_cast<int16_t>(number);
    if (is_explicit) flags |= Var_explicit_node;
    return 1;
}

int Variable_symbol::value_changed() { return (flags & Var_changed) ? 1 : 0; }

// Takes over v. With use_default the type's left value replaces it, except for access types, which
// keep what was given. With a setter, neither the value nor the assigned mark changes here.
// Storing null does not clear an earlier mark.
void Variable_symbol::set_value(Expr_node* v, Value_setter* setter, int use_default) {
    if (use_default && !(type && Cast_to<Access_type>(type->base_type()))) {
        Release_node(v);
        v = type ? type->left_value() : nullptr;
    }
    if (setter) {
        setter->set(this, v);
        return;
    }
    Replace_node_ref(v, value);
    if (v) flags |= Var_assigned;
}

// Only initialize respects the permanent flag; a call here replaces even a permanent target, and
// passing 0 does not take the flag back.
void Variable_symbol::set_mapped_to(Variable_symbol* target, int permanent) {
    mapped_to = target;
    if (permanent) flags |= Var_permanent_mapping;
}

void Variable_symbol::fix_initial_values() {}

Variable_symbol* Variable_symbol::element_at(Expr_node* index) {
    Tree_node::error(index, Var_E103, VAR_E103_TEXT, Name_or_empty(this));
    return nullptr;
}

Expr_node* Variable_symbol::element_value_at(Expr_node* index) {
    element_at(index);
    return nullptr;
}

Variable_symbol* Variable_symbol::element(int) { return nullptr; }

Expr_node* Variable_symbol::expand_reference(Expr_node* reference, Handle_function*) { return reference; }

int Variable_symbol::index_count() { return 0; }

Vsymbol* Variable_symbol::effective_type() { return type; }

void Variable_symbol::set_mode(int mode) { mode_index = Index_of(Mode_tokens, mode); }

int Variable_symbol::mode_token() const { return Token_at(Mode_tokens, mode_index); }

int Variable_symbol::signal_kind_token() const { return Token_at(Signal_kind_tokens, signal_kind_index); }

void Variable_symbol::set_synthesis_off(int on) { set_flags(Var_synthesis_off, on); }

int Variable_symbol::is_first_literal(Variable_symbol* literal) {
    Field_list* literals = Cast_to<Field_list>(type);
    return (flags & Var_state_candidate) && literals && literal && literals->member(0) == literal;
}

int Variable_symbol::set_pin_numbers(const char* text) {
    Vsymbol* attribute = Pin_numbers_attribute();
    if (!attribute) return 1;
    Expr_node* v = text ? new Literal_expr(Safe_strdup(text), nullptr) : nullptr;
    // The base class is called by name because this class's set_attribute answers "pin_numbers" by
    // calling set_pin_numbers, and the two would call each other without end.
    Vsymbol::set_attribute(attribute, v, 0);
    return 1;
}

const char* Variable_symbol::pin_numbers() {
    Literal_expr* v = Cast_to<Literal_expr>(attribute_value("pin_numbers"));
    return v ? v->text : nullptr;
}

// A chain that comes back to an object already passed is circular, whatever
// its length: the object is then used as if it were not mapped.
Variable_symbol* Variable_symbol::final_mapped_to() {
    if (!mapped_to) return nullptr;
    // With A mapped to B and B to C, the answer for A is C. If C maps back to B, v goes C, B, C
    // while slow goes B, C, C; they meet at the third step and A itself is returned. An object
    // that is not mapped gives null, not itself.
    Variable_symbol* v = mapped_to;
    Variable_symbol* slow = mapped_to;  // half the speed: v meets it on a cycle
    bool move_slow = false;
    while (v->mapped_to) {
        bool circular = v->mapped_to == v;
        if (!circular) {
            v = v->mapped_to;
            if (move_slow) slow = slow->mapped_to;
            move_slow = !move_slow;
            circular = v == slow;
        }
        if (circular) {
            std::cerr << "\nWarning: circular mapped_to reference on " << Name_or_empty(v)
                      << "\n ..approximating ...\n";
            std::cerr.flush();
            return this;
        }
    }
    return v;
}

Variable_symbol* Variable_symbol::enum_literal_of(Expr_node* expr) {
    Enumeration_type* e = Cast_to<Enumeration_type>(Through_subtypes(type));
    return e ? e->literal_of(expr) : nullptr;
}

int Variable_symbol::access_target(Variable_symbol*& target) {
    if (!type || !Cast_to<Access_type>(type)) return 0;
    target = value ? value->target_variable(1, nullptr) : nullptr;
    return 1;
}

// ---- transactions ----

void Variable_symbol::schedule(Expr_node* v, int time) {
    // The list is made even when v is null, and its presence makes update work on this object's
    // own queue instead of its elements.
    if (!transactions) transactions = new Dobject_list;
    while (Sim_value* last = Cast_to<Sim_value>(static_cast<Object*>(transactions->last()))) {
        // A new transaction cancels those at its own time or later, which keeps the times strictly
        // ascending. With 10, 20 and 30 pending, scheduling at 20 leaves 10 and the new 20; a null
        // v only cancels.
        if (last->time < time) break;
        transactions->remove_last();
        delete last;
    }
    if (v) {
        v->acquire();
        transactions->append(new Sim_value(v, time));
    }
    flags |= Var_assigned;
}

Expr_node* Variable_symbol::value_at(int time) {
    Expr_node* found = nullptr;
    Transaction_iterator it(this);
    Expr_node* v;
    int t;
    while (it.next(v, t)) {
        // Relies on the ascending times that schedule keeps: with values at 10 and 20, time 15
        // gives the first and time 5 gives null, since the object's current value is not
        // consulted. The node returned is not acquired.
        if (t > time) break;
        found = v;
    }
    return found;
}

// Two values differ in their static integers (found or not, and which) or
// in their bits.
static bool Values_differ(Expr_node* a, Expr_node* b) {
    int x = 0, y = 0;
    int known_a = a->int_value(&x), known_b = b->int_value(&y);
    return known_a != known_b || x != y || a->bit_value() != b->bit_value();
}

int Variable_symbol::update(int time) {
    flags &= static_cast<uint16_t>(~Var_changed);
    if (!transactions) {
        // A plain object comes straight back here: set_value calls the updater, which calls update
        // on the same object, and the depth count makes that second call return 0 instead of
        // recursing without end.
        if (state.update_depth > 0) return 0;
        Sim_updater updater(time);
        ++state.update_depth;
        set_value(nullptr, &updater, 0);
        --state.update_depth;
        return updater.next_time;
    }
    while (Sim_value* first = Cast_to<Sim_value>(static_cast<Object*>(transactions->first()))) {
        if (first->time > time) break;
        transactions->remove_first();
        Expr_node* next = first->value;
        // The flag gathers over all transactions due in this call: going from '0' to '1' and back
        // to '0' leaves it set, although the value ends where it began.
        if (next && (!value || Values_differ(value, next))) flags |= Var_changed;
        if (!next && value) flags |= Var_changed;
        // Deleting the transaction releases its use of the node, so the object needs a use of its
        // own first.
        if (next) next->acquire();
        Replace_node_ref(next, value);
        delete first;
    }
    Sim_value* pending = Cast_to<Sim_value>(static_cast<Object*>(transactions->first()));
    return pending ? pending->time : 0;
}

void Variable_symbol::clear_transactions() {
    delete transactions;
    transactions = nullptr;
}

// An iterator needs some list to walk; this one serves a null object or one without transactions.
const slist Transaction_iterator::empty_;

Transaction_iterator::Transaction_iterator(const Variable_symbol* object)
    : it_(object && object->transactions ? static_cast<const slist&>(*object->transactions) : empty_) {}

// The value is lent, not acquired. At the end of the list v and time keep their last contents.
int Transaction_iterator::next(Expr_node*& v, int& time) {
    while (void* e = it_.next()) {
        if (Sim_value* s = Cast_to<Sim_value>(static_cast<Object*>(e))) {
            v = s->value;
            time = s->time;
            return 1;
        }
    }
    return 0;
}

// ---- integer objects as bit vectors ----

int Variable_symbol::integer_bit_width() {
    int left = 0, right = 0;
    range(left, right, 1);
    // The wider type lets the most negative int be negated. The larger magnitude sets the width
    // and a negative bound adds a sign bit: 0 to 255 gives 8, -8 to 7 gives 4 + 1 = 5, and 0 to 0
    // is raised to 1.
    long long l = left, r = right;
    long long magnitude = std::max(l < 0 ? -l : l, r < 0 ? -r : r);
    // Bits 0 to 30 count: the magnitude of the most negative value needs no
    // bit beyond the sign.
    int width = 0;
    while (width < 31 && (magnitude >> width) != 0) ++width;
    if (left < 0 || right < 0) ++width;
    return width == 0 ? 1 : width;
}

int Variable_symbol::get_res_parent() {
    std::cerr << "Called Variable_symbol::get_res_parent().\n";
    std::cerr.flush();
    return 0;
}

int Variable_symbol::set_res_parent() {
    std::cerr << "Called Variable_symbol::set_res_parent().\n";
    std::cerr.flush();
    return 0;
}

// ---- Sim_value ----

Sim_value::~Sim_value() {
    if (!Poly_read::is_pending(value)) Release_node(value);
}

void Sim_value::write_poly(Poly_write* w) const {
    Expr_node::write_ptr(w, value);
    w->write_long(time);
}

void Sim_value::read_poly(Poly_read* r) {
    Read_held_node(r, this, value);
    r->read_long(time);
}
