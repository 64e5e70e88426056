// Where a register starts.  VHDL starts a signal at its initial value, else
// at its type's leftmost value (an enumeration's first literal, an
// integer's left bound, '0', false); the devices' registers hold 0 at
// power-up.  Each bit of a register therefore has a start value that the
// register must show before its clock's first edge: a bit that starts at 1
// is held complemented (rtl_synthesis.cpp).  std_logic starts at 'U', which
// gives no bit to carry.
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "design/composite_variables.h"
#include "design/expr_node.h"
#include "design/literal_expr.h"
#include "design/sym_exprs.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "design/typecheck.h"
#include "design/variable_symbol.h"
#include "foundation/frame/options.h"
#include "foundation/frame/report.h"
#include "foundation/sets/bitset.h"
#include "foundation/store/pcontainers.h"
#include "logic/cubic_term.h"
#include "logic/sum_of_cubes.h"
#include "pcsrc/tortl/rtl_opt_tables.h"
#include "pcsrc/tortl/rtl_primitives.h"
#include "pcsrc/tortl/rtl_synthesis.h"
#include "pcsrc/tortl/state_encoding.h"
#include "pcsrc/tortl/to_rtl.h"
#include "pcsrc/vhsyn/vhsyn_statements.h"

namespace {

std::string Name_of(Variable_symbol* signal) { return signal && signal->name() ? signal->name() : ""; }

// The expression evaluated (a new reference), or null.
Expr_node* Evaluated(Expr_node* e) {
    if (!e) return nullptr;
    Expr_node* copy = e->clone();
    Expr_node* value = copy->evaluate(nullptr, 0);
    if (value != copy) copy->release();
    return value;
}

// The enumeration literal that a start value gives: a literal written, or
// one that a static expression (a constant, an attribute, a generic)
// evaluates to.
Variable_symbol* Start_literal(Variable_symbol* object, Expr_node* start) {
    if (Variable_symbol* literal = object->enum_literal_of(start)) return literal;
    Expr_node* value = Evaluated(start);
    Variable_symbol* literal = object->enum_literal_of(value);
    Release_node(value);
    return literal;
}

// The bit that a start value gives.  A character literal of the object's
// enumeration (the 'H' and 'L' of a std_logic vector's string) is read as
// that literal.  A literal without a bit (std_logic's 'U', 'X', ...) is no
// start to carry; a value that is no literal is one not known.
int Start_literal_bit(Variable_symbol* object, Expr_node* value) {
    int bit = Default_bit(value);
    if (bit >= 0) return bit;
    Var_expr* reference = Cast_to<Var_expr>(value);
    Variable_symbol* literal = reference ? reference->variable() : nullptr;
    if (!literal && Cast_to<Char_literal_expr>(value)) literal = object->enum_literal_of(value);
    if (!literal || literal->kind != Kind_enum_literal) return To_RTL::Start_unknown;
    if (reference) return To_RTL::Start_none;
    Var_expr* named = new Var_expr(literal, value);
    bit = Default_bit(named);
    named->release();
    return bit < 0 ? To_RTL::Start_none : bit;
}

// Keeps the value that a composite object's initial value gives each of
// its scalar fields and elements.
class Start_capture : public Value_setter {
public:
    explicit Start_capture(std::unordered_map<const Variable_symbol*, Expr_node*>& starts) : starts(starts) {}
    void set(Variable_symbol* target, Expr_node* value) override {
        if (value && !starts.count(target)) {
            value->acquire();
            starts[target] = value;
        }
        Value_setter::set(target, value);
    }
    std::unordered_map<const Variable_symbol*, Expr_node*>& starts;
};

}  // namespace

// The fields of a record are objects of their own without an initial value:
// each starts where its record's initial value puts it.
Expr_node* To_RTL::field_start(Variable_symbol* field) {
    if (!composite_starts_made) {
        composite_starts_made = true;
        Start_capture capture(composite_starts);
        Table_iterator it(symbols, 0);
        while (Sym_entry* entry = it.next()) {
            Record_variable* record = Cast_to<Record_variable>(entry);
            if (!record || !record->initial_value || (record->kind != Kind_signal && record->kind != Kind_port))
                continue;
            if (Expr_node* value = Evaluated(record->initial_value)) record->set_value(value, &capture, 0);
        }
    }
    auto found = composite_starts.find(field);
    return found == composite_starts.end() ? nullptr : found->second;
}

void To_RTL::note_coded_bits(Variable_symbol* object, Variable_symbol* bits) {
    if (!object || !bits || bits == object) return;
    for (int k = 0;; ++k) {
        Variable_symbol* element = bits->element(k);
        if (!element) break;
        coded_bits[element] = Coded_bit{object, k};
        if (Variable_symbol* end = element->final_mapped_to()) coded_bits[end] = Coded_bit{object, k};
    }
}

int To_RTL::start_bit_of(Variable_symbol* object) {
    if (!object) return Start_none;
    auto found = coded_bits.find(object);
    if (found != coded_bits.end()) return start_code_bit(found->second.object, found->second.bit);
    if (!Bit_like(Code_of(object->type))) return Start_none;
    Expr_node* initial = object->initial_value ? object->initial_value : field_start(object);
    Expr_node* value = initial ? Evaluated(initial) : (object->type ? object->type->left_value() : nullptr);
    int bit = Start_literal_bit(object, value);
    Release_node(value);
    return bit;
}

int To_RTL::start_code_bit(Variable_symbol* object, int k) {
    Vsymbol* base = object->base_type();
    Expr_node* initial = object->initial_value ? object->initial_value : field_start(object);
    if (base && base->code == Code_integer) {
        int value = 0;
        if (initial) {
            Expr_node* e = Evaluated(initial);
            int known = e && e->int_value(&value);
            Release_node(e);
            if (!known) return Start_unknown;
        } else {
            int right = 0;
            if (object->range(value, right, 1) != 1) return Start_unknown;
        }
        // Two's complement: the bits beyond 31 repeat the sign.
        return k < 31 ? static_cast<int>((static_cast<unsigned>(value) >> k) & 1u) : value < 0;
    }
    Expr_node* first = initial ? nullptr : (object->type ? object->type->left_value() : nullptr);
    Variable_symbol* literal = Start_literal(object, initial ? initial : first);
    Release_node(first);
    if (!literal) return Start_unknown;
    for (unsigned i = 0; state_machines && i < state_machines->count(); ++i) {
        State_var_info* info = static_cast<State_var_info*>((*state_machines)[i]);
        if (!info || info->state_variable != object) continue;
        std::string digits = State_var_info::code_digits(info->code_at(literal));
        return k < static_cast<int>(digits.size()) ? (digits[static_cast<size_t>(k)] == '1' ? 1 : 0)
                                                   : static_cast<int>(Start_unknown);
    }
    return Start_unknown;
}

Variable_symbol* To_RTL::start_object(int index) {
    Variable_symbol* source = index >= 0 && static_cast<size_t>(index) < source_objects.size()
                                  ? source_objects[static_cast<size_t>(index)]
                                  : nullptr;
    if (!source) source = signal_at(index);
    auto found = source ? coded_bits.find(source) : coded_bits.end();
    return found != coded_bits.end() ? found->second.object : source;
}

void To_RTL::warn_unknown_start(int index) {
    Variable_symbol* object = start_object(index);
    // One warning per object, naming it, not each of its bits.
    if (object && !warned_starts.insert(object).second) return;
    char text[80] = "unknown";
    if (object && object->initial_value) object->initial_value->to_text(text, sizeof text);
    Warning(Tortl_W540, TORTL_W540_TEXT, Name_of(object ? object : signal_at(index)).c_str(), text);
}

int To_RTL::start_bit(int index) {
    Variable_symbol* source = index >= 0 && static_cast<size_t>(index) < source_objects.size()
                                  ? source_objects[static_cast<size_t>(index)]
                                  : nullptr;
    return start_bit_of(source ? source : signal_at(index));
}

namespace {

// Whether a term of the sum reads the index.
bool Reads(const Sum_of_cubes* sum, int index) {
    for (int k = 0; k < sum->cube_count(); ++k) {
        const Cubic_term* c = sum->cube(k);
        if (c->positive.contains(index) || c->negative.contains(index)) return true;
    }
    return false;
}

// The sum with every literal of `from` read as the complement of `to`.
Sum_of_cubes* Inverted_literal(const Sum_of_cubes* sum, int from, int to) {
    Sum_of_cubes* result = new Sum_of_cubes(sum->table, sum);
    for (int k = 0; k < sum->cube_count(); ++k) {
        Cubic_term* c = new Cubic_term(*sum->cube(k));
        bool positive = c->positive.contains(from), negative = c->negative.contains(from);
        c->positive.remove(from);
        c->negative.remove(from);
        if (positive) c->negative.add(to);
        if (negative) c->positive.add(to);
        result->append_cube(c);
    }
    return result;
}

// The table's entry at the index, or null.
Object* Entry_of(Object_array* table, int index) {
    return table && index >= 0 && static_cast<unsigned>(index) < table->count() ? (*table)[index] : nullptr;
}

// A one-cube sum of one literal of the index.
Sum_of_cubes* Literal(Symbol_map* map, int index, bool negative, const Tree_node* position) {
    Sum_of_cubes* sum = new Sum_of_cubes(map, position);
    Cubic_term* cube = new Cubic_term(0, 1);
    (negative ? cube->negative : cube->positive).add(index);
    sum->add_cube(cube);
    return sum;
}

}  // namespace

// A latch written as logic (an equation that reads its own signal) starts
// where the logic's loop settles from 0: one that starts at 1 is held as
// its complement, whose loop starts at 0.  On the FPGA family, whose cells
// the netlist's simulation takes to start at 0 without saying how a loop
// of them settles, each such latch becomes the latch cell "dsrlch", set
// where the logic gives 1 from 0 and reset where it gives 0 from 1 (logic
// that does both at once oscillates there, and stays logic).
void To_RTL::hold_latch_start_values() {
    bool cells = fpga_family();
    int count = signal_count();
    for (int i = 0; i < count; ++i) {
        Simple_assignment_vhsyn* statement = assignment(i);
        Sum_of_cubes* sum = statement ? Cast_to<Sum_of_cubes>(equation(i)) : nullptr;
        Variable_symbol* signal = signal_at(i);
        if (!sum || !signal || clock_of(i) || primitive_instance(i) || drivers_of(i) || statement->enable ||
            !Reads(sum, i))
            continue;
        int held = i;
        int start = start_bit(i);
        if (start == Start_unknown) warn_unknown_start(i);
        if (start == 1) {
            Variable_symbol* stored = new_internal_signal((Name_of(signal) + "N").c_str(), false);
            held = index_of(stored);
            Sum_of_cubes* read = Inverted_literal(sum, i, held);
            Sum_of_cubes* complement = complement_of(read, i);
            read->release();
            Sum_of_cubes* inverted = Literal(signal_map, held, true, statement);
            remove_signal_logic(i);
            add_equation(complement, stored, held, nullptr);
            add_equation(inverted, signal, i, nullptr);
            read_back->add(held);
        }
        if (!cells && start != Start_unknown && start != Start_none) {
            if (Sum_of_cubes* cover = Cast_to<Sum_of_cubes>(equation(held))) {
                cover->acquire();
                loop_objects.emplace_back(cover, start_object(i));
            }
        }
        if (cells) {
            build_latch_cell(held);
        } else if (!Entry_of(reset_conditions, i) && !Entry_of(set_conditions, i)) {
            if (Sum_of_cubes* cover = Cast_to<Sum_of_cubes>(equation(held))) {
                cover->acquire();
                logic_latches.push_back(cover);
            }
        }
    }
}

// Latch synthesis makes a latch of a loop that loads data under an enable;
// one that is only set or reset (an IF without a clock edge that assigns a
// constant) it leaves a loop of logic, which the device cannot start: its
// macrocell would show X until the loop is first set or reset.  Such a loop
// becomes a latch, starting at 0 as held above.  A signal that only the
// reset branch of a clocked IF assigns stays as it is.
void To_RTL::hold_set_reset_latches() {
    // Where latch synthesis makes no latch (the level, -yl, the device, the
    // signal's attributes), these stay logic too.
    bool allowed = Opt_level >= 2 && !Opt_yl && device_code >= 16 && device_code <= 20;
    std::unordered_set<const Sum_of_cubes*> covers(logic_latches.begin(), logic_latches.end());
    int count = signal_count();
    for (int i = 0; i < count && !covers.empty(); ++i) {
        Sum_of_cubes* sum = Cast_to<Sum_of_cubes>(equation(i));
        auto found = sum ? covers.find(sum) : covers.end();
        if (!allowed || found == covers.end() || !assignment(i) || clock_of(i) || primitive_instance(i) ||
            drivers_of(i) || !Reads(sum, i))
            continue;
        Variable_symbol* signal = signal_at(i);
        int level = signal->attribute_value("opt_level") ? signal->attribute_int("opt_level") : Opt_level;
        if (signal->attribute_int("no_latch") == 1 || level <= 1) continue;
        build_gated_latch(i);
    }
    for (Sum_of_cubes* latch : logic_latches) latch->release();
    logic_latches.clear();
}

// A latch left a loop of logic on a PLD device (set and reset from logic,
// or one that latch synthesis does not take) shows X until it is first set
// or reset: the device cannot start it at its VHDL start value, so the run
// names it, as its object (alias detection may have moved its cover onto a
// port that copies it).  One that starts unknown already has W540.
void To_RTL::warn_logic_loops() {
    std::unordered_map<const Sum_of_cubes*, Variable_symbol*> objects(loop_objects.begin(), loop_objects.end());
    std::unordered_set<const Variable_symbol*> warned;
    int count = signal_count();
    for (int i = 0; i < count && !objects.empty(); ++i) {
        Sum_of_cubes* sum = Cast_to<Sum_of_cubes>(equation(i));
        auto found = sum ? objects.find(sum) : objects.end();
        if (found == objects.end() || !found->second || clock_of(i) || primitive_instance(i) || !Reads(sum, i))
            continue;
        if (warned.insert(found->second).second) Warning(Tortl_W541, TORTL_W541_TEXT, Name_of(found->second).c_str());
    }
    for (auto& loop : loop_objects) loop.first->release();
    loop_objects.clear();
}

// The latch opens where it is set (loading 1) or where it is reset
// (loading 0), and the other condition acts through the latch's preset or
// reset: the devices keep a latch in its macrocell where its gate is an
// input pin, which a set or reset condition of one input is.
void To_RTL::build_gated_latch(int index) {
    Variable_symbol* signal = signal_at(index);
    Sum_of_cubes* sum = Cast_to<Sum_of_cubes>(equation(index));
    if (!signal || !sum) return;
    std::string name = Name_of(signal);
    Sum_of_cubes* set = sum->cofactor_zero(index);
    Sum_of_cubes* from_one = sum->cofactor_one(index);
    Sum_of_cubes* reset = complement_of(from_one, index);
    from_one->release();
    // Logic that gives 1 from 0 and 0 from 1 at once oscillates there, and
    // logic that neither sets nor resets is constant: both stay logic.
    bool latch = !set->is_zero() || !reset->is_zero();
    for (int a = 0; latch && a < set->cube_count(); ++a)
        for (int b = 0; latch && b < reset->cube_count(); ++b)
            if (Cubic_term* both = set->cube(a)->product(*reset->cube(b))) {
                delete both;
                latch = false;
            }
    Variable_symbol* zero = symbols->zero_constant;
    if (!zero) zero = Cast_to<Variable_symbol>(symbols->lookup("zero"));
    Variable_symbol* one = symbols->one_constant;
    if (!one) one = Cast_to<Variable_symbol>(symbols->lookup("one"));
    if (!latch || !zero || !one) {
        set->release();
        reset->release();
        return;
    }
    // A condition of one positive literal is that signal; any other gets a
    // signal of its own, under a name not given yet.
    auto part = [&](Sum_of_cubes* condition, const char* format) {
        if (Variable_symbol* literal = Single_positive_literal(condition)) {
            condition->release();
            return literal;
        }
        Variable_symbol* signal = nullptr;
        for (int n = 0; n < 1000; ++n) {
            int known = signal_count();
            std::string name_n = name + format + (n ? "_" + std::to_string(n) : std::string());
            signal = new_internal_signal(name_n.c_str(), false);
            if (index_of(signal) >= known) break;
        }
        clear_synthesis_attributes(signal, Role_set_or_reset);
        add_equation(condition, signal, index_of(signal), nullptr);
        return signal;
    };
    // The gate is the set, or the reset where only that is one input (or
    // there is no set); the other condition is the latch's preset or reset.
    bool sets =
        !set->is_zero() && (reset->is_zero() || Single_positive_literal(set) || !Single_positive_literal(reset));
    Variable_symbol* data = sets ? one : zero;
    Variable_symbol* preset = zero;
    Variable_symbol* clear = zero;
    Sum_of_cubes* other = sets ? reset : set;
    Variable_symbol* gate = part(sets ? set : reset, sets ? "S" : "R");
    if (other->is_zero())
        other->release();
    else if (sets)
        clear = part(other, "R");
    else
        preset = part(other, "S");
    remove_signal_logic(index);
    add_primitive_instance(make_latch_instance(name.c_str(), data, preset, clear, gate, signal), index);
}

void To_RTL::build_latch_cell(int index) {
    Variable_symbol* signal = signal_at(index);
    Sum_of_cubes* sum = Cast_to<Sum_of_cubes>(equation(index));
    if (!signal || !sum) return;
    std::string name = Name_of(signal);
    Sum_of_cubes* from_zero = sum->cofactor_zero(index);
    Sum_of_cubes* from_one = sum->cofactor_one(index);
    Sum_of_cubes* to_zero = complement_of(from_one, index);
    from_one->release();
    // Where both hold, the logic gives 1 from 0 and 0 from 1: it
    // oscillates, no latch; it stays logic.
    bool latch = true;
    for (int a = 0; latch && a < from_zero->cube_count(); ++a)
        for (int b = 0; latch && b < to_zero->cube_count(); ++b)
            if (Cubic_term* both = from_zero->cube(a)->product(*to_zero->cube(b))) {
                delete both;
                latch = false;
            }
    if (!latch) {
        from_zero->release();
        to_zero->release();
        return;
    }
    Variable_symbol* zero = symbols->zero_constant;
    if (!zero) zero = Cast_to<Variable_symbol>(symbols->lookup("zero"));
    if (!zero) Fatal(Primitives_E448, PRIMITIVES_E448_TEXT, "zero");
    Variable_symbol* parts[2] = {zero, zero};
    Sum_of_cubes* conditions[2] = {from_zero, to_zero};
    const char* formats[2] = {"S", "R"};
    for (int k = 0; k < 2; ++k) {
        if (conditions[k]->is_zero()) {
            conditions[k]->release();
            continue;
        }
        // A name already given (the set and reset signals of a signal that
        // only a reset branch assigns) would return that signal, whose
        // equation this one would replace: the cell's own take a new name.
        for (int n = 0; n < 1000; ++n) {
            int known = signal_count();
            std::string part = name + formats[k] + (n ? "_" + std::to_string(n) : std::string());
            parts[k] = new_internal_signal(part.c_str(), false);
            if (index_of(parts[k]) >= known) break;
        }
        clear_synthesis_attributes(parts[k], Role_set_or_reset);
        add_equation(conditions[k], parts[k], index_of(parts[k]), nullptr);
    }
    remove_signal_logic(index);
    add_primitive_instance(make_latch_instance(name.c_str(), zero, parts[0], parts[1], zero, signal), index);
}
