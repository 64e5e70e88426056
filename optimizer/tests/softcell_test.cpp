// Soft cells simulated: the expander network a builder leaves, settled after
// every change of one input, must behave as the register or latch it
// replaces, as its readers see it (a reader of the state and one of its
// complement). The chain test proves the converted designs with
// berkeley-abc, but its model reads a D register cell as storing the state;
// a cell that stores the complement (a data function of polarity 0) is
// only checked here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "optimizer/pass_options.h"
#include "optimizer/softcell.h"
#include "plamodel/tests/pla_fixture.h"

namespace {

class SoftCellTest : public PlaTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        PlaTest::SetUp();
        ResetPassOptions();
        Options.useExpanders = 5;
    }
    void TearDown() override {
        ResetPassOptions();
        PlaTest::TearDown();
    }

    // The value of a record's main function over the input values and the
    // expanders' values.
    int Value(const LogicRec* l, const std::map<std::string, int>& in, const std::map<std::string, int>& node) {
        int v = 0;
        for (ORterm* t = l->eptr->GetFirstPT(); t; t = t->next) {
            const int* lit = t->literals;
            int count = IntListCount(lit);
            int term = count == 0 ? (lit[0] < 0 ? 1 : 0) : 1;
            for (int k = 1; k <= count; ++k) {
                int j = std::abs(lit[k]);
                std::string name = ILBList->GetSignalName(j);
                int x = name.compare(0, 3, "EXP") == 0 ? node.at(name) : in.at(name);
                if (ILBList->GetSignalPolarity(j) == 0) x = 1 - x;
                if (lit[k] < 0) x = 1 - x;
                term &= x;
            }
            v |= term;
        }
        return l->LHSpol ? v : 1 - v;
    }
    static LogicRec* Main(const char* name) {
        int n = PinNodeList->FindSignal(name, 0);
        SignalRec* chain = n ? PinNodeSRP[static_cast<size_t>(n)] : FindFloatRec(name, nullptr);
        SignalRec* out = GetOutputSRP(chain);
        return out && out->FRptr ? out->FRptr->GetLogicLRP() : nullptr;
    }
};

struct Case {
    const char* what;
    std::string design;
    int expanders;  // the builder's result
    // The state after the inputs changed from `was` to `now`; -1: a state
    // the cell need not keep apart (preset and reset both on).
    std::function<int(int q, const std::map<std::string, int>& was, const std::map<std::string, int>& now)> next;
};

// The D register: preset p, reset r (both active high as written), clock k,
// data a (of polarity 0 in the second case: the data function is ~a).
int DNext(int q, const std::map<std::string, int>& was, const std::map<std::string, int>& now, int inverted) {
    if (now.at("p") && now.at("r")) return -1;
    if (now.at("p")) return 1;
    if (now.at("r")) return 0;
    if (!was.at("k") && now.at("k")) return inverted ? 1 - now.at("a") : now.at("a");
    return q;
}

const char* const DRegister =
    "#$ DEVICE K815\n#$ PINS 6 k:1 a:2 p:3 r:4 w:20 u:21\n#$ NODES 1 f\n"
    ".i 5\n.o 6\n.ilb k a p r f.Q\n.ob %s f.C f.AP- f.AR- w u\n.phase 111111\n.p 6\n"
    "-1--- 100000\n1---- 010000\n--0-- 001000\n---0- 000100\n----1 000010\n----0 000001\n.e\n";

std::string WithData(const char* dataColumn) {
    std::string s = DRegister;
    return s.replace(s.find("%s"), 2, dataColumn);
}

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"D register", WithData("f.D"), 6, [](int q, auto& w, auto& n) { return DNext(q, w, n, 0); }},
        {"D register, data of polarity 0", WithData("f.D-"), 6,
         [](int q, auto& w, auto& n) { return DNext(q, w, n, 1); }},
        {"R-S latch",
         "#$ DEVICE K815\n#$ PINS 6 k:1 a:2 p:3 r:4 w:20 u:21\n#$ NODES 1 f\n"
         ".i 5\n.o 5\n.ilb k a p r f.Q\n.ob f.D f.AP- f.AR- w u\n.phase 11111\n.p 4\n"
         "--0-- 01000\n---0- 00100\n----1 00010\n----0 00001\n.e\n",
         3, [](int q, auto&, auto& n) { return n.at("p") && n.at("r") ? -1
                                               : n.at("p")            ? 1
                                               : n.at("r")            ? 0
                                                                      : q; }},
        {"latch open while k is 1",
         "#$ DEVICE K815\n#$ PINS 6 k:1 a:2 p:3 r:4 w:20 u:21\n#$ NODES 1 f\n"
         ".i 5\n.o 3\n.ilb k a p r f.Q\n.ob f.D f.LH w\n.phase 111\n.p 3\n"
         "-1--- 100\n1---- 010\n----1 001\n.e\n",
         3, [](int q, auto&, auto& n) { return n.at("k") ? n.at("a") : q; }},
        {"latch open while k is 0",
         "#$ DEVICE K815\n#$ PINS 6 k:1 a:2 p:3 r:4 w:20 u:21\n#$ NODES 1 f\n"
         ".i 5\n.o 3\n.ilb k a p r f.Q\n.ob f.D f.LE w\n.phase 111\n.p 3\n"
         "-1--- 100\n1---- 010\n----1 001\n.e\n",
         3, [](int q, auto&, auto& n) { return n.at("k") ? q : n.at("a"); }},
    };
    return cases;
}

TEST_P(SoftCellTest, CellBehavesAsItsRegister) {
    const Case& c = Cases()[static_cast<size_t>(GetParam())];
    SCOPED_TRACE(c.what);
    ReadText(c.design);
    ASSERT_EQ(Errors(), 0) << Report();
    BuildRecords();
    SOFTCELL cell;
    SignalRec* record = GetOutputSRP(FindFloatRec("f", nullptr));
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(cell.SoftCell(record, 9999, 1), c.expanders) << Report();
    cell.RemoveSoftCellSignals();
    EXPECT_EQ(FindFloatRec("f", nullptr), nullptr);
    std::vector<std::string> nodes;
    for (FloatRec* r = FloatList; r; r = r->next) nodes.push_back(r->head->signal->GetName());
    LogicRec* w = Main("w");
    LogicRec* u = Main("u");
    ASSERT_NE(w, nullptr);

    std::map<std::string, int> in = {{"k", 0}, {"a", 0}, {"p", 0}, {"r", 0}};
    std::map<std::string, int> node;
    for (const std::string& n : nodes) node[n] = 1;
    auto settle = [&]() {
        for (int round = 0; round < 50; ++round) {
            bool changed = false;
            for (const std::string& n : nodes) {
                int v = Value(Main(n.c_str()), in, node);
                changed = changed || v != node[n];
                node[n] = v;
            }
            if (!changed) return true;
        }
        return false;
    };
    // A known state first: the preset (a register or R-S latch) or an
    // open latch with data 1.
    int q = 1;
    in["p"] = in["k"] = in["a"] = 1;
    if (std::string(c.what).find("open while k is 0") != std::string::npos) in["k"] = 0;
    ASSERT_TRUE(settle());
    std::mt19937 random(7);
    const char* const names[] = {"k", "a", "p", "r"};
    for (int step = 0; step < 400; ++step) {
        std::map<std::string, int> was = in;
        std::string x = names[random() % 4];
        in[x] = 1 - in[x];
        ASSERT_TRUE(settle()) << "no stable state at step " << step;
        // With preset and reset both on the state is left open until a
        // step decides it whatever it was.
        int next = c.next(q < 0 ? 0 : q, was, in);
        if (next < 0 || (q < 0 && next != c.next(1, was, in))) {
            q = -1;
            continue;
        }
        q = next;
        EXPECT_EQ(Value(w, in, node), q) << "step " << step << " after " << x;
        if (u) {
            EXPECT_EQ(Value(u, in, node), 1 - q) << "step " << step << " after " << x;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cells, SoftCellTest, ::testing::Range(0, static_cast<int>(Cases().size())));

}  // namespace
