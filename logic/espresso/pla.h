// The PLA record of the minimizer, its reader and writers, the cost of a
// cover and the cube texts and debug listings.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include "logic/espresso/sets.h"

// Variables to pair: count and the 1-based variable numbers of each pair.
struct Pair_record {
    int cnt;
    int* var1;
    int* var2;
};

// One group of ".symbolic" / ".symbolic-output".
struct Symbolic_entry {
    int variable;
    int pos;
    Symbolic_entry* next;
};
struct Symbolic_name {
    char* label;
    Symbolic_name* next;
};
struct Symbolic_group {
    Symbolic_entry* symbolic_list;
    int symbolic_list_length;
    Symbolic_name* symbolic_label;
    int symbolic_label_length;
    Symbolic_group* next;
};

struct PLA {
    cube_family *F, *D, *R;           // ON-set, don't-care set, OFF-set (each may be null)
    char* filename;                   // name used in messages
    int pla_type;                     // type bits: 1 F, 2 D, 4 R
    set phase;                        // output phase, or null
    Pair_record* pair;                // variables to pair, or null
    char** label;                     // one label per part, or null
    Symbolic_group* symbolic;         // ".symbolic"
    Symbolic_group* symbolic_output;  // ".symbolic-output"
};

// Output type bits (the -o codes).
enum : int {
    F_TYPE = 1,
    D_TYPE = 2,
    R_TYPE = 4,
    PLEASURE_TYPE = 8,
    EQNTOTT_TYPE = 16,
    KISS_TYPE = 128,
    CONSTRAINTS_TYPE = 256,
    SYMBOLIC_CONSTRAINTS_TYPE = 512,
    FD_TYPE = 3,
    FR_TYPE = 5,
    DR_TYPE = 6,
    FDR_TYPE = 7,
};

// Cost of a cover.
struct cost_record {
    int cubes, in, out, mv, total, primes;
};

PLA* PLA_new();
void PLA_free(PLA* pla);
void PLA_make_label_array(PLA* pla);
// A label array of n parts, all null, and a null entry after them: the
// writers look at the first part of a variable that may have no parts.
char** label_array_new(int n);
void make_labels(PLA* pla);
// Reads one PLA; 1, or -1 when none was found.  The PLA record is left in
// *pla in either case (the caller releases it).  The reader is pla_read.cpp,
// the writers below are pla_write.cpp.
int read_pla_text(std::istream& in, int needs_dcset, int needs_offset, int pla_type, PLA** pla);
void PLA_describe(PLA* pla);
void write_pla(std::ostream& out, PLA* pla, int output_type);
void write_cube_row(std::ostream& out, const set_word* c, const char* out_map);
void kiss_line(std::ostream& out, const set_word* c, const char* out_map, PLA* pla);
void write_symbolic_constraints(std::ostream& out, PLA* pla, int symbolic_form);
// Resolves a label (or a number when there are no labels) to a variable
// and a position within it; 1 on success (pla_read.cpp).
int label_position(PLA* pla, const char* word, int* variable, int* position);

int cost_of_cover(cube_family* F, cost_record* cost);
const char* cost_text(const cost_record* cost);
const char* cost_of_cover_text(cube_family* F);
void cost_copy(cost_record* to, const cost_record* from);
void stamp_text(cube_family* F, const char* label);
void trace_step(cube_family* F, const char* label, int64_t elapsed_ms);

const char* cube_chars(const set_word* c);
const char* cube_chars_short(const set_word* c);
void print_cover_counts(cube_family* F);
void pointer_list_trace(set* T, const char* name, int level);
void trace_cover(cube_family* F, const char* name, int level);
