#include <map>
#include <random>
#include <set>
#include <utility>

#include "foundation/store/pcontainers.h"
#include "logic/single_divisors.h"
#include "logic/tests/sop_test_util.h"

namespace {

struct Factoring : Sop_world {
    Object_array equations;
    void TearDown() override {
        for (long i = 0; i < equations.count(); ++i)
            if (equations[i]) static_cast<Sum_of_cubes*>(equations[i])->release();
        Sop_world::TearDown();
    }
    Sum_of_cubes* eq(long i) const { return static_cast<Sum_of_cubes*>(const_cast<Object_array&>(equations)[i]); }
    void add(Sum_of_cubes* s) { equations[equations.count()] = s; }
    std::string heap_text(const Factor_single_cubes& f) {
        std::ostringstream os;
        f.print_heap(os);
        return os.str();
    }
};

// Literal 2v / 2v + 1 in a cube.
bool Has(const Cubic_term* c, int literal) {
    return (literal % 2 ? c->negative : c->positive).contains(literal / 2);
}

}  // namespace

TEST_F(Factoring, SharedPairInThreeCubesIsFound) {
    add(sum("a b c"));
    add(sum("a b d"));
    add(sum("a b e"));
    Factor_single_cubes f(&map, &equations);
    EXPECT_EQ(f.find_best(1), 1);
    ASSERT_NE(f.best, nullptr);
    EXPECT_EQ(f.best->first + f.best->second, 1);  // a (0) and b (1)
    EXPECT_EQ(f.best->first_polarity + f.best->second_polarity, 0);
    // The iterator walks the three cubes, one in each equation.
    Single_divisor_iterator it(f, 0, 2);
    int e = -1, p = -1;
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(it.next(&e, &p));
        EXPECT_EQ(e, k);
        EXPECT_EQ(p, 0);
    }
    EXPECT_FALSE(it.next(&e, &p));
    // Once one cube leaves the columns the pair is worth nothing.
    f.remove_cube(eq(1)->cube(0), 1, 0);
    EXPECT_EQ(f.find_best(1), -1);
}

TEST_F(Factoring, NoPairInThreeCubesAndContradictoryCubesGiveNone) {
    add(sum("a b + a c + b c"));
    add(sum("a b c' + d"));
    Factor_single_cubes f(&map, &equations);
    EXPECT_EQ(f.find_best(1), -1);

    Object_array other;
    Sum_of_cubes* s = sum("a b c + a b d");
    Cubic_term* zero = cube("a b");
    zero->negative.add(0);  // a a' b: contradictory, not counted
    s->append_cube(zero);
    other[0] = nullptr;  // a variable not to be factored
    other[1] = s;
    Factor_single_cubes g(&map, &other);
    EXPECT_EQ(g.find_best(1), -1);
    EXPECT_EQ(g.column_if_any(0)->count, 2);
    s->release();
}

TEST_F(Factoring, NegativeLiteralsAndHeapText) {
    add(sum("a' b c + a' b d + a' b e + a' b f + c d"));
    add(sum("c d e + c d f"));
    Factor_single_cubes f(&map, &equations);
    EXPECT_EQ(f.find_best(1), 2);  // a' b in four cubes
    EXPECT_EQ(f.best->first_polarity + f.best->second_polarity, 1);
    std::string text = heap_text(f);
    EXPECT_EQ(text.rfind("\nSingle divisors in heap:\n", 0), 0u) << text;
    EXPECT_NE(text.find("\tc AND d\tValue = 1\n"), std::string::npos) << text;
    // Below the required value nothing is taken.
    EXPECT_EQ(f.find_best(2), -1);
}

// Against a count over every literal pair: the search returns the best value
// whenever it reaches the required one, also after cubes leave the columns
// (stale heap values are recounted), and the iterator lists exactly the
// cubes holding both literals.
TEST_F(Factoring, RandomSetsMatchPairCounts) {
    std::mt19937 rng(32);
    for (int round = 0; round < 150; ++round) {
        for (long i = 0; i < equations.count(); ++i)
            if (equations[i]) static_cast<Sum_of_cubes*>(equations[i])->release();
        equations.resize(0);
        int n = 1 + rng() % 4;
        for (int i = 0; i < n; ++i) add(rng() % 5 == 0 ? nullptr : random_sum(rng, 9, 6, 7));
        Factor_single_cubes f(&map, &equations);
        std::set<std::pair<int, int>> removed;
        for (int step = 0; step < 4; ++step) {
            std::map<std::pair<int, int>, std::vector<std::pair<int, int>>> holders;
            for (int e = 0; e < n; ++e) {
                if (!eq(e)) continue;
                for (int p = 0; p < eq(e)->cube_count(); ++p) {
                    const Cubic_term* c = eq(e)->cube(p);
                    if (c->is_zero() || removed.count({e, p})) continue;
                    for (int l1 = 0; l1 < 16; ++l1)
                        for (int l2 = l1 + 1; l2 < 16; ++l2)
                            if (Has(c, l1) && Has(c, l2)) holders[{l1, l2}].push_back({e, p});
                }
            }
            int most = -1;
            for (auto& h : holders) most = std::max(most, static_cast<int>(h.second.size()) - 2);
            for (auto& h : holders) {
                Single_divisor_iterator it(f, h.first.first, h.first.second);
                std::vector<std::pair<int, int>> seen;
                int e, p;
                while (it.next(&e, &p)) seen.push_back({e, p});
                ASSERT_EQ(seen, h.second);
            }
            int required = 1 + rng() % 3;
            int r = f.find_best(required);
            if (most >= required) {
                ASSERT_EQ(r, most) << "round " << round << " step " << step;
                int l1 = 2 * f.best->first + f.best->first_polarity;
                int l2 = 2 * f.best->second + f.best->second_polarity;
                auto& cubes = holders[{std::min(l1, l2), std::max(l1, l2)}];
                ASSERT_EQ(static_cast<int>(cubes.size()) - 2, most);
                // Take the divisor's cubes out, as an extraction would.
                for (auto& c : cubes) {
                    f.remove_cube(eq(c.first)->cube(c.second), c.first, c.second);
                    removed.insert(c);
                }
            } else {
                ASSERT_LT(r, required) << "round " << round << " step " << step;
                break;
            }
        }
    }
}
