// Covering, the minimization loop, exact minimization, sharp operations and
// the cover-structure operations, checked against truth tables and small
// hand-worked cases.
#include "cover_fixture.h"
#include "run_fixture.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <map>
#include <set>

#include "logic/espresso/minimize.h"
#include "logic/espresso/settings.h"

namespace {

// Checks covering, irredundant covers, minimization and the cover operations by comparing results
// with brute-force models, truth tables or answers worked out by hand. Sparse rows and cube
// families are turned into standard sets, so the order in which the code lists them does not
// matter. Cube tests set a layout, build covers from text rows and pass copies where the original
// is still needed for comparison. Minimizer storage belongs to the current run: releasing it
// between layouts ends the life of earlier covers. The last test runs whole subcommands through
// the entry.
std::set<int> row_set(const matrix_row* r) {
    std::set<int> s;
    sm_foreach_row_element(r, e) s.insert(e->col_num);
    return s;
}

// The row number is the position in the list. An empty list inserts nothing and so creates no row.
// The caller releases the matrix with matrix_free.
sparse_matrix* matrix_of(const std::vector<std::vector<int>>& rows) {
    sparse_matrix* M = matrix_alloc();
    for (size_t i = 0; i < rows.size(); i++)
        for (int c : rows[i]) matrix_insert(M, int(i), c);
    return M;
}

// Order is lost and equal cubes collapse into one, so tests that care about the number of cubes
// check count separately.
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

// These tests call the algorithms directly, without the entry that would prepare the global
// settings, so SetUp resets them after the base class has started the clock. Otherwise options
// left by an earlier run would steer the minimizer.
struct MinimizeTest : CoverTest {
    void SetUp() override {
        CoverTest::SetUp();
        reset_settings();
    }

    // Same function on every minterm of every output.
    static void expect_same(const cube_family* A, const cube_family* B) {
        // This walks all 2^n input values for each output, so it suits small layouts; 15 inputs
        // already mean 32,768 minterms. A failed ASSERT leaves only this helper, and the calling
        // test continues.
        for (uint32_t m = 0; m < (1u << cube_layout.num_binary_vars); m++)
            for (int o = 0; o < outputs(); o++) ASSERT_EQ(covers(A, m, o), covers(B, m, o)) << "minterm " << m;
    }

    // This is the OFF-set only when there are no don't-cares; with some, the complement must be
    // taken of both covers together.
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
        // 0 asks for the exact search and 1 for the heuristic one. In the weighted case column 1
        // alone would meet both rows at cost 5, so the exact answer is columns 0 and 2 at cost 2.
        // In the cycle {0, 3} and {1, 2} cost the same, and the test pins the first.
        for (int heuristic : {0, 1}) {
            sparse_matrix* M = matrix_of(c.rows);
            matrix_row* r = matrix_minimum_cover(M, c.weights.empty() ? nullptr : c.weights.data(), heuristic, 0);
            // The heuristic need not find the minimum, so its exact columns are expected only for
            // fewer than three rows; beyond that it only has to meet all rows.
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

// The rows of a matrix as sets of columns, by row number.
std::map<int, std::set<int>> rows_of(const sparse_matrix* M) {
    std::map<int, std::set<int>> rows;
    sm_foreach_row(M, r) rows[r->num] = row_set(r);
    return rows;
}

// Every element sits in its row and its column, both in increasing order,
// and the headers' lengths and lists agree.
void expect_linked(const sparse_matrix* M) {
    // Elements are counted up through the rows and down through the columns, so one that is linked
    // in only one direction leaves the sum different from zero.
    int elements = 0, rows = 0, cols = 0;
    sm_foreach_row(M, r) {
        rows++;
        int n = 0, last = -1;
        const matrix_entry* prev = nullptr;
        sm_foreach_row_element(r, e) {
            EXPECT_EQ(e->row_num, r->num);
            EXPECT_GT(e->col_num, last);
            EXPECT_EQ(e->prev_in_row, prev);
            // The lookup by number must reach the same element as the walk along the row, not just
            // an equal one.
            EXPECT_EQ(matrix_find(M, e->row_num, e->col_num), e);
            last = e->col_num;
            prev = e;
            n++;
        }
        EXPECT_EQ(r->last, prev);
        EXPECT_EQ(r->length, n);
        elements += n;
    }
    sm_foreach_col(M, c) {
        cols++;
        int n = 0, last = -1;
        const matrix_entry* prev = nullptr;
        sm_foreach_col_element(c, e) {
            EXPECT_EQ(e->col_num, c->num);
            EXPECT_GT(e->row_num, last);
            EXPECT_EQ(e->prev_in_col, prev);
            last = e->row_num;
            prev = e;
            n++;
        }
        EXPECT_EQ(c->last, prev);
        EXPECT_EQ(c->length, n);
        elements -= n;
    }
    EXPECT_EQ(elements, 0);
    EXPECT_EQ(rows, M->nrows);
    EXPECT_EQ(cols, M->ncols);
}

// Random tables, inserted in a shuffled order (some elements twice), against
// the plain forms of the covering steps, which compare every pair of rows:
// the independent rows (the row with the fewest neighbours left, the first
// on ties, goes with its neighbours) and the row dominance (a row goes when
// another row's columns are among its own: the shorter stays, of two equal
// rows the first).
TEST_F(MinimizeTest, CoveringStepsMatchTheirPlainForms) {
    layout(2, 1);
    uint32_t seed = 7;
    // A fixed seed makes the tables the same on each run. The result comes from 16 bits, so n must
    // stay well below 65,536, which the sizes here do.
    auto rnd = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % unsigned(n));
    };
    // The last shape's many columns of few rows each are walked through the
    // lists, the others through bit sets.
    struct {
        int rows, cols, per_mille;
    } shapes[] = {{1, 1, 1000},  {12, 6, 400},  {40, 10, 300}, {90, 12, 500},
                  {200, 30, 80}, {150, 70, 30}, {120, 2000, 1}};
    for (auto& shape : shapes) {
        std::map<int, std::set<int>> rows;
        for (int r = 0; r < shape.rows; r++) {
            // Row numbers grow but have gaps, so a number cannot be mistaken for a position: r = 3
            // gives row 6 or 7.
            std::set<int>& row = rows[2 * r + rnd(2)];
            if (r > 0 && rnd(6) == 0) {
                // The new key is the largest in the map, so the entry before it is the previous
                // row. Copying it produces equal rows, where ties must be settled by number.
                row = std::prev(rows.end(), 2)->second;  // a repeated row
                continue;
            }
            for (int c = 0; c < shape.cols; c++)
                if (rnd(1000) < shape.per_mille) row.insert(c);
            // A row without columns would never be inserted, and the matrix would then lack a row
            // that the model has.
            if (row.empty()) row.insert(rnd(shape.cols));
        }
        std::vector<std::pair<int, int>> elements;
        for (auto& r : rows)
            for (int c : r.second) elements.push_back({r.first, c});
        for (size_t i = elements.size(); i > 1; i--) std::swap(elements[i - 1], elements[size_t(rnd(int(i)))]);
        sparse_matrix* M = matrix_alloc();
        for (auto& e : elements) matrix_insert(M, e.first, e.second);
        // Inserting an existing element again must return that element and leave the lengths
        // alone, which the checks below would otherwise catch.
        for (size_t i = 0; i < elements.size(); i += 3)
            EXPECT_EQ(matrix_insert(M, elements[i].first, elements[i].second),
                      matrix_find(M, elements[i].first, elements[i].second));
        EXPECT_EQ(rows_of(M), rows);
        expect_linked(M);

        auto meets = [](const std::set<int>& a, const std::set<int>& b) {
            for (int c : a)
                if (b.count(c)) return true;
            return false;
        };
        std::vector<int> weight(size_t(shape.cols));
        for (int& w : weight) w = 1 + rnd(5);
        // A null weight array means that each column costs 1; the second pass uses the random
        // weights from 1 to 5.
        for (const int* w : {(const int*)nullptr, (const int*)weight.data()}) {
            std::set<int> left, chosen;
            for (auto& r : rows) left.insert(r.first);
            int cost = 0;
            // With rows {0,1}, {1,2} and {5}, the last has only itself as a neighbour and is
            // picked first. The other two then tie at 2, the lower number wins, and its neighbour
            // goes with it.
            while (!left.empty()) {
                int pick = -1;
                size_t fewest = 0;
                for (int r : left) {
                    size_t n = 0;
                    for (int s : left) n += meets(rows[r], rows[s]);
                    // The rows are visited in increasing order and the comparison is strict, so
                    // the first of several equal rows is kept.
                    if (pick < 0 || n < fewest) pick = r, fewest = n;
                }
                chosen.insert(pick);
                int c = INT_MAX;
                // Chosen rows share no column, so any cover needs a separate column for each.
                // Adding up the cheapest one per row therefore gives a lower bound on the cost of
                // a cover.
                for (int k : rows[pick]) c = std::min(c, w ? w[k] : 1);
                cost += c;
                // The picked row meets itself and is erased too, so each pass shrinks the set and
                // the loop ends.
                for (auto it = left.begin(); it != left.end();)
                    it = meets(rows[pick], rows[*it]) ? left.erase(it) : std::next(it);
            }
            solution* indep = matrix_independent_rows(M, w);
            EXPECT_EQ(row_set(indep->row), chosen) << shape.rows << "x" << shape.cols;
            EXPECT_EQ(indep->cost, cost);
            solution_free(indep);
        }

        std::map<int, std::set<int>> kept;
        for (auto& r : rows) {
            bool dominated = false;
            // Rows already known to be dominated still take part. That changes nothing, because
            // whatever dominates them also dominates the rows they would remove.
            for (auto& s : rows) {
                bool before =
                    s.second.size() < r.second.size() || (s.second.size() == r.second.size() && s.first < r.first);
                if (s.first != r.first && before &&
                    std::includes(r.second.begin(), r.second.end(), s.second.begin(), s.second.end()))
                    dominated = true;
            }
            if (!dominated) kept.insert(r);
        }
        // The result is the number of rows removed. This step changes the matrix, so it has to
        // come after the independent rows have been checked against the full table.
        EXPECT_EQ(matrix_row_dominance(M), int(rows.size() - kept.size()));
        EXPECT_EQ(rows_of(M), kept);
        expect_linked(M);
        matrix_free(M);
    }
}

// Two covers whose covering tables double with every variable, past the
// size at which the table gives way to the greedy cover: all pairs x_i x_j'
// of 14 variables ("not all equal": 16,382 rows), of which a ring of 14 is a
// minimum cover; and the terminal count of a 13-bit up/down counter,
// (en' + up q_i' + up' q_i, i < 13), whose minimum cover has 15 cubes.
TEST_F(MinimizeTest, PastTheTableBoundCoversStayMinimal) {
    auto expect_irredundant = [](const cube_family* G) {
        cube_pointer_list T = make_pointer_list(G);
        // The list contains p itself, so this holds only if cube_covered_by leaves p out and tests
        // it against the other cubes.
        FAMILY_FOREACH(G, p) EXPECT_FALSE(cube_covered_by(T, p));
        free_pointer_list(T);
    };
    // Any input that is not all 0 or all 1 has, going round the ring, a 1 followed by a 0. The 14
    // cubes x0 x1', x1 x2', ..., x13 x0' therefore cover everything that the 182 pairs do.
    layout(14, 1);
    std::vector<std::string> pairs;
    for (int i = 0; i < 14; i++) {
        for (int j = 0; j < 14; j++) {
            std::string r(14, '-');
            r[size_t(i)] = '1';
            r[size_t(j)] = '0';
            if (i != j) pairs.push_back(r + " 1");
        }
    }
    cube_family* F = cover(pairs);
    cube_family* G = irredundant(family_save(F), family_new(0, cube_layout.size));
    EXPECT_EQ(G->count, 14);
    expect_same(G, F);
    expect_irredundant(G);

    // The new layout needs fresh storage; F and G from the first half must not be used after this.
    minimizer_release_all();
    layout(15, 1);  // en, up, q0 ... q12
    // Apart from en', the cubes say that some q differs from up, which is "not all equal" over the
    // 14 variables up and q0 to q12. A ring of 14 cubes and the en' cube give the 15 expected
    // below.
    std::vector<std::string> rows = {"0-------------- 1"};
    for (int i = 0; i < 13; i++) {
        std::string up(15, '-'), down(15, '-');
        up[1] = '1';
        up[size_t(2 + i)] = '0';
        down[1] = '0';
        down[size_t(2 + i)] = '1';
        rows.push_back(up + " 1");
        rows.push_back(down + " 1");
    }
    F = cover(rows);
    G = espresso(family_save(F), family_new(0, cube_layout.size), offset_of(F));
    EXPECT_EQ(G->count, 15);
    expect_same(G, F);
    expect_irredundant(G);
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
    // {0, 2} is listed although {1} is smaller: a covering counts as minimal when no element can
    // be left out, not when it has the fewest elements.
    EXPECT_EQ(family_sets(exact_cover_search(T)), (std::set<std::set<int>>{{1}, {0, 2}}));
    EXPECT_EQ(exact_cover_search(family_new(0, 3))->count, 0);
}

TEST_F(MinimizeTest, SharpDsharpAndPrimes) {
    layout(2, 0);
    // Without 11 the space is 0- and -0, which overlap in 00. The disjoint form below replaces the
    // second by 10, so that no point lies in two cubes.
    cube_family* S = sharp(cube_layout.full_cube, cube("11"));
    EXPECT_EQ(family_sets(S), family_sets(cover({"0-", "-0"})));
    cube_family* DS = dsharp(cube_layout.full_cube, cube("11"));
    EXPECT_EQ(family_sets(DS), family_sets(cover({"0-", "10"})));
    // The cubes conflict only in variable 0, and their consensus is -1; this contains 11, which
    // therefore disappears.
    cube_family* P = primes_by_consensus(make_pointer_list(cover({"0-", "11"})));
    EXPECT_EQ(family_sets(P), family_sets(cover({"0-", "-1"})));
    // Two separate cubes give 2. The overlapping pair below gives 2 cubes minus 1 intersection,
    // which is 1.
    EXPECT_EQ(euler_poincare(cover({"00", "11"}), nullptr), 2);
    EXPECT_EQ(euler_poincare(cover({"0-", "-0"}), nullptr), 1);
}

TEST_F(MinimizeTest, DisjointSharpAndIntersection) {
    layout(5, 2);
    uint32_t seed = 11;
    // The seed is passed by reference and moves on, so B is not a repetition of A's rows.
    cube_family *A = random_cover(seed, 12, 50), *B = random_cover(seed, 8, 50);
    // A is used again below as an operand, so this counts on make_cover_disjoint leaving it
    // unchanged.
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
        // Covers of the previous round are no longer needed, and the layout is built anew on
        // released storage. The seed lives outside the loop, so each round gets a different cover.
        minimizer_release_all();
        layout(6, 3);
        cube_family* F = random_cover(seed, 14, 40);
        cube_family* R = offset_of(F);
        cube_family* D = family_new(0, cube_layout.size);
        // A copy goes in because F remains the reference for the comparison, the verification and
        // the exact run.
        cube_family* E = espresso(family_save(F), D, R);
        expect_same(E, F);
        EXPECT_EQ(verify(E, F, D), 0);
        EXPECT_LE(E->count, F->count);
        cube_family* X = exact_minimize(family_save(F), D, R, 1);
        expect_same(X, F);
        // An exact result with more cubes than the heuristic one would show that the search missed
        // a better cover.
        EXPECT_LE(X->count, E->count);
    }
}

TEST_F(MinimizeTest, DontCaresMayBeUsed) {
    layout(2, 1);
    cube_family *F = cover({"11 1"}), *D = cover({"10 1"});
    // R holds only 0-, because both 11 and 10 are left out of the OFF-set. That allows the cube 11
    // to grow to 1-; with the complement of F alone, 10 would block it.
    cube_family* R = complement(make_pointer_list_pair(F, D));
    cube_family* E = espresso(family_save(F), D, R);
    ASSERT_EQ(E->count, 1);
    EXPECT_EQ(family_sets(E), family_sets(cover({"1- 1"})));
}

TEST_F(MinimizeTest, IrredundantDropsACoveredCube) {
    layout(3, 1);
    cube_family* F = cover({"1-- 1", "-1- 1", "11- 1"});
    cube_family* D = family_new(0, cube_layout.size);
    // 11- lies inside each of the other two cubes, so it alone can be dropped without changing the
    // function.
    cube_family* G = irredundant(family_save(F), D);
    EXPECT_EQ(G->count, 2);
    expect_same(G, F);
}

TEST_F(MinimizeTest, CoverOrdersAndComponents) {
    layout(3, 1);
    cube_family* F = cover({"000 1", "001 1", "010 1", "011 1", "100 1"});
    std::vector<std::set<std::set<int>>> before;
    // The cubes are recorded by content before the shuffle, each in a family of its own, since
    // family_sets works on whole families.
    FAMILY_FOREACH(F, p) {
        cube_family* one = family_new(1, cube_layout.size);
        family_add_set(one, p);
        before.push_back(family_sets(one));
    }
    // Starting from 0 1 2 3 4, the exchanges give 0 4 2 3 1, then 0 3 2 4 1, then 0 2 3 4 1 and
    // finally 2 0 3 4 1.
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
    // These cubes overlap one another and form a single component; 0 reports that there was
    // nothing to split.
    EXPECT_EQ(cubelist_cc_partition(T, &A, &B, 0), 0);
    T = make_pointer_list(cover({"1-- 1", "0-0 1", "011 1"}));
    EXPECT_EQ(cubelist_cc_partition(T, &A, &B, 0), 2);
    // A receives one component and B all the rest. The two cubes in B need not belong together:
    // here 0-0 and 011 conflict in variable 2.
    EXPECT_EQ(pointer_list_count(A), 1);
    EXPECT_EQ(pointer_list_count(B), 2);
    // A ring of six cubes is one component, although 10- meets it only
    // through cubes that come after it in the list.
    T = make_pointer_list(cover({"01- 1", "-01 1", "1-0 1", "0-1 1", "10- 1", "-10 1"}));
    // From 01- one pass in list order reaches 0-1 and -10, but passes 10- before its neighbours
    // -01 and 1-0 have joined, so the search must repeat until nothing new is added.
    EXPECT_EQ(cubelist_cc_partition(T, &A, &B, 0), 0);
}

TEST_F(MinimizeTest, UnravelFirstVariableVariesSlowest) {
    // Two variables of three values and a one-part output.
    cube_layout.num_binary_vars = 0;
    cube_layout.num_vars = 3;
    // The part counts must be filled in before layout_setup numbers the parts: 0 to 2 and 3 to 5
    // for the two variables, 6 for the output.
    cube_layout.var_part_count = minimizer_new_array<int>(3);
    cube_layout.var_part_count[0] = 3;
    cube_layout.var_part_count[1] = 3;
    cube_layout.var_part_count[2] = 1;
    layout_setup();
    set c = cube_new();
    for (int e : {0, 1, 3, 5, 6}) set_insert(c, e);
    cube_family* F = family_new(1, cube_layout.size);
    family_add_set(F, c);
    // The cube has two values in each variable, 0 and 1, then 3 and 5, so it splits into 2 times 2
    // cubes with one part per variable.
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
    // In the symbolic case x and y are read as a binary number: the row 10 011 has x = 0 and y =
    // 1, value 1, so B is set, and z follows unchanged, giving 01001. In the mapdc case 1-1 holds
    // for both values of the marker and stays in the ON-set as 11, while 01- holds only when the
    // marker is 1 and becomes the don't-care row 0-.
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
        // An empty expected text means that this stream is not compared for the case, not that it
        // must be empty.
        if (!c.out.empty()) {
            EXPECT_EQ(r.out, c.out) << c.input;
        }
        if (!c.stdout_text.empty()) {
            // Only the beginning is compared, so more output may follow. In the fsm case the row 0
            // 100 01010 reads as input 0, state s0, next state n1 and outputs 1 and 0, where the 0
            // is printed as a tilde.
            EXPECT_EQ(r.stdout_text.substr(0, c.stdout_text.size()), c.stdout_text) << c.input;
        }
        EXPECT_EQ(minimizer_live_blocks(), 0u);
    }
}

}  // namespace
