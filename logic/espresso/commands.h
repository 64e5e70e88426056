// Minimizer operations that the entry's subcommands and the PLA reader
// call, grouped by area; each group names the files that define it.
#pragma once

#include "logic/espresso/sets.h"

struct PLA;
struct cost_record;

// ---- cover utilities (cvrutil.cpp) ----
cube_family* unravel_part_range(cube_family* F, int first, int last);
cube_family* lexical_sort(cube_family* F);
void so_espresso(PLA* pla, int strategy);
void so_both_minimize(PLA* pla, int strategy);
void equivalent_outputs(PLA* pla);

// ---- the minimization loop (espresso_loop.cpp, expand.cpp, irred.cpp, reduce.cpp, gasp.cpp) ----
cube_family* espresso(cube_family* F, cube_family* D, cube_family* R);
cube_family* expand(cube_family* F, cube_family* R, int nonsparse);
cube_family* irredundant(cube_family* F, cube_family* D);
cube_family* essential(cube_family** F, cube_family** D);
cube_family* reduce(cube_family* F, cube_family* D);
cube_family* last_gasp_pass(cube_family* F, cube_family* D, cube_family* R, cost_record* cost);
cube_family* super_gasp(cube_family* F, cube_family* D, cube_family* R, cost_record* cost);
cube_family* make_sparse(cube_family* F, cube_family* D, cube_family* R);

// ---- exact minimization, primes (exact.cpp) and sharp operations (sharp.cpp) ----
cube_family* exact_minimize(cube_family* F, cube_family* D, cube_family* R, int exact_cover);
cube_family* primes_by_consensus(cube_pointer_list T);
cube_family* cover_sharp(const cube_family* A, const cube_family* B);
cube_family* cover_disjoint_sharp(const cube_family* A, const cube_family* B);
cube_family* make_cover_disjoint(const cube_family* A);
cube_family* cover_intersect(const cube_family* A, const cube_family* B);

// ---- verification and consistency (verify.cpp) ----
int verify(const cube_family* F, const cube_family* Fold, const cube_family* Dold);
int PLA_verify(PLA* pla1, PLA* pla2);
int consistency_check(PLA* pla);

// ---- output phase (opo.cpp) and pairing (pair.cpp) ----
void assign_phases(PLA* pla, int strategy);
void opoall(PLA* pla, int first, int last, int exact);
void apply_phase(PLA* pla);
void optimal_pairing(PLA* pla, int strategy);
void pair_all_variables(PLA* pla, int strategy);
void apply_pairing(PLA* pla);

// ---- maps, symbolic variables, state machines (map.cpp) ----
void map(const cube_family* F);
void map_symbolic_inputs(PLA* pla);
void map_symbolic_outputs(PLA* pla);
void map_dont_care_set(PLA* pla);
void disassemble_pla(PLA* pla, int verbose);

// ---- cyclic core and the Euler characteristic (cyclic.cpp) ----
int connected_comp(cube_family* F, cube_family* D);
int euler_poincare(const cube_family* F, int* depth);
cube_family* cyclic_core(cube_family* F, cube_family* D);
