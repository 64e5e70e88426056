// What the network module keeps for the run.
#pragma once

#include "fpga/qdf.h"

struct Qdf_state {
    struct Cached {
        Symbol_table* table = nullptr;
        Vsymbol* component = nullptr;
    };
    Cached cells[Qdf_cell_count];
    int gate_counter = 1;    // "<component>_GT<n>"
    int signal_counter = 0;  // the "%d" of name templates
    int many_hd_pads_noted = 0;
};

extern Qdf_state Qdf_module;
