// Tautology of a cube list by unate reduction, component splitting and
// recursive splitting on the most binate variable.
#include <cstdio>

#include "logic/espresso/cofactor.h"
#include "logic/espresso/contain.h"
#include "logic/espresso/pla.h"
#include "logic/espresso/settings.h"

namespace {
// Recursion depth for the trace; it moves only while DBG_TAUT is set.
int taut_level = 0;

void reset_level() { taut_level = 0; }
// The static object hands reset_level to minimizer_at_release during static initialization;
// tautology itself restores the level only when it returns.
struct Register_reset {
    Register_reset() { minimizer_at_release(reset_level); }
} register_reset;

enum Answer { FALSE_, TRUE_, MAYBE_ };

// Decides T without splitting, or returns MAYBE_ with T reduced in place and column_census
// describing it. Each cube counts as its union with T[0]. For "1--", "01-", "001", variable 2 is
// unate and drops "001", then variable 1 drops "01-", and "1--" alone leaves a part uncovered:
// FALSE_.
Answer tautology_special_cases(cube_pointer_list T) {
    for (set* p = pointer_list_first(T); *p; p++)
        if (matrix_full_row(*p, T[0])) return TRUE_;
    for (;;) {
        set ceil = bits_copy(cube_layout.scratch_cubes[0], T[0]);
        for (set* p = pointer_list_first(T); *p; p++) bits_or(ceil, ceil, *p);
        // A part that no cube holds leaves its minterms uncovered.
        if (!bits_equal(ceil, cube_layout.full_cube)) return FALSE_;
        column_counts(T);
        // A cover unate in all its active variables is a tautology only if it has a full row. None
        // passed the check above, and the loop only removes cubes.
        if (column_census.unate_var_total == column_census.active_var_total) return FALSE_;
        // With one active variable, cubes are full everywhere else, and the union test showed that
        // all its parts occur.
        if (column_census.active_var_total == 1) return TRUE_;
        if (column_census.unate_var_total == 0) return MAYBE_;
        // Unate reduction: only cubes free in every unate variable can matter.
        set unate = bits_clear(cube_layout.scratch_cubes[1], cube_layout.size);
        for (int v = 0; v < cube_layout.num_vars; v++)
            if (column_census.unate_flags[v]) bits_or(unate, unate, cube_layout.var_part_mask[v]);
        set tmp = cube_layout.scratch_cubes[2];
        set* out = pointer_list_first(T);
        // Compacts the list in place; out never overtakes p.
        for (set* p = pointer_list_first(T); *p; p++)
            if (bits_implies(unate, bits_or(tmp, *p, T[0]))) *out++ = *p;
        *out++ = nullptr;
        // T[1] must again point just past the null terminator.
        T[1] = reinterpret_cast<set>(out);
        if (esp_settings.debug & DBG_TAUT)
            printf("UNATE_REDUCTION: %d unate variables, reduced to %d\n", column_census.unate_var_total,
                   pointer_list_count(T));
    }
}
}  // namespace

// Consumes T: the list is freed on every return path, so the recursive calls also dispose of the
// lists they are given.
int tautology(cube_pointer_list T) {
    int level = taut_level;
    bool trace = (esp_settings.debug & DBG_TAUT) != 0;
    if (trace) {
        pointer_list_trace(T, "TAUTOLOGY", level);
        taut_level++;
    }
    Answer a = tautology_special_cases(T);
    int result;
    if (a != MAYBE_) {
        result = a == TRUE_;
    } else {
        cube_pointer_list A, B;
        int best = column_census.best;
        // Partition is tried only if fewer than half the cubes, rounded down, count for the best
        // variable: at most 2 of 7.
        if (column_census.var_zero_counts[best] < pointer_list_count(T) / 2 &&
            pointer_list_partition(T, &A, &B, trace)) {
            // Independent parts: T covers everything when either part does.
            if (tautology(A)) {
                // The first call freed A, but B was never passed on.
                free_pointer_list(B);
                result = 1;
            } else {
                result = tautology(B);
            }
        } else {
            set cl = cube_new(), cr = cube_new();
            int v = binate_split_select(T, cl, cr, DBG_TAUT);
            // T is a tautology only if both cofactors are; when the left one fails, the right one
            // is not even built.
            result = tautology(plain_cofactor(T, cl, v)) && tautology(plain_cofactor(T, cr, v));
            bits_free(cl);
            bits_free(cr);
        }
    }
    free_pointer_list(T);
    if (trace) {
        taut_level = level;
        // MAYBE means that this level had to split, not that the result is unknown.
        printf("exit TAUTOLOGY[%d]: %s\n", level, a == MAYBE_ ? "MAYBE" : result ? "TRUE" : "FALSE");
    }
    return result;
}
