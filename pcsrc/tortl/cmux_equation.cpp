/*
 * Replaces a sum-of-products equation by multiplexer cells when they cost no more than the sum
 * itself. factor copies the equation into a cube list, prefactors and analyses it, has both cell
 * forms prepared and lets choose_form compare them with the list. It then builds the chosen form
 * or, on rejection, writes the list back if it has fewer cubes than before. The column map ties
 * list columns to variables and has to keep pace with columns added on the way. Trace flags,
 * constant signals and the verification stream live in Mux_module and are shared by all equations.
 */
#include "pcsrc/tortl/cmux_equation.h"

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "design/design_unit.h"
#include "design/statements.h"
#include "design/symbol_map.h"
#include "design/symbol_table.h"
#include "design/variable_symbol.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/output_files.h"
#include "pcsrc/muxsyn/cmux_sop.h"
#include "pcsrc/muxsyn/mux_cells.h"
#include "pcsrc/muxsyn/mux_state.h"
#include "pcsrc/tortl/rtl_outputs.h"
#include "pcsrc/tortl/to_rtl.h"

bool Mux_tracing() { return (Mux_module.trace_flags & Mux_trace_analysis) != 0; }

const char* Mux_debug_variable() {
    // Static, so the returned pointer stays valid after the call.
    static std::string name;
    if (name.empty()) name = std::string("ZYRA_") + "MUX_" + "DEBUG";
    return name.c_str();
}

void Read_mux_debug_switch(const char* source_name) {
    const char* value = std::getenv(Mux_debug_variable());
    if (!value) return;
    Mux_module.trace_flags = Mux_trace_analysis;
    // A value of "6" turns on both the analysis trace and the verification file; text without a
    // leading number gives 0 and turns everything off.
    if (*value) Mux_module.trace_flags = static_cast<int>(std::strtol(value, nullptr, 10));
    if (!(Mux_module.trace_flags & Mux_trace_verify)) return;
    // The file goes to the current directory, named after the source.
    std::string path = Rtl_output_name(source_name && *source_name ? source_name : "mux", "mux");
    if (Mux_module.verification.is_open()) Mux_module.verification.close();
    // Error bits of an earlier failed use would otherwise stay with the stream.
    Mux_module.verification.clear();
    // Written aside like every output, in place at the end of the run.
    Mux_module.verification_name = path;
    Mux_module.verification.open(Output_replacement_begin(path), std::ios::out | std::ios::trunc);
    if (Mux_module.verification.is_open()) return;
    Output_replacement_abandon(path);
    // The writers test only this bit, so clearing it keeps them from writing to a stream that is
    // not open.
    Mux_module.trace_flags &= ~Mux_trace_verify;
}

// ---- Cmux_equation ----

Cmux_equation::Cmux_equation() = default;

Cmux_equation::~Cmux_equation() {
    // The map is freed here because clear leaves it in place for further use.
    Safe_free(column_map);
    column_map = nullptr;
    clear();
}

namespace {

void Delete_lists(std::vector<Cmux_sop*>& lists) {
    for (Cmux_sop* l : lists) delete l;
    lists.clear();
}

}  // namespace

// The pointers are set to null after freeing, so a second clear finds nothing to free twice and
// the cost functions report a missing form as -1.
void Cmux_equation::clear() {
    Safe_free(selectors);
    selectors = nullptr;
    selector_count = 0;
    Delete_lists(select_conditions);
    Delete_lists(inputs);
    Delete_lists(encoded_selects);
    delete remainder;
    delete mux_cubes;
    delete common_cube;
    remainder = mux_cubes = common_cube = nullptr;
    Safe_free(cube_inputs);
    cube_inputs = nullptr;
    Free_cells(encoded_cells);
    Free_cells(unencoded_cells);
    encoded_cells = unencoded_cells = nullptr;
    fully_specified = 0;
}

Variable_symbol* Cmux_equation::column_variable(int column) const {
    if (!column_map || column < 0 || column >= column_map_size || !variable_table) return nullptr;
    return variable_table->variable_at(column_map[column]);
}

// From 5 columns to 7, entry 5 becomes -1 and entry 6 the variable. The array may move when it
// grows, so a pointer to it taken earlier must not be used afterwards.
void Cmux_equation::extend_column_map(int columns, int variable) {
    // The map grows to cover `columns` columns; the last one maps to the variable.
    if (columns > column_map_size) {
        column_map = static_cast<int*>(Safe_realloc(column_map, sizeof(int) * columns));
        for (int j = column_map_size; j < columns; ++j) column_map[j] = -1;
        column_map_size = columns;
    }
    column_map[columns - 1] = variable;
}

// ---- costs and the choice ----

int Cmux_equation::input_cost() const {
    int total = 0;
    for (const Cmux_sop* input : inputs) {
        // An input of a nonzero small class needs no logic cell of its own and adds nothing.
        if (input->small_cube_class(-1) != 0) continue;
        int c = input->cost();
        if (input->cube_count >= 2) {
            // Literals that every cube holds can go into one more cell.
            Cmux_sop rest(*input);
            bool shared = false;
            for (int j = 0; j < input->column_count; ++j) {
                // The first cube is the model: a column is shared only if it holds a literal there
                // and the same one in all other cubes.
                uint8_t b = input->cube(0)[j];
                if (b == Cube_absent) continue;
                bool all = true;
                for (int i = 1; i < input->cube_count && all; ++i) all = input->cube(i)[j] == b;
                if (all) {
                    shared = true;
                    rest.clear_column(j);
                }
            }
            if (shared) {
                // The added 1 is the cell that joins the shared literals to the rest; a small rest
                // fits into that cell. If the whole input costs 4 and the rest 2, then 3 is taken.
                int k = rest.small_cube_class(-1) != 0 ? 1 : rest.cost() + 1;
                if (k < c) c = k;
            }
        }
        total += c;
    }
    return total;
}

namespace {

// The first cell is read whenever a remainder exists, so the cell array must not be empty then. A
// high select in use there costs one cell more.
int Remainder_part(const Cmux_sop* remainder, Mux_cell* const* cells) {
    if (!remainder) return 0;
    return (cells[0]->high_select >= 0 ? 1 : 0) + remainder->cost();
}

}  // namespace

int Cmux_equation::unencoded_cost() const {
    if (!unencoded_cells) return -1;
    return Cells_cost(unencoded_cells) + Remainder_part(remainder, unencoded_cells);
}

int Cmux_equation::encoded_cost() const {
    if (!encoded_cells) return -1;
    int cost = Cells_cost(encoded_cells);
    // A select made of one cube with a cost of at most 1 is free, since it needs no separate
    // logic.
    for (const Cmux_sop* select : encoded_selects)
        if (!(select->cube_count == 1 && select->cube_cost(0) <= 1)) cost += select->cost();
    return cost + Remainder_part(remainder, encoded_cells);
}

int Cmux_equation::choose_form(const Cmux_sop& list) const {
    int i = input_cost();
    int e = encoded_cost();
    int u = unencoded_cost();
    // The input cost is added only to a form that exists. With inputs of 3, a missing form at -1
    // would otherwise look like a valid cost of 2.
    if (e >= 0) e += i;
    if (u >= 0) u += i;
    int r = list.cost();
    if (Mux_tracing()) std::cout << "RawCost = " << r << " UnEncoded Cost = " << u << " Encoded Cost = " << e << "\n";
    if (e < 0 && u < 0) return 0;
    // The force flags skip the comparison with the plain sum but cannot bring up a form that does
    // not exist. With both set, the encoded form goes first.
    if (e >= 0 && (Mux_module.trace_flags & Mux_force_encoded)) return 2;
    if (u >= 0 && (Mux_module.trace_flags & Mux_force_unencoded)) return 1;
    // Ties favour the mux over the plain sum and the unencoded form over the encoded one. With r =
    // 8, u = 7 and e = 7 the answer is 1; with u = 9 and e = 8 it is 2.
    if ((e >= 0 && e <= r) || (u >= 0 && u <= r)) {
        if (e < 0) return 1;
        if (u < 0) return 2;
        return u > e ? 2 : 1;
    }
    return 0;
}

// ---- verification writers ----

const char* Verification_name(Variable_symbol* signal) {
    // The signal is tested first because the constants may still be null, and a null signal would
    // then pass for one of them.
    if (signal && signal == Mux_module.one) return "1";
    if (signal && signal == Mux_module.zero) return "0";
    return signal ? signal->name() : "?";
}

void Write_verification_sum(const char* name, const Cmux_sop& list, const int* map, const Symbol_map* table,
                            const char* prefix) {
    if (!(Mux_module.trace_flags & Mux_trace_verify)) return;
    std::ostream& f = Mux_module.verification;
    if (prefix) f << prefix;
    f << name << " =\n";
    list.print(f, map, table);
    f.flush();
}

// Half 0 or 1 writes the helper NAME_NZ0 or NAME_NZ1, which Write_mux_select_equation joins; a
// negative half writes the output itself. Each data input has the form f * !g, so with the zero
// constant as g it comes down to f alone.
void Write_mux_half_equation(const char* output, int half, Variable_symbol* select, Variable_symbol* f0,
                             Variable_symbol* g0, Variable_symbol* f1, Variable_symbol* g1) {
    if (!(Mux_module.trace_flags & Mux_trace_verify)) return;
    std::ostream& f = Mux_module.verification;
    const char* s = Verification_name(select);
    f << output;
    if (half >= 0) f << "_NZ" << half;
    f << " =\n";
    f << "\t  (!" << s << " * (" << Verification_name(f0) << " * !" << Verification_name(g0) << "))\n";
    f << "\t+ ( " << s << " * (" << Verification_name(f1) << " * !" << Verification_name(g1) << "));\n";
    f.flush();
}

void Write_mux_select_equation(const char* output, Variable_symbol* high_select) {
    if (!(Mux_module.trace_flags & Mux_trace_verify)) return;
    std::ostream& f = Mux_module.verification;
    const char* s = Verification_name(high_select);
    f << output << " = ((!" << s << " * " << output << "_NZ0) + (" << s << " * " << output << "_NZ1));\n";
    f.flush();
}

// ---- the driver ----

namespace {

void Substitute(Simple_assignment_statement* assignment, Cmux_sop& list, const int* map, Symbol_map* table) {
    assignment->set_value(list.to_sum(map, table));
}

}  // namespace

int Cmux_equation::factor(Sum_of_cubes* equation, Simple_assignment_statement* assignment, To_RTL* synthesizer,
                          int mode_value) {
    mode = static_cast<int16_t>(mode_value);
    // The switch is read once per process, so the verification file carries the name of the design
    // unit whose equation came first.
    if (Mux_module.first_use) {
        Mux_module.first_use = false;
        Read_mux_debug_switch(synthesizer && synthesizer->design_unit ? synthesizer->design_unit->name : nullptr);
    }
    // A constant or a single cube leaves nothing to select between.
    if ((Mux_module.trace_flags & Mux_trace_off) || equation->is_zero() || equation->is_one() ||
        equation->cube_count() < 2)
        return 0;
    Variable_symbol* target = assignment->target ? assignment->target->named_variable() : nullptr;
    if (!target) return 0;
    no_factor = target->attribute_value("no_factor") != nullptr;
    Mux_module.current_target = target;
    Mux_module.current_synthesizer = synthesizer;

    Cmux_sop work;
    Safe_free(column_map);
    // The old map is freed just before, and the new one belongs to this object. Its size has to be
    // taken from the list after this call.
    column_map = work.from_sum_support(equation);
    column_map_size = work.column_count;
    variable_table = equation->table;
    if (!column_map) return 0;
    const bool tracing = Mux_tracing();
    if (tracing) {
        std::cout << "Input equation for " << target->name() << " (" << mode << ")\n";
        work.print(std::cout, column_map, variable_table);
        std::cout << "Factoring Sum of cubes\n";
    }
    // Prefactoring can add columns for new factor signals, so later steps read column_map from the
    // member again instead of keeping a copy.
    prefactor(work, 0);
    if (tracing) {
        std::cout << "Variable Mapping\n";
        for (int i = 0; i < work.column_count; ++i) {
            Variable_symbol* v = column_variable(i);
            std::cout << "  " << i << ". " << (v ? v->name() : "?") << "\n";
        }
    }
    // Copied before sorting and only for the verification file; each path from here on reaches the
    // delete at the end.
    Cmux_sop* original = (Mux_module.trace_flags & Mux_trace_verify) ? new Cmux_sop(work) : nullptr;
    work.sort_by_density();
    int result = 0;
    // Prefactoring alone solved the equation: what is left has at most one cube and replaces the
    // old value, but counts as no mux.
    if (work.cube_count <= 1) {
        Substitute(assignment, work, column_map, variable_table);
        if (tracing) std::cout << "Mux Rejected, better equation substituted\n";
    } else {
        // Taken once and kept for later equations. Constants that the symbol table does not hold
        // directly are looked up by name.
        if (!Mux_module.constants_taken) {
            Symbol_table* table = variable_table->table ? variable_table->table : synthesizer->symbols;
            Mux_module.zero = table->zero_constant;
            Mux_module.one = table->one_constant;
            Mux_module.open = table->open_symbol;
            if (!Mux_module.zero) Mux_module.zero = Cast_to<Variable_symbol>(table->lookup("zero"));
            if (!Mux_module.one) Mux_module.one = Cast_to<Variable_symbol>(table->lookup("one"));
            if (!Mux_module.open) Mux_module.open = Cast_to<Variable_symbol>(table->lookup("open"));
            Mux_module.no_factor_attribute = synthesizer->no_factor_attribute;
            Mux_module.constants_taken = true;
        }
        if (analyse(work, 0)) {
            // The selectors are put in order before either form is built from them, and both forms
            // have to be ready before choose_form reads their costs.
            order_selectors();
            build_unencoded();
            build_encoded();
            int form = choose_form(work);
            if (form == 0) {
                // With no mux to build, a second prefactoring pass may still shorten the list.
                if (retry) prefactor(work, 1);
                // The assignment is touched only for a real gain: 12 cubes cut to 9 replace the
                // value, while an equal count leaves it as it was.
                if (work.cube_count < equation->cube_count()) {
                    Substitute(assignment, work, column_map, variable_table);
                    if (tracing) std::cout << "Mux Rejected, Better equation substituted\n";
                } else if (tracing) {
                    std::cout << "Mux Rejected\n";
                }
            } else {
                // Written before the build, so the equation as it stood after prefactoring comes
                // ahead of the mux equations in the file.
                if (original) Write_verification_sum(target->name(), *original, column_map, variable_table, "ORI_");
                if (form == 1) {
                    if (tracing) std::cout << "UnEncoded mux selected\n";
                    result = build_mux(unencoded_cells, assignment, synthesizer);
                } else {
                    if (tracing) std::cout << "Encoded mux selected\n";
                    result = build_encoded_mux(assignment, synthesizer);
                }
            }
            if (tracing) std::cout << std::string(55, '=') << "\n";
        } else {
            // Without a usable mux the equation gets the same second chance as after a rejection
            // by cost.
            if (retry) prefactor(work, 1);
            if (work.cube_count < equation->cube_count()) {
                Substitute(assignment, work, column_map, variable_table);
                if (tracing) std::cout << "Mux Rejected, Better equation substituted\n";
            }
        }
    }
    delete original;
    return result;
}
