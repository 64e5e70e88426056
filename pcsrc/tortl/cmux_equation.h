// Mux factoring of one sum-of-products equation for the FPGA's 4:1 mux cell
// (tgfrag_m): the analysis that finds a multiplexer in the equation's cube
// list, the AND and XOR pre-factoring before it, the unencoded and encoded
// cell forms with their cost estimates, and the building of the chosen form
// as new signals, equations and cell instances of the synthesizer.
//
// The process-wide part (trace flags, constant signals, factor registries,
// the verification file) is the mux module state of pcsrc/muxsyn/mux_state.h.
// The trace flags come from the environment variable ZYRA_MUX_DEBUG, read by
// the first factoring of a run: set and empty is 0x2, else its decimal value.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

class Cmux_sop;
class Object_array;
class Simple_assignment_statement;
class Sum_of_cubes;
class Symbol_map;
class To_RTL;
class Variable_symbol;
struct Mux_cell;

// The name of the debug environment variable, composed at run time.
const char* Mux_debug_variable();
// Reads the debug switch into the trace flags (what the first factoring
// does); opens the verification file for flag 0x4 under the source name.
void Read_mux_debug_switch(const char* source_name);

class Cmux_equation {
public:
    Cmux_equation();
    ~Cmux_equation();
    Cmux_equation(const Cmux_equation&) = delete;
    Cmux_equation& operator=(const Cmux_equation&) = delete;

    // The driver: the number of tgfrag_m instances made (0 when no mux was
    // built).  The assignment's value may be replaced.
    int factor(Sum_of_cubes* equation, Simple_assignment_statement* assignment, To_RTL* synthesizer, int mode);
    // Frees every result; the column map and the variable table stay.
    void clear();

    // Cost estimates in logic cells; -1 for a form that does not exist.
    int input_cost() const;
    int unencoded_cost() const;
    int encoded_cost() const;
    // 0 reject, 1 unencoded, 2 encoded.
    int choose_form(const Cmux_sop& list) const;

    // ---- analysis (mux_analysis.cpp) ----
    // 1 when the list holds a usable mux (the fields are filled).
    int analyse(const Cmux_sop& list, int pass);
    // A new list of the largest set of pairwise disjoint cubes, or null.
    Cmux_sop* largest_exclusive_set(const Cmux_sop& list) const;
    void find_critical_selectors(const Cmux_sop& exclusive);
    int form_groups(const Cmux_sop& exclusive, const Cmux_sop& list);
    // 1 when cube r of the remainder moved into group g.
    int absorb_remainder_cube(std::vector<Cmux_sop*>& groups, int g, Cmux_sop& remainder_list, int r);
    // Takes over the remainder list and the groups.
    void finish_groups(Cmux_sop* remainder_list, std::vector<Cmux_sop*>& groups);
    void extract_common_cube();
    void order_selectors();
    void build_unencoded();

    // ---- pre-factoring (mux_prefactor.cpp) ----
    void prefactor(Cmux_sop& list, int pass);
    int and_pass(Cmux_sop& list, int pass);
    int xor_pass(Cmux_sop& list, int pass);
    int and_factor(Cmux_sop& list, int p, int a, int o, int b, int pass);
    int xor_factor(Cmux_sop& list, int p, int o, int pass);
    // The new definition when a new factor signal was made, else null.
    Sum_of_cubes* define_and_factor(int column, Object_array** registry, int ka, int kb, int a, int b);

    // ---- construction (mux_build.cpp; the encoded form in mux_encode.cpp) ----
    void build_encoded();
    int build_encoded_mux(Simple_assignment_statement* assignment, To_RTL* synthesizer);
    int build_mux(Mux_cell** cells, Simple_assignment_statement* assignment, To_RTL* synthesizer);
    struct Pair {
        Variable_symbol* first;
        Variable_symbol* second;
    };
    void make_input_pair(Cmux_sop& input, std::vector<Pair>& pairs, int number, const char* target,
                         To_RTL* synthesizer);
    Pair cell_input_pair(const Mux_cell* cell, int j, const std::vector<Pair>& pairs) const;
    Variable_symbol* cell_select_signal(const Mux_cell* cell, int high) const;
    // A new signal of type bit, with its RTL copy.
    Variable_symbol* declare_signal(const char* name);

    // The variable of a column (null when the map names none).
    Variable_symbol* column_variable(int column) const;
    // Appends a column map entry for a new column.
    void extend_column_map(int columns, int variable);

    int16_t no_factor = 0;
    int16_t mode = 1;
    int16_t fully_specified = 0;
    int* selectors = nullptr;  // Safe_malloc; column numbers
    int selector_count = 0;
    int* column_map = nullptr;  // Safe_malloc; column to variable index
    int column_map_size = 0;
    Symbol_map* variable_table = nullptr;  // not owned
    std::vector<Cmux_sop*> inputs;
    std::vector<Cmux_sop*> encoded_selects;
    std::vector<Cmux_sop*> select_conditions;
    Cmux_sop* remainder = nullptr;
    Cmux_sop* mux_cubes = nullptr;
    Cmux_sop* common_cube = nullptr;
    int* cube_inputs = nullptr;  // Safe_malloc; per mux cube
    Mux_cell** encoded_cells = nullptr;
    Mux_cell** unencoded_cells = nullptr;
    int16_t retry = 0;
};

// Verification writers: nothing unless trace flag 0x4 is set.
void Write_verification_sum(const char* name, const Cmux_sop& list, const int* map, const Symbol_map* table,
                            const char* prefix);
void Write_mux_half_equation(const char* output, int half, Variable_symbol* select, Variable_symbol* f0,
                             Variable_symbol* g0, Variable_symbol* f1, Variable_symbol* g1);
void Write_mux_select_equation(const char* output, Variable_symbol* high_select);
const char* Verification_name(Variable_symbol* signal);

// Is the analysis trace on?  Its text goes to the standard output.
bool Mux_tracing();
