// Output phase assignment: for every output choose whether its ON-set or
// its OFF-set is implemented, by minimizing a problem with both phases of
// every output and keeping the phases that the smallest cover needs.
#include "logic/espresso/minimize.h"
#include "logic/espresso/settings.h"

#include <climits>
#include <cstdio>

namespace {

// Chooses a polarity for outputs by minimizing a cover that carries each open output beside its
// complement. assign_phases calls find_phase, which works on a copy: output_phase_setup adds the
// complements, minimize_output_phase shrinks the cover, and opo reads the choice from the cubes
// that can be left out. The shared cube_layout is widened meanwhile and shrunk again before
// find_phase returns. opoall instead minimizes once per phase combination and keeps the smallest
// result. In a phase set, a cleared output bit means that apply_phase swaps ON-set and OFF-set
// there. opo_exact must be set before minimize_output_phase runs.
int opo_exact;
int opo_repeated;
// Depth of the active opo_recur calls, raised on entry and lowered on exit; only the trace line
// reads it.
int opo_level;

int output_count() {
    return cube_layout.part_last[cube_layout.output] - cube_layout.part_first[cube_layout.output] + 1;
}

// An output variable of no parts leaves no phase to choose.
bool has_outputs() { return cube_layout.output >= 0 && output_count() > 0; }

// Grows or shrinks the output variable to n parts and sets the layout up again.
void resize_output(int n) {
    // The count changes between teardown and setup, so the new layout is built from it. Cubes
    // allocated earlier keep their old width and must be rebuilt by the caller.
    layout_teardown();
    cube_layout.var_part_count[cube_layout.num_vars - 1] = n;
    layout_setup();
}

// A copy of c widened to the current cube size.
void widen(set r, const set_word* c, int old_size) {
    bits_clear(r, cube_layout.size);
    for (int e = 0; e < old_size; e++)
        if (set_has_element(c, e)) set_insert(r, e);
}

// Returns sets of cube indices into T, each naming cubes that may be left out under one choice of
// phases for outputs first to last. first must not exceed last, since the recursion ends only at a
// single output. The caller frees the result.
cube_family* opo_recur(const cube_family* T, const set_word* select, int offset, int first, int last, int level) {
    cube_family* result;
    opo_level++;
    int out0 = cube_layout.part_first[cube_layout.output];
    if (first == last) {
        result = family_new(2, T->count);
        set a = bits_copy(bits_new(T->count), select), b = bits_copy(bits_new(T->count), select);
        int i = 0;
        FAMILY_FOREACH(T, p) {
            // Set a is for implementing the output itself, so cubes that drive it cannot go; b
            // does the same for its complement. If cubes 0 and 1 drive the output and cube 2 the
            // complement, a = {2} and b = {0, 1}, so b saves more.
            if (set_has_element(p, out0 + first)) set_remove(a, i);
            if (set_has_element(p, out0 + first + offset)) set_remove(b, i);
            i++;
        }
        a[0] &= SET_WORDS_MASK;
        b[0] &= SET_WORDS_MASK;
        family_add_set(result, a);
        family_add_set(result, b);
        bits_free(a);
        bits_free(b);
    } else {
        int middle = (first + last) / 2;
        cube_family* L = opo_recur(T, select, offset, first, middle, level + 1);
        cube_family* R = opo_recur(T, select, offset, middle + 1, last, level + 1);
        // A cube can go only if the choices in both halves allow it, hence the intersection. The
        // top level asks for the largest sets only, because opo uses just the first one.
        result = intersect_unate(L, R, level == 0);
        if (esp_settings.trace) {
            std::printf("# OPO[%d]: %4d = %4d x %4d, time = %s\n", opo_level - 1, result->count, L->count, R->count,
                        Time_text(Clock_ms()));
            std::fflush(stdout);
        }
        family_free(L);
        family_free(R);
    }
    opo_level--;
    return result;
}

cube_family* opo(set phase, cube_family* T, cube_family* D, cube_family* R, int first) {
    int out0 = cube_layout.part_first[cube_layout.output];
    set select = bits_fill(bits_new(T->count), T->count);
    int i = 0;
    FAMILY_FOREACH(T, p) {
        // Outputs below first are already decided, so a cube that drives one of them must stay and
        // is taken out of the selection.
        for (int k = 0; k < first; k++)
            if (set_has_element(p, out0 + k)) {
                set_remove(select, i);
                break;
            }
        i++;
    }
    // With 3 original outputs and first = 1 the widened layout has 5, so offset = (5 - 1) / 2 = 2
    // and last = 2: outputs 1 and 2 have their complements at 3 and 4.
    int offset = (output_count() - first) / 2;
    int last = first + offset - 1;
    cube_family* family = opo_recur(T, select, offset, first, last, 0);
    bits_free(select);

    cube_family* chosen = family_new(T->count, cube_layout.size);
    set keep = family->count > 0 ? family_set(family, 0) : nullptr;
    i = 0;
    FAMILY_FOREACH(T, p) {
        // Despite its name, keep holds the cubes to leave out; chosen receives the others, or the
        // whole of T when the family is empty.
        if (!keep || !set_has_element(keep, i)) family_add_set(chosen, p);
        i++;
    }
    family_free(family);

    cube_family* compl_ = complement(make_pointer_list(chosen));
    set not_covered = cube_new(), t = cube_new();
    // Whatever a cube of T shares with the complement of chosen was lost by leaving cubes out. The
    // union of these parts shows which outputs are no longer fully covered.
    FAMILY_FOREACH(T, p)
    FAMILY_FOREACH(compl_, c) if (cube_distance_zero(p, c)) bits_or(not_covered, not_covered, bits_and(t, p, c));
    for (int k = first; k <= last; k++) {
        if (!set_has_element(not_covered, out0 + k)) continue;
        // One phase of each output has to survive intact. Losing the positive one selects the
        // complement, and losing both means that no valid choice was found.
        if (set_has_element(not_covered, out0 + k + offset)) minimizer_fatal("error in output phase assignment");
        set_remove(phase, out0 + k);
    }
    bits_free(not_covered);
    bits_free(t);
    family_free(compl_);
    family_free(chosen);
    return T;
}

set find_phase(PLA* pla, int first, const set_word* phase1) {
    // Allocated before the layout grows, so it has the original width. Output positions up to the
    // last original one do not move, which lets opo clear bits in it directly.
    set phase = cube_save(cube_layout.full_cube);
    PLA* copy = PLA_new();
    copy->F = family_save(pla->F);
    copy->R = family_save(pla->R);
    copy->D = family_save(pla->D);
    // Phases settled in earlier rounds are applied to the copy first, so the outputs below first
    // enter the setup in their chosen polarity.
    if (phase1) {
        copy->phase = cube_save(phase1);
        apply_phase(copy);
    }
    int64_t t = Clock_ms();
    output_phase_setup(copy, first);
    if (esp_settings.summary) trace_step(copy->F, "OPO-SETUP ", Clock_ms() - t);
    minimize_output_phase(copy);
    t = Clock_ms();
    copy->F = opo(phase, copy->F, copy->D, copy->R, first);
    if (esp_settings.summary) trace_step(copy->F, "OPO       ", Clock_ms() - t);
    PLA_free(copy);
    int p = output_count();
    // Undoes the widening: 5 outputs with first = 1 give 5 - 2 = 3 again.
    resize_output(p - (p - first) / 2);
    return phase;
}

}  // namespace

// Splits each cube by output: parts in the phase stay in their cover, the others move to the
// opposite one. An ON-set cube driving outputs 0 and 1, with 1 complemented, leaves output 0 in F
// and puts output 1 in R. The phase stays in the PLA, so a second call would swap the outputs
// back.
void apply_phase(PLA* pla) {
    if (!pla->phase) return;
    set outmask = cube_layout.var_part_mask[cube_layout.num_vars - 1];
    set phase1 = bits_diff(cube_new(), outmask, pla->phase);
    set inputs = bits_diff(cube_new(), cube_layout.full_cube, outmask);
    bits_or(phase1, phase1, inputs);
    int nf = pla->F ? pla->F->count : 0, nr = pla->R ? pla->R->count : 0;
    cube_family *F1 = family_new(nf + nr, cube_layout.size), *R1 = family_new(nf + nr, cube_layout.size);
    set t = cube_new();
    auto put = [&](cube_family* X, const set_word* p, const set_word* ph) {
        bits_and(t, p, ph);
        t[0] &= SET_WORDS_MASK;
        // A cube left without outputs is dropped, so each source cube adds at most one cube to
        // each cover and nf + nr is enough room.
        if (!bits_disjoint(t, outmask)) family_add_set(X, t);
    };
    if (pla->F) FAMILY_FOREACH(pla->F, p) {
            put(F1, p, pla->phase);
            put(R1, p, phase1);
        }
    if (pla->R) FAMILY_FOREACH(pla->R, p) {
            put(R1, p, pla->phase);
            put(F1, p, phase1);
        }
    bits_free(t);
    bits_free(phase1);
    bits_free(inputs);
    if (pla->F) family_free(pla->F);
    if (pla->R) family_free(pla->R);
    pla->F = F1;
    pla->R = R1;
}

void output_phase_setup(PLA* pla, int first) {
    if (!has_outputs()) minimizer_fatal("output_phase_setup: must have an output");
    // These positions describe the narrow layout and must be taken before resize_output changes
    // it.
    int old_size = cube_layout.size;
    int out0 = cube_layout.part_first[cube_layout.output];
    int f0 = out0 + first;
    int offset = output_count() - first;
    resize_output(output_count() + offset);

    set mask = cube_save(cube_layout.full_cube);
    for (int e = f0; e < cube_layout.size; e++) set_remove(mask, e);
    set mask1 = cube_save(mask);
    // mask keeps the inputs and the decided outputs, while mask1 keeps the inputs alone, for cubes
    // that carry only complement outputs.
    for (int e = out0; e < f0; e++) set_remove(mask1, e);

    int nf = pla->F->count, nr = pla->R->count;
    cube_family *F = family_new(nf + nr, cube_layout.size), *R = family_new(nf + nr, cube_layout.size);
    cube_family* D = family_new(pla->D->count, cube_layout.size);
    set w = cube_new(), t = cube_new();
    // Builds (m AND p) plus p's outputs from f0 on, shifted and/or unshifted.
    auto build = [&](const set_word* m, bool unshifted, bool shifted) -> bool {
        bits_and(t, m, w);
        t[0] &= SET_WORDS_MASK;
        bool any = false;
        for (int e = f0; e < old_size; e++) {
            if (!set_has_element(w, e)) continue;
            any = true;
            if (unshifted) set_insert(t, e);
            if (shifted) set_insert(t, e + offset);
        }
        return any;
    };
    FAMILY_FOREACH(pla->F, p) {
        widen(w, p, old_size);
        build(mask, true, false);
        family_add_set(F, t);
        // The ON-set of an output is the OFF-set of its complement, so the shifted copy goes to R.
        // It is skipped when the cube drives no open output, as its output part would be empty.
        if (build(mask1, false, true)) family_add_set(R, t);
    }
    FAMILY_FOREACH(pla->R, p) {
        widen(w, p, old_size);
        if (build(mask1, false, true)) family_add_set(F, t);
        build(mask, true, false);
        family_add_set(R, t);
    }
    FAMILY_FOREACH(pla->D, p) {
        widen(w, p, old_size);
        // A don't-care point is free in both polarities, so one cube carries both output copies.
        build(mask, true, true);
        family_add_set(D, t);
    }
    bits_free(w);
    bits_free(t);
    bits_free(mask);
    bits_free(mask1);
    family_free(pla->F);
    family_free(pla->R);
    family_free(pla->D);
    pla->F = F;
    pla->R = R;
    pla->D = D;
}

void minimize_output_phase(PLA* pla) {
    int64_t t = Clock_ms();
    const char* label;
    if (opo_exact) {
        pla->F = exact_minimize(pla->F, pla->D, pla->R, 1);
        label = "EXACT";
    } else {
        pla->F = espresso(pla->F, pla->D, pla->R);
        label = "ESPRESSO  ";
    }
    if (esp_settings.summary) trace_step(pla->F, label, Clock_ms() - t);
}

void assign_phases(PLA* pla, int strategy) {
    // strategy is a bit mask: bit 0 sets the make-sparse flag, bit 1 decides outputs one at a
    // time, bit 2 minimizes exactly. A value of 6 therefore means repeated and exact.
    esp_settings.skip_make_sparse_flag = strategy & 1;
    opo_repeated = (strategy >> 1) & 1;
    opo_exact = (strategy >> 2) & 1;
    if (!has_outputs()) minimizer_fatal("output_phase_setup: must have an output");
    if (pla->phase) {
        bits_free(pla->phase);
        pla->phase = nullptr;
    }
    if (opo_repeated) {
        set phase = cube_save(cube_layout.full_cube);
        int out0 = cube_layout.part_first[cube_layout.output];
        int n = output_count();
        for (int i = 0; i < n; i++) {
            set phase_i = find_phase(pla, i, phase);
            // Round i leaves outputs i and up open but commits only output i; the later ones are
            // decided again with that choice in place.
            if (!set_has_element(phase_i, out0 + i)) set_remove(phase, out0 + i);
            if (esp_settings.summary || esp_settings.trace) {
                std::printf("\nOPO loop for output #%d\n", i);
                std::printf("PLA->phase is %s\n", cube_chars(phase));
                std::printf("phase      is %s\n", cube_chars(phase_i));
            }
            bits_free(phase_i);
        }
        pla->phase = phase;
    } else {
        pla->phase = find_phase(pla, 0, nullptr);
    }
    esp_settings.skip_make_sparse_flag = 0;
    apply_phase(pla);
    minimize_output_phase(pla);
}

void opoall(PLA* pla, int first, int last, int exact) {
    opo_exact = exact;
    if (!has_outputs()) minimizer_fatal("output_phase_setup: must have an output");
    int out0 = cube_layout.part_first[cube_layout.output];
    cube_family *F0 = family_save(pla->F), *D0 = family_save(pla->D), *R0 = family_save(pla->R);
    cube_family *bestF = family_save(pla->F), *bestD = family_save(pla->D), *bestR = family_save(pla->R);
    set best_phase = cube_save(cube_layout.full_cube);
    // An empty range tries the given phase alone; past 62 outputs the count
    // of combinations no longer fits (the time limit ends such a call anyway).
    int n = last < first ? 0 : last - first + 1;
    long combinations = n > 62 ? LONG_MAX : 1L << n;
    for (long i = 0; i < combinations; i++) {
        set phase = cube_save(cube_layout.full_cube);
        // Bit last - j of i decides output j, and 0 selects the complement. For outputs 0 to 2, i
        // = 1 keeps output 2 and complements 0 and 1.
        for (int j = last; j >= first; j--)
            if (last - j > 62 || ((i >> (last - j)) & 1) == 0) set_remove(phase, out0 + j);
        if (pla->phase) bits_free(pla->phase);
        pla->phase = phase;
        apply_phase(pla);
        std::printf("# phase is %s\n", cube_chars(phase));
        esp_settings.summary = 1;
        minimize_output_phase(pla);
        // The first best is the unminimized input with all phases positive, so a trial must have
        // strictly fewer cubes to win; ties keep the earlier one. A winner's covers pass to best,
        // and the PLA gets fresh copies below.
        if (pla->F->count < bestF->count) {
            family_free(bestF);
            family_free(bestD);
            family_free(bestR);
            bits_free(best_phase);
            bestF = pla->F;
            bestD = pla->D;
            bestR = pla->R;
            best_phase = cube_save(phase);
        } else {
            family_free(pla->F);
            family_free(pla->D);
            family_free(pla->R);
        }
        pla->F = family_save(F0);
        pla->D = family_save(D0);
        pla->R = family_save(R0);
    }
    family_free(pla->F);
    family_free(pla->D);
    family_free(pla->R);
    family_free(F0);
    family_free(D0);
    family_free(R0);
    pla->F = bestF;
    pla->D = bestD;
    pla->R = bestR;
    if (pla->phase) bits_free(pla->phase);
    pla->phase = best_phase;
}
