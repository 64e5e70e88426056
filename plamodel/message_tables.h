// Access to the numbered message tables of the running program.
#pragma once

#include "plamodel/program.h"

struct MessageTable {
    const char* const* texts;
    int size;
};

// The table of one message kind (0 internal error .. 4 report text) of a
// program; kind 5 and other kinds have none (size 0).
MessageTable ProgramMessageTable(PlaProgram program, int kind);
