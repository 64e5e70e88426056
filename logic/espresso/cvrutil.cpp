// Operations on whole covers and PLA records: unravelling of
// multiple-valued variables, cube orders, output-by-output minimization and
// equivalent outputs.
#include "logic/espresso/minimize.h"
#include "logic/espresso/settings.h"

#include <cstdio>
#include <vector>

namespace {

void unravel_one_cube(cube_family* B, const set_word* c, int first, int last, const set_word* mask, int factor) {
    set base = cube_new();
    bits_copy(base, mask);
    for (int v = first; v <= last; v++) {
        int n = bits_count_and(c, cube_layout.var_part_mask[v]);
        if (n <= 1) bits_or(base, base, cube_layout.var_part_mask[v]);
    }
    bits_and(base, base, c);
    base[0] &= SET_WORDS_MASK;
    int l0 = B->count;
    for (int k = 0; k < factor; k++) family_add_set(B, base);
    bits_free(base);
    int g = factor;
    for (int v = first; v <= last; v++) {
        int h = bits_count_and(c, cube_layout.var_part_mask[v]);
        if (h < 2) continue;
        int count = g / h;
        int k = 0;
        for (int part = cube_layout.part_first[v]; part <= cube_layout.part_last[v]; part++) {
            if (!set_has_element(c, part)) continue;
            for (int l = k * count; l < factor; l += g)
                for (int j = 0; j < count; j++) set_insert(family_set(B, l0 + l + j), part);
            k++;
        }
        g = count;
    }
}

cube_family* sort_by_keys(cube_family* F, set_order order) {
    set* list = family_to_pointer_list(F);
    sort_set_list(list, F->count, order);
    cube_family* R = family_from_pointer_list(list, F->count, F->sf_size);
    family_free(F);
    return R;
}

// The cover being collected by the output-by-output minimization, and the
// phase of "so_both".
cube_family* so_result;
set so_phase;
int so_strategy;

// Minimizes X against the don't-cares D and the off-set Y by the chosen
// strategy, tracing the step as "ESPRESSO-<phase>(i)" or "EXACT-<phase>(i)".
cube_family* so_minimize_phase(cube_family* X, cube_family* D, cube_family* Y, const char* phase, int i) {
    esp_settings.skip_make_sparse_flag = 1;
    char label[32];
    int64_t t = Clock_ms();
    if (so_strategy == 0) {
        std::snprintf(label, sizeof label, "ESPRESSO-%s(%d)", phase, i);
        X = espresso(X, D, Y);
    } else {
        std::snprintf(label, sizeof label, "EXACT-%s(%d)", phase, i);
        X = exact_minimize(X, D, Y, 1);
    }
    if (esp_settings.summary) trace_step(X, label, Clock_ms() - t);
    return X;
}

int so_minimize_one(PLA* pla, int i) {
    pla->F = so_minimize_phase(pla->F, pla->D, pla->R, "POS", i);
    return 1;
}

int so_collect(PLA* pla, int i) {
    so_result = sf_append(so_result, pla->F);
    pla->F = family_new(0, cube_layout.size);
    return 1;
}

// A point of cube c: its first (corner 0) or last (corner 1) part of each
// input variable; the outputs stay as they are.
void cube_corner(set p, const set_word* c, int corner) {
    bits_copy(p, c);
    for (int v = 0; v < cube_layout.num_vars; v++) {
        if (v == cube_layout.output) continue;
        int first = cube_layout.part_first[v], last = cube_layout.part_last[v];
        int keep = -1;
        for (int e = first; e <= last; e++)
            if (set_has_element(c, e) && (keep < 0 || corner == 1)) keep = e;
        for (int e = first; e <= last; e++)
            if (e != keep) set_remove(p, e);
    }
}

bool meets_any(const cube_family* F, const set_word* c) {
    FAMILY_FOREACH(F, q) if (cube_distance_zero(q, c)) return true;
    return false;
}

// The most cube tests that the bound below spends on one output.
const long OFF_BOUND_WORK = 4000000;

// A lower bound on the cubes of any cover of the off-set R (less the
// don't-cares D) by cubes that miss the on-set cover F: off-set points no
// two of which lie in one such cube (the smallest cube holding both meets
// F) each need a cube of their own. The points are gathered greedily until
// there are `enough` or the work is spent: first the neighbours of F's
// cubes (a corner of a cube with one bound binary variable turned; two
// neighbours of one cube are always apart), then a corner of each cube of R.
int off_cover_lower_bound(const cube_family* R, const cube_family* D, const cube_family* F, int enough) {
    std::vector<set> points;
    set p = cube_new(), s = cube_new();
    long work = 0;
    auto full = [&] { return int(points.size()) >= enough || work > OFF_BOUND_WORK; };
    // Takes p when it lies in R, outside D and F, and apart from every point.
    auto offer = [&]() -> bool {
        work += R->count + D->count + F->count;
        if (!meets_any(R, p) || meets_any(D, p) || meets_any(F, p)) return false;
        for (set q : points) {
            bits_or(s, p, q);
            work += F->count;
            if (!meets_any(F, s)) return false;
        }
        points.push_back(cube_save(p));
        return true;
    };
    FAMILY_FOREACH(F, c) {
        for (int v = 0; v < cube_layout.num_binary_vars && !full(); v++) {
            int zero = cube_layout.part_first[v], one = zero + 1;
            if (set_has_element(c, zero) == set_has_element(c, one)) continue;
            cube_corner(p, c, 0);
            if (set_has_element(c, zero)) {
                set_remove(p, zero);
                set_insert(p, one);
            } else {
                set_remove(p, one);
                set_insert(p, zero);
            }
            offer();
        }
    }
    FAMILY_FOREACH(R, c) {
        if (full()) break;
        for (int corner = 0; corner < 2; corner++) {
            cube_corner(p, c, corner);
            if (offer()) break;
        }
    }
    int found = int(points.size());
    for (set q : points) bits_free(q);
    bits_free(p);
    bits_free(s);
    return found;
}

// Set when the OFF phase of the current output was left out.
bool so_off_left_out;

int so_both_one(PLA* pla, int i) {
    so_minimize_one(pla, i);
    // The OFF phase is chosen only where its cover is smaller; where the
    // bound shows it cannot be, it is not minimized at all. That holds for
    // the last output only: the reduction's cube order alternates from one
    // call to the next through the whole run, so an earlier output's OFF
    // phase decides the order in which the outputs after it are reduced.
    int out = cube_layout.output;
    bool last = i == cube_layout.part_last[out] - cube_layout.part_first[out];
    int on = pla->F->count;
    so_off_left_out = last && off_cover_lower_bound(pla->R, pla->D, pla->F, on) >= on;
    if (!so_off_left_out) pla->R = so_minimize_phase(pla->R, pla->D, pla->F, "NEG", i);
    return 1;
}

int so_both_collect(PLA* pla, int i) {
    if (!so_off_left_out && pla->R->count < pla->F->count) {
        family_free(pla->F);
        pla->F = pla->R;
        pla->R = family_new(0, cube_layout.size);
        set_remove(so_phase, cube_layout.part_first[cube_layout.output] + i);
    }
    so_result = sf_append(so_result, pla->F);
    pla->F = family_new(0, cube_layout.size);
    return 1;
}

}  // namespace

cube_family* unravel_part_range(cube_family* F, int first, int last) {
    set mask = bits_fill(cube_new(), cube_layout.size);
    for (int v = first; v <= last; v++) bits_diff(mask, mask, cube_layout.var_part_mask[v]);
    long total = 0;
    std::vector<int> factors;
    FAMILY_FOREACH(F, p) {
        long factor = 1;
        for (int v = first; v <= last; v++) {
            int n = bits_count_and(p, cube_layout.var_part_mask[v]);
            if (n > 1) factor *= n;
            if (factor > 1000000) minimizer_fatal("unreasonable expansion in unravel");
        }
        factors.push_back(int(factor));
        total += factor;
    }
    cube_family* B = family_new(int(total), F->sf_size);
    int i = 0;
    FAMILY_FOREACH(F, p) unravel_one_cube(B, p, first, last, mask, factors[i++]);
    bits_free(mask);
    family_free(F);
    return B;
}

cube_family* unravel(cube_family* F, int first) { return unravel_part_range(F, first, cube_layout.num_vars - 1); }

cube_family* lexical_sort(cube_family* F) {
    set* list = family_to_pointer_list(F);
    sort_set_list(list, F->count, lexical_order);
    cube_family* R = family_from_pointer_list(list, F->count, F->sf_size);
    family_free(F);
    return R;
}

cube_family* size_order_sort(cube_family* F) {
    set* list = family_sort(F, descending_key);
    cube_family* R = family_from_pointer_list(list, F->count, F->sf_size);
    family_free(F);
    return R;
}

cube_family* minimum_sort(cube_family* F, set_order order) {
    int* count = family_column_counts(F);
    FAMILY_FOREACH(F, p) {
        int key = 0;
        for (int e = 0; e < F->sf_size; e++)
            if (set_has_element(p, e)) key += count[e];
        set_put_number(p, key & 0xFFFF);
    }
    minimizer_free(count);
    return sort_by_keys(F, order);
}

cube_family* reduce_order_sort(cube_family* F) {
    if (F->count == 0) return F;
    set largest = nullptr;
    int best = -1;
    FAMILY_FOREACH(F, p) {
        int n = bits_count(p);
        if (n > best) {
            best = n;
            largest = p;
        }
    }
    set big = cube_save(largest);
    FAMILY_FOREACH(F, p) {
        int n = bits_count(p);
        if (n > 127) n = 127;
        set_put_number(p, n + (cube_layout.num_vars - cube_distance(big, p)) * 128);
    }
    bits_free(big);
    return sort_by_keys(F, descending_key);
}

cube_family* pseudo_random_order(cube_family* F) {
    int w = F->set_words;
    std::vector<set_word> tmp(w);
    for (int n = F->count - 1; n >= 1; n--) {
        int m = (n * 23 + 997) % n;
        set a = family_set(F, m), b = family_set(F, n);
        for (int i = 0; i < w; i++) {
            tmp[i] = a[i];
            a[i] = b[i];
            b[i] = tmp[i];
        }
    }
    return F;
}

cube_family* output_cofactor(const cube_family* F, int part) {
    int out = cube_layout.output;
    cube_family* R = family_new(F->count, F->sf_size);
    set t = cube_new();
    FAMILY_FOREACH(F, p) {
        if (!set_has_element(p, part)) continue;
        bits_or(t, p, cube_layout.var_part_mask[out]);
        set_clear_flag(t, PRIME);
        family_add_set(R, t);
    }
    bits_free(t);
    return R;
}

cube_family* output_uncofactor(cube_family* F, int part) {
    if (!F) return F;
    int out = cube_layout.output;
    FAMILY_FOREACH(F, p) {
        bits_diff(p, p, cube_layout.var_part_mask[out]);
        set_insert(p, part);
    }
    return F;
}

void per_output_function(PLA* pla, int (*act1)(PLA*, int), int (*act2)(PLA*, int)) {
    int out = cube_layout.output;
    if (out < 0) return;
    int nout = cube_layout.part_last[out] - cube_layout.part_first[out] + 1;
    for (int i = 0; i < nout; i++) {
        int part = cube_layout.part_first[out] + i;
        PLA* q = PLA_new();
        q->F = output_cofactor(pla->F, part);
        q->R = output_cofactor(pla->R, part);
        q->D = output_cofactor(pla->D, part);
        int ok = act1(q, i);
        if (ok) {
            q->F = output_uncofactor(q->F, part);
            q->R = output_uncofactor(q->R, part);
            q->D = output_uncofactor(q->D, part);
            ok = act2(q, i);
        }
        PLA_free(q);
        if (!ok) break;
    }
}

void so_espresso(PLA* pla, int strategy) {
    so_strategy = strategy;
    so_result = family_new(pla->F->count, cube_layout.size);
    per_output_function(pla, so_minimize_one, so_collect);
    family_free(pla->F);
    pla->F = so_result;
    so_result = nullptr;
}

void so_both_minimize(PLA* pla, int strategy) {
    so_strategy = strategy;
    so_phase = cube_save(cube_layout.full_cube);
    so_result = family_new(pla->F->count, cube_layout.size);
    per_output_function(pla, so_both_one, so_both_collect);
    family_free(pla->F);
    pla->F = so_result;
    so_result = nullptr;
    if (pla->phase) bits_free(pla->phase);
    pla->phase = so_phase;
    so_phase = nullptr;
}

int equivalence_check(const cube_family* A, const cube_family* B) {
    int ok = 1;
    cube_pointer_list TA = make_pointer_list(A);
    FAMILY_FOREACH(B, p) if (!cube_covered_by(TA, p)) {
        ok = 0;
        break;
    }
    free_pointer_list(TA);
    if (!ok) return 0;
    cube_pointer_list TB = make_pointer_list(B);
    FAMILY_FOREACH(A, p) if (!cube_covered_by(TB, p)) {
        ok = 0;
        break;
    }
    free_pointer_list(TB);
    return ok;
}

void equivalent_outputs(PLA* pla) {
    make_labels(pla);
    int out = cube_layout.output;
    if (out < 0) {
        std::printf("# No outputs are equivalent\n");
        return;
    }
    int first = cube_layout.part_first[out];
    int nout = cube_layout.part_last[out] - first + 1;
    std::vector<cube_family*> on(nout), off(nout);
    for (int j = 0; j < nout; j++) {
        off[j] = output_cofactor(pla->R, first + j);
        on[j] = complement(make_pointer_list(off[j]));
    }
    int found = 0;
    for (int i = 0; i < nout; i++) {
        for (int j = i + 1; j < nout; j++) {
            // The pairs grow with the square of the outputs: a wide PLA meets the run's limit here.
            check_time_limit();
            const char *li = pla->label[first + i], *lj = pla->label[first + j];
            const char* fmt = nullptr;
            if (equivalence_check(on[i], on[j]))
                fmt = "# Outputs %d and %d (%s and %s) are equivalent\n";
            else if (equivalence_check(on[i], off[j]))
                fmt = "# Outputs %d and NOT %d (%s and %s) are equivalent\n";
            else if (equivalence_check(off[i], on[j]))
                fmt = "# Outputs NOT %d and %d (%s and %s) are equivalent\n";
            else if (equivalence_check(off[i], off[j]))
                fmt = "# Outputs NOT %d and NOT %d (%s and %s) are equivalent\n";
            if (fmt) {
                std::printf(fmt, i, j, li, lj);
                found = 1;
            }
        }
    }
    if (!found) std::printf("# No outputs are equivalent\n");
    for (int j = 0; j < nout; j++) {
        family_free(on[j]);
        family_free(off[j]);
    }
}

void write_layout_header(std::ostream& out) {
    int nonbinary = cube_layout.num_vars - cube_layout.num_binary_vars;
    if (nonbinary > 1) {
        out << ".mv " << cube_layout.num_vars << " " << cube_layout.num_binary_vars;
        for (int v = cube_layout.num_binary_vars; v < cube_layout.num_vars; v++)
            out << " " << (cube_layout.part_last[v] - cube_layout.part_first[v] + 1);
        out << "\n";
    } else {
        out << ".i " << cube_layout.num_binary_vars << "\n";
        if (cube_layout.output >= 0)
            out << ".o " << (cube_layout.part_last[cube_layout.output] - cube_layout.part_first[cube_layout.output] + 1)
                << "\n";
    }
}

const char* listing_base_name() { return "ISTREAM"; }
