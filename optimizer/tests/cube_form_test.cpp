// The cube form: merging, complement and product, and eqtune's complement
// through it, checked by exhaustive evaluation.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "optimizer/cube_form.h"
#include "optimizer/tests/algebra_fixture.h"
#include "plamodel/algebra.h"
#include "plamodel/message.h"
#include "plamodel/program.h"
#include "plamodel/tests/equation_eval.h"

using eqtest::Sum;
using eqtest::Table;

namespace {

// A cube from signed 1-based variables: +v true, -v complemented.
Gen_cubic_term* Cube(std::initializer_list<int> literals) {
    // The caller receives an owning pointer. The tests hand it on to a sum and don't delete the
    // cube themselves.
    Gen_cubic_term* c = new Gen_cubic_term(nullptr, nullptr);
    // Variables are stored from 0, so -2 adds member 1 to neg. A literal of 0 can't be used: it
    // would go to neg as member -1.
    for (int l : literals) (l > 0 ? c->pos : c->neg).add(std::abs(l) - 1);
    return c;
}

// The cubes of a sum as signed 1-based variables, true ones first.
std::vector<std::vector<int>> Cubes(const Gen_sum_of_cubes& s) {
    std::vector<std::vector<int>> out;
    for (const Gen_cubic_term* c : s.cubes) {
        std::vector<int> l;
        // next_member(-1) starts the scan and a negative result ends it.
        for (int v = c->pos.next_member(-1); v >= 0; v = c->pos.next_member(v)) l.push_back(v + 1);
        // Complemented variables follow the true ones whatever their numbers, so a' b reads back
        // as {2, -1}. Expected lists must be written in that order.
        for (int v = c->neg.next_member(-1); v >= 0; v = c->neg.next_member(v)) l.push_back(-(v + 1));
        out.push_back(l);
    }
    return out;
}

// Bit v of m is the value of variable v. The cube a b' is true for m = 1 (a = 1, b = 0) and false
// for m = 3, where b is set.
bool CubeValue(const Gen_cubic_term& c, uint32_t m) {
    for (int v = c.pos.next_member(-1); v >= 0; v = c.pos.next_member(v))
        if (!((m >> v) & 1u)) return false;
    for (int v = c.neg.next_member(-1); v >= 0; v = c.neg.next_member(v))
        if ((m >> v) & 1u) return false;
    // A cube without literals also gets here, so it counts as the constant 1.
    return true;
}

// Entry m is the OR of the cubes at input pattern m, giving 2^n entries. A sum without cubes gives
// false throughout.
std::vector<bool> SumTable(const Gen_sum_of_cubes& s, int n) {
    std::vector<bool> t;
    for (uint32_t m = 0; m < (1u << n); ++m) {
        bool v = false;
        for (const Gen_cubic_term* c : s.cubes) v = v || CubeValue(*c, m);
        t.push_back(v);
    }
    return t;
}

// The cubes go straight into the vector, past add_cube, so nothing is merged and an operand holds
// exactly the cubes written in the test. The caller deletes the sum.
Gen_sum_of_cubes* SumOf(int n, std::initializer_list<std::initializer_list<int>> cubes) {
    Gen_sum_of_cubes* s = new Gen_sum_of_cubes(n);
    for (auto c : cubes) s->cubes.push_back(Cube(c));
    return s;
}

class CubeFormTest : public EqtuneAlgebraTest {};

// Each case is checked twice: the cube list fixes which cubes remain and in what order, and the
// truth table shows that merging kept the function. For a b plus a b' c, the result a b + a c is
// still true at m = 5 (a = 1, b = 0, c = 1).
TEST_F(CubeFormTest, MergingRule) {
    struct Case {
        std::vector<std::vector<int>> before;
        std::vector<int> added;
        std::vector<std::vector<int>> after;
    } cases[] = {
        {{{1, -2}}, {1, 2}, {{1}}},                // a b' + a b = a
        {{{1, 2}}, {1, 2, 3}, {{1, 2}}},           // covered by a b
        {{{1, 2}}, {1}, {{1}}},                    // a replaces a b
        {{{1, 2}}, {1, -2, 3}, {{1, 2}, {1, 3}}},  // the new cube loses b'
        {{{-1, 2, 3}}, {1, 2}, {{2, 3}, {1, 2}}},  // the kept cube loses a'
        {{{1}}, {2, -2}, {{1}}},                   // contradictory: dropped
    };
    for (const Case& c : cases) {
        Gen_sum_of_cubes s(3);
        for (const auto& cube : c.before) {
            Gen_cubic_term* t = new Gen_cubic_term(nullptr, nullptr);
            for (int l : cube) (l > 0 ? t->pos : t->neg).add(std::abs(l) - 1);
            s.cubes.push_back(t);
        }
        // Taken before add_cube, which may shorten or replace the cubes already there.
        std::vector<bool> want = SumTable(s, 3);
        Gen_cubic_term* added = new Gen_cubic_term(nullptr, nullptr);
        for (int l : c.added) (l > 0 ? added->pos : added->neg).add(std::abs(l) - 1);
        std::vector<bool> addedTable;
        // The new cube is evaluated before add_cube takes it over, as it may be changed or dropped
        // there. The contradictory b b' is false for every m and leaves the table as it was.
        for (uint32_t m = 0; m < 8; ++m) want[m] = want[m] || CubeValue(*added, m);
        s.add_cube(added);
        EXPECT_EQ(Cubes(s), c.after);
        EXPECT_EQ(SumTable(s, 3), want);
    }
}

TEST_F(CubeFormTest, ZeroOneAndSmallComplements) {
    Gen_sum_of_cubes empty(2);
    EXPECT_TRUE(empty.is_zero());
    Gen_sum_of_cubes* one = Gen_sum_of_cubes::complement(empty);
    EXPECT_TRUE(one->is_one());
    Gen_sum_of_cubes* zero = Gen_sum_of_cubes::complement(*one);
    EXPECT_EQ(zero->cube_count(), 0);
    // (a + b')' = a' b
    Gen_sum_of_cubes* f = SumOf(2, {{1}, {-2}});
    Gen_sum_of_cubes* g = Gen_sum_of_cubes::complement(*f);
    EXPECT_EQ(Cubes(*g), (std::vector<std::vector<int>>{{2, -1}}));
    // (a b)' = a' + b'
    Gen_sum_of_cubes* h = SumOf(2, {{1, 2}});
    Gen_sum_of_cubes* k = Gen_sum_of_cubes::complement(*h);
    EXPECT_EQ(Cubes(*k), (std::vector<std::vector<int>>{{-1}, {-2}}));
    // complement returns a new sum that the caller owns; `empty` is a local object and so isn't in
    // this list.
    for (Gen_sum_of_cubes* p : {one, zero, f, g, h, k}) delete p;
}

TEST_F(CubeFormTest, Products) {
    // (x + y)(x' + z) = x z + x' y
    Gen_sum_of_cubes* a = SumOf(3, {{1}, {2}});
    Gen_sum_of_cubes* b = SumOf(3, {{-1}, {3}});
    Gen_sum_of_cubes* p = Gen_sum_of_cubes::product(*a, *b);
    // Of the four pairwise cubes, x x' is contradictory, and y z is covered only by x z and x' y
    // together, not by either alone. The exact comparison requires both to be gone.
    EXPECT_EQ(Cubes(*p), (std::vector<std::vector<int>>{{1, 3}, {2, -1}}));
    // Shared cubes are kept once and cover their products.
    Gen_sum_of_cubes* c = SumOf(3, {{1, 2}, {3}});
    Gen_sum_of_cubes* d = SumOf(3, {{-1}, {1, 2}});
    Gen_sum_of_cubes* q = Gen_sum_of_cubes::product(*c, *d);
    std::vector<bool> tc = SumTable(*c, 3), td = SumTable(*d, 3), want;
    for (size_t m = 0; m < tc.size(); ++m) want.push_back(tc[m] && td[m]);
    // The function here is a b + a' c. Only the tables are compared, which leaves the choice of
    // cubes open.
    EXPECT_EQ(SumTable(*q, 3), want);
    for (Gen_sum_of_cubes* s : {a, b, p, c, d, q}) delete s;

    std::mt19937 rng(5);
    for (int round = 0; round < 200; ++round) {
        int n = 1 + round % 6;
        Gen_sum_of_cubes x(n), y(n);
        for (Gen_sum_of_cubes* s : {&x, &y}) {
            // Zero to four cubes, so the constant 0 also occurs as an operand.
            int cubes = static_cast<int>(rng() % 5);
            for (int i = 0; i < cubes; ++i) {
                Gen_cubic_term* t = new Gen_cubic_term(nullptr, nullptr);
                int literals = 1 + static_cast<int>(rng() % 3);
                for (int k = 0; k < literals; ++k) {
                    int v = static_cast<int>(rng() % static_cast<unsigned>(n));
                    // A variable drawn twice is skipped, so a cube has at least one literal and
                    // never both polarities of a variable.
                    if (!t->pos.contains(v) && !t->neg.contains(v)) (rng() % 2 ? t->pos : t->neg).add(v);
                }
                // Unlike SumOf, this merges while building. The tables below are taken from the
                // merged operands.
                s->add_cube(t);
            }
        }
        Gen_sum_of_cubes* r = Gen_sum_of_cubes::product(x, y);
        std::vector<bool> tx = SumTable(x, n), ty = SumTable(y, n), tr = SumTable(*r, n);
        for (size_t m = 0; m < tx.size(); ++m) ASSERT_EQ(tr[m], tx[m] && ty[m]) << "round " << round;
        delete r;
    }
}

// eqtune's complement of equations: F * F' = 0 and F + F' = 1 on random
// sums of up to 10 inputs; compared with the De Morgan complement.
TEST_F(CubeFormTest, ComplementOfRandomEquations) {
    std::mt19937 rng(9);
    for (int round = 0; round < 300; ++round) {
        int n = 1 + round % 10;
        Equation* f = eqtest::RandomSum(rng, n, 12, 5);
        if (round % 7 == 0) f->AddPT(NewIntList(0), 1, 1);  // an empty term among others
        Equation* g = ALGEBRA::Compl2(f);
        std::vector<bool> tf = Table(f, n), tg = Table(g, n);
        // Requiring the two values to differ at each minterm checks F * F' = 0 and F + F' = 1 at
        // once.
        for (size_t m = 0; m < tf.size(); ++m) ASSERT_NE(tf[m], tg[m]) << "round " << round << " minterm " << m;
        delete f;
        delete g;
    }
    // The complement of a + b' is the single term a' b; of a b it is a' + b'.
    Equation* f = Sum({{1}, {-2}});
    Equation* g = ALGEBRA::Compl2(f);
    // An assertion, because the next lines read the first term.
    ASSERT_EQ(g->GetPTcount(), 1);
    // literals[0] is the count and the literals follow: b, then a'.
    EXPECT_EQ(g->first->literals[0], 2);
    EXPECT_EQ(g->first->literals[1], 2);
    EXPECT_EQ(g->first->literals[2], -1);
    Equation* h = Sum({{1, 2}});
    Equation* k = ALGEBRA::Compl2(h);
    EXPECT_EQ(k->GetPTcount(), 2);
    Equation* one = newVCC();
    Equation* zero = ALGEBRA::Compl2(one);
    EXPECT_TRUE(IsGNDEquation(zero));
    for (Equation* p : {f, g, h, k, one, zero}) delete p;
}

TEST_F(CubeFormTest, TranslationsKeepInputNumbers) {
    Equation* e = Sum({{7, -3}, {3, 9}});
    e->AddPT(NewIntList(0), 1, 1);
    // The list holds its count first, then the input numbers in the order they are met: 7, 3, 9.
    int* list = ALGEBRA::BuildSignalList(e, NewIntList(4));
    EXPECT_EQ(list[0], 3);
    Gen_sum_of_cubes* s = CUBE_ALGEBRA::equ2soc(e, list);
    EXPECT_EQ(s->variables, 3);
    // Input 7 becomes variable 1, 3 becomes 2 and 9 becomes 3, so {7, -3} turns into {1, -2}. The
    // empty term adds no cube.
    EXPECT_EQ(Cubes(*s), (std::vector<std::vector<int>>{{1, -2}, {2, 3}}));
    // The same list must be used for the way back, since the sum itself knows only variables 1 to
    // 3.
    Equation* back = CUBE_ALGEBRA::soc2equ(s, list);
    EXPECT_EQ(Table(back, 9), Table(e, 9));
    delete back;
    delete s;
    Gen_sum_of_cubes empty(0);
    Equation* gnd = CUBE_ALGEBRA::soc2equ(&empty, list);
    EXPECT_TRUE(IsGNDEquation(gnd));
    delete gnd;
    FreeIntList(list);
    delete e;

    ASSERT_EQ(MESSAGE::OpenReportFile("/dev/null", 1), 1);
    // An equation with no terms at all is not treated as a plain constant 0: equ2soc returns a sum
    // without cubes but also counts an internal error.
    Equation none;
    int* noList = NewIntList(0);
    Gen_sum_of_cubes* nothing = CUBE_ALGEBRA::equ2soc(&none, noList);
    EXPECT_EQ(nothing->cube_count(), 0);
    EXPECT_EQ(MESSAGE::GetInternalErrorCount(), 1);
    delete nothing;
    FreeIntList(noList);

    Equation* a = Sum({{1}, {2}});
    Equation* b = Sum({{-1}, {3}});
    Equation* p = CUBE_ALGEBRA::AND2equFAST(a, b);
    Equation* want = Sum({{1, 3}, {-1, 2}});
    EXPECT_EQ(Table(p, 3), Table(want, 3));
    for (Equation* x : {a, b, p, want}) delete x;

    // The fast product against the truth tables, constants and empty terms
    // among the operands included.
    std::mt19937 rng(13);
    for (int round = 0; round < 200; ++round) {
        int n = 1 + round % 8;
        Equation* x = eqtest::RandomSum(rng, n, 6, 3);
        Equation* y = eqtest::RandomSum(rng, n, 6, 3);
        if (round % 5 == 0) x->AddPT(NewIntList(0), 1, 1);
        if (round % 7 == 0) y->AddPT(NewVCCTerm(), 1, 1);
        // The constant replaces x together with any empty term added above. Round 0 gives GND,
        // round 11 gives VCC.
        if (round % 11 == 0) {
            delete x;
            x = round % 2 ? newVCC() : newGND();
        }
        Equation* r = CUBE_ALGEBRA::AND2equFAST(x, y);
        std::vector<bool> tx = Table(x, n), ty = Table(y, n), tr = Table(r, n);
        for (size_t m = 0; m < tx.size(); ++m)
            ASSERT_EQ(tr[m], tx[m] && ty[m]) << "round " << round << " minterm " << m;
        for (Equation* e : {x, y, r}) delete e;
    }
    Equation* one = newVCC();
    Equation* alsoOne = newVCC();
    Equation* r = CUBE_ALGEBRA::AND2equFAST(one, alsoOne);
    // With two constants there are no inputs to number, and the result must have the VCC form, not
    // just a true table.
    EXPECT_TRUE(IsVCCEquation(r));
    for (Equation* e : {one, alsoOne, r}) delete e;
    EXPECT_EQ(MESSAGE::GetInternalErrorCount(), 1);  // only the equation without terms above
}

}  // namespace
