// Irredundant cover: split the cover into relatively essential, totally
// redundant and partially redundant cubes, build the table of the ways the
// partially redundant cubes' minterms are covered, and keep a small cover.
// Where that table would pass a size, the partially redundant cubes are
// chosen greedily instead (greedy_cover below).
#include "logic/espresso/cubes.h"
#include "logic/espresso/minimize.h"
#include "logic/espresso/pla.h"
#include "logic/espresso/settings.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

namespace {

int current_redundant_index;

// The table grows with the ways the redundant cubes' minterms are covered,
// which for the outputs of everyday counters and compares (a terminal count,
// "neither all zeros nor all ones") doubles with every input bit: past this
// many rows or elements it is given up for the greedy cover.
constexpr int TABLE_ROW_LIMIT = 10000;
constexpr long TABLE_ELEMENT_LIMIT = 400000;

// The size of a table being built, when it is bounded.
struct Table_size {
    long elements = 0;
    bool passed = false;
};

cube_pointer_list new_list(const set_word* cof, const std::vector<set>& cubes) {
    size_t n = cubes.size();
    cube_pointer_list T = minimizer_new_array<set>(n + 3);
    T[0] = cube_save(cof);
    for (size_t i = 0; i < n; i++) T[2 + i] = cubes[i];
    T[2 + n] = nullptr;
    T[1] = reinterpret_cast<set>(T + n + 3);
    return T;
}

// Adds the rows that say how the minterms of the current redundant cube
// inside the subspace of T are covered.
void ftautology(cube_pointer_list T, sparse_matrix* table, int level, Table_size* size) {
    if (size && size->passed) {
        free_pointer_list(T);
        return;
    }
    const bool trace = esp_settings.debug & DBG_TAUT;
    if (trace) pointer_list_trace(T, "FIND_TAUTOLOGY", level);
    for (;;) {
        set cof = T[0];
        for (set* pp = pointer_list_first(T); *pp; pp++) {
            if (!set_has_flag(*pp, REDUNDANT) && matrix_full_row(*pp, cof)) {
                if (trace)
                    std::printf("exit FIND_TAUTOLOGY[%d]: table is %d by %d\n", level, table->nrows, table->ncols);
                free_pointer_list(T);
                return;
            }
        }
        column_counts(T);
        if (column_census.unate_var_total == column_census.active_var_total) {
            int row = table->last_row ? table->last_row->num + 1 : 0;
            matrix_insert(table, row, current_redundant_index);
            for (set* pp = pointer_list_first(T); *pp; pp++)
                if (set_has_flag(*pp, REDUNDANT) && matrix_full_row(*pp, cof))
                    matrix_insert(table, row, set_number(*pp));
            if (size) {
                size->elements += table->rows[row]->length;
                if (table->nrows > TABLE_ROW_LIMIT || size->elements > TABLE_ELEMENT_LIMIT) size->passed = true;
            }
            free_pointer_list(T);
            if (trace) std::printf("exit FIND_TAUTOLOGY[%d]: table is %d by %d\n", level, table->nrows, table->ncols);
            return;
        }
        if (column_census.unate_var_total > 0) {
            // Keep only the cubes full in every unate variable.
            set mask = cube_new();
            for (int v = 0; v < cube_layout.num_vars; v++)
                if (column_census.unate_flags[v]) bits_or(mask, mask, cube_layout.var_part_mask[v]);
            std::vector<set> keep;
            set tmp = cube_new();
            for (set* pp = pointer_list_first(T); *pp; pp++) {
                bits_or(tmp, *pp, cof);
                if (bits_implies(mask, tmp)) keep.push_back(*pp);
            }
            bits_free(tmp);
            bits_free(mask);
            if (trace)
                std::printf("UNATE_REDUCTION: %d unate variables, reduced to %d\n", column_census.unate_var_total,
                            int(keep.size()));
            cube_pointer_list T1 = new_list(cof, keep);
            free_pointer_list(T);
            T = T1;
            continue;
        }
        set cl = cube_new(), cr = cube_new();
        int best = binate_split_select(T, cl, cr, DBG_TAUT);
        ftautology(plain_cofactor(T, cl, best), table, level + 1, size);
        ftautology(plain_cofactor(T, cr, best), table, level + 1, size);
        bits_free(cl);
        bits_free(cr);
        free_pointer_list(T);
        if (trace) std::printf("exit FIND_TAUTOLOGY[%d]: table is %d by %d\n", level, table->nrows, table->ncols);
        return;
    }
}

}  // namespace

void irred_split_cover(cube_family* F, cube_family* D, cube_family** E, cube_family** Rt, cube_family** Rp) {
    const bool trace = esp_settings.debug & DBG_IRRED1;
    cube_family* R = family_new(F->count, cube_layout.size);
    *E = family_new(10, cube_layout.size);
    *Rt = family_new(10, cube_layout.size);
    *Rp = family_new(10, cube_layout.size);
    cube_pointer_list FD = make_pointer_list_pair(F, D);
    int zr = 0, ze = 0, left = F->count;
    FAMILY_FOREACH(F, p) {
        if (cube_covered_by(FD, p)) {
            family_add_set(R, p);
            zr++;
        } else {
            family_add_set(*E, p);
            ze++;
        }
        left--;
        if (trace) std::printf("IRRED1: zr=%d ze=%d to-go=%d time=%s\n", zr, ze, left, Time_text(Clock_ms()));
    }
    free_pointer_list(FD);
    cube_pointer_list ED = make_pointer_list_pair(*E, D);
    int zrt = 0;
    left = R->count;
    FAMILY_FOREACH(R, p) {
        if (cube_covered_by(ED, p)) {
            family_add_set(*Rt, p);
            zrt++;
        } else {
            family_add_set(*Rp, p);
        }
        left--;
        if (trace) std::printf("IRRED1: zr=%d zrt=%d to-go=%d time=%s\n", zr, zrt, left, Time_text(Clock_ms()));
    }
    free_pointer_list(ED);
    family_free(R);
}

namespace {

// The table; with bounded, null when it passes the bound.
sparse_matrix* derive_table(cube_family* D, cube_family* E, cube_family* Rp, bool bounded) {
    const bool trace = esp_settings.debug & DBG_IRRED1;
    FAMILY_FOREACH(D, p) set_clear_flag(p, REDUNDANT);
    FAMILY_FOREACH(E, p) set_clear_flag(p, REDUNDANT);
    FAMILY_FOREACH(Rp, p) set_add_flag(p, REDUNDANT);
    cube_pointer_list T = make_pointer_list_triple(D, E, Rp);
    sparse_matrix* table = matrix_alloc();
    Table_size size;
    int reduced_at = 0, index = 0;
    FAMILY_FOREACH(Rp, p) {
        current_redundant_index = set_number(p);
        ftautology(cofactor(T, p), table, 0, bounded ? &size : nullptr);
        if (size.passed) break;
        set_clear_flag(p, REDUNDANT);
        index++;
        if (trace)
            std::printf("IRRED1: %d of %d to-go=%d, table=%dx%d time=%s\n", index, Rp->count, Rp->count - index,
                        table->nrows, table->ncols, Time_text(Clock_ms()));
        if (table->nrows - reduced_at > 1000) {
            matrix_row_dominance(table);
            reduced_at = table->nrows;
            size.elements = 0;
            sm_foreach_row(table, r) size.elements += r->length;
            if (trace) std::printf("IRRED1: delete redundant rows, now %dx%d\n", table->nrows, table->ncols);
        }
    }
    free_pointer_list(T);
    if (size.passed) {
        FAMILY_FOREACH(Rp, p) set_clear_flag(p, REDUNDANT);
        matrix_free(table);
        return nullptr;
    }
    return table;
}

bool covered_by(const std::vector<set>& T, const set_word* c) {
    cube_pointer_list L = new_list(cube_layout.empty_cube, T);
    int covered = cube_covered_by(L, c);
    free_pointer_list(L);
    return covered;
}

// Work that the second step of the greedy cover may take, in the cubes of
// the lists of its containment tests and the rows of its small tables: past
// it, the cover stays as it is.
constexpr long GREEDY_WORK_LIMIT = 250000;

// The greedy cover that stands in for the table past its bound; it keeps the
// relatively essential cubes E and returns the numbers of the cubes of Rp it
// keeps (F's cubes carry their indices as numbers).
// First each cube of Rp, the last first (the newest primes, which the last
// gasp appends), goes when the rest with E and D covers it: every cube left
// is needed. Then each cube that went is offered back alone: where the cover
// with it, made irredundant through its own small table, has fewer cubes, it
// is kept. On the terminal count of an up/down counter the first step gives
// back the cover before the last gasp and the second swaps in the gasp's new
// primes one at a time, each saving a cube.
std::vector<int> greedy_cover(cube_family* F, cube_family* D, cube_family* E, cube_family* Rp) {
    std::vector<char> in(Rp->count, 1);
    std::vector<set> others;
    for (int i = Rp->count - 1; i >= 0; i--) {
        others.clear();
        FAMILY_FOREACH(E, p) others.push_back(p);
        FAMILY_FOREACH(D, p) others.push_back(p);
        for (int j = 0; j < Rp->count; j++)
            if (j != i && in[j]) others.push_back(family_set(Rp, j));
        if (covered_by(others, family_set(Rp, i))) in[i] = 0;
    }
    std::vector<int> cover;  // F's indices, ascending
    FAMILY_FOREACH(E, p) cover.push_back(set_number(p));
    for (int i = 0; i < Rp->count; i++)
        if (in[i]) cover.push_back(set_number(family_set(Rp, i)));
    std::sort(cover.begin(), cover.end());

    // The smallest cube holding the minterms that only cube k of the cover
    // covers (by F's index): a cube g makes k redundant exactly when g
    // contains it. A change of the cover changes it only for the cubes that
    // meet a cube that came or went.
    long work = 0;
    std::vector<set> own(F->count, nullptr);
    auto find_own = [&](const std::vector<int>& changed) {
        others.clear();
        for (int k : cover) others.push_back(family_set(F, k));
        FAMILY_FOREACH(D, p) others.push_back(p);
        cube_pointer_list L = new_list(cube_layout.empty_cube, others);
        for (int k : cover) {
            bool stale = own[k] == nullptr;
            for (size_t j = 0; j < changed.size() && !stale; j++)
                stale = cube_distance_zero(family_set(F, k), family_set(F, changed[j]));
            if (!stale) continue;
            if (own[k]) bits_free(own[k]);
            own[k] = reduce_one_cube(L, family_set(F, k));
            work += long(others.size());
        }
        free_pointer_list(L);
    };
    find_own({});
    std::vector<int> gone;
    for (int i = 0; i < Rp->count && work < GREEDY_WORK_LIMIT; i++) {
        int g = set_number(family_set(Rp, i));
        const set_word* gc = family_set(F, g);
        if (in[i] || std::binary_search(cover.begin(), cover.end(), g)) continue;
        gone.clear();
        for (int k : cover)
            if (bits_implies(own[k], gc)) gone.push_back(k);
        // g must take the place of two cubes at least to save one.
        if (gone.size() < 2) continue;
        cube_family* E1 = family_new(int(cover.size()) + 1, cube_layout.size);
        cube_family* R = family_new(int(gone.size()) + 1, cube_layout.size);
        for (int k : cover) family_add_set(std::binary_search(gone.begin(), gone.end(), k) ? R : E1, family_set(F, k));
        others.clear();
        for (int k : cover) others.push_back(family_set(F, k));
        FAMILY_FOREACH(D, p) others.push_back(p);
        work += long(others.size());
        family_add_set(covered_by(others, gc) ? R : E1, gc);
        cube_family* Rp1 = family_new(R->count, cube_layout.size);
        FAMILY_FOREACH(R, c) {
            others.clear();
            FAMILY_FOREACH(D, p) others.push_back(p);
            FAMILY_FOREACH(E1, p) others.push_back(p);
            work += long(others.size());
            if (!covered_by(others, c)) family_add_set(Rp1, c);
        }
        family_free(R);
        sparse_matrix* table = nullptr;
        if (E1->count < int(cover.size())) {
            table = derive_table(D, E1, Rp1, true);
            work += table ? table->nrows : TABLE_ROW_LIMIT;
        }
        if (table) {
            matrix_row* chosen = matrix_minimum_cover(table, nullptr, 1, 0);
            if (E1->count + chosen->length < int(cover.size())) {
                std::vector<int> before = cover, changed;
                cover.clear();
                FAMILY_FOREACH(E1, p) cover.push_back(set_number(p));
                sm_foreach_row_element(chosen, e) cover.push_back(e->col_num);
                std::sort(cover.begin(), cover.end());
                std::set_symmetric_difference(before.begin(), before.end(), cover.begin(), cover.end(),
                                              std::back_inserter(changed));
                for (int k : before) {
                    if (!std::binary_search(cover.begin(), cover.end(), k)) {
                        bits_free(own[k]);
                        own[k] = nullptr;
                    }
                }
                find_own(changed);
            }
            matrix_row_free(chosen);
            matrix_free(table);
        }
        family_free(E1);
        family_free(Rp1);
    }
    for (set u : own)
        if (u) bits_free(u);
    std::vector<int> kept;
    FAMILY_FOREACH(Rp, p) {
        if (std::binary_search(cover.begin(), cover.end(), set_number(p))) kept.push_back(set_number(p));
    }
    return kept;
}

}  // namespace

sparse_matrix* irred_derive_table(cube_family* D, cube_family* E, cube_family* Rp) {
    return derive_table(D, E, Rp, false);
}

void mark_irredundant_cubes(cube_family* F, cube_family* D) {
    int i = 0;
    FAMILY_FOREACH(F, p) set_put_number(p, i++);
    cube_family *E, *Rt, *Rp;
    irred_split_cover(F, D, &E, &Rt, &Rp);
    sparse_matrix* table = derive_table(D, E, Rp, true);
    matrix_row* cover;
    if (table) {
        cover = matrix_minimum_cover(table, nullptr, 1, 0);
    } else {
        // The table passed its bound: a greedy cover instead of the heuristic
        // cover of the whole table (a departure from the minimizer's design,
        // which builds the table at every size, in time and memory that
        // double with every input bit of a terminal count).
        cover = matrix_row_alloc();
        for (int k : greedy_cover(F, D, E, Rp)) matrix_row_insert(cover, k);
    }

    FAMILY_FOREACH(F, p) {
        set_clear_flag(p, ACTIVE);
        set_clear_flag(p, REL_ESSENTIAL);
    }
    FAMILY_FOREACH(E, p) {
        set q = family_set(F, set_number(p));
        // An essential cube that no longer matches its original means the
        // split went wrong: end this minimizer call, not the program.
        if (!bits_equal(q, p)) {
            std::fprintf(stderr, "Assertion failed: file %s, line %d\n", "irred", 49);
            minimizer_abort(1);
        }
        set_add_flag(q, ACTIVE);
        set_add_flag(q, REL_ESSENTIAL);
    }
    sm_foreach_row_element(cover, e) set_add_flag(family_set(F, e->col_num), ACTIVE);

    if (esp_settings.debug & DBG_IRRED)
        std::printf("# IRRED: F=%d E=%d R=%d Rt=%d Rp=%d Rc=%d Final=%d Bound=%d\n", F->count, E->count,
                    Rt->count + Rp->count, Rt->count, Rp->count, cover->length, E->count + cover->length, 0);
    F->active_sets = 0;
    FAMILY_FOREACH(F, p) if (set_has_flag(p, ACTIVE)) F->active_sets++;
    matrix_row_free(cover);
    matrix_free(table);
    family_free(E);
    family_free(Rt);
    family_free(Rp);
}

cube_family* irredundant(cube_family* F, cube_family* D) {
    mark_irredundant_cubes(F, D);
    return family_drop_inactive(F);
}
