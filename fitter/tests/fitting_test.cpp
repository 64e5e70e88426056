// The fitting stages on small designs: the router's augmenting paths, the
// placement engine's trials and what a refused trial gives back, and the
// partitioner's weights, its choice among equal weights and its passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "fitter/labfit.h"
#include "fitter/partition.h"
#include "fitter/prep.h"
#include "fitter/route.h"
#include "fitter/tests/fitter_fixture.h"
#include "fitter/tests/pla_builder.h"
#include "plamodel/read_file.h"

namespace {

class FittingTest : public FitterTest {
protected:
    void TearDown() override {
        ResetPartitionLists();
        FitterTest::TearDown();
    }
    // Reads, checks and prepares the design; the status of the preparation.
    int Prepare(const std::string& pla, LABFIT* labfit = nullptr) {
        ReadDesign(pla);
        prep_.reset(new PREP);
        return PrepareFit(setup_, *prep_, labfit);
    }
    // A design of fitter/tests read, prepared, partitioned and placed.
    void PlaceFixture(const std::string& name, LABFIT* labfit) {
        std::string pla = Read_file(Source_dir() + "/fitter/tests/" + name);
        ASSERT_FALSE(pla.empty());
        ASSERT_EQ(0, Prepare(pla, labfit)) << Report();
        PARTITION part;
        ASSERT_EQ(0, part.DivideFloatLogic()) << Report();
        labfit->SetupForLABFIT();
        labfit->PlaceSignalsInAllLABs();
        EXPECT_EQ(0, Errors()) << Report();
    }
    // The rules file open for trials, as the LAB fitter opens it.
    static bool OpenRules() {
        std::string path = ReadFile::FindDataPath(RulesFileName) + RulesFileName;
        return ReadFile::Open(path.c_str(), 0) != 0;
    }
    std::unique_ptr<PREP> prep_;
};

// A routing graph of our own on a ROUTE of a real LAB: sources s1..sn and
// destinations d1..dm with the given edges.
void Graph(ROUTE& r, int sources, int destinations, const std::vector<std::pair<int, int>>& edges) {
    r.sources.assign(static_cast<size_t>(sources), BASE());
    r.destinations.assign(static_cast<size_t>(destinations), BASE());
    for (int k = 0; k < sources; ++k) r.sources[static_cast<size_t>(k)].number = k + 1;
    for (int k = 0; k < destinations; ++k) r.destinations[static_cast<size_t>(k)].number = k + 1;
    for (auto [s, d] : edges) {
        BASE& source = r.sources[static_cast<size_t>(s - 1)];
        BASE& destination = r.destinations[static_cast<size_t>(d - 1)];
        source.edges.push_back(&destination);
        destination.edges.push_back(&source);
    }
}

TEST_F(FittingTest, RouterFreesAMultiplexerThroughAnAugmentingPath) {
    PlaBuilder pla("K826");
    pla.Line("#$ PINS 2 a y").Out("y", {"a"});
    ReadDesign(pla.Text());
    ROUTE r(1);
    // s1 reaches d1 and d2, s2 only d1: s1 takes d1 first and must move.
    Graph(r, 2, 2, {{1, 1}, {1, 2}, {2, 1}});
    EXPECT_EQ(1, r.RouteSignal(&r.sources[0], 1));
    EXPECT_EQ(1, r.sources[0].match);
    EXPECT_EQ(1, r.RouteSignal(&r.sources[1], 1));
    EXPECT_EQ(2, r.sources[0].match);
    EXPECT_EQ(1, r.sources[1].match);
    EXPECT_EQ(2, r.destinations[0].match);
    // Without d2 the second source cannot be routed, and nothing moves.
    Graph(r, 2, 1, {{1, 1}, {2, 1}});
    EXPECT_EQ(1, r.RouteSignal(&r.sources[0], 1));
    EXPECT_EQ(0, r.RouteSignal(&r.sources[1], 1));
    EXPECT_EQ(1, r.sources[0].match);
    EXPECT_EQ(0, r.sources[1].match);
}

TEST_F(FittingTest, RouterOfALabThatNeedsNothing) {
    PlaBuilder pla("K826");
    pla.Line("#$ PINS 2 a y").Out("y", {"a"});
    ReadDesign(pla.Text());
    ASSERT_TRUE(LabData[2]->Seed.Empty());
    ROUTE r(2);
    EXPECT_EQ(0, r.RouteLAB());
    EXPECT_TRUE(r.inputList.Empty());
}

TEST_F(FittingTest, RouterCountsUnconnectedInputs) {
    // On the K820 every multiplexer has unconnected inputs (MUX_NC): the
    // graph holds them as empty edges at their input numbers.
    PlaBuilder pla("K820");
    pla.Line("#$ PINS 2 a:2 y:20").Out("y", {"a"});
    ASSERT_EQ(0, Prepare(pla.Text()));
    ROUTE r(1);
    int empty = 0;
    for (const BASE& d : r.destinations) {
        const BLK_LIMITS* lim = LabLimits[1];
        for (int k = 0; k < d.EdgeCount(); ++k)
            if (!d.edges[static_cast<size_t>(k)]) {
                ++empty;
                EXPECT_TRUE(lim->muxNC[static_cast<size_t>(k)].Contains(d.id)) << d.id << " input " << k;
            }
    }
    EXPECT_GT(empty, 0);
    EXPECT_EQ(0, r.RouteLAB());
    for (const BASE& d : r.destinations) {
        if (!d.match) continue;
        ASSERT_GE(d.index, 0);
        ASSERT_TRUE(d.edges[static_cast<size_t>(d.index)]);
        EXPECT_EQ(d.match, d.edges[static_cast<size_t>(d.index)]->number);
    }
}

TEST_F(FittingTest, TrialAtAnOccupiedOrForeignPosition) {
    PlaBuilder pla("K826");
    pla.Line("#$ PINS 3 a:2 b y").Out("y", {"a b"}).Out("z", {"b"});
    pla.Line("#$ NODES 1 z");
    ReadDesign(pla.Text());
    FIT fit;
    ASSERT_TRUE(OpenRules());
    SignalRec* b = FindFloatRec("b", nullptr);
    ASSERT_TRUE(b);
    fit.chain = b;
    int errors = Errors();
    // Pin 2 holds a: nothing happens.
    EXPECT_EQ(0, fit.TryPlacement(2));
    EXPECT_NE(b, PinNodeSRP[2]);
    // A supply pin refuses the input: the trial leaves no trace and counts
    // no error.
    int vcc = 0;
    for (int p = 1; p <= PinCount && !vcc; ++p)
        if (PinTypeList && PinTypeList->GetString(p) && PinTypeList->GetString(p)[0] == 'V') vcc = p;
    std::vector<FeedbackRec*> feedback = InputFeedback;
    if (vcc) {
        EXPECT_EQ(0, fit.TryPlacement(vcc));
        EXPECT_FALSE(PinNodeSRP[static_cast<size_t>(vcc)]);
        EXPECT_EQ(errors, Errors());
        EXPECT_EQ(feedback, InputFeedback);
    }
    // An input pin accepts it.
    int pin = 0;
    for (int p = 1; p <= PinCount && !pin; ++p)
        if (!PinNodeSRP[static_cast<size_t>(p)] && LogicPTList[p] == 0 && PinTypeList->GetString(p)[0] == 'I') pin = p;
    ASSERT_NE(0, pin);
    EXPECT_EQ(pin, fit.TryPlacement(pin));
    EXPECT_EQ(b, PinNodeSRP[static_cast<size_t>(pin)]);
    EXPECT_EQ(errors, Errors());
    PinNodeSRP[static_cast<size_t>(pin)] = nullptr;
    ReadFile::Close();
}

TEST_F(FittingTest, RefusedTrialGivesBackWhatTheRuleChanged) {
    // A registered output tried at a buried macrocell (whose rule allows no
    // output enable but VCC) and at a dedicated input: every trial is
    // refused, and the output keeps its functions, the product-term owners
    // and the banks as they were.
    PlaBuilder pla("K826");
    pla.Line("#$ PINS 4 clk:1 a b y").Out("y.d", {"a b"}).Out("y.c", {"clk"}).Out("y.oe", {"b"});
    ReadDesign(pla.Text());
    FIT fit;
    ASSERT_TRUE(OpenRules());
    SignalRec* y = FindFloatRec("y", nullptr);
    ASSERT_TRUE(y);
    SignalRec* out = GetOutputSRP(y);
    ASSERT_TRUE(out && out->FRptr && out->FRptr->LRptr[SLOT_OE]);
    Equation* oe = out->FRptr->LRptr[SLOT_OE]->eptr;
    std::vector<int> owners = PtOwner;
    std::vector<Equation*> banks(BankEquations, BankEquations + BankCount);
    int errors = Errors();
    fit.chain = y;
    int tried = 0;
    for (int p = 1; p <= MaxPinNode; ++p) {
        const char* type = PinTypeList->GetString(p);
        if (!type || (type[0] != 'N' && type[0] != 'I') || PinNodeSRP[static_cast<size_t>(p)]) continue;
        EXPECT_EQ(0, fit.TryPlacement(p)) << p;
        ++tried;
        EXPECT_EQ(owners, PtOwner);
        EXPECT_EQ(banks, std::vector<Equation*>(BankEquations, BankEquations + BankCount));
        ASSERT_TRUE(out->FRptr->LRptr[SLOT_OE]);
        EXPECT_TRUE(CheckEqualEquations(oe, out->FRptr->LRptr[SLOT_OE]->eptr));
        EXPECT_TRUE(out->FRptr->LRptr[SLOT_D] && out->FRptr->LRptr[SLOT_C]);
    }
    EXPECT_GT(tried, 1);
    EXPECT_EQ(errors, Errors());
    EXPECT_EQ(y, FindFloatRec("y", nullptr));
    ReadFile::Close();
}

TEST_F(FittingTest, WeightsAndTheChoiceAmongEqualWeights) {
    PlaBuilder pla("K827");
    pla.Line("#$ PINS 6 a b c y0 y1 y2").Out("y0", {"a b"}).Out("y1", {"b c"}).Out("y2", {"a c"});
    ASSERT_EQ(0, Prepare(pla.Text()));
    PARTITION part;
    part.ExamineOutputs();
    ASSERT_EQ(3, part.candidateCount);
    // Every LAB empty (E = 0): the weight is the number of inputs.
    CountedList empty = part.CalculateWeights_EmptyLAB();
    EXPECT_EQ(LabCount, empty.Count());
    for (PartnRec* p = part.candidates; p; p = p->next) EXPECT_EQ(2, p->weight);
    // Equal weights: the last candidate in list order.
    SignalRec* last = nullptr;
    for (PartnRec* p = part.candidates; p; p = p->next) last = p->signal;
    PartnRec* chosen = part.ExtractHighestWeight();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(last, chosen->signal);
    delete chosen;
    // A negative weight is never taken.
    for (PartnRec* p = part.candidates; p; p = p->next) p->weight = -1;
    EXPECT_EQ(nullptr, part.ExtractHighestWeight());
    // Match weight: 64 x the largest common count + the inputs.
    LabData[2]->Seed.Append(1);
    part.CalculateUnionWithLABs();
    part.CalculateWeights_MatchLAB();
    for (PartnRec* p = part.candidates; p; p = p->next) {
        int common = p->seed.Contains(1) ? 1 : 0;
        EXPECT_EQ(64 * common + p->seed.Count(), p->weight);
    }
}

TEST_F(FittingTest, EmptyLabWeightInSinglePrecision) {
    PlaBuilder pla("K827");
    pla.Line("#$ PINS 5 a b c d y").Out("y", {"a b c"});
    ASSERT_EQ(0, Prepare(pla.Text()));
    PARTITION part;
    part.ExamineOutputs();
    ASSERT_EQ(1, part.candidateCount);
    PartnRec* p = part.candidates;
    // Three inputs; LAB 1 holds one of them, LAB 2 two of them: E = 2,
    // acc = (3/1 - 1) + (3/2 - 1) = 2.5, + N, x 2, + 3.
    p->common = {LabCount, 1, 2, 0, 0};
    p->newInputs.Clear();
    LabData[1]->Seed.Append(99);
    LabData[2]->Seed.Append(98);
    part.CalculateWeights_EmptyLAB();
    EXPECT_EQ(8, p->weight);
    p->newInputs.Append(7);
    part.CalculateWeights_EmptyLAB();
    EXPECT_EQ(10, p->weight);
}

TEST_F(FittingTest, ConstantOutputsWaitUnlessKept) {
    PlaBuilder pla("K826");
    pla.Line("#$ PINS 3 a y z").Out("y", {"a"}).Out("z.d", {""}).Out("z.c", {"a"});
    ASSERT_EQ(0, Prepare(pla.Text()));
    PARTITION part;
    part.AssignFloatEqnsToLABs(0, 0);
    EXPECT_EQ(0, UnplacedOutputs(0));
    EXPECT_EQ(0, CountOfUnplacedOutputs());
}

TEST_F(FittingTest, DividesAndFitsADesign) {
    // Outputs sharing inputs end up routed, each LAB within its limits.
    PlaBuilder pla("K827");
    std::string pins = "#$ PINS 20 i0 i1 i2 i3 i4 i5 i6 i7";
    for (int o = 0; o < 12; ++o) {
        std::string name = "y" + std::to_string(o);
        pins += " " + name;
        pla.Out(name, {"i" + std::to_string(o % 8) + " i" + std::to_string((o + 3) % 8), "/i" + std::to_string(o % 5)});
    }
    pla.Line(pins);
    LABFIT labfit;
    ASSERT_EQ(0, Prepare(pla.Text(), &labfit)) << Report();
    PARTITION part;
    ASSERT_EQ(0, part.DivideFloatLogic()) << Report();
    EXPECT_EQ(0, CountOfUnplacedOutputs());
    labfit.SetupForLABFIT();
    labfit.PlaceSignalsInAllLABs();
    EXPECT_EQ(0, Errors()) << Report();
    for (int l = 1; l <= LabCount; ++l) {
        EXPECT_EQ(0, LabData[static_cast<size_t>(l)]->LAB_OutOfBounds(0, nullptr, 0)) << l;
        ASSERT_TRUE(LabData[static_cast<size_t>(l)]->route);
    }
    for (int o = 0; o < 12; ++o) {
        std::string name = "y" + std::to_string(o);
        EXPECT_NE(0, PinNodeList->FindSignal(name.c_str(), 0)) << name;
    }
}

}  // namespace

namespace {

TEST_F(FittingTest, RefusedTrialGivesBackTheProductTermOwners) {
    // A register clocked from a data pin: the I/O macrocells take its
    // product terms before the clock refuses it.
    PlaBuilder pla("K826");
    pla.Line("#$ PINS 4 clk:1 a:2 b y").Out("y.d", {"a b", "/a /b"}).Out("y.c", {"clk"});
    ReadDesign(pla.Text());
    FIT fit;
    ASSERT_TRUE(OpenRules());
    SignalRec* y = FindFloatRec("y", nullptr);
    ASSERT_TRUE(y);
    SignalRec* out = GetOutputSRP(y);
    // The clock becomes the data input a: no clock pin offers it.
    LogicRec* clock = out->FRptr->LRptr[SLOT_C];
    ASSERT_TRUE(clock && clock->eptr);
    int* term = clock->eptr->GetPTadr(1);
    ASSERT_EQ(1, term[0]);
    int was = term[1];
    term[1] = ILBList->FindSignal("a", 0);
    std::vector<int> owners = PtOwner;
    fit.chain = y;
    int cell = LabLimits[1]->macrocellPositions[1];
    EXPECT_EQ(0, fit.TryPlacement(cell));
    EXPECT_EQ(owners, PtOwner);
    EXPECT_FALSE(PinNodeSRP[static_cast<size_t>(cell)]);
    term[1] = was;
    EXPECT_EQ(cell, fit.TryPlacement(cell)) << Report();
    EXPECT_NE(owners, PtOwner);
    PinNodeSRP[static_cast<size_t>(cell)] = nullptr;
    ReadFile::Close();
}

}  // namespace

namespace {

TEST_F(FittingTest, ReportNamesOfPinsNodesAndMergedPairs) {
    PlaBuilder pla("K826");
    pla.Line("#$ PINS 2 a:2 y:7").Line("#$ NODES 1 n:45").Out("y", {"a"}).Out("n", {"a"});
    ReadDesign(pla.Text());
    auto name = [](int n) {
        char* text = GetReportFileSignalName(nullptr, n);
        std::string s = text ? text : "(null)";
        delete[] text;
        return s;
    };
    EXPECT_EQ("a", name(2));
    EXPECT_EQ("(n)", name(45));
    MergedNamePairs->AddString("y");
    MergedNamePairs->AddString("m");
    EXPECT_EQ("(m)y", name(7));
    EXPECT_EQ("(null)", name(3));
    // The node beside an FB2_IO pin; a number no LAB lists is an internal error.
    const BLK_LIMITS* lim = LabLimits[1];
    if (!lim->fb2IO.Empty()) {
        EXPECT_EQ(lim->nodeIO[1], GetAssociatedNode_IO(lim->fb2IO[1]));
    }
    int errors = Errors();
    EXPECT_EQ(0, GetAssociatedNode_IO(9999));
    EXPECT_EQ(errors + 1, Errors());
    MESSAGE::ErrorCount(errors);
}

}  // namespace

namespace {

// Whether one exchange of movable outputs between two LABs, both within
// their limits afterwards, lowers the level cost below `best`.
bool SomeExchangeLowers(PARTITION& part, int level, int best) {
    auto swap = [](int o, int from, int p, int to) {
        SignalRec* oc = LabData[static_cast<size_t>(from)]->RemoveSignal(OBList->GetSignalName(o));
        SignalRec* pc = LabData[static_cast<size_t>(to)]->RemoveSignal(OBList->GetSignalName(p));
        LabData[static_cast<size_t>(from)]->AddSignal(pc, 0);
        LabData[static_cast<size_t>(to)]->AddSignal(oc, 0);
    };
    for (int a = 1; a < LabCount; ++a)
        for (int b = a + 1; b <= LabCount; ++b) {
            LabData[static_cast<size_t>(a)]->UpdateInformationBLK(0);
            LabData[static_cast<size_t>(b)]->UpdateInformationBLK(0);
            CountedList xs = MovableOutputs(a), ys = MovableOutputs(b);
            for (int x = 1; x <= xs.Count(); ++x)
                for (int y = 1; y <= ys.Count(); ++y) {
                    swap(xs[x], a, ys[y], b);
                    bool lower = part.LevelInterconnectCost(level, a, b) < best && !LabFails(a) && !LabFails(b);
                    swap(ys[y], a, xs[x], b);
                    if (lower) return true;
                }
        }
    return false;
}

TEST_F(FittingTest, LevellingEndsWhereNoExchangeHelps) {
    // Outputs over overlapping input groups: levelling exchanges outputs
    // until no single exchange lowers the cost (the spread of the demands
    // with level 1, their total with level 0).
    for (int level : {1, 0}) {
        FreshDesign();
        PlaBuilder pla("K827");
        std::string pins = "#$ PINS 28";
        for (int i = 0; i < 12; ++i) pins += " i" + std::to_string(i);
        for (int o = 0; o < 16; ++o) {
            std::string name = "y" + std::to_string(o);
            pins += " " + name;
            int g = o % 4 == 0 ? 0 : (o % 3) * 4;
            pla.Out(name, {"i" + std::to_string(g) + " i" + std::to_string(g + 1 + o % 3),
                           "/i" + std::to_string((g + 2) % 12) + " i" + std::to_string(o % 12)});
        }
        pla.Line(pins);
        LABFIT labfit;
        ASSERT_EQ(0, Prepare(pla.Text(), &labfit)) << Report();
        PARTITION part;
        ASSERT_EQ(0, part.DivideFloatLogic()) << Report();
        int before = part.LevelInterconnectCost(level, 0, 0);
        labfit.LevelResources(level);
        int after = part.LevelInterconnectCost(level, 0, 0);
        EXPECT_LT(after, before) << level;
        EXPECT_FALSE(SomeExchangeLowers(part, level, after)) << level;
        for (int l = 1; l <= LabCount; ++l) EXPECT_EQ(0, LabFails(l)) << level << " LAB " << l;
        EXPECT_EQ(0, CountOfUnplacedOutputs());
        // Only progress marks between the head and the closing line.
        std::string report = Report();
        std::string head = "Levelling resources.\n  ";
        size_t at = report.rfind(head);
        ASSERT_NE(std::string::npos, at) << report;
        at += head.size();
        std::string marks = report.substr(at, report.find("\nStart=", at) - at);
        EXPECT_EQ(std::string::npos, marks.find_first_not_of(".+\n ")) << marks;
        EXPECT_NE(std::string::npos, marks.find('+')) << marks;
    }
}

TEST_F(FittingTest, OneLabLevelsAndSwapsNothing) {
    PlaBuilder pla("K827");
    pla.Line("#$ PINS 5 a b c y z").Out("y", {"a b"}).Out("z", {"b c"});
    LABFIT labfit;
    ASSERT_EQ(0, Prepare(pla.Text(), &labfit)) << Report();
    PARTITION part;
    ASSERT_EQ(0, part.DivideFloatLogic()) << Report();
    int labs = LabCount;
    LabCount = 1;
    size_t mark = Report().size();
    labfit.LevelResources(1);
    labfit.ReduceBySwoppingSignals();
    LabCount = labs;
    std::string tail = std::regex_replace(Report().substr(mark), std::regex(R"(\d\d:\d\d:\d\d)"), "T");
    EXPECT_EQ(
        "  Information: Levelling resources.\n  \nStart=T  End=T\n"
        "  Information: Minimizing interconnect between Logic Blocks.\n  \nStart=T  End=T\n",
        tail);
}

}  // namespace

namespace {

TEST_F(FittingTest, ReworkMovesTheFailedSignalOncePerPosition) {
    // On the sparse device the first routing of this design fails at an
    // input; the rework moves it where a free multiplexer reaches it, and
    // the second routing succeeds without another placement pass.
    LABFIT labfit;
    ASSERT_NO_FATAL_FAILURE(PlaceFixture("rework_k820.pla", &labfit));
    std::string report = Report();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        report, m, std::regex(R"(Information: Reworking routing for signal (\w+)\[(\d+)\] in LAB (\d)\.)")))
        << report;
    EXPECT_EQ(std::string::npos, report.find("Routing Failed on LAB"));
    EXPECT_NE(std::string::npos, report.find("Routing signals to Logic Blocks.", static_cast<size_t>(m.position(0))));
    // The signal left the position it failed at.
    std::string moved = m[1];
    EXPECT_NE(std::stoi(m[2]), PinNodeList->FindSignal(moved.c_str(), 0));
    EXPECT_EQ(0, labfit.AssignInterconnectInputsToLABs(1)) << Report();

    // The history refuses the same source at the same position: nothing
    // moves and nothing is reported. A fixed position is never reworked.
    int lab = std::stoi(m[3]);
    ROUTE* route = LabData[static_cast<size_t>(lab)]->route;
    ASSERT_TRUE(route);
    int index = 0;
    for (int k = 1; k <= route->inputList.Count() && !index; ++k)
        if (!UsedPinNodes.Contains(ROUTE::InputPosition(route->inputList[k]))) index = k;
    ASSERT_NE(0, index);
    int source = route->inputList[index];
    int position = ROUTE::InputPosition(source);
    labfit.reworkedSources.Append(source);
    labfit.reworkedPositions.Append(position);
    size_t mark = Report().size();
    EXPECT_EQ(0, labfit.ReworkRouting(lab, index));
    EXPECT_EQ(position, ROUTE::InputPosition(source));
    UsedPinNodes.Append(position);
    labfit.reworkedSources.Clear();
    labfit.reworkedPositions.Clear();
    EXPECT_EQ(0, labfit.ReworkRouting(lab, index));
    EXPECT_EQ(std::string::npos, Report().find("Reworking", mark)) << Report().substr(mark);
}

// Every pin of this sparse design but three holds a signal. Its first
// routing fails at inputs whose multiplexers reach only pins that hold other
// signals: a rework exchanges the failed input with the pure input on such a
// pin, the design fits in the first pass, and the pin the input left holds
// the signal it displaced.
TEST_F(FittingTest, ReworkMovesAnInputOntoAnOccupiedPin) {
    LABFIT labfit;
    ASSERT_NO_FATAL_FAILURE(PlaceFixture("rework_occupied_k820.pla", &labfit));
    EXPECT_EQ(std::string::npos, Report().find("Routing Failed on LAB"));
    // The reworks of the routing that succeeded: the failed source and the
    // position it failed at.
    bool exchanged = false;
    for (int k = 1; k <= labfit.reworkedSources.Count(); ++k) {
        std::string name = ILBList->GetSignalName(labfit.reworkedSources[k]);
        int left = labfit.reworkedPositions[k];
        int now = PinNodeList->FindSignal(name.c_str(), 0);
        const char* there = PinNodeList->GetSignalName(left);
        if (now != left && now >= 1 && now <= PinCount && there && name != there &&
            !GetOutputSRP(PinNodeSRP[static_cast<size_t>(left)]))
            exchanged = true;
    }
    EXPECT_TRUE(exchanged) << Report();
}

}  // namespace

namespace {

// The swap and eviction passes run a LAB's product-term trial after their
// own test of its new state. On crowded random designs of the K828 the
// partition, then each pass run again on it, give the same report and the
// same LAB contents as with the trial run first, as the resource test
// alone runs it; the passes accept changes on the way.
TEST_F(FittingTest, PassesWithTheTrialLastChangeWhatTheyChangedWithItFirst) {
    auto design = [](int seed) {
        std::mt19937 rng(static_cast<unsigned>(seed));
        auto draw = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        PlaBuilder pla("K828");
        std::string pins = "#$ PINS", nodes = "#$ NODES";
        int pinCount = 0, nodeCount = 0;
        for (int i = 0; i < 20; ++i) pins += " i" + std::to_string(i), ++pinCount;
        for (int o = 0; o < 124; ++o) {
            std::string name = "y" + std::to_string(o);
            (o % 3 == 0 ? pins : nodes) += " " + name;
            ++(o % 3 == 0 ? pinCount : nodeCount);
            int group = draw(5) * 4;
            std::vector<std::string> terms;
            for (int t = draw(6) + 2; t > 0; --t) {
                std::string term;
                for (int l = draw(3) + 1; l > 0; --l)
                    term += std::string(draw(2) ? " /" : " ") + "i" + std::to_string((group + draw(6)) % 20);
                terms.push_back(term);
            }
            pla.Out(name, terms);
        }
        pla.Line(pins.replace(0, 7, "#$ PINS " + std::to_string(pinCount)));
        pla.Line(nodes.replace(0, 8, "#$ NODES " + std::to_string(nodeCount)));
        return pla.Text();
    };
    auto contents = [] {
        std::string text;
        for (int l = 1; l <= LabCount; ++l) {
            text += std::string(1, LabLetter(l)) + ":";
            for (FloatRec* f = LabData[static_cast<size_t>(l)]->AssignedSignals; f; f = f->next)
                text += " " + std::string(f->head->signal->GetName());
            text += "\n";
        }
        return text;
    };
    std::map<std::string, int> accepted;
    for (int seed = 1; seed <= 1; ++seed) {
        std::string runs[2];
        for (int first = 0; first < 2; ++first) {
            FreshDesign();
            TermTrialFirst = first;
            size_t mark = Report().size();
            ASSERT_EQ(0, Prepare(design(seed))) << Report();
            PARTITION part;
            part.DivideFloatLogic();
            // Outputs taken back out of the first LABs: the eviction pass
            // has floating outputs to place, the last pass LABs with room.
            for (int l = 1; l <= 4; ++l)
                for (int k = 0; k < 2 && LabData[static_cast<size_t>(l)]->AssignedSignals; ++k) {
                    BLK_DATA* lab = LabData[static_cast<size_t>(l)];
                    std::string name = lab->AssignedSignals->head->signal->GetName();
                    SignalRec::AddFloatRec(lab->RemoveSignal(name.c_str()));
                }
            part.CompactMCELLsBySwopping();
            part.ReduceExternalsRequireOnFloatList();
            part.ReduceInterconnectinLabsWithFreeMCELLsBySwopping();
            runs[first] = std::regex_replace(Report().substr(mark), std::regex(R"(\d\d:\d\d:\d\d)"), "T") + contents();
        }
        TermTrialFirst = false;
        EXPECT_EQ(runs[1], runs[0]) << "seed " << seed;
        std::smatch m;
        for (auto at = runs[0].cbegin();
             std::regex_search(at, runs[0].cend(), m, std::regex(R"(high routing (\(\d\))\.\n  ([.+\n ]*)\n)"));
             at = m.suffix().first)
            accepted[m[1]] += static_cast<int>(std::count(m[2].first, m[2].second, '+'));
    }
    for (const char* pass : {"(2)", "(3)", "(4)"}) EXPECT_GT(accepted[pass], 0) << pass;
}

}  // namespace
