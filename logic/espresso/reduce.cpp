// Essential primes, the reduction of cubes to the smallest cube that keeps
// the function covered, and the sparse reduction of multiple-valued variables.
#include "logic/espresso/cubes.h"
#include "logic/espresso/minimize.h"
#include "logic/espresso/pla.h"
#include "logic/espresso/settings.h"

#include <cstdio>
#include <vector>

namespace {

// Alternates between the two reduce orders from one call to the next, for
// the whole run.
bool reduce_toggle = true;

// The complement of a cube that is not full in exactly one variable, ANDed into result.
set sccc_single(set result, const set_word* c) {
    int v = cube_active_variable(c);
    if (v >= 0) {
        // The XOR flips only the parts of v, and the other variables stay full. With three parts,
        // 110 becomes 001.
        set t = bits_xor(cube_new(), c, cube_layout.var_part_mask[v]);
        bits_and(result, result, t);
        bits_free(t);
    }
    return result;
}

set sccc_rec(cube_pointer_list T, int level);

// Computes the smallest cube that contains the complement of the cover T, by direct answers for
// simple covers and by splitting for the rest. The result is a new cube owned by the caller; T is
// left for sccc_rec to free.
set sccc_body(cube_pointer_list T, int level) {
    set cof = T[0];
    int n = pointer_list_count(T);
    // An empty cover has the whole space as its complement; below, a full row leaves nothing to
    // complement.
    if (n == 0) return cube_save(cube_layout.full_cube);
    for (set* pp = pointer_list_first(T); *pp; pp++)
        if (matrix_full_row(*pp, cof)) return cube_new();
    // Fills the shared column_census. Recursive calls fill it again, so its values must be used
    // before descending.
    column_counts(T);
    // In a unate cover only rows active in exactly one variable restrict the answer, so their
    // complements are ANDed and other rows pass through sccc_single without effect. Rows 0- and -0
    // give 1- AND -1, which is 11. ORing in cof makes the parts already cofactored away count as
    // full.
    if (column_census.unate_var_total == column_census.active_var_total || n == 1) {
        set r = cube_save(cube_layout.full_cube);
        set t = cube_new();
        for (set* pp = pointer_list_first(T); *pp; pp++) sccc_single(r, bits_or(t, *pp, cof));
        bits_free(t);
        return r;
    }
    // The ceiling is the union of all rows. Whatever lies outside it is untouched by T and so
    // belongs entirely to the complement.
    set ceiling = cube_save(cof);
    for (set* pp = pointer_list_first(T); *pp; pp++) bits_or(ceiling, ceiling, *pp);
    if (!bits_equal(ceiling, cube_layout.full_cube)) {
        set u = sccc_single(cube_save(cube_layout.full_cube), ceiling);
        // A ceiling limited in several variables has a complement that already needs the full
        // cube, so no recursion can enlarge it.
        if (bits_equal(u, cube_layout.full_cube)) {
            bits_free(ceiling);
            return u;
        }
        // Solves the rest inside the ceiling, then adds the outside part u. For a ceiling of 0-
        // the outside part is 1-.
        set left = sccc_rec(cofactor(T, ceiling), level + 1);
        bits_and(left, left, ceiling);
        bits_or(left, left, u);
        bits_free(u);
        bits_free(ceiling);
        return left;
    }
    bits_free(ceiling);
    // The rows together reach every part here, so with one active variable they cover the whole
    // space and the complement is empty.
    if (column_census.active_var_total == 1) return cube_new();
    // With few zeros in the best column, a split into two independent lists is tried first. The
    // complement of a union is the intersection of the complements, hence the AND of both results.
    if (column_census.var_zero_counts[column_census.best] < n / 2) {
        cube_pointer_list A, B;
        if (pointer_list_partition(T, &A, &B, esp_settings.debug & DBG_REDUCE1)) {
            set a = sccc_rec(A, level + 1);
            set b = sccc_rec(B, level + 1);
            bits_and(a, a, b);
            bits_free(b);
            return a;
        }
    }
    // Splits the space into cl and cr. Each result must be cut back to its own half before the OR,
    // which gives the smallest cube holding both.
    set cl = cube_new(), cr = cube_new();
    int best = binate_split_select(T, cl, cr, DBG_REDUCE1);
    set l = sccc_rec(plain_cofactor(T, cl, best), level + 1);
    set r = sccc_rec(plain_cofactor(T, cr, best), level + 1);
    bits_and(l, l, cl);
    bits_and(r, r, cr);
    bits_or(l, l, r);
    bits_free(r);
    bits_free(cl);
    bits_free(cr);
    return l;
}

// Takes ownership of T and frees it, so callers hand over a fresh list and must not touch it
// afterwards. The level serves only the trace output.
set sccc_rec(cube_pointer_list T, int level) {
    const bool trace = esp_settings.debug & DBG_REDUCE1;
    if (trace) pointer_list_trace(T, "SCCC", level);
    set r = sccc_body(T, level);
    free_pointer_list(T);
    if (trace) std::printf("SCCC[%d]: result is %s\n", level, cube_chars(r));
    return r;
}

}  // namespace

set sccc(cube_pointer_list T) { return sccc_rec(T, 0); }

// Cofactoring by p limits the question to the space of p, and the AND brings the answer back
// inside p. The caller frees the result.
set reduce_one_cube(cube_pointer_list FD, const set_word* p) {
    set r = sccc(cofactor(FD, p));
    bits_and(r, r, p);
    return r;
}

// Makes the next reduce use reduce_order_sort first, whatever calls came before.
void reset_reduce_order() { reduce_toggle = true; }

// Shrinks the cubes of F one after another and drops those that become empty. Sorting may replace
// F, so the caller must go on with the returned family.
cube_family* reduce(cube_family* F, cube_family* D) {
    if (esp_settings.random_order_flag)
        F = pseudo_random_order(F);
    else if (reduce_toggle)
        F = reduce_order_sort(F);
    else
        F = minimum_sort(F, descending_key);
    reduce_toggle = !reduce_toggle;

    cube_pointer_list FD = make_pointer_list_pair(F, D);
    FAMILY_FOREACH(F, p) {
        set u = reduce_one_cube(FD, p);
        // A cube that cannot shrink keeps its parts and is marked PRIME.
        if (bits_equal(u, p)) {
            set_add_flag(p, ACTIVE);
            set_add_flag(p, PRIME);
        } else {
            if (esp_settings.debug & DBG_REDUCE) {
                std::printf("REDUCE: %s to ", cube_chars(p));
                std::printf("%s %s\n", cube_chars(u), Time_text(Clock_ms()));
            }
            int n = set_word_count(p);
            // Resetting word 0 to the bare word count discards the old flags, PRIME among them. An
            // empty cube then gets no ACTIVE flag, which is what removes it at the end.
            p[0] = set_word(n);
            for (int i = 1; i <= n; i++) p[i] = u[i];
            if (!bits_is_empty(p)) set_add_flag(p, ACTIVE);
        }
        bits_free(u);
    }
    free_pointer_list(FD);
    F->active_sets = 0;
    FAMILY_FOREACH(F, p) if (set_has_flag(p, ACTIVE)) F->active_sets++;
    return family_drop_inactive(F);
}

// Collects the consensus of c with the cubes of T; cubes at distance 2 or more contribute nothing.
// The caller frees the family.
cube_family* cube_consensus(const cube_family* T, const set_word* c) {
    cube_family* R = family_new(2 * T->count + 1, cube_layout.size);
    set t = cube_new(), pc = cube_new(), outside = cube_new();
    FAMILY_FOREACH(T, p) {
        if (p == c) continue;
        int d = cube_distance_01(p, c);
        if (d == 1) {
            family_add_set(R, consensus(t, p, c));
        } else if (d == 0) {
            // Skips cubes inside c. This also catches a copy of c at another address, as in the
            // joined family from essential_cube_test, which the pointer test above misses.
            if (bits_implies(p, c)) continue;
            bits_and(pc, p, c);
            int added = 0;
            for (int v = cube_layout.num_binary_vars; v < cube_layout.num_vars; v++) {
                set mask = cube_layout.var_part_mask[v];
                bits_diff(outside, p, c);
                // Only variables where p reaches outside c give a row. If c has 110 and p has 011
                // there, the row takes 110 in v.
                if (bits_disjoint(outside, mask)) continue;
                // c in variable v, p AND c elsewhere.
                bits_merge(t, c, pc, mask);
                family_add_set(R, t);
                added = 1;
            }
            if (!added && cube_layout.num_binary_vars > 0) family_add_set(R, pc);
        }
    }
    bits_free(t);
    bits_free(pc);
    bits_free(outside);
    return R;
}

// c is essential when its consensus cubes together with D fail to cover it.
int essential_cube_test(const cube_family* F, const cube_family* D, const set_word* c) {
    cube_family* FD = sf_join(F, D);
    cube_family* H = cube_consensus(FD, c);
    family_free(FD);
    cube_pointer_list T = make_pointer_list_pair(H, D);
    int covered = cube_covered_by(T, c);
    free_pointer_list(T);
    family_free(H);
    return !covered;
}

// Moves the essential cubes out of F into the returned family and also into D, so later steps
// treat them as don't-cares. Both pointers are updated and the old D is freed.
cube_family* essential(cube_family** Fp, cube_family** Dp) {
    cube_family *F = *Fp, *D = *Dp;
    F->active_sets = 0;
    FAMILY_FOREACH(F, p) {
        set_add_flag(p, ACTIVE);
        F->active_sets++;
    }
    cube_family* E = family_new(10, cube_layout.size);
    FAMILY_FOREACH(F, p) {
        if (set_has_flag(p, NONESSENTIAL) || !set_has_flag(p, REL_ESSENTIAL)) continue;
        if (essential_cube_test(F, D, p)) {
            if (esp_settings.debug & DBG_ESSEN) std::printf("ESSENTIAL: %s\n", cube_chars(p));
            family_add_set(E, p);
            // Only the flag changes here; the cube stays in F until the loop ends, so each test
            // still sees the complete cover.
            set_clear_flag(p, ACTIVE);
            F->active_sets--;
        }
    }
    *Fp = family_drop_inactive(F);
    *Dp = sf_join(D, E);
    family_free(D);
    return E;
}

cube_family* mv_reduce(cube_family* F, cube_family* D) {
    for (int v = 0; v < cube_layout.num_vars; v++) {
        if (!cube_layout.sparse[v]) continue;
        set mask = cube_layout.var_part_mask[v];
        for (int i = cube_layout.part_first[v]; i <= cube_layout.part_last[v]; i++) {
            // Maps a position in F1 back to the cube's position in F, which holds because F is not
            // resized inside these loops.
            std::vector<int> from;
            cube_family* F1 = family_new(F->count, cube_layout.size);
            set t = cube_new();
            int k = 0;
            FAMILY_FOREACH(F, p) {
                if (set_has_element(p, i)) {
                    // Narrows variable v to part i alone, so the irredundancy check asks whether
                    // this one part of the cube is needed.
                    bits_diff(t, p, mask);
                    set_insert(t, i);
                    family_add_set(F1, t);
                    from.push_back(k);
                }
                k++;
            }
            cube_family* D1 = family_new(D->count, cube_layout.size);
            FAMILY_FOREACH(D, p) {
                if (set_has_element(p, i)) {
                    bits_diff(t, p, mask);
                    set_insert(t, i);
                    family_add_set(D1, t);
                }
            }
            bits_free(t);
            mark_irredundant_cubes(F1, D1);
            int j = 0;
            set tv = cube_new();
            FAMILY_FOREACH(F1, p) {
                if (!set_has_flag(p, ACTIVE)) {
                    set c = family_set(F, from[j]);
                    bits_and(tv, c, mask);
                    bool full = bits_equal(tv, mask);
                    // A redundant part is removed unless v is full, since a full variable is no
                    // restriction; the last variable is reduced even then. With 011, losing the
                    // middle part leaves 001.
                    if (!(full && v != cube_layout.num_vars - 1)) {
                        set_remove(c, i);
                        set_clear_flag(c, PRIME);
                    }
                }
                j++;
            }
            bits_free(tv);
            family_free(F1);
            family_free(D1);
        }
    }
    int dropped = 0;
    F->active_sets = 0;
    FAMILY_FOREACH(F, p) {
        set_add_flag(p, ACTIVE);
        for (int v = 0; v < cube_layout.num_vars; v++) {
            // A cube that lost every part of a sparse variable is empty and must go.
            if (cube_layout.sparse[v] && bits_disjoint(p, cube_layout.var_part_mask[v])) {
                set_clear_flag(p, ACTIVE);
                dropped = 1;
                break;
            }
        }
        if (set_has_flag(p, ACTIVE)) F->active_sets++;
    }
    if (dropped) F = family_drop_inactive(F);
    return F;
}
