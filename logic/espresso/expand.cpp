// Expansion of every cube of a cover into a prime implicant against the
// OFF-set, covering as many other cubes as it can on the way.
#include "logic/espresso/cubes.h"
#include "logic/espresso/minimize.h"
#include "logic/espresso/pla.h"
#include "logic/espresso/settings.h"

#include <cstdio>
#include <vector>

// Ends in an open if, so an else after the body would bind to it. Deactivating p inside the body
// is fine, since the walk visits the whole family and tests each flag as it arrives.
#define FOREACH_ACTIVE(A, p) FAMILY_FOREACH(A, p) if (set_has_flag(p, ACTIVE))

namespace {

// Keeps active_sets equal to the number of ACTIVE cubes, which the loops in expand1 use as their
// end test. Call it only on an active cube, or the count drops twice.
void deactivate(cube_family* A, set p) {
    set_clear_flag(p, ACTIVE);
    A->active_sets--;
}

// Drops the OFF-set cubes that the expansion can no longer reach and the
// ON-set cubes it can no longer cover.
void elim_lowering(cube_family* BB, cube_family* CC, set RAISE, set FREESET) {
    // RAISE plus FREESET is the largest cube still reachable. An OFF-set cube that misses it can't
    // be hit any more, and an ON-set cube not inside it can't be covered.
    set r = bits_or(cube_new(), RAISE, FREESET);
    FOREACH_ACTIVE(BB, p) if (!cube_distance_zero(p, r)) deactivate(BB, p);
    if (CC) FOREACH_ACTIVE(CC, p) if (!bits_implies(p, r)) deactivate(CC, p);
    bits_free(r);
}

// Repeatedly grows RAISE over one whole ON-set cube that can be covered without touching the
// OFF-set. The cube picked lies inside RAISE in the next round and is deactivated there, so the
// rounds come to an end.
void select_feasible(cube_family* BB, cube_family* CC, set RAISE, set FREESET, set SUPER, int* num_covered) {
    std::vector<set> feas, lower;
    for (;;) {
        essen_raising(BB, RAISE, FREESET);
        for (set l : lower) bits_free(l);
        feas.clear();
        lower.clear();
        int started = CC->active_sets;
        set new_lower = cube_new();
        FOREACH_ACTIVE(CC, p) {
            // Already inside RAISE, so covered at no cost. The COVERED flag makes expand remove
            // the cube from F later.
            if (bits_implies(p, RAISE)) {
                (*num_covered)++;
                bits_or(SUPER, SUPER, p);
                deactivate(CC, p);
                set_add_flag(p, COVERED);
            } else if (feasibly_covered(BB, p, RAISE, new_lower)) {
                feas.push_back(p);
                lower.push_back(bits_save(new_lower));
            }
        }
        bits_free(new_lower);
        if (esp_settings.debug & DBG_EXPAND1)
            std::printf("SELECT_FEASIBLE: started with %d pfcc, ended with %d fcc\n", started, int(feas.size()));
        if (feas.empty()) break;
        int best = -1, best_count = -1, best_size = 0;
        for (size_t i = 0; i < feas.size(); i++) {
            int count = 0;
            // Counts the candidates that remain possible after feas[i] is covered, meaning those
            // that use none of the parts it would force down. The highest count wins; between
            // equal counts the cube that uses up fewer free parts does, so 3 with size 4 beats 3
            // with size 6.
            for (size_t j = 0; j < feas.size(); j++)
                if (bits_disjoint(feas[j], lower[i])) count++;
            int size = bits_count_and(feas[i], FREESET);
            if (count > best_count || (count == best_count && size < best_size)) {
                best = int(i);
                best_count = count;
                best_size = size;
            }
        }
        bits_or(RAISE, RAISE, feas[best]);
        bits_diff(FREESET, FREESET, RAISE);
        if (esp_settings.debug & DBG_EXPAND1) {
            std::printf("FEASIBLE:  \tRAISE=%s", bits_text(RAISE));
            std::printf(" FREESET=%s\n", bits_text(FREESET));
        }
        // The raise may have left OFF-set cubes just one variable away, so their parts must be
        // lowered before the next round raises anything.
        essen_parts(BB, CC, RAISE, FREESET);
    }
    for (set l : lower) bits_free(l);
}

// The part of FREESET held by the most active cubes of CC (lowest on ties).
int most_frequent(cube_family* CC, set FREESET) {
    std::vector<int> count(cube_layout.size, 0);
    if (CC) FOREACH_ACTIVE(CC, p) bits_add_counts(p, count.data(), 1);
    // Starting at -1 lets a free part held by no cube still win, so -1 is returned only when
    // FREESET is empty.
    int best = -1, best_count = -1;
    for (int i = 0; i < cube_layout.size; i++) {
        if (set_has_element(FREESET, i) && count[i] > best_count) {
            best = i;
            best_count = count[i];
        }
    }
    if (esp_settings.debug & DBG_EXPAND1) std::printf("MOST_FREQUENT:\tbest=%d FREESET=%s\n", best, bits_text(FREESET));
    return best;
}

// Lowers by a minimum set of parts that keeps every remaining OFF-set cube out.
void mincov_expand(cube_family* BB, set RAISE, set FREESET) {
    cube_family* B = family_new(BB->active_sets, cube_layout.size);
    set xlower = cube_new();
    FOREACH_ACTIVE(BB, p) {
        bits_clear(xlower, cube_layout.size);
        family_add_set(B, lower_into_cover(xlower, p, RAISE));
    }
    bits_free(xlower);
    long total = 0;
    bool give_up = false;
    FAMILY_FOREACH(B, p) {
        // Estimates the rows that unravel would make. A cube with 3 parts in one multiple-valued
        // variable and 2 in another counts as 6. Above 500, for one cube or in total, the covering
        // problem is not built.
        long prod = 1;
        for (int v = cube_layout.num_binary_vars; v < cube_layout.num_vars; v++) {
            int n = bits_count_and(p, cube_layout.var_part_mask[v]);
            if (n > 1) prod *= n;
            if (prod > 500) break;
        }
        total += prod;
        if (prod > 500 || total > 500) {
            give_up = true;
            break;
        }
    }
    if (give_up) {
        family_free(B);
        int first = -1;
        for (int i = 0; i < cube_layout.size; i++)
            if (set_has_element(FREESET, i)) {
                first = i;
                break;
            }
        // With nothing free there is no choice left; clearing the count ends the loop in expand1.
        if (first < 0) {
            BB->active_sets = 0;
            return;
        }
        set_insert(RAISE, first);
        bits_diff(FREESET, FREESET, RAISE);
        essen_parts(BB, nullptr, RAISE, FREESET);
        return;
    }
    B = unravel(B, cube_layout.num_binary_vars);
    set lowered = matrix_cover_search(B);
    family_free(B);
    // Free parts outside the cover can be raised together, because the lowered ones are enough to
    // keep each OFF-set cube out. That settles every free part, so FREESET and the active count
    // are cleared.
    set raise = bits_diff(cube_new(), FREESET, lowered);
    bits_or(RAISE, RAISE, raise);
    bits_free(raise);
    bits_free(lowered);
    bits_clear(FREESET, cube_layout.size);
    BB->active_sets = 0;
    if (esp_settings.debug & DBG_EXPAND1) {
        std::printf("MINCOV:    \tRAISE=%s", bits_text(RAISE));
        std::printf(" FREESET=%s\n", bits_text(FREESET));
    }
}

}  // namespace

// Lowers the parts that any raise would make intersect an OFF-set cube.
void essen_parts(cube_family* BB, cube_family* CC, set RAISE, set FREESET) {
    set xlower = cube_new();
    FOREACH_ACTIVE(BB, p) {
        // Distance 0 means the cube already meets the OFF-set, which breaks the precondition of
        // the expansion. At distance 1 a single variable keeps p out: with RAISE = 11 and p = 10,
        // the 0 part of the second variable must be lowered, after which p is out of reach. At
        // larger distances nothing is forced yet.
        int d = cube_distance_01(p, RAISE);
        if (d == 0) minimizer_fatal("ON-set and OFF-set are not orthogonal");
        if (d == 1) {
            lower_into_cover(xlower, p, RAISE);
            deactivate(BB, p);
        }
    }
    if (!bits_is_empty(xlower)) {
        bits_diff(FREESET, FREESET, xlower);
        elim_lowering(BB, CC, RAISE, FREESET);
    }
    bits_free(xlower);
    if (esp_settings.debug & DBG_EXPAND1) {
        std::printf("ESSEN_PARTS:\tRAISE=%s", bits_text(RAISE));
        std::printf(" FREESET=%s\n", bits_text(FREESET));
    }
}

// Raises the parts that no active OFF-set cube holds.
void essen_raising(cube_family* BB, set RAISE, set FREESET) {
    set xraise = cube_new();
    // With no active OFF-set cube left, this raises the whole of FREESET.
    FOREACH_ACTIVE(BB, p) bits_or(xraise, xraise, p);
    bits_diff(xraise, FREESET, xraise);
    bits_or(RAISE, RAISE, xraise);
    bits_diff(FREESET, FREESET, xraise);
    bits_free(xraise);
    if (esp_settings.debug & DBG_EXPAND1) {
        std::printf("ESSEN_RAISING:\tRAISE=%s", bits_text(RAISE));
        std::printf(" FREESET=%s\n", bits_text(FREESET));
    }
}

// Tests whether RAISE can grow over c and returns 0 if that would hit an active OFF-set cube. On
// 1, new_lower holds the parts that would then be forced down; on 0 it may be half filled and must
// not be used. RAISE itself is unchanged.
int feasibly_covered(cube_family* BB, const set_word* c, set RAISE, set new_lower) {
    set r = bits_or(cube_new(), RAISE, c);
    bits_clear(new_lower, cube_layout.size);
    int ok = 1;
    FOREACH_ACTIVE(BB, p) {
        int d = cube_distance_01(p, r);
        if (d == 0) {
            ok = 0;
            break;
        }
        if (d == 1) lower_into_cover(new_lower, p, r);
    }
    bits_free(r);
    return ok;
}

// Grows c into a prime and leaves it in RAISE; c itself only gets its PRIME flag, and the caller
// copies the result back. Forced parts are settled first, then whole cubes are covered, then
// single parts are raised towards the remaining cubes, and last the OFF-set alone decides.
void expand1(cube_family* BB, cube_family* CC, set RAISE, set FREESET, set OVEREXPANDED, set SUPER, set INIT_LOWER,
             int* num_covered, set c) {
    if (esp_settings.debug & DBG_EXPAND1) std::printf("\nEXPAND1:    \t%s\n", cube_chars(c));
    // Must come before CC is set up: c is itself in CC, and the flag keeps it from counting as a
    // cube to cover.
    set_add_flag(c, PRIME);
    BB->active_sets = 0;
    FAMILY_FOREACH(BB, p) {
        set_add_flag(p, ACTIVE);
        BB->active_sets++;
    }
    CC->active_sets = 0;
    FAMILY_FOREACH(CC, p) {
        if (set_has_flag(p, COVERED) || set_has_flag(p, PRIME)) {
            set_clear_flag(p, ACTIVE);
        } else {
            set_add_flag(p, ACTIVE);
            CC->active_sets++;
        }
    }
    *num_covered = 0;
    bits_copy(SUPER, c);
    bits_copy(RAISE, c);
    bits_diff(FREESET, cube_layout.full_cube, RAISE);
    if (!bits_is_empty(INIT_LOWER)) {
        bits_diff(FREESET, FREESET, INIT_LOWER);
        elim_lowering(BB, CC, RAISE, FREESET);
    }
    essen_parts(BB, CC, RAISE, FREESET);
    // Recorded after the forced lowering and before any choice, so it bounds every possible
    // expansion of c. expand compares the result with it.
    bits_or(OVEREXPANDED, RAISE, FREESET);
    if (CC->active_sets > 0) select_feasible(BB, CC, RAISE, FREESET, SUPER, num_covered);
    while (CC->active_sets > 0) {
        int j = most_frequent(CC, FREESET);
        if (j < 0) break;
        set_insert(RAISE, j);
        set_remove(FREESET, j);
        essen_parts(BB, CC, RAISE, FREESET);
    }
    while (BB->active_sets > 0) mincov_expand(BB, RAISE, FREESET);
    // No active OFF-set cube remains, so whatever is still free can be raised.
    bits_or(RAISE, RAISE, FREESET);
}

cube_family* expand(cube_family* F, cube_family* R, int nonsparse) {
    if (esp_settings.random_order_flag)
        F = pseudo_random_order(F);
    else
        F = minimum_sort(F, ascending_key);

    set INIT_LOWER = cube_new();
    // Lowering all parts of the sparse variables from the start means a nonsparse pass raises only
    // the other variables.
    if (nonsparse)
        for (int v = 0; v < cube_layout.num_vars; v++)
            if (cube_layout.sparse[v]) bits_or(INIT_LOWER, INIT_LOWER, cube_layout.var_part_mask[v]);
    FAMILY_FOREACH(F, p) {
        set_clear_flag(p, COVERED);
        set_clear_flag(p, NONESSENTIAL);
    }
    set RAISE = cube_new(), FREESET = cube_new(), OVER = cube_new(), SUPER = cube_new();
    FAMILY_FOREACH(F, p) {
        // Cubes covered by an earlier expansion need no work, and those flagged PRIME are taken as
        // finished. A caller that wants a cube expanded again must clear its PRIME flag first.
        if (set_has_flag(p, PRIME) || set_has_flag(p, COVERED)) continue;
        int num_covered;
        expand1(R, F, RAISE, FREESET, OVER, SUPER, INIT_LOWER, &num_covered, p);
        if (esp_settings.debug & DBG_EXPAND) std::printf("EXPAND: %s (covered %d)\n", cube_chars(p), num_covered);
        int n = set_word_count(p);
        // Copies from word 1 because word 0 holds the cube's own flags.
        for (int i = 1; i <= n; i++) p[i] = RAISE[i];
        set_add_flag(p, PRIME);
        set_clear_flag(p, COVERED);
        // Nothing else was covered and the prime is smaller than the bound, so the cube could have
        // grown another way.
        if (num_covered == 0 && !bits_equal(p, OVER)) set_add_flag(p, NONESSENTIAL);
    }
    int change = 0;
    F->active_sets = 0;
    FAMILY_FOREACH(F, p) {
        if (set_has_flag(p, COVERED)) {
            set_clear_flag(p, ACTIVE);
            change = 1;
        } else {
            set_add_flag(p, ACTIVE);
            F->active_sets++;
        }
    }
    if (change) F = family_drop_inactive(F);
    bits_free(RAISE);
    bits_free(FREESET);
    bits_free(OVER);
    bits_free(SUPER);
    bits_free(INIT_LOWER);
    return F;
}

// Each cube of A is a row and each part a column; the returned set, which the caller frees, hits
// every non-empty row. The 1 stands where exact_minimize passes its heuristic flag, so the cover
// need not be the smallest.
set matrix_cover_search(const cube_family* A) {
    sparse_matrix* M = matrix_alloc();
    int i = 0;
    FAMILY_FOREACH(A, p) {
        for (int e = 0; e < A->sf_size; e++)
            if (set_has_element(p, e)) matrix_insert(M, i, e);
        i++;
    }
    matrix_row* cover = matrix_minimum_cover(M, nullptr, 1, 0);
    set result = bits_new(A->sf_size);
    sm_foreach_row_element(cover, e) set_insert(result, e->col_num);
    matrix_row_free(cover);
    matrix_free(M);
    return result;
}
