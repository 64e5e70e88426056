// Cube lists and cofactors, the column count and split choice shared by
// every divide-and-conquer recursion, and the recursions built on them:
// complement, simultaneous simplify/complement, simplify and tautology.
#pragma once

#include "logic/espresso/sets.h"

// ---- cube lists ---------------------------------------------------------
cube_pointer_list make_pointer_list(const cube_family* A);
cube_pointer_list make_pointer_list_pair(const cube_family* A, const cube_family* B);
cube_pointer_list make_pointer_list_triple(const cube_family* A, const cube_family* B, const cube_family* C);
cube_family* pointer_list_to_cover(cube_pointer_list T);
cube_pointer_list join_pointer_lists(cube_pointer_list T1, cube_pointer_list T2);
// R must have room for T1's and T2's cubes.
void collect_relatively_essential(cube_pointer_list T1, cube_pointer_list T2, cube_pointer_list R);
cube_pointer_list cofactor(cube_pointer_list T, const set_word* c);
cube_pointer_list plain_cofactor(cube_pointer_list T, const set_word* c, int v);
void column_counts(cube_pointer_list T);
int binate_split_select(cube_pointer_list T, set cl, set cr, int trace_flag);
int cube_covered_by(cube_pointer_list T, const set_word* c);
// Splits T into two independent lists; 0 (and no lists) when it cannot.
int pointer_list_partition(cube_pointer_list T, cube_pointer_list* A, cube_pointer_list* B, int trace);

// ---- recursions (each consumes its cube list; complement.cpp, tautology.cpp) -
cube_family* complement(cube_pointer_list T);
void simpcomp(cube_pointer_list T, cube_family** Fnew, cube_family** Fbar);
cube_family* simplify(cube_pointer_list T);
int tautology(cube_pointer_list T);

cube_family* complement_cube(const set_word* q);
// Merges the complements (or simplified covers) of the two halves of a
// split on variable v; mode 1 lifts against the ON-set T.  Frees L and R.
cube_family* compl_merge(cube_pointer_list T, cube_family* L, cube_family* R, set cl, set cr, int v, int mode);

// ---- complement of unate covers (complement.cpp) ------------------------------
cube_family* cover_to_unate_map(cube_pointer_list T);
cube_family* unate_map_to_cover(cube_family* A);
cube_family* complement_unate_cover(cube_family* A);
cube_family* complement_unate_family(cube_family* A);
cube_family* covered_weight(const cube_family* A, int j);
cube_family* covered_weight_many(const cube_family* A, const set_word* s);
int abs_select_restricted(const cube_family* A, const set_word* r);

// Largest number of sets complement_unate_family may produce; more end the
// call with status 2.  The merge guard ends it when the highest-bit
// positions of the two halves' sizes add up to more than MERGE_EXPONENT_LIMIT.
constexpr int UNATE_FAMILY_LIMIT = 65535;
constexpr int MERGE_EXPONENT_LIMIT = 20;
