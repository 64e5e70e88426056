// Building the chosen mux form: the signals of the mux output, the
// remainder, the data inputs and the encoded selects, the target's new
// equation, one tgfrag_m instance per cell, and the verification equations.
#include <iostream>
#include <string>
#include <vector>

#include "design/statements.h"
#include "design/sym_exprs.h"
#include "design/symbol_map.h"
#include "design/symbol_table.h"
#include "design/variable_symbol.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/text_utils.h"
#include "foundation/store/pcontainers.h"
#include "logic/cubic_term.h"
#include "logic/sum_of_cubes.h"
#include "pcsrc/muxsyn/cmux_sop.h"
#include "pcsrc/muxsyn/mux_cells.h"
#include "pcsrc/muxsyn/mux_state.h"
#include "pcsrc/tortl/cmux_equation.h"
#include "pcsrc/tortl/to_rtl.h"
#include "pcsrc/vhsyn/vhsyn_statements.h"

// Writes the chosen mux into the design. build_mux gives the target its new value, remainder OR
// (common cube AND mux output), then makes a signal pair for each data input, names the cell
// outputs, and last creates the instances that refer to those signals. build_encoded_mux first
// makes or reuses signals for the code bits, puts them in place of the old selectors and runs
// build_mux on the encoded cells. New signals come from declare_signal; equations and instances go
// to the To_RTL object.
Variable_symbol* Cmux_equation::declare_signal(const char* name) {
    To_RTL* synthesizer = Mux_module.current_synthesizer;
    // The variable table's own symbol table is preferred; the synthesizer's serves when there is
    // none.
    Symbol_table* table = variable_table && variable_table->table ? variable_table->table : synthesizer->symbols;
    Variable_symbol* declared = new Variable_symbol(Safe_strdup(name), Kind_signal, table->bit_type, nullptr, 0, 0);
    table->add_symbol(declared, 1);
    Variable_symbol* signal = synthesizer->new_local_signal(declared, nullptr, nullptr, 0);
    if (no_factor && Mux_module.no_factor_attribute)
        signal->set_attribute(Mux_module.no_factor_attribute, new Char_literal_expr('1', nullptr), 0);
    return signal;
}

namespace {

// The signal's equation: the sum (whose reference is taken over).
void Add_signal_equation(To_RTL* synthesizer, Variable_symbol* signal, Sum_of_cubes* sum) {
    synthesizer->add_equation(sum, signal, synthesizer->index_of(signal), nullptr);
}

}  // namespace

// A data input is a pair read as first AND NOT second. Input b gives {b, zero}, its inverse {one,
// b}, and an input without cubes {one, zero}, the constant 1. Larger inputs get a signal of their
// own, used as {signal, zero}.
void Cmux_equation::make_input_pair(Cmux_sop& input, std::vector<Pair>& pairs, int number, const char* target,
                                    To_RTL* synthesizer) {
    Pair pair{Mux_module.one, Mux_module.zero};
    if (input.cube_count > 0) {
        bool own_signal = true;
        if (input.small_cube_class(-1) != 0 && input.literal_count(0) <= 1) {
            // A single literal is the pair itself.
            for (int c = 0; c < input.column_count; ++c) {
                if (input.cube(0)[c] == Cube_positive) pair.first = column_variable(c);
                if (input.cube(0)[c] == Cube_negative) pair.second = column_variable(c);
            }
            own_signal = false;
        }
        if (own_signal) {
            std::string name = Format_string("%s_inp%d", target, number);
            Variable_symbol* signal = declare_signal(name.c_str());
            Add_signal_equation(synthesizer, signal, input.to_sum(column_map, variable_table));
            pair = {signal, Mux_module.zero};
            Write_verification_sum(name.c_str(), input, column_map, variable_table, nullptr);
        }
    }
    pairs[number] = pair;
}

// A node input reads another cell's output, so the outputs must be set before this is called.
// Kinds other than input and node give {zero, one}, the constant 0.
Cmux_equation::Pair Cmux_equation::cell_input_pair(const Mux_cell* cell, int j, const std::vector<Pair>& pairs) const {
    switch (cell->input_kinds[j]) {
        case Mux_kind_input:
            return pairs[static_cast<size_t>(cell->inputs[j])];
        case Mux_kind_node:
            return {cell->input_cell(j)->output, Mux_module.zero};
        default:
            return {Mux_module.zero, Mux_module.one};
    }
}

// A level is a position in selectors, not a column; a negative one means the select is unused and
// is tied to zero.
Variable_symbol* Cmux_equation::cell_select_signal(const Mux_cell* cell, int high) const {
    int level = high ? cell->high_select : cell->low_select;
    if (level < 0) return Mux_module.zero;
    return column_variable(selectors[level]);
}

// Expects cells to end with a null pointer and cells[0] to drive the mux output. Returns the
// number of instances made, which leaves out absorbed cells.
int Cmux_equation::build_mux(Mux_cell** cells, Simple_assignment_statement* assignment, To_RTL* synthesizer) {
    const char* target = Mux_module.current_target->name();
    Sum_of_cubes* result = new Sum_of_cubes(variable_table, nullptr);
    if (remainder) {
        Variable_symbol* rest = declare_signal(Format_string("%s_REM", target).c_str());
        Add_signal_equation(synthesizer, rest, remainder->to_sum(column_map, variable_table));
        result->append_cube(new Cubic_term(variable_table, rest, 0));
    }
    Variable_symbol* mux = declare_signal(Format_string("%s_mux%d", target, 0).c_str());
    Cubic_term* term = new Cubic_term(variable_table, mux, 0);
    // extract_common_cube took these literals out of every input, so they are ANDed back here;
    // without this the target would lose them.
    if (common_cube)
        for (int c = 0; c < common_cube->column_count; ++c) {
            uint8_t b = common_cube->cube(0)[c];
            if (b == Cube_positive) term->positive.add(column_map[c]);
            if (b == Cube_negative) term->negative.add(column_map[c]);
        }
    result->append_cube(term);
    assignment->set_value(result);

    std::vector<Pair> pairs(inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i)
        make_input_pair(*inputs[i], pairs, static_cast<int>(i), target, synthesizer);
    cells[0]->output = mux;
    // Outputs are named before the first instance is made, since cell_input_pair reads them
    // through other cells.
    for (int i = 1; cells[i]; ++i) cells[i]->output = declare_signal(Format_string("%s_mux%d", target, i).c_str());

    int count = 0;
    for (int i = 0; cells[i]; ++i) {
        Mux_cell* cell = cells[i];
        if (cell->absorbed) continue;
        Pair in[4];
        for (int j = 0; j < 4; ++j) in[j] = cell_input_pair(cell, j, pairs);
        Variable_symbol* low = cell_select_signal(cell, 0);
        Variable_symbol* high = cell_select_signal(cell, 1);
        Variable_symbol* oz;
        Variable_symbol* nz;
        // A cell with a partner drives two outputs, the partner's on oz and its own on nz. Without
        // a partner, a cell with no high select needs just nz, which takes in[2] and in[3], while
        // a cell with a high select uses oz, which takes all four inputs. The output not needed is
        // left open.
        if (cell->partner) {
            oz = cell->partner->output;
            nz = cell->output;
        } else if (cell->high_select < 0) {
            oz = Mux_module.open;
            nz = cell->output;
        } else {
            oz = cell->output;
            nz = Mux_module.open;
        }
        // The array is positional: high and low select, the four input pairs, then oz and nz.
        Variable_symbol* const signals[12] = {high,        low,          in[0].first, in[0].second,
                                              in[1].first, in[1].second, in[2].first, in[2].second,
                                              in[3].first, in[3].second, oz,          nz};
        const char* label = oz != Mux_module.open ? oz->name() : nz->name();
        Port_map_vhsyn* instance = synthesizer->make_mux_cell_instance(label, signals);
        if (Mux_tracing()) std::cout << "Outputs are oz=" << oz->name() << ",nz=" << nz->name() << "\n";
        synthesizer->add_primitive_instance(instance, synthesizer->signal_map->get_index(nullptr));
        ++count;
        if (nz != Mux_module.open)
            Write_mux_half_equation(nz->name(), -1, low, in[2].first, in[2].second, in[3].first, in[3].second);
        if (oz != Mux_module.open) {
            Write_mux_half_equation(oz->name(), 0, low, in[0].first, in[0].second, in[1].first, in[1].second);
            Write_mux_half_equation(oz->name(), 1, low, in[2].first, in[2].second, in[3].first, in[3].second);
            Write_mux_select_equation(oz->name(), high);
        }
    }

    // The text rebuilds the target from its parts as VER. XOR is the difference between ORI and
    // VER, so it is 0 for every input when the two agree.
    if (Mux_module.trace_flags & Mux_trace_verify) {
        std::ostream& f = Mux_module.verification;
        const char* m = mux->name();
        if (common_cube) {
            f << "AND_" << m << " =\n";
            common_cube->print(f, column_map, variable_table);
        }
        if (remainder) {
            f << "REM_" << m << " =\n";
            remainder->print(f, column_map, variable_table);
        }
        f << "VER_" << target << " = ";
        if (remainder) f << "REM_" << m << " + ";
        if (common_cube)
            f << "(AND_" << m << " * " << m << ");\n";
        else
            f << m << ";\n";
        f << "XOR_" << target << " = ORI_" << target << " ^ VER_" << target << ";\n";
        f << "#verify " << target << "\n";
        f.flush();
    }
    return count;
}

// Replaces the selectors with k new columns after the existing ones. Entry i must be code bit i,
// because the cells from build_encoded name their selects by that position. The old selectors are
// gone afterwards, so the unencoded cells no longer match this array.
int Cmux_equation::build_encoded_mux(Simple_assignment_statement* assignment, To_RTL* synthesizer) {
    const char* target = Mux_module.current_target->name();
    const int base = mux_cubes->column_count;
    const int k = static_cast<int>(encoded_selects.size());
    Safe_free(selectors);
    selectors = static_cast<int*>(Safe_malloc(sizeof(int) * (k > 0 ? k : 1)));
    selector_count = k;
    for (int i = 0; i < k; ++i) {
        extend_column_map(base + i + 1, -1);
        selectors[i] = base + i;
    }
    for (int i = 0; i < k; ++i) {
        Cmux_sop& list = *encoded_selects[i];
        Cmux_sop copy(list);
        Sum_of_cubes* sum = copy.to_sum(column_map, variable_table);
        // An equal select sum made earlier is reused through its signal; no_factor turns off both
        // this lookup and the registration below.
        int found = no_factor ? -1 : Find_factor_by_sum(Mux_module.encoded_selects, sum);
        Variable_symbol* signal;
        if (found >= 0) {
            signal = variable_table->variable_at(found);
            if (Mux_tracing()) std::cout << "Selector " << signal->name() << " Previously generated ";
            sum->release();
        } else {
            std::string name = Format_string("%s_emx%d", target, i);
            signal = declare_signal(name.c_str());
            if (!no_factor) {
                if (!Mux_module.encoded_selects) Mux_module.encoded_selects = new Object_array;
                // Registered while this function still holds its reference, which
                // Add_signal_equation then takes over.
                Mux_module.encoded_selects->append(new Cmux_factor(variable_table->get_index(signal), 0, 0, sum));
            }
            Add_signal_equation(synthesizer, signal, sum);
            if (Mux_tracing()) {
                std::cout << "Selector " << name << " = ";
                list.print(std::cout, column_map, variable_table);
            }
            Write_verification_sum(name.c_str(), list, column_map, variable_table, nullptr);
        }
        if (Mux_tracing()) std::cout << "\n";
        // Replaces the -1 placeholder, so that cell_select_signal can turn the selector column
        // into this signal.
        column_map[base + i] = variable_table->get_index(signal);
    }
    return build_mux(encoded_cells, assignment, synthesizer);
}
