// The minimizer's algorithms over covers: cover utilities, the heuristic
// minimization loop, exact minimization and primes, sharp operations,
// verification, output phases and pairing, maps and symbolic variables,
// and the cyclic core.  The operations that the entry's subcommands and the
// PLA reader call are declared once, in commands.h, which this includes.
// Each group names the files that define it.
#pragma once

#include "logic/espresso/commands.h"
#include "logic/espresso/cubes.h"
#include "logic/espresso/pla.h"
#include "logic/espresso/sets.h"
#include "logic/espresso/sparse.h"
#include "logic/espresso/streams.h"

#include <ostream>

// Books the time since start and one call to a statistics category and
// recomputes the cost of the cover (the entry's accounting, espresso.cpp).
void totals(int64_t start, int category, cube_family* F, cost_record* cost);

// ---- cover utilities (cvrutil.cpp; matrix_cover_search in expand.cpp) ----
cube_family* unravel(cube_family* F, int first);
cube_family* size_order_sort(cube_family* F);
cube_family* minimum_sort(cube_family* F, set_order order);
cube_family* reduce_order_sort(cube_family* F);
// The reduce-order toggle as the program starts (in reduce.cpp; for
// Espresso_fresh_start).
void reset_reduce_order();
cube_family* pseudo_random_order(cube_family* F);
cube_family* output_cofactor(const cube_family* F, int part);
cube_family* output_uncofactor(cube_family* F, int part);
void per_output_function(PLA* pla, int (*act1)(PLA*, int), int (*act2)(PLA*, int));
int equivalence_check(const cube_family* A, const cube_family* B);
set matrix_cover_search(const cube_family* A);

// The ".i"/".o" (or ".mv") header of an empty PLA of the current layout,
// as listings and component files start.
void write_layout_header(std::ostream& out);
// Base name of the listing files of the current call ("ISTREAM" in-process).
const char* listing_base_name();

// ---- the minimization loop (expand.cpp, irred.cpp, reduce.cpp) ----
void expand1(cube_family* BB, cube_family* CC, set RAISE, set FREESET, set OVEREXPANDED, set SUPER, set INIT_LOWER,
             int* num_covered, set c);
// Steps of the expansion shared with the last-gasp steps.
void essen_parts(cube_family* BB, cube_family* CC, set RAISE, set FREESET);
void essen_raising(cube_family* BB, set RAISE, set FREESET);
int feasibly_covered(cube_family* BB, const set_word* c, set RAISE, set new_lower);
void mark_irredundant_cubes(cube_family* F, cube_family* D);
int essential_cube_test(const cube_family* F, const cube_family* D, const set_word* c);
cube_family* cube_consensus(const cube_family* T, const set_word* c);
set reduce_one_cube(cube_pointer_list FD, const set_word* p);
set sccc(cube_pointer_list T);
cube_family* mv_reduce(cube_family* F, cube_family* D);
// The covering table of the redundant cubes; shared with exact minimization.
void irred_split_cover(cube_family* F, cube_family* D, cube_family** E, cube_family** Rt, cube_family** Rp);
sparse_matrix* irred_derive_table(cube_family* D, cube_family* E, cube_family* Rp);

// ---- exact minimization, primes (exact.cpp), sharp (sharp.cpp) ----
cube_family* exact_cover_search(const cube_family* T);
cube_family* intersect_unate(const cube_family* A, const cube_family* B, int largest_only);
cube_family* sharp(const set_word* a, const set_word* b);
cube_family* dsharp(const set_word* a, const set_word* b);

// ---- verification (verify.cpp) ----
void PLA_reorder(PLA* pla1, PLA* pla2);

// ---- output phase (opo.cpp) and pairing (pair.cpp) ----
void output_phase_setup(PLA* pla, int first);
void minimize_output_phase(PLA* pla);
void apply_pairing_labels(PLA* pla, int adjust_labels);

// ---- cyclic core and components (cyclic.cpp) ----
int cubelist_cc_partition(cube_pointer_list T, cube_pointer_list* A, cube_pointer_list* B, int trace);
void test_totally_redundant(cube_pointer_list T, cube_pointer_list D);
