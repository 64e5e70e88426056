// Complement, simultaneous simplification and complement, and
// simplification of covers by recursive splitting; complement of unate
// covers on their compact matrix form.
#include <cstdio>

#include "logic/espresso/cofactor.h"
#include "logic/espresso/contain.h"
#include "logic/espresso/pla.h"
#include "logic/espresso/settings.h"

namespace {
int compl_level = 0, simpcomp_level = 0, simplify_level = 0;

// A call that ends in the middle of a recursion leaves its trace levels behind.
void reset_levels() { compl_level = simpcomp_level = simplify_level = 0; }
struct Register_reset {
    // Constructing the static object hooks reset_levels() into the minimizer's release, so no
    // caller has to clear the levels.
    Register_reset() { minimizer_at_release(reset_levels); }
} register_reset;

inline bool debug_compl() { return (esp_settings.debug & DBG_COMPL) != 0; }

// Cofactor OR every cube of T.
set list_ceiling(cube_pointer_list T, set r) {
    // A part still 0 in r is in no cube and not in the cofactor, so the callers can factor it out
    // without splitting.
    bits_copy(r, T[0]);
    for (set* p = pointer_list_first(T); *p; p++) bits_or(r, r, *p);
    return r;
}

// A cube p of T with p OR cofactor full.
bool has_full_row(cube_pointer_list T) {
    for (set* p = pointer_list_first(T); *p; p++)
        if (matrix_full_row(*p, T[0])) return true;
    return false;
}

// Whether the minimal sets meeting every set of A are certainly more than
// the limit. A set whose elements lie in no other set puts any one of them
// into a minimal transversal whatever the other sets take, so there are at
// least as many as the product of those sets' sizes (none when a set is
// empty).
bool Transversals_pass_limit(const cube_family* A, long long limit) {
    // With sets {0,1}, {2,3,4} and {4,5}, element 4 lies in two of them, so only {0,1} stands
    // alone and the product is 2.
    int* counts = family_column_counts(A);
    long long product = 1;
    bool empty = false;
    FAMILY_FOREACH(A, p) {
        int n = bits_count(p);
        if (n == 0) {
            empty = true;
            break;
        }
        bool alone = true;
        for (int i = 1; i <= set_word_count(p) && alone; i++)
            for (set_word x = p[i]; x && alone; x &= x - 1)
                if (counts[((i - 1) << 5) + __builtin_ctz(x)] != 1) alone = false;
        // No more factors are taken once the limit is passed, which keeps the product from
        // overflowing.
        if (alone && product <= limit) product *= n;
    }
    minimizer_free(counts);
    return !empty && product > limit;
}

cube_family* single_cube_cover(const set_word* c) {
    cube_family* R = family_new(1, cube_layout.size);
    family_add_set(R, c);
    return R;
}

// 1 gives 0 and 1000 gives 9; 0 is caught first because __builtin_clz is undefined for it.
int highest_bit(int n) { return n ? 31 - __builtin_clz(unsigned(n)) : -1; }

// Lifts the active cubes of A against the cubes of B: a cube whose
// variable-v parts, replaced by those of bcube, fit inside a cube of B
// gains bcube's parts of v.
void complement_lift(cube_family* A, cube_family* B, const set_word* bcube, int v) {
    const set_word* mask = cube_layout.var_part_mask[v];
    set lift = cube_layout.scratch_cubes[4], parts = cube_layout.scratch_cubes[5];
    bits_and(parts, bcube, mask);
    FAMILY_FOREACH(A, a) {
        if (!set_has_flag(a, ACTIVE)) continue;
        // If b already covers a's image on the other side of the split, a may reach across. With x
        // as the binary v, a = x'y and b = xy give lift = xy, which fits in b, and a becomes y.
        bits_diff(lift, a, mask);
        bits_or(lift, lift, parts);
        FAMILY_FOREACH(B, b) {
            if (bits_implies(lift, b)) {
                bits_or(a, a, parts);
                break;
            }
        }
    }
}

// Lifts the active cubes of A as far as they stay disjoint from the ON-set.
void complement_lift_onset(cube_family* A, cube_family* T, const set_word* bcube, int v) {
    const set_word* mask = cube_layout.var_part_mask[v];
    set lift = cube_layout.scratch_cubes[4], parts = cube_layout.scratch_cubes[5];
    bits_and(parts, bcube, mask);
    FAMILY_FOREACH(A, a) {
        if (!set_has_flag(a, ACTIVE)) continue;
        // Here a keeps its own parts of v, so the whole widened cube is tested. If it meets no
        // cube of the ON-set it still lies inside the complement.
        bits_or(lift, a, parts);
        bool meets = false;
        FAMILY_FOREACH(T, t) {
            if (cube_distance_zero(lift, t)) {
                meets = true;
                break;
            }
        }
        if (!meets) bits_or(a, a, parts);  // keeps a's flags (ACTIVE)
    }
}

// Merges cubes of the two sorted lists that agree outside variable v.
void complement_d1merge(set* left, set* right) {
    // Walks both lists like a merge, so they must be sorted by distance1_order. On a match only
    // right moves on, which lets one left cube take in several equal right ones; the OR changes
    // left only within v, so its place in the order holds.
    while (*left && *right) {
        int c = distance1_order(*left, *right);
        if (c < 0) {
            left++;
        } else if (c > 0) {
            right++;
        } else {
            bits_or(*left, *left, *right);
            set_clear_flag(*right, ACTIVE);
            right++;
        }
    }
}

}  // namespace

// Cuts each half back to its side of the split, fuses cubes that agree outside v, lifts the rest
// across the split and joins what is left. The cut comes first because each half was computed with
// the other side's parts of v counted as present. cl and cr stay the caller's.
cube_family* compl_merge(cube_pointer_list T, cube_family* L, cube_family* R, set cl, set cr, int v, int mode) {
    if (debug_compl()) {
        printf("compl_merge: left %d, right %d\n", L->count, R->count);
        printf("%s (cl)\n%s (cr)\nLeft is\n", cube_chars(cl), cube_chars_short(cr));
        print_cover_counts(L);
        printf("Right is\n");
        print_cover_counts(R);
    }
    // Halves of 2000 and 1500 cubes give 10 + 10 and pass; 2048 and 1024 give 11 + 10 and end the
    // call before any pairwise work.
    if (highest_bit(L->count) + highest_bit(R->count) > MERGE_EXPONENT_LIMIT) minimizer_abort(2);

    FAMILY_FOREACH(L, p) {
        bits_and(p, p, cl);
        set_add_flag(p, ACTIVE);
    }
    FAMILY_FOREACH(R, p) {
        bits_and(p, p, cr);
        set_add_flag(p, ACTIVE);
    }

    // distance1_order is handed only two sets, so the mask of v has to reach it through this
    // shared scratch cube before the sorts.
    bits_copy(cube_layout.scratch_cubes[0], cube_layout.var_part_mask[v]);
    set* l1 = family_to_pointer_list(L);
    set* r1 = family_to_pointer_list(R);
    sort_set_list(l1, L->count, distance1_order);
    sort_set_list(r1, R->count, distance1_order);
    complement_d1merge(l1, r1);
    minimizer_free(l1);
    minimizer_free(r1);

    if (mode == 0) {
        complement_lift(L, R, cr, v);
        complement_lift(R, L, cl, v);
    } else {
        cube_family* onset = pointer_list_to_cover(T);
        complement_lift_onset(L, onset, cr, v);
        complement_lift_onset(R, onset, cl, v);
        family_free(onset);
    }

    cube_family* result = family_new(L->count + R->count, cube_layout.size);
    FAMILY_FOREACH(L, p) family_add_set(result, p);
    // Merging takes ACTIVE from right cubes only, so L is copied whole and R is filtered.
    FAMILY_FOREACH(R, p) if (set_has_flag(p, ACTIVE)) family_add_set(result, p);
    if (debug_compl()) {
        printf("Result %d\n", result->count);
        if (esp_settings.verbose_debug) print_cover_counts(result);
    }
    family_free(L);
    family_free(R);
    return result;
}

namespace {
enum Special { DECIDED, UNDECIDED };

// The easy cases of complement; *result holds the answer when decided.
Special complement_special_cases(cube_pointer_list T, cube_family** result) {
    // Each decided case uses up T, by freeing it or passing it on. When undecided, T is still the
    // caller's and column_census is filled for it, as binate_split_select() needs.
    int n = pointer_list_count(T);
    if (n == 0) {
        *result = single_cube_cover(cube_layout.full_cube);
        free_pointer_list(T);
        return DECIDED;
    }
    if (n == 1) {
        bits_or(T[0], T[0], pointer_list_first(T)[0]);
        *result = complement_cube(T[0]);
        free_pointer_list(T);
        return DECIDED;
    }
    if (has_full_row(T)) {
        *result = family_new(0, cube_layout.size);
        free_pointer_list(T);
        return DECIDED;
    }
    set ceil = list_ceiling(T, cube_layout.scratch_cubes[0]);
    // Some part is in no cube. The complement is then everything outside the ceiling plus the
    // complement of the list with those parts ignored: if all cubes need a = 1, that is a' plus
    // the complement of the rest.
    if (!bits_equal(ceil, cube_layout.full_cube)) {
        // Saved because the recursive call writes to the scratch cubes again.
        set keep = cube_save(ceil);
        bits_diff(cube_layout.scratch_cubes[1], cube_layout.full_cube, keep);
        // Adding the missing parts to the cofactor makes the ceiling full in the recursive call,
        // so it does not enter this case again for the same list.
        bits_or(T[0], T[0], cube_layout.scratch_cubes[1]);
        cube_family* rest = complement(T);
        *result = sf_append(rest, complement_cube(keep));
        bits_free(keep);
        return DECIDED;
    }
    column_counts(T);
    // The ceiling is full here, so every part of the one active variable is in some cube, and the
    // cubes are full in all other variables. Together they cover everything; without the ceiling
    // test before it this would not follow.
    if (column_census.active_var_total == 1) {
        *result = family_new(0, cube_layout.size);
        free_pointer_list(T);
        return DECIDED;
    }
    // Each active variable has one active part, so the list is unate. Both map steps read the part
    // counts of T, so no other list may be counted between them.
    if (column_census.unate_var_total == column_census.active_var_total) {
        *result = unate_map_to_cover(complement_unate_cover(cover_to_unate_map(T)));
        free_pointer_list(T);
        return DECIDED;
    }
    return UNDECIDED;
}

// Two cubes telling how the split variable divides.
struct Split_cubes {
    set cl, cr;
    Split_cubes() : cl(cube_new()), cr(cube_new()) {}
    void release() {
        bits_free(cl);
        bits_free(cr);
    }
};
}  // namespace

// Gives one cube for each variable in which q is not full: full elsewhere, and in that variable
// just the parts q lacks. For q = a b' that makes a' and b. The cubes may overlap, and a full q
// gives an empty cover.
cube_family* complement_cube(const set_word* q) {
    Cube_layout& Lay = cube_layout;
    cube_family* R = family_new(Lay.num_vars, Lay.size);
    set c = Lay.scratch_cubes[7];
    for (int v = 0; v < Lay.num_vars; v++) {
        const set_word* m = Lay.var_part_mask[v];
        bool full = true;
        for (int w = Lay.word_first[v]; w <= Lay.word_last[v]; w++)
            if ((q[w] & m[w]) != m[w]) full = false;
        if (full) continue;
        bits_diff(c, Lay.full_cube, m);
        for (int w = Lay.word_first[v]; w <= Lay.word_last[v]; w++) c[w] |= m[w] & ~q[w];
        family_add_set(R, c);
    }
    return R;
}

cube_family* complement(cube_pointer_list T) {
    int level = compl_level;
    if (debug_compl()) {
        pointer_list_trace(T, "COMPLEMENT", level);
        compl_level++;
    }
    cube_family* result;
    if (complement_special_cases(T, &result) == UNDECIDED) {
        Split_cubes s;
        int v = binate_split_select(T, s.cl, s.cr, DBG_COMPL);
        // plain_cofactor() builds new lists and leaves T whole, since T is still needed for the
        // count and the merge; the recursive calls use up only their own lists.
        cube_family* L = complement(plain_cofactor(T, s.cl, v));
        cube_family* R = complement(plain_cofactor(T, s.cr, v));
        int n = pointer_list_count(T);
        // Estimates the cheaper way to lift: mode 0 compares left with right cubes, mode 1
        // compares both with the n cubes of T. For halves of 10 and 10, n = 4 gives 100 > 80 and
        // so mode 1; n = 5 gives 100 against 100 and so mode 0.
        int mode = (long long)L->count * R->count > (long long)(L->count + R->count) * n ? 1 : 0;
        result = compl_merge(T, L, R, s.cl, s.cr, v, mode);
        s.release();
        free_pointer_list(T);
    }
    if (debug_compl()) {
        compl_level = level;
        trace_cover(result, "exit COMPLEMENT", level);
    }
    return result;
}

// Carries a simplified cover and its complement up the recursion together, so one series of splits
// serves both. T is used up, and the caller owns both results.
void simpcomp(cube_pointer_list T, cube_family** Fnew, cube_family** Fbar) {
    int level = simpcomp_level;
    if (debug_compl()) {
        pointer_list_trace(T, "SIMPCOMP", level);
        simpcomp_level++;
    }
    int n = pointer_list_count(T);
    cube_family *fnew, *fbar;
    if (n == 0) {
        fnew = family_new(0, cube_layout.size);
        fbar = single_cube_cover(cube_layout.full_cube);
        free_pointer_list(T);
    } else if (has_full_row(T)) {
        fnew = single_cube_cover(cube_layout.full_cube);
        fbar = family_new(0, cube_layout.size);
        free_pointer_list(T);
    } else if (n == 1) {
        bits_or(T[0], T[0], pointer_list_first(T)[0]);
        fnew = single_cube_cover(T[0]);
        fbar = complement_cube(T[0]);
        free_pointer_list(T);
    } else {
        set ceil = list_ceiling(T, cube_layout.scratch_cubes[0]);
        if (!bits_equal(ceil, cube_layout.full_cube)) {
            set keep = cube_save(ceil);
            bits_diff(cube_layout.scratch_cubes[1], cube_layout.full_cube, keep);
            bits_or(T[0], T[0], cube_layout.scratch_cubes[1]);
            simpcomp(T, &fnew, &fbar);
            // The recursion counted the missing parts as present, so the cover is cut back to the
            // ceiling, and the space outside it goes to the complement.
            FAMILY_FOREACH(fnew, p) bits_and(p, p, keep);
            fbar = sf_append(fbar, complement_cube(keep));
            bits_free(keep);
        } else {
            column_counts(T);
            if (column_census.active_var_total == 1) {
                fnew = single_cube_cover(cube_layout.full_cube);
                fbar = family_new(0, cube_layout.size);
                free_pointer_list(T);
            } else if (column_census.unate_var_total == column_census.active_var_total) {
                fnew = family_drop_contained(pointer_list_to_cover(T));
                fbar = unate_map_to_cover(complement_unate_cover(cover_to_unate_map(T)));
                free_pointer_list(T);
            } else {
                Split_cubes s;
                int v = binate_split_select(T, s.cl, s.cr, DBG_COMPL);
                cube_family *Lnew, *Lbar, *Rnew, *Rbar;
                simpcomp(plain_cofactor(T, s.cl, v), &Lnew, &Lbar);
                simpcomp(plain_cofactor(T, s.cr, v), &Rnew, &Rbar);
                // Mode 1 keeps cubes off the ON-set, which cannot suit a cover of the ON-set
                // itself, so this merge uses mode 0.
                fnew = compl_merge(T, Lnew, Rnew, s.cl, s.cr, v, 0);
                fbar = compl_merge(T, Lbar, Rbar, s.cl, s.cr, v, 0);
                // Splitting can break cubes up; when more than the n given come back, the list
                // itself is the smaller cover.
                if (fnew->count > n) {
                    family_free(fnew);
                    fnew = pointer_list_to_cover(T);
                }
                s.release();
                free_pointer_list(T);
            }
        }
    }
    if (debug_compl()) {
        trace_cover(fnew, "exit SIMPCOMP (new)", level);
        trace_cover(fbar, "exit SIMPCOMP (compl)", level);
        simpcomp_level = level;
    }
    *Fnew = fnew;
    *Fbar = fbar;
}

// Takes the same path as simpcomp() without building the complement. Each branch uses up T, by
// freeing it or by recursing on it.
cube_family* simplify(cube_pointer_list T) {
    int level = simplify_level;
    if (debug_compl()) {
        pointer_list_trace(T, "SIMPLIFY", level);
        simplify_level++;
    }
    int n = pointer_list_count(T);
    cube_family* result;
    if (n == 0) {
        result = family_new(0, cube_layout.size);
        free_pointer_list(T);
    } else if (has_full_row(T)) {
        result = single_cube_cover(cube_layout.full_cube);
        free_pointer_list(T);
    } else if (n == 1) {
        result = single_cube_cover(bits_or(cube_layout.scratch_cubes[1], pointer_list_first(T)[0], T[0]));
        free_pointer_list(T);
    } else {
        set ceil = list_ceiling(T, cube_layout.scratch_cubes[0]);
        if (!bits_equal(ceil, cube_layout.full_cube)) {
            set keep = cube_save(ceil);
            bits_diff(cube_layout.scratch_cubes[1], cube_layout.full_cube, keep);
            bits_or(T[0], T[0], cube_layout.scratch_cubes[1]);
            result = simplify(T);
            FAMILY_FOREACH(result, p) bits_and(p, p, keep);
            bits_free(keep);
        } else {
            column_counts(T);
            if (column_census.active_var_total == 1) {
                result = single_cube_cover(cube_layout.full_cube);
                free_pointer_list(T);
            } else if (column_census.unate_var_total == column_census.active_var_total) {
                result = family_drop_contained(pointer_list_to_cover(T));
                free_pointer_list(T);
            } else {
                Split_cubes s;
                int v = binate_split_select(T, s.cl, s.cr, DBG_COMPL);
                cube_family* L = simplify(plain_cofactor(T, s.cl, v));
                cube_family* R = simplify(plain_cofactor(T, s.cr, v));
                result = compl_merge(T, L, R, s.cl, s.cr, v, 0);
                if (result->count > n) {
                    family_free(result);
                    result = pointer_list_to_cover(T);
                }
                s.release();
                free_pointer_list(T);
            }
        }
    }
    if (debug_compl()) {
        trace_cover(result, "exit SIMPLIFY", level);
        simplify_level = level;
    }
    return result;
}

// ---- unate complement ------------------------------------------------------

cube_family* cover_to_unate_map(cube_pointer_list T) {
    // Makes one row per cube and one column per part that some cube lacks; a set bit says the cube
    // lacks that part. The cubes ab and ac give columns for a, b and c and the rows {0,1} and
    // {0,2}.
    Cube_layout& L = cube_layout;
    const int* zeros = column_census.part_zero_counts;
    int columns = 0;
    for (int i = 0; i < L.size; i++)
        if (zeros[i] > 0) columns++;
    // Each active variable of a unate list has exactly one column.
    if (columns > column_census.unate_var_total) {
        fflush(stdout);
        fprintf(stderr, "Assertion failed: file %s, line %d\n", "unate", 29);
        minimizer_abort(1);
    }
    cube_family* A = family_new(pointer_list_count(T), columns);
    for (set* pp = pointer_list_first(T); *pp; pp++) {
        set q = bits_clear(family_set(A, A->count++), columns);
        int col = 0;
        for (int i = 0; i < L.size; i++) {
            if (zeros[i] <= 0) continue;
            // The cofactor need not be looked at: a part in it has a zero count of 0 and so no
            // column.
            if (!set_has_element(*pp, i)) set_insert(q, col);
            col++;
        }
    }
    return A;
}

cube_family* unate_map_to_cover(cube_family* A) {
    Cube_layout& L = cube_layout;
    const int* zeros = column_census.part_zero_counts;
    // Column -> variable of the part it stands for.
    int* column_var = minimizer_new_array<int>(size_t(L.size) + 1);
    int columns = 0;
    // Numbers the columns in the same rising part order as cover_to_unate_map(); the two have to
    // agree.
    for (int v = 0; v < L.num_vars; v++)
        for (int i = L.part_first[v]; i <= L.part_last[v]; i++)
            if (zeros[i] > 0) column_var[columns++] = v;
    cube_family* R = family_new(A->count, L.size);
    FAMILY_FOREACH(A, p) {
        // Starts from the full cube and, for each column in the set, takes away the variable's
        // parts that have no zeros. For a binary variable with zeros only in part 0, that removes
        // part 1 and leaves part 0, the opposite of what the cubes ask for.
        set c = bits_copy(family_set(R, R->count++), L.full_cube);
        for (int j = 0; j < columns && j < A->sf_size; j++) {
            if (!set_has_element(p, j)) continue;
            int v = column_var[j];
            for (int i = L.part_first[v]; i <= L.part_last[v]; i++)
                if (zeros[i] == 0) set_remove(c, i);
        }
    }
    minimizer_free(column_var);
    family_free(A);
    return R;
}

cube_family* complement_unate_cover(cube_family* A) {
    // The recursion picks its branches by these sizes and lowers them as it removes elements.
    FAMILY_FOREACH(A, p) set_put_number(p, bits_count(p));
    // The containment filter below refuses more sets than its limit: a family
    // certain to give more ends here, before the recursion copies it once per
    // level (cubic memory for a wide OR of unrelated products).
    if (Transversals_pass_limit(A, CONTAINMENT_LIMIT)) minimizer_abort(2);
    // The two branches of the recursion are solved apart, so a set from one can contain a set from
    // the other; such sets are dropped here.
    return family_drop_containing(complement_unate_family(A));
}

// Copies the rows still to be met once j is chosen; A stays whole for the branch without j.
cube_family* covered_weight(const cube_family* A, int j) {
    cube_family* R = family_new(A->count, A->sf_size);
    FAMILY_FOREACH(A, p) if (!set_has_element(p, j)) family_add_set(R, p);
    return R;
}

cube_family* covered_weight_many(const cube_family* A, const set_word* s) {
    cube_family* R = family_new(A->count, A->sf_size);
    FAMILY_FOREACH(A, p) if (bits_disjoint(p, s)) family_add_set(R, p);
    return R;
}

int abs_select_restricted(const cube_family* A, const set_word* r) {
    int* weight = family_column_counts_restricted(A, r);
    // A tie keeps the lowest column, and a column of weight 0 cannot win.
    int best = -1, best_weight = 0;
    for (int i = 0; i < A->sf_size; i++)
        if (set_has_element(r, i) && weight[i] > best_weight) {
            best = i;
            best_weight = weight[i];
        }
    minimizer_free(weight);
    if (best == -1) minimizer_fatal("abs_select_restricted: should not have best_var == -1");
    return best;
}

// Finds sets that meet every row of A, and uses up A. For rows {0,1} and {0,2}, branching on 0
// gives {0} when it is chosen, as no rows remain; without it the rows shrink to {1} and {2}, which
// force {1,2}.
cube_family* complement_unate_family(cube_family* A) {
    cube_family* R;
    // Nothing is left to meet, so the one answer is the empty set, to which the calling levels add
    // their chosen elements.
    if (A->count == 0) {
        R = family_new(1, A->sf_size);
        bits_clear(family_set(R, 0), A->sf_size);
        R->count = 1;
        family_free(A);
    } else if (A->count == 1) {
        // Any one element meets the single row; an empty row gives no sets.
        set p = family_set(A, 0);
        R = family_new(bits_count(p), A->sf_size);
        for (int j = 0; j < A->sf_size; j++) {
            if (!set_has_element(p, j)) continue;
            set q = bits_clear(family_set(R, R->count++), A->sf_size);
            set_insert(q, j);
        }
        family_free(A);
    } else {
        int m = A->sf_size + 1;
        FAMILY_FOREACH(A, p) if (set_number(p) < m) m = set_number(p);
        set restrict_set = bits_new(A->sf_size);
        FAMILY_FOREACH(A, p) if (set_number(p) == m) bits_or(restrict_set, restrict_set, p);
        // An empty row cannot be met, so there is no answer.
        if (m == 0) {
            R = family_new(0, A->sf_size);
            family_free(A);
        } else if (m == 1) {
            // Rows of one element force that element. Rows holding a forced element are met
            // already, so only the others are solved, and the forced elements are added to each
            // result.
            R = complement_unate_family(covered_weight_many(A, restrict_set));
            FAMILY_FOREACH(R, p) bits_or(p, p, restrict_set);
            family_free(A);
        } else {
            int j = abs_select_restricted(A, restrict_set);
            // Must come before the rows are changed below, as it selects those that lack j.
            R = complement_unate_family(covered_weight(A, j));
            FAMILY_FOREACH(R, p) set_insert(p, j);
            FAMILY_FOREACH(A, p) {
                if (set_has_element(p, j)) {
                    set_remove(p, j);
                    // Every row has at least 2 elements in this branch, so removing j leaves none
                    // of them empty.
                    set_put_number(p, set_number(p) - 1);
                }
            }
            // Hands A itself to the call, which frees it, so this branch has no free of its own.
            R = sf_append(R, complement_unate_family(A));
        }
        bits_free(restrict_set);
    }
    // Checked at each level, so a family that grows too large ends the call before the outer
    // levels build on it.
    if (R->count > UNATE_FAMILY_LIMIT) minimizer_abort(2);
    return R;
}
