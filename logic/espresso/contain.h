// Cube distance, orderings, set lists and containment filters.
#pragma once

#include "logic/espresso/sets.h"

// ---- cube tests (cubes of the current layout) -------------------------
int matrix_full_row(const set_word* p, const set_word* cof);
int cube_distance_zero(const set_word* a, const set_word* b);
int cube_distance_01(const set_word* a, const set_word* b);
int cube_distance(const set_word* a, const set_word* b);
set lower_into_cover(set x, const set_word* a, const set_word* b);
set consensus(set r, const set_word* a, const set_word* b);
int cube_active_variable(const set_word* a);
int cubes_common_active(const set_word* a, const set_word* b, const set_word* cof);

// ---- orders: -1 when a sorts first, 1 when b does, 0 when equal ---------
typedef int (*set_order)(const set_word* a, const set_word* b);
int descending_key(const set_word* a, const set_word* b);
int ascending_key(const set_word* a, const set_word* b);
int lexical_order(const set_word* a, const set_word* b);
int distance1_order(const set_word* a, const set_word* b);  // mask: scratch cube 0
int descending_nullable(const set_word* a, const set_word* b);

// Sorts a null-terminated set list of n entries by the order.
void sort_set_list(set* list, int n, set_order order);

// ---- set lists and containment ------------------------------------------
// Set lists are null-terminated arrays of set pointers in call storage.
set* family_to_pointer_list(const cube_family* A);
set* family_sort(cube_family* A, set_order order);  // counts into header numbers
cube_family* family_from_pointer_list(set* list, int n, int size);
int remove_equal(set* list, set_order order);
int remove_contained(set* list);
int remove_containing(set* list);
int remove_equal_two(set* L1, set* L2, set* E, set_order order);
int remove_contained_two(set* L1, set* L2);
cube_family* family_merge(set* L1, set* L2, set* L3, int n, int size);
cube_family* family_drop_contained(cube_family* A);
cube_family* family_drop_containing(cube_family* A);
cube_family* family_drop_duplicates(cube_family* A);
cube_family* family_union(cube_family* A, cube_family* B);
cube_family* distance_merge(cube_family* A, const set_word* mask);
cube_family* d1merge(cube_family* A, int v);

// Largest family the containment filters accept; a larger one ends the
// minimizer call with status 2.
constexpr int CONTAINMENT_LIMIT = 4095;
