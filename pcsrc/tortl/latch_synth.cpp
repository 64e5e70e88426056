/*
 * Tries to replace one equation that reads its own target by a latch, and reports whether it did.
 * run() turns the sum into a cube list, finds the target's own column, lets factor() fold literal
 * pairs, has decompose() split the cubes into the member lists, and calls build() once an enable
 * and a data input exist. The lists name their variables through column_map, which must grow in
 * step with each column that factoring adds. Latch_module carries the synthesizer, the zero signal
 * and the name counter to the helpers, so run() has to set it up before they work.
 */
#include "pcsrc/tortl/latch_synth.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "design/design_unit.h"
#include "design/statements.h"
#include "design/sym_exprs.h"
#include "design/symbol_map.h"
#include "design/symbol_table.h"
#include "design/variable_symbol.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/output_files.h"
#include "foundation/frame/text_utils.h"
#include "logic/cubic_term.h"
#include "logic/sum_of_cubes.h"
#include "pcsrc/tortl/rtl_outputs.h"
#include "pcsrc/tortl/to_rtl.h"
#include "pcsrc/vhsyn/vhsyn_statements.h"

const char* const Latch_debug_variable = "ZYRA_LATCH_DEBUG";

Latch_state Latch_module;

// With debug_read back at 0 the next equation reads the environment again. close() leaves a
// stream's error flags as they are, so clear() is needed for the next trace to start from a good
// state.
void Reset_latch_state() {
    if (Latch_module.trace_file.is_open()) Latch_module.trace_file.close();
    Latch_module.trace_file.clear();
    Latch_module.trace_name.clear();
    Latch_module.debug_level = 0;
    Latch_module.debug_read = 0;
    Latch_module.synthesizer = nullptr;
    Latch_module.zero = nullptr;
    Latch_module.temporary_counter = 0;
    Latch_module.marks.clear();
}

namespace {

int Debug(int bit) { return Latch_module.debug_level & bit; }

// The "?" keeps a null pointer out of the stream output and out of the signal names that build()
// derives from the target.
const char* Symbol_name(const Variable_symbol* v) { return v && v->name() ? v->name() : "?"; }

// Replaces "%s" by the base and copies other characters unchanged: "%sE" with "q" gives "qE". At a
// final '%', p[1] reads the terminator, so the '%' itself is copied.
std::string Format_name(const char* format, const char* base) {
    std::string out;
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            out += base;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// The level from the environment and the trace file, on the first equation
// of the run.  The trace file goes to the working directory under the
// source's base name, as the PLA file does.
void Read_debug_settings(To_RTL* synthesizer) {
    if (Latch_module.debug_read) return;
    // Set before the work, so that a trace file that fails to open is not tried again for the next
    // equation.
    Latch_module.debug_read = 1;
    const char* text = std::getenv(Latch_debug_variable);
    // The number is a sum of bits: "6" asks for both the standard output trace (2) and the file
    // (4). Text that strtol cannot read as a number gives 0.
    if (text) Latch_module.debug_level = *text ? static_cast<int>(std::strtol(text, nullptr, 10)) : Latch_debug_trace;
    if (!Debug(Latch_debug_file)) return;
    const char* source = synthesizer && synthesizer->design_unit ? synthesizer->design_unit->name : nullptr;
    if (source && *source) {
        // Written aside like every output, in place at the end of the run.
        Latch_module.trace_name = Rtl_output_name(source, "lat");
        Latch_module.trace_file.open(Output_replacement_begin(Latch_module.trace_name),
                                     std::ios::out | std::ios::trunc);
        if (!Latch_module.trace_file.is_open()) Output_replacement_abandon(Latch_module.trace_name);
    }
    // After this the file bit implies an open stream, which lets build() and trace_list() test the
    // bit alone before they write. A missing source name clears the bit too.
    if (!Latch_module.trace_file.is_open()) Latch_module.debug_level &= ~Latch_debug_file;
}

}  // namespace

// The four part lists and the map belong to this object; variables is borrowed from the sum and is
// not freed.
Latch_Synth::~Latch_Synth() {
    delete reset;
    delete preset;
    delete enable;
    delete input;
    Safe_free(column_map);
}

// A negative map entry also counts as a column without a variable. The column itself is not range
// checked, so the caller keeps it below the map's length.
Variable_symbol* Latch_Synth::column_variable(int column) const {
    if (!variables || !column_map || column_map[column] < 0) return nullptr;
    return variables->variable_at(column_map[column]);
}

// The column must be the one just past the current end: the realloc keeps the entries before it,
// and a larger step would leave entries without a value.
void Latch_Synth::grow_column_map(int column, int index) {
    column_map = static_cast<int*>(Safe_realloc(column_map, sizeof(int) * (column + 1)));
    column_map[column] = index;
}

// Records whether the column occurs in both polarities. xor_pairs() relies on these marks, so they
// must be renewed for every column whose literals a factoring step changed.
void Latch_Synth::mark_column(const Cmux_sop& list, int column) {
    std::vector<uint8_t>& marks = Latch_module.marks;
    if (static_cast<int>(marks.size()) < list.column_count) marks.resize(list.column_count, 0);
    if (column < list.column_count) marks[column] = static_cast<uint8_t>(list.column_binate(column));
}

// ---- the run ----

int Latch_Synth::run(Sum_of_cubes* sum, Simple_assignment_statement* assignment, To_RTL* synthesizer) {
    Read_debug_settings(synthesizer);
    if (Debug(Latch_debug_off) || !sum || !assignment || !synthesizer) return 0;
    // A latch needs at least two cubes, one that holds the old value and one that loads the new.
    if (sum->is_zero() || sum->is_one() || sum->cube_count() < 2) return 0;
    Variable_symbol* target = assignment->target ? assignment->target->target_variable(0, nullptr) : nullptr;
    if (!target) return 0;

    // declare_signal(), make_and_signal() and xor_factor() take the synthesizer from here, not as
    // an argument.
    Latch_module.synthesizer = synthesizer;
    Cmux_sop list;
    Safe_free(column_map);
    column_map = list.from_sum_support(sum);
    variables = sum->table;
    if (!column_map || !variables) return 0;

    // The feedback column is the one that maps to the target itself. Without it the equation does
    // not read its own value and stays combinational.
    int feedback = -1;
    for (int c = 0; c < list.column_count && feedback < 0; ++c)
        if (column_variable(c) == target) feedback = c;
    if (feedback < 0) return 0;

    std::ostream& out = std::cout;
    if (Debug(Latch_debug_trace)) {
        out << "Input equation for " << Symbol_name(target) << "\n";
        list.print(out, column_map, variables);
        out << "Factoring Sum of cubes\n";
    }
    factor(list, feedback);
    if (Debug(Latch_debug_trace)) {
        out << "Variable Mapping\n";
        for (int c = 0; c < list.column_count; ++c) out << "  " << c << ". " << Symbol_name(column_variable(c)) << "\n";
    }
    // Copied after factoring, so that the ORI_ equation in the trace file uses the same variables
    // as the VER_ equation that build() writes.
    Cmux_sop* original = Debug(Latch_debug_file) ? new Cmux_sop(list) : nullptr;
    // Factoring merges cubes, so a list that began with two or more can be down to one here, too
    // few for a hold and a load.
    if (list.cube_count <= 1) {
        if (Debug(Latch_debug_trace)) out << "Latch Rejected\n";
        delete original;
        return 0;
    }
    // part_signal() hands this signal out for a part that the latch lacks. It stays null when the
    // design has no variable of that name.
    Latch_module.zero = nullptr;
    if (synthesizer->symbols) {
        Vsymbol* zero = synthesizer->symbols->lookup("zero");
        Latch_module.zero = zero ? Cast_to<Variable_symbol>(zero) : nullptr;
    }
    decompose(list, feedback);
    int made = 0;
    // decompose() reports success only through enable and input; reset and preset may be null in a
    // valid latch.
    if (enable && enable->cube_count > 0 && input && input->cube_count > 0) {
        trace_list(Symbol_name(target), original, "ORI_");
        build(synthesizer, target);
        made = 1;
    }
    delete original;
    return made;
}

// ---- pair factoring ----

void Latch_Synth::factor(Cmux_sop& list, int /*feedback*/) {
    int columns = list.column_count;
    // The marks outlive an equation, so values left by the one before have to be overwritten.
    for (int c = 0; c < list.column_count; ++c) mark_column(list, c);
    // An XOR column can pair with another literal in a new AND, and that AND can open the way to
    // another XOR. The loop ends when the XOR step finds nothing, or when a later AND step does.
    for (int pass = 0;; ++pass) {
        int anded = and_pairs(list);
        if (pass > 0 && !anded) break;
        if (!xor_pairs(list)) break;
    }
    if (Debug(Latch_debug_trace) && list.column_count > columns) {
        std::cout << "\nPost Factor equation = \n";
        list.print(std::cout, column_map, variables);
    }
}

int Latch_Synth::and_pairs(Cmux_sop& list) {
    // The four polarity combinations of a literal pair. The loops below read column_count afresh,
    // so a column added during the sweep is itself tried as a partner.
    static const int values[4][2] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}};
    int changed = 0;
    for (int i = 0; i < list.column_count; ++i)
        for (int j = i + 1; j < list.column_count; ++j)
            for (const auto& v : values)
                if (and_factor(list, i, v[0], j, v[1])) {
                    mark_column(list, i);
                    mark_column(list, j);
                    mark_column(list, list.column_count - 1);
                    changed = 1;
                }
    return changed;
}

int Latch_Synth::xor_pairs(Cmux_sop& list) {
    int changed = 0;
    for (int i = 0; i < list.column_count; ++i)
        for (int j = i + 1; j < list.column_count; ++j) {
            // The break is tested inside the inner loop because a successful xor_factor() can take
            // column i out of the cubes and clear its mark. Both variables must occur in both
            // polarities, as a and b do in a !b + !a b.
            if (!Latch_module.marks[i]) break;
            if (Latch_module.marks[j] && xor_factor(list, i, j)) {
                mark_column(list, i);
                mark_column(list, j);
                mark_column(list, list.column_count - 1);
                changed = 1;
            }
        }
    return changed;
}

// Folds a pair t = a b in both directions: a b X becomes t X, and !a Y + !b Y becomes !t Y. The
// work is done on a copy with the extra column n, so a rejected attempt leaves the list and the
// column map as they were.
int Latch_Synth::and_factor(Cmux_sop& list, int a, int va, int b, int vb) {
    const int n = list.column_count;
    Cmux_sop* copy = nullptr;
    auto make_copy = [&]() {
        if (!copy) {
            copy = new Cmux_sop(list);
            copy->add_column();
        }
    };
    int changed = 0;
    for (int i = 0; i < list.cube_count; ++i)
        if (list.cube(i)[a] == va && list.cube(i)[b] == vb) {
            make_copy();
            uint8_t* c = copy->cube(i);
            c[a] = c[b] = Cube_absent;
            c[n] = Cube_positive;
            changed = 1;
        }
    // By De Morgan, !t is !a + !b, so the negative form is spread over two cubes, one with each
    // opposite literal, that agree in all other columns. They may come in either order, hence the
    // two forms.
    const uint8_t na = Opposite_literal(va), nb = Opposite_literal(vb);
    make_copy();
    for (int j = 0; j < copy->cube_count; ++j) {
        const uint8_t* cj = copy->cube(j);
        int first_form = cj[a] == na && cj[b] == Cube_absent;
        int second_form = cj[a] == Cube_absent && cj[b] == nb;
        if (!first_form && !second_form) continue;
        for (int l = j + 1; l < copy->cube_count; ++l) {
            const uint8_t* cl = copy->cube(l);
            int partner = first_form ? (cl[a] == Cube_absent && cl[b] == nb) : (cl[a] == na && cl[b] == Cube_absent);
            if (!partner || !copy->cubes_equal_except(j, l, a, b)) continue;
            uint8_t* c = copy->cube(j);
            c[a] = c[b] = Cube_absent;
            c[n] = Cube_negative;
            copy->remove_cube(l);
            changed = 1;
            break;
        }
    }
    // The pair is worth a variable only if it replaces a and b altogether. In a b X + a Y the
    // literal a survives in the second cube, so the factoring is dropped.
    if (!changed || copy->column_used(a) || copy->column_used(b)) {
        delete copy;
        return 0;
    }
    // The signal and its equation are made only now that the factoring is accepted. This also adds
    // the map entry for column n, which the trace print of the copy needs.
    Variable_symbol* t = make_and_signal(n, a, va, b, vb);
    if (Debug(Latch_debug_trace)) {
        std::cout << "Factor " << Symbol_name(t) << " = ";
        Cubic_term term(static_cast<int>(variables->count()), 1);
        (va == Cube_negative ? term.negative : term.positive).add(column_map[a]);
        (vb == Cube_negative ? term.negative : term.positive).add(column_map[b]);
        term.print_vhdl(std::cout, variables) << "\n";
        copy->print(std::cout, column_map, variables);
        std::cout << "\n";
    }
    list.assign(*copy);
    delete copy;
    return 1;
}

// Folds two cubes that differ only in a and b, with both literals inverted, into one: a !b X + !a
// b X becomes x X, and a b X + !a !b X becomes !x X, where x is a xor b. As in and_factor(), a
// copy protects the list until success.
int Latch_Synth::xor_factor(Cmux_sop& list, int a, int b) {
    const int n = list.column_count;
    Cmux_sop* copy = new Cmux_sop(list);
    copy->add_column();
    int xnor_found = 0, xor_found = 0;
    for (int i = 0; i < copy->cube_count; ++i) {
        const uint8_t* ci = copy->cube(i);
        if (!ci[a] || !ci[b]) continue;
        for (int j = i + 1; j < copy->cube_count; ++j) {
            const uint8_t* cj = copy->cube(j);
            if (!cj[a] || !cj[b] || !copy->cubes_equal_except(i, j, a, b)) continue;
            // a b + not a not b, or not a b + a not b.
            if (cj[a] != Opposite_literal(ci[a]) || cj[b] != Opposite_literal(ci[b])) continue;
            // Equal literals in the first cube, such as a b, imply !a !b in its partner, which is
            // the XNOR.
            int is_xnor = ci[a] == ci[b];
            uint8_t* c = copy->cube(i);
            c[a] = c[b] = Cube_absent;
            c[n] = is_xnor ? Cube_negative : Cube_positive;
            copy->remove_cube(j);
            (is_xnor ? xnor_found : xor_found) = 1;
            break;
        }
    }
    // If only one of the two forms was found, a and b must be gone from all cubes, as for an AND.
    // If both were found, the new variable is accepted even when a or b remains elsewhere.
    if ((!xnor_found && !xor_found) || (!(xnor_found && xor_found) && (copy->column_used(a) || copy->column_used(b)))) {
        delete copy;
        return 0;
    }
    Variable_symbol* va_symbol = column_variable(a);
    Variable_symbol* vb_symbol = column_variable(b);
    To_RTL* synthesizer = Latch_module.synthesizer;
    Expr_node* left = new Var_expr(va_symbol, nullptr);
    Expr_node* right = new Var_expr(vb_symbol, nullptr);
    Expr_node* x = synthesizer->expr_signal(left, right);
    left->release();
    right->release();
    Variable_symbol* x_symbol = x ? x->target_variable(0, nullptr) : nullptr;
    if (!x_symbol) {
        if (x) x->release();
        delete copy;
        return 0;
    }
    if (Debug(Latch_debug_trace)) {
        std::cout << "Factor " << Symbol_name(x_symbol) << " = (" << Symbol_name(va_symbol) << " xor "
                  << Symbol_name(vb_symbol) << ")\n";
        std::cout.flush();
    }
    // The index has to be stored before x is released and before the list takes over the extra
    // column.
    grow_column_map(n, variables->get_index(x_symbol));
    x->release();
    list.assign(*copy);
    delete copy;
    return 1;
}

// The counter runs on across equations, so a later latch does not repeat a name. The new column is
// mapped to the new signal's index.
Variable_symbol* Latch_Synth::make_and_signal(int column, int a, int va, int b, int vb) {
    char name[32];
    std::snprintf(name, sizeof name, "LATtmp%d", Latch_module.temporary_counter++);
    Variable_symbol* signal = declare_signal(name);
    Sum_of_cubes* sum = new Sum_of_cubes(variables, nullptr);
    Cubic_term* term = new Cubic_term(static_cast<int>(variables->count()), 1);
    (va == Cube_negative ? term->negative : term->positive).add(column_map[a]);
    (vb == Cube_negative ? term->negative : term->positive).add(column_map[b]);
    sum->append_cube(term);
    int index = variables->get_index(signal);
    Latch_module.synthesizer->add_equation(sum, signal, index, nullptr);
    grow_column_map(column, index);
    return signal;
}

// ---- decomposition ----

namespace {

// One candidate enable literal and what it leaves.
struct Latch_candidate {
    // Cubes that go into the data input, one flag per cube.
    std::vector<char> selection;
    std::vector<char> taken;  // cubes of the remainder
    Cmux_sop* reset = nullptr;
    Cmux_sop* input = nullptr;
    int column = -1;
    // Polarity of the enable literal in that column, the opposite of the hold literal.
    int value = 0;
    // Number of cubes that carry the enable literal.
    int m = 0;
    // There is no destructor: a list still held here is freed by this call or must be moved out.
    void clear() {
        delete reset;
        delete input;
        reset = input = nullptr;
    }
};

}  // namespace

// Tries each cube with positive feedback as the hold cube and each column used in such cubes as
// the enable. Take Q = !R E D + !R !E Q: with !E as hold literal the enable is E, the hold cube
// leaves !R as reset condition, and !R E D divided by !R gives E D, from which D remains as input.
// Members that were not reached stay null.
void Latch_Synth::decompose(Cmux_sop& list, int feedback) {
    const int cubes = list.cube_count;
    std::vector<char> used(list.column_count, 0);
    for (int j = 0; j < cubes; ++j)
        if (list.cube(j)[feedback] == Cube_positive)
            for (int k = 0; k < list.column_count; ++k)
                if (k != feedback && list.cube(j)[k]) used[k] = 1;

    Latch_candidate best;
    int have_best = 0;
    for (int j = 0; j < cubes; ++j) {
        if (list.cube(j)[feedback] != Cube_positive) continue;
        for (int k = 0; k < list.column_count; ++k) {
            if (!used[k] || k == feedback) continue;
            int holds[2] = {list.cube(j)[k], 0};
            // The hold cube lacks this column, so both polarities are tried as hold literal.
            if (!holds[0]) holds[0] = Cube_negative, holds[1] = Cube_positive;
            for (int h : holds) {
                if (!h) continue;
                const uint8_t e = Opposite_literal(h);
                Latch_candidate candidate;
                candidate.selection.assign(cubes, 0);
                candidate.taken.assign(cubes, 0);
                int s = 0;
                for (int i = 0; i < cubes; ++i) {
                    if (i == j) continue;
                    const uint8_t* c = list.cube(i);
                    if (c[k] == e) ++candidate.m;
                    // A cube with feedback but no enable column also goes to the input. In E D +
                    // !E Q + D Q this takes in D Q, and the input becomes D + D Q, which equals D
                    // while E is on.
                    if (c[k] == e || (!c[k] && c[feedback])) candidate.selection[i] = 1, ++s;
                }
                if (s == 0) continue;
                Cmux_sop* remainder = new Cmux_sop();
                remainder->column_count = list.column_count;
                remainder->set_cube_size();
                for (int i = 0; i < cubes; ++i)
                    if (i == j || (!candidate.selection[i] && list.cube(i)[k] == h)) {
                        remainder->append_cube(list, i);
                        candidate.taken[i] = 1;
                    }
                // Without the hold literal and the feedback, what is left of these cubes is the
                // reset condition. !E Q leaves nothing, so there is no reset; !R !E Q leaves !R.
                // More than one literal or cube cannot drive a single reset and rejects the
                // candidate.
                remainder->clear_column(k);
                remainder->clear_column(feedback);
                remainder->drop_empty_cubes();
                if (remainder->cube_count > 1 || (remainder->cube_count == 1 && remainder->literal_count(0) != 1)) {
                    delete remainder;
                    continue;
                }
                // The selected cubes must all carry the reset condition. With an empty remainder
                // the division just copies them.
                Cmux_sop* din = divide(*remainder, list, &candidate.selection);
                if ((remainder->cube_count > 0 && !din) || (din && din->cube_count == 0)) {
                    delete remainder;
                    delete din;
                    continue;
                }
                if (have_best && !(candidate.m > best.m || s > best.m)) {
                    delete remainder;
                    delete din;
                    continue;
                }
                best.clear();
                best.selection = candidate.selection;
                best.taken = candidate.taken;
                best.m = candidate.m;
                best.column = k;
                best.value = e;
                best.input = din;
                if (remainder->cube_count > 0) {
                    best.reset = remainder;
                } else {
                    delete remainder;
                }
                have_best = 1;
            }
        }
    }
    if (!have_best) return;

    input = best.input;
    best.input = nullptr;
    reset = best.reset;
    best.reset = nullptr;
    // The latch gates the data with its enable itself, so the literal is taken out of the input.
    // For E + !E Q nothing remains, and the equation is left alone.
    input->clear_column(best.column);
    input->drop_empty_cubes();
    if (input->cube_count == 0) return;

    // What is in neither group has no enable literal and no feedback, so it sets the output
    // whatever the enable does: that is the preset.
    for (int i = cubes - 1; i >= 0; --i) {
        if (best.selection[i] || best.taken[i]) continue;
        if (!preset) {
            preset = new Cmux_sop();
            preset->column_count = list.column_count;
            preset->set_cube_size();
        }
        preset->append_cube(list, i);
    }
    // Must come before the reset literal is flipped, since the cubes carry the hold form. In !R E
    // D + !R !E Q + !R S the preset !R S divided by !R gives S.
    if (reset && preset) {
        Cmux_sop* p = divide(*reset, *preset, nullptr);
        if (p) {
            delete preset;
            preset = p;
            preset_factored = 1;
        }
        // The latch's reset wins over its preset: a preset that does not
        // carry the reset's literal would be lost where both hold.
        if (!preset_factored) return;
        for (int c = 0; c < list.column_count; ++c)
            if (reset->column_used(c) && preset->column_used(c)) return;
    }
    // The cubes hold the condition under which the latch is not reset; the reset signal is its
    // opposite, so !R turns into R.
    if (reset)
        for (int c = 0; c < reset->column_count; ++c)
            if (reset->cube(0)[c]) {
                reset->flip_literal(0, c);
                break;
            }
    // Made last on purpose: the returns above leave enable null, which is how run() learns of the
    // rejection. Cube 0 serves only as a slot and is wiped before its one literal is set.
    enable = new Cmux_sop();
    enable->append_cube(list, 0);
    std::memset(enable->cube(0), 0, enable->cube_size);
    enable->cube(0)[best.column] = static_cast<uint8_t>(best.value);

    if (Debug(Latch_debug_trace)) {
        std::ostream& out = std::cout;
        out << " Latch Enable =\n";
        enable->print(out, column_map, variables);
        if (reset) {
            out << " Latch Reset =\n";
            reset->print(out, column_map, variables);
        }
        if (preset) {
            out << " Latch preset =\n";
            preset->print(out, column_map, variables);
        }
        out << " Latch Input =\n";
        input->print(out, column_map, variables);
    }
}

// {!R E D, !R E F} divided by !R gives {E D, E F}; one more cube without !R makes the result null.
// An empty divisor returns a copy of the marked cubes, and no marked cubes with a non-empty
// divisor give null. The caller owns the result.
Cmux_sop* Latch_Synth::divide(const Cmux_sop& divisor, const Cmux_sop& list, const std::vector<char>* selection) {
    Cmux_sop work;
    work.column_count = list.column_count;
    work.set_cube_size();
    for (int i = 0; i < list.cube_count; ++i)
        if (!selection || (*selection)[i]) work.append_cube(list, i);
    if (divisor.cube_count == 0) return new Cmux_sop(work);

    Cmux_sop* quotient = nullptr;
    int consumed = 0;
    while (consumed < work.cube_count) {
        Cmux_sop* q = new Cmux_sop();
        q->column_count = work.column_count;
        q->set_cube_size();
        // Runs downwards so that removing cube k does not disturb the indexes still to be visited.
        for (int k = work.cube_count - 1; k >= 0; --k)
            for (int i = 0; i < divisor.cube_count; ++i)
                if (work.cube_contains(divisor, i, k)) {
                    q->append_cube(work, k);
                    uint8_t* moved = q->cube(q->cube_count - 1);
                    for (int c = 0; c < divisor.column_count; ++c)
                        if (divisor.cube(i)[c]) moved[c] = Cube_absent;
                    work.remove_cube(k);
                    break;
                }
        if (q->cube_count == 0) {
            delete q;
            delete quotient;
            return nullptr;
        }
        // Sorted so that the quotients of two rounds can be compared.
        q->sort_by_density();
        if (quotient) {
            int same = q->equals(quotient);
            delete q;
            if (!same) {
                delete quotient;
                return nullptr;
            }
        } else {
            if (work.cube_count % q->cube_count != 0) {
                delete q;
                return nullptr;
            }
            quotient = q;
        }
        consumed += quotient->cube_count;
    }
    // Cubes that do not contain the divisor would be lost from the part.
    if (work.cube_count != 0) {
        delete quotient;
        return nullptr;
    }
    return quotient;
}

// ---- building the latch ----

Variable_symbol* Latch_Synth::declare_signal(const char* name) {
    To_RTL* synthesizer = Latch_module.synthesizer;
    Symbol_table* table = synthesizer->symbols;
    Variable_symbol* v = table->declare_variable(Safe_strdup(name), Kind_signal, table->bit_type, nullptr, 0, 1, 0);
    return synthesizer->new_local_signal(v, nullptr, nullptr, 0);
}

Variable_symbol* Latch_Synth::part_signal(Cmux_sop* list, const char* format, const char* base) {
    if (!list || list->cube_count == 0) return Latch_module.zero;
    if (list->cube_count == 1 && list->literal_count(0) == 1)
        for (int c = 0; c < list->column_count; ++c)
            if (list->cube(0)[c] == Cube_positive) return column_variable(c);
    Sum_of_cubes* expression = list->to_sum(column_map, variables);
    std::string name = Format_name(format, base);
    Variable_symbol* signal = declare_signal(name.c_str());
    Latch_module.synthesizer->add_equation(expression, signal, variables->get_index(signal), nullptr);
    trace_list(Symbol_name(signal), list, nullptr);
    return signal;
}

void Latch_Synth::build(To_RTL* synthesizer, Variable_symbol* target) {
    const char* n = Symbol_name(target);
    Variable_symbol* e = part_signal(enable, "%sE", n);
    Variable_symbol* r = part_signal(reset, "%sR", n);
    Variable_symbol* s = part_signal(preset, "%sS", n);
    Variable_symbol* d = part_signal(input, "%sD", n);
    synthesizer->remove_signal_logic(variables->get_index(target));
    std::string label = Format_name("%sB", n);
    Port_map_vhsyn* instance = synthesizer->make_latch_instance(label.c_str(), d, s, r, e, target);
    synthesizer->add_primitive_instance(instance, variables->get_index(nullptr));

    if (!Debug(Latch_debug_file)) return;
    std::ofstream& f = Latch_module.trace_file;
    std::string rr = reset ? std::string("!") + Symbol_name(r) + " * " : std::string();
    f << "VER_" << n << " =\n\t  " << rr << Symbol_name(e) << " * " << Symbol_name(d) << "\n\t";
    f << "+ " << rr << "!" << Symbol_name(e) << " * " << n << "\n\t";
    if (preset) f << "+ " << (preset_factored ? rr : std::string()) << Symbol_name(s) << "\n\t";
    f << ";\n";
    f << "XOR_" << n << " = ORI_" << n << " ^ VER_" << n << ";\n";
    f.flush();
}

void Latch_Synth::trace_list(const char* name, Cmux_sop* list, const char* prefix) {
    if (!Debug(Latch_debug_file) || !list) return;
    std::ofstream& f = Latch_module.trace_file;
    if (prefix) f << prefix;
    f << name << " =\n";
    list->print(f, column_map, variables);
    f.flush();
}
