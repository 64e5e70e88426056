// What the mux synthesis keeps for the whole run, in one place so that tests
// can start afresh (Reset_mux_state).
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

class Object_array;
class To_RTL;
class Variable_symbol;
class Vsymbol;
struct Mux_cell;

// Trace flag bits.
const int Mux_trace_off = 0x1;         // mux factoring switched off
const int Mux_trace_analysis = 0x2;    // analysis trace on standard output
const int Mux_trace_verify = 0x4;      // verification equations to the .mux file
const int Mux_force_encoded = 0x8;     // partial muxes accepted; encoded form unbounded and preferred
const int Mux_force_unencoded = 0x10;  // partial muxes accepted; unencoded form preferred

struct Mux_state {
    int trace_flags = 0;
    // One weight per column for the density ordering; grows to the largest
    // column count ever ordered and is never shrunk.
    std::vector<int> density_weights;
    // The cell list under construction, valid only inside one Tree_to_cells.
    Mux_cell** cells = nullptr;
    int cell_capacity = 0;

    // Mux factoring of equations.
    bool first_use = true;  // the debug switch is read by the first factoring
    // The constant signals of the design and the attribute no_factor, taken
    // by the first equation that reaches the analysis.
    Variable_symbol* zero = nullptr;
    Variable_symbol* one = nullptr;
    Variable_symbol* open = nullptr;
    Vsymbol* no_factor_attribute = nullptr;
    bool constants_taken = false;
    // The equation being factored.
    Variable_symbol* current_target = nullptr;
    To_RTL* current_synthesizer = nullptr;
    // Factor registries (Cmux_factor records), made on first use.
    Object_array* encoded_selects = nullptr;
    Object_array* and_factors = nullptr;
    Object_array* xor_factors = nullptr;
    // Per column of the list under pre-factoring: both polarities occur.
    std::vector<uint8_t> binate;
    int and_factor_counter = 0;  // "MUXtmp%d"
    // The verification file; open only while flag Mux_trace_verify is set.
    std::ofstream verification;
    std::string verification_name;  // the file it replaces at the end of the run
};

extern Mux_state Mux_module;

// Frees what the state holds and sets every item back to its start value.
void Reset_mux_state();
