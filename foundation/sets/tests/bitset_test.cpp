// Bit set core against an independent model: a set is its stored bytes plus
// the fill byte that stands for every byte beyond them.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <vector>

#include "foundation/sets/bitset.h"
#include "tests/support/expect_fatal.h"

namespace {

// Checks the bit set with fixed cases and with 4000 rounds of random pairs. Of() copies a set's
// stored bytes, fill byte and highest number into a plain model before the set is changed, and the
// random test works out its expected results byte by byte from those copies, reading the fill byte
// past the end of the shorter one. The last tests cover sets that begin in a caller's buffer and
// the limit of 32767 on numbers.
struct Model {
    std::vector<uint8_t> bytes;
    uint8_t fill = 0;
    int highest = -1;
    uint8_t at(size_t i) const { return i < bytes.size() ? bytes[i] : fill; }
};

Model Of(const Set& s) {
    Model m;
    m.bytes.assign(s.data, s.data + s.length);
    m.fill = s.fill_byte;
    m.highest = s.highest;
    return m;
}

// Gives a highest number from -1 to 68, so 0 to 9 bytes, and a fill of ones about one time in
// four. ANDing two draws leaves roughly a quarter of the bits set. The last byte may hold bits
// above the highest number, which the checks on count() and next_member() rely on.
void Randomize(Set& s, std::mt19937& rng) {
    s.fill(rng() % 4 == 0);
    s.resize(static_cast<int>(rng() % 70) - 1);
    for (int i = 0; i < s.length; ++i) s.data[i] = static_cast<uint8_t>(rng() & rng());
}

TEST(StoreSets, ResizeKeepsBytesAndFills) {
    Set s(9);
    EXPECT_EQ(s.length, 2);
    s.add(3);
    // 15 >> 3 is 1, so two bytes still do; 16 is the first number that needs a third.
    s.resize(15);
    EXPECT_EQ(s.length, 2);
    EXPECT_EQ(s.highest, 15);
    s.resize(16);
    EXPECT_EQ(s.length, 3);
    EXPECT_EQ(s.data[2], 0);
    EXPECT_TRUE(s.contains(3));
    // fill() sets the bytes already stored as well as the fill byte, so the old three and the
    // three added by the next resize are 0xFF alike.
    s.fill(1);
    s.resize(40);
    for (int i = 0; i < s.length; ++i) EXPECT_EQ(s.data[i], 0xFF);
    s.resize(-1);
    EXPECT_EQ(s.length, 0);
    EXPECT_EQ(s.data, nullptr);
}

TEST(StoreSets, NextMemberAndPrint) {
    Set s;
    EXPECT_EQ(s.next_member(-1), -1);
    s.add(3);
    s.add(9);
    EXPECT_EQ(s.next_member(-1), 3);
    EXPECT_EQ(s.next_member(3), 9);
    EXPECT_EQ(s.next_member(9), -1);
    std::ostringstream os;
    EXPECT_EQ(s.print_members(os), 2);
    EXPECT_EQ(os.str(), " 3 9");
    // Bits beyond the highest number print when the fill byte is set.
    Set f(9);
    f.fill(1);
    // One byte of 0xFF remains, so 0 to 7 are printed although the highest number is 3.
    f.resize(3);
    std::ostringstream os2;
    EXPECT_EQ(f.print_members(os2), 8);
}

TEST(StoreSets, FillBytesDecideEqualityAndSubsets) {
    Set a(20), b(20);
    a.add(5);
    b.add(5);
    EXPECT_TRUE(a.equals(&b));
    // Changes only what lies beyond the stored bytes, which still match.
    b.fill_byte = 0xFF;
    EXPECT_FALSE(a.equals(&b));
    EXPECT_FALSE(a.equals(nullptr));
    Set full(3), empty(100);
    full.fill(1);
    empty.fill(1);
    // Both sets now store only ones, and this one is longer. The subset test must fail on the fill
    // bytes alone: 0xFF is not within 0.
    empty.fill_byte = 0;
    EXPECT_FALSE(full.is_subset_of(empty));
}

// Long sets: a common member inside the compared words, in the bytes after
// them, none in common, and the bytes beyond the shorter set, which meet
// only a full fill.
TEST(StoreSets, LongSetsIntersect) {
    struct Case {
        int a_highest, a_member, b_highest, b_member, b_fill, meets;
    } cases[] = {
        {300, 200, 300, 200, 0, 1},  {300, 200, 300, 201, 0, 0}, {63, 61, 63, 61, 0, 1},     {70, 68, 70, 68, 0, 1},
        {300, 290, 10, -1, 0xFF, 1}, {300, 290, 10, -1, 0, 0},   {300, -1, 10, -1, 0xFF, 0}, {10, 3, 300, 290, 0, 0},
    };
    for (const Case& c : cases) {
        Set a(c.a_highest), b(c.b_highest);
        if (c.a_member >= 0) a.add(c.a_member);
        if (c.b_member >= 0) b.add(c.b_member);
        // Set directly, because fill() would also overwrite the stored bytes and the member just
        // added.
        b.fill_byte = static_cast<uint8_t>(c.b_fill);
        EXPECT_EQ(a.intersects(b), c.meets) << c.a_member << " " << c.b_member << " " << c.b_fill;
        EXPECT_EQ(b.intersects(a), c.meets) << c.a_member << " " << c.b_member << " " << c.b_fill;
    }
}

TEST(StoreSets, AlgebraAgreesWithModel) {
    std::mt19937 rng(7);
    for (int round = 0; round < 4000; ++round) {
        Set a, b;
        Randomize(a, rng);
        Randomize(b, rng);
        Model ma = Of(a), mb = Of(b);
        size_t n = std::max(ma.bytes.size(), mb.bytes.size());

        // The fill bytes seed equality and subset, since they stand for the bytes beyond both
        // sets. Intersection starts at false instead: two sets with no stored bytes do not
        // intersect even when both fills are 0xFF.
        bool eq = ma.fill == mb.fill, sub = (ma.fill & ~mb.fill) == 0, inter = false;
        int common = 0;
        for (size_t i = 0; i < n; ++i) {
            eq = eq && ma.at(i) == mb.at(i);
            sub = sub && (ma.at(i) & ~mb.at(i)) == 0;
            inter = inter || (ma.at(i) & mb.at(i));
            // Only bytes stored in both sets count; the fill byte adds nothing.
            if (i < std::min(ma.bytes.size(), mb.bytes.size())) common += __builtin_popcount(ma.at(i) & mb.at(i));
        }
        ASSERT_EQ(a.equals(&b), eq);
        ASSERT_EQ(a.is_subset_of(b), sub);
        ASSERT_EQ(a.intersects(b), inter);
        ASSERT_EQ(a.count_common(b), common);

        int cnt = 0;
        // Counts bits above the highest number too, but not the fill, so a set with a fill of 0xFF
        // and zero bytes is still empty.
        for (uint8_t x : ma.bytes) cnt += __builtin_popcount(x);
        ASSERT_EQ(a.count(), cnt);
        ASSERT_EQ(a.is_empty(), cnt == 0);

        // next_member walks exactly the stored members up to the highest number.
        std::vector<int> want, got;
        for (int i = 0; i <= ma.highest && i < static_cast<int>(ma.bytes.size()) * 8; ++i)
            if ((ma.bytes[i >> 3] >> (i & 7)) & 1) want.push_back(i);
        for (int m = a.next_member(-1); m >= 0; m = a.next_member(m)) got.push_back(m);
        ASSERT_EQ(got, want);

        // The result must keep the fill byte of the left operand, whatever the right one has.
        auto check = [&](const Set& r, int highest, auto op) {
            ASSERT_EQ(r.highest, highest);
            ASSERT_EQ(r.length, (highest >> 3) + 1);
            ASSERT_EQ(r.fill_byte, ma.fill);
            for (int i = 0; i < r.length; ++i) ASSERT_EQ(r.data[i], op(ma.at(i), mb.at(i))) << i;
        };
        Set u(a), x(a), d(a);
        u.union_with(b);
        check(u, std::max(ma.highest, mb.highest), [](int p, int q) { return static_cast<uint8_t>(p | q); });
        x.intersect_with(b);
        check(x, std::max(ma.highest, mb.highest), [](int p, int q) { return static_cast<uint8_t>(p & q); });
        d.subtract(b);
        // Subtracting lengthens the left set only if its fill holds members there to remove. With
        // highest 3 and fill 0xFF, minus a set with highest 20, the result has highest 20; with
        // fill 0 it stays at 3.
        int dh = (ma.bytes.size() < mb.bytes.size() && ma.fill == 0xFF) ? mb.highest : ma.highest;
        check(d, dh, [](int p, int q) { return static_cast<uint8_t>(p & ~q); });
    }
}

TEST(StoreSets, FixedSetMovesToHeapAndKeepsBytes) {
    uint8_t buffer[256];
    {
        Fixed_set s(buffer, sizeof buffer);
        s.add(7);
        // 2000 needs 251 bytes and fits in the buffer of 256; 3000 needs 376 and forces the move
        // to the heap, which a capacity of 0 marks.
        s.add(2000);
        EXPECT_EQ(s.data, buffer);
        EXPECT_EQ(s.length, 251);
        s.add(3000);
        EXPECT_NE(s.data, buffer);
        EXPECT_EQ(s.capacity, 0);
        EXPECT_TRUE(s.contains(7));
        EXPECT_TRUE(s.contains(2000));
        EXPECT_TRUE(s.contains(3000));
        // Shrinking a heap set keeps only what fits.
        s.resize(100);
        EXPECT_EQ(s.length, 13);
        EXPECT_TRUE(s.contains(7));
    }  // frees the heap block (AddressSanitizer checks leaks and the buffer)
    Fixed_set t(buffer, 16);
    t.fill(1);
    t.resize(50);
    for (int i = 0; i < t.length; ++i) EXPECT_EQ(t.data[i], 0xFF);
    EXPECT_EQ(t.data, buffer);
}

TEST(StoreSetsDeath, MemberAbove32767IsFatal) {
    Set s;
    EXPECT_FATAL(s.resize(32768), "32767");
    EXPECT_FATAL(s.add(40000), "32767");
    uint8_t buffer[16];
    Fixed_set f(buffer, sizeof buffer);
    EXPECT_FATAL(f.add(32768), "32767");
    // The limit itself is allowed: 32767 >> 3 is 4095, hence 4096 bytes.
    s.resize(32767);
    EXPECT_EQ(s.length, 4096);
}

}  // namespace
