/*
 * Gives arrays, records and slices their element variables and spreads aggregate values over them.
 * A record makes its fields when it is declared, while an array makes elements only as far as they
 * are asked for, inside a scope of its own. Values arrive through set_value, which walks the
 * aggregate and either passes each part on with a setter or keeps it in the variable's own value.
 * A slice holds no elements: it turns its positions into positions of the array that its prefix
 * names. Positions count from 0 at the left bound, whatever the direction.
 */
#include "design/composite_variables.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "design/aggregate_expr.h"
#include "design/array_types.h"
#include "design/literal_expr.h"
#include "design/member_lists.h"
#include "design/node_reading.h"
#include "design/operator_exprs.h"
#include "design/range_types.h"
#include "design/sym_exprs.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "design/variable_messages.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/options.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_utils.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"

Metaclass Composite_variable::class_record;
Metaclass Array_variable::class_record;
Metaclass Record_variable::class_record;
Metaclass Slice_variable::class_record;

// The step limit ends a chain of subtypes that loops back on itself. A subtype with no type behind
// it is returned as it stands.
Vsymbol* Through_subtypes(Vsymbol* t) {
    for (int steps = 0; t && t->kind == Kind_subtype && t->type && steps < 1000; ++steps) t = t->type;
    return t;
}

namespace {

const char* Name_or_empty(const Vsymbol* s) {
    const char* n = s ? s->name() : nullptr;
    return n ? n : "";
}

// Index 3 of v gives "v(3)". The caller owns the copy. scope_element finds existing elements by
// exactly this text, so its form must not change in one place alone.
char* Element_name(const char* owner, int index) {
    return Safe_strdup((std::string(owner) + "(" + std::to_string(index) + ")").c_str());
}

// A name standing for "every position": the symbol "open" or the null value.
bool Is_open_like(const Expr_node* value) {
    const Sym_expr* s = Cast_to<Sym_expr>(value);
    return s && s->symbol && (s->symbol->code == Code_open || s->symbol->code == Code_null_type);
}

// At most this many values of a range choice are assigned one by one: a
// damaged range must not keep the assignment going for ever.
const long long Max_range_choice_values = 0x10000;

// The most elements that "others" (or "open") gives values one by one.
const int Max_others_elements = 0x7fff;

// The number of positions of a range: none for a null one (3 downto 16 or
// 16 to 3), however far apart its bounds lie.  The direction is the type's
// own where it has one; the bounds' order decides only where it has none.
long long Range_length(int left, int right, int direction) {
    // 7 downto 0 gives 7 - 0 + 1 = 8, and 3 downto 16 gives 3 - 16 + 1 = -12, returned as 0. The
    // sums are made in long long because bounds at both ends of int would overflow it.
    if (direction == 0) direction = right >= left ? 1 : -1;
    long long n = direction == 1 ? static_cast<long long>(right) - left + 1 : static_cast<long long>(left) - right + 1;
    return n < 0 ? 0 : n;
}

// A composite given a value that is no aggregate: the setter takes it as a
// whole, or error E99 (the value is released).
void Not_an_aggregate(Variable_symbol* target, Expr_node* v, Value_setter* setter) {
    if (setter) {
        setter->set(target, v);
        return;
    }
    Tree_node::error(v, Var_E99, VAR_E99_TEXT);
    Release_node(v);
}

// The value that an aggregate gives position i of an array of type a:
// positional values by their place, a named one by its index, then
// "others"; null where it gives none that is read so simply (a range).
Expr_node* Value_for_position(Array_type* a, const Aggregate_expr* values, int i) {
    // k counts the positional values only. For (a, b, 3 => c, others => d) over 0 to 4, position 1
    // gives b, 3 gives c, and 2 and 4 give d. The result is borrowed from the aggregate, with no
    // reference added.
    int k = 0;
    for (int m = 0; m < values->element_count(); ++m) {
        Expr_node* el = values->element(m);
        const Binary_expr* as = As_association(el);
        if (!as) {
            if (k++ == i) return el;
            continue;
        }
        Expr_node* choice = as->left();
        if (Is_others_choice(choice)) return as->right;
        int position = -1;
        if (a && !Cast_to<Range_expr>(choice) && a->static_value(choice, position, 0) && position == i)
            return as->right;
    }
    return nullptr;
}

// Whether a value is an aggregate that gives a value by a choice ("others",
// a name, a range), itself or in an aggregate inside it.
bool Has_choices(const Expr_node* value, int depth = 0) {
    const Aggregate_expr* aggregate = Cast_to<Aggregate_expr>(value);
    // The depth limit keeps a damaged, self-containing aggregate from recursing for ever.
    if (!aggregate || depth > 1000) return false;
    for (int i = 0; i < aggregate->element_count(); ++i) {
        const Expr_node* e = aggregate->element(i);
        const Binary_expr* as = As_association(e);
        if (as && as->left()) return true;
        if (Has_choices(as ? as->right : e, depth + 1)) return true;
    }
    return false;
}

// The position that a choice names in an array of the type (n positions
// from left): an integer is placed by the bounds alone, so that a choice
// outside them gives none without a second message on it; another choice
// (a literal) by the index type.
bool Chosen_position(Array_type* array, Vsymbol* type, Expr_node* choice, long long n, int& position) {
    int v = 0, left = 0, right = 0;
    if (choice->int_value(&v) && type->range(left, right, 1) == 1) {
        // For 7 downto 0 the choice 5 lies at offset 7 - 5 = 2, while 9 gives -2 and is refused.
        long long offset =
            type->direction(1) == -1 ? static_cast<long long>(left) - v : static_cast<long long>(v) - left;
        if (offset < 0 || offset >= n) return false;
        position = static_cast<int>(offset);
        return true;
    }
    return array->static_value(choice, position, 0) && position >= 0 && position < n;
}

}  // namespace

// Rewrites a value so that its elements stand in position order with no choices: (2 => a, others
// => b) over 0 to 3 becomes (b, b, a, b). A non-null result carries one reference for the caller,
// whether it is new or the value itself. If the choices cannot be resolved completely, the value
// comes back unchanged, not half converted.
Expr_node* Positional_form(Expr_node* value, Vsymbol* type, int depth) {
    if (!value) return nullptr;
    Aggregate_expr* aggregate = Cast_to<Aggregate_expr>(value);
    Vsymbol* base = Through_subtypes(type);
    if (!aggregate || !base || depth > 1000 || !Has_choices(aggregate)) {
        value->acquire();
        return value;
    }
    // The slots borrow their expressions; a null slot is a position that has no value yet.
    std::vector<Expr_node*> slots;
    std::vector<Vsymbol*> slot_types;
    if (Record_type* record = Cast_to<Record_type>(base)) {
        if (Record_field_values(aggregate, record, slots))
            for (int i = 0; i < record->member_count(); ++i)
                slot_types.push_back(record->member(i) ? record->member(i)->type : nullptr);
    } else if (Array_type* array = Cast_to<Array_type>(base)) {
        int left = 0, right = 0;
        // An array of several dimensions, or one with unknown bounds, gets -1, which makes `whole`
        // false and so leaves the value as it was.
        long long n =
            array->dims == 1 && type->range(left, right, 1) == 1 ? Range_length(left, right, type->direction(1)) : -1;
        if (n >= 0 && n <= Max_others_elements) slots.assign(static_cast<size_t>(n), nullptr);
        bool whole = n >= 0 && n <= Max_others_elements, named = false;
        size_t next = 0;
        for (int m = 0; whole && m < aggregate->element_count(); ++m) {
            Expr_node* el = aggregate->element(m);
            const Binary_expr* as = As_association(el);
            Expr_node* choice = as ? as->left() : nullptr;
            Expr_node* v = as ? as->right : el;
            if (!choice) {
                // A positional value after a named one, or one too many for the array, spoils the
                // conversion.
                whole = !named && next < slots.size();
                if (whole) slots[next++] = v;
            } else if (Is_optional_choice(choice)) {
                whole = false;  // synthesis's own mark, no position of the type
            } else if (Is_others_choice(choice)) {
                // Only positions still open are filled, so earlier choices keep their values.
                for (Expr_node*& open : slots)
                    if (!open) open = v;
                break;
            } else if (Range_expr* r = Cast_to<Range_expr>(choice)) {
                named = true;
                int low = 0, high = 0;
                whole = r->symbol && r->symbol->range(low, high, 1) == 1;
                // For the choice 5 downto 2, low is 5, high is 2 and step is -1, so count is (2 -
                // 5) * -1 + 1 = 4 and the values run 5, 4, 3, 2. A null range gives a count of 0
                // or less and fills nothing.
                int step = whole && r->symbol->direction(1) == -1 ? -1 : 1;
                long long count = whole ? (static_cast<long long>(high) - low) * step + 1 : 0;
                whole = whole && count <= n;  // a range wider than the array is no value of it
                for (long long k = 0; whole && k < count; ++k) {
                    // Each value of the range becomes a temporary literal so that it is placed by
                    // the same rules as a single choice. A slot that is already taken ends the
                    // conversion.
                    Expr_node* at = new Literal_expr(static_cast<int>(low + k * step), choice);
                    int position = -1;
                    whole = Chosen_position(array, type, at, n, position) && !slots[static_cast<size_t>(position)];
                    at->release();
                    if (whole) slots[static_cast<size_t>(position)] = v;
                }
            } else {
                named = true;
                int position = -1;
                whole = Chosen_position(array, type, choice, n, position) && !slots[static_cast<size_t>(position)];
                if (whole) slots[static_cast<size_t>(position)] = v;
            }
        }
        // A single open position is enough to give the conversion up; the emptied slots then lead
        // to the unchanged return below.
        for (Expr_node* v : slots) whole = whole && v;
        if (!whole) slots.clear();
        slot_types.assign(slots.size(), array->type);
    }
    if (slots.empty()) {
        value->acquire();
        return value;
    }
    Aggregate_expr* result = new Aggregate_expr(aggregate, aggregate->symbol);
    result->type = type;
    // Elements that are aggregates themselves are converted by their own type, so the whole nested
    // value ends up positional.
    for (size_t i = 0; i < slots.size(); ++i)
        result->add_element(Positional_form(slots[i], slot_types[i], depth + 1), nullptr);
    return result;
}

// ---- Composite_variable ----

Composite_variable::~Composite_variable() {
    // While a read is pending the field does not yet hold a usable array, so there is nothing to
    // delete.
    if (!Poly_read::is_pending(elements)) delete elements;
}

void Composite_variable::write_poly(Poly_write* w) const { Object_array::write_ptr(w, elements); }

void Composite_variable::read_poly(Poly_read* r) { Read_owned_pointer(r, this, elements); }

int Composite_variable::element_count() const { return elements ? static_cast<int>(elements->count()) : 0; }

Variable_symbol* Composite_variable::element(int position) {
    if (position < 0 || position >= element_count()) return nullptr;
    return Cast_to<Variable_symbol>((*elements)[position]);
}

void Composite_variable::set_attribute(Vsymbol* attribute, Expr_node* v, int flag) {
    // The qualified call matters here and in the other walks of this class: it looks only at
    // elements that exist, while the virtual element() of an array would make the missing ones.
    for (int i = 0; i < element_count(); ++i)
        if (Variable_symbol* e = Composite_variable::element(i)) {
            // Each element uses up one reference of its own; the caller's reference goes to the
            // base call after the loop.
            if (v) v->acquire();
            e->set_attribute(attribute, v, flag);
        }
    Variable_symbol::set_attribute(attribute, v, flag);
}

void Composite_variable::set_flags(int bits, int on) {
    Variable_symbol::set_flags(bits, on);
    for (int i = 0; i < element_count(); ++i)
        if (Variable_symbol* e = Composite_variable::element(i)) e->set_flags(bits, on);
}

int Composite_variable::set_node_number(int, int) { return 0; }

int Composite_variable::value_changed() {
    // The composite counts as changed when its own flag is set or when an element that exists
    // reports a change.
    if (flags & Var_changed) return 1;
    for (int i = 0; i < element_count(); ++i)
        if (Variable_symbol* e = Composite_variable::element(i))
            if (e->value_changed()) return 1;
    return 0;
}

void Composite_variable::set_mapped_to(Variable_symbol* target, int permanent) {
    Variable_symbol::set_mapped_to(target, permanent);
    // The loop below pairs elements by position, which needs a target that has elements: another
    // composite or a slice.
    if (target && !Cast_to<Composite_variable>(target) && !Cast_to<Slice_variable>(target))
        Tree_node::fatal(nullptr, Var_E111, VAR_E111_TEXT, Name_or_empty(target), metaclass()->name);
    for (int i = 0; i < element_count(); ++i) {
        Variable_symbol* e = Composite_variable::element(i);
        if (!e) continue;
        // The virtual element() is wanted on the target: a target array makes the element if
        // needed, and a slice adds its offset. A null target removes the mapping from the elements
        // too, and never as a permanent one.
        e->set_mapped_to(target ? target->element(i) : nullptr, target ? permanent : 0);
    }
}

// ---- Array_variable ----

Array_variable::Array_variable(Symbol_table* table, char* name, int kind, Vsymbol* type, Expr_node* initial_value,
                               int mode, int signal_kind)
    : Composite_variable(name, kind, type, initial_value, mode, signal_kind), table(table) {}

Array_variable::~Array_variable() {
    if (!Poly_read::is_pending(value_snapshot)) Release_node(value_snapshot);
}

Variable_symbol* Array_variable::declare(Symbol_table* table, char* name, int kind, Vsymbol* type,
                                         Expr_node* initial_value, int mode, int no_check, int signal_kind) {
    Array_variable* array = new Array_variable(table, name, kind, type, initial_value, mode, signal_kind);
    // The table may answer with a symbol other than the one offered, and then that one is the
    // result and gets no new element list or scope.
    Vsymbol* added = table->add_symbol(array, no_check);
    // A completed deferred constant is the earlier object, complete already.
    if (added != array) return Cast_to<Variable_symbol>(added);
    // An attribute gets no element list, and without one element() returns null for it.
    if (kind != Kind_attribute) {
        array->elements = new Object_array;
        // The scope is opened and closed at once, still empty. Its end is remembered so that
        // make_elements can come back later and declare elements inside it.
        table->open_scope(-1, nullptr, nullptr);
        array->scope_end = table->close_scope_simple();
    }
    return array;
}

void Array_variable::write_poly(Poly_write* w) const {
    Write_object_pointer(w, scope_end);
    Write_object_pointer(w, table);
    w->write_long(used_length);
    Write_object_pointer(w, value_snapshot);
    w->write_long(left_cache);
    w->write_long(right_cache);
}

void Array_variable::read_poly(Poly_read* r) {
    Read_object_pointer(r, scope_end);
    Read_object_pointer(r, table);
    r->read_long(used_length);
    Read_held_node(r, this, value_snapshot);
    r->read_long(left_cache);
    r->read_long(right_cache);
}

Array_type* Array_variable::array_type() const { return Cast_to<Array_type>(Through_subtypes(type)); }

int Array_variable::is_unconstrained() const {
    Array_type* a = array_type();
    return a && a->own_length;
}

int Array_variable::range(int& left, int& right, int dimension) {
    int known = type ? type->range(left, right, dimension) : 0;
    // An unconstrained array reports the length in use: left 0 with used_length 4 gives right 3,
    // and used_length 0 gives right -1, a null range. With used_length -1 the bounds of the type
    // stand.
    if (dimension == 1 && is_unconstrained() && used_length >= 0) right = left + used_length - 1;
    return known;
}

int Array_variable::index_count() {
    Array_type* a = array_type();
    return a ? a->dims : 0;
}

Vsymbol* Array_variable::effective_type() {
    // An unconstrained array takes its bounds from the value it holds, unless that value only has
    // the general aggregate type, which tells nothing about them.
    if (is_unconstrained() && value && value->type && value->type->code != Code_aggregate_type) return value->type;
    return type;
}

void Array_variable::initialize(Handle_function* handler) {
    int left = 0, right = 0;
    if (type) type->range(left, right, 1);
    // Only the list is emptied; the element symbols stay in the array's scope. When 0 to 3 becomes
    // 0 to 7, make_elements finds v(0) to v(3) again by name and declares only v(4) to v(7).
    if (left != left_cache || right != right_cache) {
        // A new range (other generic values): the elements are made again.
        for (int i = 0; i < element_count(); ++i) (*elements)[i] = nullptr;
        made_below_ = 0;
        left_cache = left;
        right_cache = right;
    }
    Variable_symbol::initialize(handler);
    // -1 means that no length is known yet, as distinct from 0, an empty value. expand_reference
    // leaves a reference alone in that state.
    if (is_unconstrained()) used_length = -1;
}

// The element of that name already in the element scope (the local region
// only, the scopes of elements that are arrays passed over), else null.
Variable_symbol* Array_variable::scope_element(const char* name) {
    if (!scope_end) return nullptr;
    // The map is filled once by walking the scope backwards; make_elements adds what it declares
    // later, so the walk is not repeated for each element.
    if (!names_) {
        names_.reset(new std::unordered_map<std::string, Variable_symbol*>);
        for (Sym_entry* e = scope_end->prev; e && e != scope_end->start;) {
            if (End_scope* nested = Cast_to<End_scope>(e)) {
                // From the end of a nested scope the walk jumps to the entry before its start, so
                // the elements of an element array are not taken for this array's own.
                e = nested->start ? nested->start->prev : nested->prev;
                continue;
            }
            if (Cast_to<Start_scope>(e)) break;
            if (Variable_symbol* v = Cast_to<Variable_symbol>(e))
                if (v->name()) names_->emplace(v->name(), v);  // the last declared stays
            e = e->prev;
        }
    }
    auto found = names_->find(name);
    return found == names_->end() ? nullptr : found->second;
}

// Makes the missing elements up to position n, not just the one at n. An element is taken from the
// scope if its name is there, else declared, and then gets the array's value, attributes, selected
// flags and mapping for its position.
void Array_variable::make_elements(int n) {
    // Declaring an element or setting its value can lead back to this array; making_ turns such an
    // inner call away while the list is being changed.
    if (!elements || !table || making_) return;
    ++making_;
    // INT32_MAX marks bounds that have not been read from the type yet.
    if (left_cache == INT32_MAX) {
        int left = 0, right = 0;
        if (type) type->range(left, right, 1);
        left_cache = left;
        right_cache = right;
    }
    Array_type* a = array_type();
    Vsymbol* element_type = a ? a->type : nullptr;
    // The table's insertion point moves to just before the end of the array's own scope, so the
    // new elements land there. Nothing may return between here and the line that puts it back, or
    // later declarations would go into this array.
    Sym_entry* saved = table->current;
    if (scope_end) table->current = scope_end->prev;
    int step = direction(1);
    if (step == 0) step = right_cache >= left_cache ? 1 : -1;
    // A request beyond the range is cut to it: n = 9 on 0 to 3 gives min(10, 4) = 4 elements.
    long long count = std::min<long long>(static_cast<long long>(n) + 1, Range_length(left_cache, right_cache, step));
    Aggregate_expr* values = Cast_to<Aggregate_expr>(value);
    // A VARIABLE that has never been given a value, not even its initial
    // one (no snapshot), still starts at its initial value: its elements
    // take theirs from it. So do the elements of a signal or port, whose
    // initial value is where each starts (its register's start).
    Aggregate_expr* initial_values = nullptr;
    bool variable_start = kind == Kind_variable && !value && !(flags & (Var_assigned | Var_no_initial_value));
    if (!value_snapshot && initial_value && (variable_start || kind == Kind_signal || kind == Kind_port) &&
        !is_unconstrained()) {
        // A copy is evaluated so that initial_value stays as it was written. If evaluation returns
        // another expression, the copy is released, and a result that is no aggregate is released
        // as well.
        Expr_node* folded = initial_value->clone();
        Expr_node* r = folded->evaluate(nullptr, 0);
        if (r != folded) folded->release();
        initial_values = Cast_to<Aggregate_expr>(r);
        if (!initial_values) Release_node(r);
    }
    int first_made = -1;
    // The positions below made_below_ are known to be made, so asking for elements 0, 1, 2 and so
    // on in turn does not walk the earlier ones again.
    for (int i = made_below_; i < count; ++i) {
        if (i < element_count() && (*elements)[i]) continue;
        if (first_made < 0) first_made = i;
        // For 7 downto 0, position 2 has the index 7 + 2 * -1 = 5, so the element is named v(5).
        long long index = static_cast<long long>(left_cache) + static_cast<long long>(i) * step;
        char* name = Element_name(Name_or_empty(this), static_cast<int>(index));
        Expr_node* initial = value_snapshot ? value_snapshot->element_value(i) : nullptr;
        if (initial_values) initial = Value_for_position(array_type(), initial_values, i);
        Variable_symbol* e = nullptr;
        if (scope_end && scope_end->prev) e = scope_element(name);
        if (e) {
            Safe_free(name);
        } else {
            // The initial value is borrowed from an aggregate, so the new variable gets a
            // reference of its own.
            if (initial) initial->acquire();
            // No element of this name is in the scope (scope_element), so
            // the table's own search for a clash, a walk of the whole
            // scope for every element, would find none.
            e = table->declare_variable(name, kind, element_type, initial, mode_token(), 1, 0);
            if (!e) continue;
            if (names_ && e->name()) (*names_)[e->name()] = e;
            if (!e->initial_value && (Opt_sim || (kind == Kind_variable && !(flags & Var_no_initial_value))))
                e->set_value(nullptr, nullptr, 1);
        }
        elements->at(i) = e;
        // A value assigned before this element existed was kept in the array's aggregate; the
        // element receives its part now.
        if (Expr_node* v = values ? values->element_value(i) : nullptr) {
            v->acquire();
            e->set_value(v, nullptr, 0);
        }
        e->copy_attributes(this, 0);
        // Only these flags pass to the element; others that the array carries stay with the array.
        e->flags |= flags & (Var_synthesis_off | Var_assigned | Var_no_initial_value | Var_evaluation_mark);
    }
    // Declarations by other code go to their former place again.
    table->current = saved;
    Release_node(initial_values);
    while (made_below_ < element_count() && (*elements)[made_below_]) ++made_below_;
    // The new elements follow the array's mapping (those made before
    // follow it already: mapping them all again at every call would be a
    // walk of the whole array for each element).
    if (mapped_to && final_mapped_to() && first_made >= 0) {
        if (!Cast_to<Composite_variable>(mapped_to) && !Cast_to<Slice_variable>(mapped_to))
            set_mapped_to(mapped_to, flags & Var_permanent_mapping);  // its message
        else
            for (int i = first_made; i < count && i < element_count(); ++i)
                if (Variable_symbol* e = Composite_variable::element(i))
                    e->set_mapped_to(mapped_to->element(i), flags & Var_permanent_mapping);
    }
    --making_;
}

// Refuses positions outside the range or beyond the length in use before making anything. With 7
// downto 0, positions 0 to 7 are accepted and 8 gives null. The call can add symbols to the table,
// so code that must not do so uses Composite_variable::element.
Variable_symbol* Array_variable::element(int position) {
    if (position < 0 || !elements) return nullptr;
    int left = 0, right = 0;
    if (left_cache == INT32_MAX) {
        if (type) type->range(left, right, 1);
    } else {
        left = left_cache;
        right = right_cache;
    }
    if (position >= Range_length(left, right, direction(1))) return nullptr;
    if (is_unconstrained() && used_length >= 0 && position >= used_length) return nullptr;
    if (position >= element_count() || !(*elements)[position]) make_elements(position);
    return Composite_variable::element(position);
}

Variable_symbol* Array_variable::element_for_index(Expr_node* index) {
    Array_type* a = array_type();
    int position = 0;
    // An index without a static value selects no single element, so the result is null with no
    // message from here.
    if (!a || !a->static_value(index, position, 0)) return nullptr;
    return element(position);
}

void Array_variable::set_used_length(int n) {
    // The length is stored first because element() refuses positions beyond it. For n = 4, asking
    // for position 3 makes positions 0 to 3.
    used_length = n;
    if (n > 0) element(n - 1);
}

// Tries three sources in turn: the value of an element that exists, the array's own aggregate, and
// last a reference to the element, which is then made. The first two avoid making elements just to
// read a value. A non-null result carries one reference for the caller.
Expr_node* Array_variable::element_value(int position, const Tree_node* position_node) {
    // A composite element is read with each of its positions in place,
    // whatever choices wrote it: an element written with "others" or names
    // would otherwise be compared, concatenated and walked as a vector of
    // as many elements as it has associations.
    Array_type* a = array_type();
    Vsymbol* element_type = a ? a->type : nullptr;
    Variable_symbol* e = Composite_variable::element(position);
    if (e && e->value) return Positional_form(e->value, element_type);
    if (!e)
        if (Aggregate_expr* values = Cast_to<Aggregate_expr>(value))
            if (Expr_node* v = values->element_value(position)) return Positional_form(v, element_type);
    e = element(position);
    return e ? new Var_expr(e, position_node) : nullptr;
}

// Records the present value as the start value. Elements that exist get their part here; those
// made later take theirs from value_snapshot in make_elements. A value that is no aggregate leaves
// no snapshot.
void Array_variable::fix_initial_values() {
    Release_node(value_snapshot);
    value_snapshot = Cast_to<Aggregate_expr>(value);
    if (!value_snapshot) return;
    value_snapshot->acquire();
    for (int i = 0; i < element_count(); ++i) {
        Variable_symbol* e = Composite_variable::element(i);
        if (!e) continue;
        Expr_node* initial = value_snapshot->element_value(i);
        if (initial) initial->acquire();
        Replace_node_ref(initial, e->initial_value);
    }
}

// ---- element access by index expression ----

// The position of a one-dimensional index, or, for several indices, the
// element array that the first one selects with the others left in `rest`.
int Array_variable::resolve_index(Expr_node* index, int& position, Variable_symbol*& inner, Aggregate_expr*& rest) {
    inner = nullptr;
    rest = nullptr;
    Aggregate_expr* indices = Cast_to<Aggregate_expr>(index);
    // A plain expression counts as one index, while an aggregate holds one index for each
    // dimension; the number must equal the array's dimensions.
    int given = indices ? indices->element_count() : 1;
    if (given != index_count()) {
        Tree_node::error(index, Var_E126, VAR_E126_TEXT, given, index_count());
        return 0;
    }
    Array_type* a = array_type();
    Expr_node* first = indices ? indices->element_value(0) : index;
    if (given > 1) {
        // take_first changes the aggregate, so it works on a copy. For m(i, j), first becomes i
        // and rest keeps (j). Both are then owned here, unlike the borrowed `first` of a single
        // index.
        rest = Cast_to<Aggregate_expr>(indices->clone());
        first = rest ? rest->take_first() : nullptr;
    }
    int found = a && first && a->static_value(first, position, 0);
    if (given > 1) {
        Release_node(first);
        if (found) inner = element(position);
        // On failure rest is released and cleared, so the caller has nothing to give back.
        if (!inner) {
            Release_node(rest);
            rest = nullptr;
            return 0;
        }
    }
    return found;
}

// What an index expression selects: `at` gives it for the position of a
// single index; several indices go on in the element array that the first
// one selects (`inner`).
template <class Result, class At, class Inner>
Result Array_variable::select(Expr_node* index, At at, Inner inner_select) {
    // For m(1, 2) over 0 to 3, resolve_index gives the element array at position 1 and leaves (2)
    // in rest, which is looked up in that inner array. The caller of resolve_index owns rest, so
    // it is released here once the inner lookup is done.
    int position = 0;
    Variable_symbol* inner;
    Aggregate_expr* rest;
    if (!resolve_index(index, position, inner, rest)) return nullptr;
    if (!rest) return at(position);
    Result r = inner_select(inner, rest);
    rest->release();
    return r;
}

Variable_symbol* Array_variable::element_at(Expr_node* index) {
    return select<Variable_symbol*>(
        index, [&](int position) { return element(position); },
        [](Variable_symbol* inner, Aggregate_expr* rest) { return inner->element_at(rest); });
}

Expr_node* Array_variable::element_value_at(Expr_node* index) {
    return select<Expr_node*>(
        index, [&](int position) { return element_value(position, index); },
        [](Variable_symbol* inner, Aggregate_expr* rest) { return inner->element_value_at(rest); });
}

// ---- reference expansion ----

// The aggregate of references to elements first .. first+count-1 of an
// array, each evaluated; it stops at the first element that cannot be made.
static Aggregate_expr* Element_references(Array_variable* array, Variable_symbol* owner, Expr_node* reference,
                                          int first, int count, Handle_function* handler) {
    Aggregate_expr* aggregate = new Aggregate_expr(reference, owner);
    Var_expr* named = Cast_to<Var_expr>(reference);
    // The flags of the original reference are carried over to the reference made for each element.
    int flags = named ? named->flags : 0;
    for (int i = 0; i < count; ++i) {
        Variable_symbol* e = array->element(first + i);
        if (!e) break;
        Expr_node* ref = new Var_expr(e, reference, flags);
        Expr_node* evaluated = ref->evaluate(handler, 0);
        // Evaluation may return the reference itself or another expression; only in the second
        // case is the first one released, and the result goes into the aggregate.
        if (evaluated != ref) ref->release();
        aggregate->add_element(evaluated, nullptr);
    }
    return aggregate;
}

Expr_node* Array_variable::expand_reference(Expr_node* reference, Handle_function* handler) {
    // With no length known there is nothing to expand. Returning the same pointer tells the caller
    // that the reference stays as it is.
    if (is_unconstrained() && used_length == -1) return reference;
    int start = 0;
    int count = is_unconstrained() ? used_length : index_range(type, reference, start, 0);
    Aggregate_expr* aggregate = Element_references(this, this, reference, 0, count, handler);
    // The type of an unconstrained array says nothing of the length in use, so the type of the
    // value it holds is used.
    if (is_unconstrained() && value)
        aggregate->type = value->type;
    else
        aggregate->type = reference->typecheck(nullptr, 0, nullptr);
    return aggregate;
}

// ---- assignment ----

int Array_variable::index_range(Vsymbol* given, Expr_node* at, int& start, int report, int* failed) {
    start = 0;
    if (failed) *failed = 0;
    int a_left = 0, a_right = 0, g_left = 0, g_right = 0;
    // The bounds of the array's type: an unconstrained array spans its
    // whole index type, whatever length it has in use.
    if (type) type->range(a_left, a_right, 1);
    if (!given || given->range(g_left, g_right, 1) != 1) return 0;
    int a_dir = direction(1), g_dir = given->direction(1);
    if (a_dir == 0) a_dir = a_right >= a_left ? 1 : -1;
    if (g_dir == 0) g_dir = g_right >= g_left ? 1 : -1;
    // A null array takes a null range whole (its "others" covers nothing);
    // its bounds, however far apart, bound no positions to lie outside.
    if (Range_length(a_left, a_right, a_dir) == 0 && Range_length(g_left, g_right, g_dir) == 0) return 0;
    // A range of one position has no real direction, so 3 to 3 is accepted on a downto array.
    if (a_dir != g_dir && g_left != g_right) {
        if (report) Tree_node::warning(at, Var_W156, VAR_W156_TEXT);
        if (failed) *failed = 1;
        return 0;
    }
    long long s = a_dir == 1 ? static_cast<long long>(g_left) - a_left : static_cast<long long>(a_left) - g_left;
    // `far` is the bound that reaches farthest in the array's direction. For 0 to 3 and the range
    // 2 to 5, start would be 2 but far is 5, past 3, so E119 is reported.
    long long far = a_dir == 1 ? std::max(g_left, g_right) : std::min(g_left, g_right);
    bool past = a_dir == 1 ? far > a_right : far < a_right;
    if (s < 0 || past || s > INT_MAX) {
        if (report)
            Tree_node::error(at, Var_E119, VAR_E119_TEXT, g_left, g_right, Name_or_empty(this), a_left, a_right);
        if (failed) *failed = 1;
        return 0;
    }
    start = static_cast<int>(s);
    // A null range whose bounds lie inside the array still has a start, but covers no positions.
    if ((a_dir == 1 && g_right < g_left) || (a_dir == -1 && g_left < g_right)) return 0;
    long long count = std::llabs(static_cast<long long>(g_right) - g_left) + 1;
    return count > INT_MAX ? INT_MAX : static_cast<int>(count);
}

// The state of one assignment walk.
struct Array_variable::Walk {
    Vsymbol* index_range = nullptr;
    Value_setter* setter = nullptr;
    int start = 0;
    int count = 0;
    int position = 0;  // the running position of positional elements
    // Set by the first choice; a positional element after that is error E71.
    bool named = false;
    bool others = false;         // an "others" met: it gave the rest, or E159 said why not
    std::vector<bool> assigned;  // by position from `start`
    // How many positions have been given a value. A position given twice counts once, so comparing
    // this with count finds gaps.
    int distinct = 0;
};

// The aggregate in which the array keeps its values. A value of another kind, or none, is replaced
// by a new empty one.
Aggregate_expr* Array_variable::own_aggregate(const Tree_node* position) {
    Aggregate_expr* values = Cast_to<Aggregate_expr>(value);
    if (!values) {
        values = new Aggregate_expr(position, this);
        Replace_node_ref(static_cast<Expr_node*>(values), value);
    }
    return values;
}

// v stays the caller's; each place that keeps it takes a reference of its own, so one "others"
// value can serve many positions.
void Array_variable::assign_at(Walk& walk, int position, Expr_node* v) {
    int offset = position - walk.start;
    if (offset >= 0 && offset < walk.count) {
        // The vector grows only as far as it is needed, so an offset beyond its size means not
        // assigned.
        if (offset >= static_cast<int>(walk.assigned.size())) walk.assigned.resize(offset + 1, false);
        if (!walk.assigned[offset]) ++walk.distinct;
        walk.assigned[offset] = true;
    }
    // With a setter the element is made and receives the value, and the array's own aggregate is
    // left alone.
    if (walk.setter) {
        if (Variable_symbol* e = element(position)) {
            v->acquire();
            e->set_value(v, walk.setter, 0);
        }
        return;
    }
    // Without a setter the value goes into the aggregate, and only an element that exists is
    // updated. One made later fetches its value from there.
    v->acquire();
    own_aggregate(v)->set_element(position, v);
    if (Variable_symbol* e = Composite_variable::element(position)) {
        v->acquire();
        e->set_value(v, nullptr, 0);
    }
}

void Array_variable::assign_element(Walk& walk, Expr_node* choice, Expr_node* v) {
    int position = 0;
    // An optional choice is treated like a positional element: it takes the running position and
    // does not set `named`.
    if (choice && !Is_optional_choice(choice)) {
        walk.named = true;
        if (Is_others_choice(choice)) {
            walk.others = true;
            // With no fixed length there is no telling how many positions "others" stands for.
            if (is_unconstrained()) {
                Tree_node::error(v, Var_E137, VAR_E137_TEXT, Name_or_empty(this));
            } else if (walk.count <= Max_others_elements) {
                for (int i = 0; i < walk.count; ++i)
                    if (i >= static_cast<int>(walk.assigned.size()) || !walk.assigned[i])
                        assign_at(walk, walk.start + i, v);
            } else {
                // Past the limit "others" assigns nothing: said, not left as
                // an object that silently holds no value. The run ends here:
                // the object passes the signals vhsyn numbers, and reading an
                // element far along it would make every element before.
                Tree_node::error(v, Var_E159, VAR_E159_TEXT, walk.count, Name_or_empty(this), Max_others_elements);
                End_error_run();
            }
            used_length = walk.count;
            return;
        }
        if (Range_expr* r = Cast_to<Range_expr>(choice)) {
            int left = 0, right = 0;
            if (!r->symbol || r->symbol->range(left, right, 1) != 1) return;
            int step = r->symbol->direction(1) == -1 ? -1 : 1;
            // The choice 5 downto 3 gives (3 - 5) * -1 + 1 = 3 values, and each is assigned
            // through this method again as a single literal choice.
            long long n = (static_cast<long long>(right) - left) * step + 1;
            for (long long k = 0; k < n && k < Max_range_choice_values; ++k) {
                Expr_node* single = new Literal_expr(static_cast<int>(left + k * step), choice);
                assign_element(walk, single, v);
                single->release();
            }
            return;
        }
        Array_type* a = array_type();
        int accepted = 0;
        // For a slice the choice must be an index of the slice's range as well as of the array;
        // otherwise it assigns nothing. The position used below is the one in the whole array.
        if (walk.index_range != type && !walk.index_range->static_value(choice, accepted, 0)) return;
        if (!a || !a->static_value(choice, position, 0)) return;
    } else {
        if (walk.named) {
            Tree_node::error(v, Var_E71, VAR_E71_TEXT);
            return;
        }
        position = walk.position;
    }
    // The length reaches to the highest position given: values at 0 and 4 make it 5. It is raised
    // before assign_at because element() checks positions against it.
    if (used_length < position + 1) used_length = position + 1;
    assign_at(walk, position, v);
}

// Assigns to the part of the array that the range covers: the whole for set_value, a part for a
// slice. Takes over the reference to v and gives it up on every path. The range is placed first,
// then the elements are walked, and last their number is checked.
void Array_variable::assign(Vsymbol* index_range_symbol, Expr_node* v, Value_setter* setter) {
    Aggregate_expr* aggregate = Cast_to<Aggregate_expr>(v);
    bool open_like = Is_open_like(v);
    if (!aggregate && !open_like) {
        Not_an_aggregate(this, v, setter);
        return;
    }
    if (!setter) {
        // The aggregate is put in place before the walk, so even a null array ends up holding a
        // value.
        if (!value) Replace_node_ref(static_cast<Expr_node*>(new Aggregate_expr(v, this)), value);
        if (aggregate) own_aggregate(v)->type = aggregate->typecheck(nullptr, 0, nullptr);
        flags |= Var_assigned;
    }
    // The walk builds the length up again, so an unconstrained array that gets three positional
    // elements ends with 3, whatever it had before.
    used_length = 0;
    if (aggregate && !aggregate->symbol) aggregate->symbol = this;
    Walk walk;
    walk.index_range = index_range_symbol;
    walk.setter = setter;
    int failed = 0;
    walk.count = index_range(index_range_symbol, v, walk.start, 1, &failed);
    walk.position = walk.start;
    if (open_like) {
        if (walk.count <= Max_others_elements)
            for (int i = 0; i < walk.count; ++i) assign_at(walk, walk.start + i, v);
        Release_node(v);
        return;
    }
    Array_type* a = array_type();
    Vsymbol* element_type = a ? a->type : nullptr;
    Aggregate_iterator it(aggregate);
    int walked = 0;
    Binary_expr* association = nullptr;
    // With start 2 and count 4 the last position is 5. A null range puts it before start, so the
    // loop does not run.
    long long last = static_cast<long long>(walk.start) + walk.count - 1;
    while (walk.position <= last) {
        Expr_node* element_value = it.next(&association);
        if (!element_value) break;
        ++walked;
        element_value->type = element_type;
        assign_element(walk, association ? association->left() : nullptr, element_value);
        // The running position moves on for named elements too, so the loop takes at most count
        // elements from the aggregate.
        ++walk.position;
    }
    if (failed) {
        // The range was refused: the elements are not counted against it.
    } else if (walk.distinct < walk.count && !is_unconstrained() && !walk.others) {
        // Too few elements are an error at every size: a short value for a
        // vector of 0x7fff elements or more would leave it holding nothing,
        // and the design empty without a word.
        Tree_node::error(v, Var_E158, VAR_E158_TEXT, aggregate->count_without_defaults(), Name_or_empty(this),
                         walk.count);
    } else {
        // What remains may only be optional elements up to an "others".
        for (int i = walked; i < aggregate->element_count(); ++i) {
            Binary_expr* rest = As_association(aggregate->element(i));
            Expr_node* choice = rest ? rest->left() : nullptr;
            if (choice && Is_others_choice(choice)) break;
            if (choice && Is_optional_choice(choice)) continue;
            Tree_node::error(v, Var_E100, VAR_E100_TEXT, aggregate->count_without_defaults(), Name_or_empty(this),
                             walk.count);
            break;
        }
    }
    Release_node(v);
}

void Array_variable::set_value(Expr_node* v, Value_setter* setter, int use_default) {
    if (!v) {
        // Without a value only elements that exist are reset; the array's own value is dropped
        // only when there is no setter.
        for (int i = 0; i < element_count(); ++i)
            if (Variable_symbol* e = Composite_variable::element(i)) e->set_value(nullptr, setter, use_default);
        if (!setter) Replace_node_ref(static_cast<Expr_node*>(nullptr), value);
        return;
    }
    assign(type, v, setter);
}

// ---- Record_variable ----

Variable_symbol* Record_variable::declare(Symbol_table* table, char* name, int kind, Vsymbol* type,
                                          Expr_node* initial_value, int mode, int no_check, int signal_kind) {
    Record_variable* record = new Record_variable(name, kind, type, initial_value, mode, signal_kind);
    Vsymbol* added = table->add_symbol(record, no_check);
    if (added != record) return Cast_to<Variable_symbol>(added);
    if (kind == Kind_attribute) return record;
    record->elements = new Object_array;
    table->open_scope(-1, nullptr, nullptr);
    Record_type* fields = record->record_type();
    // The fields are declared inside a scope of their own under names such as "r.f", and appended
    // in the order of the type's members, so a member index is also an element position.
    for (int i = 0; fields && i < fields->member_count(); ++i) {
        Variable_symbol* f = fields->member(i);
        std::string n = std::string(Name_or_empty(record)) + "." + Name_or_empty(f);
        Variable_symbol* e = table->declare_variable(Safe_strdup(n.c_str()), record->kind, f ? f->type : nullptr,
                                                     nullptr, record->mode_token(), 1, 0);
        record->elements->append(e);
    }
    table->close_scope_simple();
    if (record->value) {
        // The record already has its value, but its fields were declared without one. The
        // initializer gives each field its part both as its initial and as its present value.
        Composite_initializer initializer;
        // set_value with a setter releases its argument, so the record's own reference needs this
        // extra one beside it.
        record->value->acquire();
        record->set_value(record->value, &initializer, 0);
    }
    return record;
}

Record_type* Record_variable::record_type() const { return Cast_to<Record_type>(Through_subtypes(type)); }

Variable_symbol* Record_variable::field(const char* name, const Tree_node* node, int* index) {
    Record_type* fields = record_type();
    int position = fields ? fields->member_index(name) : -1;
    // The index is reported before the check, so a caller that asked for it gets -1 for an unknown
    // name.
    if (index) *index = position;
    if (position < 0) {
        Tree_node::error(node, Var_E74, VAR_E74_TEXT, name ? name : "", Name_or_empty(this), Name_or_empty(type));
        return nullptr;
    }
    return element(position);
}

void Record_variable::set_value(Expr_node* v, Value_setter* setter, int use_default) {
    if (!v) {
        for (int i = 0; i < element_count(); ++i)
            if (Variable_symbol* e = element(i)) e->set_value(nullptr, setter, use_default);
        if (!setter) Replace_node_ref(static_cast<Expr_node*>(nullptr), value);
        return;
    }
    Aggregate_expr* aggregate = Cast_to<Aggregate_expr>(v);
    if (!aggregate) {
        Not_an_aggregate(this, v, setter);
        return;
    }
    int fields = element_count();
    std::vector<bool> assigned(fields, false);
    bool named = false;
    int counter = 0;
    Aggregate_iterator it(aggregate);
    Binary_expr* association = nullptr;
    auto assign_field = [&](int i, Expr_node* field_value) {
        Variable_symbol* e = element(i);
        if (!e) return;
        // The aggregate keeps its own reference, so one "others" value can go to several fields.
        field_value->acquire();
        e->set_value(field_value, setter, 0);
        assigned[i] = true;
    };
    // The counter counts elements of the aggregate, and for positional ones it is the field too.
    // With fields a, b, c, the value (1, c => 2, others => 3) sets a to 1, then c to 2, then the
    // open b to 3.
    for (; counter < fields; ++counter) {
        Expr_node* field_value = it.next(&association);
        if (!field_value) break;
        Expr_node* choice = association ? association->left() : nullptr;
        if (choice) {
            named = true;
            if (Is_others_choice(choice)) {
                for (int i = 0; i < fields; ++i)
                    if (!assigned[i]) assign_field(i, field_value);
            } else if (Sym_expr* s = Cast_to<Sym_expr>(choice)) {
                int index = -1;
                // An unknown field name has been reported by field() and assigns nothing.
                if (field(s->symbol ? s->symbol->name() : nullptr, choice, &index)) assign_field(index, field_value);
            } else {
                Tree_node::error(choice, Var_E104, VAR_E104_TEXT);
            }
        } else if (named) {
            Tree_node::error(field_value, Var_E71, VAR_E71_TEXT);
        } else {
            assign_field(counter, field_value);
        }
    }
    // Elements are left over. One "others" at this place is accepted, although no field may need
    // it; anything else is E100.
    if (counter < aggregate->element_count()) {
        Binary_expr* next = As_association(aggregate->element(counter));
        if (!next || !next->left() || !Is_others_choice(next->left()))
            Tree_node::error(v, Var_E100, VAR_E100_TEXT, aggregate->element_count(), Name_or_empty(this), fields);
    }
    // With a setter the record keeps nothing and releases v; without one the caller's reference
    // moves into `value`, and the aggregate is kept as written, choices included.
    if (setter) {
        Release_node(v);
    } else {
        Replace_node_ref(v, value);
        flags |= Var_assigned;
    }
}

Expr_node* Record_variable::expand_reference(Expr_node* reference, Handle_function* handler) {
    Aggregate_expr* aggregate = new Aggregate_expr(reference, this);
    Var_expr* named = Cast_to<Var_expr>(reference);
    int ref_flags = named ? named->flags : 0;
    for (int i = 0; i < element_count(); ++i) {
        Variable_symbol* e = element(i);
        if (!e) continue;
        Expr_node* ref = new Var_expr(e, reference, ref_flags);
        // As in Element_references, the first reference is released only when evaluation returned
        // another expression.
        Expr_node* evaluated = ref->evaluate(handler, 0);
        if (evaluated != ref) ref->release();
        aggregate->add_element(evaluated, nullptr);
    }
    aggregate->type = reference->typecheck(nullptr, 0, nullptr);
    return aggregate;
}

// ---- Slice_variable ----

Slice_variable::Slice_variable(Expr_node* prefix, Vsymbol* slice_range)
    : Variable_symbol(nullptr, 0, nullptr, nullptr, 0, 0), prefix(prefix), range(slice_range) {
    // Until compute_range runs, the slice has the type of the whole array. With no array behind
    // the prefix, kind and type keep the empty values set above.
    if (Array_variable* a = quiet_array()) {
        kind = a->kind;
        type = a->type;
        mode_index = a->mode_index;
    }
    char text[100] = "";
    if (prefix) prefix->to_text(text, sizeof text);
    set_name(Safe_strdup((std::string(text) + " " + Name_or_empty(slice_range)).c_str()));
}

Slice_variable::~Slice_variable() {
    if (!Poly_read::is_pending(prefix)) Release_node(prefix);
}

void Slice_variable::write_poly(Poly_write* w) const {
    Expr_node::write_ptr(w, prefix);
    Vsymbol::write_ptr(w, range);
    w->write_long(range_computed);
}

void Slice_variable::read_poly(Poly_read* r) {
    Read_held_node(r, this, prefix);
    Vsymbol::read_ptr(r, range);
    r->read_long(range_computed);
}

std::ostream& Slice_variable::print(std::ostream& os) const {
    if (prefix && !Poly_read::is_pending(prefix)) prefix->print_vhdl(os, 0);
    os << " " << (range && !Poly_read::is_pending(range) ? Name_or_empty(range) : "");
    return os;
}

Array_variable* Slice_variable::quiet_array() const {
    // Looks for the array without a message, for callers that can go on without one; array()
    // reports E120 when there is none.
    return prefix ? Cast_to<Array_variable>(prefix->target_variable(0, nullptr)) : nullptr;
}

Array_variable* Slice_variable::array() {
    if (Array_variable* a = quiet_array()) return a;
    char text[100] = "";
    if (prefix) prefix->to_text(text, sizeof text);
    Tree_node::error(prefix, Var_E120, VAR_E120_TEXT, text);
    return nullptr;
}

void Slice_variable::compute_range() {
    // Set before the checks, so the range counts as computed even when there is no array or range
    // to work with.
    range_computed = 1;
    Array_variable* a = quiet_array();
    if (!a || !range) return;
    int left = 0, right = 0;
    range->range(left, right, 1);
    Array_type* array_type = a->array_type();
    Vsymbol* index_base = array_type && array_type->index ? array_type->index->base_type() : nullptr;
    // The slice keeps the direction of its range (a DOWNTO slice of a
    // DOWNTO array stays one).
    int token = range->direction(1) == -1 ? Direction_downto : Direction_to;
    // The present values of the bounds are fixed in a new range type, and interning it lets the
    // table supply its shared symbol for that range. The slice's type is then the array type cut
    // to it.
    Vsymbol* literal = new Range_type(left, token, right, index_base);
    Symbol_table* table = a->table ? a->table : Primary_symbol_table();
    literal = table ? table->intern(literal) : literal;
    if (array_type) type = array_type->slice(table, literal);
    kind = a->kind;
}

int Slice_variable::placement(Array_variable* a, int& start) {
    start = 0;
    return a && range ? a->index_range(range, prefix, start, 0) : 0;
}

void Slice_variable::initialize(Handle_function* handler) {
    // The bounds may have changed since, so the next use must compute the range again.
    range_computed = 0;
    Variable_symbol::initialize(handler);
}

void Slice_variable::set_value(Expr_node* v, Value_setter* setter, int) {
    // Clearing a slice does nothing: the values belong to the array.
    if (!v) return;
    if (!range_computed) compute_range();
    if (Array_variable* a = array())
        a->assign(range, v, setter);
    else
        Release_node(v);
}

// Turns an index of the slice into a position of the array. With an array 7 downto 0 and the slice
// 5 downto 2, index 4 has offset 1 and start is 2, giving position 3, which is index 4 of the
// array. A result of -1 means no position; otherwise `a` is set.
int Slice_variable::array_position(Expr_node* index, Array_variable*& a) {
    if (!range_computed) compute_range();
    a = array();
    int offset = 0, start = 0;
    if (!a || !range || !range->static_value(index, offset, 0)) return -1;
    placement(a, start);
    return start + offset;
}

Variable_symbol* Slice_variable::element_at(Expr_node* index) {
    Array_variable* a = nullptr;
    int position = array_position(index, a);
    return position >= 0 ? a->element(position) : nullptr;
}

Expr_node* Slice_variable::element_value_at(Expr_node* index) {
    Array_variable* a = nullptr;
    int position = array_position(index, a);
    return position >= 0 ? a->element_value(position, index) : nullptr;
}

Variable_symbol* Slice_variable::element(int position) {
    Array_variable* a = quiet_array();
    int start = 0;
    // A null range, one outside the array or one of unknown bounds covers no positions, so there
    // is no element.
    if (!a || placement(a, start) == 0) return nullptr;
    return a->element(start + position);
}

Expr_node* Slice_variable::expand_reference(Expr_node* reference, Handle_function* handler) {
    if (!range_computed) compute_range();
    Array_variable* a = quiet_array();
    if (!a) return reference;
    // The references are made to the array at the end of the mapping chain, unless the mapping is
    // permanent; then the array's own elements are used.
    if (!(a->flags & Var_permanent_mapping))
        if (Array_variable* end = Cast_to<Array_variable>(a->final_mapped_to())) a = end;
    // The range and then the slice are started afresh, so the placement below uses the bounds as
    // they are now.
    if (range) range->initialize(nullptr);
    initialize(nullptr);
    int start = 0;
    int count = a->index_range(range, reference, start);
    if (count == 0) return reference;
    Aggregate_expr* aggregate = Element_references(a, this, reference, start, count, handler);
    aggregate->type = reference->typecheck(nullptr, 0, nullptr);
    return aggregate;
}

int Slice_variable::index_count() {
    Array_variable* a = quiet_array();
    return a ? a->index_count() : 0;
}

Vsymbol* Slice_variable::effective_type() {
    if (Range_type* r = Cast_to<Range_type>(range)) {
        Expr_node *left = nullptr, *right = nullptr;
        r->bound_exprs(left, right);
        // Only static bounds are worked out here; otherwise the type found earlier is returned,
        // since the bounds have no fixed value yet.
        if ((!left || left->is_static()) && (!right || right->is_static())) compute_range();
    }
    return type;
}

// ---- Composite_initializer ----

void Composite_initializer::set(Variable_symbol* target, Expr_node* v) {
    if (v) {
        // The value is held twice: this extra reference goes to the initial value, and the one
        // that came in goes to set_value below.
        v->acquire();
        Replace_node_ref(v, target->initial_value);
    }
    target->set_value(v, nullptr, 0);
}
