// The product-term allocator. A harness fills one LAB of our devices from
// generated designs (below, at and beyond its capacity; outputs floating,
// fixed on a pin or node, locked to a block half, with output enables) and
// runs the allocation; a checker written from the allocator's rules (not
// from its code) then tests the result: every slot holds one identifier of
// the LAB or none; an output whose terms are placed finds each of them in a
// slot of its macrocell's window that it can take (a single slot, or a pair
// whose other half is free or its own); fixed outputs sit on their
// macrocells; and no output sits where it may not: a pin output on a node or
// on a pin that serves an input, a locked output outside its half, an
// output enable that neither bank of the half carries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "fitter/prep.h"
#include "fitter/pt_allocate.h"
#include "fitter/tests/fitter_fixture.h"
#include "fitter/tests/pla_builder.h"

namespace {

const char* NameOf(const SignalRec* r) { return r && r->signal ? r->signal->GetName() : ""; }

// ------------------------------------------------------------------ the checker

// The slot's partner in a pair (4k with 4k+1), -1 for a single slot.
int Partner(int slot) { return slot % 4 == 0 ? slot + 1 : slot % 4 == 1 ? slot - 1 : -1; }

// What the design asks of each output, taken before the allocation
// changes the design: its fixed macrocell (-1 none), whether it needs a pin.
struct Demand {
    int fixedCell = -1;
    bool needsPin = false;
};
using Demands = std::map<std::string, Demand>;

Demands DemandsOf(int lab) {
    Demands demands;
    const CountedList& cells = LabLimits[static_cast<size_t>(lab)]->macrocellPositions;
    for (FloatRec* f = LabData[static_cast<size_t>(lab)]->AssignedSignals; f; f = f->next) {
        SignalRec* out = GetOutputSRP(f->head);
        if (!out) continue;
        std::string name = NameOf(f->head);
        Demand& d = demands[name];
        d.fixedCell = cells.Find(PinNodeList->FindSignal(name.c_str(), 0)) - 1;
        Equation* oe = out->FRptr && out->FRptr->LRptr[SLOT_OE] ? out->FRptr->LRptr[SLOT_OE]->eptr : nullptr;
        d.needsPin =
            isPIN(f->head->signal) == 1 || ILBList->FindSignal(name.c_str(), LT_PIN) || (oe && !IsGNDEquation(oe));
    }
    return demands;
}

std::vector<std::string> CheckAllocation(const PT_ALLOCATE& a, int lab, Demands demands) {
    std::vector<std::string> problems;
    auto bad = [&](const std::string& what) { problems.push_back(what); };
    const BLK_LIMITS* limits = LabLimits[static_cast<size_t>(lab)];
    const BLK_DATA* data = LabData[static_cast<size_t>(lab)];
    std::set<int> labPTIDs;
    for (const OP_DATA& r : a.datain)
        for (int k = 1; r.ptids && k <= r.ptids->Count(); ++k) labPTIDs.insert((*r.ptids)[k]);
    for (int s = 0; s < PT_ALLOCATE::Slots; ++s)
        if (a.ptidVal[s] != -1 && !labPTIDs.count(a.ptidVal[s]))
            bad("slot " + std::to_string(s) + " holds " + std::to_string(a.ptidVal[s]) + ", no PTID of the LAB");
    std::map<int, int> holder;
    for (size_t r = 0; r < a.datain.size(); ++r) {
        const OP_DATA& d = a.datain[r];
        std::string name = NameOf(d.outputRec);
        std::string who = "output " + name;
        const Demand& demand = demands[name];
        if (d.placed != 0 && !d.assigned) bad(who + " is placed without a macrocell");
        if (d.ptidsPlaced && !d.assigned) bad(who + " has its terms placed without a macrocell");
        // Fixed signals stay where the user put them.
        if (demand.fixedCell >= 0 && (d.placed != 1 || d.mcell != demand.fixedCell))
            bad(who + " left its fixed macrocell");
        if (!d.assigned) continue;
        int m = d.mcell;
        if (m < 0 || m >= PT_ALLOCATE::Macrocells) {
            bad(who + " on macrocell " + std::to_string(m));
            continue;
        }
        if (holder.count(m)) bad(who + " shares macrocell " + std::to_string(m));
        holder[m] = static_cast<int>(r);
        int position = limits->macrocellPositions[m + 1];
        // Where it may not go.
        SignalRec* out = GetOutputSRP(d.outputRec);
        Equation* oe = out && out->FRptr && out->FRptr->LRptr[SLOT_OE] ? out->FRptr->LRptr[SLOT_OE]->eptr : nullptr;
        if (demand.needsPin) {
            SignalRec* there =
                position < static_cast<int>(PinNodeSRP.size()) ? PinNodeSRP[static_cast<size_t>(position)] : nullptr;
            if (position > PinCount) bad(who + " needs a pin and sits on node " + std::to_string(position));
            if (there && !GetOutputSRP(there)) bad(who + " needs a pin that serves an input");
        }
        if (data->lockedLow.Contains(d.outputNo) && !limits->lowMacrocells.Contains(position))
            bad(who + " is locked to macrocells 0-7 and sits on " + std::to_string(m));
        if (data->lockedHigh.Contains(d.outputNo) && !limits->highMacrocells.Contains(position))
            bad(who + " is locked to macrocells 8-15 and sits on " + std::to_string(m));
        // The banks are the LAB's (its fixed outputs' among them): an output
        // the allocator places must find its enable in one of its half.
        if (demand.fixedCell < 0 && oe && !IsGNDEquation(oe) && !IsVCCEquation(oe)) {
            Equation* first = BankEquations[limits->oeBanks[m < 8 ? 1 : 3]];
            Equation* second = BankEquations[limits->oeBanks[m < 8 ? 2 : 4]];
            if (first && second && !CheckEqualEquations(oe, first) && !CheckEqualEquations(oe, second))
                bad(who + " has an output enable that neither bank of its half carries");
        }
        // Every term in a slot of the window that the macrocell can take.
        if (!d.ptidsPlaced) continue;
        const PtWindow& window = PtArray[static_cast<size_t>(m)];
        for (int k = 1; k <= d.ptids->Count(); ++k) {
            int t = (*d.ptids)[k];
            bool found = false;
            for (int p = 1; p <= window.use.Count() && !found; ++p) {
                int s = window.use[p];
                if (a.ptidVal[s] != t) continue;
                int partner = Partner(s);
                found = partner < 0 || a.ptidVal[partner] == -1 || d.ptids->Contains(a.ptidVal[partner]);
            }
            if (!found)
                bad(who + " on macrocell " + std::to_string(m) + " finds no slot for PTID " + std::to_string(t));
        }
    }
    return problems;
}

// ------------------------------------------------------------------ the harness

struct Generated {
    std::string pla;
    std::string device;
    int lab = 1;
    std::vector<std::string> outputs;
};

// What a generated design asks of the LAB.
struct Knobs {
    int outputs;
    int maxTerms;
    int pool;
    int fixedPins, fixedNodes, locked, enables;
    int fixedInput = 0;   // an input on one of the LAB's pins
    int enableKinds = 2;  // distinct output enables to choose from
};

class AllocatorTest : public FitterTest {
protected:
    // The macrocell positions of every LAB of a device, read once.
    const std::vector<CountedList>& Layout(const std::string& device) {
        std::vector<CountedList>& cells = layouts_[device];
        if (!cells.empty()) return cells;
        PlaBuilder pla(device);
        pla.Line("#$ PINS 2 a y").Out("y", {"a"});
        ReadDesign(pla.Text());
        for (int n = 1; n <= LabCount; ++n) cells.push_back(LabLimits[static_cast<size_t>(n)]->macrocellPositions);
        pinCounts_[device] = PinCount;
        FreshDesign();
        return cells;
    }

    Generated Generate(std::mt19937& rng, const std::string& device, const Knobs& k) {
        const std::vector<CountedList>& layout = Layout(device);
        const int pinCount = pinCounts_[device];
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        Generated g;
        g.device = device;
        g.lab = 1 + pick(static_cast<int>(layout.size()));
        const CountedList& cells = layout[static_cast<size_t>(g.lab - 1)];
        const int inputs = 8;
        // A pool of distinct products over the inputs, which outputs share.
        std::set<std::string> seen;
        std::vector<std::string> pool;
        while (static_cast<int>(pool.size()) < k.pool) {
            std::string term;
            int literals = 2 + pick(4);
            std::set<int> used;
            for (int l = 0; l < literals; ++l) used.insert(pick(inputs));
            for (int i : used) term += std::string(pick(2) ? " " : " /") + "i" + std::to_string(i);
            if (seen.insert(term).second) pool.push_back(term);
        }
        PlaBuilder pla(device);
        std::string inputLine = "#$ PINS " + std::to_string(inputs);
        for (int i = 0; i < inputs; ++i) inputLine += " i" + std::to_string(i);
        std::vector<int> pins, nodes;
        for (int m = 0; m < 16; ++m) (cells[m + 1] <= pinCount ? pins : nodes).push_back(m);
        std::string pinLine, nodeLine, low, high;
        int pinSignals = 0, nodeCount = 0, lowCount = 0, highCount = 0;
        // Up to four output enables, so that the banks of a half run out.
        const char* enables[] = {"i6", "/i7", "i5 /i6", "/i4"};
        for (int o = 0; o < k.outputs; ++o) {
            std::string name = "y" + std::to_string(o);
            std::vector<std::string> terms;
            int n = 1 + pick(k.maxTerms);
            std::set<int> chosen;
            while (static_cast<int>(chosen.size()) < n && static_cast<int>(chosen.size()) < k.pool)
                chosen.insert(pick(k.pool));
            for (int t : chosen) terms.push_back(pool[static_cast<size_t>(t)]);
            g.outputs.push_back(name);
            bool enable = pick(100) < k.enables;
            if (o < k.fixedPins && !pins.empty()) {
                int at = pick(static_cast<int>(pins.size()));
                pinLine += " " + name + ":" + std::to_string(cells[pins[static_cast<size_t>(at)] + 1]);
                pins.erase(pins.begin() + at);
                ++pinSignals;
            } else if (o < k.fixedPins + k.fixedNodes && !nodes.empty()) {
                nodeLine += " " + name + ":" + std::to_string(cells[nodes.back() + 1]);
                nodes.pop_back();
                ++nodeCount;
                enable = false;
            } else if (pick(2)) {
                pinLine += " " + name;
                ++pinSignals;
            } else {
                nodeLine += " " + name;
                ++nodeCount;
                enable = false;
            }
            bool fixed = o < k.fixedPins + k.fixedNodes;
            if (!fixed && pick(100) < k.locked) {
                if (pick(2)) {
                    low += " " + name;
                    ++lowCount;
                } else {
                    high += " " + name;
                    ++highCount;
                }
            }
            pla.Out(name, terms);
            if (enable) pla.Out(name + ".oe", {enables[pick(k.enableKinds)]});
        }
        if (k.fixedInput && !pins.empty()) {
            pinLine += " i7:" + std::to_string(cells[pins.back() + 1]);
            ++pinSignals;
            inputLine = "#$ PINS 7 i0 i1 i2 i3 i4 i5 i6";
        }
        pla.Line(inputLine);
        if (pinSignals) pla.Line("#$ PINS " + std::to_string(pinSignals) + pinLine);
        if (nodeCount) pla.Line("#$ NODES " + std::to_string(nodeCount) + nodeLine);
        std::string letter(1, static_cast<char>('A' + g.lab - 1));
        if (lowCount) pla.Line("#$ GROUP USELAB_" + letter + "1 " + std::to_string(lowCount) + low);
        if (highCount) pla.Line("#$ GROUP USELAB_" + letter + "2 " + std::to_string(highCount) + high);
        g.pla = pla.Text();
        return g;
    }

    // The design read, checked and prepared, its floating outputs put into
    // the LAB; false when the design does not get that far or the LAB's
    // banks cannot serve it.
    bool Fill(const Generated& g) {
        ReadText(g.pla);
        if (Errors()) return false;
        CheckRules();
        if (Errors()) return false;
        PREP prep;
        if (PrepareFit(setup_, prep) || Errors()) return false;
        BLK_DATA* lab = LabData[static_cast<size_t>(g.lab)];
        for (const std::string& o : g.outputs)
            if (SignalRec* chain = FindFloatRec(o.c_str(), nullptr)) {
                RemoveFloatPtr(o.c_str());
                lab->AddSignal(chain, 1);
            }
        // The partitioner gives the allocator no LAB whose preset, reset and
        // output enables its banks cannot carry.
        lab->infoCurrent = 0;
        return lab->UpdateInformationBLK(0) == 0;
    }

    // Writes a full allocation into the design: every output at the position
    // of its macrocell (a buried output on a pin that serves an input is
    // merged with it); then two outputs exchanged where the terms allow.
    void Commit(PT_ALLOCATE& a, int lab, const Demands& demands) {
        const CountedList& cells = LabLimits[static_cast<size_t>(lab)]->macrocellPositions;
        std::vector<std::string> names;
        for (const OP_DATA& d : a.datain) names.push_back(NameOf(d.outputRec));
        a.PlaceSignalsInPTM();
        EXPECT_EQ(0, Errors()) << Report();
        for (size_t r = 0; r < a.datain.size(); ++r) {
            const OP_DATA& d = a.datain[r];
            int position = cells[d.mcell + 1];
            const char* there = PinNodeList->GetSignalName(position);
            bool merged = false;
            MergedNamePairs->ResetStringListPtr();
            for (const char* kept = MergedNamePairs->GetNext(); kept; kept = MergedNamePairs->GetNext()) {
                const char* gone = MergedNamePairs->GetNext();
                merged = merged || (there && SameSignalName(kept, there) && SameSignalName(gone, names[r].c_str()));
            }
            EXPECT_TRUE(there && (SameSignalName(there, names[r].c_str()) || merged))
                << names[r] << " at " << position << " holds " << (there ? there : "nothing");
        }
        for (int m = 0; m + 1 < PT_ALLOCATE::Macrocells; m += 5) {
            int x = cells[m + 1], y = cells[m + 2];
            const char* before = PinNodeList->GetSignalName(x);
            std::string nameX = before ? before : "";
            if (!a.Swap2SignalPlacements(x, y)) continue;
            const char* after = PinNodeList->GetSignalName(y);
            EXPECT_EQ(nameX, after ? after : "");
            for (const std::string& p : CheckAllocation(a, lab, demands)) ADD_FAILURE() << "after a swap: " << p;
        }
    }

    std::map<std::string, std::vector<CountedList>> layouts_;
    std::map<std::string, int> pinCounts_;
};

TEST_F(AllocatorTest, TheCheckerHoldsOnEveryLabOfTheHarness) {
    std::mt19937 rng(1729);
    // ZYRA_ALLOCATOR_ROUNDS runs the harness longer than the test suite does.
    const char* more = std::getenv("ZYRA_ALLOCATOR_ROUNDS");
    const int rounds = more && std::atoi(more) > 0 ? std::atoi(more) : 20;
    const char* devices[] = {"K826", "K827", "K828"};
    // From light to beyond capacity: outputs, terms, the pool they share,
    // fixed pins and nodes, percent locked, percent with an output enable.
    const Knobs knobs[] = {
        {4, 4, 30, 0, 0, 0, 0},         {8, 6, 40, 2, 1, 20, 20},   {12, 6, 50, 3, 1, 20, 30},
        {16, 5, 80, 0, 0, 0, 0},        {16, 8, 60, 4, 2, 30, 30},  {16, 12, 120, 2, 1, 20, 20},
        {14, 16, 200, 2, 2, 10, 10},    {10, 4, 30, 1, 0, 0, 0, 1}, {12, 5, 50, 1, 0, 10, 70, 0, 4},
        {16, 4, 60, 0, 0, 0, 60, 0, 3},
    };
    int runs = 0, full = 0, placedAll = 0, refused = 0, merges = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const Knobs& k : knobs) {
            const char* device = devices[rng() % 3];
            Generated g = Generate(rng, device, k);
            SCOPED_TRACE(g.pla);
            if (!Fill(g)) {
                FreshDesign();
                continue;
            }
            ++runs;
            Demands demands = DemandsOf(g.lab);
            PT_ALLOCATE a;
            a.ProcessPTM(g.lab);
            if (a.labPTIDs.Count() > 80) {
                ++refused;
                EXPECT_NE(std::string::npos, Report().find("Too many unique product terms allocated to Logic Block"));
                for (const OP_DATA& d : a.datain) EXPECT_EQ(0, d.placed == -1 ? 1 : 0);
            } else {
                std::vector<std::string> problems = CheckAllocation(a, g.lab, demands);
                for (const std::string& p : problems) ADD_FAILURE() << g.device << " LAB " << g.lab << ": " << p;
                bool all = true;
                for (const OP_DATA& d : a.datain) all = all && d.placed != 0 && d.ptidsPlaced;
                placedAll += all;
                ++full;
                // The silent trial comes to the same answer.
                PT_ALLOCATE trial;
                EXPECT_EQ(all ? 1 : 0, trial.CheckPTM(g.lab, nullptr));
                if (all) Commit(a, g.lab, demands);
                if (all && MergedNamePairs->GetString(1)) ++merges;
            }
            FreshDesign();
        }
    }
    EXPECT_GT(runs, 100);
    EXPECT_GT(refused, 0);
    EXPECT_GT(merges, 0);
    std::printf("allocator harness: %d LABs, %d fully placed of %d, %d refused for too many PTIDs, %d merged\n", runs,
                placedAll, full, refused, merges);
}

// The checker is only as good as the faults it finds: each change below
// breaks one rule of a correct allocation.
TEST_F(AllocatorTest, TheCheckerFindsWhatBreaksTheRules) {
    // On the K826's LAB A: y0 fixed on pin 7 (macrocell 0), y1 locked to
    // macrocells 0-7, y2 a pin with an output enable, n a node.
    PlaBuilder pla("K826");
    pla.Line("#$ PINS 8 i0 i1 i2 i3 i4 i5 i6 i7").Line("#$ PINS 3 y0:7 y1 y2").Line("#$ NODES 1 n");
    pla.Line("#$ GROUP USELAB_A1 1 y1");
    pla.Out("y0", {"i0 i1", "i2"}).Out("y1", {"i0 i1", "/i3"}).Out("y2", {"i4 i5", "i6"}).Out("y2.oe", {"i7"});
    pla.Out("n", {"i1 i2 i3", "/i0 i5"});
    Generated g;
    g.pla = pla.Text();
    g.lab = 1;
    g.outputs = {"y0", "y1", "y2", "n"};
    struct Fault {
        const char* expected;
        void (*make)(PT_ALLOCATE&);
    };
    auto record = [](PT_ALLOCATE& a, const char* name) -> OP_DATA& {
        for (OP_DATA& d : a.datain)
            if (SameSignalName(NameOf(d.outputRec), name)) return d;
        return a.datain[0];
    };
    static auto move = [](PT_ALLOCATE& a, OP_DATA& d, int m) {
        a.dp[d.mcell] = -1;
        d.mcell = m;
        a.dp[m] = static_cast<int>(&d - a.datain.data());
    };
    static auto find = record;
    const Fault faults[] = {
        {"", [](PT_ALLOCATE&) {}},
        {"output y0 left its fixed macrocell", [](PT_ALLOCATE& a) { move(a, find(a, "y0"), 5); }},
        {"output y1 is locked to macrocells 0-7", [](PT_ALLOCATE& a) { move(a, find(a, "y1"), 12); }},
        {"output y2 needs a pin and sits on node 45", [](PT_ALLOCATE& a) { move(a, find(a, "y2"), 15); }},
        {"output n on macrocell",
         [](PT_ALLOCATE& a) {
             // A term of n moves out of its window.
             OP_DATA& n = find(a, "n");
             int t = (*n.ptids)[1];
             const CountedList& window = PtArray[static_cast<size_t>(n.mcell)].use;
             for (int p = 1; p <= window.Count(); ++p)
                 if (a.ptidVal[window[p]] == t) a.ptidVal[window[p]] = -1;
             for (int s = 0; s < PT_ALLOCATE::Slots; ++s)
                 if (!window.Contains(s) && a.ptidVal[s] < 0) {
                     a.ptidVal[s] = t;
                     break;
                 }
         }},
        {"no PTID of the LAB", [](PT_ALLOCATE& a) { a.ptidVal[79] = 999; }},
        {"output y2 has an output enable that neither bank of its half carries",
         [](PT_ALLOCATE& a) {
             // Both banks of y2's half take y0's logic instead of y2's enable.
             int half = find(a, "y2").mcell < 8 ? 1 : 3;
             Equation* other = OBEquations->GetEquation(OBList->FindSignal("y0", 0));
             for (int b : {half, half + 1}) {
                 Equation*& bank = BankEquations[LabLimits[1]->oeBanks[b]];
                 delete bank;
                 bank = kopyequ(other);
             }
         }},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.expected);
        ASSERT_TRUE(Fill(g)) << Report();
        Demands demands = DemandsOf(1);
        PT_ALLOCATE a;
        a.ProcessPTM(1);
        for (const OP_DATA& d : a.datain) ASSERT_TRUE(d.placed != 0 && d.ptidsPlaced) << NameOf(d.outputRec);
        f.make(a);
        std::vector<std::string> problems = CheckAllocation(a, 1, demands);
        if (!*f.expected) {
            EXPECT_TRUE(problems.empty()) << problems.front();
        } else {
            bool found = false;
            for (const std::string& p : problems) found = found || p.find(f.expected) != std::string::npos;
            EXPECT_TRUE(found) << (problems.empty() ? "no problem found" : problems.front());
        }
        FreshDesign();
    }
}

// An output of more than 16 distinct terms keeps all their identifiers, finds
// no macrocell and stays unplaced; the others are placed as usual. Our rules
// bound an output to 16 terms: a copy of them takes 20.
TEST_F(AllocatorTest, AnOutputOfSeventeenTermsStaysUnplaced) {
    std::string rules = Read_file(source_ + "/data/" + RulesFileName);
    for (size_t at; (at = rules.find("PT [ 16 : PRG ]")) != std::string::npos;)
        rules.replace(at, 15, "PT [ 20 : PRG ]");
    Write(RulesFileName, rules);
    for (const char* f : {"pld.opt", "k82x.fit"}) Write(f, Read_file(source_ + "/data/" + f));
    UseDataDir(dir_);
    PlaBuilder pla("K826");
    pla.Line("#$ PINS 5 a b c d e").Line("#$ NODES 2 wide narrow");
    std::vector<std::string> terms;
    for (int code = 0; code < 17; ++code) {
        std::string term;
        for (int b = 0; b < 5; ++b) term += std::string(code >> b & 1 ? " " : " /") + "abcde"[b];
        terms.push_back(term);
    }
    pla.Out("wide", terms).Out("narrow", {"a b", "/c d", "e"});
    Generated g;
    g.pla = pla.Text();
    g.outputs = {"wide", "narrow"};
    ASSERT_TRUE(Fill(g)) << Report();
    EXPECT_EQ(17, OutputPTIDs[static_cast<size_t>(OBList->FindSignal("wide", 0))].Count());
    Demands demands = DemandsOf(1);
    PT_ALLOCATE a;
    a.ProcessPTM(1);
    ASSERT_EQ(2u, a.datain.size());
    for (const OP_DATA& d : a.datain) {
        bool wide = SameSignalName(NameOf(d.outputRec), "wide");
        SCOPED_TRACE(NameOf(d.outputRec));
        EXPECT_EQ(wide ? 0 : -1, d.placed);
        EXPECT_EQ(wide ? 0 : 1, d.ptidsPlaced);
        if (wide) {
            EXPECT_EQ(-1, d.mcell);
        }
    }
    for (const std::string& p : CheckAllocation(a, 1, demands)) ADD_FAILURE() << p;
    EXPECT_EQ(0, Errors()) << Report();
    PT_ALLOCATE trial;
    EXPECT_EQ(0, trial.CheckPTM(1, nullptr));
}

// A LAB has 16 macrocells: a 17th output is an internal error, and the
// trial does not call such a LAB a fit.
TEST_F(AllocatorTest, SeventeenOutputsDoNotFit) {
    PlaBuilder pla("K826");
    std::string nodes = "#$ NODES 17";
    Generated g;
    for (int k = 0; k < 17; ++k) {
        std::string n = "n" + std::to_string(k);
        nodes += " " + n;
        pla.Out(n, {std::string(k >> 0 & 1 ? "a" : "/a") + (k >> 1 & 1 ? " b" : " /b") + (k >> 2 & 1 ? " c" : " /c") +
                    (k >> 3 & 1 ? " d" : " /d") + (k >> 4 & 1 ? " e" : " /e")});
        g.outputs.push_back(n);
    }
    pla.Line("#$ PINS 5 a b c d e").Line(nodes);
    g.pla = pla.Text();
    ASSERT_TRUE(Fill(g)) << Report();
    PT_ALLOCATE trial;
    EXPECT_EQ(0, trial.CheckPTM(1, nullptr));
    EXPECT_EQ(0, Errors());
    PT_ALLOCATE a;
    a.ProcessPTM(1);
    EXPECT_NE(std::string::npos, Report().find("PT_ALLOCATE::SetupDataRecord")) << Report();
}

}  // namespace
