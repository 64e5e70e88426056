// Variable pairing: two binary inputs become one four-valued variable,
// chosen by measuring every pair or by trying every complete pairing.
#include "logic/espresso/minimize.h"
#include "logic/espresso/settings.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Replaces pairs of binary inputs by four-valued variables and searches for the pairing that gives
// the smallest cover. optimal_pairing measures a gain for each pair, picks a pairing from that
// table, applies it and minimizes once; pair_all_variables minimizes under every complete pairing
// and keeps the best covers. apply_pairing_labels rewrites both the covers of the PLA and the
// shared cube_layout. Each trial that uses it is therefore bracketed by saved covers and a layout
// snapshot, which are put back before the next trial. Pair records hold 1-based variable numbers.
Pair_record* pairing_new(int n) {
    Pair_record* p = static_cast<Pair_record*>(minimizer_alloc(sizeof(Pair_record)));
    p->cnt = 0;
    p->var1 = minimizer_new_array<int>(size_t(n > 0 ? n : 1));
    p->var2 = minimizer_new_array<int>(size_t(n > 0 ? n : 1));
    return p;
}

[[maybe_unused]] Pair_record* pairing_save(const Pair_record* q) {
    Pair_record* p = pairing_new(q->cnt);
    p->cnt = q->cnt;
    for (int i = 0; i < q->cnt; i++) {
        p->var1[i] = q->var1[i];
        p->var2[i] = q->var2[i];
    }
    return p;
}

// Null is accepted because a PLA may have no pairing when a new one is installed.
void pairing_free(Pair_record* p) {
    if (!p) return;
    minimizer_free(p->var1);
    minimizer_free(p->var2);
    minimizer_free(p);
}

std::string pairing_text(const Pair_record* p) {
    std::string s = "pair is";
    char buf[32];
    for (int i = 0; i < p->cnt; i++) {
        std::snprintf(buf, sizeof buf, " (%d %d)", p->var1[i], p->var2[i]);
        s += buf;
    }
    return s + "\n";
}

// The cube structure of the moment, to come back to after a trial.
struct Layout_snapshot {
    int num_vars, num_binary_vars;
    std::vector<int> part_count;
};

Layout_snapshot snapshot() {
    Layout_snapshot s;
    s.num_vars = cube_layout.num_vars;
    s.num_binary_vars = cube_layout.num_binary_vars;
    s.part_count.assign(cube_layout.var_part_count, cube_layout.var_part_count + cube_layout.num_vars);
    return s;
}

// Teardown runs while the counts still describe the layout being dropped. A fresh count array is
// needed because the trial layout has one variable fewer per pair.
void restore(const Layout_snapshot& s) {
    layout_teardown();
    int* counts = minimizer_new_array<int>(size_t(s.num_vars));
    for (int i = 0; i < s.num_vars; i++) counts[i] = s.part_count[i];
    minimizer_free(cube_layout.var_part_count);
    cube_layout.var_part_count = counts;
    cube_layout.num_vars = s.num_vars;
    cube_layout.num_binary_vars = s.num_binary_vars;
    layout_setup();
}

struct Saved_covers {
    cube_family *F, *D, *R;
};

Saved_covers save_covers(PLA* pla) { return {family_save(pla->F), family_save(pla->D), family_save(pla->R)}; }

// Takes ownership of the saved covers and frees those the PLA held, so a Saved_covers value can be
// put back only once.
void put_covers(PLA* pla, Saved_covers s) {
    family_free(pla->F);
    family_free(pla->D);
    family_free(pla->R);
    pla->F = s.F;
    pla->D = s.D;
    pla->R = s.R;
}

// Lends p to the PLA for one call, as apply_pairing_labels reads the pairing from there. Labels
// are left alone, so undoing a trial needs only the covers and the layout.
void apply_trial_pairing(PLA* pla, Pair_record* p) {
    Pair_record* old = pla->pair;
    pla->pair = p;
    apply_pairing_labels(pla, 0);
    pla->pair = old;
}

// Calls action for every pairing of the candidates (pairs of 1-based numbers).
void generate_all_pairs(Pair_record* pair, std::vector<int> candidates, const std::function<void()>& action) {
    // With fewer than two candidates left the pairing is complete. action also runs once, with an
    // empty pairing, when there was nothing to pair at all.
    if (candidates.size() < 2) {
        action();
        return;
    }
    // Fixing the first candidate and varying its partner yields each pairing once. Four variables
    // give (1 2)(3 4), (1 3)(2 4) and (1 4)(2 3).
    int i = candidates[0];
    for (size_t k = 1; k < candidates.size(); k++) {
        int j = candidates[k];
        pair->var1[pair->cnt] = i + 1;
        pair->var2[pair->cnt] = j + 1;
        pair->cnt++;
        std::vector<int> rest;
        for (size_t m = 1; m < candidates.size(); m++)
            if (m != k) rest.push_back(candidates[m]);
        generate_all_pairs(pair, rest, action);
        // The shared record works as a stack: lowering cnt discards this pair before the next
        // partner is tried.
        pair->cnt--;
    }
    // An odd count must leave one variable over. Leaving out the first makes the rest even, so
    // this happens once per pairing: three variables give (1 2), (1 3) and (2 3).
    if (candidates.size() % 2 == 1) {
        std::vector<int> rest(candidates.begin() + 1, candidates.end());
        generate_all_pairs(pair, rest, action);
    }
}

}  // namespace

void apply_pairing_labels(PLA* pla, int adjust_labels) {
    Pair_record* pair = pla->pair;
    if (!pair) return;
    // Runs before any change, while the layout still has the unpaired variables whose labels are
    // combined below.
    if (adjust_labels) make_labels(pla);
    int nbin = cube_layout.num_binary_vars;
    std::vector<bool> paired(size_t(nbin > 0 ? nbin : 0), false);
    for (int k = 0; k < pair->cnt; k++) {
        int a = pair->var1[k], b = pair->var2[k];
        // The pairs are checked before a cover is touched, since the column arithmetic below
        // relies on binary variable v occupying parts 2v and 2v + 1.
        if (a < 1 || a > nbin || b < 1 || b > nbin) minimizer_fatal("can only pair binary-valued variables");
        // A variable in two pairs (or paired with itself) would leave fewer
        // binary variables than the new layout counts on.
        if (a == b || paired[size_t(a - 1)] || paired[size_t(b - 1)]) minimizer_fatal("can pair a variable only once");
        paired[size_t(a - 1)] = paired[size_t(b - 1)] = true;
    }
    int insert = cube_layout.num_vars > nbin ? cube_layout.part_first[cube_layout.num_vars - 1] : cube_layout.size;
    int n = pair->cnt;
    auto transform = [&](cube_family* X) -> cube_family* {
        if (!X) return X;
        // The new columns are added before the old ones are deleted, because the loop reads the
        // two binary variables of each pair to fill the four new parts.
        X = family_add_columns(X, insert, 4 * n);
        FAMILY_FOREACH(X, p) {
            for (int k = 0; k < n; k++) {
                int a = pair->var1[k] - 1, b = pair->var2[k] - 1, v = insert + 4 * k;
                bool a0 = set_has_element(p, 2 * a), a1 = set_has_element(p, 2 * a + 1);
                bool b0 = set_has_element(p, 2 * b), b1 = set_has_element(p, 2 * b + 1);
                // Each new part stands for one combination of the two variables' parts. If a has
                // only its second part and b has both, a1 with b0 sets v + 1 and a1 with b1 sets
                // v.
                if (a0) {
                    if (b0) set_insert(p, v + 3);
                    if (b1) set_insert(p, v + 2);
                }
                if (a1) {
                    if (b0) set_insert(p, v + 1);
                    if (b1) set_insert(p, v);
                }
            }
        }
        // Deleting from the highest variable down keeps the column numbers of the lower ones
        // valid.
        for (int v = nbin - 1; v >= 0; v--)
            if (paired[size_t(v)]) X = family_delete_columns(X, 2 * v, 2 * v + 1);
        return X;
    };
    pla->F = transform(pla->F);
    pla->R = transform(pla->R);
    pla->D = transform(pla->D);

    int old_size = cube_layout.size;
    int new_binary = nbin - 2 * n;
    int new_vars = cube_layout.num_vars - n;
    int* counts = minimizer_new_array<int>(size_t(new_vars));
    int k = 0;
    for (int v = 0; v < new_binary; v++) counts[k++] = 2;
    for (int i = 0; i < n; i++) counts[k++] = 4;
    for (int v = nbin; v < cube_layout.num_vars; v++) counts[k++] = cube_layout.var_part_count[v];

    if (adjust_labels && pla->label) {
        // Parts of pair k, in the order the cube bits above use them. Each
        // pair's four parts take the place of its two variables' four.
        char** old = pla->label;
        char** labels = label_array_new(old_size);
        int to = 0;
        for (int v = 0; v < nbin; v++) {
            if (paired[size_t(v)]) continue;
            labels[to++] = old[2 * v];
            labels[to++] = old[2 * v + 1];
            // Moved labels are cleared in the old array so that the cleanup loop frees only those
            // of the paired variables, whose text has been copied by then.
            old[2 * v] = old[2 * v + 1] = nullptr;
        }
        for (int i = 0; i < n; i++) {
            int a = pair->var1[i] - 1, b = pair->var2[i] - 1;
            // The rows follow parts v to v + 3. If a has labels x, y and b has p, q, the result is
            // y+q, y+p, x+q, x+p; a missing label counts as empty text.
            const char* combos[4][2] = {{old[2 * a + 1], old[2 * b + 1]},
                                        {old[2 * a + 1], old[2 * b]},
                                        {old[2 * a], old[2 * b + 1]},
                                        {old[2 * a], old[2 * b]}};
            for (auto& c : combos) {
                std::string s = std::string(c[0] ? c[0] : "") + "+" + (c[1] ? c[1] : "");
                labels[to++] = save_string(s.c_str());
            }
        }
        for (int e = 2 * nbin; e < old_size; e++) {
            labels[to++] = old[e];
            old[e] = nullptr;
        }
        for (int e = 0; e < old_size; e++)
            if (old[e]) minimizer_free(old[e]);
        minimizer_free(old);
        pla->label = labels;
    }

    layout_teardown();
    minimizer_free(cube_layout.var_part_count);
    cube_layout.var_part_count = counts;
    cube_layout.num_vars = new_vars;
    cube_layout.num_binary_vars = new_binary;
    layout_setup();
    // Pairs are numbered after the remaining binary variables: 6 binary variables and 2 pairs give
    // new_binary = 2, so entries 2 and 3 are cleared. This has to follow layout_setup, which
    // builds the new layout.
    for (int i = 0; i < n; i++) cube_layout.sparse[new_binary + i] = 0;
}

void apply_pairing(PLA* pla) { apply_pairing_labels(pla, 1); }

void optimal_pairing(PLA* pla, int strategy) {
    int n = cube_layout.num_binary_vars;
    // Holds cubes saved per pair, so larger is better. Only entries with i < j are measured; the
    // rest stay 0.
    std::vector<std::vector<int>> cost(size_t(n), std::vector<int>(size_t(n), 0));
    Pair_record* one = pairing_new(1);
    one->cnt = 1;
    for (int i = 0; i < n - 1; i++) {
        for (int j = i + 1; j < n; j++) {
            if (strategy == 0) {
                // Strategy 0 merges a copy of the cover over the two variables' parts, so neither
                // the PLA nor the layout has to be restored.
                set mask = bits_or(cube_new(), cube_layout.var_part_mask[i], cube_layout.var_part_mask[j]);
                cube_family* F1 = distance_merge(family_save(pla->F), mask);
                cost[size_t(i)][size_t(j)] = pla->F->count - F1->count;
                family_free(F1);
                bits_free(mask);
                continue;
            }
            Saved_covers saved = save_covers(pla);
            Layout_snapshot layout = snapshot();
            one->var1[0] = i + 1;
            one->var2[0] = j + 1;
            apply_trial_pairing(pla, one);
            // Counted after the pairing is applied, so the difference is what minimization saves
            // in the paired form.
            int before = pla->F->count;
            if (strategy == 1) {
                pla->F = reduce(pla->F, pla->D);
                pla->F = expand(pla->F, pla->R, 0);
                pla->F = irredundant(pla->F, pla->D);
            } else if (strategy == 2) {
                pla->F = espresso(pla->F, pla->D, pla->R);
            } else {
                pla->F = exact_minimize(pla->F, pla->D, pla->R, 1);
            }
            cost[size_t(i)][size_t(j)] = before - pla->F->count;
            restore(layout);
            put_covers(pla, saved);
        }
    }
    pairing_free(one);
    if (esp_settings.summary) {
        std::printf("    ");
        for (int i = 0; i < n; i++) std::printf("%3d ", i + 1);
        std::printf("\n");
        for (int i = 0; i < n; i++) {
            std::printf("%3d ", i + 1);
            for (int j = 0; j < n; j++) std::printf("%3d ", cost[size_t(i)][size_t(j)]);
            std::printf("\n");
        }
    }

    Pair_record* best = pairing_new(n / 2 + 1);
    // Trying every pairing grows too fast for larger n: 14 variables have 135135 complete pairings
    // and 16 have 2027025. Above 14 the best remaining pair is taken repeatedly instead.
    if (n > 14) {
        std::vector<bool> used(size_t(n), false);
        for (;;) {
            // Starting at -1 admits pairs that save nothing but rejects those with a negative
            // gain. bi stays -1 when no usable pair remains, which ends the loop.
            int bi = -1, bj = -1, bc = -1;
            for (int i = 0; i < n; i++) {
                if (used[size_t(i)]) continue;
                for (int j = i + 1; j < n; j++) {
                    if (used[size_t(j)]) continue;
                    if (cost[size_t(i)][size_t(j)] > bc) {
                        bc = cost[size_t(i)][size_t(j)];
                        bi = i;
                        bj = j;
                    }
                }
            }
            if (bi < 0) break;
            used[size_t(bi)] = used[size_t(bj)] = true;
            best->var1[best->cnt] = bi + 1;
            best->var2[best->cnt] = bj + 1;
            best->cnt++;
        }
    } else {
        Pair_record* work = pairing_new(n / 2 + 1);
        int best_cost = -1;
        bool have = false;
        std::vector<int> cand;
        for (int i = 0; i < n; i++) cand.push_back(i);
        generate_all_pairs(work, cand, [&]() {
            int c = 0;
            // Candidates are listed in ascending order, so var1 < var2 and the lookup hits the
            // measured half of the table.
            for (int k = 0; k < work->cnt; k++) c += cost[size_t(work->var1[k] - 1)][size_t(work->var2[k] - 1)];
            // have lets the first pairing in even if its total is negative; after that only a
            // strictly larger total replaces it.
            if (!have || c > best_cost) {
                have = true;
                best_cost = c;
                best->cnt = work->cnt;
                for (int k = 0; k < work->cnt; k++) {
                    best->var1[k] = work->var1[k];
                    best->var2[k] = work->var2[k];
                }
            }
        });
        pairing_free(work);
    }
    std::printf("# %s", pairing_text(best).c_str());
    pairing_free(pla->pair);
    pla->pair = best;
    apply_pairing(pla);
    int64_t t = Clock_ms();
    pla->F = espresso(pla->F, pla->D, pla->R);
    if (esp_settings.summary) trace_step(pla->F, "ESPRESSO  ", Clock_ms() - t);
}

void pair_all_variables(PLA* pla, int strategy) {
    int n = cube_layout.num_binary_vars;
    // One above the starting count, so a pairing that merely equals it is still accepted: from 10
    // cubes, a result of 10 beats 11.
    int best_cost = pla->F->count + 1;
    Pair_record* best = pairing_new(n / 2 + 1);
    set best_phase = nullptr;
    Saved_covers best_covers = {nullptr, nullptr, nullptr};
    Pair_record* work = pairing_new(n / 2 + 1);
    std::vector<int> cand;
    for (int i = 0; i < n; i++) cand.push_back(i);
    generate_all_pairs(work, cand, [&]() {
        if ((esp_settings.debug & DBG_MINCOV) && esp_settings.trace)
            std::printf("cost is %d %s", pla->F->count, pairing_text(work).c_str());
        Saved_covers saved = save_covers(pla);
        Layout_snapshot layout = snapshot();
        apply_trial_pairing(pla, work);
        if (esp_settings.summary) std::printf("%s", pairing_text(work).c_str());
        int64_t t = Clock_ms();
        if (strategy == 0) {
            pla->F = espresso(pla->F, pla->D, pla->R);
            if (esp_settings.summary) trace_step(pla->F, "ESPRESSO  ", Clock_ms() - t);
        } else if (strategy == 1) {
            pla->F = exact_minimize(pla->F, pla->D, pla->R, 1);
            if (esp_settings.summary) trace_step(pla->F, "EXACT     ", Clock_ms() - t);
        } else {
            // This also replaces the phase of the PLA, which the saved covers do not include; the
            // winning phase is therefore copied separately.
            assign_phases(pla, 0);
            if (esp_settings.summary) {
                trace_step(pla->F, "OPO       ", Clock_ms() - t);
                std::printf("# phase is %s\n", cube_chars(pla->phase));
            }
        }
        if (pla->F->count < best_cost) {
            best_cost = pla->F->count;
            best->cnt = work->cnt;
            for (int k = 0; k < work->cnt; k++) {
                best->var1[k] = work->var1[k];
                best->var2[k] = work->var2[k];
            }
            if (best_phase) bits_free(best_phase);
            best_phase = pla->phase ? cube_save(pla->phase) : nullptr;
            if (best_covers.F) {
                family_free(best_covers.F);
                family_free(best_covers.D);
                family_free(best_covers.R);
            }
            // A copy is needed because put_covers frees the trial's covers just below.
            best_covers = save_covers(pla);
        }
        restore(layout);
        put_covers(pla, saved);
    });
    pairing_free(work);
    pairing_free(pla->pair);
    pla->pair = best;
    // Must come before the best covers are put in. It converts the original covers, the layout and
    // the labels; the best covers are already in paired form and would be converted twice.
    apply_pairing(pla);
    std::printf("# %s", pairing_text(best).c_str());
    // If no trial came within the starting count, best is an empty pairing and the PLA keeps its
    // original covers.
    if (best_covers.F) put_covers(pla, best_covers);
    if (pla->phase) bits_free(pla->phase);
    pla->phase = best_phase;
}
