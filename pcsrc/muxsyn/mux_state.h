// What the mux synthesis keeps for the whole run, in one place so that tests
// can start afresh (Reset_mux_state).
#pragma once

#include <vector>

struct Mux_cell;

// Trace flag bits.
const int Mux_trace_off = 0x1;       // mux factoring switched off
const int Mux_trace_analysis = 0x2;  // analysis trace on standard output

struct Mux_state {
    int trace_flags = 0;
    // One weight per column for the density ordering; grows to the largest
    // column count ever ordered and is never shrunk.
    std::vector<int> density_weights;
    // The cell list under construction, valid only inside one Tree_to_cells.
    Mux_cell** cells = nullptr;
    int cell_capacity = 0;
};

extern Mux_state Mux_module;

// Frees what the state holds and sets every item back to its start value.
void Reset_mux_state();
