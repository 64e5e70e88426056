// What the network module keeps for the run.
#pragma once

#include <string>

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
    int vhdl_instance_counter = 0;  // the "L_<n>_" labels of the VHDL netlist
};

extern Qdf_state Qdf_module;

// The format with its one "%s" replaced by the name (fpga/qdf_network.cpp).
std::string Qdf_with_name(const char* format, const char* name);

// A number as "%2d" formats it (fpga/qdf_pads.cpp).
std::string Qdf_two_digits(int n);
