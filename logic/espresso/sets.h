// Bit-vector sets, set families (covers) and the cube layout of the
// minimizer.
//
// A set is an array of 32-bit words: word 0 is the header (bits 0-9 the
// number n of data words, bits 10-15 flags, bits 16-31 a number owned by
// the user of the set), words 1..n the elements (element e is bit e%32 of
// word e/32 + 1).  Bits above the declared size are always 0.
#pragma once

#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>

#include "foundation/frame/bit_count.h"
#include "logic/espresso/runtime.h"

typedef uint32_t set_word;
typedef set_word* set;

// Header fields.
constexpr set_word SET_WORDS_MASK = 0x3FF;
constexpr int SET_MAX_WORDS = 1023;  // 32736 elements

// Cube flags.
constexpr set_word PRIME = 0x8000;
constexpr set_word NONESSENTIAL = 0x4000;
constexpr set_word ACTIVE = 0x2000;
constexpr set_word REDUNDANT = 0x1000;
constexpr set_word COVERED = 0x0800;
constexpr set_word REL_ESSENTIAL = 0x0400;

// Data words for a set of `size` elements.
inline int set_word_count_for(int size) { return size <= 32 ? 1 : ((size - 1) >> 5) + 1; }
inline int set_word_count(const set_word* s) { return int(s[0] & SET_WORDS_MASK); }
inline bool set_has_flag(const set_word* s, set_word f) { return (s[0] & f) != 0; }
inline void set_add_flag(set s, set_word f) { s[0] |= f; }
inline void set_clear_flag(set s, set_word f) { s[0] &= ~f; }
inline int set_number(const set_word* s) { return int(s[0] >> 16); }
inline void set_put_number(set s, int v) { s[0] = (s[0] & 0xFFFFu) | (set_word(v) << 16); }
inline bool set_has_element(const set_word* s, int e) { return (s[(e >> 5) + 1] >> (e & 31)) & 1; }
inline void set_insert(set s, int e) { s[(e >> 5) + 1] |= set_word(1) << (e & 31); }
inline void set_remove(set s, int e) { s[(e >> 5) + 1] &= ~(set_word(1) << (e & 31)); }
inline int set_popcount_word(set_word w) { return Bit_count32(w); }
inline int set_popcount_pair(uint64_t w) { return Bit_count64(w); }

// Result header: word count of the first operand, other bits of r kept.
inline void set_result_header(set r, const set_word* a) { r[0] = (r[0] & ~SET_WORDS_MASK) | (a[0] & SET_WORDS_MASK); }

// ---- set operations -------------------------------------------------
set bits_new(int size);
void bits_free(set s);
set bits_clear(set r, int size);
set bits_fill(set r, int size);
set bits_save(const set_word* a);  // a new copy of a

inline set bits_copy(set r, const set_word* a) {
    int n = set_word_count(a);
    for (int i = 0; i <= n; i++) r[i] = a[i];
    return r;
}
inline set bits_and(set r, const set_word* a, const set_word* b) {
    int n = set_word_count(a);
    set_result_header(r, a);
    for (int i = 1; i <= n; i++) r[i] = a[i] & b[i];
    return r;
}
inline set bits_or(set r, const set_word* a, const set_word* b) {
    int n = set_word_count(a);
    set_result_header(r, a);
    for (int i = 1; i <= n; i++) r[i] = a[i] | b[i];
    return r;
}
inline set bits_diff(set r, const set_word* a, const set_word* b) {
    int n = set_word_count(a);
    set_result_header(r, a);
    for (int i = 1; i <= n; i++) r[i] = a[i] & ~b[i];
    return r;
}
inline set bits_xor(set r, const set_word* a, const set_word* b) {
    int n = set_word_count(a);
    set_result_header(r, a);
    for (int i = 1; i <= n; i++) r[i] = a[i] ^ b[i];
    return r;
}
inline set bits_merge(set r, const set_word* a, const set_word* b, const set_word* mask) {
    int n = set_word_count(a);
    set_result_header(r, a);
    for (int i = 1; i <= n; i++) r[i] = (a[i] & mask[i]) | (b[i] & ~mask[i]);
    return r;
}
inline int bits_and_nonempty(set r, const set_word* a, const set_word* b) {
    int n = set_word_count(a);
    set_result_header(r, a);
    set_word any = 0;
    for (int i = 1; i <= n; i++) any |= (r[i] = a[i] & b[i]);
    return any != 0;
}
inline int bits_or_nonempty(set r, const set_word* a, const set_word* b) {
    int n = set_word_count(a);
    set_result_header(r, a);
    set_word any = 0;
    for (int i = 1; i <= n; i++) any |= (r[i] = a[i] | b[i]);
    return any != 0;
}
// The tests below read two data words at a time (the data start one word
// after the header, so the loads are unaligned; memcpy makes that safe).
inline uint64_t set_load2(const set_word* p) {
    uint64_t v;
    memcpy(&v, p, sizeof v);
    return v;
}
inline int bits_is_empty(const set_word* a) {
    int i = set_word_count(a);
    for (; i >= 2; i -= 2)
        if (set_load2(a + i - 1)) return 0;
    return i == 1 ? a[1] == 0 : 1;
}
int bits_is_full(const set_word* a, int size);
inline int bits_equal(const set_word* a, const set_word* b) {
    int i = set_word_count(a);
    for (; i >= 2; i -= 2)
        if (set_load2(a + i - 1) != set_load2(b + i - 1)) return 0;
    return i == 1 ? a[1] == b[1] : 1;
}
inline int bits_disjoint(const set_word* a, const set_word* b) {
    int i = set_word_count(a);
    for (; i >= 2; i -= 2)
        if (set_load2(a + i - 1) & set_load2(b + i - 1)) return 0;
    return i == 1 ? (a[1] & b[1]) == 0 : 1;
}
inline int bits_implies(const set_word* a, const set_word* b) {
    int i = set_word_count(a);
    for (; i >= 2; i -= 2)
        if (set_load2(a + i - 1) & ~set_load2(b + i - 1)) return 0;
    return i == 1 ? (a[1] & ~b[1]) == 0 : 1;
}
inline int bits_count(const set_word* a) {
    int i = set_word_count(a), c = 0;
    for (; i >= 2; i -= 2) c += set_popcount_pair(set_load2(a + i - 1));
    if (i == 1) c += set_popcount_word(a[1]);
    return c;
}
inline int bits_count_and(const set_word* a, const set_word* b) {
    int i = set_word_count(a), c = 0;
    for (; i >= 2; i -= 2) c += set_popcount_pair(set_load2(a + i - 1) & set_load2(b + i - 1));
    if (i == 1) c += set_popcount_word(a[1] & b[1]);
    return c;
}
void bits_add_counts(const set_word* a, int* counts, int w);
const char* bits_text(const set_word* a);
const char* bits_digit_text(const set_word* a, int len);
void bits_write(std::ostream& out, const set_word* a);

// ---- set families -----------------------------------------------------
struct cube_family {
    int set_words;      // words per set (data words + header)
    int sf_size;        // declared number of elements of each set
    int capacity;       // set slots allocated
    int count;          // sets in use
    int active_sets;    // sets carrying ACTIVE (kept by the callers)
    set data;           // capacity * set_words words
    cube_family* next;  // link on the free list of headers
};

inline set family_set(const cube_family* A, int i) { return A->data + (long)i * A->set_words; }
inline set family_end(const cube_family* A) { return A->data + (long)A->count * A->set_words; }
// for (set p = A->data, last = family_end(A); p < last; p += A->set_words)
#define FAMILY_FOREACH(A, p) for (set p = (A)->data, p##_last_ = family_end(A); p < p##_last_; p += (A)->set_words)

cube_family* family_new(int capacity, int size);
cube_family* family_save(const cube_family* A);
cube_family* family_copy(cube_family* R, const cube_family* A);
void family_free(cube_family* A);
void family_release_all();
cube_family* family_add_set(cube_family* A, const set_word* s);
void family_delete_set(cube_family* A, int i);
cube_family* sf_join(const cube_family* A, const cube_family* B);
cube_family* sf_append(cube_family* A, cube_family* B);
cube_family* family_activate_all(cube_family* A);
cube_family* family_drop_inactive(cube_family* A);
set family_or(const cube_family* A);
set family_and(const cube_family* A);
int* family_column_counts(const cube_family* A);  // minimizer_alloc'ed
int* family_column_counts_restricted(const cube_family* A, const set_word* r);
cube_family* family_delete_column_range(cube_family* A, int first, int n);
cube_family* family_delete_columns(cube_family* A, int first, int last);
cube_family* family_add_columns(cube_family* A, int first, int n);
cube_family* family_compress(cube_family* A, const set_word* keep);
cube_family* family_transpose(cube_family* A);
cube_family* family_permute(cube_family* A, const int* perm, int np);
void family_print(const cube_family* A);
void family_print_bitmatrix(const cube_family* A);
void family_write(std::ostream& out, const cube_family* A);
cube_family* family_read(std::istream& in);
cube_family* family_read_bitmatrix(std::istream& in);

// ---- cube layout ------------------------------------------------------
struct Cube_layout {
    int size = 0;
    int num_vars = 0, num_binary_vars = 0;
    int *part_first = nullptr, *part_last = nullptr;
    int* var_part_count = nullptr;  // owned by whoever set it
    int *word_first = nullptr, *word_last = nullptr;
    set binary_part_mask = nullptr, mv_part_mask = nullptr;
    set* var_part_mask = nullptr;
    set* scratch_cubes = nullptr;  // 10 scratch cubes
    set full_cube = nullptr, empty_cube = nullptr;
    set_word input_mask = 0;
    int input_word = -1;
    int* sparse = nullptr;
    int mv_var_count = 0;
    int output = -1;
};
extern Cube_layout cube_layout;

struct Column_census {
    int* part_zero_counts = nullptr;
    int* var_zero_counts = nullptr;
    int* active_part_counts = nullptr;
    int* unate_flags = nullptr;
    int active_var_total = 0;
    int unate_var_total = 0;
    int best = -1;
};
extern Column_census column_census;

void layout_setup();
void layout_teardown();
void layout_save();
void layout_restore();

// A new empty cube of the current layout, and a copy of one.
inline set cube_new() { return bits_new(cube_layout.size); }
inline set cube_save(const set_word* a) { return bits_save(a); }

// Cube lists: slot 0 the owned cofactor cube, slot 1 a pointer to the slot
// after the terminating null, slots 2.. the cubes, then null.
typedef set* cube_pointer_list;
inline set* pointer_list_first(cube_pointer_list T) { return T + 2; }
inline set* pointer_list_end(cube_pointer_list T) { return reinterpret_cast<set*>(T[1]); }
inline int pointer_list_count(cube_pointer_list T) { return int(pointer_list_end(T) - T) - 3; }
void free_pointer_list(cube_pointer_list T);
