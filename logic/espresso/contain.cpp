// Cube distance, orderings and containment.
#include "logic/espresso/contain.h"

#include <algorithm>
#include <cstring>

namespace {
// Tests and combines cubes held as bit sets, and thins out families of them by equality,
// containment or agreement outside a mask. A binary variable takes two adjacent bits, sixteen
// variables to a word from word 1 on; a multiple-valued one takes the bits of its part mask, which
// may span words. The drop filters and distance_merge share one path: list pointers into the
// family, sort, compact the list in place, copy the survivors to a new family, then free the
// input. The orders by size read the header number, so the counts must be stored there before
// sorting.
constexpr set_word EVEN = 0x55555555u;

// Even bit of every binary variable of word w that is empty in x.
inline set_word empty_binary_vars(set_word x, int w) {
    // Folds each pair onto its even bit, so only a 00 pair leaves a 1. For the pairs 10 01 00, x |
    // x >> 1 is 110110 and the result is 000001: the lowest variable is empty.
    set_word e = ~(x | (x >> 1)) & EVEN;
    // The last input word may hold bits that belong to no binary variable; unmasked, they would
    // count as empty variables.
    if (w == cube_layout.input_word) e &= cube_layout.input_mask;
    return e;
}

// 1 when the variable's parts of a AND b are all 0.
inline bool mv_var_empty(const set_word* a, const set_word* b, int v) {
    const set_word* m = cube_layout.var_part_mask[v];
    for (int w = cube_layout.word_first[v]; w <= cube_layout.word_last[v]; w++)
        if (a[w] & b[w] & m[w]) return false;
    return true;
}

inline int count_list(const set* list) {
    int n = 0;
    while (list[n]) n++;
    return n;
}
}  // namespace

// Tells whether p is full once the parts in cof are added. Word 0 is the header and stays out of
// the comparison.
int matrix_full_row(const set_word* p, const set_word* cof) {
    const set_word* full = cube_layout.full_cube;
    for (int i = set_word_count(full); i > 0; i--)
        if ((p[i] | cof[i]) != full[i]) return 0;
    return 1;
}

// Returns 1 when the cubes intersect, that is, when no variable is empty in a AND b, and stops at
// the first one that is.
int cube_distance_zero(const set_word* a, const set_word* b) {
    for (int w = 1; w <= cube_layout.input_word; w++)
        if (empty_binary_vars(a[w] & b[w], w)) return 0;
    for (int v = cube_layout.num_binary_vars; v < cube_layout.num_vars; v++)
        if (mv_var_empty(a, b, v)) return 0;
    return 1;
}

// Counts the variables in which a and b are disjoint, but stops at 2, so a result of 2 means two
// or more.
int cube_distance_01(const set_word* a, const set_word* b) {
    int d = 0;
    for (int w = 1; w <= cube_layout.input_word; w++) {
        set_word e = empty_binary_vars(a[w] & b[w], w);
        if (e) {
            d += set_popcount_word(e);
            if (d >= 2) return 2;
        }
    }
    for (int v = cube_layout.num_binary_vars; v < cube_layout.num_vars; v++)
        if (mv_var_empty(a, b, v) && ++d >= 2) return 2;
    return d;
}

int cube_distance(const set_word* a, const set_word* b) {
    int d = 0;
    for (int w = 1; w <= cube_layout.input_word; w++) d += set_popcount_word(empty_binary_vars(a[w] & b[w], w));
    for (int v = cube_layout.num_binary_vars; v < cube_layout.num_vars; v++)
        if (mv_var_empty(a, b, v)) d++;
    return d;
}

// Adds to x the parts of a in those variables where a and b do not meet. Bits already in x stay,
// so results for several b can be gathered in one x.
set lower_into_cover(set x, const set_word* a, const set_word* b) {
    for (int w = 1; w <= cube_layout.input_word; w++) {
        set_word e = empty_binary_vars(a[w] & b[w], w);
        // The even bit is spread over both bits of its pair, so the variable's whole part of a is
        // taken.
        x[w] |= a[w] & (e | (e << 1));
    }
    for (int v = cube_layout.num_binary_vars; v < cube_layout.num_vars; v++) {
        if (!mv_var_empty(a, b, v)) continue;
        const set_word* m = cube_layout.var_part_mask[v];
        for (int w = cube_layout.word_first[v]; w <= cube_layout.word_last[v]; w++) x[w] |= a[w] & m[w];
    }
    return x;
}

// Forms a AND b, except that a variable left empty by it gets a OR b instead. r must be neither a
// nor b, because both are read again after r has been overwritten.
set consensus(set r, const set_word* a, const set_word* b) {
    bits_and(r, a, b);
    for (int w = 1; w <= cube_layout.input_word; w++) {
        set_word e = empty_binary_vars(r[w], w);
        e |= e << 1;
        r[w] |= (a[w] | b[w]) & e;
    }
    for (int v = cube_layout.num_binary_vars; v < cube_layout.num_vars; v++) {
        const set_word* m = cube_layout.var_part_mask[v];
        int w0 = cube_layout.word_first[v], w1 = cube_layout.word_last[v];
        bool empty = true;
        for (int w = w0; w <= w1; w++)
            if (a[w] & b[w] & m[w]) empty = false;
        // Words can be shared between variables, so the bits outside m are kept as they are.
        if (empty)
            for (int w = w0; w <= w1; w++) r[w] = (r[w] & ~m[w]) | ((a[w] | b[w]) & m[w]);
    }
    return r;
}

// Returns the one variable in which a is not full, or -1 when there is none or more than one.
int cube_active_variable(const set_word* a) {
    int active = -1, n = 0;
    for (int w = 1; w <= cube_layout.input_word; w++) {
        set_word notfull = ~(a[w] & (a[w] >> 1)) & EVEN;
        if (w == cube_layout.input_word) notfull &= cube_layout.input_mask;
        if (notfull) {
            n += set_popcount_word(notfull);
            if (n > 1) return -1;
            // The early return above leaves exactly one bit set here. For w = 2 and notfull =
            // 0x40, ctz gives 6, so the variable is 16 + 3 = 19.
            active = (w - 1) * 16 + __builtin_ctz(notfull) / 2;
        }
    }
    for (int v = cube_layout.num_binary_vars; v < cube_layout.num_vars; v++) {
        const set_word* m = cube_layout.var_part_mask[v];
        for (int w = cube_layout.word_first[v]; w <= cube_layout.word_last[v]; w++) {
            if ((a[w] & m[w]) != m[w]) {
                if (++n > 1) return -1;
                active = v;
                // Without leaving the word loop, a variable with parts missing in two words would
                // be counted twice.
                break;
            }
        }
    }
    return active;
}

// Returns 1 when some variable is not full in both a and b, after the parts in cof are added to
// each.
int cubes_common_active(const set_word* a, const set_word* b, const set_word* cof) {
    for (int w = 1; w <= cube_layout.input_word; w++) {
        set_word x = a[w] | cof[w], y = b[w] | cof[w];
        set_word both = ~(x & (x >> 1)) & ~(y & (y >> 1)) & EVEN;
        if (w == cube_layout.input_word) both &= cube_layout.input_mask;
        if (both) return 1;
    }
    for (int v = cube_layout.num_binary_vars; v < cube_layout.num_vars; v++) {
        const set_word* m = cube_layout.var_part_mask[v];
        // The two flags are gathered over all words of the variable, as a and b may lack parts in
        // different words.
        bool xa = false, ya = false;
        for (int w = cube_layout.word_first[v]; w <= cube_layout.word_last[v]; w++) {
            if (((a[w] | cof[w]) & m[w]) != m[w]) xa = true;
            if (((b[w] | cof[w]) & m[w]) != m[w]) ya = true;
        }
        if (xa && ya) return 1;
    }
    return 0;
}

// ---- orders -------------------------------------------------------------

namespace {
// Compares from the highest word down, using a's word count, so b must be at least as long.
inline int words_descending(const set_word* a, const set_word* b) {
    for (int i = set_word_count(a); i > 0; i--)
        if (a[i] != b[i]) return a[i] > b[i] ? -1 : 1;
    return 0;
}
}  // namespace

// Larger header number first, ties broken by the words. With true bit counts in the headers, 0
// therefore means equal sets, which remove_equal relies on.
int descending_key(const set_word* a, const set_word* b) {
    int ka = set_number(a), kb = set_number(b);
    if (ka != kb) return ka > kb ? -1 : 1;
    return words_descending(a, b);
}

int ascending_key(const set_word* a, const set_word* b) {
    int ka = set_number(a), kb = set_number(b);
    if (ka != kb) return ka < kb ? -1 : 1;
    return -words_descending(a, b);
}

int lexical_order(const set_word* a, const set_word* b) { return words_descending(a, b); }

int distance1_order(const set_word* a, const set_word* b) {
    // The order's signature has no room for a mask, so it is read from scratch cube 0, which must
    // stay unchanged for as long as a sorted list is in use. Cubes that differ only in masked
    // parts compare equal.
    const set_word* m = cube_layout.scratch_cubes[0];
    for (int i = set_word_count(a); i > 0; i--) {
        set_word x = a[i] | m[i], y = b[i] | m[i];
        if (x != y) return x > y ? -1 : 1;
    }
    return 0;
}

// Null sorts after every set, so an exhausted list loses to any other in family_merge.
int descending_nullable(const set_word* a, const set_word* b) {
    if (!a) return b ? 1 : 0;
    if (!b) return -1;
    return descending_key(a, b);
}

void sort_set_list(set* list, int n, set_order order) {
    std::sort(list, list + n, [order](const set_word* a, const set_word* b) { return order(a, b) < 0; });
}

// ---- set lists and containment --------------------------------------------

set* family_to_pointer_list(const cube_family* A) {
    // The extra entry holds the terminating null. The entries point into A, so A must outlive the
    // list.
    set* list = minimizer_new_array<set>(size_t(A->count) + 1);
    int i = 0;
    FAMILY_FOREACH(A, p) list[i++] = p;
    list[i] = nullptr;
    return list;
}

set* family_sort(cube_family* A, set_order order) {
    FAMILY_FOREACH(A, p) set_put_number(p, bits_count(p));
    set* list = family_to_pointer_list(A);
    sort_set_list(list, A->count, order);
    return list;
}

// Copies whole sets, header included, so the stored numbers survive. The list is freed here; n is
// the capacity and must cover all entries before the null.
cube_family* family_from_pointer_list(set* list, int n, int size) {
    cube_family* R = family_new(n, size);
    for (set* p = list; *p; p++) {
        memcpy(family_set(R, R->count), *p, sizeof(set_word) * size_t(R->set_words));
        R->count++;
    }
    minimizer_free(list);
    return R;
}

// Compares neighbours only, so the list must be sorted by the same order. The last set of each
// equal run is kept: A A B becomes A B.
int remove_equal(set* list, set_order order) {
    if (!list[0]) return 0;
    set* out = list;
    set* p = list;
    for (; p[1]; p++)
        if (order(p[0], p[1]) != 0) *out++ = *p;
    *out++ = *p;
    *out = nullptr;
    return int(out - list);
}

namespace {
// Keeps each set of a size-sorted list unless an earlier kept set of another
// size contains it (Contained) or lies inside it (otherwise).
template <bool Contained>
int remove_by_containment(set* list) {
    // mark ends the kept sets of other sizes. With sizes 5, 5, 3 the two fives are tested against
    // nothing, and the three against both. Distinct sets of one size cannot contain each other,
    // but equal ones can, so repeats must be removed beforehand.
    set *out = list, *mark = list;
    int last_size = -1;
    for (set* p = list; *p; p++) {
        int size = set_number(*p);
        if (size != last_size) {
            last_size = size;
            mark = out;
        }
        bool drop = false;
        for (set* q = list; q < mark; q++)
            if (Contained ? bits_implies(*p, *q) : bits_implies(*q, *p)) {
                drop = true;
                break;
            }
        if (!drop) *out++ = *p;
    }
    *out = nullptr;
    return int(out - list);
}
}  // namespace

// Needs descending_key order, so that possible containers come first.
int remove_contained(set* list) { return remove_by_containment<true>(list); }

// Needs ascending_key order, so that possible subsets come first.
int remove_containing(set* list) { return remove_by_containment<false>(list); }

// Walks two lists sorted by the same order and moves the common sets to E, taking L1's pointer and
// dropping L2's. E needs room for the shorter list plus a null.
int remove_equal_two(set* L1, set* L2, set* E, set_order order) {
    set *o1 = L1, *o2 = L2, *oe = E;
    set *p1 = L1, *p2 = L2;
    while (*p1 && *p2) {
        int c = order(*p1, *p2);
        if (c == 0) {
            *oe++ = *p1++;
            p2++;
        } else if (c < 0) {
            *o1++ = *p1++;
        } else {
            *o2++ = *p2++;
        }
    }
    while (*p1) *o1++ = *p1++;
    while (*p2) *o2++ = *p2++;
    *o1 = *o2 = *oe = nullptr;
    return int(oe - E);
}

int remove_contained_two(set* L1, set* L2) {
    set* out = L1;
    for (set* p = L1; *p; p++) {
        int size = set_number(*p);
        bool contained = false;
        // L2 runs from large to small, so the scan can end at the first set that is not larger
        // than p. Equal sets are not caught here.
        for (set* q = L2; *q && set_number(*q) > size; q++)
            if (bits_implies(*p, *q)) {
                contained = true;
                break;
            }
        if (!contained) *out++ = *p;
    }
    *out = nullptr;
    return int(out - L1);
}

cube_family* family_merge(set* L1, set* L2, set* L3, int n, int size) {
    cube_family* R = family_new(n, size);
    set *p1 = L1, *p2 = L2, *p3 = L3;
    for (;;) {
        set* best = p1;
        // Strict comparison lets the earlier list win ties; best points to a null only when all
        // three lists are used up.
        if (descending_nullable(*p2, *best) < 0) best = p2;
        if (descending_nullable(*p3, *best) < 0) best = p3;
        if (!*best) break;
        if (R->count >= R->capacity) minimizer_fatal("family_merge: more sets than announced");
        memcpy(family_set(R, R->count++), *best, sizeof(set_word) * size_t(R->set_words));
        // Each list is its own array, so comparing best with the cursors identifies the one to
        // advance.
        ++*(best == p1 ? &p1 : best == p2 ? &p2 : &p3);
    }
    minimizer_free(L1);
    minimizer_free(L2);
    minimizer_free(L3);
    return R;
}

namespace {
// Drops A's repeats and each set that another contains (Contained) or that
// contains another (otherwise), sorting by size, largest first or last.
template <bool Contained>
cube_family* drop_by_containment(cube_family* A) {
    if (A->count > CONTAINMENT_LIMIT) minimizer_abort(2);
    set_order order = Contained ? descending_key : ascending_key;
    set* list = family_sort(A, order);
    // Repeats have to go first, since the containment pass never compares sets of equal size.
    remove_equal(list, order);
    int n = remove_by_containment<Contained>(list);
    // The list still points into A, so the copy must be made before A is freed.
    cube_family* R = family_from_pointer_list(list, n, A->sf_size);
    family_free(A);
    return R;
}
}  // namespace

cube_family* family_drop_contained(cube_family* A) { return drop_by_containment<true>(A); }

cube_family* family_drop_containing(cube_family* A) { return drop_by_containment<false>(A); }

cube_family* family_drop_duplicates(cube_family* A) {
    set* list = family_sort(A, descending_key);
    int n = remove_equal(list, descending_key);
    cube_family* R = family_from_pointer_list(list, n, A->sf_size);
    family_free(A);
    return R;
}

// Consumes both families. Nothing is sorted here: each must already be in descending_key order
// with its counts in the headers and free of containment within itself, as family_drop_contained
// leaves it.
cube_family* family_union(cube_family* A, cube_family* B) {
    set* L1 = family_to_pointer_list(A);
    set* L2 = family_to_pointer_list(B);
    set* E = minimizer_new_array<set>(size_t(std::min(A->count, B->count)) + 1);
    E[0] = nullptr;
    int ne = remove_equal_two(L1, L2, E, descending_key);
    int n1 = remove_contained_two(L1, L2);
    int n2 = remove_contained_two(L2, L1);
    cube_family* R = family_merge(E, L1, L2, ne + n1 + n2, A->sf_size);
    family_free(A);
    family_free(B);
    return R;
}

// Replaces each group of cubes that agree outside mask by their OR. With mask 0011, cubes 0101 and
// 0110 both compare as 0111 and merge into 0111. The OR is written into A's own cubes, and A is
// then freed.
cube_family* distance_merge(cube_family* A, const set_word* mask) {
    bits_copy(cube_layout.scratch_cubes[0], mask);
    set* list = family_sort(A, distance1_order);
    int n = 0;
    for (set* p = list; *p;) {
        set* q = p + 1;
        while (*q && distance1_order(*p, *q) == 0) bits_or(*p, *p, *q++);
        // n never passes p, so no unread entry is overwritten.
        list[n++] = *p;
        p = q;
    }
    list[n] = nullptr;
    cube_family* R = family_from_pointer_list(list, n, A->sf_size);
    family_free(A);
    return R;
}

// Merges the cubes that are identical in every variable but v.
cube_family* d1merge(cube_family* A, int v) { return distance_merge(A, cube_layout.var_part_mask[v]); }
