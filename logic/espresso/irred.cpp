// Irredundant cover: split the cover into relatively essential, totally
// redundant and partially redundant cubes, build the table of the ways the
// partially redundant cubes' minterms are covered, and keep a small cover.
#include "logic/espresso/cubes.h"
#include "logic/espresso/minimize.h"
#include "logic/espresso/pla.h"
#include "logic/espresso/settings.h"

#include <cstdio>
#include <vector>

namespace {

int current_redundant_index;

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
void ftautology(cube_pointer_list T, sparse_matrix* table, int level) {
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
        ftautology(plain_cofactor(T, cl, best), table, level + 1);
        ftautology(plain_cofactor(T, cr, best), table, level + 1);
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

sparse_matrix* irred_derive_table(cube_family* D, cube_family* E, cube_family* Rp) {
    const bool trace = esp_settings.debug & DBG_IRRED1;
    FAMILY_FOREACH(D, p) set_clear_flag(p, REDUNDANT);
    FAMILY_FOREACH(E, p) set_clear_flag(p, REDUNDANT);
    FAMILY_FOREACH(Rp, p) set_add_flag(p, REDUNDANT);
    cube_pointer_list T = make_pointer_list_triple(D, E, Rp);
    sparse_matrix* table = matrix_alloc();
    int reduced_at = 0, index = 0;
    FAMILY_FOREACH(Rp, p) {
        current_redundant_index = set_number(p);
        ftautology(cofactor(T, p), table, 0);
        set_clear_flag(p, REDUNDANT);
        index++;
        if (trace)
            std::printf("IRRED1: %d of %d to-go=%d, table=%dx%d time=%s\n", index, Rp->count, Rp->count - index,
                        table->nrows, table->ncols, Time_text(Clock_ms()));
        if (table->nrows - reduced_at > 1000) {
            matrix_row_dominance(table);
            reduced_at = table->nrows;
            if (trace) std::printf("IRRED1: delete redundant rows, now %dx%d\n", table->nrows, table->ncols);
        }
    }
    free_pointer_list(T);
    return table;
}

void mark_irredundant_cubes(cube_family* F, cube_family* D) {
    int i = 0;
    FAMILY_FOREACH(F, p) set_put_number(p, i++);
    cube_family *E, *Rt, *Rp;
    irred_split_cover(F, D, &E, &Rt, &Rp);
    sparse_matrix* table = irred_derive_table(D, E, Rp);
    matrix_row* cover = matrix_minimum_cover(table, nullptr, 1, 0);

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
