// XOR split, size estimate, split, division by a cube, substitution,
// cofactors and alias hashing; the functions checked on truth tables.
#include <random>

#include "logic/tests/sop_test_util.h"

using Division = Sop_world;

namespace {
// Calls release() on each argument from left to right. A null pointer must not be passed.
template <class... S>
void Release(S*... sums) {
    (sums->release(), ...);
}
}  // namespace

// A null a marks a sum with no split. Where cubes overlap, B must lose the overlap: a b + a c
// gives a b and a b' c, because a b c would otherwise cancel in the XOR.
TEST_F(Division, XorSplit) {
    struct Case {
        const char *f, *a, *b;
    } cases[] = {
        {"a b + a' c", "a b", "a' c"},           {"a b + a c", "a b", "a b' c"},
        {"a b c + d e f", nullptr, nullptr},     {"a b", nullptr, nullptr},
        {"a b + a' b' + c d", nullptr, nullptr}, {"a b c + a b + a' d", "a' d", "a b c + a b"},
    };
    for (const Case& k : cases) {
        Sum_of_cubes *f = sum(k.f), *a = nullptr, *b = nullptr;
        int ok = Sum_of_cubes::xor_split(f, &a, &b);
        EXPECT_EQ(ok, k.a != nullptr) << k.f;
        if (ok) {
            EXPECT_EQ(Sum_text(a), k.a) << k.f;
            EXPECT_EQ(Sum_text(b), k.b) << k.f;
            // The 256 values of m are all assignments of the eight variables a to h, one bit each.
            for (uint64_t m = 0; m < 256; ++m) EXPECT_EQ(Sum_value(f, m), Sum_value(a, m) ^ Sum_value(b, m)) << k.f;
            Release(a, b);
        }
        f->release();
    }
}

TEST_F(Division, EstimateAndSplit) {
    Sum_of_cubes* f = sum("a b + a c + a d");
    EXPECT_EQ(f->estimate_inverse_size(), 3);
    Sum_of_cubes* one = sum("1");
    EXPECT_EQ(one->estimate_inverse_size(), 1);
    Sum_of_cubes *p = nullptr, *q = nullptr;
    EXPECT_EQ(one->split(&p, &q), 0);
    // A constant has no split, so p keeps its null and owns nothing.
    EXPECT_EQ(p, nullptr);
    // 33 variables, each positive in two cubes: the power saturates.
    Sum_of_cubes* wide = new Sum_of_cubes(&map, nullptr);
    // These follow a to h in the table, so they take the indices 8 to 40 that the cubes below set
    // directly.
    for (int i = 0; i < 33; ++i) var("u" + std::to_string(i));
    for (int k = 0; k < 2; ++k) {
        Cubic_term* c = new Cubic_term;
        for (int i = 8; i < 8 + 33; ++i) c->positive.add(i);
        // append_cube keeps the second, identical cube; a checked insertion could drop it, and
        // each variable would then count once.
        wide->append_cube(c);
    }
    EXPECT_EQ(wide->estimate_inverse_size(), 2147483647);
    Sum_of_cubes* g = sum("a b + a c + a d + a e + f");
    EXPECT_GT(g->split(&p, &q), 0);
    for (uint64_t m = 0; m < 256; ++m) EXPECT_EQ(Sum_value(g, m), Sum_value(p, m) | Sum_value(q, m));
    // Without these two checks, a split into g and an empty sum would pass.
    EXPECT_GT(p->cube_count(), 0);
    EXPECT_GT(q->cube_count(), 0);
    Release(f, one, wide, g, p, q);
}

TEST_F(Division, DivisionByCubes) {
    Sum_of_cubes* f = sum("a b + a c + d");
    Sum_of_cubes* r = nullptr;
    Cubic_term* a = cube("a");
    Sum_of_cubes* q = f->divide_by_cube(*a, &r);
    EXPECT_EQ(Sum_text(q), "b + c");
    EXPECT_EQ(Sum_text(r), "d");
    Release(q, r);
    Cubic_term one(0, 1), zero(4, 0);
    // The 1 cube divides everything, so the remainder is 0; the zero cube below divides nothing,
    // so all of f lands in the remainder.
    q = f->divide_by_cube(one, &r);
    EXPECT_EQ(Sum_text(q), "a b + a c + d");
    EXPECT_EQ(Sum_text(r), "0");
    Release(q, r);
    q = f->divide_by_cube(zero, &r);
    EXPECT_EQ(Sum_text(q), "0");
    EXPECT_EQ(Sum_text(r), "a b + a c + d");
    Release(q, r, f);
    delete a;

    Sum_of_cubes* g = sum("a b c + a b d + e");
    Cubic_term t;
    int value = -1;
    q = g->factor_best_cube(&t, &r, 4, &value);
    EXPECT_EQ(Cube_text(&t, map), "a b");
    EXPECT_EQ(value, 4);
    EXPECT_EQ(Sum_text(q), "c + d");
    EXPECT_EQ(Sum_text(r), "e");
    Release(q, r);
    // The best value is 4, so a threshold of 5 rejects a b: t is reset to the 1 cube and the
    // quotient is 0.
    q = g->factor_best_cube(&t, &r, 5, &value);
    EXPECT_TRUE(t.is_one());
    EXPECT_EQ(Sum_text(q), "0");
    Release(q, r);
    Sum_of_cubes* constant = sum("1");
    value = 77;
    q = constant->factor_best_cube(&t, &r, 1, &value);
    // For a constant, value is left as it was, yet q and r are still sums to release.
    EXPECT_EQ(value, 77);
    Release(q, r, g, constant);
}

TEST_F(Division, SubstitutionAndCofactors) {
    // x := a in x y + x' z, with x, y, z as f, g, h.
    Sum_of_cubes *f = sum("f g + f' h"), *value = sum("a"), *cache = nullptr;
    Sum_of_cubes* s = f->substitute(map.get_index(v('f')), value, &cache);
    EXPECT_EQ(Sum_text(s), "a g + a' h");
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(Sum_text(cache), "a'");
    Sum_of_cubes *one = sum("1"), *zero = sum("0");
    // The cache still holds a', the complement of the earlier value. The expected g shows that a
    // constant is substituted without reading it; another non-constant value would need its own
    // cache.
    Sum_of_cubes* s1 = f->substitute(map.get_index(v('f')), one, &cache);
    Sum_of_cubes* s0 = f->substitute(map.get_index(v('f')), zero, &cache);
    EXPECT_EQ(Sum_text(s1), "g");
    EXPECT_EQ(Sum_text(s0), "h");
    Release(f, value, cache, s, one, zero, s1, s0);

    // Random sums and values: substitution is composition.
    std::mt19937 rng(119);
    for (int round = 0; round < 200; ++round) {
        Sum_of_cubes *g = random_sum(rng, 5, 6), *h = random_sum(rng, 5, 5), *c = nullptr;
        Sum_of_cubes* composed = g->substitute(5, h, &c);
        for (uint64_t m = 0; m < 32; ++m) {
            // Bit 5, the replaced variable, takes h's value at m: for m = 3 and h = 1, g is read
            // at 35.
            uint64_t with = m | (static_cast<uint64_t>(Sum_value(h, m)) << 5);
            ASSERT_EQ(Sum_value(composed, m), Sum_value(g, with)) << Sum_text(g) << " / " << Sum_text(h);
        }
        Release(g, h, composed);
        // The cache stays null when no complement was needed, so it cannot go through Release.
        if (c) c->release();
    }
}

TEST_F(Division, EqualEquationsAreAliases) {
    Hash_table table(64);
    Sum_of_cubes *e1 = sum("a b + c"), *e2 = sum("a b + c"), *e3 = sum("c + a b");
    Variable_symbol *p = var("p"), *q = var("q"), *r = var("r");
    EXPECT_EQ(Find_equation_alias(&table, p, e1), p);
    EXPECT_EQ(Find_equation_alias(&table, q, e2), p);
    EXPECT_EQ(Find_equation_alias(&table, r, e3), r);  // order matters
    Sum_of_cubes_hashitem probe(e2, q);
    // The indices of a, b and c are 0, 1 and 2. e3 reads the same variables, so equals must tell
    // the cube orders apart.
    EXPECT_EQ(Equation_hash(&probe, e1), 0 + 1 + 2);
    // The probe outlives this line and holds its own reference to e2.
    Release(e1, e2, e3);
}
