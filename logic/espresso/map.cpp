// Karnaugh-style maps of a cover, symbolic input and output variables, the
// don't-care marker input, and the splitting of a state-machine PLA.
#include "logic/espresso/minimize.h"
#include "logic/espresso/settings.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

int gray(int x) { return x ^ (x >> 1); }

// Number of the minterm shown at row j, column k of a 16 by 16 page. Within a block of four by
// four, the column gives bits 0 and 1 and the row bits 2 and 3; the block's column gives bits 4
// and 6 and its row bits 5 and 7. Row 5, column 6 gives 3 + 4 + 16 + 32 = 55.
int map_index(int j, int k) {
    int gk = gray(k / 4), gj = gray(j / 4);
    return gray(k % 4) + 4 * gray(j % 4) + 16 * (gk & 1) + 64 * ((gk >> 1) & 1) + 32 * (gj & 1) + 128 * ((gj >> 1) & 1);
}

int part_count(int v) { return cube_layout.part_last[v] - cube_layout.part_first[v] + 1; }

// Marks every minterm of cube c; variable 0 is the least significant digit.
void mark_minterms(const set_word* c, int v, long base, long weight, std::vector<char>& m) {
    if (v == cube_layout.num_vars) {
        m[size_t(base)] = 1;
        return;
    }
    // base is the number built so far and weight the product of the sizes of the variables already
    // passed. With two binary variables and an output of three parts, values 1, 0 and 2 give 1 + 0
    // * 2 + 2 * 4 = 9. A variable with no part in c ends the walk without a mark.
    int n = part_count(v);
    for (int i = 0; i < n; i++)
        if (set_has_element(c, cube_layout.part_first[v] + i))
            mark_minterms(c, v + 1, base + i * weight, weight * n, m);
}

// Puts labels in place of the PLA's label array, freeing the old entries
// (the first count) that were not moved across and the old array itself.
void install_labels(PLA* pla, char** labels, int count) {
    // Callers set an old entry to null when they move it, and that is what keeps a moved label
    // from being freed here. count has to be the length of the old array, not of the new one.
    char** old = pla->label;
    for (int e = 0; e < count; e++)
        if (old[e]) minimizer_free(old[e]);
    minimizer_free(old);
    pla->label = labels;
}

void set_layout(const std::vector<int>& counts, int num_binary) {
    layout_teardown();
    int* c = minimizer_new_array<int>(counts.size() ? counts.size() : 1);
    for (size_t i = 0; i < counts.size(); i++) c[i] = counts[i];
    minimizer_free(cube_layout.var_part_count);
    cube_layout.var_part_count = c;
    cube_layout.num_vars = int(counts.size());
    cube_layout.num_binary_vars = num_binary;
    layout_setup();
}

std::vector<int> current_counts() {
    std::vector<int> c;
    for (int v = 0; v < cube_layout.num_vars; v++) c.push_back(part_count(v));
    return c;
}

int group_length(const Symbolic_group* g) { return g->symbolic_list_length; }

// Labels each group's new columns from labels[to] on (the group's symbolic
// names in order, "X<n>" where none is left) and returns the next free index.
int append_group_labels(char** labels, int to, Symbolic_group* groups) {
    for (Symbolic_group* g = groups; g; g = g->next) {
        Symbolic_name* name = g->symbolic_label;
        // Names past the group's 1 << n values are ignored. Two variables with the names A and B
        // give A, B, X2, X3.
        for (int x = 0; x < (1 << group_length(g)); x++) {
            if (name) {
                labels[to++] = save_string(name->label);
                name = name->next;
            } else {
                char buf[32];
                std::snprintf(buf, sizeof buf, "X%d", x);
                labels[to++] = save_string(buf);
            }
        }
    }
    return to;
}

// Sets base + value for every value of the group's variables that cube p allows.
void form_bitvector(const set_word* p, int base, const Symbolic_group* g, set r) {
    std::vector<int> vars;
    for (Symbolic_entry* e = g->symbolic_list; e; e = e->next) vars.push_back(e->variable);
    // The first variable listed becomes the highest bit, and one that allows both phases doubles
    // the list. If the first allows just 1 and the second both, the list goes from 0 to 1 to 2, 3.
    // The numbers are complete before the first insert, so r may be the same set as p.
    std::vector<int> values = {0};
    for (int v : vars) {
        bool zero = set_has_element(p, 2 * v), one = set_has_element(p, 2 * v + 1);
        if (!zero && !one) minimizer_fatal("bad cube in form_bitvector");
        std::vector<int> next;
        for (int x : values) {
            if (zero) next.push_back(2 * x);
            if (one) next.push_back(2 * x + 1);
        }
        values.swap(next);
    }
    for (int x : values) set_insert(r, base + x);
}

cube_family* symbolic_new_F;

// Tries both phases of each listed output in turn. A covers the inputs where the outputs before
// position at have the phases chosen so far; null means no choice yet. At a leaf, the part of F
// inside A gets the column base + value. The first output is the highest bit, as in
// form_bitvector, so phases 1 then 0 give value 2.
void find_inputs(PLA* pla, cube_family* A, const std::vector<int>& list, size_t at, int base, int value) {
    if (at == list.size()) {
        if (!A) return;
        cube_family* X = cover_intersect(A, pla->F);
        FAMILY_FOREACH(X, p) set_insert(p, base + value);
        symbolic_new_F = sf_append(symbolic_new_F, X);
        return;
    }
    int q = list[at];
    set outmask = cube_layout.var_part_mask[cube_layout.output];
    for (int phase = 0; phase < 2; phase++) {
        cube_family* src = phase == 0 ? pla->R : pla->F;
        cube_family* S = family_new(src->count, cube_layout.size);
        set t = cube_new();
        FAMILY_FOREACH(src, p) {
            if (!set_has_element(p, q)) continue;
            // The region concerns the inputs alone. With its output parts all set, the
            // intersection at the leaf keeps the output parts of the cubes of F.
            bits_or(t, p, outmask);
            t[0] &= SET_WORDS_MASK;
            family_add_set(S, t);
        }
        bits_free(t);
        if (A) {
            cube_family* I = cover_intersect(S, A);
            family_free(S);
            S = I;
        }
        find_inputs(pla, S, list, at + 1, base, value * 2 + phase);
        family_free(S);
    }
}

}  // namespace

void map(const cube_family* F) {
    long total = 1;
    for (int v = 0; v < cube_layout.num_vars; v++) total *= part_count(v);
    std::vector<char> m(size_t(total), 0);
    FAMILY_FOREACH(F, p) mark_minterms(p, 0, 0, 1, m);
    long L = 1L << cube_layout.num_binary_vars;
    int last = cube_layout.num_vars - 1;
    int nout = last >= 0 ? part_count(last) : 1;
    for (int o = 0; o < nout; o++) {
        std::printf("\n\nOutput space # %d\n", o);
        // A page shows 256 minterms, the combinations of eight binary variables; ten variables
        // take four pages.
        for (long b = 0; b * 256 < L; b++) {
            for (int j = 0; j < 16; j++) {
                bool wrote = false;
                for (int k = 0; k < 16; k++) {
                    long index = map_index(j, k) + 256 * b;
                    if (index >= L) continue;
                    // The last variable is the highest digit, so output o starts at o * L when the
                    // variables before it are binary. With three inputs, output 2 and index 5 that
                    // is 21.
                    long mt = o * L + index;
                    std::printf("%s", mt < total && m[size_t(mt)] ? "1" : ".");
                    wrote = true;
                    if (k % 4 == 3) std::printf(" ");
                    if (k % 8 == 7) std::printf("  ");
                }
                if (wrote) std::printf("\n");
                if (j % 4 == 3) {
                    // Stops after a block of four rows when the next would start outside the
                    // space: with four variables, row 4 starts at 32, past L = 16.
                    if (j == 15 || map_index(j + 1, 0) + 256 * b >= L) break;
                    std::printf("\n");
                }
                if (j % 8 == 7) std::printf("\n");
            }
        }
    }
    std::fflush(stdout);
}

// Each group of binary variables turns into one variable with a part for each combination. The new
// columns are filled while the old ones are still there to be read, then the old ones go. The
// layout is switched last, because the steps before it use the old column numbers.
void map_symbolic_inputs(PLA* pla) {
    if (!pla->symbolic) return;
    int nbin = cube_layout.num_binary_vars;
    std::vector<bool> listed(size_t(nbin), false);
    int added = 0;
    for (Symbolic_group* g = pla->symbolic; g; g = g->next) {
        for (Symbolic_entry* e = g->symbolic_list; e; e = e->next) {
            if (e->variable < 0 || e->variable >= nbin) minimizer_fatal(".symbolic requires binary variables");
            listed[size_t(e->variable)] = true;
        }
        added += 1 << group_length(g);
    }
    int old_size = cube_layout.size;
    int insert = cube_layout.output >= 0 ? cube_layout.part_first[cube_layout.output] : old_size;
    int new_size = old_size + added;
    // The mask is in the widened numbering. The binary columns lie before insert, so 2 * v still
    // finds them.
    set compress = bits_fill(bits_new(new_size), new_size);
    int deleted = 0;
    for (int v = 0; v < nbin; v++)
        if (listed[size_t(v)]) {
            set_remove(compress, 2 * v);
            set_remove(compress, 2 * v + 1);
            deleted++;
        }

    // Widen the covers and fill the new variables.
    auto widen = [&](cube_family* X) -> cube_family* {
        if (!X) return X;
        X = family_add_columns(X, insert, added);
        FAMILY_FOREACH(X, p) {
            // The groups have to come in the same order here, in counts and in the labels, as
            // nothing else ties a column to its group.
            int base = insert;
            for (Symbolic_group* g = pla->symbolic; g; g = g->next) {
                form_bitvector(p, base, g, p);
                base += 1 << group_length(g);
            }
        }
        return family_compress(X, compress);
    };
    pla->F = widen(pla->F);
    pla->D = widen(pla->D);
    pla->R = widen(pla->R);

    // Order of the new variables: binary ones not listed, other multiple-valued ones, the groups,
    // the output. With four binary inputs, a group of two and three output parts, 11 columns grow
    // to 15 and shrink to 11 again, as 2 + 2 + 4 + 3.
    std::vector<int> counts;
    for (int v = 0; v < nbin; v++)
        if (!listed[size_t(v)]) counts.push_back(2);
    int last = cube_layout.num_vars - 1;
    for (int v = nbin; v < cube_layout.num_vars; v++)
        if (v != cube_layout.output) counts.push_back(part_count(v));
    for (Symbolic_group* g = pla->symbolic; g; g = g->next) counts.push_back(1 << group_length(g));
    if (cube_layout.output >= 0) counts.push_back(part_count(last));

    if (pla->label) {
        char** old = pla->label;
        char** labels = label_array_new(new_size > old_size ? new_size : old_size);
        int to = 0;
        for (int e = 0; e < insert; e++) {
            if (e < 2 * nbin && listed[size_t(e / 2)]) continue;
            labels[to++] = old[e];
            old[e] = nullptr;
        }
        to = append_group_labels(labels, to, pla->symbolic);
        for (int e = insert; e < old_size; e++) {
            labels[to++] = old[e];
            old[e] = nullptr;
        }
        install_labels(pla, labels, old_size);
    }
    bits_free(compress);
    set_layout(counts, nbin - deleted);
}

void map_symbolic_outputs(PLA* pla) {
    if (!pla->symbolic_output) return;
    if (cube_layout.output < 0) minimizer_fatal("symbolic-output index out of range");
    // F becomes what neither D nor R covers, so it shares no minterm with D when find_inputs
    // splits the space by F and R.
    if (pla->D && pla->D->count > 0) {
        cube_family* F = complement(make_pointer_list_pair(pla->D, pla->R));
        family_free(pla->F);
        pla->F = F;
    }
    int nout = part_count(cube_layout.output);
    int out0 = cube_layout.part_first[cube_layout.output];
    int total = 0;
    for (Symbolic_group* g = pla->symbolic_output; g; g = g->next) {
        for (Symbolic_entry* e = g->symbolic_list; e; e = e->next)
            if (e->pos < 0 || e->pos >= nout) minimizer_fatal("symbolic-output index out of range");
        total += 1 << group_length(g);
    }
    std::vector<int> counts = current_counts();
    // The new columns go inside the output variable, ahead of the old outputs, and the layout
    // changes at once because find_inputs builds its cubes with it. An output at position p is now
    // at out0 + total + p: with four new columns, position 1 is at out0 + 5.
    counts.back() += total;
    pla->F = family_add_columns(pla->F, out0, total);
    if (pla->D) pla->D = family_add_columns(pla->D, out0, total);
    if (pla->R) pla->R = family_add_columns(pla->R, out0, total);
    set_layout(counts, cube_layout.num_binary_vars);

    int base = out0;
    std::vector<int> all_listed;
    for (Symbolic_group* g = pla->symbolic_output; g; g = g->next) {
        std::vector<int> list;
        for (Symbolic_entry* e = g->symbolic_list; e; e = e->next) {
            list.push_back(out0 + total + e->pos);
            all_listed.push_back(out0 + total + e->pos);
        }
        // Each group starts from the F that the one before it made. The listed outputs stay until
        // the last group is done, since another group may list them too.
        symbolic_new_F = family_new(pla->F->count, cube_layout.size);
        find_inputs(pla, nullptr, list, 0, base, 0);
        family_free(pla->F);
        pla->F = symbolic_new_F;
        symbolic_new_F = nullptr;
        base += 1 << group_length(g);
    }
    set compress = cube_save(cube_layout.full_cube);
    int removed = 0;
    // The test keeps an output listed twice from being counted twice in removed, which would make
    // the layout too small.
    for (int e : all_listed)
        if (set_has_element(compress, e)) {
            set_remove(compress, e);
            removed++;
        }
    int old_size = cube_layout.size;
    pla->F = family_compress(pla->F, compress);
    if (pla->D) pla->D = family_compress(pla->D, compress);
    counts = current_counts();
    counts.back() -= removed;
    if (pla->label) {
        char** old = pla->label;
        char** labels = label_array_new(old_size);
        int to = 0;
        for (int e = 0; e < out0; e++) {
            labels[to++] = old[e];
            old[e] = nullptr;
        }
        to = append_group_labels(labels, to, pla->symbolic_output);
        // Old output labels sit after the inserted columns until now.
        for (int e = out0 + total; e < old_size; e++) {
            if (!set_has_element(compress, e)) continue;
            int from = e - total;
            labels[to++] = old[from];
            old[from] = nullptr;
        }
        // The old array still has the size from before the widening.
        install_labels(pla, labels, old_size - total);
    }
    bits_free(compress);
    set_layout(counts, cube_layout.num_binary_vars);
    if (cube_layout.size != pla->F->sf_size) minimizer_fatal("error");
    // Without the removed columns, cubes that differed just there are equal or contain one
    // another, so they are dropped before and after merging along each variable.
    auto clean = [](cube_family* X) {
        X = family_drop_contained(X);
        for (int v = 0; v < cube_layout.num_vars; v++) X = d1merge(X, v);
        return family_drop_contained(X);
    };
    pla->F = clean(pla->F);
    if (pla->D) pla->D = clean(pla->D);
    if (pla->R) family_free(pla->R);
    // R was widened but not compressed, so it does not fit the new layout. It is left empty, and a
    // caller that needs the off-set has to compute it.
    pla->R = family_new(0, cube_layout.size);
}

void map_dont_care_set(PLA* pla) {
    if (!pla->label) return;
    int var = -1;
    // The label is matched by its start, so DONT_CARE_7 counts too, on either phase; the first
    // variable found is the marker.
    for (int v = 0; v < cube_layout.num_binary_vars && var < 0; v++) {
        for (int k = 0; k < 2; k++) {
            const char* l = pla->label[2 * v + k];
            if (!l) continue;
            if (!std::strncmp(l, "DONT_CARE", 9) || !std::strncmp(l, "dont_care", 9) ||
                !std::strncmp(l, "DONTCARE", 8) || !std::strncmp(l, "dontcare", 8)) {
                var = v;
                break;
            }
        }
    }
    if (var < 0) return;
    set cplus = cube_save(cube_layout.full_cube), cminus = cube_save(cube_layout.full_cube);
    // Without part 2 * var, cplus is the half of the space with the marker at 1; cminus is the
    // half with it at 0.
    set_remove(cplus, 2 * var);
    set_remove(cminus, 2 * var + 1);
    cube_pointer_list T = make_pointer_list(pla->F);
    cube_family *Tplus, *Tplusbar, *Tminus, *Tminusbar;
    int64_t t = Clock_ms();
    simpcomp(cofactor(T, cplus), &Tplus, &Tplusbar);
    if (esp_settings.trace) trace_step(Tplus, "simpcomp+", Clock_ms() - t);
    t = Clock_ms();
    simpcomp(cofactor(T, cminus), &Tminus, &Tminusbar);
    if (esp_settings.trace) trace_step(Tminus, "simpcomp-", Clock_ms() - t);
    free_pointer_list(T);
    t = Clock_ms();
    // Together the two terms are the exclusive or of the halves: the points whose value changes
    // with the marker, which become the don't-care set. For F = a + b m, the halves are a + b and
    // a, so term1 is b without a and term2 is empty.
    cube_family* term1 = cover_intersect(Tplus, Tminusbar);
    if (esp_settings.trace) trace_step(term1, "term1    ", Clock_ms() - t);
    t = Clock_ms();
    cube_family* term2 = cover_intersect(Tminus, Tplusbar);
    if (esp_settings.trace) trace_step(term2, "term2    ", Clock_ms() - t);
    t = Clock_ms();
    cube_family* dcset = family_union(term1, term2);
    if (esp_settings.trace) trace_step(dcset, "union     ", Clock_ms() - t);
    family_free(Tplus);
    family_free(Tplusbar);
    family_free(Tminus);
    family_free(Tminusbar);
    cube_family *D, *dcsetbar;
    t = Clock_ms();
    simpcomp(make_pointer_list(dcset), &D, &dcsetbar);
    if (esp_settings.trace) trace_step(D, "simplify", Clock_ms() - t);
    family_free(dcset);
    t = Clock_ms();
    cube_family* F = cover_intersect(pla->F, dcsetbar);
    if (esp_settings.trace) trace_step(F, "separate  ", Clock_ms() - t);
    family_free(dcsetbar);
    family_free(pla->F);
    bits_free(cplus);
    bits_free(cminus);

    // Keep the cubes that do not depend on the marker, then drop it.
    set vm = cube_layout.var_part_mask[var];
    F->active_sets = 0;
    FAMILY_FOREACH(F, p) {
        if (bits_count_and(p, vm) == 2) {
            set_add_flag(p, ACTIVE);
            F->active_sets++;
        } else {
            set_clear_flag(p, ACTIVE);
        }
    }
    F = family_drop_inactive(F);
    if (pla->D) family_free(pla->D);
    int old_size = cube_layout.size;
    std::vector<int> counts = current_counts();
    counts.erase(counts.begin() + var);
    char** old = pla->label;
    char** labels = label_array_new(old_size);
    int to = 0;
    for (int e = 0; e < old_size; e++) {
        if (e == 2 * var || e == 2 * var + 1) continue;
        labels[to++] = old[e];
        old[e] = nullptr;
    }
    install_labels(pla, labels, old_size);
    set_layout(counts, cube_layout.num_binary_vars - 1);
    pla->F = family_delete_columns(F, 2 * var, 2 * var + 1);
    pla->D = family_delete_columns(D, 2 * var, 2 * var + 1);
}

void disassemble_pla(PLA* pla, int verbose) {
    auto explain = []() {
        std::fprintf(stderr, "use .symbolic and .symbolic-output to specify\n");
        std::fprintf(stderr, "the present state and next state field information\n");
    };
    if (cube_layout.num_vars - cube_layout.num_binary_vars != 2) {
        explain();
        minimizer_fatal("disassemble_pla: need two multiple-valued variables\n");
    }
    // Expects the present state as the next-to-last variable and the next state as the first parts
    // of the output, one part for each state. Cubes are sorted by transition, and those that lead
    // to a state are minimized one transition at a time.
    int present_var = cube_layout.num_vars - 2, out = cube_layout.num_vars - 1;
    int states = part_count(present_var), outputs = part_count(out);
    if (outputs < states) {
        explain();
        minimizer_fatal("disassemble_pla: # outputs < # states\n");
    }
    int p0 = cube_layout.part_first[present_var], n0 = cube_layout.part_first[out];
    set present = cube_save(cube_layout.var_part_mask[present_var]);
    set next = cube_new();
    for (int i = 0; i < states; i++) set_insert(next, n0 + i);
    set statemask = bits_or(cube_new(), present, next);
    cube_family* result = family_new(pla->F->count, cube_layout.size);
    set t = cube_new();

    // Takes X over and returns its replacement. The off-set is the complement of X alone, so other
    // transitions have no influence on the result.
    auto minimize_alone = [&](cube_family* X) {
        cube_family* R = complement(make_pointer_list(X));
        cube_family* D = family_new(0, cube_layout.size);
        X = espresso(X, D, R);
        family_free(R);
        family_free(D);
        return X;
    };

    for (int i = 0; i < states; i++) {
        cube_family* X = family_new(pla->F->count, cube_layout.size);
        FAMILY_FOREACH(pla->F, p) if (bits_implies(present, p) && set_has_element(p, n0 + i)) family_add_set(X, p);
        int before = X->count;
        if (before > 0) {
            X = minimize_alone(X);
            // The minimizer may leave the next state out of a cube that gives other outputs. All
            // the cubes put into X lead to state i, so adding the part back is right for whatever
            // inputs they cover.
            FAMILY_FOREACH(X, p) set_insert(p, n0 + i);
            if (verbose) std::printf("# state EVERY to %d, before=%d after=%d\n", i, before, X->count);
            result = sf_append(result, X);
        } else {
            family_free(X);
        }
    }
    cube_family* X = family_new(pla->F->count, cube_layout.size);
    FAMILY_FOREACH(pla->F, p) if (bits_disjoint(p, next)) family_add_set(X, p);
    int before = X->count;
    X = unravel_part_range(X, present_var, present_var);
    if (verbose) std::printf("# state ANY to NOWHERE, before=%d after=%d\n", before, X->count);
    result = sf_append(result, X);

    for (int i = 0; i < states; i++) {
        for (int j = 0; j < states; j++) {
            cube_family* Y = family_new(pla->F->count, cube_layout.size);
            FAMILY_FOREACH(pla->F, p) {
                if (bits_implies(present, p) || !set_has_element(p, p0 + i) || !set_has_element(p, n0 + j)) continue;
                // A cube with several states gives a copy to each pair it allows, holding that
                // pair alone: present states 0 and 2 with next state 1 go to the pairs 0, 1 and 2,
                // 1.
                bits_diff(t, p, statemask);
                set_insert(t, p0 + i);
                set_insert(t, n0 + j);
                t[0] &= SET_WORDS_MASK;
                family_add_set(Y, t);
            }
            int b = Y->count;
            if (b > 0) {
                Y = minimize_alone(Y);
                FAMILY_FOREACH(Y, p) set_insert(p, n0 + j);
                if (verbose) std::printf("# state %d to %d, before=%d after=%d\n", i, j, b, Y->count);
                result = sf_append(result, Y);
            } else {
                family_free(Y);
            }
        }
    }
    bits_free(t);
    bits_free(present);
    bits_free(next);
    bits_free(statemask);
    family_free(pla->F);
    pla->F = result;
    if (pla->D) family_free(pla->D);
    pla->D = family_new(0, cube_layout.size);

    std::vector<int> counts;
    for (int v = 0; v < cube_layout.num_binary_vars; v++) counts.push_back(2);
    // The next-state parts leave the output and become a variable of their own. states + states +
    // (outputs - states) is what the two variables had before, so no column moves and the cubes in
    // F fit as they are.
    counts.push_back(states);
    counts.push_back(states);
    counts.push_back(outputs - states);
    set_layout(counts, cube_layout.num_binary_vars);
    FAMILY_FOREACH(pla->F, p) kiss_line(std::cout, p, "~1", pla);
    std::cout.flush();
}
