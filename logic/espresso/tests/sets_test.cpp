// Sets, set families, the cube layout and the run-time limit.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "logic/espresso/sets.h"
#include "logic/espresso/streams.h"

namespace {

// The tests share the global cube layout, the time limit state and the minimizer's tracked
// storage. Sets and families made in a test are not freed one by one, because the release in
// TearDown takes them all.
struct SetsTest : ::testing::Test {
    // Direct calls run outside the entry: start the run-time limit's clock here.
    void SetUp() override { time_limit_state.start_ms = Clock_ms(); }
    void TearDown() override { minimizer_release_all(); }
    // Sets up binary variables plus optional multiple-valued sizes.
    static void layout(int binary, std::initializer_list<int> mv) {
        // The counts must be in place before layout_setup, which derives the remaining fields.
        // Only the multiple-valued sizes are written here; layout_setup takes two parts for each
        // binary variable, as layout(3, {4}) with its size of 10 shows.
        cube_layout.num_binary_vars = binary;
        cube_layout.num_vars = binary + int(mv.size());
        cube_layout.var_part_count = minimizer_new_array<int>(size_t(cube_layout.num_vars));
        int v = binary;
        for (int s : mv) cube_layout.var_part_count[v++] = s;
        layout_setup();
    }
};

TEST_F(SetsTest, WordCountsAndFill) {
    set a = bits_new(32), b = bits_new(33);
    EXPECT_EQ(set_word_count(a), 1);
    EXPECT_EQ(set_word_count(b), 2);
    // The family's figure includes the header word, so it is one more than the data words counted
    // above.
    EXPECT_EQ(family_new(1, 32)->set_words, 2);
    EXPECT_EQ(family_new(1, 33)->set_words, 3);
    bits_fill(b, 33);
    EXPECT_EQ(b[1], 0xFFFFFFFFu);
    // Word 0 is the header and data starts at word 1. Element 32 is the only one in the second
    // data word, and fill must leave the other 31 bits clear.
    EXPECT_EQ(b[2], 1u);
    EXPECT_TRUE(bits_is_full(b, 33));
    // A size that is an exact multiple of 32 has no partial last word, an edge where a mask built
    // from the remainder could come out empty.
    set c = bits_fill(bits_new(64), 64);
    EXPECT_EQ(c[1], 0xFFFFFFFFu);
    EXPECT_EQ(c[2], 0xFFFFFFFFu);
    EXPECT_EQ(bits_count(c), 64);
}

TEST_F(SetsTest, WordOperations) {
    set a = bits_new(70), b = bits_new(70), r = bits_new(70);
    // 70 elements take three data words, and these elements touch all of them, so an operation
    // that skips a word shows up.
    for (int e : {0, 5, 40, 69}) set_insert(a, e);
    for (int e : {5, 40, 41}) set_insert(b, e);
    set_add_flag(r, PRIME);
    bits_and(r, a, b);
    EXPECT_STREQ(bits_text(r), "[5,40]");
    EXPECT_TRUE(set_has_flag(r, PRIME));  // header bits of r are kept
    EXPECT_STREQ(bits_text(bits_or(r, a, b)), "[0,5,40,41,69]");
    EXPECT_STREQ(bits_text(bits_diff(r, a, b)), "[0,69]");
    EXPECT_STREQ(bits_text(bits_xor(r, a, b)), "[0,41,69]");
    EXPECT_EQ(bits_count_and(a, b), 2);
    EXPECT_FALSE(bits_disjoint(a, b));
    // Implication means containment: 41 is in b but not in a, and once it is removed every element
    // of b is in a.
    EXPECT_FALSE(bits_implies(b, a));
    set_remove(b, 41);
    EXPECT_TRUE(bits_implies(b, a));
    // The difference is [0,69], which shares nothing with b, so the call reports false and still
    // stores the empty result in r.
    EXPECT_FALSE(bits_and_nonempty(r, b, bits_diff(bits_new(70), a, b)));
    EXPECT_TRUE(bits_is_empty(r));
    // Element 0 is printed first, so elements 0 and 5 give ones at the first and sixth places.
    EXPECT_STREQ(bits_digit_text(a, 8), "10000100");
    int counts[70] = {0};
    bits_add_counts(a, counts, 3);
    EXPECT_EQ(counts[69], 3);
    EXPECT_EQ(counts[1], 0);
}

// The word-parallel tests agree with an element-by-element reference for
// every size, whatever the word count's parity.
TEST_F(SetsTest, WordTestsMatchElementwiseReference) {
    uint32_t seed = 99;
    auto rnd = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    // Sizes up to 140 cover one to five data words, with both full and partial last words.
    for (int size = 1; size <= 140; size++) {
        for (int round = 0; round < 6; round++) {
            set a = bits_new(size), b = bits_new(size);
            // The six rounds use densities 1, 4, 7, 10, 13 and 16 out of 20.
            int density = 1 + round * 3;  // from sparse to dense
            for (int e = 0; e < size; e++) {
                if (int(rnd() % 20) < density) set_insert(a, e);
                if (int(rnd() % 20) < density) set_insert(b, e);
            }
            // Two random sets of any real size are hardly ever equal, so the last round copies one
            // to exercise the positive answers of equality and implication.
            if (round == 5) bits_copy(b, a);
            int count = 0, count_and = 0;
            bool implies = true, disjoint = true, equal = true;
            for (int e = 0; e < size; e++) {
                bool x = set_has_element(a, e), y = set_has_element(b, e);
                count += x;
                count_and += x && y;
                implies &= !x || y;
                disjoint &= !(x && y);
                equal &= x == y;
            }
            ASSERT_EQ(bits_count(a), count) << size;
            ASSERT_EQ(bits_count_and(a, b), count_and) << size;
            // Comparing with int(implies) demands exactly 0 or 1, not just some nonzero value.
            ASSERT_EQ(bits_implies(a, b), int(implies)) << size;
            ASSERT_EQ(bits_disjoint(a, b), int(disjoint)) << size;
            ASSERT_EQ(bits_equal(a, b), int(equal)) << size;
            ASSERT_EQ(bits_is_empty(a), int(count == 0)) << size;
            ASSERT_EQ(bits_is_full(a, size), int(count == size)) << size;
            // Without this the sets of all 840 rounds would pile up. Both pointers are dead
            // afterwards, which is fine because the next round allocates its own.
            minimizer_release_all();
        }
    }
}

// The word counts against a count bit by bit, on the edge patterns and
// every single bit, whichever count the target builds.
TEST_F(SetsTest, BitCountsOfWordsAndPairs) {
    std::vector<uint64_t> words = {0,
                                   ~0ull,
                                   0x5555555555555555ull,
                                   0xAAAAAAAAAAAAAAAAull,
                                   0x8000000000000001ull,
                                   0x00000000FFFFFFFFull,
                                   0xF0F0F0F00F0F0F0Full,
                                   0x0123456789ABCDEFull};
    // A count that loses or doubles a single bit position is caught by the word holding just that
    // bit.
    for (int b = 0; b < 64; ++b) words.push_back(1ull << b);
    for (uint64_t w : words) {
        int expected = 0;
        for (int b = 0; b < 64; ++b) expected += (w >> b) & 1;
        EXPECT_EQ(set_popcount_pair(w), expected) << std::hex << w;
        int low = 0;
        for (int b = 0; b < 32; ++b) low += (w >> b) & 1;
        // The cast keeps the low 32 bits: for 0x8000000000000001 the pair count is 2 and the word
        // count is 1.
        EXPECT_EQ(set_popcount_word(static_cast<set_word>(w)), low) << std::hex << w;
    }
}

TEST_F(SetsTest, TextStopsAfterLongPrefix) {
    set a = bits_new(100);
    for (int e = 0; e < 100; e++) set_insert(a, e);
    std::string t = bits_text(a);
    // The bracket, the numbers 0 to 38 with 68 digits and their 38 commas make 107 characters;
    // three dots and the closing bracket follow.
    EXPECT_EQ(t.size(), 107u + 3 + 1);
    EXPECT_EQ(t.substr(t.size() - 7), ",38...]");
}

TEST_F(SetsTest, WriteUsesHexWordsAndWraps) {
    set a = bits_fill(bits_new(300), 300);  // 10 data words, 11 written
    std::ostringstream out;
    bits_write(out, a);
    std::string s = out.str();
    // The header word is written first, and for ten data words it prints as hexadecimal a.
    EXPECT_EQ(s.substr(0, 2), "a ");
    EXPECT_NE(s.find("ffffffff \n\tffffffff"), std::string::npos);
    // The last data word holds 300 - 9 * 32 = 12 elements, which is fff in hex.
    EXPECT_EQ(s.substr(s.size() - 5), "fff \n");
    std::ostringstream fam;
    cube_family* A = family_new(1, 300);
    family_add_set(A, a);
    family_write(fam, A);
    std::istringstream in(fam.str());
    // The reader has to accept the line wraps that the writer puts inside a set.
    cube_family* B = family_read(in);
    ASSERT_EQ(B->count, 1);
    EXPECT_TRUE(bits_equal(family_set(B, 0), a));
}

TEST_F(SetsTest, FamilyGrowthJoinAppendDrop) {
    // Starting from capacity 0 checks that growth does not get stuck at zero; the first two
    // additions bring it to 1 and then 2.
    cube_family* A = family_new(0, 10);
    set s = bits_new(10);
    set_insert(s, 3);
    family_add_set(A, s);
    EXPECT_EQ(A->capacity, 1);
    EXPECT_EQ(A->count, 1);
    family_add_set(A, s);
    EXPECT_EQ(A->capacity, 2);
    set_insert(s, 4);
    set_add_flag(s, ACTIVE);
    family_add_set(A, s);
    cube_family* B = family_save(A);
    cube_family* J = sf_join(A, B);
    EXPECT_EQ(J->count, 6);
    family_drop_inactive(J);
    // The ACTIVE flag travels with the copies made by save and join, so one marked set from each
    // half survives.
    EXPECT_EQ(J->count, 2);
    EXPECT_STREQ(bits_text(family_set(J, 1)), "[3,4]");
    family_delete_set(A, 0);
    EXPECT_EQ(A->count, 2);
    // The last set has moved into the freed place, so deleting does not keep the order; a loop
    // that deletes by index must look at the same index again.
    EXPECT_STREQ(bits_text(family_set(A, 0)), "[3,4]");
    // From here on the test uses the returned family, now 2 + 3 sets, and not the old A or B.
    A = sf_append(A, B);
    EXPECT_EQ(A->count, 5);
    try {
        sf_join(A, family_new(1, 11));
        FAIL();
    } catch (const Minimizer_abort& a) {
        EXPECT_EQ(a.status, 1);
    }
}

TEST_F(SetsTest, ColumnOperations) {
    cube_family* A = family_new(2, 6);
    set s = bits_new(6);
    for (int e : {0, 2, 5}) set_insert(s, e);
    family_add_set(A, s);
    // The set can be cleared and reused because adding it to the family stored a copy.
    bits_clear(s, 6);
    for (int e : {1, 2, 3}) set_insert(s, e);
    family_add_set(A, s);
    int* c = family_column_counts(A);
    EXPECT_EQ(c[2], 2);
    EXPECT_EQ(c[4], 0);
    // Each operation below works on a saved copy, since A is needed unchanged by the next one.
    // Without columns 1 and 2, element 5 moves down to 3, and [1,2,3] keeps just its 3, now 1.
    cube_family* D = family_delete_columns(family_save(A), 1, 2);
    EXPECT_EQ(D->sf_size, 4);
    EXPECT_STREQ(bits_text(family_set(D, 0)), "[0,3]");
    EXPECT_STREQ(bits_text(family_set(D, 1)), "[1]");
    cube_family* I = family_add_columns(family_save(A), 1, 2);  // insert two empty columns
    // The new columns start at position 1, so 0 stays while 2 and 5 move up to 4 and 7.
    EXPECT_STREQ(bits_text(family_set(I, 0)), "[0,4,7]");
    set keep = bits_new(6);
    for (int e : {2, 3, 5}) set_insert(keep, e);
    cube_family* K = family_compress(family_save(A), keep);
    // The kept columns 2, 3 and 5 are renumbered 0, 1 and 2, so the 2 and 5 of the first set
    // become 0 and 2.
    EXPECT_STREQ(bits_text(family_set(K, 0)), "[0,2]");
    EXPECT_STREQ(bits_text(family_set(K, 1)), "[0,1]");
    cube_family* T = family_transpose(family_save(A));
    EXPECT_EQ(T->count, 6);
    // Column 2 occurs in both sets, so the third of the six transposed sets names both rows.
    EXPECT_STREQ(bits_text(family_set(T, 2)), "[0,1]");
    // New column i is taken from old column perm[i]: old 5 becomes 0 and old 0 becomes 2. Columns
    // not listed, such as 2 and 3, disappear.
    int perm[3] = {5, 1, 0};
    cube_family* P = family_permute(family_save(A), perm, 3);
    EXPECT_STREQ(bits_text(family_set(P, 0)), "[0,2]");
    EXPECT_STREQ(bits_text(family_set(P, 1)), "[1]");
}

TEST_F(SetsTest, LayoutOfBinaryAndOutputVariables) {
    layout(3, {4});
    // Three binary variables take two parts each and the last variable four, so its parts begin at
    // 6.
    EXPECT_EQ(cube_layout.size, 10);
    EXPECT_EQ(cube_layout.input_word, 1);
    // One bit is set for each binary variable, at parts 0, 2 and 4.
    EXPECT_EQ(cube_layout.input_mask, 0x15u);
    EXPECT_EQ(cube_layout.output, 3);
    EXPECT_STREQ(bits_text(cube_layout.var_part_mask[3]), "[6,7,8,9]");
    EXPECT_EQ(cube_layout.sparse[3], 1);
    layout_teardown();
    layout(0, {3});
    // Without binary variables there is no word for them, marked by -1; likewise the output is -1
    // below, when no multiple-valued variable exists.
    EXPECT_EQ(cube_layout.input_word, -1);
    layout_teardown();
    layout(2, {});
    EXPECT_EQ(cube_layout.output, -1);
    layout_teardown();
    // The fields are set by hand because the layout helper cannot produce fewer variables than
    // binary ones.
    cube_layout.num_binary_vars = 3;
    cube_layout.num_vars = 2;
    EXPECT_THROW(layout_setup(), Minimizer_abort);
}

TEST_F(SetsTest, BitmatrixReader) {
    std::istringstream ok("2 3\n101\n011\n");
    cube_family* A = family_read_bitmatrix(ok);
    EXPECT_STREQ(bits_text(family_set(A, 1)), "[1,2]");
    // The first text has a character that is neither 0 nor 1, the second a fourth digit in a row
    // of three columns.
    std::istringstream bad("1 3\n1x1\n"), eol("1 3\n1011\n");
    EXPECT_THROW(family_read_bitmatrix(bad), Minimizer_abort);
    EXPECT_THROW(family_read_bitmatrix(eol), Minimizer_abort);
}

TEST_F(SetsTest, TimeLimitEndsTheCallOnTheHundredthCheck) {
    Time_limit_state saved = time_limit_state;
    time_limit_state.limit_ms = 0;
    time_limit_state.calls = 0;
    time_limit_state.start_ms = Clock_ms() - 1000;
    // The limit has already passed by a second, yet 99 calls must return quietly; the next one
    // throws with status 2, unlike the status 1 of the size mismatch in the join test.
    for (int i = 0; i < 99; i++) check_time_limit();
    try {
        check_time_limit();
        ADD_FAILURE() << "limit not enforced";
    } catch (const Minimizer_abort& a) {
        EXPECT_EQ(a.status, 2);
    }
    time_limit_state = saved;
}

TEST_F(SetsTest, ReleaseAllFreesCallStorage) {
    layout(4, {3});
    for (int i = 0; i < 5; i++) family_free(family_new(10, cube_layout.size));
    // Blocks are still live here although every family was freed, because the layout holds storage
    // of its own.
    EXPECT_GT(minimizer_live_blocks(), 0u);
    minimizer_release_all();
    EXPECT_EQ(minimizer_live_blocks(), 0u);
    // The layout's pointers must be reset together with the storage they referred to, even without
    // a call to layout_teardown.
    EXPECT_EQ(cube_layout.full_cube, nullptr);
    // Headers on the free list were released too: a new family allocates afresh.
    EXPECT_NE(family_new(1, 4), nullptr);
}

}  // namespace
