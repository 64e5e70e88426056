// The last-gasp steps of the minimization loop: reduce every cube on its
// own, look for new primes that cover two reduced cubes, and let
// irredundant choose among old and new primes.
#include "logic/espresso/minimize.h"
#include "logic/espresso/settings.h"

#include <cstdio>

namespace {

// Every cube reduced against the others of F and D, F left as it is.
cube_family* reduce_gasp(cube_family* F, cube_family* D) {
    // Cube i of G has to be the reduction of cube i of F, since expand_gasp pairs the two families
    // by index.
    cube_family* G = family_new(F->count, cube_layout.size);
    cube_pointer_list FD = make_pointer_list_pair(F, D);
    FAMILY_FOREACH(F, p) {
        set u = reduce_one_cube(FD, p);
        // An empty result means that the other cubes of F and D already cover p, so F has to come
        // in without redundant cubes.
        if (bits_is_empty(u)) minimizer_fatal("empty reduction in reduce_gasp, shouldn't happen");
        // An unchanged cube goes in with the flags it has; with PRIME set, expand_gasp does not
        // offer it as a partner and all_primes copies it through.
        if (bits_equal(u, p)) {
            family_add_set(G, p);
        } else {
            if (esp_settings.debug & DBG_GASP) {
                std::printf("REDUCE_GASP: %s reduced to ", cube_chars(p));
                std::printf("%s\n", cube_chars(u));
            }
            set_result_header(u, p);
            // Strips the flags that share the first word. A shrunken cube that kept PRIME would be
            // skipped as a partner in expand_gasp and copied unexpanded by all_primes.
            u[0] &= SET_WORDS_MASK;
            family_add_set(G, u);
        }
        bits_free(u);
    }
    free_pointer_list(FD);
    return G;
}

// Sets ACTIVE and counts again from zero, so that the flags and active_sets start afresh for each
// cube being raised; all_primes reads both after essen_parts has run.
void activate_all(cube_family* A) {
    A->active_sets = 0;
    FAMILY_FOREACH(A, p) {
        set_add_flag(p, ACTIVE);
        A->active_sets++;
    }
}

// New primes that cover the reduced cube i together with another reduced cube.
cube_family* expand_gasp(cube_family* F, cube_family* D, cube_family* R, cube_family* G) {
    cube_family* G1 = family_new(G->count, cube_layout.size);
    set RAISE = cube_new(), FREESET = cube_new(), lower = cube_new(), t = cube_new();
    for (int i = 0; i < G->count; i++) {
        set gi = family_set(G, i);
        if (esp_settings.debug & DBG_EXPAND1) std::printf("\nEXPAND1_GASP:    \t%s\n", cube_chars(gi));
        bits_copy(RAISE, gi);
        bits_diff(FREESET, cube_layout.full_cube, RAISE);
        activate_all(R);
        // Partners are the cubes of G other than i without PRIME. Both branches write the flag
        // because the round for the previous i left its own marks.
        G->active_sets = 0;
        for (int j = 0; j < G->count; j++) {
            set q = family_set(G, j);
            if (j != i && !set_has_flag(q, PRIME)) {
                set_add_flag(q, ACTIVE);
                G->active_sets++;
            } else {
                set_clear_flag(q, ACTIVE);
            }
        }
        essen_parts(R, G, RAISE, FREESET);
        essen_raising(R, RAISE, FREESET);
        for (int j = 0; j < G->count; j++) {
            set q = family_set(G, j);
            if (!set_has_flag(q, ACTIVE)) continue;
            if (!bits_implies(q, RAISE) && !feasibly_covered(R, q, RAISE, lower)) continue;
            cube_family* F1 = family_save(F);
            // Cube i is swapped for its reduction in a copy of F, then cube j is reduced anew.
            // What gi gave up may now be needed from j, so qr can be larger than q, and a cube has
            // to hold gi and qr to replace both.
            bits_copy(family_set(F1, i), gi);
            cube_pointer_list FD = make_pointer_list_pair(F1, D);
            set qr = reduce_one_cube(FD, family_set(F1, j));
            free_pointer_list(FD);
            if (feasibly_covered(R, qr, RAISE, lower)) {
                bits_or(t, RAISE, qr);
                t[0] &= SET_WORDS_MASK;
                family_add_set(G1, t);
            }
            bits_free(qr);
            family_free(F1);
        }
    }
    bits_free(RAISE);
    bits_free(FREESET);
    bits_free(lower);
    bits_free(t);
    return G1;
}

// Every prime that contains a cube of G, found by the exact covering of its
// lowering problem.
cube_family* all_primes(cube_family* G, cube_family* R) {
    cube_family* P = family_new(G->count, cube_layout.size);
    set RAISE = cube_new(), FREESET = cube_new(), t = cube_new();
    FAMILY_FOREACH(G, p) {
        if (set_has_flag(p, PRIME)) {
            family_add_set(P, p);
            continue;
        }
        bits_copy(RAISE, p);
        bits_diff(FREESET, cube_layout.full_cube, RAISE);
        activate_all(R);
        essen_parts(R, nullptr, RAISE, FREESET);
        if (R->active_sets == 0) {
            // Nothing left to block: the rest of FREESET can all be raised.
            bits_or(t, RAISE, FREESET);
            t[0] &= SET_WORDS_MASK;
            family_add_set(P, t);
            continue;
        }
        cube_family* B = family_new(R->active_sets, cube_layout.size);
        FAMILY_FOREACH(R, b) {
            if (!set_has_flag(b, ACTIVE)) continue;
            bits_clear(t, cube_layout.size);
            family_add_set(B, lower_into_cover(t, b, RAISE));
        }
        // A row that contains another asks for nothing more: whatever meets the smaller row meets
        // the larger one.
        B = family_drop_containing(unravel(B, cube_layout.num_binary_vars));
        cube_family* S = exact_cover_search(B);
        family_free(B);
        FAMILY_FOREACH(S, s) {
            // s holds the parts to leave lowered, and the rest of FREESET is raised. With FREESET
            // {a, b, c} and s = {b}, the prime is RAISE with a and c.
            bits_diff(t, FREESET, s);
            bits_or(t, t, RAISE);
            t[0] &= SET_WORDS_MASK;
            family_add_set(P, t);
        }
        family_free(S);
    }
    bits_free(RAISE);
    bits_free(FREESET);
    bits_free(t);
    return P;
}

}  // namespace

cube_family* last_gasp_pass(cube_family* F, cube_family* D, cube_family* R, cost_record* cost) {
    int64_t t = Clock_ms();
    cube_family* G = reduce_gasp(F, D);
    totals(t, GREDUCE_TIME, G, cost);
    t = Clock_ms();
    cube_family* G1 = expand_gasp(F, D, R, G);
    family_free(G);
    // The joined cubes need not be prime yet, and several pairs can give the same one, so
    // duplicates go before expand raises them.
    G1 = expand(family_drop_duplicates(G1), R, 0);
    totals(t, GEXPAND_TIME, G1, cost);
    if (G1->count > 0) {
        t = Clock_ms();
        F = irredundant(sf_append(F, G1), D);
        totals(t, GIRRED_TIME, F, cost);
    } else {
        family_free(G1);
        // totals was last given the empty G1 with this cost record, so the figures are taken again
        // from the unchanged F.
        cost_of_cover(F, cost);
    }
    return F;
}

cube_family* super_gasp(cube_family* F, cube_family* D, cube_family* R, cost_record* cost) {
    int64_t t = Clock_ms();
    cube_family* G = reduce_gasp(F, D);
    totals(t, GREDUCE_TIME, G, cost);
    t = Clock_ms();
    cube_family* G1 = all_primes(G, R);
    family_free(G);
    totals(t, GEXPAND_TIME, G1, cost);
    // all_primes copies the cubes still marked PRIME, which are in F too, so joining the two
    // families brings doubles in.
    G = family_drop_duplicates(sf_append(F, G1));
    if (esp_settings.trace) trace_step(G, "NEWPRIMES", Clock_ms() - t);
    t = Clock_ms();
    F = irredundant(G, D);
    totals(t, IRRED_TIME, F, cost);
    return F;
}
