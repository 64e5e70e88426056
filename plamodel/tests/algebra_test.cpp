// Equation algebra and counted integer lists. Equations are compared as
// functions by exhaustive evaluation.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "plamodel/algebra.h"
#include "plamodel/design_tables.h"
#include "plamodel/int_list.h"
#include "plamodel/message.h"
#include "plamodel/program.h"
#include "plamodel/tests/equation_eval.h"
#include "plamodel/tests/program_setup.h"

using eqtest::Sum;
using eqtest::Table;
using eqtest::Term;

namespace {

// A counted list keeps its length in element 0 and its values from element 1 on, hence the start
// at list + 1.
std::vector<int> Values(const int* list) { return std::vector<int>(list + 1, list + 1 + IntListCount(list)); }

// Each TEST_P runs once for eqtune and once for devplace. The complement function is cleared
// before and after each run, so one installed by a test does not reach the next.
class AlgebraTest : public ::testing::TestWithParam<PlaProgram> {
protected:
    void SetUp() override {
        StartQuietMessages(GetParam());
        ALGEBRA::SetComplementFunction(nullptr);
    }
    void TearDown() override {
        ALGEBRA::SetComplementFunction(nullptr);
        MESSAGE::ResetState();
    }
};

TEST(IntListTest, CountedListOperations) {
    int* a = Term({5, 3, 5, 9});
    EXPECT_EQ(ALGEBRA::FindInt(a, 5), 1);
    EXPECT_EQ(ALGEBRA::FindInt(a, 4), 0);
    EXPECT_EQ(ALGEBRA::FindInt(nullptr, 4), 0);
    int* room = ALGEBRA::KopyIntList(a, 2);
    // The value 3 is already in the list, so AddInt answers 0 and adds nothing; 7 is new and goes
    // to the end.
    EXPECT_EQ(ALGEBRA::AddInt(room, 3), 0);
    EXPECT_EQ(ALGEBRA::AddInt(room, 7), 1);
    EXPECT_EQ(Values(room), (std::vector<int>{5, 3, 5, 9, 7}));
    // Both 5s go, not just the first, and the others keep their order.
    ALGEBRA::RemoveInt(room, 5);
    EXPECT_EQ(Values(room), (std::vector<int>{3, 9, 7}));
    ALGEBRA::RemoveInt(nullptr, 5);

    int* b = Term({9, 1, 3, 1});
    // The first list is taken as it stands, with its repeated 5. From b only 1 is new, and its
    // second occurrence is skipped because the first has just been added.
    int* u = ALGEBRA::UnionIntList(a, b);
    EXPECT_EQ(Values(u), (std::vector<int>{5, 3, 5, 9, 1}));
    int* onlyB = ALGEBRA::UnionIntList(nullptr, b);
    EXPECT_EQ(Values(onlyB), Values(b));
    EXPECT_EQ(ALGEBRA::UnionIntList(nullptr, nullptr), nullptr);
    EXPECT_EQ(ALGEBRA::CountCommonInt(a, b), 2);  // 3 and 9
    EXPECT_EQ(ALGEBRA::CountCommonInt(b, a), 2);  // 9 and 3; the repeated 1 is not in a
    // The order follows the first argument, which is b here, so 9 comes before 3.
    int* i = ALGEBRA::IntersectIntList(b, a);
    EXPECT_EQ(Values(i), (std::vector<int>{9, 3}));
    EXPECT_EQ(ALGEBRA::KopyIntList(nullptr, 3), nullptr);

    int* s = Term({4, -2, 9, 0});
    int* companion = Term({40, -20, 90, 0});
    // Only the first list decides the order. Its companion makes the same moves: -2 goes to the
    // front and takes -20 with it.
    ALGEBRA::SortIntListPair(s, companion);
    EXPECT_EQ(Values(s), (std::vector<int>{-2, 0, 4, 9}));
    EXPECT_EQ(Values(companion), (std::vector<int>{-20, 0, 40, 90}));
    ALGEBRA::SortIntList(b);
    EXPECT_EQ(Values(b), (std::vector<int>{1, 1, 3, 9}));
    for (int* p : {a, room, b, u, onlyB, i, s, companion}) FreeIntList(p);
}

TEST_P(AlgebraTest, InputListsAndTermProducts) {
    // The literals -3 and 3 name the same input, so it is listed once, without its sign and at the
    // place where it was first met.
    Equation* e = Sum({{3, -1}, {-3, 7}, {1}});
    int* inputs = ALGEBRA::GetInputList(e);
    EXPECT_EQ(Values(inputs), (std::vector<int>{3, 1, 7}));
    FreeIntList(inputs);
    // The list has room for every design input.
    int savedCount = ILBCount;
    // ILBCount is a global, so it is raised before the list is made and put back afterwards.
    ILBCount = 64;
    inputs = ALGEBRA::GetInputList(e);
    // The inputs 3, 1 and 7 are already there, so 61 of the 64 calls add a value and the count
    // ends at 3 + 61 = 64.
    for (int v = 1; v <= 64; ++v) ALGEBRA::AddInt(inputs, v);
    EXPECT_EQ(inputs[0], 64);
    FreeIntList(inputs);
    ILBCount = savedCount;
    Equation* one = newVCC();
    inputs = ALGEBRA::GetInputList(one);
    EXPECT_EQ(inputs[0], 0);
    FreeIntList(inputs);

    struct Case {
        std::vector<int> a, b, product;  // {999} stands for the constant-1 term
    } cases[] = {
        {{3}, {-3}, {}}, {{1, 2}, {2, 3}, {1, 2, 3}}, {{999}, {4}, {4}}, {{999}, {999}, {999}},  // 1 * 1 stays 1
        {{}, {4}, {}},                                                                           // 0 * x is 0
        {{999}, {}, {}},
    };
    auto make = [](const std::vector<int>& v) {
        if (v == std::vector<int>{999}) return NewVCCTerm();
        int* t = NewIntList(static_cast<int>(v.size()));
        // Raises the count in t[0] and writes at the place it now names, so the first value lands
        // in t[1].
        for (int x : v) t[++t[0]] = x;
        return t;
    };
    for (const Case& c : cases) {
        int* a = make(c.a);
        int* b = make(c.b);
        int* p = ALGEBRA::AND2pt(a, b);
        // A negative count marks the constant-1 term. It is mapped to {999} here, so that it is
        // not mistaken for {}, the empty term that stands for 0.
        std::vector<int> got = p[0] < 0 ? std::vector<int>{999} : Values(p);
        EXPECT_EQ(got, c.product);
        for (int* x : {a, b, p}) FreeIntList(x);
    }
    delete e;
    delete one;
}

TEST_P(AlgebraTest, AndOrAsFunctions) {
    // (x1 + x2)(x1' + x3) = x1 x3 + x1' x2 (the product may keep x2 x3).
    Equation* product = ALGEBRA::AND2equ(Sum({{1}, {2}}), Sum({{-1}, {3}}));
    // Only the product and the expected sum are freed below, because AND2equ takes over both
    // operands.
    Equation* expected = Sum({{1, 3}, {-1, 2}});
    EXPECT_EQ(Table(product, 3), Table(expected, 3));
    delete product;
    delete expected;

    // A constant-1 term inside a sum: (x1 + 1)(x2 + 1) = 1.
    Equation* a = Sum({{1}});
    a->AddPT(NewVCCTerm(), 1, 1);
    Equation* b = Sum({{2}});
    b->AddPT(NewVCCTerm(), 1, 1);
    product = ALGEBRA::AND2equ(a, b);
    // Two inputs give 2^2 = 4 rows, and all must be true.
    EXPECT_EQ(Table(product, 2), std::vector<bool>(4, true));
    delete product;

    // An empty term first (0 + x1) is no constant 0.
    a = Sum({{}, {1}});
    b = Sum({{2}});
    product = ALGEBRA::AND2equ(a, b);
    expected = Sum({{1, 2}});
    EXPECT_EQ(Table(product, 2), Table(expected, 2));
    delete product;
    delete expected;

    Equation* zero = ALGEBRA::AND2equ(Sum({{1}}), Sum({{-1}}));
    EXPECT_TRUE(IsGNDEquation(zero));
    delete zero;
    Equation* single = Sum({{4}});
    // With a null second operand the first comes back as the same object and not as a copy, so it
    // is freed once.
    EXPECT_EQ(ALGEBRA::AND2equ(single, nullptr), single);
    delete single;

    // OR skips empty terms and turns into 1 at a constant-1 term.
    Equation* sum = ALGEBRA::OR2equ(Sum({{1, 2}, {}, {3}}), Sum({{-1}, {3}}));
    // Five terms go in. The empty one is dropped and the second x3 is merged with the first, which
    // leaves x1 x2, x3 and x1'.
    EXPECT_EQ(sum->GetPTcount(), 3);
    // A count above 0 rules out both the empty term (0) and the constant-1 term (negative).
    for (ORterm* t = sum->first; t; t = t->next) EXPECT_GT(t->literals[0], 0);
    delete sum;
    Equation* withOne = Sum({{1}, {2}});
    withOne->AddPT(NewVCCTerm(), 1, 1);
    sum = ALGEBRA::OR2equ(Sum({{3}, {4}}), withOne);
    EXPECT_TRUE(IsVCCEquation(sum));
    delete sum;
    sum = ALGEBRA::OR2equ(Sum({{}, {1}}), Sum({{2}}));  // 0 + x1 is no constant 0
    expected = Sum({{1}, {2}});
    EXPECT_EQ(Table(sum, 2), Table(expected, 2));
    delete sum;
    delete expected;

    Equation* cleaned = ALGEBRA::CleanGND(Sum({{}, {1}, {}}));
    EXPECT_EQ(cleaned->GetPTcount(), 1);
    delete cleaned;
    cleaned = ALGEBRA::CleanGND(Sum({{}}));
    EXPECT_TRUE(IsGNDEquation(cleaned));
    delete cleaned;

    Equation* e = Sum({{1, 2, 3}, {4}});
    int* t = Term({3, 1});
    // The answer is 1 because x1 x2 x3 contains both literals of t, whatever their order. With x3'
    // no term contains both. An empty t gives 0, although it has no literal that could be missing.
    EXPECT_EQ(ALGEBRA::PTcovered(t, e), 1);
    t[1] = -3;
    EXPECT_EQ(ALGEBRA::PTcovered(t, e), 0);
    t[0] = 0;
    EXPECT_EQ(ALGEBRA::PTcovered(t, e), 0);
    FreeIntList(t);
    delete e;
}

// F * F' = 0 and F + F' = 1 on random sums of up to 10 inputs.
TEST_P(AlgebraTest, SlowComplementOnRandomSums) {
    // The fixed seed makes the rounds repeatable, so a reported round number can be run again.
    std::mt19937 rng(7);
    for (int round = 0; round < 60; ++round) {
        // Runs through 2 to 10 inputs, so the largest table has 2^10 = 1024 rows.
        int n = 2 + round % 9;
        Equation* f = eqtest::RandomSum(rng, n, 10, 4);
        Equation* g = ALGEBRA::Compl2_slow(f);
        std::vector<bool> tf = Table(f, n), tg = Table(g, n);
        // If the two tables differ in each row, exactly one of them is true there, which proves
        // both laws at once.
        for (size_t m = 0; m < tf.size(); ++m) ASSERT_NE(tf[m], tg[m]) << "round " << round << " minterm " << m;
        delete f;
        delete g;
    }
    Equation* one = newVCC();
    Equation* zero = ALGEBRA::Compl2_slow(one);
    EXPECT_TRUE(IsGNDEquation(zero));
    Equation* again = ALGEBRA::Compl2_slow(zero);
    EXPECT_TRUE(IsVCCEquation(again));
    for (Equation* p : {one, zero, again}) delete p;
    // The complement of a + b' is a' b.
    Equation* f = Sum({{1}, {-2}});
    Equation* g = ALGEBRA::Compl2_slow(f);
    Equation* expected = Sum({{-1, 2}});
    EXPECT_EQ(Table(g, 2), Table(expected, 2));
    // The table alone would also accept a longer sum, so the count makes sure that the complement
    // is the single term x1' x2.
    EXPECT_EQ(g->GetPTcount(), 1);
    for (Equation* p : {f, g, expected}) delete p;
}

// From 100 terms on, covered terms go and the function stays.
TEST_P(AlgebraTest, CompactionKeepsTheFunction) {
    std::mt19937 rng(11);
    Equation* small = eqtest::RandomSum(rng, 6, 20, 4);
    // Below the threshold the same object comes back, so only one delete follows.
    EXPECT_EQ(ALGEBRA::CompactEquationPT(small), small);
    delete small;
    for (int round = 0; round < 5; ++round) {
        Equation* big = new Equation;
        while (big->GetPTcount() < 150) {
            Equation* part = eqtest::RandomSum(rng, 9, 1, 5);
            // The literals are copied because part, which holds them, is deleted right after.
            big->AddPT(kopyPT(part->first->literals), 1, 1);
            delete part;
        }
        // This empty term and the next one, which holds both x2 and x2', are constant 0. They must
        // not change the function.
        big->AddPT(Term({}), 1, 1);
        big->AddPT(Term({2, -2, 5}), 1, 1);
        // Taken before the call, because CompactEquationPT takes over its operand and big must not
        // be read afterwards.
        std::vector<bool> before = Table(big, 9);
        Equation* compact = ALGEBRA::CompactEquationPT(big);
        EXPECT_EQ(Table(compact, 9), before);
        EXPECT_LT(compact->GetPTcount(), 150);
        // Compares each ordered pair of kept terms. If all literals of x occur in y, then y is
        // true only where x is, and it should have been dropped. An empty x would count as a
        // subset of any y, so a leftover empty term fails here too.
        for (ORterm* x = compact->first; x; x = x->next)
            for (ORterm* y = compact->first; y; y = y->next) {
                if (x == y) continue;
                bool subset = true;
                for (int k = 1; k <= IntListCount(x->literals) && subset; ++k) {
                    bool found = false;
                    for (int j = 1; j <= IntListCount(y->literals); ++j)
                        found = found || y->literals[j] == x->literals[k];
                    subset = found;
                }
                EXPECT_FALSE(subset) << "a kept term covers another";
            }
        delete compact;
    }
}

int hook_calls = 0;
// Counts its calls and passes the work to Compl2_slow, so the result can still be compared as a
// function.
Equation* CountingComplement(const Equation* a) {
    ++hook_calls;
    return ALGEBRA::Compl2_slow(a);
}

// eqtune complements through the function its main installs; devplace
// always by De Morgan.
TEST_P(AlgebraTest, ComplementRoutePerProgram) {
    // The counter is a global shared by both runs of this test, so it starts from 0 each time.
    hook_calls = 0;
    ALGEBRA::SetComplementFunction(CountingComplement);
    Equation* f = Sum({{1, 2}});
    Equation* g = ALGEBRA::Compl2(f);
    EXPECT_EQ(hook_calls, GetParam() == PlaProgram::eqtune ? 1 : 0);
    Equation* expected = Sum({{-1}, {-2}});
    EXPECT_EQ(Table(g, 2), Table(expected, 2));
    Equation* one = newVCC();
    Equation* zero = ALGEBRA::Compl2(one);
    EXPECT_TRUE(IsGNDEquation(zero));
    Equation* back = ALGEBRA::Compl2(zero);
    EXPECT_TRUE(IsVCCEquation(back));
    EXPECT_EQ(hook_calls, GetParam() == PlaProgram::eqtune ? 1 : 0);  // constants never reach it
    for (Equation* p : {f, g, expected, one, zero, back}) delete p;
}

TEST_P(AlgebraTest, ExclusiveOr) {
    Equation* zero = newGND();
    Equation* b = Sum({{1, 2}});
    Equation* x = ALGEBRA::ExpandXOR2(zero, b);  // a copy; both operands intact
    EXPECT_NE(x, b);
    EXPECT_TRUE(CheckEqualEquations(x, b));
    EXPECT_TRUE(IsGNDEquation(zero));
    delete x;
    Equation* one = newVCC();
    // XOR with constant 1 gives the complement, (x1 x2)' = x1' + x2'. As with constant 0, both
    // operands remain the caller's and are freed below.
    x = ALGEBRA::ExpandXOR2(b, one);
    Equation* expected = Sum({{-1}, {-2}});
    EXPECT_EQ(Table(x, 2), Table(expected, 2));
    for (Equation* p : {zero, b, x, one, expected}) delete p;

    Equation* a = Sum({{1}, {2, 3}});
    b = Sum({{-1, 3}, {4}});
    // The tables must be made before the XOR, which takes over both operands when neither is a
    // constant.
    std::vector<bool> ta = Table(a, 4), tb = Table(b, 4), want;
    for (size_t m = 0; m < ta.size(); ++m) want.push_back(ta[m] != tb[m]);
    x = ALGEBRA::ExpandXOR2(a, b);  // consumes both
    EXPECT_EQ(Table(x, 4), want);
    delete x;
}

// Under a term budget the XOR stops where its sum would pass the budget:
// where a complement passes it, and where both complements stay within it
// but their products with the other operand do not (counted before they are
// built). At the budget the sum is the one built without a budget.
Equation* SumOf(const std::vector<std::vector<int>>& terms) {
    Equation* e = new Equation;
    for (const std::vector<int>& t : terms) {
        int* literals = NewIntList(static_cast<int>(t.size()));
        for (int l : t) literals[++literals[0]] = l;
        e->AddPT(literals, 1, 1);
    }
    return e;
}

TEST_P(AlgebraTest, ExclusiveOrUnderBudget) {
    // a: six disjoint pairs x.y (a' has 2^6 = 64 terms); b: one literal.
    // a xor b = a.b' + a'.b: 6 + 64 terms.
    std::vector<std::vector<int>> pairs;
    // The pairs use inputs 1 to 12, so the literal 13 of the other operand is independent of them.
    for (int i = 0; i < 6; ++i) pairs.push_back({2 * i + 1, 2 * i + 2});
    // c: x1 + ... + x20; d: y1 ... y20 (d' has 20 terms): c.d' has 400.
    std::vector<std::vector<int>> singles;
    std::vector<int> product;
    // The sum uses inputs 1 to 20 and the product 21 to 40, so no products cancel or merge and the
    // counts stay exact.
    for (int i = 1; i <= 20; ++i) {
        singles.push_back({i});
        product.push_back(20 + i);
    }
    struct Case {
        std::vector<std::vector<int>> a, b;
        int terms;
    } cases[] = {{pairs, {{13}}, 70}, {singles, {product}, 401}};
    // The second case has 20 * 20 = 400 terms from c.d' and one more from c'.d, since c' is the
    // single term x1' ... x20'. That makes 401.
    for (const Case& c : cases) {
        Equation* unbounded = ALGEBRA::ExpandXOR2(SumOf(c.a), SumOf(c.b));
        ASSERT_EQ(unbounded->GetPTcount(), c.terms);
        // The budget is inclusive: 70 terms pass under a limit of 70 and stop under 69.
        for (int limit : {c.terms, c.terms - 1}) {
            ALGEBRA::TermBudget budget(limit);
            // The operands are built anew for each call, because the XOR before has used up its
            // own.
            Equation* x = ALGEBRA::ExpandXOR2(SumOf(c.a), SumOf(c.b));
            EXPECT_EQ(ALGEBRA::TermBudget::Passed(), limit < c.terms) << c.terms << " " << limit;
            // A stopped XOR returns constant 0, which could also be a real result. Callers have to
            // ask Passed() to tell the two apart.
            if (limit < c.terms)
                EXPECT_TRUE(IsGNDEquation(x));
            else
                EXPECT_TRUE(CheckEqualEquations(x, unbounded));
            delete x;
        }
        EXPECT_FALSE(ALGEBRA::TermBudget::Passed());  // the budget ended with its scope
        delete unbounded;
    }
}

TEST_P(AlgebraTest, ComplementXorPair) {
    IndexedEquationList pair(3);
    delete pair.GetEquation(1);
    delete pair.GetEquation(2);
    pair.SetEquation(1, Sum({{1}}));
    pair.SetEquation(2, Sum({{2}, {3}}));
    // Complementing one operand complements the whole XOR. The single literal x1 is the simple
    // one, so its sign flips and x2 + x3 stays as it was.
    ALGEBRA::ComplementXOR(&pair);
    EXPECT_EQ(pair.GetEquation(1)->first->literals[1], -1);
    EXPECT_EQ(pair.GetEquation(2)->GetPTcount(), 2);
    EXPECT_EQ(pair.GetEquation(2)->first->literals[1], 2);

    // Neither operand simple: the smaller complement replaces its operand.
    Equation* a = Sum({{1, 2}, {3, 4}});
    Equation* b = Sum({{5, 6, 7}});
    // Taken before the call, since ComplementXOR may replace the Equations in the pair.
    std::vector<bool> ta = Table(a, 7), tb = Table(b, 7);
    delete pair.GetEquation(1);
    delete pair.GetEquation(2);
    pair.SetEquation(1, a);
    pair.SetEquation(2, b);
    ALGEBRA::ComplementXOR(&pair);
    std::vector<bool> na = Table(pair.GetEquation(1), 7), nb = Table(pair.GetEquation(2), 7);
    // Whichever operand was changed, the new XOR must differ from the old in each of the 2^7 = 128
    // rows.
    for (size_t m = 0; m < ta.size(); ++m) ASSERT_NE(ta[m] != tb[m], na[m] != nb[m]);
    // B' is x5' + x6' + x7' with 3 terms, fewer than the 4 of A'. A therefore keeps its 2 terms.
    EXPECT_EQ(pair.GetEquation(1)->GetPTcount(), 2);  // (x1 x2 + x3 x4)' has 4 terms: B was complemented

    delete pair.GetEquation(1);
    pair.SetEquation(1, nullptr);
    // The next call is meant to raise an internal error for the empty slot, so a report file that
    // discards its text is opened first.
    ASSERT_EQ(MESSAGE::OpenReportFile("/dev/null", 1), 1);
    ALGEBRA::ComplementXOR(&pair);
    EXPECT_EQ(MESSAGE::GetInternalErrorCount(), 1);
}

// B with input n replaced by A or A', checked against evaluation.
TEST_P(AlgebraTest, SubstitutionAsFunctions) {
    std::mt19937 rng(3);
    const int n = 6, replaced = 4;
    for (int round = 0; round < 40; ++round) {
        Equation* a = eqtest::RandomSum(rng, n, 3, 3);
        Equation* b = eqtest::RandomSum(rng, n, 4, 3);
        // Each fifth round makes A a constant: 0 in rounds 0, 10, 20 and 30, and 1 in rounds 5,
        // 15, 25 and 35.
        if (round % 5 == 0) {
            delete a;
            a = round % 10 ? newVCC() : newGND();
        }
        int sense = round % 2;
        // Each third round passes the input number negated. The expected value below takes no
        // notice of this, so the sign must not matter; only sense chooses between A and A'.
        Equation* r = ALGEBRA::ExpandAintoB(round % 3 ? replaced : -replaced, sense, a, b);
        for (uint32_t m = 0; m < (1u << n); ++m) {
            bool av = eqtest::Value(a, m);
            bool xv = sense ? av : !av;
            // Input 4 is bit 3 of the minterm. For m = 5 (000101), a true xv gives 13 (001101) and
            // a false one leaves 5.
            uint32_t with = xv ? (m | (1u << (replaced - 1))) : (m & ~(1u << (replaced - 1)));
            ASSERT_EQ(eqtest::Value(r, m), eqtest::Value(b, with)) << "round " << round << " minterm " << m;
        }
        delete a;
        delete b;
        delete r;
    }
    // An input that B does not use: a copy of B.
    Equation* a = Sum({{1}});
    Equation* b = Sum({{2, 3}});
    Equation* r = ALGEBRA::ExpandAintoB(5, 1, a, b);
    EXPECT_TRUE(CheckEqualEquations(r, b));
    for (Equation* p : {a, b, r}) delete p;
}

TEST_P(AlgebraTest, FoldingOffSetTerms) {
    Equation* onOnly = Sum({{1}});
    // When all terms have the same cover, the same object comes back and only its polarity tells
    // ON-set (1) from OFF-set (0).
    EXPECT_EQ(ALGEBRA::FoldOffCover(onOnly), onOnly);
    EXPECT_EQ(onOnly->GetPolarity(), 1);
    delete onOnly;
    Equation* offOnly = Sum({{1}});
    offOnly->first->cover = 0;
    EXPECT_EQ(ALGEBRA::FoldOffCover(offOnly), offOnly);
    EXPECT_EQ(offOnly->GetPolarity(), 0);
    delete offOnly;
    Equation* both = Sum({{1, 2}, {3}});
    both->first->next->cover = 0;  // x3 in the OFF-set
    Equation* folded = ALGEBRA::FoldOffCover(both);
    // The ON-set term stays and the OFF-set term x3 enters as its complement, which gives x1 x2 +
    // x3'.
    Equation* expected = Sum({{1, 2}, {-3}});
    EXPECT_EQ(Table(folded, 3), Table(expected, 3));
    delete folded;
    delete expected;
}

TEST_P(AlgebraTest, AndArrayRowConstants) {
    // PtColumns is a global, so the old pointer is kept and put back at the end. The checks are
    // EXPECTs, which go on after a failure, so the restore is still reached.
    int* saved = PtColumns;
    PtColumns = Term({1, -1, 2});
    ALGEBRA::SetGND();
    // The row has one character for each of the three columns, whatever the sign of the column's
    // literal.
    EXPECT_EQ(PtRow, "000");
    ALGEBRA::SetVCC();
    EXPECT_EQ(PtRow, "111");
    FreeIntList(PtColumns);
    // Without a column list the row becomes empty instead of keeping the earlier "111".
    PtColumns = nullptr;
    ALGEBRA::SetGND();
    EXPECT_EQ(PtRow, "");
    PtColumns = saved;
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, AlgebraTest, ::testing::Values(PlaProgram::eqtune, PlaProgram::devplace),
                         PlaProgramName);

}  // namespace
