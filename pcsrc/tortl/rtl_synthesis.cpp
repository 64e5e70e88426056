// Equation synthesis of the RTL synthesizer: after the walk has recorded one
// equation per signal, registers become "dff"/"dsrff" instances, three-state
// assignments "bufoe" instances (or, for internal signals under -yt, the AND
// of enable and data), multiply driven signals are checked and resolved,
// large equations are split into chains of "_DIV" signals, and the
// optimization steps run in their fixed order.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "design/aggregate_expr.h"
#include "design/arch.h"
#include "design/entity_ports.h"
#include "design/expr_node.h"
#include "design/literal_expr.h"
#include "design/operator_exprs.h"
#include "design/statements.h"
#include "design/sym_exprs.h"
#include "design/symbol_map.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "design/tree_node.h"
#include "design/typecheck.h"
#include "design/variable_symbol.h"
#include "foundation/frame/options.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_utils.h"
#include "foundation/sets/bitset.h"
#include "foundation/store/pcontainers.h"
#include "logic/cubic_term.h"
#include "logic/sum_of_cubes.h"
#include "pcsrc/tortl/latch_synth.h"
#include "pcsrc/tortl/rtl_synthesis.h"
#include "pcsrc/tortl/state_encoding.h"
#include "pcsrc/tortl/to_rtl.h"
#include "pcsrc/vhsyn/vhsyn_statements.h"

int Register_constant(int d, int r, int s) {
    if (r == 1) return 0;
    if (s == 1) return 1;
    if (d == 0 && s == 0) return 0;
    if (d == 1 && r == 0) return 1;
    return -1;
}

namespace {

const int Largest_priority = INT_MAX;

std::string Name_of(Variable_symbol* signal) { return signal && signal->name() ? signal->name() : ""; }

// The signal that a plain reference names, else null.
Variable_symbol* Plain_signal(Expr_node* e) {
    Var_expr* reference = Cast_to<Var_expr>(e);
    return reference ? reference->variable() : nullptr;
}

int Bit_value_or_zero(Expr_node* e) { return e ? e->bit_value() : 0; }

// The signal of a condition: the signal a plain reference names, else a new
// signal of the name that gets the condition as its equation.
Variable_symbol* Condition_signal(To_RTL* rtl, Expr_node* condition, const std::string& name, int role) {
    if (Variable_symbol* plain = Plain_signal(condition)) return plain;
    Variable_symbol* signal = rtl->new_internal_signal(name.c_str());
    rtl->clear_synthesis_attributes(signal, role);
    rtl->build_equation(signal, condition, nullptr, nullptr);
    return signal;
}

}  // namespace

namespace {

// Entry of a table of the visitor (asynchronous conditions, feedback
// signals), null beyond its end.
Object* Entry_of(Object_array* table, int index) {
    if (!table || index < 0 || static_cast<unsigned>(index) >= table->count()) return nullptr;
    return (*table)[index];
}

// A one-cube sum of the positive literals of the indexes.
Sum_of_cubes* Literal_sum(Symbol_map* map, std::initializer_list<int> indexes, const Tree_node* position) {
    Sum_of_cubes* sum = new Sum_of_cubes(map, position);
    Cubic_term* cube = new Cubic_term(0, 1);
    for (int index : indexes) cube->positive.add(index);
    sum->add_cube(cube);
    return sum;
}

}  // namespace

void To_RTL::drive_undriven_signals() {
    int count = signal_count();
    for (int i = 0; i < count; ++i) {
        if (!read_back->contains(i) || driven->contains(i)) continue;
        Variable_symbol* signal = signal_at(i);
        if (signal && signal->kind == Kind_signal && signal->initial_value)
            record_assignment(signal, signal->initial_value, nullptr, nullptr);
    }
    drive_undriven_outputs();
}

int Default_bit(Expr_node* value) {
    int bit = value ? value->bit_value() : -1;
    if (bit == 0 || bit == 1) return bit;
    Var_expr* reference = Cast_to<Var_expr>(value);
    Variable_symbol* literal = reference ? reference->variable() : nullptr;
    const char* name = literal && literal->kind == Kind_enum_literal ? literal->name() : nullptr;
    if (!name) return -1;
    for (const char* zero : {"'0'", "'L'", "false"})
        if (std::strcmp(name, zero) == 0) return 0;
    for (const char* one : {"'1'", "'H'", "true"})
        if (std::strcmp(name, one) == 0) return 1;
    return -1;
}

namespace {

// The expression evaluated (a new reference), or null.
Expr_node* Evaluated(Expr_node* e) {
    if (!e) return nullptr;
    Expr_node* copy = e->clone();
    Expr_node* value = copy->evaluate(nullptr, 0);
    if (value != copy) copy->release();
    return value;
}

// Keeps the value that a port's initial value gives each of its scalar
// fields and elements (an integer or an enumeration whole), one reference
// each.
class Default_capture : public Value_setter {
public:
    explicit Default_capture(std::unordered_map<const Variable_symbol*, Expr_node*>& values) : values(values) {}
    void set(Variable_symbol* target, Expr_node* value) override {
        if (value && !values.count(target))
            values[target] = value;
        else
            Release_node(value);
    }
    std::unordered_map<const Variable_symbol*, Expr_node*>& values;
};

}  // namespace

// Whether nothing drives the RTL copy of a port's bit.
bool To_RTL::undriven_output_bit(Variable_symbol* element) {
    Variable_symbol* rtl = element ? element->final_mapped_to() : nullptr;
    int index = rtl ? rtl->map_index : -1;
    if (index < 0 || signal_at(index) != rtl) return false;
    return !(driven->contains(index) || equation(index) || primitive_instance(index) || instance_driver(index) ||
             drivers_of(index) || Entry_of(reset_conditions, index) || Entry_of(set_conditions, index));
}

// An output port that nothing drives has its default value in VHDL (its
// initial value, else its type's leftmost: '0' for bit, an integer's left
// bound, an enumeration's first literal); without an equation it would
// leave the design and its pin would float.  An integer or an enumeration
// is driven bit by bit with its value's bits or code, and named once.  A
// default with no boolean value (std_logic's 'U') leaves the port as it
// was, with the warning.
void To_RTL::drive_undriven_outputs() {
    Vsymbol* entity = source_arch ? source_arch->get_entity() : nullptr;
    if (!entity || !symbols) return;
    std::unordered_map<const Variable_symbol*, Expr_node*> defaults;
    // Integers and enumerations come whole, not as their bits.
    Entity_iterator it(symbols, entity, nullptr, 1);
    Variable_symbol* element;
    Variable_symbol* port;
    Variable_symbol* last_port = nullptr;
    while (it.next(element, port)) {
        if (port != last_port && port->initial_value) {
            Default_capture capture(defaults);
            if (Expr_node* value = Evaluated(port->initial_value)) port->set_value(value, &capture, 0);
        }
        last_port = port;
        int mode = element ? element->mode_token() : 0;
        if (mode != Mode_out && mode != Mode_buffer) continue;
        auto captured = defaults.find(element);
        Expr_node* given = captured != defaults.end() ? captured->second : element->initial_value;
        Expr_node* value = given ? Evaluated(given) : (element->type ? element->type->left_value() : nullptr);
        Variable_symbol* bits = Opt_sim ? nullptr : coded_vector(element);
        if (bits && bits != element)
            drive_undriven_code(element, bits, value);
        else if (undriven_output_bit(element))
            drive_undriven_bit(element, value);
        Release_node(value);
    }
    for (auto& entry : defaults) Release_node(entry.second);
}

void To_RTL::drive_undriven_bit(Variable_symbol* element, Expr_node* value) {
    int bit = Bit_like(Code_of(element->type)) ? Default_bit(value) : -1;
    char text[40] = "unknown";
    if (value) value->to_text(text, sizeof text);
    std::string name = Name_of(element);
    if (bit == 0 || bit == 1) {
        Warning(Tortl_W478, TORTL_W478_TEXT, name.c_str(), text);
        Expr_node* constant = new Char_literal_expr(bit ? '1' : '0', value);
        record_assignment(element, constant, nullptr, nullptr);
        constant->release();
    } else {
        Warning(Tortl_W479, TORTL_W479_TEXT, name.c_str(), text);
    }
}

// An integer's bits in two's complement (the further sign bits repeat the
// sign), an enumeration's bits of its literal's code.
void To_RTL::drive_undriven_code(Variable_symbol* object, Variable_symbol* bits, Expr_node* value) {
    std::vector<Variable_symbol*> open;
    for (int k = 0; Variable_symbol* bit = bits->element(k); ++k)
        if (undriven_output_bit(bit)) open.push_back(bit);
    if (open.empty()) return;
    char text[80] = "unknown";
    if (value) value->to_text(text, sizeof text);
    std::string digits;  // element k's bit at position k
    int known = 0;
    Vsymbol* base = object->base_type();
    if (base && base->code == Code_integer) {
        int number = 0;
        known = value && value->int_value(&number);
        if (known) {
            std::snprintf(text, sizeof text, "%d", number);
            for (int k = 0; bits->element(k); ++k)
                digits += k < 31 ? char('0' + ((static_cast<unsigned>(number) >> k) & 1u)) : (number < 0 ? '1' : '0');
        }
    } else if (Variable_symbol* literal = value ? object->enum_literal_of(value) : nullptr) {
        Expr_node* code = literal_code(object, literal);
        digits = State_var_info::code_digits(Cast_to<Literal_expr>(code));
        Release_node(code);
        known = !digits.empty();
        if (known && literal->name()) std::snprintf(text, sizeof text, "%s", literal->name());
    }
    std::string name = Name_of(object);
    if (!known) {
        Warning(Tortl_W479, TORTL_W479_TEXT, name.c_str(), text);
        return;
    }
    Warning(Tortl_W478, TORTL_W478_TEXT, name.c_str(), text);
    for (int k = 0; Variable_symbol* bit = bits->element(k); ++k) {
        if (std::find(open.begin(), open.end(), bit) == open.end()) continue;
        char digit = k < static_cast<int>(digits.size()) ? digits[static_cast<size_t>(k)] : '0';
        Expr_node* constant = new Char_literal_expr(digit, value);
        record_assignment(bit, constant, nullptr, nullptr);
        constant->release();
    }
}

void To_RTL::check_multiple_drivers() {
    int count = signal_count();
    for (int i = 0; i < count; ++i) {
        if (!drivers_of(i)) continue;
        std::string name = Name_of(signal_at(i));
        Variable_symbol* signal = signal_at(i);
        if (signal && !signal->resolution) Tree_node::error(nullptr, Tortl_E443, TORTL_E443_TEXT, name.c_str());
        if (clock_of(i)) Tree_node::error(nullptr, Tortl_E463, TORTL_E463_TEXT, name.c_str());
    }
}

// In VHDL such a bit keeps its value but where a branch forces it (IF rst
// ... ELSIF clock edge assigns it only under rst): set where a branch sets
// it, else reset where one resets it, else itself, as synthesis of that
// VHDL reads it (a latch).  Without an equation it had no driver.
void To_RTL::hold_forced_signals() {
    Vsymbol* bit = symbols ? symbols->bit_type : nullptr;
    int count = signal_count();
    for (int i = 0; i < count; ++i) {
        Expr_node* reset = Cast_to<Expr_node>(Entry_of(reset_conditions, i));
        Expr_node* set = Cast_to<Expr_node>(Entry_of(set_conditions, i));
        Variable_symbol* signal = signal_at(i);
        if ((!reset && !set) || !signal || equation(i) || assignment(i) || drivers_of(i) || primitive_instance(i) ||
            instance_driver(i))
            continue;
        Expr_node* value = Literal_sum(signal_map, {i}, set ? set : reset);
        if (reset) value = new Binary_expr(Op_and, new Unary_expr(Op_not, reset->clone()), value, bit);
        if (set) value = new Binary_expr(Op_or, set->clone(), value, bit);
        read_back->add(i);
        build_equation(signal, value, nullptr, nullptr);
        value->release();
    }
}

void To_RTL::synthesize() {
    hold_forced_signals();
    drive_undriven_signals();
    check_multiple_drivers();
    // Signals made here (data, clock, enable signals) come after the
    // signals of the design and need no synthesis of their own.
    int count = signal_count();
    for (int i = 0; i < count; ++i) {
        if (!equation(i) || primitive_instance(i)) continue;
        if (clock_of(i))
            synthesize_register(i);
        else
            synthesize_tristate(i);
    }
    for (int i = 0; i < signal_count(); ++i)
        if (drivers_of(i)) resolve_multiple_drivers(i);
    elaborated = 1;
    remove_unused_logic();
    // Before aliases: a latch's start is its own object's, whatever port
    // copies it.
    hold_latch_start_values();
    detect_aliases();
    synthesize_latches();
    hold_set_reset_latches();
    warn_logic_loops();
    simplify_circuit();
}

void To_RTL::synthesize_register(int i) {
    Variable_symbol* signal = signal_at(i);
    Simple_assignment_vhsyn* statement = assignment(i);
    Expr_node* value = equation(i);
    if (!signal || !statement || !value) return;
    std::string name = Name_of(signal);
    Expr_node* reset = Cast_to<Expr_node>(Entry_of(reset_conditions, i));
    Expr_node* set = Cast_to<Expr_node>(Entry_of(set_conditions, i));

    // The register shows its start value until its clock's first edge or
    // its reset or preset, whichever comes first.  A reset or preset that
    // is the constant 1 holds it from the start.
    int start = start_bit(i);
    if (start == Start_unknown) warn_unknown_start(i);
    bool held = Bit_value_or_zero(reset) == 1 || Bit_value_or_zero(set) == 1;
    int constant = Register_constant(value->bit_value(), Bit_value_or_zero(reset), Bit_value_or_zero(set));
    if (constant >= 0 && (held || start < 0 || start == constant)) {
        // The register never changes: its node carries the constant, so the
        // equation takes it too and the clock goes (no cubes are built for
        // a clocked signal without instance).
        Sum_of_cubes* sum = new Sum_of_cubes(signal_map, statement->value ? statement->value : value);
        if (constant) sum->add_cube(new Cubic_term(0, 1));
        sum->acquire();
        statement->set_value(sum);
        set_equation(i, sum);
        set_clock(i, nullptr);
        return;
    }

    Variable_symbol* clock_signal = Condition_signal(this, clock_of(i), name + "C", Role_register_clock);

    // A register that starts at 1 holds its complement, "%sN", which starts
    // at 0 as the device's registers do; the signal is its inversion, and
    // the complement's preset is the signal's reset and its reset the
    // signal's preset (recorded so that they never hold together).
    Variable_symbol* stored = signal;
    int q = i;
    if (start == 1) {
        value = complement_of(value, i);
        statement->set_value(value);
        stored = new_internal_signal((name + "N").c_str(), false);
        q = index_of(stored);
        clock_of(i)->acquire();
        set_clock(q, clock_of(i));
        set_clock(i, nullptr);
        // An initial value that the device connects (a global preset on
        // the devices that have one) is the stored bit's.
        if (initial_values && static_cast<unsigned>(i) < initial_values->count() && (*initial_values)[i]) {
            Expr_node*& initial = reinterpret_cast<Expr_node*&>((*initial_values)[q]);
            Release_node(initial);
            initial = new Char_literal_expr('0', statement);
        }
        name = Name_of(stored);
    }

    Variable_symbol* data = new_internal_signal((name + "D").c_str());
    statement->set_target(new Var_expr(data, statement->target));
    clear_synthesis_attributes(data, Role_register_data);
    int d = index_of(data);
    value->acquire();
    set_equation(d, value);
    set_assignment(d, statement);
    set_equation(i, nullptr);
    set_assignment(i, nullptr);
    signal->set_value(nullptr, nullptr, 0);
    if (stored != signal) {
        Sum_of_cubes* inverted = new Sum_of_cubes(signal_map, statement);
        Cubic_term* cube = new Cubic_term(0, 1);
        cube->negative.add(q);
        inverted->add_cube(cube);
        add_equation(inverted, signal, i, nullptr);
    }

    if (stored != signal) std::swap(set, reset);
    Port_map_vhsyn* instance = make_flipflop_instance(
        name.c_str(), new Var_expr(data, nullptr), set ? set->clone() : nullptr, reset ? reset->clone() : nullptr,
        new Var_expr(clock_signal, nullptr), new Var_expr(stored, nullptr));
    add_primitive_instance(instance, q);
}

Sum_of_cubes* To_RTL::complement_of(Expr_node* value, int index) {
    Sum_of_cubes* sum = Cast_to<Sum_of_cubes>(value);
    Sum_of_cubes* copy = sum ? static_cast<Sum_of_cubes*>(sum->clone()) : sum_of_cubes_of(value);
    // A sum too large to complement becomes a signal of its own ("CUBEtmp"),
    // whose complement is one literal.
    RTL_var_handler handler(this);
    Sum_of_cubes* result = Sum_of_cubes::complement(copy, nullptr, &handler);
    copy->release();
    if (always_minimize || Opt_level >= 2) {
        std::string name = Name_of(signal_at(index));
        Sum_of_cubes::minimize_equation(result, name.c_str(), dont_care_set(index), dont_care_list);
    }
    return result;
}

void To_RTL::synthesize_tristate(int i) {
    Variable_symbol* signal = signal_at(i);
    Simple_assignment_vhsyn* statement = assignment(i);
    if (!signal || !statement || !statement->enable) return;
    std::string name = Name_of(signal);
    bool port = signal->kind == Kind_port;
    if (!port) {
        if (!Opt_yt) {
            Tree_node::error(statement, Tortl_E476, TORTL_E476_TEXT, name.c_str());
        } else if (Report_file.is_open()) {
            Report_file << "Note:  Synthesized an internal tri-state for '" << name << "'.\n";
            Report_file.flush();
        }
    }

    Variable_symbol* feedback_port = port ? Cast_to<Variable_symbol>(Entry_of(feedback, i)) : nullptr;
    if (feedback_port)
        clear_synthesis_attributes(feedback_port, Role_port_feedback);
    else
        feedback_port = symbols->open_symbol;

    Variable_symbol* enable = Condition_signal(this, statement->enable, name + "E", Role_enable_or_driver);

    Variable_symbol* data = new_internal_signal((name + "BX").c_str());
    clear_synthesis_attributes(data, Role_tristate_data);
    int x = index_of(data);
    if (Expr_node* value = equation(i)) value->acquire(), set_equation(x, value);
    set_assignment(x, statement);
    statement->set_target(new Var_expr(data, statement->target));
    statement->set_enable(nullptr);
    set_equation(i, nullptr);
    set_assignment(i, nullptr);
    signal->set_value(nullptr, nullptr, 0);

    if (port || !Opt_yt) {
        Port_map_vhsyn* buffer = make_tristate_buffer((name + "_BUF").c_str(), data, enable, signal, feedback_port);
        add_primitive_instance(buffer, i);
    } else {
        // Without a buffer the signal is its data while enabled, else 0.
        add_equation(Literal_sum(signal_map, {index_of(enable), x}, statement), signal, i, nullptr);
    }
}

void To_RTL::resolve_multiple_drivers(int i) {
    if (Opt_yt && resolve_tristate_drivers(i) != 0) return;
    Tree_node::error(nullptr, Tortl_E446, TORTL_E446_TEXT, Name_of(signal_at(i)).c_str());
}

int To_RTL::resolve_tristate_drivers(int i) {
    Multi_drivers* record = drivers_of(i);
    if (!record || (record->assignment_count() == 0 && record->instance_count() == 0)) return 0;
    Variable_symbol* signal = signal_at(i);
    std::string name = Name_of(signal);
    if (record->assignment_count() > 0 && record->instance_count() > 0) {
        Tree_node::error(nullptr, Tortl_E447, TORTL_E447_TEXT, name.c_str());
        return -1;
    }
    int count = record->assignment_count();
    if (count == 0) return 0;
    int enabled = 0;
    for (int j = 0; j < count; ++j)
        if (record->assignment(j)->enable) ++enabled;
    if (enabled == 0) return 0;
    if (enabled < count) {
        Tree_node::error(nullptr, Tortl_E437, TORTL_E437_TEXT, name.c_str());
        return -1;
    }

    Sum_of_cubes* any = new Sum_of_cubes(signal_map, nullptr);
    for (int j = 0; j < count; ++j) {
        Simple_assignment_vhsyn* statement = record->assignment(j);
        Variable_symbol* driver = new_internal_signal((name + "_DRV" + std::to_string(j)).c_str());
        clear_synthesis_attributes(driver, Role_enable_or_driver);
        int d = index_of(driver);
        statement->value->acquire();
        add_equation(statement->value, driver, d, statement->enable);
        synthesize_tristate(d);
        Cubic_term* cube = new Cubic_term(0, 1);
        cube->positive.add(d);
        any->add_cube(cube);
        if (rtl_process && rtl_process->remove_statement(statement)) statement->release();
    }
    clear_drivers(i);
    set_equation(i, nullptr);
    set_assignment(i, nullptr);
    set_instance_driver(i, nullptr);
    add_equation(any, signal, i, nullptr);

    Variable_symbol* feedback_port = Cast_to<Variable_symbol>(Entry_of(feedback, i));
    if (feedback_port && feedback_port != signal) {
        Tree_node::warning(nullptr, Tortl_W437, TORTL_W437_TEXT, name.c_str());
        // The port's value as a sum: a bare reference would give the
        // feedback node no cubes.
        add_equation(Literal_sum(signal_map, {i}, nullptr), feedback_port, index_of(feedback_port), nullptr);
    }
    return 1;
}

void To_RTL::split_large_equations(int) {
    if (!split_and_list) return;
    Show_progress("Splitting large equations");
    // The bound is read again each round: the "_DIV" signals made here are
    // visited too.
    for (int i = 0; i < static_cast<int>(assignments->count()); ++i) {
        Simple_assignment_vhsyn* first = assignment(i);
        Sum_of_cubes* sum = first ? Cast_to<Sum_of_cubes>(first->value) : nullptr;
        if (!sum) continue;
        int current = i;
        std::string base = Name_of(signal_at(i));
        while (sum->cube_count() > 1 && !sum->is_one() && !sum->is_zero() && sum->estimate_inverse_size() >= 500) {
            Sum_of_cubes* part = nullptr;
            Sum_of_cubes* rest = nullptr;
            int estimate = sum->split(&part, &rest);
            if (estimate <= 1 || !rest || rest->cube_count() <= 1 || rest->is_one() || rest->is_zero()) {
                if (part) part->release();
                if (rest) rest->release();
                break;
            }
            Variable_symbol* divisor = nullptr;
            int d = new_divisor_signal(rest, &divisor, base.c_str());
            if (d < 0 || !divisor) {
                part->release();
                rest->release();
                break;
            }
            if (soft_attribute) divisor->set_attribute(soft_attribute, new Char_literal_expr('1', nullptr), 0);
            Cubic_term* cube = new Cubic_term(0, 1);
            cube->positive.add(d);
            part->add_cube(cube);
            part->acquire();
            assignment(current)->set_value(part);
            set_equation(current, part);
            current = d;
            sum = rest;
            rest->release();  // the divisor's equation and assignment hold it
            base = Name_of(divisor);
        }
    }
}

int To_RTL::synthesize_latches() {
    if (Opt_level < 2 || Opt_yl || device_code < 16 || device_code > 20) return 0;
    int made = 0;
    for (int i = 0; i < signal_count(); ++i) {
        Simple_assignment_vhsyn* statement = assignment(i);
        Sum_of_cubes* sum = statement ? Cast_to<Sum_of_cubes>(statement->value) : nullptr;
        Variable_symbol* signal = signal_at(i);
        if (!sum || !signal) continue;
        if (signal->attribute_int("no_latch") == 1) continue;
        int level = signal->attribute_value("opt_level") ? signal->attribute_int("opt_level") : Opt_level;
        if (level <= 1) continue;
        Latch_Synth latch;
        made += latch.run(sum, statement, this);
    }
    return made;
}
