// The repair passes of the partitioner: interconnect collapse and the
// move-and-swap passes. Each change is kept only when the LABs it touches
// pass their resource test and the cost it aims at falls; otherwise it is
// undone at once.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "fitter/partition.h"
#include "fitter/rules_file.h"
#include "fitter/setup.h"
#include "plamodel/design_tables.h"
#include "plamodel/message.h"
#include "plamodel/signal_list.h"

namespace {

BLK_DATA* Lab(int lab) { return LabData[static_cast<size_t>(lab)]; }

// Returns null for a number outside the table, zero and negatives included; the callers then treat
// the output as reading no inputs.
const CountedList* InputsOfOutput(int o) {
    if (o <= 0 || static_cast<size_t>(o) >= InputsUsedbyOutputs.size()) return nullptr;
    return &InputsUsedbyOutputs[static_cast<size_t>(o)];
}

void Report(const char* text) { MESSAGE::Message(MSG_REPORT, 0, text, "", ""); }

// The LABs sorted by macrocells in use (OutputSignals count); with inputs
// set, equal uses are ordered by fewer interconnect inputs first. The
// compaction passes fill the busiest LABs from the lightest, which frees
// whole macrocells where few are used.
void UseOrder(CountedList& keys, CountedList& labs, CountedList* inputs) {
    keys.Clear();
    labs.Clear();
    for (int l = 1; l <= LabCount; ++l) {
        Lab(l)->UpdateInformationBLK(0);
        keys.Append(Lab(l)->OutputSignals.Count());
        labs.Append(l);
    }
    ALGEBRA::SortIntListPair(keys.data(), labs.data());
    if (!inputs) return;
    inputs->Clear();
    for (int k = 1; k <= labs.Count(); ++k) inputs->Append(Lab(labs[k])->Seed.Count());
    // Orders only within a run of equal keys and moves the three lists together. Keys 3, 3, 5 with
    // inputs 20, 12, 30 become inputs 12, 20, 30 with the first two LABs exchanged; the LAB with
    // key 5 is never compared with the others.
    int n = labs.Count();
    for (int i = 1; i < n; ++i)
        for (int j = i + 1; j <= n && keys[j] == keys[i]; ++j)
            if ((*inputs)[j] < (*inputs)[i]) {
                std::swap(keys.At(i), keys.At(j));
                std::swap(inputs->At(i), inputs->At(j));
                std::swap(labs.At(i), labs.At(j));
            }
}

}  // namespace

// Makes the move without testing it. The caller tests the target and undoes a refused move by
// calling again with the two LABs exchanged.
void PARTITION::MoveOutput(int o, int a, int b) {
    const char* name = OBList->GetSignalName(o);
    if (!name) return;
    SignalRec* chain = Lab(a)->RemoveSignal(name);
    if (chain) Lab(b)->AddSignal(chain, 0);
}

// Both outputs leave before either enters, so neither LAB has to hold the two at once. The same
// function undoes a swap: SwapOutputs(7, 1, 9, 2) puts 9 into LAB 1 and 7 into LAB 2, and
// SwapOutputs(9, 1, 7, 2) puts them back.
void PARTITION::SwapOutputs(int o, int a, int p, int b) {
    std::string oName = OBList->GetSignalName(o) ? OBList->GetSignalName(o) : "";
    std::string pName = OBList->GetSignalName(p) ? OBList->GetSignalName(p) : "";
    SignalRec* oc = Lab(a)->RemoveSignal(oName.c_str());
    SignalRec* pc = Lab(b)->RemoveSignal(pName.c_str());
    if (pc) Lab(a)->AddSignal(pc, 0);
    if (oc) Lab(b)->AddSignal(oc, 0);
}

// Prints a progress mark and breaks the line when the counter passes 70. Starting from 0, the
// first line takes 70 marks, or 71 with testFirst, because the test then sees the counter before
// the new mark is added.
void PARTITION::Mark(const char* mark, int& counter, bool testFirst) {
    if (testFirst) {
        if (counter > 70) Report("\n  "), counter = 0;
        ++counter;
    } else {
        ++counter;
        if (counter > 70) Report("\n  "), counter = 0;
    }
    Report(mark);
}

void PARTITION::EndTimed(const std::string& start) {
    Report("\n");
    Report("Start=");
    Report(start.c_str());
    Report("  End=");
    Report(MESSAGE::GetTime());
    Report("\n");
}

void PARTITION::SwapEach(CountedList& a, int la, CountedList& b, int lb, const std::function<bool()>& accept,
                         const std::function<void()>& accepted) {
    for (int x = 1; x <= a.Count(); ++x) {
        int o = a[x];
        for (int y = 1; y <= b.Count(); ++y) {
            int p = b[y];
            SwapOutputs(o, la, p, lb);
            if (accept()) {
                Mark("+", marks_);
                a.RemoveFirst(o);
                b.RemoveFirst(p);
                // RemoveFirst has moved the next output into position x, so x steps back or that
                // output would be skipped.
                --x;
                accepted();
                break;
            }
            SwapOutputs(p, la, o, lb);
        }
    }
}

// The interconnect inputs LAB l needs: a and b (the LABs of a trial
// exchange) are recounted, the others are taken as they stand. An input that
// several LABs read takes a multiplexer in each, so the sum over the LABs
// falls when the readers of an input gather in fewer LABs.
static int Demand(int l, int a, int b) {
    if (l == a || l == b)
        Lab(l)->CalculateInterconnectCost();
    else
        Lab(l)->UpdateInformationBLK(0);
    return Lab(l)->Seed.Count();
}

// An input counts once for each LAB that needs it: one read in three LABs adds 3, and gathering
// its readers in two of them lowers the sum by 1. With a and b both 0, no LAB is singled out for a
// recount.
int PARTITION::GlobalInterconnectCost(int a, int b) {
    int cost = 0;
    for (int l = 1; l <= LabCount; ++l) cost += Demand(l, a, b);
    return cost;
}

// Demands 30, 20 and 10 have the mean 20 and cost 100 + 0 + 100 = 200, while 22, 20 and 18 cost
// only 8 with the same sum. The mean is rounded down, so 10 and 11 cost 1 and not 0.
int PARTITION::LevelInterconnectCost(int level, int a, int b) {
    std::vector<int> demand;
    int sum = 0;
    for (int l = 1; l <= LabCount; ++l) {
        demand.push_back(Demand(l, a, b));
        sum += demand.back();
    }
    if (level == 0 || LabCount <= 0) return sum;
    // Squares weigh one LAB far above the mean more than several a little
    // above it: the LAB nearest its interconnect limit is the one whose
    // routing fails, so levelling evens the demand out.
    int mean = sum / LabCount;
    int spread = 0;
    for (int d : demand) spread += (d - mean) * (d - mean);
    return spread;
}

// Each round tries the output pairs of all LAB pairs, undoes every trial and remembers the
// cheapest that passed; only that one is then carried out. Because a round must lower an integer
// cost that cannot go below 0, the rounds come to an end.
void PARTITION::LevelSweeps(int level) {
    MESSAGE::Message(MSG_INFORMATION, 42);
    std::string start = MESSAGE::GetTime();
    marks_ = 0;
    for (;;) {
        int best = LevelInterconnectCost(level, 0, 0);
        int bestA = 0, bestB = 0, bestX = 0, bestY = 0;
        for (int i = 1; i < LabCount; ++i) {
            Mark(".", marks_);
            Lab(i)->UpdateInformationBLK(0);
            CountedList a = MovableOutputs(i);
            for (int j = i + 1; j <= LabCount && !a.Empty(); ++j) {
                Lab(j)->UpdateInformationBLK(0);
                CountedList b = MovableOutputs(j);
                for (int x = 1; x <= a.Count(); ++x)
                    for (int y = 1; y <= b.Count(); ++y) {
                        int o = a[x], p = b[y];
                        SwapOutputs(o, i, p, j);
                        int cost = LevelInterconnectCost(level, i, j);
                        // The cost comes first so that the resource tests run only for a trial
                        // that would beat the best so far.
                        if (cost < best && !LabFails(i) && !LabFails(j)) {
                            best = cost;
                            bestA = i, bestX = o, bestB = j, bestY = p;
                        }
                        SwapOutputs(p, i, o, j);
                    }
            }
        }
        // LAB numbers start at 1, so 0 means that no exchange lowered the cost.
        if (!bestA) break;
        SwapOutputs(bestX, bestA, bestY, bestB);
        Mark("+", marks_);
    }
    EndTimed(start);
}

// The list holds an input once, the returned cost counts it per LAB. Seeds {3, 5} and {5, 8} give
// the list 3, 5, 8 and the cost 4.
int PARTITION::UpdateGlobalInterconnectList() {
    globalInterconnect.Clear();
    int cost = 0;
    for (int l = 1; l <= LabCount; ++l) {
        Lab(l)->UpdateInformationBLK(0);
        cost += Lab(l)->Seed.Count();
        for (int k = 1; k <= Lab(l)->Seed.Count(); ++k) globalInterconnect.AddUnique(Lab(l)->Seed[k]);
    }
    return cost;
}

// Tries to gather the readers of input s in fewer LABs: a LAB gives up its readers as one group,
// and another LAB must take the whole group, pass its test and bring the total demand below
// costToBeat.
int PARTITION::ProcessInterconnectCollapse(int s, int costToBeat) {
    collapseLabs.Clear();
    collapseCosts.Clear();
    for (int l = 1; l <= LabCount; ++l) {
        BLK_DATA* d = Lab(l);
        d->UpdateInformationBLK(0);
        // What giving up input s costs the LAB: each of its outputs that read
        // s must move. MaxPinNode, more than any LAB has outputs, marks a LAB
        // that may not give it up: s is locked there, or an output of the LAB
        // is.
        int cost = d->LockedSignals.Contains(-s) ? MaxPinNode : 0;
        // A LAB that does not need s enters neither list, which keeps collapseLabs and
        // collapseCosts parallel for the sort below.
        if (!d->Seed.Contains(s) || !collapseLabs.AddUnique(l)) continue;
        for (int k = 1; k <= d->OutputSignals.Count() && cost < MaxPinNode; ++k) {
            int o = d->OutputSignals[k];
            if (d->LockedSignals.Contains(o))
                cost = MaxPinNode;
            else if (const CountedList* in = InputsOfOutput(o); in && in->Contains(s))
                ++cost;
        }
        collapseCosts.Append(cost);
    }
    if (collapseLabs.Count() < 2) return 0;
    // The cheapest LAB gives up s first; the targets are tried from the
    // costliest down, the LABs that read s most and lose nothing by taking
    // more readers of it.
    SortIntListPair(collapseCosts.data(), collapseLabs.data());
    int success = 0;
    int limit = collapseLabs.Count();
    // The costs are sorted, so the first LAB at MaxPinNode ends the walk: those after it may not
    // give up s either.
    for (int i = 1; i < limit && collapseCosts[i] < MaxPinNode; ++i) {
        BLK_DATA* source = Lab(collapseLabs[i]);
        FloatRec* moved = source->RemoveSignalList(s);
        success = moved ? 0 : 1;
        int took = 0;
        for (int t = collapseLabs.Count(); t > i && success == 0; --t) {
            BLK_DATA* target = Lab(collapseLabs[t]);
            // The trial works on copies of the target's list and of the moved group. A refusal
            // therefore only puts the old pointer back and deletes the copies, and the group can
            // be offered to the next target unchanged.
            FloatRec* remembered = target->AssignedSignals;
            FloatRec* fresh = KopyFloatLst(remembered);
            FloatRec* movedCopy = KopyFloatLst(moved);
            // Both copies become one list.
            if (!fresh) {
                fresh = movedCopy;
            } else {
                FloatRec* tail = fresh;
                while (tail->next) tail = tail->next;
                tail->next = movedCopy;
            }
            target->AssignedSignals = fresh;
            // The list was replaced directly and not through AddSignal, so the LAB's figures must
            // be marked out of date before the test reads them. The same holds when the old list
            // returns.
            target->infoCurrent = 0;
            bool keep = false;
            if (!target->LAB_OutOfBounds(0, nullptr, 1)) {
                int cost = GlobalInterconnectCost(0, 0);
                if (cost < costToBeat) {
                    keep = true;
                    success = cost;
                    took = t;
                }
            }
            // The target now owns the copies, so both originals are deleted. Nulling moved leaves
            // no pointer to the deleted group.
            if (keep) {
                DeleteFloatList(remembered);
                DeleteFloatList(moved);
                moved = nullptr;
            } else {
                target->AssignedSignals = remembered;
                target->infoCurrent = 0;
                DeleteFloatList(fresh);
            }
        }
        if (success == 0) {
            source->AddSignalList(moved);
            // No target took the group, so the walk ends here; the LABs further on would have as
            // many readers of s to move, or more.
            limit = i;
        } else if (took) {
            // The LAB that took the group and those above it are no longer asked to give up s.
            // With five LABs and took at 5, the limit becomes 4 and the next sources are 2 and 3.
            limit = took - 1;
        }
    }
    collapseLabs.Clear();
    collapseCosts.Clear();
    return success;
}

void PARTITION::CollapseInterconnect() {
    MESSAGE::Trace("PARTITION::CollapseInterconnect");
    MESSAGE::Message(MSG_INFORMATION, 24);
    int cost = UpdateGlobalInterconnectList();
    int successes = 0;
    marks_ = 0;
    // Every success starts the walk over the inputs again; 100 successes
    // bound the pass.
    for (int k = 1; k <= globalInterconnect.Count() && successes < 100; ++k) {
        Mark(".", marks_, true);
        if (ProcessInterconnectCollapse(globalInterconnect[k], cost)) {
            // The list and the cost are read again because the next input has to beat the new
            // total, and inputs may have left the LABs.
            cost = UpdateGlobalInterconnectList();
            ++successes;
            Mark("+", marks_, true);
            k = 0;
        }
    }
    Report("\n");
    globalInterconnect.Clear();
}

void PARTITION::ReduceBySwoppingSignals() {
    MESSAGE::Trace("PARTITION::ReduceBySwoppingSignals");
    SwapSweeps();
}

void PARTITION::SwapSweeps() {
    MESSAGE::Message(MSG_INFORMATION, 25);
    std::string start = MESSAGE::GetTime();
    int best = GlobalInterconnectCost(0, 0);
    // Holds the LABs changed in the sweep before. It starts with all of them, so that the first
    // sweep looks at every pair.
    CountedList previous;
    for (int l = 1; l <= LabCount; ++l) previous.Append(l);
    int nextStop = 0;
    marks_ = 0;
    bool changed = true;
    while (changed) {
        changed = false;
        CountedList changedSet;
        int stop = nextStop;
        nextStop = 0;
        for (int i = 1; i < LabCount; ++i) {
            // LABs from stop on were already tried after the last accepted exchange. If that came
            // at LAB 3, stop is 4 and the next sweep covers LABs 1 to 3 only. A new exchange sets
            // stop to 0, which no LAB number matches, and the sweep runs to the end.
            if (i == stop) break;
            Mark(".", marks_);
            Lab(i)->UpdateInformationBLK(0);
            CountedList a = MovableOutputs(i);
            for (int j = i + 1; j <= LabCount && !a.Empty(); ++j) {
                // A pair in which neither LAB changed in the sweep before would give the same
                // refusals. A LAB changed in the present sweep is looked at again in the next.
                if (!previous.Contains(i) && !previous.Contains(j)) continue;
                Lab(j)->UpdateInformationBLK(0);
                CountedList b = MovableOutputs(j);
                bool accepted = false;
                for (int x = 1; x <= a.Count() && !accepted; ++x)
                    for (int y = 1; y <= b.Count() && !accepted; ++y) {
                        int o = a[x], p = b[y];
                        SwapOutputs(o, i, p, j);
                        int cost = GlobalInterconnectCost(i, j);
                        if (cost < best && !LabFails(i) && !LabFails(j)) {
                            best = cost;
                            Mark("+", marks_);
                            a.RemoveFirst(o);
                            b.RemoveFirst(p);
                            changed = true;
                            stop = 0;
                            nextStop = i + 1;
                            changedSet.AddUnique(i);
                            changedSet.AddUnique(j);
                            accepted = true;
                        } else {
                            SwapOutputs(p, i, o, j);
                        }
                    }
            }
        }
        previous = changedSet;
    }
    EndTimed(start);
}

// Offers the outputs of lighter LABs to busier ones. With 3, 9 and 14 macrocells in use, the LAB
// with 14 is offered the outputs of the LAB with 3, then of the LAB with 9; after that the LAB
// with 9 is offered what remains in the LAB with 3. The order is fixed at the start and not sorted
// again.
void PARTITION::CompactMCELLs() {
    MESSAGE::Trace("PARTITION::CompactMCELLs");
    MESSAGE::Message(MSG_INFORMATION, 38, "(1)");
    CountedList keys, labs, inputs;
    UseOrder(keys, labs, &inputs);
    marks_ = 0;
    for (int t = labs.Count(); t >= 2; --t) {
        int target = labs[t];
        Mark(".", marks_);
        // A LAB with its 16 macrocells in use takes nothing more.
        if (Lab(target)->IOCellCt >= 16) continue;
        for (int s = 1; s < t; ++s) {
            int source = labs[s];
            Lab(source)->UpdateInformationBLK(0);
            CountedList movable = MovableOutputs(source);
            for (int k = 1; k <= movable.Count(); ++k) {
                MoveOutput(movable[k], source, target);
                // Only the target is tested, since the source has merely lost an output.
                if (!LabFails(target))
                    Mark("+", marks_);
                else
                    MoveOutput(movable[k], target, source);
            }
        }
    }
    Report("\n");
}

void PARTITION::CompactMCELLsBySwopping() {
    MESSAGE::Trace("PARTITION::CompactMCELLsBySwopping");
    MESSAGE::Message(MSG_INFORMATION, 38, "(2)");
    std::string start = MESSAGE::GetTime();
    CountedList keys, labs, inputs;
    UseOrder(keys, labs, &inputs);
    marks_ = 0;
    for (int t = labs.Count(); t >= 2; --t) {
        int tl = labs[t];
        Mark(".", marks_);
        Lab(tl)->UpdateInformationBLK(0);
        CountedList a = MovableOutputs(tl);
        for (int s = 1; s < t; ++s) {
            int sl = labs[s];
            Lab(sl)->UpdateInformationBLK(0);
            CountedList b = MovableOutputs(sl);
            // A swap stays when the lighter LAB needs fewer inputs than recorded and the busier
            // one still passes its test; the demand of the busier one may rise. The record is then
            // renewed: from 22 inputs a swap to 21 is kept, and the next has to reach 20.
            SwapEach(
                a, tl, b, sl,
                [&] { return LabHolds(sl, [&] { return Lab(sl)->Seed.Count() < inputs[s]; }) && !LabFails(tl); },
                [&] {
                    inputs.At(t) = Lab(tl)->Seed.Count();
                    inputs.At(s) = Lab(sl)->Seed.Count();
                });
        }
    }
    EndTimed(start);
}

// Places a floating output by evicting another: the new one enters a LAB, one movable output
// leaves it, and a LAB with a higher number must house the evicted one. A result of 1, meaning
// that at least one output was placed this way, makes the driver run another round.
int PARTITION::ReduceExternalsRequireOnFloatList() {
    MESSAGE::Trace("PARTITION::ReduceExternalsRequireOnFloatList");
    MESSAGE::Message(MSG_INFORMATION, 38, "(3)");
    std::string start = MESSAGE::GetTime();
    int result = 0;
    marks_ = 0;
    for (SignalRec* f : FloatHeads()) {
        if (!StillFloating(f) || !GetOutputSRP(f)) continue;
        std::string name = f->signal->GetName();
        bool placed = false;
        for (int l = 1; l <= LabCount && !placed; ++l) {
            BLK_DATA* d = Lab(l);
            d->UpdateInformationBLK(0);
            // The candidates are listed before f enters the LAB, so f can never be chosen for its
            // own eviction.
            CountedList movable = MovableOutputs(l), uses;
            for (int k = 1; k <= movable.Count(); ++k) {
                const CountedList* in = InputsOfOutput(movable[k]);
                uses.Append(in ? in->Count() : 0);
            }
            // The outputs that read fewest inputs are evicted first: they fit
            // the most other LABs.
            SortIntListPair(uses.data(), movable.data());
            Mark(".", marks_);
            // Measured without f. If it is 24, the LAB must manage with 23 or fewer once f is in
            // and the other output is out.
            int before = d->Seed.Count();
            d->AddSignal(f, 0);
            for (int k = 1; k <= movable.Count() && !placed; ++k) {
                int e = movable[k];
                const char* eName = OBList->GetSignalName(e);
                if (!eName) continue;
                SignalRec* eChain = d->RemoveSignal(eName);
                if (!eChain) continue;
                bool housed = false;
                d->UpdateInformationBLK(0);
                if (LabHolds(l, [&] { return d->Seed.Count() < before; })) {
                    for (int m = l + 1; m <= LabCount && !housed; ++m) {
                        Lab(m)->AddSignal(eChain, 0);
                        if (!LabFails(m))
                            housed = true;
                        else
                            Lab(m)->RemoveSignal(eName);
                    }
                }
                if (housed)
                    placed = true;
                else
                    d->AddSignal(eChain, 0);
            }
            // f stays on the float list during the trials and leaves it only once placed, so a
            // failure needs no more than taking it out of the LAB.
            if (!placed) d->RemoveSignal(name.c_str());
        }
        if (placed) {
            RemoveFloatPtr(name.c_str());
            Mark("+", marks_);
            result = 1;
        }
    }
    EndTimed(start);
    return result;
}

void PARTITION::ReduceInterconnectinLabsWithFreeMCELLsBySwopping() {
    MESSAGE::Trace("PARTITION::ReduceInterconnectinLabsWithFreeMCELLsBySwopping");
    MESSAGE::Message(MSG_INFORMATION, 38, "(4)");
    std::string start = MESSAGE::GetTime();
    CountedList keys, labs;
    UseOrder(keys, labs, nullptr);
    marks_ = 0;
    bool swapped = false;
    // Only LABs with a free macrocell (fewer than 16 in use), lightest first.
    for (int i = 1; i < LabCount && keys[i] < 16; ++i) {
        int l = labs[i];
        swapped = false;
        Mark(".", marks_);
        Lab(l)->UpdateInformationBLK(0);
        int before = Lab(l)->Seed.Count();
        CountedList a = MovableOutputs(l);
        // Partners are tried from the busiest LAB down. A full one can take part too, because it
        // gives an output for the one it receives.
        for (int j = LabCount; j > i; --j) {
            int m = labs[j];
            Lab(m)->UpdateInformationBLK(0);
            CountedList b = MovableOutputs(m);
            SwapEach(
                a, l, b, m, [&] { return LabHolds(l, [&] { return Lab(l)->Seed.Count() < before; }) && !LabFails(m); },
                [&] {
                    swapped = true;
                    // The new count becomes the mark to beat, so swaps that merely hold the demand
                    // level are refused.
                    before = Lab(l)->Seed.Count();
                });
        }
    }
    if (swapped) AssignFloatEqnsToLABs(0, 0);
    EndTimed(start);
}
