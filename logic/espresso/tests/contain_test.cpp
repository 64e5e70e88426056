// Cube distance, orders, containment filters and their size guard.
#include "cover_fixture.h"

namespace {

using ContainTest = CoverTest;

// Pins down cube distances, active-variable queries, consensus, the containment filters and the
// limit on family size, using small inputs whose results can be worked out by hand. The cube
// checks set the fixture's layout first, because part numbers come from it. The filter test uses
// plain sets of eight elements instead and turns the surviving family into strings, so contents
// and order are compared together.
std::vector<std::string> texts(cube_family* F) {
    std::vector<std::string> v;
    FAMILY_FOREACH(F, p) v.push_back(bits_text(p));
    return v;
}

TEST_F(ContainTest, DistanceAndConsensus) {
    layout(4, 2);
    set a = cube("0000 11"), b = cube("1110 11");
    // Variables 0, 1 and 2 conflict and variable 3 agrees, so the full distance is 3, while the 01
    // form stops counting at 2.
    EXPECT_EQ(cube_distance(a, b), 3);
    EXPECT_EQ(cube_distance_01(a, b), 2);
    EXPECT_FALSE(cube_distance_zero(a, b));
    set c = cube("0--- 01"), d = cube("---- 10");
    EXPECT_EQ(cube_distance(c, d), 1);  // the outputs conflict
    EXPECT_EQ(cube_distance_01(c, d), 1);
    EXPECT_TRUE(cube_distance_zero(c, cube("01-1 11")));

    set r = cube_new();
    consensus(r, cube("01-- 11"), cube("11-- 11"));
    EXPECT_TRUE(bits_equal(r, cube("-1-- 11")));
    set x = cube_new();
    lower_into_cover(x, cube("01-- 11"), cube("11-- 11"));
    EXPECT_TRUE(bits_equal(x, bits_and(cube_new(), cube("0--- 00"), cube_layout.var_part_mask[0])));

    EXPECT_EQ(cube_active_variable(cube("--1- 11")), 2);
    EXPECT_EQ(cube_active_variable(cube("---- 01")), 4);
    EXPECT_EQ(cube_active_variable(cube("---- 11")), -1);
    // -1 stands both for no active variable, as in the check above, and for more than one, here
    // variables 0 and 3.
    EXPECT_EQ(cube_active_variable(cube("1--0 11")), -1);
    set cof = cube_new();
    EXPECT_TRUE(cubes_common_active(cube("1--- 11"), cube("0-1- 11"), cof));
    EXPECT_FALSE(cubes_common_active(cube("1--- 11"), cube("-01- 11"), cof));
    EXPECT_TRUE(matrix_full_row(cube("1--- 11"), cube("0--- 00")));
}

TEST_F(ContainTest, BinaryVariablesBeyondOneWord) {
    layout(40, 1);  // binary parts span three words
    std::string ones(40, '-'), other(40, '-');
    ones[37] = '1';
    other[37] = '0';
    other[2] = '1';
    set a = cube(ones + " 1"), b = cube(other + " 1");
    // Variable 2 is no conflict, since 1 and a dash share a part; only variable 37 (parts 74 and
    // 75) counts.
    EXPECT_EQ(cube_distance(a, b), 1);
    EXPECT_EQ(cube_active_variable(a), 37);
    cube_family* F = cover({ones + " 1", std::string(40, '-').replace(37, 1, "0") + " 1"});
    F = d1merge(F, 37);
    ASSERT_EQ(F->count, 1);
    EXPECT_TRUE(bits_equal(family_set(F, 0), cube_layout.full_cube));
}

TEST_F(ContainTest, ContainmentFilters) {
    layout(0, 0);
    auto fam = [](std::vector<std::vector<int>> sets) {
        cube_family* A = family_new(0, 8);
        set s = bits_new(8);
        // The scratch set is cleared and refilled for each member, so this counts on
        // family_add_set copying it.
        for (auto& v : sets) {
            bits_clear(s, 8);
            for (int e : v) set_insert(s, e);
            family_add_set(A, s);
        }
        return A;
    };
    cube_family* A = family_drop_contained(fam({{0, 1}, {0, 1}, {1}}));
    EXPECT_EQ(texts(A), std::vector<std::string>({"[0,1]"}));
    A = family_drop_containing(fam({{0, 1}, {1}, {2}}));
    EXPECT_EQ(texts(A), std::vector<std::string>({"[1]", "[2]"}));
    A = family_drop_duplicates(fam({{3}, {0, 1}, {3}}));
    EXPECT_EQ(A->count, 2);
    cube_family* U =
        family_union(family_drop_contained(fam({{0, 1, 2}, {4}})), family_drop_contained(fam({{0, 1}, {4}, {5, 6}})));
    // [0,1] goes because [0,1,2] contains it; [4], present in both inputs, is kept once and comes
    // last.
    EXPECT_EQ(texts(U), std::vector<std::string>({"[0,1,2]", "[5,6]", "[4]"}));
    set s = bits_new(8);
    EXPECT_EQ(descending_nullable(nullptr, s), 1);
    EXPECT_EQ(descending_nullable(s, nullptr), -1);
    EXPECT_EQ(descending_nullable(nullptr, nullptr), 0);
}

TEST_F(ContainTest, D1mergeJoinsCubesDifferingInOneVariable) {
    layout(2, 1);
    // 00 stays apart: it differs from 01 in variable 1, not in the merged variable 0.
    cube_family* F = d1merge(cover({"01 1", "11 1", "00 1"}), 0);
    EXPECT_EQ(F->count, 2);
    bool found = false;
    FAMILY_FOREACH(F, p) found |= bits_equal(p, cube("-1 1"));
    EXPECT_TRUE(found);
}

TEST_F(ContainTest, ContainmentGuardAt4096Sets) {
    layout(12, 1);
    auto minterms = [](int n) {
        cube_family* F = family_new(n, cube_layout.size);
        for (int m = 0; m < n; m++) {
            set c = cube_new();
            for (int v = 0; v < 12; v++) set_insert(c, 2 * v + ((m >> v) & 1));
            set_insert(c, 24);
            family_add_set(F, c);
        }
        return F;
    };
    // Distinct minterms never contain one another, so nothing may be dropped just below the limit.
    EXPECT_EQ(family_drop_contained(minterms(4095))->count, 4095);
    EXPECT_EQ(family_drop_containing(minterms(4095))->count, 4095);
    for (auto drop : {family_drop_contained, family_drop_containing})
        EXPECT_EQ(Abort_status([&] { drop(minterms(4096)); }), 2) << "4096 sets accepted";
}

}  // namespace
