// The heuristic minimization loop: expand, irredundant, essentials, then
// reduce / expand / irredundant while the cover shrinks, a last gasp, and
// the sparse reduction of the multiple-valued variables.
#include "logic/espresso/minimize.h"
#include "logic/espresso/settings.h"

#include <cstdio>

namespace {

// Takes over F and returns its replacement. D1 is only copied: essential gets the address of D and
// may replace it, while make_sparse at the end needs the caller's set unchanged.
cube_family* minimize_once(cube_family* F, cube_family* D1, cube_family* R) {
    cost_record cost, best;
    cube_family* D = family_save(D1);
    int64_t t;

    if (esp_settings.recompute_onset_flag) {
        t = Clock_ms();
        cube_family* S = simplify(make_pointer_list(F));
        family_free(F);
        F = S;
        if (esp_settings.trace) trace_step(F, "SIMPLIFY   ", Clock_ms() - t);
    }
    cost_of_cover(F, &cost);
    int out = cube_layout.output;
    if (esp_settings.unwrap_onset_flag && out >= 0) {
        int k = cube_layout.part_last[out] - cube_layout.part_first[out] + 1;
        // With 10 cubes and k = 4, a cost.out of exactly 40 skips the unwrapping, and so does any
        // value from 5000 up.
        if (k > 1 && cost.out != cost.cubes * k && cost.out < 5000) {
            t = Clock_ms();
            F = family_drop_contained(unravel(F, out));
            if (esp_settings.trace) trace_step(F, "SETUP      ", Clock_ms() - t);
        }
    }
    // expand skips cubes flagged PRIME, so stale flags would leave those cubes unexpanded.
    FAMILY_FOREACH(F, p) set_clear_flag(p, PRIME);
    t = Clock_ms();
    F = expand(F, R, 0);
    totals(t, EXPAND_TIME, F, &cost);
    t = Clock_ms();
    F = irredundant(F, D);
    totals(t, IRRED_TIME, F, &cost);

    if (!esp_settings.single_expand_flag) {
        cube_family* E;
        if (esp_settings.remove_essential_flag) {
            t = Clock_ms();
            E = essential(&F, &D);
            totals(t, ESSEN_TIME, E, &cost);
        } else {
            E = family_new(0, cube_layout.size);
        }
        cost_of_cover(F, &cost);
        for (;;) {
            do {
                // Saved before reduce because each totals call overwrites cost; the test below
                // compares one whole round with the one before it.
                best = cost;
                t = Clock_ms();
                F = reduce(F, D);
                totals(t, REDUCE_TIME, F, &cost);
                t = Clock_ms();
                F = expand(F, R, 0);
                totals(t, EXPAND_TIME, F, &cost);
                t = Clock_ms();
                F = irredundant(F, D);
                totals(t, IRRED_TIME, F, &cost);
            } while (cost.cubes < best.cubes);
            // The gasp is measured against the cover it starts from. From 20 cubes and total 150,
            // last_gasp_pass reaching 20 and 148 starts another round, while 20 and 150 ends the
            // loop. After super_gasp an equal cube count ends it at once.
            best = cost;
            if (esp_settings.super_gasp_flag) {
                F = super_gasp(F, D, R, &cost);
                if (cost.cubes >= best.cubes) break;
            } else {
                F = last_gasp_pass(F, D, R, &cost);
            }
            if (!(cost.cubes < best.cubes || (cost.cubes == best.cubes && cost.total < best.total))) break;
        }
        // The essentials sat out the loop and must rejoin F before the cover is complete. With
        // their removal switched off E is an empty family, so the append adds nothing.
        F = sf_append(F, E);
        if (esp_settings.trace) stamp_text(F, "ADJUST     ");
    }
    family_free(D);
    if (!esp_settings.skip_make_sparse_flag) F = make_sparse(F, D1, R);
    return F;
}

}  // namespace

cube_family* espresso(cube_family* F, cube_family* D1, cube_family* R) {
    // When the result is larger than the input, the input is minimized once
    // more without unwrapping the outputs; after that the smaller cover wins.
    for (int pass = 0;; pass++) {
        // F is consumed by minimize_once, so the comparison and a second pass need this copy. If
        // 12 cubes become 14, the copy is minimized again; if that gives 13, the 12-cube copy is
        // returned.
        cube_family* Fsave = family_save(F);
        F = minimize_once(F, D1, R);
        if (Fsave->count < F->count) {
            family_free(F);
            F = Fsave;
            esp_settings.unwrap_onset_flag = 0;
            if (pass == 0) continue;
            return F;
        }
        family_free(Fsave);
        return F;
    }
}

// Alternates mv_reduce with an expansion that may not raise sparse variables, so the second step
// does not undo the first. It stops as soon as one step leaves the total cost unchanged, and after
// one round unless force_irredundant_flag is set.
cube_family* make_sparse(cube_family* F, cube_family* D, cube_family* R) {
    cost_record old_cost, new_cost;
    cost_of_cover(F, &old_cost);
    do {
        int64_t t = Clock_ms();
        F = mv_reduce(F, D);
        totals(t, MV_REDUCE_TIME, F, &new_cost);
        if (new_cost.total == old_cost.total) break;
        old_cost = new_cost;
        t = Clock_ms();
        F = expand(F, R, 1);
        totals(t, RAISE_IN_TIME, F, &new_cost);
        if (new_cost.total == old_cost.total) break;
        old_cost = new_cost;
    } while (esp_settings.force_irredundant_flag);
    return F;
}
