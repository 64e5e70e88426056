// Sharp operations: cube and cover differences, disjoint differences and
// cover intersection.
#include "logic/espresso/minimize.h"
#include "logic/espresso/settings.h"

#include <cstdio>

namespace {

// Subtracts B[first..last], both ends included, from c: what lies outside two groups of cubes is
// the intersection of what lies outside each. Range 0..4 splits into 0..2 and 3..4, down to single
// cubes.
cube_family* cube_sharp_range(const set_word* c, const cube_family* B, int first, int last, int level, int64_t start) {
    if (first == last) return sharp(c, family_set(B, first));
    int middle = (first + last) / 2;
    cube_family* L = cube_sharp_range(c, B, first, middle, level + 1, start);
    cube_family* R = cube_sharp_range(c, B, middle + 1, last, level + 1, start);
    cube_family* T = cover_intersect(L, R);
    if ((esp_settings.debug & DBG_SHARP) && level < 4) {
        std::printf("# SHARP[%d]: %4d = %4d x %4d, time = %s\n", level, T->count, L->count, R->count,
                    Time_text(Clock_ms() - start));
        std::fflush(stdout);
    }
    family_free(L);
    family_free(R);
    return T;
}

cube_family* cube_sharp(const set_word* c, const cube_family* B) {
    // An empty B has to be caught here: the range 0..-1 would never reach the first == last case
    // that ends the recursion.
    if (B->count == 0) {
        cube_family* R = family_new(1, cube_layout.size);
        family_add_set(R, c);
        return R;
    }
    return cube_sharp_range(c, B, 0, B->count - 1, 0, Clock_ms());
}

// Holds c as a list of disjoint pieces and replaces each piece by its dsharp with one b after
// another. New pieces lie inside the old ones, so they stay disjoint.
cube_family* cube_disjoint_sharp(const set_word* c, const cube_family* B) {
    cube_family* Y = family_new(1, cube_layout.size);
    family_add_set(Y, c);
    FAMILY_FOREACH(B, b) {
        cube_family* U = family_new(0, cube_layout.size);
        FAMILY_FOREACH(Y, y) U = family_union(U, dsharp(y, b));
        family_free(Y);
        Y = U;
    }
    return Y;
}

}  // namespace

// Yields one cube for each variable in which a has parts outside b: those parts there, a
// elsewhere. "--" minus "11" gives "0-" and "-0", which overlap; an a inside b gives an empty
// family.
cube_family* sharp(const set_word* a, const set_word* b) {
    cube_family* R = family_new(cube_layout.num_vars, cube_layout.size);
    if (!cube_distance_zero(a, b)) {
        family_add_set(R, a);
        return R;
    }
    set d = bits_diff(cube_new(), a, b);
    set t = cube_new();
    for (int v = 0; v < cube_layout.num_vars; v++) {
        set mask = cube_layout.var_part_mask[v];
        if (bits_disjoint(d, mask)) continue;
        bits_merge(t, d, a, mask);
        t[0] &= SET_WORDS_MASK;
        family_add_set(R, t);
    }
    bits_free(d);
    bits_free(t);
    return R;
}

// Splits like sharp, but confines each cube to b in the variables already used: "--" minus "11"
// gives "0-" and then "10".
cube_family* dsharp(const set_word* a, const set_word* b) {
    cube_family* R = family_new(cube_layout.num_vars, cube_layout.size);
    if (!cube_distance_zero(a, b)) {
        family_add_set(R, a);
        return R;
    }
    set d = bits_diff(cube_new(), a, b);
    set m = bits_and(cube_new(), a, b);
    set mask = cube_new();
    set t = cube_new(), u = cube_new();
    for (int v = 0; v < cube_layout.num_vars; v++) {
        set vm = cube_layout.var_part_mask[v];
        if (bits_disjoint(d, vm)) continue;
        // d in v, m inside mask, a elsewhere
        bits_merge(t, m, a, mask);
        bits_merge(u, d, t, vm);
        u[0] &= SET_WORDS_MASK;
        family_add_set(R, u);
        // Later cubes stay within b in this variable, while the one just added lies outside b
        // there, so the two cannot meet.
        bits_or(mask, mask, vm);
    }
    bits_free(d);
    bits_free(m);
    bits_free(mask);
    bits_free(t);
    bits_free(u);
    return R;
}

cube_family* cover_sharp(const cube_family* A, const cube_family* B) {
    cube_family* R = family_new(0, cube_layout.size);
    FAMILY_FOREACH(A, a) R = family_union(R, cube_sharp(a, B));
    return R;
}

// Only pieces cut from the same a are sure to be disjoint; overlapping cubes of A can leave
// overlapping pieces.
cube_family* cover_disjoint_sharp(const cube_family* A, const cube_family* B) {
    cube_family* R = family_new(0, cube_layout.size);
    FAMILY_FOREACH(A, a) R = family_union(R, cube_disjoint_sharp(a, B));
    return R;
}

// Each cube enters without what R already covers, so "1-", "-1" becomes "1-", "01".
cube_family* make_cover_disjoint(const cube_family* A) {
    cube_family* R = family_new(0, cube_layout.size);
    FAMILY_FOREACH(A, a) R = sf_append(R, cube_disjoint_sharp(a, R));
    return R;
}

// Intersects all pairs that meet, in batches: 1200 such pairs make two flushes of 500 and a last
// one of 200.
cube_family* cover_intersect(const cube_family* A, const cube_family* B) {
    cube_family* result = family_new(0, cube_layout.size);
    cube_family* temp = family_new(500, cube_layout.size);
    set t = cube_new();
    FAMILY_FOREACH(A, a) {
        FAMILY_FOREACH(B, b) {
            if (!cube_distance_zero(a, b)) continue;
            bits_and(t, a, b);
            t[0] &= SET_WORDS_MASK;
            family_add_set(temp, t);
            if (temp->count >= 500) {
                result = family_union(result, family_drop_contained(temp));
                temp = family_new(500, cube_layout.size);
            }
        }
    }
    bits_free(t);
    return family_union(result, family_drop_contained(temp));
}
