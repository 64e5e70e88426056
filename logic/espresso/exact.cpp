// Exact minimization: all primes by consensus over the cofactor recursion,
// the prime covering table and its minimum cover; the enumeration of all
// minimal coverings of a unate table.
#include "logic/espresso/minimize.h"
#include "logic/espresso/settings.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

// True when the cube holds no part of some variable.
bool empty_in_some_variable(const set_word* c) {
    for (int v = 0; v < cube_layout.num_vars; v++)
        if (bits_disjoint(c, cube_layout.var_part_mask[v])) return true;
    return false;
}

cube_family* single_cube_family(const set_word* c) {
    cube_family* R = family_new(1, cube_layout.size);
    family_add_set(R, c);
    return R;
}

// Returns the primes of the cover in T as a new family. T[0] is the cofactor cube, and the cubes
// follow up to a null pointer. The simple cases are tried first, and the later ones rely on the
// earlier having failed. T stays with the caller, though its cofactor cube may be widened here.
cube_family* primes_rec(cube_pointer_list T) {
    set cof = T[0];
    int n = pointer_list_count(T);
    if (n == 0) return family_new(0, cube_layout.size);
    if (n == 1) {
        // A lone cube is its own only prime. The parts in cof were removed by earlier cofactoring,
        // so they are put back.
        set t = bits_or(cube_new(), *pointer_list_first(T), cof);
        t[0] &= SET_WORDS_MASK;
        cube_family* R = single_cube_family(t);
        bits_free(t);
        return R;
    }
    // One cube that fills the space together with cof makes the function true everywhere, which
    // leaves the full cube as the only prime.
    for (set* pp = pointer_list_first(T); *pp; pp++)
        if (matrix_full_row(*pp, cof)) return single_cube_family(cube_layout.full_cube);
    set ceiling = cube_save(cof);
    // Parts outside ceiling occur in no cube. They are added to cof so that the recursion ignores
    // them, then cut from each prime returned. The nested call finds a full ceiling, so this
    // branch does not repeat for the same list.
    for (set* pp = pointer_list_first(T); *pp; pp++) bits_or(ceiling, ceiling, *pp);
    if (!bits_equal(ceiling, cube_layout.full_cube)) {
        set notc = bits_diff(cube_new(), cube_layout.full_cube, ceiling);
        bits_or(cof, cof, notc);
        bits_free(notc);
        cube_family* R = primes_rec(T);
        FAMILY_FOREACH(R, p) bits_and(p, p, ceiling);
        bits_free(ceiling);
        return R;
    }
    bits_free(ceiling);
    // column_census is shared and describes the list counted last. Both tests must read it before
    // the recursion below, which counts other lists.
    column_counts(T);
    // Every part is covered by now, so if just one variable is still active the cubes together
    // fill the space.
    if (column_census.active_var_total == 1) return single_cube_family(cube_layout.full_cube);
    // A unate cover already contains all its primes; dropping the contained cubes leaves exactly
    // those.
    if (column_census.unate_var_total == column_census.active_var_total)
        return family_drop_contained(pointer_list_to_cover(T));

    set cl = cube_new(), cr = cube_new();
    int best = binate_split_select(T, cl, cr, DBG_COMPL);
    cube_pointer_list TL = plain_cofactor(T, cl, best);
    cube_pointer_list TR = plain_cofactor(T, cr, best);
    cube_family* Lp = primes_rec(TL);
    free_pointer_list(TL);
    cube_family* Rp = primes_rec(TR);
    free_pointer_list(TR);
    cube_family *L = family_new(Lp->count, cube_layout.size), *R = family_new(Rp->count, cube_layout.size);
    set t = cube_new();
    // The primes of each half were found without regard to the split, so they are cut back to cl
    // or cr. A cube left without parts in some variable is empty and is dropped.
    FAMILY_FOREACH(Lp, p) if (!empty_in_some_variable(bits_and(t, p, cl))) family_add_set(L, t);
    FAMILY_FOREACH(Rp, p) if (!empty_in_some_variable(bits_and(t, p, cr))) family_add_set(R, t);
    family_free(Lp);
    family_free(Rp);
    cube_family* result = family_drop_contained(sf_join(L, R));
    cube_family* temp = family_new(500, cube_layout.size);
    FAMILY_FOREACH(L, l) {
        FAMILY_FOREACH(R, r) {
            // Primes that span the split arise as a consensus of one cube from each half. For a'c
            // and ab the distance is 1, in a, and the consensus is bc. At distance two or more the
            // consensus would be empty.
            if (cube_distance_01(l, r) != 1) continue;
            consensus(t, l, r);
            t[0] &= SET_WORDS_MASK;
            family_add_set(temp, t);
            // Merging in batches of 500 removes contained cubes early and keeps temp from growing
            // with the product of the two counts.
            if (temp->count >= 500) {
                result = family_union(result, family_drop_contained(temp));
                temp = family_new(500, cube_layout.size);
            }
        }
    }
    result = family_union(result, family_drop_contained(temp));
    family_free(L);
    family_free(R);
    bits_free(t);
    bits_free(cl);
    bits_free(cr);
    return result;
}

void write_prime_listing(const cube_family* E, const cube_family* Rt, const cube_family* Rp, sparse_matrix* table) {
    const char* name = listing_base_name();
    std::ofstream primes_file, table_file;
    // An absent or empty name, or "(stdin)", sends both listings to standard output. A file that
    // can't be opened falls back the same way, each on its own.
    bool to_files = name && *name && std::string(name) != "(stdin)";
    if (to_files) {
        std::string pn = std::string(name) + ".primes", tn = std::string(name) + ".pi";
        primes_file.open(pn);
        if (!primes_file) std::fprintf(stderr, "espresso: Unable to open %s\n", pn.c_str());
        table_file.open(tn);
        if (!table_file) std::fprintf(stderr, "espresso: Unable to open %s\n", tn.c_str());
    }
    std::ostream& po = primes_file.is_open() ? static_cast<std::ostream&>(primes_file) : std::cout;
    write_layout_header(po);
    po << "# Essential primes are\n";
    FAMILY_FOREACH(E, p) po << cube_chars(p) << "\n";
    po << "# Totally redundant primes are\n";
    FAMILY_FOREACH(Rt, p) po << cube_chars(p) << "\n";
    po << "# Partially redundant primes are\n";
    FAMILY_FOREACH(Rp, p) po << cube_chars(p) << "\n";
    po.flush();
    std::ostream& to = table_file.is_open() ? static_cast<std::ostream&>(table_file) : std::cout;
    sm_foreach_row(table, r) sm_foreach_row_element(r, e) to << e->row_num << " " << e->col_num << "\n";
    to.flush();
}

}  // namespace

// Frees T, which the recursion leaves alone; the caller must not use the list afterwards.
cube_family* primes_by_consensus(cube_pointer_list T) {
    cube_family* R = primes_rec(T);
    free_pointer_list(T);
    return R;
}

// Frees F and returns a new cover; D and R are not freed here. R may be null, and the sparse
// reduction is then skipped. An exact_cover of 0 lets the covering step work heuristically, though
// the primes are still all generated.
cube_family* exact_minimize(cube_family* F, cube_family* D, cube_family* R, int exact_cover) {
    int saved_debug = esp_settings.debug;
    if (esp_settings.debug & DBG_EXACT) esp_settings.debug |= DBG_IRRED | DBG_MINCOV;
    int trace_depth = (esp_settings.debug & DBG_MINCOV) ? 4 : 0;
    int heuristic = !exact_cover;

    int64_t t = Clock_ms();
    // The primes are taken over F and D together so that they can grow into the don't-care set.
    cube_family* P = primes_by_consensus(make_pointer_list_pair(F, D));
    family_free(F);
    if (esp_settings.trace) trace_step(P, "PRIMES     ", Clock_ms() - t);

    t = Clock_ms();
    int i = 0;
    // Each prime is numbered by its position in P, because the columns chosen by the covering step
    // are used as indexes into P below. P must therefore keep its order and stay alive until the
    // cover has been read.
    FAMILY_FOREACH(P, p) set_put_number(p, i++);
    cube_family *E, *Rt, *Rp;
    irred_split_cover(P, D, &E, &Rt, &Rp);
    if (esp_settings.trace) trace_step(E, "ESSENTIALS ", Clock_ms() - t);
    t = Clock_ms();
    sparse_matrix* table = irred_derive_table(D, E, Rp);
    if (esp_settings.trace) trace_step(Rp, "PI-TABLE   ", Clock_ms() - t);

    t = Clock_ms();
    // Only the partially redundant primes compete in the table. The result is E plus the chosen
    // columns; the totally redundant primes in Rt are left out.
    matrix_row* cover = matrix_minimum_cover(table, nullptr, heuristic, trace_depth);
    if (esp_settings.trace) trace_step(P, "MINCOV     ", Clock_ms() - t);
    if (esp_settings.debug & DBG_EXACT) write_prime_listing(E, Rt, Rp, table);

    cube_family* result = family_new(100, cube_layout.size);
    FAMILY_FOREACH(E, p) family_add_set(result, p);
    sm_foreach_row_element(cover, e) family_add_set(result, family_set(P, e->col_num));
    FAMILY_FOREACH(result, p) p[0] &= SET_WORDS_MASK;
    family_free(E);
    family_free(Rt);
    family_free(Rp);
    matrix_free(table);
    matrix_row_free(cover);
    family_free(P);

    // These trace bits are off during make_sparse, and the caller's full debug setting returns
    // right after it.
    esp_settings.debug &= ~(DBG_IRRED | DBG_SHARP | DBG_MINCOV);
    if (!esp_settings.skip_make_sparse_flag && R) result = make_sparse(result, D, R);
    esp_settings.debug = saved_debug;
    return result;
}

// Collects the non-empty intersections of each cube of A with each cube of B and drops the
// contained ones. With largest_only, sizes 3, 4, 3, 4 keep just the two sets of size 4: the first
// 4 discards everything gathered so far, and the second 3 is skipped.
cube_family* intersect_unate(const cube_family* A, const cube_family* B, int largest_only) {
    cube_family* result = family_new(0, A->sf_size);
    cube_family* temp = family_new(500, A->sf_size);
    set t = bits_new(A->sf_size);
    int largest = -1;
    FAMILY_FOREACH(A, a) {
        FAMILY_FOREACH(B, b) {
            if (!bits_and_nonempty(t, a, b)) continue;
            t[0] &= SET_WORDS_MASK;
            if (largest_only) {
                int n = bits_count(t);
                if (n > largest) {
                    largest = n;
                    family_free(result);
                    family_free(temp);
                    result = family_new(0, A->sf_size);
                    temp = family_new(500, A->sf_size);
                } else if (n < largest) {
                    continue;
                }
            }
            family_add_set(temp, t);
            if (temp->count >= 500) {
                result = family_union(result, family_drop_contained(temp));
                temp = family_new(500, A->sf_size);
            }
        }
    }
    bits_free(t);
    return family_union(result, family_drop_contained(temp));
}

// Works on complements: choosing column i is stored as the full set without i, so intersecting two
// families unites their choices, and dropping contained sets drops coverings that include a
// smaller one. For rows {0,1} and {1,2} over three columns the intersections are {2}, {1}, {0,2}
// and {0}; {0,2} and {1} survive and stand for the coverings {1} and {0,2}.
cube_family* exact_cover_search(const cube_family* T) {
    if (T->count == 0) return family_new(1, T->sf_size);
    int size = T->sf_size;
    int lev = 0;
    for (int n = T->count; n; n >>= 1) lev++;
    cube_family* sorted = lexical_sort(family_save(T));
    struct entry {
        cube_family* family;
        int level;
    };
    std::vector<entry> stack;
    set full = bits_fill(bits_new(size), size);
    cube_family* start = family_new(1, size);
    family_add_set(start, full);
    stack.push_back({start, lev});
    int64_t t0 = Clock_ms();
    set t = bits_new(size);
    int row = 0;
    FAMILY_FOREACH(sorted, p) {
        row++;
        // One set per column of the row. A row without elements gives an empty family, which makes
        // every later intersection, and so the result, empty.
        cube_family* f = family_new(bits_count(p), size);
        for (int i = 0; i < size; i++) {
            if (!set_has_element(p, i)) continue;
            bits_copy(t, full);
            set_remove(t, i);
            family_add_set(f, t);
        }
        stack.push_back({f, lev});
        bool last = row == sorted->count;
        // Equal levels merge like carries in a binary counter, which keeps the two operands of
        // similar depth. With four rows lev is 3: the start merges with row 1 to level 2, row 3
        // merges twice down to level 1, and row 4, being last, merges whatever remains. Exactly
        // one entry is then left in the stack.
        while (stack.size() > 1 && (stack[stack.size() - 1].level == stack[stack.size() - 2].level || last)) {
            entry top = stack.back();
            stack.pop_back();
            entry second = stack.back();
            stack.pop_back();
            cube_family* r = intersect_unate(top.family, second.family, 0);
            int level = (top.level < second.level ? top.level : second.level) - 1;
            if ((esp_settings.debug & DBG_MINCOV) && level < 10) {
                std::printf("# EXACT_MINCOV[%d]: %4d = %4d x %4d, time = %s\n", level, r->count, top.family->count,
                            second.family->count, Time_text(Clock_ms() - t0));
                std::fflush(stdout);
            }
            family_free(top.family);
            family_free(second.family);
            stack.push_back({r, level});
        }
    }
    family_free(sorted);
    cube_family* R = stack[0].family;
    FAMILY_FOREACH(R, p) {
        // Turns the stored complements back into the chosen columns.
        bits_diff(p, full, p);
        p[0] &= SET_WORDS_MASK;
    }
    bits_free(full);
    bits_free(t);
    if (esp_settings.debug & DBG_MINCOV1) {
        std::printf("MINCOV: family of all minimal coverings is\n");
        family_print(R);
    }
    return R;
}
