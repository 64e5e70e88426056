// The 4:1 cell function, as the FPGA cell computes it, for the tests of cell
// lists.
#pragma once

#include "pcsrc/muxsyn/mux_cells.h"

// Bit `level` of an assignment of the select levels.
inline int Bit(unsigned assignment, int level) { return (assignment >> level) & 1; }

// The input number the cell gives for the assignment (-1: an empty input,
// output 0).  An absorbed cell is the second 2:1 mux of its partner (inputs
// 0 and 1 by the shared low select).
inline int Cell_value(const Mux_cell* c, unsigned assignment) {
    int i;
    if (c->absorbed) {
        c = c->partner;
        i = Bit(assignment, c->low_select);
    } else if (c->high_select < 0) {
        i = 2 + Bit(assignment, c->low_select);
    } else {
        i = 2 * Bit(assignment, c->high_select) + Bit(assignment, c->low_select);
    }
    switch (c->input_kinds[i]) {
        case Mux_kind_node:
            return Cell_value(c->input_cell(i), assignment);
        case Mux_kind_input:
            return static_cast<int>(c->inputs[i]);
        default:
            return -1;
    }
}
