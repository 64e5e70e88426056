// The minimizer's algorithms over covers: cover utilities, the heuristic
// minimization loop, exact minimization and primes, sharp operations,
// verification, output phases and pairing, maps and symbolic variables,
// and the cyclic core.
#pragma once

#include "logic/espresso/commands.h"
#include "logic/espresso/sets.h"
#include "logic/espresso/sparse.h"
#include "logic/espresso/cubes.h"
#include "logic/espresso/pla.h"
#include "logic/espresso/streams.h"

#include <ostream>

// Books the time since start and one call to a statistics category and
// recomputes the cost of the cover (the entry's accounting).
void totals(int64_t start, int category, cube_family *F, cost_record *cost);

// ---- cover utilities ----
cube_family *unravel_part_range(cube_family *F, int first, int last);
cube_family *unravel(cube_family *F, int first);
cube_family *lexical_sort(cube_family *F);
cube_family *size_order_sort(cube_family *F);
cube_family *minimum_sort(cube_family *F, set_order order);
cube_family *reduce_order_sort(cube_family *F);
cube_family *pseudo_random_order(cube_family *F);
cube_family *output_cofactor(const cube_family *F, int part);
cube_family *output_uncofactor(cube_family *F, int part);
void per_output_function(PLA *pla, int (*act1)(PLA *, int), int (*act2)(PLA *, int));
void so_espresso(PLA *pla, int strategy);
void so_both_minimize(PLA *pla, int strategy);
void equivalent_outputs(PLA *pla);
int equivalence_check(const cube_family *A, const cube_family *B);
set matrix_cover_search(const cube_family *A);

// The ".i"/".o" (or ".mv") header of an empty PLA of the current layout,
// as listings and component files start.
void write_layout_header(std::ostream &out);
// Base name of the listing files of the current call ("ISTREAM" in-process).
const char *listing_base_name();

// ---- the minimization loop ----
cube_family *espresso(cube_family *F, cube_family *D, cube_family *R);
cube_family *expand(cube_family *F, cube_family *R, int nonsparse);
void expand1(cube_family *BB, cube_family *CC, set RAISE, set FREESET, set OVEREXPANDED, set SUPER, set INIT_LOWER,
             int *num_covered, set c);
// Steps of the expansion shared with the last-gasp steps.
void essen_parts(cube_family *BB, cube_family *CC, set RAISE, set FREESET);
void essen_raising(cube_family *BB, set RAISE, set FREESET);
int feasibly_covered(cube_family *BB, const set_word *c, set RAISE, set new_lower);
cube_family *irredundant(cube_family *F, cube_family *D);
void mark_irredundant_cubes(cube_family *F, cube_family *D);
cube_family *essential(cube_family **F, cube_family **D);
int essential_cube_test(const cube_family *F, const cube_family *D, const set_word *c);
cube_family *cube_consensus(const cube_family *T, const set_word *c);
cube_family *reduce(cube_family *F, cube_family *D);
set reduce_one_cube(cube_pointer_list FD, const set_word *p);
set sccc(cube_pointer_list T);
cube_family *last_gasp_pass(cube_family *F, cube_family *D, cube_family *R, cost_record *cost);
cube_family *super_gasp(cube_family *F, cube_family *D, cube_family *R, cost_record *cost);
cube_family *make_sparse(cube_family *F, cube_family *D, cube_family *R);
cube_family *mv_reduce(cube_family *F, cube_family *D);
// The covering table of the redundant cubes; shared with exact minimization.
void irred_split_cover(cube_family *F, cube_family *D, cube_family **E, cube_family **Rt, cube_family **Rp);
sparse_matrix *irred_derive_table(cube_family *D, cube_family *E, cube_family *Rp);

// ---- exact minimization, primes, sharp ----
cube_family *exact_minimize(cube_family *F, cube_family *D, cube_family *R, int exact_cover);
cube_family *primes_by_consensus(cube_pointer_list T);
cube_family *exact_cover_search(const cube_family *T);
cube_family *intersect_unate(const cube_family *A, const cube_family *B, int largest_only);
cube_family *sharp(const set_word *a, const set_word *b);
cube_family *dsharp(const set_word *a, const set_word *b);
cube_family *cover_sharp(const cube_family *A, const cube_family *B);
cube_family *cover_disjoint_sharp(const cube_family *A, const cube_family *B);
cube_family *make_cover_disjoint(const cube_family *A);
cube_family *cover_intersect(const cube_family *A, const cube_family *B);

// ---- verification ----
int verify(const cube_family *F, const cube_family *Fold, const cube_family *Dold);
int PLA_verify(PLA *pla1, PLA *pla2);
void PLA_reorder(PLA *pla1, PLA *pla2);
int consistency_check(PLA *pla);

// ---- output phase and pairing ----
void assign_phases(PLA *pla, int strategy);
void opoall(PLA *pla, int first, int last, int exact);
void apply_phase(PLA *pla);
void output_phase_setup(PLA *pla, int first);
void minimize_output_phase(PLA *pla);
void optimal_pairing(PLA *pla, int strategy);
void pair_all_variables(PLA *pla, int strategy);
void apply_pairing(PLA *pla);
void apply_pairing_labels(PLA *pla, int adjust_labels);

// ---- maps, symbolic variables, state machines ----
void map(const cube_family *F);
void map_symbolic_inputs(PLA *pla);
void map_symbolic_outputs(PLA *pla);
void map_dont_care_set(PLA *pla);
void disassemble_pla(PLA *pla, int verbose);

// ---- cyclic core and components ----
int cubelist_cc_partition(cube_pointer_list T, cube_pointer_list *A, cube_pointer_list *B, int trace);
int connected_comp(cube_family *F, cube_family *D);
int euler_poincare(const cube_family *F, int *depth);
cube_family *cyclic_core(cube_family *F, cube_family *D);
void test_totally_redundant(cube_pointer_list T, cube_pointer_list D);
