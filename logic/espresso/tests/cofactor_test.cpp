// Complement, simplification and tautology against truth tables, and the
// size guards of the merge and of the unate complement.
#include "cover_fixture.h"

namespace {

using CofactorTest = CoverTest;

// Checks every minterm of every output: R is the complement of F.
void expect_complement(const cube_family* F, const cube_family* R) {
    int n = cube_layout.num_binary_vars;
    for (int o = 0; o < CoverTest::outputs(); o++)
        for (uint32_t m = 0; m < (1u << n); m++)
            ASSERT_NE(CoverTest::covers(F, m, o), CoverTest::covers(R, m, o)) << "minterm " << m << " output " << o;
}

void expect_same_function(const cube_family* F, const cube_family* G) {
    int n = cube_layout.num_binary_vars;
    for (int o = 0; o < CoverTest::outputs(); o++)
        for (uint32_t m = 0; m < (1u << n); m++)
            ASSERT_EQ(CoverTest::covers(F, m, o), CoverTest::covers(G, m, o)) << "minterm " << m << " output " << o;
}

TEST_F(CofactorTest, ComplementEdgeCases) {
    layout(2, 0);
    cube_family* R = complement(make_pointer_list(family_new(0, cube_layout.size)));
    ASSERT_EQ(R->count, 1);
    EXPECT_TRUE(bits_equal(family_set(R, 0), cube_layout.full_cube));
    EXPECT_EQ(complement(make_pointer_list(cover({"--"})))->count, 0);
    R = complement(make_pointer_list(cover({"10"})));
    ASSERT_EQ(R->count, 2);
    EXPECT_TRUE(bits_equal(family_set(R, 0), cube("0-")));
    EXPECT_TRUE(bits_equal(family_set(R, 1), cube("-1")));
}

TEST_F(CofactorTest, MissingColumnGoesIntoTheComplement) {
    layout(3, 0);
    // No cube holds part 5 (variable 2 = 1).
    cube_family* F = cover({"1-0", "010"});
    cube_family* R = complement(make_pointer_list(F));
    bool found = false;
    FAMILY_FOREACH(R, p) found |= bits_equal(p, cube("--1"));
    EXPECT_TRUE(found);
    expect_complement(F, R);
}

TEST_F(CofactorTest, RandomCoversAgainstTruthTables) {
    uint32_t seed = 12345;
    for (int round = 0; round < 40; round++) {
        int inputs = 3 + round % 6, outs = 1 + round % 3;
        layout(inputs, outs);
        cube_family* F = random_cover(seed, 2 + round % 12, 40);
        cube_family* R = complement(make_pointer_list(F));
        expect_complement(F, R);
        cube_family* S = simplify(make_pointer_list(F));
        expect_same_function(F, S);
        EXPECT_LE(S->count, F->count);
        cube_family *Fnew, *Fbar;
        simpcomp(make_pointer_list(F), &Fnew, &Fbar);
        expect_same_function(F, Fnew);
        expect_complement(F, Fbar);
        // F covers itself; F plus its complement is a tautology, F alone is not.
        EXPECT_EQ(tautology(make_pointer_list_pair(F, R)), 1);
        EXPECT_EQ(tautology(make_pointer_list(F)), R->count == 0 ? 1 : 0);
        // A cube of F is covered by F (cube_covered_by skips the cube itself).
        FAMILY_FOREACH(F, p) EXPECT_TRUE(cube_covered_by(make_pointer_list(F), cube_save(p)));
        minimizer_release_all();
    }
}

TEST_F(CofactorTest, TautologyTable) {
    struct Case {
        int inputs, outputs;
        std::vector<std::string> rows;
        int expected;
    } cases[] = {
        {1, 0, {"0", "1"}, 1},                        // single active variable
        {1, 0, {"0"}, 0},                             // column without a 1
        {3, 0, {"1--", "01-", "00-"}, 1},             // binate split
        {3, 0, {"1--", "01-", "001"}, 0},             // one minterm missing
        {4, 0, {"0---", "1-0-", "1-1-"}, 1},          // unate reduction then split
        {4, 0, {"00--", "01--", "1-0-", "1-10"}, 0},  // 1-11 uncovered
        {4, 0, {"0-0-", "1-0-", "-01-", "-11-", "--1-"}, 1},
        {2, 2, {"-- 10", "0- 01", "1- 01"}, 1},  // every output covered
        {2, 2, {"-- 10", "0- 01", "10 01"}, 0},
        {6, 0, {"0-----", "10----", "11----"}, 1},
        // Two independent parts: x0 x1 over one half, x2..x5 over the other.
        {6, 0, {"0-----", "1-----", "--1---", "---1--"}, 1},
    };
    for (auto& c : cases) {
        layout(c.inputs, c.outputs);
        EXPECT_EQ(tautology(make_pointer_list(cover(c.rows))), c.expected) << c.rows[0];
        minimizer_release_all();
    }
}

TEST_F(CofactorTest, UnateFamilyComplement) {
    layout(0, 0);
    cube_family* A = family_new(2, 3);
    set s = bits_new(3);
    set_insert(s, 0);
    set_insert(s, 1);
    family_add_set(A, s);
    bits_clear(s, 3);
    set_insert(s, 1);
    set_insert(s, 2);
    family_add_set(A, s);
    cube_family* R = complement_unate_cover(A);
    std::vector<std::string> got;
    FAMILY_FOREACH(R, p) got.push_back(bits_text(p));
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, std::vector<std::string>({"[0,2]", "[1]"}));
}

// The complement of k disjoint sets holds the product of their sizes.
cube_family* disjoint_sets(const std::vector<int>& sizes) {
    int total = 0;
    for (int s : sizes) total += s;
    cube_family* A = family_new(int(sizes.size()), total);
    set s = bits_new(total);
    int e = 0;
    for (int n : sizes) {
        bits_clear(s, total);
        for (int k = 0; k < n; k++) set_insert(s, e++);
        set_put_number(s, n);
        family_add_set(A, s);
    }
    return A;
}

TEST_F(CofactorTest, UnateFamilyGuardAt65536Sets) {
    layout(0, 0);
    EXPECT_EQ(complement_unate_family(disjoint_sets({3, 5, 17, 257}))->count, 65535);
    minimizer_release_all();
    layout(0, 0);
    EXPECT_EQ(Abort_status([] { complement_unate_family(disjoint_sets(std::vector<int>(16, 2))); }), 2)
        << "65536 sets accepted";
}

// The unate cover's complement ends at once when its sets that share no
// element already give more choices than the containment filter takes (4095);
// an empty set gives none at all, and sets that share elements do not count
// towards the bound.
TEST_F(CofactorTest, UnateCoverGuardBeforeTheRecursion) {
    layout(0, 0);
    EXPECT_EQ(Abort_status([] { complement_unate_cover(disjoint_sets(std::vector<int>(2000, 2))); }), 2)
        << "2^2000 sets accepted";
    minimizer_release_all();
    layout(0, 0);
    EXPECT_EQ(complement_unate_cover(disjoint_sets({3, 5, 3, 7, 13}))->count, 4095);
    std::vector<int> with_empty(20, 2);
    with_empty.push_back(0);
    EXPECT_EQ(complement_unate_cover(disjoint_sets(with_empty))->count, 0);
    // A path of 24 edges: each element lies in two sets.
    cube_family* path = family_new(24, 25);
    set s = bits_new(25);
    for (int e = 0; e < 24; e++) {
        bits_clear(s, 25);
        set_insert(s, e);
        set_insert(s, e + 1);
        family_add_set(path, s);
    }
    cube_family* covers = complement_unate_cover(path);
    EXPECT_GT(covers->count, 0);
    EXPECT_LE(covers->count, 65535);
}

TEST_F(CofactorTest, MergeGuardOnExponentSum) {
    layout(12, 0);
    auto half = [](int n) {
        cube_family* F = family_new(n, cube_layout.size);
        for (int m = 0; m < n; m++) {
            set c = cube_new();
            set_insert(c, 0);
            set_insert(c, 1);
            for (int v = 1; v < 12; v++) set_insert(c, 2 * v + ((m >> (v - 1)) & 1));
            family_add_set(F, c);
        }
        return F;
    };
    set cl = cube("0-----------"), cr = cube("1-----------");
    cube_pointer_list T = make_pointer_list(family_new(0, cube_layout.size));
    EXPECT_EQ(compl_merge(T, half(1024), half(1024), cl, cr, 0, 0)->count, 1024);
    EXPECT_EQ(Abort_status([&] { compl_merge(T, half(2048), half(1024), cl, cr, 0, 0); }), 2)
        << "2^11 by 2^10 accepted";
}

TEST_F(CofactorTest, PartitionOfIndependentCubes) {
    layout(4, 0);
    cube_family* F = cover({"1---", "-0--", "--1-"});
    cube_pointer_list A, B;
    EXPECT_EQ(pointer_list_partition(make_pointer_list(cover({"1---", "10--"})), &A, &B, 0), 0);
    cube_pointer_list T = make_pointer_list(F);
    EXPECT_EQ(pointer_list_partition(T, &A, &B, 0), 2);
    EXPECT_EQ(pointer_list_count(A), 1);
    EXPECT_EQ(pointer_list_count(B), 2);
}

}  // namespace
