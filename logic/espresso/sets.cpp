// Bit-vector sets, set families and the cube layout.
#include "logic/espresso/sets.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "logic/espresso/settings.h"

Cube_layout cube_layout;
Column_census column_census;

namespace {
// Headers of freed families, linked through next, wait here for family_new to reuse them; their
// data blocks are already freed.
cube_family* free_headers = nullptr;
// One slot only: a second layout_save before layout_restore overwrites the first saved state.
Cube_layout saved_layout;
Column_census saved_census;

// The header has ten bits for the word count, so a set can have at most 1023 data words.
constexpr int MAX_SET_SIZE = SET_MAX_WORDS * 32;

void check_set_size(int size) {
    if (size < 0 || size > MAX_SET_SIZE) minimizer_fatal("set size exceeds the limit of 32736 elements");
}

// Everything below lives in call-scoped storage; forget it when that is released.
void reset_set_state() {
    // The blocks are already released when this runs, so the pointers are only dropped; freeing
    // them here would free them twice.
    free_headers = nullptr;
    cube_layout = Cube_layout();
    column_census = Column_census();
    saved_layout = Cube_layout();
    saved_census = Column_census();
}
// The constructor of the static object registers the reset during static initialization, so no
// caller has to do it.
struct Register_reset {
    Register_reset() { minimizer_at_release(reset_set_state); }
} register_reset;

// Mask of the valid bits in the last data word: size 35 gives 35 & 31 = 3 and the mask 7, while
// size 64 gives 0 and a full word. Size 0 also yields a full word, so callers must handle it
// themselves.
inline set_word last_word_mask(int size) {
    int r = size & 31;
    return r ? ((set_word(1) << r) - 1) : ~set_word(0);
}
}  // namespace

// ---- sets -------------------------------------------------------------

set bits_new(int size) {
    check_set_size(size);
    // At least one data word is taken even for size 0; the extra word is the header.
    int n = set_word_count_for(size);
    set r = minimizer_new_array<set_word>(n + 1);
    return bits_clear(r, size);
}

void bits_free(set s) { minimizer_free(s); }

set bits_save(const set_word* a) {
    int n = set_word_count(a);
    set r = minimizer_new_array<set_word>(n + 1);
    return bits_copy(r, a);
}

// Rewrites the whole header, so flags and the user number are lost along with the elements. It
// also prepares raw family slots, which hold garbage until their header is set.
set bits_clear(set r, int size) {
    int n = set_word_count_for(size);
    r[0] = set_word(n);
    memset(r + 1, 0, sizeof(set_word) * n);
    return r;
}

set bits_fill(set r, int size) {
    int n = set_word_count_for(size);
    r[0] = set_word(n);
    for (int i = 1; i < n; i++) r[i] = ~set_word(0);
    // Bits above the size must stay 0, because the counting and comparing functions work on whole
    // words.
    r[n] = size == 0 ? 0 : last_word_mask(size);
    return r;
}

// The set must have been made for this size: the partial last word is compared with its mask, the
// words before it with all ones.
int bits_is_full(const set_word* a, int size) {
    int n = set_word_count(a);
    if (a[n] != (size == 0 ? 0 : last_word_mask(size))) return 0;
    for (int i = n - 1; i > 0; i--)
        if (a[i] != ~set_word(0)) return 0;
    return 1;
}

// Adds w to the counter of each element, visiting only the set bits. Bit 3 of data word 2 is
// element (1 << 5) + 3 = 35. The counts array needs an entry for every element of the set.
void bits_add_counts(const set_word* a, int* counts, int w) {
    int n = set_word_count(a);
    for (int i = 1; i <= n; i++) {
        set_word x = a[i];
        while (x) {
            int b = __builtin_ctz(x);
            counts[((i - 1) << 5) + b] += w;
            // Clears the lowest set bit, so the loop runs once per element.
            x &= x - 1;
        }
    }
}

namespace {
// Shared by bits_text and bits_digit_text: a result is valid only until the next call of either,
// so two results cannot be used in one printf.
std::string text_buffer;
}

const char* bits_text(const set_word* a) {
    text_buffer = "[";
    int n = set_word_count(a);
    bool first = true;
    char num[16];
    for (int e = 0; e < n * 32; e++) {
        if (!set_has_element(a, e)) continue;
        if (!first) text_buffer += ',';
        first = false;
        snprintf(num, sizeof num, "%d", e);
        text_buffer += num;
        // Long sets are cut once the text passes 105 characters, which keeps printed lines short.
        if (text_buffer.size() > 105) {
            text_buffer += "...";
            break;
        }
    }
    text_buffer += ']';
    return text_buffer.c_str();
}

const char* bits_digit_text(const set_word* a, int len) {
    text_buffer.assign(size_t(len < 0 ? 0 : len), '0');
    for (int e = 0; e < len; e++)
        if (set_has_element(a, e)) text_buffer[size_t(e)] = '1';
    return text_buffer.c_str();
}

void bits_write(std::ostream& out, const set_word* a) {
    int n = set_word_count(a);
    char word[16];
    // Starts at 0 so that the header, with its flags and number, is written too; family_read
    // depends on finding it first.
    for (int i = 0; i <= n; i++) {
        snprintf(word, sizeof word, "%x ", unsigned(a[i]));
        out << word;
        if ((i + 1) % 8 == 0 && i != n) out << "\n\t";
    }
    out << '\n';
}

// ---- set families -----------------------------------------------------

cube_family* family_new(int capacity, int size) {
    // This may throw when the time limit is exceeded; nothing has been allocated yet at this
    // point.
    check_time_limit();
    check_set_size(size);
    if (capacity < 0) capacity = 0;
    cube_family* A;
    // Reuse a header if one is waiting; every field is set again below, so nothing of its former
    // family remains.
    if (free_headers) {
        A = free_headers;
        free_headers = A->next;
    } else {
        A = minimizer_new_array<cube_family>(1);
    }
    A->next = nullptr;
    A->sf_size = size;
    // Counts the header as well: size 32 takes 2 words and size 33 takes (32 >> 5) + 2 = 3. This
    // must agree with set_word_count_for plus one.
    A->set_words = size <= 32 ? 2 : ((size - 1) >> 5) + 2;
    A->capacity = capacity;
    // The slots are left uninitialized, headers included, so callers must clear or copy into each
    // slot before using it as an operand.
    A->data = capacity ? minimizer_new_array<set_word>(size_t(capacity) * size_t(A->set_words)) : nullptr;
    A->count = 0;
    A->active_sets = 0;
    return A;
}

cube_family* family_save(const cube_family* A) { return family_copy(family_new(A->count, A->sf_size), A); }

// R must already have room for A->count sets of A's width; its capacity is neither checked nor
// changed. Flags and numbers travel with the headers.
cube_family* family_copy(cube_family* R, const cube_family* A) {
    R->set_words = A->set_words;
    R->sf_size = A->sf_size;
    R->count = A->count;
    R->active_sets = A->active_sets;
    if (A->count) memcpy(R->data, A->data, sizeof(set_word) * size_t(A->count) * size_t(A->set_words));
    return R;
}

// Releases the data at once but keeps the header on free_headers, where family_new picks it up.
void family_free(cube_family* A) {
    check_time_limit();
    if (!A) return;
    minimizer_free(A->data);
    A->data = nullptr;
    if (A->next == nullptr) {
        A->next = free_headers;
        free_headers = A;
    }
}

// Frees only the headers waiting for reuse; families still in use are not touched.
void family_release_all() {
    while (free_headers) {
        cube_family* next = free_headers->next;
        minimizer_free(free_headers);
        free_headers = next;
    }
}

cube_family* family_add_set(cube_family* A, const set_word* s) {
    if (A->count >= A->capacity) {
        // Grows by half plus one, so a capacity of 0 also grows: 0, 1, 2, 4, 7, 11. Pointers into
        // the old data may be invalid afterwards.
        A->capacity = A->capacity + A->capacity / 2 + 1;
        A->data =
            static_cast<set>(minimizer_realloc(A->data, sizeof(set_word) * size_t(A->capacity) * size_t(A->set_words)));
    }
    set p = family_set(A, A->count);
    // A set of the family's size has set_words - 1 data words.
    memcpy(p, s, sizeof(set_word) * size_t(A->set_words));
    A->count++;
    return A;
}

// Fills the gap with the last set, so the order changes and a loop that deletes must look at slot
// i again. active_sets is left to the caller.
void family_delete_set(cube_family* A, int i) {
    A->count--;
    if (i != A->count) memcpy(family_set(A, i), family_set(A, A->count), sizeof(set_word) * size_t(A->set_words));
}

// Builds a new family with A's sets first and leaves both operands intact, unlike sf_append.
cube_family* sf_join(const cube_family* A, const cube_family* B) {
    if (A->sf_size != B->sf_size) minimizer_fatal("sf_join: sf_size mismatch");
    cube_family* R = family_new(A->count + B->count, A->sf_size);
    size_t wa = size_t(A->count) * A->set_words, wb = size_t(B->count) * B->set_words;
    if (wa) memcpy(R->data, A->data, sizeof(set_word) * wa);
    if (wb) memcpy(R->data + wa, B->data, sizeof(set_word) * wb);
    R->count = A->count + B->count;
    R->active_sets = A->active_sets + B->active_sets;
    return R;
}

// Moves B's sets to the end of A and frees B, which must not be used afterwards. Pointers to sets
// of A may become invalid, since its data can move.
cube_family* sf_append(cube_family* A, cube_family* B) {
    if (A->sf_size != B->sf_size) minimizer_fatal("sf_append: sf_size mismatch");
    int total = A->count + B->count;
    A->data = static_cast<set>(minimizer_realloc(A->data, sizeof(set_word) * size_t(total) * size_t(A->set_words)));
    A->capacity = total;
    size_t wb = size_t(B->count) * B->set_words;
    if (wb) memcpy(A->data + size_t(A->count) * A->set_words, B->data, sizeof(set_word) * wb);
    A->count = total;
    A->active_sets += B->active_sets;
    family_free(B);
    return A;
}

cube_family* family_activate_all(cube_family* A) {
    FAMILY_FOREACH(A, p) set_add_flag(p, ACTIVE);
    A->active_sets = A->count;
    return A;
}

// Compacts in place and keeps the order: with active, inactive, active, the third set moves to
// slot 1. out never passes p, so no set is overwritten before it is read.
cube_family* family_drop_inactive(cube_family* A) {
    check_time_limit();
    set out = A->data;
    int kept = 0;
    FAMILY_FOREACH(A, p) {
        if (set_has_flag(p, ACTIVE)) {
            if (out != p) memmove(out, p, sizeof(set_word) * size_t(A->set_words));
            out += A->set_words;
            kept++;
        }
    }
    A->count = kept;
    A->active_sets = kept;
    return A;
}

// An empty family gives the empty set; the caller owns the result.
set family_or(const cube_family* A) {
    set r = bits_new(A->sf_size);
    FAMILY_FOREACH(A, p) bits_or(r, r, p);
    return r;
}

// Starts from the full set, so an empty family gives the full set.
set family_and(const cube_family* A) {
    set r = bits_fill(bits_new(A->sf_size), A->sf_size);
    FAMILY_FOREACH(A, p) bits_and(r, r, p);
    return r;
}

int* family_column_counts(const cube_family* A) {
    // The extra entry keeps the request above zero bytes when sf_size is 0.
    int* counts = minimizer_new_array<int>(size_t(A->sf_size) + 1);
    memset(counts, 0, sizeof(int) * (size_t(A->sf_size) + 1));
    FAMILY_FOREACH(A, p) bits_add_counts(p, counts, 1);
    return counts;
}

// Counts only elements that are also in r, but weights each set by its whole size before the
// restriction. A set of 5 elements adds 1024 / 4 = 256 per element, so small sets weigh more;
// above 1025 elements the integer division gives 0.
int* family_column_counts_restricted(const cube_family* A, const set_word* r) {
    int* counts = minimizer_new_array<int>(size_t(A->sf_size) + 1);
    memset(counts, 0, sizeof(int) * (size_t(A->sf_size) + 1));
    set tmp = bits_new(A->sf_size);
    FAMILY_FOREACH(A, p) {
        int c = bits_count(p) - 1;
        // A set of one element would divide by zero; give it the largest weight.
        int w = c > 0 ? 1024 / c : 1024;
        bits_add_counts(bits_and(tmp, p, r), counts, w);
    }
    bits_free(tmp);
    return counts;
}

// Removes n columns from first on, or inserts -n empty ones when n is negative. With first 2 and n
// 3, element 5 becomes 2; with n -3, element 2 becomes 5. Consumes A, and the new sets start
// without flags or numbers.
cube_family* family_delete_column_range(cube_family* A, int first, int n) {
    int size = A->sf_size - n;
    cube_family* R = family_new(A->count, size);
    int from = n >= 1 ? first + n : first;
    FAMILY_FOREACH(A, p) {
        set q = family_set(R, R->count++);
        bits_clear(q, size);
        for (int i = 0; i < first && i < A->sf_size; i++)
            if (set_has_element(p, i)) set_insert(q, i);
        for (int i = from; i < A->sf_size; i++)
            if (set_has_element(p, i)) set_insert(q, i - n);
    }
    family_free(A);
    return R;
}

// Here last is inclusive: columns 2 to 4 give n = 3.
cube_family* family_delete_columns(cube_family* A, int first, int last) {
    return family_delete_column_range(A, first, last - first + 1);
}

cube_family* family_add_columns(cube_family* A, int first, int n) {
    // Appending columns that fit the allocated words only needs a larger size, because the unused
    // bits are already 0: 30 columns plus 2 still fit one data word. Otherwise A is freed and
    // replaced, so callers must continue with the returned pointer.
    if (first == A->sf_size && (A->set_words - 1) * 32 >= A->sf_size + n) {
        A->sf_size += n;
        return A;
    }
    return family_delete_column_range(A, first, -n);
}

// Keeps only the columns in keep and closes the gaps: with keep {1,4}, old element 4 becomes
// element 1. Consumes A.
cube_family* family_compress(cube_family* A, const set_word* keep) {
    int size = bits_count(keep);
    cube_family* R = family_new(A->count, size);
    FAMILY_FOREACH(A, p) {
        set q = family_set(R, R->count++);
        bits_clear(q, size);
        int k = 0;
        for (int i = 0; i < A->sf_size; i++) {
            if (!set_has_element(keep, i)) continue;
            if (set_has_element(p, i)) set_insert(q, k);
            k++;
        }
    }
    family_free(A);
    return R;
}

// Turns columns into sets: set j of the result contains i exactly when set i of A contained j. The
// number of sets becomes the set size, so it falls under the limit on set sizes. Consumes A.
cube_family* family_transpose(cube_family* A) {
    cube_family* R = family_new(A->sf_size, A->count);
    // All rows are cleared first because any input set may insert into any row.
    for (int j = 0; j < A->sf_size; j++) bits_clear(family_set(R, j), A->count);
    R->count = A->sf_size;
    int i = 0;
    FAMILY_FOREACH(A, p) {
        for (int j = 0; j < A->sf_size; j++)
            if (set_has_element(p, j)) set_insert(family_set(R, j), i);
        i++;
    }
    family_free(A);
    return R;
}

// Column i of the result is old column perm[i]: with perm {2,0}, the set {2} becomes {0}. Columns
// not named are dropped and repeated ones duplicated; each entry must be a valid column of A.
// Consumes A.
cube_family* family_permute(cube_family* A, const int* perm, int np) {
    cube_family* R = family_new(A->count, np);
    FAMILY_FOREACH(A, p) {
        set q = family_set(R, R->count++);
        bits_clear(q, np);
        for (int i = 0; i < np; i++)
            if (set_has_element(p, perm[i])) set_insert(q, i);
    }
    family_free(A);
    return R;
}

void family_print(const cube_family* A) {
    int i = 0;
    FAMILY_FOREACH(A, p) printf("A[%d] = %s\n", i++, bits_text(p));
}

void family_print_bitmatrix(const cube_family* A) {
    int i = 0;
    FAMILY_FOREACH(A, p) printf("[%4d] %s\n", i++, bits_digit_text(p, A->sf_size));
}

void family_write(std::ostream& out, const cube_family* A) {
    out << A->count << ' ' << A->sf_size << '\n';
    FAMILY_FOREACH(A, p) bits_write(out, p);
    out.flush();
}

// Reads the format of family_write: a decimal line with count and size, then the words of each set
// in hexadecimal, header first.
cube_family* family_read(std::istream& in) {
    int count = 0, size = 0;
    if (!(in >> count >> size) || count < 0) minimizer_fatal("Error reading set family");
    cube_family* A = family_new(count, size);
    for (int k = 0; k < count; k++) {
        set p = family_set(A, k);
        unsigned long w = 0;
        if (!(in >> std::hex >> w)) minimizer_fatal("Error reading set family");
        int n = int(w & SET_WORDS_MASK);
        // The word count comes from the input, so it must match the slot width; otherwise the loop
        // below would write past the slot.
        if (n != A->set_words - 1) minimizer_fatal("Error reading set family");
        p[0] = set_word(w);
        for (int i = 1; i <= n; i++) {
            if (!(in >> std::hex >> w)) minimizer_fatal("Error reading set family");
            p[i] = set_word(w);
        }
        A->count++;
    }
    in >> std::dec;
    return A;
}

// Reads rows and columns, then one line of 0 and 1 digits per row, without separators between the
// digits.
cube_family* family_read_bitmatrix(std::istream& in) {
    int rows = 0, columns = 0;
    if (!(in >> rows >> columns) || rows < 0 || columns < 0) minimizer_fatal("Error reading set family");
    cube_family* A = family_new(rows, columns);
    for (int r = 0; r < rows; r++) {
        set p = bits_clear(family_set(A, A->count++), columns);
        in >> std::ws;
        for (int c = 0; c < columns; c++) {
            int ch = in.get();
            if (ch == '1')
                set_insert(p, c);
            else if (ch != '0')
                minimizer_fatal("Error reading set family");
        }
        // Each row, including the last, must end in a newline right after its digits; a carriage
        // return before it is accepted.
        int ch = in.get();
        if (ch == '\r') ch = in.get();
        if (ch != '\n') minimizer_fatal("Error reading set family (at end of line)");
    }
    return A;
}

// ---- cube layout ------------------------------------------------------

void layout_setup() {
    // Expects num_vars, num_binary_vars and the part counts of the non-binary variables to be set;
    // everything else is derived. Binary variables come first. Two binary variables and one of 3
    // parts give the ranges 0-1, 2-3 and 4-6, and size 7.
    Cube_layout& L = cube_layout;
    if (L.num_binary_vars < 0 || L.num_vars < L.num_binary_vars)
        minimizer_fatal("cube size is silly, error in .i/.o or .mv");
    L.mv_var_count = L.num_vars - L.num_binary_vars;
    // The last non-binary variable is the output; -1 means there is none.
    L.output = L.mv_var_count > 0 ? L.num_vars - 1 : -1;

    int nv = L.num_vars;
    L.part_first = minimizer_new_array<int>(size_t(nv) + 1);
    L.part_last = minimizer_new_array<int>(size_t(nv) + 1);
    L.word_first = minimizer_new_array<int>(size_t(nv) + 1);
    L.word_last = minimizer_new_array<int>(size_t(nv) + 1);
    int64_t size = 0;
    for (int v = 0; v < nv; v++) {
        if (v < L.num_binary_vars) L.var_part_count[v] = 2;
        // A negative part count stands for its absolute value here.
        int parts = L.var_part_count[v] < 0 ? -L.var_part_count[v] : L.var_part_count[v];
        L.part_first[v] = int(size);
        // Word 0 is the header, so part 0 lies in word 1 and part 32 in word 2.
        L.word_first[v] = int(size / 32) + 1;
        size += parts;
        // Checked for each variable, in 64 bits, before the sum is narrowed to int.
        if (size > MAX_SET_SIZE) minimizer_fatal("cube size is silly, error in .i/.o or .mv");
        L.part_last[v] = int(size) - 1;
        L.word_last[v] = int((size - 1) / 32) + 1;
    }
    L.size = int(size);

    L.var_part_mask = minimizer_new_array<set>(size_t(nv) + 1);
    L.sparse = minimizer_new_array<int>(size_t(nv) + 1);
    L.binary_part_mask = bits_new(L.size);
    L.mv_part_mask = bits_new(L.size);
    for (int v = 0; v < nv; v++) {
        set m = bits_new(L.size);
        for (int i = L.part_first[v]; i <= L.part_last[v]; i++) set_insert(m, i);
        L.var_part_mask[v] = m;
        if (v < L.num_binary_vars) {
            bits_or(L.binary_part_mask, L.binary_part_mask, m);
            L.sparse[v] = 0;
        } else {
            bits_or(L.mv_part_mask, L.mv_part_mask, m);
            L.sparse[v] = 1;
        }
    }
    if (L.num_binary_vars == 0) {
        L.input_word = -1;
        L.input_mask = 0;
    } else {
        L.input_word = L.word_last[L.num_binary_vars - 1];
        // Binary pairs start at even bits and never cross a word, so this selects the lower part
        // of each pair in the last binary word. Two binary variables give 0xF & 0x55555555 = 5.
        L.input_mask = L.binary_part_mask[L.input_word] & 0x55555555u;
    }
    L.scratch_cubes = minimizer_new_array<set>(10);
    for (int i = 0; i < 10; i++) L.scratch_cubes[i] = bits_new(L.size);
    L.full_cube = bits_fill(bits_new(L.size), L.size);
    L.empty_cube = bits_new(L.size);

    Column_census& C = column_census;
    C.part_zero_counts = minimizer_new_array<int>(size_t(L.size) + 1);
    C.var_zero_counts = minimizer_new_array<int>(size_t(nv) + 1);
    C.active_part_counts = minimizer_new_array<int>(size_t(nv) + 1);
    C.unate_flags = minimizer_new_array<int>(size_t(nv) + 1);
}

// Must run before num_vars changes, because it tells how many masks to free. var_part_count stays,
// since its owner frees it. The pointers are nulled so that a second call does no harm.
void layout_teardown() {
    Cube_layout& L = cube_layout;
    minimizer_free(L.part_first);
    minimizer_free(L.part_last);
    minimizer_free(L.word_first);
    minimizer_free(L.word_last);
    minimizer_free(L.sparse);
    bits_free(L.binary_part_mask);
    bits_free(L.mv_part_mask);
    bits_free(L.full_cube);
    bits_free(L.empty_cube);
    if (L.var_part_mask)
        for (int v = 0; v < L.num_vars; v++) bits_free(L.var_part_mask[v]);
    minimizer_free(L.var_part_mask);
    if (L.scratch_cubes)
        for (int i = 0; i < 10; i++) bits_free(L.scratch_cubes[i]);
    minimizer_free(L.scratch_cubes);
    L.part_first = L.part_last = L.word_first = L.word_last = L.sparse = nullptr;
    L.binary_part_mask = L.mv_part_mask = L.full_cube = L.empty_cube = nullptr;
    L.var_part_mask = L.scratch_cubes = nullptr;

    Column_census& C = column_census;
    minimizer_free(C.part_zero_counts);
    minimizer_free(C.var_zero_counts);
    minimizer_free(C.active_part_counts);
    minimizer_free(C.unate_flags);
    C.part_zero_counts = C.var_zero_counts = C.active_part_counts = C.unate_flags = nullptr;
}

// Moves ownership of the arrays to the saved copy; nulling the live pointers keeps a later
// teardown from freeing them. Sizes and var_part_count remain in place, so a new layout can start
// from them.
void layout_save() {
    saved_layout = cube_layout;
    saved_census = column_census;
    Cube_layout& L = cube_layout;
    L.part_first = L.part_last = L.word_first = L.word_last = L.sparse = nullptr;
    L.binary_part_mask = L.mv_part_mask = L.full_cube = L.empty_cube = nullptr;
    L.var_part_mask = L.scratch_cubes = nullptr;
    Column_census& C = column_census;
    C.part_zero_counts = C.var_zero_counts = C.active_part_counts = C.unate_flags = nullptr;
}

// Overwrites the live pointers without freeing, so a layout built since layout_save must be torn
// down first.
void layout_restore() {
    cube_layout = saved_layout;
    column_census = saved_census;
}

// Frees the list and its cofactor cube in slot 0; the cubes from slot 2 on are not freed here.
void free_pointer_list(cube_pointer_list T) {
    if (!T) return;
    bits_free(T[0]);
    minimizer_free(T);
}
