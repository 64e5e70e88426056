// Covering, the minimization loop, exact minimization, sharp operations and
// the cover-structure operations, checked against truth tables and small
// hand-worked cases.
#include "cover_fixture.h"
#include "run_fixture.h"

#include <set>

#include "logic/espresso/minimize.h"
#include "logic/espresso/settings.h"

namespace {

std::set<int> row_set(const matrix_row* r) {
    std::set<int> s;
    sm_foreach_row_element(r, e) s.insert(e->col_num);
    return s;
}

sparse_matrix* matrix_of(const std::vector<std::vector<int>>& rows) {
    sparse_matrix* M = matrix_alloc();
    for (size_t i = 0; i < rows.size(); i++)
        for (int c : rows[i]) matrix_insert(M, int(i), c);
    return M;
}

std::set<std::set<int>> family_sets(const cube_family* A) {
    std::set<std::set<int>> r;
    FAMILY_FOREACH(A, p) {
        std::set<int> s;
        for (int e = 0; e < A->sf_size; e++)
            if (set_has_element(p, e)) s.insert(e);
        r.insert(s);
    }
    return r;
}

struct MinimizeTest : CoverTest {
    void SetUp() override {
        CoverTest::SetUp();
        reset_settings();
    }

    // Same function on every minterm of every output.
    static void expect_same(const cube_family* A, const cube_family* B) {
        for (uint32_t m = 0; m < (1u << cube_layout.num_binary_vars); m++)
            for (int o = 0; o < outputs(); o++) ASSERT_EQ(covers(A, m, o), covers(B, m, o)) << "minterm " << m;
    }

    static cube_family* offset_of(const cube_family* F) { return complement(make_pointer_list(F)); }
};

TEST_F(MinimizeTest, MinimumCoverCases) {
    layout(2, 1);  // the matrices need the call's storage only
    struct {
        std::vector<std::vector<int>> rows;
        std::vector<int> weights;
        std::set<int> cover;
    } cases[] = {
        {{}, {}, {}},
        {{{3}}, {}, {3}},
        {{{0, 1}, {1, 2}}, {}, {1}},
        {{{0, 1}, {1, 2}}, {1, 5, 1}, {0, 2}},
        {{{0, 1}, {1, 2}, {5, 6}, {6, 7}}, {}, {1, 6}},  // two blocks
        {{{0, 1}, {0, 2}, {1, 3}, {2, 3}}, {}, {0, 3}},  // a cycle: Gimpel's reduction
    };
    for (auto& c : cases) {
        for (int heuristic : {0, 1}) {
            sparse_matrix* M = matrix_of(c.rows);
            matrix_row* r = matrix_minimum_cover(M, c.weights.empty() ? nullptr : c.weights.data(), heuristic, 0);
            if (heuristic == 0 || c.rows.size() < 3) {
                EXPECT_EQ(row_set(r), c.cover);
            }
            // Every row is met either way.
            sm_foreach_row(M, row) EXPECT_TRUE(matrix_rows_intersect(row, r));
            matrix_row_free(r);
            matrix_free(M);
        }
    }
}

TEST_F(MinimizeTest, ExactCoverSearchListsAllMinimalCoverings) {
    cube_family* T = family_new(2, 3);
    set s = bits_new(3);
    set_insert(s, 0);
    set_insert(s, 1);
    family_add_set(T, s);
    bits_clear(s, 3);
    set_insert(s, 1);
    set_insert(s, 2);
    family_add_set(T, s);
    EXPECT_EQ(family_sets(exact_cover_search(T)), (std::set<std::set<int>>{{1}, {0, 2}}));
    EXPECT_EQ(exact_cover_search(family_new(0, 3))->count, 0);
}

TEST_F(MinimizeTest, SharpDsharpAndPrimes) {
    layout(2, 0);
    cube_family* S = sharp(cube_layout.full_cube, cube("11"));
    EXPECT_EQ(family_sets(S), family_sets(cover({"0-", "-0"})));
    cube_family* DS = dsharp(cube_layout.full_cube, cube("11"));
    EXPECT_EQ(family_sets(DS), family_sets(cover({"0-", "10"})));
    cube_family* P = primes_by_consensus(make_pointer_list(cover({"0-", "11"})));
    EXPECT_EQ(family_sets(P), family_sets(cover({"0-", "-1"})));
    EXPECT_EQ(euler_poincare(cover({"00", "11"}), nullptr), 2);
    EXPECT_EQ(euler_poincare(cover({"0-", "-0"}), nullptr), 1);
}

TEST_F(MinimizeTest, DisjointSharpAndIntersection) {
    layout(5, 2);
    uint32_t seed = 11;
    cube_family *A = random_cover(seed, 12, 50), *B = random_cover(seed, 8, 50);
    cube_family* D = make_cover_disjoint(A);
    expect_same(D, A);
    for (int i = 0; i < D->count; i++)
        for (int j = i + 1; j < D->count; j++)
            EXPECT_FALSE(cube_distance_zero(family_set(D, i), family_set(D, j))) << i << " " << j;
    cube_family *I = cover_intersect(A, B), *S = cover_sharp(A, B), *DS = cover_disjoint_sharp(A, B);
    for (uint32_t m = 0; m < 32; m++) {
        for (int o = 0; o < 2; o++) {
            bool a = covers(A, m, o), b = covers(B, m, o);
            EXPECT_EQ(covers(I, m, o), a && b);
            EXPECT_EQ(covers(S, m, o), a && !b);
            EXPECT_EQ(covers(DS, m, o), a && !b);
        }
    }
}

TEST_F(MinimizeTest, EspressoAndExactKeepTheFunction) {
    uint32_t seed = 5;
    for (int round = 0; round < 12; round++) {
        minimizer_release_all();
        layout(6, 3);
        cube_family* F = random_cover(seed, 14, 40);
        cube_family* R = offset_of(F);
        cube_family* D = family_new(0, cube_layout.size);
        cube_family* E = espresso(family_save(F), D, R);
        expect_same(E, F);
        EXPECT_EQ(verify(E, F, D), 0);
        EXPECT_LE(E->count, F->count);
        cube_family* X = exact_minimize(family_save(F), D, R, 1);
        expect_same(X, F);
        EXPECT_LE(X->count, E->count);
    }
}

TEST_F(MinimizeTest, DontCaresMayBeUsed) {
    layout(2, 1);
    cube_family *F = cover({"11 1"}), *D = cover({"10 1"});
    cube_family* R = complement(make_pointer_list_pair(F, D));
    cube_family* E = espresso(family_save(F), D, R);
    ASSERT_EQ(E->count, 1);
    EXPECT_EQ(family_sets(E), family_sets(cover({"1- 1"})));
}

TEST_F(MinimizeTest, IrredundantDropsACoveredCube) {
    layout(3, 1);
    cube_family* F = cover({"1-- 1", "-1- 1", "11- 1"});
    cube_family* D = family_new(0, cube_layout.size);
    cube_family* G = irredundant(family_save(F), D);
    EXPECT_EQ(G->count, 2);
    expect_same(G, F);
}

TEST_F(MinimizeTest, CoverOrdersAndComponents) {
    layout(3, 1);
    cube_family* F = cover({"000 1", "001 1", "010 1", "011 1", "100 1"});
    std::vector<std::set<std::set<int>>> before;
    FAMILY_FOREACH(F, p) {
        cube_family* one = family_new(1, cube_layout.size);
        family_add_set(one, p);
        before.push_back(family_sets(one));
    }
    pseudo_random_order(F);
    // Exchanges 1-4, 1-3, 1-2, 0-1: the order becomes 2 0 3 4 1.
    int expect[] = {2, 0, 3, 4, 1};
    for (int i = 0; i < 5; i++) {
        cube_family* one = family_new(1, cube_layout.size);
        family_add_set(one, family_set(F, i));
        EXPECT_EQ(family_sets(one), before[size_t(expect[i])]) << i;
    }
    cube_pointer_list T = make_pointer_list(cover({"1-- 1", "11- 1", "-1- 1"}));
    cube_pointer_list A, B;
    EXPECT_EQ(cubelist_cc_partition(T, &A, &B, 0), 0);
    T = make_pointer_list(cover({"1-- 1", "0-0 1", "011 1"}));
    EXPECT_EQ(cubelist_cc_partition(T, &A, &B, 0), 2);
    EXPECT_EQ(pointer_list_count(A), 1);
    EXPECT_EQ(pointer_list_count(B), 2);
    // A ring of six cubes is one component, although 10- meets it only
    // through cubes that come after it in the list.
    T = make_pointer_list(cover({"01- 1", "-01 1", "1-0 1", "0-1 1", "10- 1", "-10 1"}));
    EXPECT_EQ(cubelist_cc_partition(T, &A, &B, 0), 0);
}

TEST_F(MinimizeTest, UnravelFirstVariableVariesSlowest) {
    // Two variables of three values and a one-part output.
    cube_layout.num_binary_vars = 0;
    cube_layout.num_vars = 3;
    cube_layout.var_part_count = minimizer_new_array<int>(3);
    cube_layout.var_part_count[0] = 3;
    cube_layout.var_part_count[1] = 3;
    cube_layout.var_part_count[2] = 1;
    layout_setup();
    set c = cube_new();
    for (int e : {0, 1, 3, 5, 6}) set_insert(c, e);
    cube_family* F = family_new(1, cube_layout.size);
    family_add_set(F, c);
    F = unravel(F, 0);
    ASSERT_EQ(F->count, 4);
    int expect[4][2] = {{0, 3}, {0, 5}, {1, 3}, {1, 5}};
    for (int i = 0; i < 4; i++) {
        set p = family_set(F, i);
        EXPECT_EQ(bits_count(p), 3);
        EXPECT_TRUE(set_has_element(p, expect[i][0]) && set_has_element(p, expect[i][1]) && set_has_element(p, 6)) << i;
    }
}

// Whole subcommands through the entry, with the texts they print.
TEST(MinimizerSubcommands, ReshapingSubcommands) {
    struct {
        std::vector<std::string> args;
        std::string input, out, stdout_text;
        int status;
    } cases[] = {
        // Symbolic outputs: x y become one variable of four values, x most significant.
        {{"-Decho"},
         ".i 2\n.o 3\n.ilb a b\n.ob x y z\n.symbolic-output x y ; A B C D ;\n11 110\n10 011\n01 101\n.e\n",
         ".i 2\n.o 5\n.ilb a b\n.ob A B C D z\n.p 3\n01 00101\n10 01001\n11 00010\n.e\n",
         "",
         0},
        // The don't-care marker input becomes a don't-care set.
        {{"-Dmapdc"},
         ".i 3\n.o 1\n.ilb a DONT_CARE c\n.ob f\n1-1 1\n01- 1\n.e\n",
         ".type fd\n.i 2\n.o 1\n.ilb a c\n.ob f\n.p 2\n11 1\n0- 2\n.end\n",
         "",
         0},
        {{"-Dequiv"},
         ".i 2\n.o 2\n.ob f g\n1- 10\n0- 01\n.e\n",
         "",
         "# Outputs 0 and NOT 1 (f and g) are equivalent\n",
         0},
        {{"-Dfsm"},
         ".mv 3 1 3 5\n.label var=1 s0 s1 s2\n.label var=2 n0 n1 n2 o1 o2\n0 100 01010\n1 100 00101\n.e\n",
         "",
         "0 s0 n1 1~\n1 s0 n2 ~1\n",
         0},
        {{"-Deuler"}, ".i 2\n.o 1\n0- 1\n-0 1\n.e\n", "", "\n Euler-Poincaire Characteristic:Method 2 = 1\n\n\n", 0},
    };
    for (auto& c : cases) {
        Run_result r = run_minimizer(c.args, c.input);
        EXPECT_EQ(r.status, c.status) << c.input;
        if (!c.out.empty()) {
            EXPECT_EQ(r.out, c.out) << c.input;
        }
        if (!c.stdout_text.empty()) {
            EXPECT_EQ(r.stdout_text.substr(0, c.stdout_text.size()), c.stdout_text) << c.input;
        }
        EXPECT_EQ(minimizer_live_blocks(), 0u);
    }
}

}  // namespace
