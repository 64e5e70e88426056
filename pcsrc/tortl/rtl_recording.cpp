// Equation recording: every assignment the visitor evaluates becomes the
// equation of its signal and an assignment of the RTL process; the
// operations with which the synthesis steps give signals equations.
#include "pcsrc/tortl/to_rtl.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "design/aggregate_expr.h"
#include "design/arch.h"
#include "design/composite_variables.h"
#include "design/operator_exprs.h"
#include "design/statements.h"
#include "design/sym_exprs.h"
#include "design/symbol_map.h"
#include "design/symbol_table.h"
#include "design/synth_atts.h"
#include "design/tokens.h"
#include "foundation/frame/options.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_utils.h"
#include "foundation/sets/bitset.h"
#include "foundation/store/pcontainers.h"
#include "pcsrc/vhsyn/bool_expr.h"
#include "pcsrc/vhsyn/vhsyn_statements.h"

namespace {

// The run's counters of generated signal names.
struct Rtl_counters {
    int xor_signals = 0;
    int cube_signals = 0;
    int divisor_signals = 0;
};
Rtl_counters& Counters() {
    static Rtl_counters counters;
    return counters;
}

// Gives back the references that an expression pointer holds at scope end.
struct Released {
    explicit Released(Expr_node* node) : node(node) {}
    ~Released() {
        if (node) node->release();
    }
    Released(const Released&) = delete;
    Released& operator=(const Released&) = delete;
    Expr_node* node;
};

// A reference to the enumeration literal '-' (a don't-care value).
bool Is_dont_care_literal(Expr_node* value) {
    if (!value) return false;
    if (Char_literal_expr* literal = Cast_to<Char_literal_expr>(value)) return literal->character == '-';
    Sym_expr* reference = Cast_to<Sym_expr>(value);
    Vsymbol* v = reference ? reference->symbol : nullptr;
    return v && v->kind == Kind_enum_literal && v->name() && std::strcmp(v->name(), "'-'") == 0;
}

// The values an integer expression can take, from the declared ranges of
// the objects and elements it reads and its constants, through + and -,
// and through *, /, mod and rem by a positive constant: false where the
// expression is of another form.
bool Value_range(Expr_node* e, long long& low, long long& high) {
    int v = 0;
    if (!e) return false;
    if (e->int_value(&v)) {
        low = high = v;
        return true;
    }
    if (Expr_node* constant = Attribute_constant(e)) {
        bool known = constant->int_value(&v);
        constant->release();
        low = high = v;
        return known;
    }
    if (Binary_expr* b = Cast_to<Binary_expr>(e)) {
        long long ll, lh, rl, rh;
        bool scaled = b->op == Op_multiply || b->op == Op_divide || b->op == Op_mod || b->op == Op_rem;
        if (scaled) {
            int d = 0;
            if (!b->right || !b->right->int_value(&d) || d <= 0 || !Value_range(b->left(), ll, lh)) return false;
            if (b->op == Op_multiply || b->op == Op_divide) {
                // Both truncate toward zero and keep the order of values.
                low = b->op == Op_multiply ? ll * d : ll / d;
                high = b->op == Op_multiply ? lh * d : lh / d;
            } else if (b->op == Op_mod) {
                // mod takes the divisor's sign: a value of 0 to d - 1 is
                // itself, a negative one of -d to -1 is d more.
                low = ll >= 0 && lh < d ? ll : ll < 0 && lh < 0 && ll >= -d ? ll + d : 0;
                high = ll >= 0 ? std::min<long long>(lh, d - 1) : ll >= -d && lh < 0 ? lh + d : d - 1;
            } else {
                // rem takes the dividend's sign and is never larger than it.
                low = ll < 0 ? std::max<long long>(ll, -(d - 1)) : lh < d ? ll : 0;
                high = lh > 0 ? std::min<long long>(lh, d - 1) : ll > -d ? lh : 0;
            }
            return true;
        }
        if ((b->op != Op_plus && b->op != Op_minus) || !Value_range(b->left(), ll, lh) ||
            !Value_range(b->right, rl, rh))
            return false;
        low = b->op == Op_plus ? ll + rl : ll - rh;
        high = b->op == Op_plus ? lh + rh : lh - rl;
        return true;
    }
    if (Unary_expr* u = Cast_to<Unary_expr>(e)) {
        long long ol, oh;
        if ((u->op != Op_plus && u->op != Op_minus) || !Value_range(u->operand, ol, oh)) return false;
        low = u->op == Op_plus ? ol : -oh;
        high = u->op == Op_plus ? oh : -ol;
        return true;
    }
    int l = 0, r = 0;
    if (Vsymbol* element = Element_read_type(e)) {
        Vsymbol* base = element->base_type();
        if (!base || base->code != Code_integer || element->range(l, r, 1) != 1) return false;
        low = l < r ? l : r;
        high = l < r ? r : l;
        return true;
    }
    Variable_symbol* x = e->named_variable();
    Vsymbol* base = x ? x->base_type() : nullptr;
    if (!base || base->code != Code_integer || x->range(l, r, 1) != 1) return false;
    low = l < r ? l : r;
    high = l < r ? r : l;
    return true;
}

// The bits a two's complement code of the range low to high needs: the
// integer's bit vector may have one more (-8 to 7 has five), a copy of the
// sign.
int Range_code_width(long long low, long long high) {
    int n = 1;
    while (n < 62 && (low < -(1LL << (n - 1)) || high >= (1LL << (n - 1)))) ++n;
    return n;
}

// The converted value of an assignment to an integer's bit vector `bits`,
// fitted to the target's range where the values the expression can take
// are known:
// - when the range holds every value, cut to the vector's width: the adder
//   widens signed operands by two bits (the sign of any sum), which such a
//   target does not need, and the low bits of a two's complement value are
//   the target's code of it;
// - when a signed sum can leave a signed range (q + 1 on -8 to 7), it wraps
//   at the range's own width as an unsigned sum wraps at its target's: the
//   vector's further bits copy the sign of the wrapped value, so that the
//   target keeps to its range (7 + 1 is -8) instead of counting on through
//   the values its wider vector could hold.
Expr_node* Fit_integer_target(Simple_assignment_statement* statement, Variable_symbol* bits, Expr_node* value,
                              Expr_node* converted) {
    Aggregate_expr* vector = Cast_to<Aggregate_expr>(converted);
    Variable_symbol* object = statement->target ? statement->target->target_variable(0, nullptr) : nullptr;
    if (Variable_symbol* end = object ? object->final_mapped_to() : nullptr) object = end;
    Vsymbol* base = object ? object->base_type() : nullptr;
    int first = 0, last = -1, l = 0, r = 0;
    long long low = 0, high = 0;
    if (!vector || !base || base->code != Code_integer || object == bits || bits->range(first, last, 1) != 1 ||
        object->range(l, r, 1) != 1 || !Value_range(value, low, high))
        return converted;
    long long target_low = l < r ? l : r, target_high = l < r ? r : l;
    bool fits = low >= target_low && high <= target_high;
    int width = last - first + 1;
    int keep = fits ? width : Range_code_width(target_low, target_high);
    if (!fits && (target_low >= 0 || keep >= width)) return converted;
    std::vector<Expr_node*> positions;
    Expr_node* others = nullptr;
    for (int i = 0; i < vector->element_count(); ++i) {
        Binary_expr* association = As_association(vector->element(i));
        if (!association)
            positions.push_back(vector->element(i));
        else if (Is_others_choice(association->operand))
            others = association->right;
        else if (!fits && Is_optional_choice(association->operand))
            positions.push_back(association->right);
    }
    if (fits && static_cast<int>(positions.size()) <= width) return converted;
    Aggregate_expr* cut = new Aggregate_expr(converted, nullptr);
    // the bits beyond the kept ones are left out, with the rest
    for (int i = 0; i < keep; ++i) {
        Expr_node* bit = i < static_cast<int>(positions.size()) ? positions[static_cast<size_t>(i)] : others;
        if (!bit) break;
        bit->acquire();
        cut->add_element(bit, nullptr);
    }
    for (int i = keep; i < width && cut->element_count() == keep; ++i) {
        Expr_node* sign = cut->element(keep - 1);
        sign->acquire();
        cut->add_element(sign, nullptr);
    }
    cut->type = converted->type;
    converted->release();
    return cut;
}

// Whether the converted value of an assignment to the bit vector `bits` of
// the integer `object` holds more bits than the vector (once fitted): a
// value beyond the target's range, refused naming the user's object, not
// its internal vector.
bool Beyond_integer_range(const Tree_node* at, Variable_symbol* object, Variable_symbol* bits, Expr_node* converted) {
    Aggregate_expr* vector = Cast_to<Aggregate_expr>(converted);
    Vsymbol* base = object ? object->base_type() : nullptr;
    int first = 0, last = -1, l = 0, r = 0;
    if (!vector || !base || base->code != Code_integer || object == bits || bits->range(first, last, 1) != 1 ||
        object->range(l, r, 1) != 1)
        return false;
    int positions = 0;
    for (int i = 0; i < vector->element_count(); ++i)
        if (!As_association(vector->element(i))) ++positions;
    if (positions <= last - first + 1) return false;
    Tree_node::error(at, Tortl_E489, TORTL_E489_TEXT, object->name() ? object->name() : "", l < r ? l : r,
                     l < r ? r : l);
    return true;
}

}  // namespace

void Reset_rtl_counters() { Counters() = Rtl_counters(); }

Multi_drivers::Multi_drivers() : assignments(new Object_array), instances(new Object_array) {}

Multi_drivers::~Multi_drivers() {
    for (unsigned i = 0; i < assignments->count(); i++)
        if (Object* statement = (*assignments)[i]) static_cast<Tree_node*>(statement)->release();
    delete assignments;
    delete instances;
}

int Multi_drivers::assignment_count() const { return static_cast<int>(assignments->count()); }
Simple_assignment_vhsyn* Multi_drivers::assignment(int i) const {
    return static_cast<Simple_assignment_vhsyn*>((*assignments)[i]);
}
void Multi_drivers::add_assignment(Simple_assignment_vhsyn* statement) {
    statement->acquire();
    assignments->append(statement);
}
int Multi_drivers::instance_count() const { return static_cast<int>(instances->count()); }
Port_map* Multi_drivers::instance(int i) const { return static_cast<Port_map*>((*instances)[i]); }
void Multi_drivers::add_instance(Port_map* instance) { instances->append(instance); }

Variable_symbol* RTL_var_handler::map_variable(Variable_symbol* variable) {
    return synthesizer->feedback_signal(variable);
}

Variable_symbol* RTL_var_handler::sum_variable(Sum_of_cubes* sum) { return synthesizer->make_cube_signal(sum); }

void Tortl_value_setter::set(Variable_symbol* target, Expr_node* value) {
    Variable_symbol* end = target->final_mapped_to();
    if (!end) end = target;
    // An integer or a state that a composite's assignment reaches (a
    // record's field, the record assigned whole) is its bit vector, as where
    // it is the assignment's own target.
    Vsymbol* base = end->base_type();
    Symbol_table* symbols = synthesizer->symbols;
    Variable_symbol* bits = nullptr;
    if (value && !Opt_sim && base && base->code == Code_integer && symbols)
        bits = symbols->integer_bit_vector(end);
    else if (value && !Opt_sim && (end->flags & Var_state_candidate))
        bits = synthesizer->state_variable(end);
    synthesizer->note_coded_bits(end, bits);
    // An array copied whole hands each element the other's element as it
    // reads (n <= m): converted here, in this element's codes.  A converted
    // code is an aggregate.
    if (bits && bits != end && (end->flags & Var_state_candidate) && !Cast_to<Aggregate_expr>(value)) {
        Bool_expr converted(synthesizer, value, 1, end);
        value->release();
        value = converted.result;
        if (!value) return;
        value->acquire();
    }
    if (bits && bits != end) {
        if (Beyond_integer_range(value, end, bits, value))
            value->release();
        else
            bits->set_value(value, this, 0);
        return;
    }
    synthesizer->record_assignment(end, value, enable, dont_care);
    if (value) value->release();
}

Expr_node* To_RTL::visit_simple_assignment(Simple_assignment_statement* statement, Variable_symbol* target) {
    Expr_node* value = To_pld::visit_simple_assignment(statement, target);
    if (!value || !target || is_ignored_target(target)) return value;
    const char* name = target->name() ? target->name() : "";
    Show_progress("At equation for '%s'", name);
    if (Log_level > 1) Log_memory("At equation for '%s'", name);

    Simple_assignment_statement* outer = recording;
    bool outer_refused = recording_refused;
    recording = statement;
    recording_refused = false;
    // A state vector's value takes its object's codes, a record's fields
    // their fields'.
    Variable_symbol* coded = state_object_of(target);
    Bool_expr* conversion = new Bool_expr(this, value, 1, coded ? coded : target);
    Expr_node* enable = simplify_expression(statement->enable);
    if (enable && clock) Tree_node::error(enable, Tortl_E461, TORTL_E461_TEXT);
    Expr_node* dont_care = simplify_expression(statement->dont_care);

    if (conversion->result) {
        conversion->result = Fit_integer_target(statement, target, value, conversion->result);
        Variable_symbol* object = statement->target ? statement->target->target_variable(0, nullptr) : nullptr;
        if (Variable_symbol* end = object ? object->final_mapped_to() : nullptr) object = end;
        // The target may be the bit vector of the integer or state written.
        Vsymbol* base = object ? object->base_type() : nullptr;
        if (coded || (base && base->code == Code_integer)) note_coded_bits(coded ? coded : object, target);
        if (!Beyond_integer_range(statement, object, target, conversion->result)) {
            Tortl_value_setter setter(this, enable, dont_care);
            conversion->result->acquire();
            target->set_value(conversion->result, &setter, 0);
        }
    }
    if (enable) enable->release();
    if (dont_care) dont_care->release();
    conversion->release();
    recording = outer;
    recording_refused = outer_refused;
    return value;
}

void To_RTL::refuse_recording(const Tree_node* at, Text_msg& message, const char* text) {
    if (recording_refused) return;
    recording_refused = true;
    char written[200] = "";
    if (recording && recording->target) recording->target->to_text(written, sizeof written);
    Tree_node::error(at, message, text, written);
}

void To_RTL::visit_wait(Wait_statement* wait) {
    To_pld::visit_wait(wait);
    if (!clock) return;
    Expr_node* simple = simplify_expression(clock);
    clock->release();
    clock = simple;
    if (!clock) return;
    int bit = clock->bit_value();
    if (bit == 0 || bit == 1) Tree_node::warning(clock, Tortl_W466, TORTL_W466_TEXT);
    if (statement_count != 0) Tree_node::error(clock, Tortl_E452, TORTL_E452_TEXT);
}

bool To_RTL::forced_in_branch(Variable_symbol* bit) {
    auto coded = coded_bits.find(bit);
    Variable_symbol* object = coded == coded_bits.end() ? nullptr : coded->second.object;
    for (const Async_hold& branch : async_holds)
        for (Variable_symbol* forced : branch.forced)
            if (forced == bit || (object && forced == object)) return true;
    return false;
}

void To_RTL::record_assignment(Variable_symbol* signal, Expr_node* value, Expr_node* enable, Expr_node* dont_care) {
    Variable_symbol* rtl = new_local_signal(signal, nullptr, nullptr, 0);
    if (!rtl) return;
    int index = index_of(rtl);
    // One process is one driver: what it gave the bit before, under which
    // clock (read before this assignment's clock is recorded).
    bool earlier = assigned_in_process(index) && !drivers_of(index);
    Expr_node* earlier_clock = earlier ? clock_of(index) : nullptr;
    bool same_clock = clock && earlier_clock && (earlier_clock == clock || earlier_clock->equals(clock));
    if (clock) {
        clock->acquire();
        set_clock(index, clock);
        Expr_node*& initial = reinterpret_cast<Expr_node*&>((*initial_values)[index]);
        if (signal->initial_value) signal->initial_value->acquire();
        if (initial) initial->release();
        initial = signal->initial_value;
    }
    if (Synth_atts* collected = current_atts()) collected->apply_to(symbols, rtl);
    if (!value || Is_dont_care_literal(value)) return;
    if (select_guard) {
        record_selection(signal, rtl, index, value, enable, dont_care);
        return;
    }
    if (earlier && clock && !earlier_clock) {
        // Chosen without a clock edge first, then loaded on one: no
        // register keeps that order.
        refuse_recording(value, Tortl_E469, TORTL_E469_TEXT);
        return;
    }
    // The later assignment takes the earlier one's place; under another
    // clock both stay, as two drivers.
    if ((earlier && (!clock || same_clock)) || (!clock && async_signals->contains(index)))
        drop_process_value(index, clock != nullptr);
    mark_assigned_in_process(index);
    if (!clock) {
        Variable_symbol* read = value->named_variable();
        if (read && (read == signal || read == rtl || read->final_mapped_to() == signal)) return;
    }
    // An asynchronous branch that does not force the register leaves it
    // unchanged: next value = hold ? itself : value.  A register that only
    // ever loads one constant, starts at it and that no branch forces to
    // anything is that constant all the same; one that starts elsewhere
    // (or may be forced elsewhere) shows its hold from power-up on.
    int constant = value->bit_value();
    bool fixed = (constant == 0 || constant == 1) && start_bit(index) == constant && !forced_in_branch(signal);
    if (Expr_node* hold = clock && !fixed ? hold_condition(signal) : nullptr) {
        value->acquire();
        Expr_node* held = new Binary_expr(Op_or, new Binary_expr(Op_and, hold, new Var_expr(signal, value)),
                                          new Binary_expr(Op_and, new Unary_expr(Op_not, hold->clone()), value));
        build_equation(rtl, held, enable, dont_care);
        held->release();
        return;
    }
    build_equation(rtl, value, enable, dont_care);
}

void To_RTL::record_selection(Variable_symbol* signal, Variable_symbol* rtl, int index, Expr_node* value,
                              Expr_node* enable, Expr_node* dont_care) {
    // What the bit holds where the guard does not: the value this process
    // gave it before, else the bit itself.
    Simple_assignment_vhsyn* earlier = assigned_in_process(index) && !drivers_of(index) ? assignment(index) : nullptr;
    Expr_node* before = earlier ? equation(index) : nullptr;
    if (enable || dont_care || (earlier && (earlier->enable || dont_care_set(index)))) {
        refuse_recording(value, Tortl_E468, TORTL_E468_TEXT);
        return;
    }
    // A register of a clocked clause before, or a bit its branches force:
    // no clock is current, so the clause forces it.
    if (!clock && (async_signals->contains(index) || (earlier && clock_of(index)))) {
        force_after_clock(index, value);
        return;
    }
    if (before) {
        before->acquire();
        drop_process_value(index, true);
    } else {
        before = new Var_expr(signal, value);
    }
    select_guard->acquire();
    value->acquire();
    Expr_node* chosen = new Binary_expr(Op_or, new Binary_expr(Op_and, select_guard, value),
                                        new Binary_expr(Op_and, new Unary_expr(Op_not, select_guard->clone()), before));
    build_equation(rtl, chosen, nullptr, nullptr);
    chosen->release();
    mark_assigned_in_process(index);
}

void To_RTL::force_after_clock(int index, Expr_node* value) {
    int bit = value->bit_value();
    if (bit != 0 && bit != 1) bit = Boolean_literal_bit(value->named_variable());
    if (bit != 0 && bit != 1) {
        refuse_recording(value, To_pld_E433, TO_PLD_E433_TEXT);
        return;
    }
    Vsymbol* bit_type = symbols ? symbols->bit_type : nullptr;
    Expr_node*& forced = reinterpret_cast<Expr_node*&>((*(bit ? set_conditions : reset_conditions))[index]);
    Expr_node*& other = reinterpret_cast<Expr_node*&>((*(bit ? reset_conditions : set_conditions))[index]);
    // The later assignment wins where both hold.
    if (other) other = new Binary_expr(Op_and, other, new Unary_expr(Op_not, select_guard->clone()), bit_type);
    select_guard->acquire();
    forced = forced ? new Binary_expr(Op_or, forced, select_guard, bit_type) : select_guard;
    async_signals->add(index);
}

void To_RTL::drop_process_value(int index, bool keep_clock) {
    if (Simple_assignment_vhsyn* statement = assignment(index)) {
        if (rtl_process && rtl_process->remove_statement(statement)) statement->release();
        set_assignment(index, nullptr);
    }
    set_equation(index, nullptr);
    set_dont_care_set(index, nullptr);
    if (keep_clock) return;
    set_clock(index, nullptr);
    if (!async_signals->contains(index)) return;
    for (Object_array* conditions : {reset_conditions, set_conditions}) {
        Expr_node*& slot = reinterpret_cast<Expr_node*&>((*conditions)[index]);
        Release_node(slot);
        slot = nullptr;
    }
    async_signals->remove(index);
}

void To_RTL::build_equation(Variable_symbol* signal, Expr_node* value, Expr_node* enable, Expr_node* dont_care) {
    int saved_level = Opt_level;
    int own_level = signal->attribute_int("opt_level");
    if (own_level >= 0) Opt_level = own_level;
    int index = index_of(signal);
    Sum_of_cubes* sum = sum_of_cubes_of(value);

    if (always_minimize || Opt_level >= 2 || enable || Opt_fl_value != 0 || dont_care) {
        Sum_of_cubes* dc_sum = nullptr;
        if (dont_care) {
            dc_sum = sum_of_cubes_of(dont_care);
            set_dont_care_set(index, dc_sum);
        }
        Sum_of_cubes::minimize_equation(sum, signal->name(), dc_sum, dont_care_list);
    }
    if (enable) {
        Sum_of_cubes* enable_sum = sum_of_cubes_of(enable);
        Sum_of_cubes* meeting = sum->cubes_meeting(enable_sum);
        enable_sum->release();
        sum->release();
        sum = meeting;
    }
    Sum_of_cubes* a = nullptr;
    Sum_of_cubes* b = nullptr;
    if (Opt_xor_mode == 1 && Sum_of_cubes::xor_split(sum, &a, &b)) {
        Expr_node* x = expr_signal(a, b);
        a->release();
        b->release();
        sum->release();
        if (Variable_symbol* xor_signal = x->named_variable()) xor_signal->set_synthesis_off(0);
        build_equation(signal, x, enable, dont_care);
        x->release();
    } else {
        add_equation(sum, signal, index, enable);
    }
    Opt_level = saved_level;
}

void To_RTL::add_equation(Expr_node* value, Variable_symbol* signal, int index, Expr_node* enable) {
    if (generated_nesting && equation(index)) {
        if (value) value->release();
        return;
    }
    if (enable) enable->acquire();
    Simple_assignment_vhsyn* statement =
        new Simple_assignment_vhsyn(new Var_expr(signal, value), value, enable, nullptr);
    statement->set_position(value);
    rtl_arch->add_to_process(statement);
    if (Multi_drivers* record = driver_record(index)) {
        record->add_assignment(statement);
        return;
    }
    if (value) value->acquire();
    set_equation(index, value);
    set_assignment(index, statement);
}

Multi_drivers* To_RTL::driver_record(int index) {
    if (index < 0) return nullptr;
    if (Multi_drivers* record = drivers_of(index)) return record;
    Simple_assignment_vhsyn* statement = assignment(index);
    Port_map* instance = instance_driver(index);
    driven->add(index);
    if (!statement && !instance) return nullptr;
    Multi_drivers* record = new Multi_drivers;
    if (statement) record->add_assignment(statement);
    if (instance) record->add_instance(instance);
    set_assignment(index, nullptr);
    set_instance_driver(index, nullptr);
    set_equation(index, nullptr);
    if (drivers.size() <= static_cast<size_t>(index)) drivers.resize(static_cast<size_t>(index) + 1, nullptr);
    drivers[static_cast<size_t>(index)] = record;
    return record;
}

void To_RTL::remove_signal_logic(int index) {
    if (index < 0) return;
    clear_drivers(index);
    if (Port_map* instance = primitive_instance(index)) {
        if (rtl_arch && rtl_arch->remove_statement(instance)) instance->release();
        set_primitive_instance(index, nullptr);
    }
    if (Simple_assignment_vhsyn* statement = assignment(index)) {
        if (rtl_process && rtl_process->remove_statement(statement)) statement->release();
        set_assignment(index, nullptr);
    }
    set_equation(index, nullptr);
    driven->remove(index);
}

Sum_of_cubes* To_RTL::sum_of_cubes_of(Expr_node* expression) {
    Sum_of_cubes* sum = new Sum_of_cubes(signal_map, expression);
    RTL_var_handler handler(this);
    sum->add_expr(expression, &handler, 0);
    return sum;
}

Expr_node* To_RTL::simplify_expression(Expr_node* expression) {
    if (!expression) return nullptr;
    Bool_expr* conversion = new Bool_expr(this, expression, 0);
    Sum_of_cubes* sum = sum_of_cubes_of(conversion->result);
    Expr_node* result = sum->expand();
    sum->release();
    conversion->release();
    return result;
}

Expr_node* To_RTL::expr_signal(Expr_node* left, Expr_node* right) {
    Expr_node* x = new Binary_expr(Op_xor, sum_of_cubes_of(left), sum_of_cubes_of(right));
    Variable_symbol* signal = new_internal_signal(Format_string("XORtmp%d", Counters().xor_signals++).c_str());
    clear_synthesis_attributes(signal, Role_xor);
    if (Opt_xor_n) signal->set_synthesis_off(1);
    add_equation(x, signal, index_of(signal), nullptr);
    return new Var_expr(signal, left);
}

Variable_symbol* To_RTL::make_cube_signal(Expr_node* expression) {
    Variable_symbol* signal = new_internal_signal(Format_string("CUBEtmp%d", Counters().cube_signals++).c_str());
    if (Opt_v_value == 0 && soft_attribute && synthesis_off_attribute && !signal->attribute_value("soft") &&
        !signal->attribute_value("synthesis_off"))
        signal->set_attribute(soft_attribute, new Char_literal_expr('1', expression), 0);
    add_equation(expression ? expression->clone() : nullptr, signal, index_of(signal), nullptr);
    return signal;
}

Variable_symbol* To_RTL::feedback_signal(Variable_symbol* signal) {
    Variable_symbol* rtl = new_local_signal(signal, nullptr, nullptr, 0);
    if (!rtl) return signal;
    int index = index_of(rtl);
    if (feedback && index >= 0 && static_cast<unsigned>(index) < feedback->count())
        if (Variable_symbol* port_feedback = static_cast<Variable_symbol*>((*feedback)[index])) return port_feedback;
    read_back->add(index);
    return rtl;
}

int To_RTL::new_divisor_signal(Expr_node* equation_value, Variable_symbol** signal_out, const char* base) {
    std::string name = Format_string("%s_DIV%d", base ? base : "TMP", ++Counters().divisor_signals);
    Variable_symbol* declared = new Variable_symbol(Safe_strdup(name.c_str()), Kind_signal,
                                                    symbols ? symbols->bit_type : nullptr, nullptr, 0, 0);
    if (symbols) symbols->add_symbol(declared, 1);
    Variable_symbol* signal = new_local_signal(declared, nullptr, nullptr, 0);
    if (signal_out) *signal_out = signal;
    int index = index_of(signal);
    if (equation_value) equation_value->acquire();
    add_equation(equation_value, signal, index, nullptr);
    return index;
}

Variable_symbol* To_RTL::new_internal_signal(const char* name, bool under_path) {
    std::vector<Component_info*> levels;
    if (!under_path) levels.swap(instances);
    Variable_symbol* signal = new_local_signal(nullptr, name, symbols ? symbols->bit_type : nullptr, Kind_signal);
    if (!under_path) levels.swap(instances);
    int index = index_of(signal);
    if (depth.size() <= static_cast<size_t>(index)) depth.resize(static_cast<size_t>(index) + 1, 0);
    depth[static_cast<size_t>(index)] = Depth_generated;
    return signal;
}
