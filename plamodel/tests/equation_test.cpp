// Equations, product terms and PLA cube rows.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "plamodel/equation.h"
#include "plamodel/int_list.h"
#include "plamodel/lookup.h"
#include "plamodel/message.h"
#include "plamodel/program.h"
#include "plamodel/records.h"
#include "plamodel/tests/equation_eval.h"
#include "plamodel/tests/program_setup.h"
#include "tests/support/test_support.h"

using eqtest::Sum;
using eqtest::Term;

namespace {

std::vector<std::vector<int>> Terms(const Equation* e) {
    std::vector<std::vector<int>> out;
    for (ORterm* t = e->first; t; t = t->next) {
        std::vector<int> lits;
        for (int k = 1; k <= IntListCount(t->literals); ++k) lits.push_back(t->literals[k]);
        if (t->literals[0] < 0) lits.push_back(999);  // marks the constant-1 term
        out.push_back(lits);
    }
    return out;
}

class EquationTest : public ::testing::TestWithParam<PlaProgram> {
protected:
    void SetUp() override {
        StartQuietMessages(GetParam());
        report_ = temp_.file("report.rpt");
        ASSERT_EQ(MESSAGE::OpenReportFile(report_.c_str(), 1), 1);
    }
    void TearDown() override { MESSAGE::ResetState(); }
    std::string Report() {
        MESSAGE::CloseReportFile();
        return Read_file(report_);
    }
    bool devplace() const { return GetParam() == PlaProgram::devplace; }
    Temp_dir temp_{"pla_equ"};
    std::string report_;
};

TEST_P(EquationTest, ConstantsAndPredicates) {
    EXPECT_EQ(IsGNDEquation(nullptr), 1);
    EXPECT_EQ(IsVCCEquation(nullptr), 0);
    Equation* one = newVCC();
    Equation* zero = newGND();
    EXPECT_TRUE(IsVCCEquation(one) && !IsGNDEquation(one));
    EXPECT_TRUE(IsGNDEquation(zero) && !IsVCCEquation(zero));
    EXPECT_EQ(SingleInputEquation(one), 0);
    Equation* lit = Sum({{-7}});
    EXPECT_EQ(SingleInputEquation(lit), 7);
    EXPECT_EQ(SingleInputEquation(nullptr), 0);
    EXPECT_EQ(lit->SignalUsed(-7), 1);
    EXPECT_EQ(lit->SignalUsed(6), 0);
    int* contradictory = Term({2, 5, -2});
    int* empty = Term({});
    int* vcc = NewVCCTerm();
    EXPECT_EQ(Equation::IsNullPT(contradictory), 1);
    EXPECT_EQ(Equation::IsNullPT(empty), 1);
    EXPECT_EQ(Equation::IsNullPT(vcc), 0);
    EXPECT_EQ(Equation::IsNullPT(lit->first->literals), 0);
    FreeIntList(contradictory);
    FreeIntList(empty);
    FreeIntList(vcc);
    delete one;
    delete zero;
    delete lit;
}

TEST_P(EquationTest, EmptyTermAndDuplicates) {
    Equation e;
    e.AddPT(Term({}), 1, 0);
    EXPECT_TRUE(IsGNDEquation(&e));  // the empty term alone is constant 0
    Equation f;
    f.AddPT(Term({1, 2}), 1, 0);
    f.AddPT(Term({}), 1, 0);      // dropped: f has terms
    f.AddPT(Term({2, 1}), 1, 0);  // equal as a set: dropped
    EXPECT_EQ(f.GetPTcount(), 1);
    f.AddPT(Term({2, 1}), 1, 1);  // forced
    EXPECT_EQ(f.GetPTcount(), 2);
}

// Term order and term equality are the two places where the programs differ.
TEST_P(EquationTest, TermOrderAndEqualityPerProgram) {
    Equation e;
    e.AddPT(Term({1, 2}), 1, 0);
    e.AddPT(Term({1, 2, 3}), 1, 0);
    e.AddPT(NewVCCTerm(), 1, 0);
    e.AddPT(Term({4}), 1, 0);
    e.AddPT(Term({4, 5, 6}), 0, 0);
    std::vector<std::vector<int>> expected;
    if (devplace())
        expected = {{1, 2, 3}, {4, 5, 6}, {1, 2}, {4}, {999}};
    else
        expected = {{1, 2}, {1, 2, 3}, {999}, {4}, {4, 5, 6}};
    EXPECT_EQ(Terms(&e), expected);
    EXPECT_EQ(e.GetPTcover(devplace() ? 2 : 5), 0);
    EXPECT_EQ(e.last->literals[0], devplace() ? -1 : 3);

    int* a = Term({3, 3});
    int* b = Term({3});
    EXPECT_EQ(CheckEqualPT(a, b), devplace() ? 0 : 1);
    EXPECT_EQ(a[0], devplace() ? 2 : 1);  // eqtune removed the repeat in place
    EXPECT_EQ(CheckEqualPT(nullptr, b), 0);
    FreeIntList(a);
    FreeIntList(b);

    // With a repeated literal, eqtune finds the duplicate; devplace keeps both.
    Equation g;
    g.AddPT(Term({3}), 1, 0);
    g.AddPT(Term({3, 3}), 1, 0);
    EXPECT_EQ(g.GetPTcount(), devplace() ? 2 : 1);
}

TEST_P(EquationTest, TermAccessPastTheEnd) {
    Equation* e = Sum({{1}, {2}});
    EXPECT_EQ(e->GetPTadr(0), e->first->literals);
    EXPECT_EQ(e->GetPTadr(2)[1], devplace() ? 2 : 2);
    EXPECT_EQ(e->GetPTadr(3), nullptr);
    EXPECT_EQ(e->GetPTcover(3), 1);
    EXPECT_EQ(MESSAGE::GetInternalErrorCount(), 2);
    EXPECT_EQ(MESSAGE::GetMessageCount(), 0);  // forced messages
    delete e;
    std::string report = Report();
    EXPECT_NE(report.find("  Internal Error: Procedure = GetPTadr "), std::string::npos);
    EXPECT_NE(report.find("  Internal Error: Procedure = GetPTcover "), std::string::npos);
}

TEST_P(EquationTest, CopiesAndComparisons) {
    Equation* e = Sum({{1, -2}, {3}});
    e->SetPolarity(0);
    e->first->cover = 0;
    Equation* copy = kopyequ(e);
    EXPECT_EQ(copy->GetPolarity(), 1);
    EXPECT_EQ(Terms(copy), Terms(e));
    EXPECT_EQ(copy->GetPTcover(1), 0);
    EXPECT_EQ(CheckEqualEquations(e, copy), 1);
    Equation* reordered = Sum({{3}, {-2, 1}});
    EXPECT_EQ(CheckEqualEquations(e, reordered), 1);
    Equation* other = Sum({{3}, {-2}});
    EXPECT_EQ(CheckEqualEquations(e, other), 0);
    EXPECT_EQ(CheckEqualEquations(nullptr, nullptr), 1);
    EXPECT_EQ(CheckEqualEquations(e, nullptr), 0);
    EXPECT_EQ(kopyequ(nullptr), nullptr);
    int* vcc = NewVCCTerm();
    int* vccCopy = kopyPT(vcc);
    EXPECT_EQ(vccCopy[0], -1);
    int* list = Term({4, 5, 4, 6, 5});
    RemoveDuplicateInts(list);
    EXPECT_EQ(std::vector<int>(list, list + 4), (std::vector<int>{3, 4, 5, 6}));
    EXPECT_EQ(RemoveDuplicateInts(nullptr), nullptr);
    for (int* p : {vcc, vccCopy, list}) FreeIntList(p);
    for (Equation* p : {e, copy, reordered, other}) delete p;
}

TEST_P(EquationTest, IndexedEquationList) {
    IndexedEquationList list(3);
    EXPECT_EQ(list.GetCount(), 2);
    list.GetEquation(1)->AddPT(Term({1}), 1, 0);
    list.ResetEquation(1);
    EXPECT_EQ(list.GetEquation(1)->GetPTcount(), 0);
    list.AddEquations(2);
    list.AddEquations(0);
    EXPECT_EQ(list.GetCount(), 4);
    ASSERT_NE(list.GetEquation(4), nullptr);
    Equation* mine = list.GetEquation(4);
    list.SetEquation(4, nullptr);
    delete mine;
}

// PLA cube rows: columns map to inputs and output slots through the maps.
TEST_P(EquationTest, PlaCubeRows) {
    IndexedEquationList out(4);
    const int inputMap[] = {0, 11, 12, 13};
    const int outputMap[] = {0, 1, 2, 3};
    // Output 1 active high, 2 active low, 3 beyond the phase text: high.
    out.FPLA_AddPT("10", inputMap, "1-0", outputMap, "111");
    EXPECT_EQ(Terms(out.GetEquation(1)), (std::vector<std::vector<int>>{{11, -13}}));
    EXPECT_EQ(out.GetEquation(2)->GetPolarity(), 0);
    EXPECT_EQ(out.GetEquation(2)->GetPTcover(1), 0);
    EXPECT_EQ(out.GetEquation(3)->GetPolarity(), 1);

    IndexedEquationList dc(3);
    // An all-'-' row: constant 1 for an active-high output, the empty term for
    // an active-low one.
    dc.FPLA_AddPT("10", inputMap, "---", outputMap, "10");
    dc.FPLA_AddPT("10", inputMap, "---", outputMap, "01");
    EXPECT_TRUE(IsVCCEquation(dc.GetEquation(1)));
    EXPECT_TRUE(IsGNDEquation(dc.GetEquation(2)));
    // With a '?', the other way round; once constant 1, it stays for the row.
    IndexedEquationList q(3);
    q.FPLA_AddPT("01", inputMap, "-?-", outputMap, "11");
    EXPECT_TRUE(IsVCCEquation(q.GetEquation(1)));
    EXPECT_TRUE(IsVCCEquation(q.GetEquation(2)));
    // A row whose term is dropped (a repeat, or the empty term behind other
    // terms) leaves the polarity as it was; one that is added sets it.
    IndexedEquationList kept(2);
    kept.FPLA_AddPT("1", inputMap, "1--", outputMap, "1");
    kept.FPLA_AddPT("0", inputMap, "1--", outputMap, "1");
    kept.FPLA_AddPT("0", inputMap, "---", outputMap, "1");
    EXPECT_EQ(kept.GetEquation(1)->GetPTcount(), 1);
    EXPECT_EQ(kept.GetEquation(1)->GetPolarity(), 1);
    kept.FPLA_AddPT("0", inputMap, "-1-", outputMap, "1");
    EXPECT_EQ(kept.GetEquation(1)->GetPolarity(), 0);
    // Characters other than 0, 1, - and ? make no literal.
    IndexedEquationList odd(2);
    odd.FPLA_AddPT("1", inputMap, "1x0", outputMap, "1");
    EXPECT_EQ(Terms(odd.GetEquation(1)), (std::vector<std::vector<int>>{{11, -13}}));

    odd.FPLA_AddPT("1", inputMap, "1-0", outputMap, "z");
    EXPECT_EQ(MESSAGE::GetInternalErrorCount(), 1);
    std::string report = Report();
    if (devplace())
        EXPECT_NE(report.find("  Internal Error: Unrecognized PLA word = 'z'    FPLA_AddPT\n"), std::string::npos);
    else
        EXPECT_NE(report.find("  Internal Error: Unrecognized PLA word = 'z'    FPLA_AddPT\n"), std::string::npos);
    EXPECT_EQ(MESSAGE::MessageText(0, devplace() ? 4 : 2), std::string("Unrecognized PLA word = '%s'    %s\n"));
}

// The equation dump: always in devplace (the equation listing), only while
// tracing in eqtune.
TEST_P(EquationTest, EquationDumpPerProgram) {
    Equation* e = Sum({{3, -4}});
    e->AddPT(Term({5}), 0, 0);
    e->DbgShowEquation();
    std::string dump = "\nON ::OR: 2 3 -4\nOFF::OR: 1 5";
    EXPECT_EQ(Report(), devplace() ? dump : "");
    ASSERT_EQ(MESSAGE::OpenReportFile(report_.c_str(), 1), 1);
    MESSAGE::SetTraceLevel(1);
    IndexedEquationList list(2);
    delete list.GetEquation(1);
    list.SetEquation(1, e);
    e->SetPolarity(0);
    list.DbgShowEquation(1);
    EXPECT_EQ(Report(), "\n\nEquation # 1 : Pol = AL : PT #2" + dump);
}

// Both programs find an equal term (devplace also the new term's place)
// through an index once an equation is long enough. On random terms
// (repeated literals, the two constants, forced adds) and across lists
// changed by hand (reordered, shortened, lengthened, literals renumbered in
// place), an equation that always walks, one always indexed and one with the
// program's size hold the same terms, each with the same literals in the
// same order (eqtune's walk also removes the new term's repeats in place when
// it compares it).
class EquationIndexTest : public ::testing::TestWithParam<PlaProgram> {};

TEST_P(EquationIndexTest, IndexedDuplicateTestAgreesWithTheWalk) {
    StartQuietMessages(GetParam());
    std::mt19937 rng(4711);
    auto draw = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const int from[] = {INT_MAX, 0, LookupSizes().termIndexFrom};
    for (int round = 0; round < 60; ++round) {
        Equation e[3];
        for (int step = 0; step < 80; ++step) {
            int kind = draw(25);
            std::vector<int> lits;
            for (int k = draw(4) + 1; kind > 1 && k > 0; --k) lits.push_back((draw(2) ? 1 : -1) * (1 + draw(5)));
            int force = draw(12) == 0;
            int renamed = 1 + draw(5), into = 1 + draw(5);
            for (int v = 0; v < 3; ++v) {
                Lookup().termIndexFrom = from[v];
                int* term = kind == 0 ? NewVCCTerm() : NewIntList(static_cast<int>(lits.size()));
                for (int l : kind == 0 ? std::vector<int>() : lits) term[++term[0]] = l;
                e[v].AddPT(term, 1, force);
                // By hand, as the factoring steps do: the first term moves to
                // the tail, the second is deleted, or a term joins at the tail.
                ORterm* t = e[v].first;
                if (step % 17 == 16 && t->next) {
                    e[v].first = t->next;
                    t->next = nullptr;
                    e[v].last->next = t;
                    e[v].last = t;
                } else if (step % 13 == 12 && t->next) {
                    ORterm* second = t->next;
                    t->next = second->next;
                    if (e[v].last == second) e[v].last = t;
                    FreeIntList(second->literals);
                    delete second;
                    --e[v].count;
                } else if (step % 11 == 10) {
                    ORterm* joined = new ORterm;
                    joined->literals = kopyPT(t->next ? t->next->literals : t->literals);
                    e[v].last->next = joined;
                    e[v].last = joined;
                    ++e[v].count;
                } else if (step % 19 == 18) {
                    MatchEquation(3, &e[v], renamed, into, 0, -1);
                }
            }
            ASSERT_EQ(Terms(&e[1]), Terms(&e[0])) << "round " << round << " step " << step;
            ASSERT_EQ(Terms(&e[2]), Terms(&e[0])) << "round " << round << " step " << step;
        }
        // A copy, and the same terms added again after they were unlinked.
        std::vector<std::vector<int>> copies[3];
        for (int v = 0; v < 3; ++v) {
            Lookup().termIndexFrom = from[v];
            std::unique_ptr<Equation> copy(kopyequ(&e[v]));
            copies[v] = Terms(copy.get());
        }
        EXPECT_EQ(copies[1], copies[0]) << "round " << round;
        EXPECT_EQ(copies[2], copies[0]) << "round " << round;
        for (int v = 0; v < 3; ++v) {
            Lookup().termIndexFrom = from[v];
            std::vector<int*> kept;
            for (ORterm* t = e[v].first; t; t = t->next) kept.push_back(t->literals);
            e[v].DeleteORstruct();
            for (int* l : kept) e[v].AddPT(l, 1, 0);
        }
        EXPECT_EQ(Terms(&e[1]), Terms(&e[0])) << "round " << round;
        EXPECT_EQ(Terms(&e[2]), Terms(&e[0])) << "round " << round;
    }
    ResetLookupSizes();
    MESSAGE::ResetState();
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, EquationIndexTest, ::testing::Values(PlaProgram::eqtune, PlaProgram::devplace),
                         PlaProgramName);

INSTANTIATE_TEST_SUITE_P(BothPrograms, EquationTest, ::testing::Values(PlaProgram::eqtune, PlaProgram::devplace),
                         PlaProgramName);

}  // namespace
