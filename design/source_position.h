// Where new design nodes are placed, and the table of source file names that
// the file numbers of nodes index.  One process-wide record: nodes made
// during elaboration take the current position, nodes read from a design
// file shift their file numbers by the offset of the unit being read.
#pragma once

class Source_names;

struct Design_sources {
    // The current line and column.  They start at 0 and nothing in this
    // system moves them, so elaborated nodes carry line 0, column 0.
    int line = 0;
    int column = 0;
    // The source names of the design (not owned); null before a table is read.
    Source_names* names = nullptr;
    // Added to the file number of every node read from a design file, so
    // that nodes of several units index one table.
    int file_offset = 0;
};

Design_sources& The_design_sources();
// Back to the start of a run (for tests).
void Reset_design_sources();

// The current file number of the source names, 0 without a table.
int Current_file_number();
// The name of a file number, or null when the table has none.
const char* Source_file_name(int file_number);
