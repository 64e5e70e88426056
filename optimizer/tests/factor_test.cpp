// Factoring: the XOR split and the multi-level factoring, checked against
// exhaustive truth tables of random equations, plus the cases the factoring
// must find and the equation operations it is built from.
#include "optimizer/factor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "optimizer/tests/algebra_fixture.h"
#include "plamodel/algebra.h"
#include "plamodel/design_tables.h"
#include "plamodel/int_list.h"
#include "plamodel/tests/equation_eval.h"

using eqtest::Sum;
using eqtest::Table;
using eqtest::Term;

namespace {

using Terms = std::vector<std::vector<int>>;

// The terms of an equation as literal vectors ({-1} for the constant 1).
Terms TermsOf(const Equation* e) {
    Terms out;
    for (ORterm* t = e ? e->first : nullptr; t; t = t->next) {
        if (t->literals && t->literals[0] < 0) {
            out.push_back({-1});
            continue;
        }
        out.emplace_back(t->literals + 1, t->literals + 1 + IntListCount(t->literals));
    }
    return out;
}

// Sub-equations are numbered above ILBCount.
class FactorTest : public EqtuneAlgebraTest {
protected:
    void SetUp() override {
        EqtuneAlgebraTest::SetUp();
        savedCount = ILBCount;
        ILBCount = 20;
    }
    void TearDown() override {
        ILBCount = savedCount;
        EqtuneAlgebraTest::TearDown();
    }
    int savedCount = 0;
};

// The value of FactoredEquations slot k over inputs 1..n: a literal above
// ILBCount reads sub-equation (literal - ILBCount).
bool FactoredValue(int k, uint32_t m) {
    const Equation* e = FactoredEquations->GetEquation(k);
    for (ORterm* t = e->first; t; t = t->next) {
        if (!t->literals || t->literals[0] == 0) continue;
        if (t->literals[0] < 0) return true;
        bool all = true;
        for (int i = 1; i <= t->literals[0] && all; ++i) {
            int l = t->literals[i];
            if (std::abs(l) > ILBCount) {
                EXPECT_GT(l, 0);
                EXPECT_LT(l - ILBCount, k) << "a sub-equation is numbered before its user";
                all = FactoredValue(l - ILBCount, m);
            } else {
                all = ((m >> (std::abs(l) - 1)) & 1u) == (l > 0 ? 1u : 0u);
            }
        }
        if (all) return true;
    }
    return false;
}

TEST_F(FactorTest, MultiLevelFactorPullsOutTheCommonLiteral) {
    // a b + a c + d = d + a (b + c)
    Equation* e = Sum({{1, 2}, {1, 3}, {4}});
    ASSERT_EQ(MultiLevelFactor(e), 2);
    EXPECT_EQ(TermsOf(FactoredEquations->GetEquation(1)), (Terms{{2}, {3}}));
    EXPECT_EQ(TermsOf(FactoredEquations->GetEquation(2)), (Terms{{4}, {1, ILBCount + 1}}));
    delete e;

    // Nothing in common: nothing factored.
    e = Sum({{1, 2}, {-3, 4}});
    EXPECT_EQ(MultiLevelFactor(e), 1);
    EXPECT_EQ(TermsOf(FactoredEquations->GetEquation(1)), (Terms{{1, 2}, {-3, 4}}));
    delete e;

    // Co-kernel of two literals: a b c + a b d + e = e + a b (c + d).
    e = Sum({{1, 2, 3}, {1, 2, 4}, {5}});
    ASSERT_EQ(MultiLevelFactor(e), 2);
    EXPECT_EQ(TermsOf(FactoredEquations->GetEquation(1)), (Terms{{3}, {4}}));
    EXPECT_EQ(TermsOf(FactoredEquations->GetEquation(2)), (Terms{{5}, {1, 2, ILBCount + 1}}));
    delete e;
}

TEST_F(FactorTest, MultiLevelFactorKeepsTheFunction) {
    std::mt19937 rng(104);
    const int n = 7;
    int factored = 0;
    for (int round = 0; round < 300; ++round) {
        Equation* e = eqtest::RandomSum(rng, n, 9, 4);
        std::vector<bool> want = Table(e, n);
        int count = MultiLevelFactor(e);
        ASSERT_GE(count, 1);
        if (count > 1) ++factored;
        for (uint32_t m = 0; m < (1u << n); ++m)
            ASSERT_EQ(FactoredValue(count, m), want[m]) << "round " << round << " inputs " << m;
        delete e;
    }
    EXPECT_GT(factored, 100);  // the cases are not all trivial
    EXPECT_TRUE(LiteralStack.IsEmpty());
}

TEST_F(FactorTest, XorFactorCases) {
    // Two terms: no split.
    Equation* e = Sum({{1, 2}, {-1, 3}});
    EXPECT_EQ(XOR_FACTOR::XorFactor(e), nullptr);
    delete e;
    EXPECT_EQ(XOR_FACTOR::XorFactor(nullptr), nullptr);

    // The first term is disjoint from the other two: it is X, they are Y.
    e = Sum({{1, 2}, {-1, 3}, {-1, 4}});
    IndexedEquationList* split = XOR_FACTOR::XorFactor(e);
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(TermsOf(split->GetEquation(0)), (Terms{{1, 2}}));
    EXPECT_EQ(TermsOf(split->GetEquation(1)), (Terms{{3, -1}, {4, -1}}));
    delete split;
    delete e;

    // No cube disjoint from all others, but a b is nearly held by every other
    // cube: X = a b, Y = (a b)' (a c + b d).
    e = Sum({{1, 2}, {1, 3}, {2, 4}});
    split = XOR_FACTOR::XorFactor(e);
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(TermsOf(split->GetEquation(0)), (Terms{{1, 2}}));
    delete split;
    delete e;

    // Neither: a b + c d + e f has no split.
    e = Sum({{1, 2}, {3, 4}, {5, 6}});
    EXPECT_EQ(XOR_FACTOR::XorFactor(e), nullptr);
    delete e;
}

TEST_F(FactorTest, XorSplitsOfRandomFunctions) {
    std::mt19937 rng(10104);
    const int n = 6;
    int splits = 0;
    for (int round = 0; round < 400; ++round) {
        Equation* e = eqtest::RandomSum(rng, n, 7, 4);
        std::vector<bool> want = Table(e, n);
        IndexedEquationList* split = XOR_FACTOR::XorFactor(e);
        if (split) {
            ++splits;
            std::vector<bool> x = Table(split->GetEquation(0), n), y = Table(split->GetEquation(1), n);
            for (uint32_t m = 0; m < (1u << n); ++m) ASSERT_EQ(x[m] != y[m], want[m]) << "round " << round;
            delete split;
        }
        delete e;
    }
    EXPECT_GT(splits, 100);
}

TEST_F(FactorTest, EquationOperations) {
    // RemoveLiteral: sorted search; the last literal leaves the constant 1.
    int* t = Term({-3, 1, 2});
    EXPECT_EQ(RemoveLiteral(t, 1), 1);
    EXPECT_EQ(RemoveLiteral(t, 4), 0);
    EXPECT_EQ(RemoveLiteral(t, -3), 1);
    EXPECT_EQ(RemoveLiteral(t, 2), 1);
    EXPECT_EQ(t[0], -1);
    FreeIntList(t);

    // MultiplyByLiteral: sorted place; VCC becomes x; GND stays.
    Equation* e = Sum({{-2, 4}, {}});
    e->AddPT(NewVCCTerm(), 1, 1);
    MultiplyByLiteral(e, 3);
    EXPECT_EQ(TermsOf(e), (Terms{{-2, 3, 4}, {3}}));
    delete e;
    e = Sum({{}});
    MultiplyByLiteral(e, 3);
    EXPECT_EQ(TermsOf(e), (Terms{{}}));
    delete e;

    // DivideByLiteral, AppendTerms, DeletePT, CountLiteral.
    e = Sum({{1, 2}, {3}, {1}, {-1, 4}});
    EXPECT_EQ(CountLiteral(e, 1), 2);
    EXPECT_EQ(DivideByLiteral(e, 5), nullptr);
    Equation* q = DivideByLiteral(e, 1);
    EXPECT_EQ(TermsOf(q), (Terms{{2}, {-1}}));
    EXPECT_EQ(TermsOf(e), (Terms{{3}, {-1, 4}}));
    AppendTerms(e, q);
    EXPECT_EQ(q->GetPTcount(), 0);
    EXPECT_EQ(TermsOf(e), (Terms{{3}, {-1, 4}, {2}, {-1}}));
    DeletePT(e, 4);
    DeletePT(e, 1);
    EXPECT_EQ(TermsOf(e), (Terms{{-1, 4}, {2}}));
    e->AddPT(Term({5}), 1, 1);
    EXPECT_EQ(e->last->literals[1], 5);  // the tail followed the deletions
    delete q;
    delete e;

    // Short terms: counted with the constants; extracted only from `least` on.
    e = Sum({{1, 2}, {3}, {4, 5, 6}});
    e->AddPT(NewVCCTerm(), 1, 1);
    EXPECT_EQ(CountShortTerms(e, 1), 2);
    EXPECT_EQ(ExtractShortTerms(e, 1, 3), nullptr);
    EXPECT_EQ(e->GetPTcount(), 4);
    q = ExtractShortTerms(e, 1, 2);
    EXPECT_EQ(TermsOf(q), (Terms{{3}, {-1}}));
    EXPECT_EQ(TermsOf(e), (Terms{{1, 2}, {4, 5, 6}}));
    delete q;
    SortLiterals(e);
    delete e;
}

TEST_F(FactorTest, LiteralStack) {
    LiteralStack.Clear();
    EXPECT_EQ(LiteralStack.TakeAll(), nullptr);
    for (int v : {7, -2, 3}) LiteralStack.Push(v);
    int* all = LiteralStack.TakeAll();
    EXPECT_EQ(std::vector<int>(all, all + 4), (std::vector<int>{3, -2, 3, 7}));
    FreeIntList(all);
    EXPECT_TRUE(LiteralStack.IsEmpty());
    EXPECT_EXIT(LiteralStack.Pop(), ::testing::ExitedWithCode(1), "");
}

}  // namespace
