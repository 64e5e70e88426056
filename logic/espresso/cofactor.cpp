// Cube lists, cofactors, the column count and the split choice.
#include "logic/espresso/cofactor.h"

#include <cstdio>

#include "logic/espresso/contain.h"
#include "logic/espresso/pla.h"
#include "logic/espresso/settings.h"

namespace {
// A list with room for n cubes; the caller fills slots 2.. and ends them.
cube_pointer_list new_list(int n, const set_word* cof) {
    // Slot 0 holds the cofactor, slot 1 the end address, slots 2 on the cubes, and the last one a
    // null: n + 3 in all.
    cube_pointer_list T = minimizer_new_array<set>(size_t(n) + 3);
    T[0] = cof ? bits_save(cof) : cube_new();
    return T;
}
void end_list(cube_pointer_list T, set* end) {
    *end++ = nullptr;
    // end has just passed the null: with 4 cubes the null sits in slot 6 and T[1] is the address
    // of slot 7, 3 more than the cube count.
    T[1] = reinterpret_cast<set>(end);
}
// Stores pointers to A's own sets, so the family must outlive the list. Returning the next free
// slot lets calls be chained.
set* add_family(set* out, const cube_family* A) {
    FAMILY_FOREACH(A, p)* out++ = p;
    return out;
}
}  // namespace

cube_pointer_list make_pointer_list(const cube_family* A) {
    cube_pointer_list T = new_list(A->count, nullptr);
    end_list(T, add_family(T + 2, A));
    return T;
}

cube_pointer_list make_pointer_list_pair(const cube_family* A, const cube_family* B) {
    cube_pointer_list T = new_list(A->count + B->count, nullptr);
    end_list(T, add_family(add_family(T + 2, A), B));
    return T;
}

cube_pointer_list make_pointer_list_triple(const cube_family* A, const cube_family* B, const cube_family* C) {
    cube_pointer_list T = new_list(A->count + B->count + C->count, nullptr);
    end_list(T, add_family(add_family(add_family(T + 2, A), B), C));
    return T;
}

cube_family* pointer_list_to_cover(cube_pointer_list T) {
    cube_family* R = family_new(pointer_list_count(T), cube_layout.size);
    set cof = T[0];
    for (set* p = pointer_list_first(T); *p; p++) {
        // A fresh slot holds no flags yet; the OR keeps the slot's own flag bits.
        set r = family_set(R, R->count++);
        r[0] = 0;
        bits_or(r, *p, cof);
    }
    return R;
}

// Only T1's cofactor is carried over; T2's is not read, so both lists have to be under the same
// one.
cube_pointer_list join_pointer_lists(cube_pointer_list T1, cube_pointer_list T2) {
    cube_pointer_list T = new_list(pointer_list_count(T1) + pointer_list_count(T2), T1[0]);
    set* out = T + 2;
    for (set* p = pointer_list_first(T1); *p; p++) *out++ = *p;
    for (set* p = pointer_list_first(T2); *p; p++) *out++ = *p;
    end_list(T, out);
    return T;
}

void collect_relatively_essential(cube_pointer_list T1, cube_pointer_list T2, cube_pointer_list R) {
    bits_copy(R[0], T1[0]);
    set* out = R + 2;
    for (set* p = pointer_list_first(T1); *p; p++)
        if (set_has_flag(*p, REL_ESSENTIAL)) *out++ = *p;
    for (set* p = pointer_list_first(T2); *p; p++) *out++ = *p;
    end_list(R, out);
}

// Parts that c lacks join the cofactor, where they count as present in every cube. Cubes that do
// not meet c are dropped, and so is c itself, matched by address, so that a cube can be tested
// against the others. T is left intact.
cube_pointer_list cofactor(cube_pointer_list T, const set_word* c) {
    cube_pointer_list R = new_list(pointer_list_count(T), nullptr);
    set cof = R[0];
    bits_diff(cof, cube_layout.full_cube, c);
    bits_or(cof, cof, T[0]);
    set* out = R + 2;
    for (set* p = pointer_list_first(T); *p; p++)
        if (*p != c && cube_distance_zero(*p, c)) *out++ = *p;
    end_list(R, out);
    return R;
}

// Meant for a c that is full outside v, as the split cubes are, so only v's words need testing. A
// cube with parts of v in both halves goes into both lists.
cube_pointer_list plain_cofactor(cube_pointer_list T, const set_word* c, int v) {
    cube_pointer_list R = new_list(pointer_list_count(T), nullptr);
    set cof = R[0];
    bits_diff(cof, cube_layout.full_cube, c);
    bits_or(cof, cof, T[0]);
    const set_word* m = cube_layout.var_part_mask[v];
    int w0 = cube_layout.word_first[v], w1 = cube_layout.word_last[v];
    set* out = R + 2;
    for (set* p = pointer_list_first(T); *p; p++) {
        if (*p == c) continue;
        for (int w = w0; w <= w1; w++)
            if ((*p)[w] & c[w] & m[w]) {
                *out++ = *p;
                break;
            }
    }
    end_list(R, out);
    return R;
}

// Counts for each part the cubes that lack it, then sums up by variable and picks the one to split
// on. The results stay in the shared column_census until the next call, so callers must use them
// before recursing.
void column_counts(cube_pointer_list T) {
    Cube_layout& L = cube_layout;
    Column_census& C = column_census;
    for (int i = 0; i < L.size; i++) C.part_zero_counts[i] = 0;
    const set_word *full = L.full_cube, *cof = T[0];
    int n = set_word_count(full);
    for (set* pp = pointer_list_first(T); *pp; pp++) {
        const set_word* p = *pp;
        for (int i = 1; i <= n; i++) {
            set_word x = full[i] & ~(p[i] | cof[i]);
            while (x) {
                int b = __builtin_ctz(x);
                // Word 2, bit 3 is part 35, because the parts start at word 1.
                C.part_zero_counts[((i - 1) << 5) + b]++;
                x &= x - 1;
            }
        }
    }
    C.active_var_total = C.unate_var_total = 0;
    C.best = -1;
    int best_active = 0, best_zeros = 0, best_balance = 32000;
    for (int v = 0; v < L.num_vars; v++) {
        int zeros, active, balance;
        if (v < L.num_binary_vars) {
            int z0 = C.part_zero_counts[L.part_first[v]], z1 = C.part_zero_counts[L.part_first[v] + 1];
            zeros = z0 + z1;
            active = (z0 > 0) + (z1 > 0);
            balance = z0 > z1 ? z0 : z1;
        } else {
            zeros = active = 0;
            for (int i = L.part_first[v]; i <= L.part_last[v]; i++) {
                zeros += C.part_zero_counts[i];
                active += C.part_zero_counts[i] > 0;
            }
            balance = active;
        }
        C.var_zero_counts[v] = zeros;
        C.active_part_counts[v] = active;
        C.unate_flags[v] = active == 1;
        if (active > 0) C.active_var_total++;
        if (active == 1) C.unate_var_total++;
        // Most active parts win, then most zeros, then the lowest balance; a full tie keeps the
        // earlier variable. Zero counts 3 and 1 against 2 and 2 tie on 2 active parts and 4 zeros,
        // and the second wins with balance 2 against 3.
        if (active > best_active || (active == best_active && zeros > best_zeros) ||
            (active == best_active && zeros == best_zeros && balance < best_balance)) {
            C.best = v;
            best_active = active;
            best_zeros = zeros;
            best_balance = balance;
        }
    }
}

int binate_split_select(cube_pointer_list T, set cl, set cr, int trace_flag) {
    // Set by the last column_counts() call, which must have been made for this T.
    int v = column_census.best;
    const set_word *mask = cube_layout.var_part_mask[v], *cof = T[0];
    bits_diff(cl, cube_layout.full_cube, mask);
    bits_copy(cr, cl);
    int first = cube_layout.part_first[v], last = cube_layout.part_last[v];
    int k = 0;
    for (int i = first; i <= last; i++)
        if (!set_has_element(cof, i)) k++;
    // With 5 free parts cl gets the first 2 and cr the other 3; a binary variable with both parts
    // free gives one to each.
    int half = k / 2, seen = 0;
    for (int i = first; i <= last; i++) {
        if (set_has_element(cof, i)) continue;
        set_insert(seen++ < half ? cl : cr, i);
    }
    if (esp_settings.debug & trace_flag) {
        printf("BINATE_SPLIT_SELECT: split against %d\n", v);
        if (esp_settings.verbose_debug) {
            printf("cl=%s\n", cube_chars(cl));
            printf("cr=%s\n", cube_chars(cr));
        }
    }
    return v;
}

// c is covered when the other cubes, seen within c, fill all of it. tautology() uses up the
// cofactor list, while T stays.
int cube_covered_by(cube_pointer_list T, const set_word* c) { return tautology(cofactor(T, c)); }

int pointer_list_partition(cube_pointer_list T, cube_pointer_list* A, cube_pointer_list* B, int trace) {
    int n = pointer_list_count(T);
    set* first = pointer_list_first(T);
    if (n == 0) return 0;
    for (set* p = first; *p; p++) set_clear_flag(*p, COVERED);
    // A copy, because it is narrowed below while the first cube must keep its parts.
    set seed = cube_save(first[0]);
    set_add_flag(first[0], COVERED);
    int d = 1;
    // Each cube taken in narrows seed and can tie it to a cube passed over earlier, so the passes
    // go on until one adds nothing.
    for (bool added = true; added;) {
        added = false;
        for (set* p = first; *p; p++) {
            if (set_has_flag(*p, COVERED)) continue;
            if (cubes_common_active(seed, *p, T[0])) {
                bits_and(seed, seed, *p);
                set_add_flag(*p, COVERED);
                d++;
                added = true;
            }
        }
    }
    bits_free(seed);
    if (trace) printf("COMPONENT_REDUCTION: split into %d %d\n", d, n - d);
    // One component holds everything, so A and B stay unset; otherwise the result is the size of
    // B, which is above 0.
    if (d == n) return 0;
    cube_pointer_list a = new_list(d, T[0]), b = new_list(n - d, T[0]);
    set *oa = a + 2, *ob = b + 2;
    for (set* p = first; *p; p++) {
        if (set_has_flag(*p, COVERED))
            *oa++ = *p;
        else
            *ob++ = *p;
    }
    end_list(a, oa);
    end_list(b, ob);
    *A = a;
    *B = b;
    return n - d;
}
