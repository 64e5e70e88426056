/*
 * Distributes the signals still on the float list over the LABs with a greedy search. The Extract
 * methods first move special groups of signals to side lists; the assignment methods then build a
 * candidate list, collect each candidate's inputs as its seed, count what it shares with every
 * LAB, weigh it and offer the heaviest to the LABs in a preferred order. These steps depend on one
 * another in that order, and the shared counts have to be renewed after a placement because it
 * changes a LAB's contents. A signal that no LAB accepts stays on its float list, so another pass
 * can try it again. FloatList is global, and some methods swap it for a side list so that the same
 * routines work on that list.
 */
#include "fitter/partition.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "fitter/rules_file.h"
#include "fitter/setup.h"
#include "plamodel/design_tables.h"
#include "plamodel/equation.h"
#include "plamodel/groups.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/signal_list.h"
#include "plamodel/str_list.h"

FloatRec* InputRegisterSignals = nullptr;
FloatRec* CombinatorialOutputs = nullptr;
FloatRec* DisjointOutputs = nullptr;
FloatRec* NodeSignals = nullptr;
FloatRec* SpecialClockOutputs = nullptr;

namespace {

const int GroupAparDc = 16;  // the group kind "APAR=DC "

BLK_DATA* Lab(int lab) { return LabData[static_cast<size_t>(lab)]; }

// Null stands for an index out of range as well as for an empty list, so callers need a single
// test for "no inputs".
const CountedList* InputsOfOutput(int o) {
    if (o <= 0 || static_cast<size_t>(o) >= InputsUsedbyOutputs.size()) return nullptr;
    const CountedList& l = InputsUsedbyOutputs[static_cast<size_t>(o)];
    return l.Empty() ? nullptr : &l;
}

const CountedList* PtidsOfOutput(int o) {
    if (o <= 0 || static_cast<size_t>(o) >= OutputPTIDs.size()) return nullptr;
    const CountedList& l = OutputPTIDs[static_cast<size_t>(o)];
    return l.Empty() ? nullptr : &l;
}

// Appends a chain in a new FloatRec at the end of a side list.
void AppendTo(FloatRec*& list, SignalRec* chain) {
    // The link pointer runs to the end of the list, so a side list keeps the order in which its
    // signals were extracted.
    auto* f = new FloatRec;
    f->head = chain;
    FloatRec** link = &list;
    while (*link) link = &(*link)->next;
    *link = f;
}

// Moves the float-list signals that qualify to the end of a side list.
template <class Test>
void Extract(FloatRec*& side, Test qualifies) {
    for (SignalRec* head : FloatHeads()) {
        // Removing one chain changes the list while the loop runs, so each head is checked again
        // before it is tested. The test runs at most once per head, which ExtractCLK relies on
        // because it counts inside it.
        if (!StillFloating(head) || !qualifies(head)) continue;
        SignalRec* chain = RemoveFloatPtr(head->signal->GetName());
        if (chain) AppendTo(side, chain);
    }
}

// Gives 0 when the chain has no output record, no function or no main equation.
int MainPTcount(SignalRec* chain) {
    SignalRec* out = GetOutputSRP(chain);
    const LogicRec* l = out && out->FRptr ? out->FRptr->GetLogicLRP() : nullptr;
    return l && l->eptr ? l->eptr->GetPTcount() : 0;
}

// Sorts the keys upwards and carries the LAB numbers along, so the best LAB is at the front or at
// the back depending on what the key measures.
void SortPair(CountedList& keys, CountedList& labs) { ALGEBRA::SortIntListPair(keys.data(), labs.data()); }

}  // namespace

// Zero means the LAB can take the chain; any other value is a limit it would break.
int LabFails(int lab, SignalRec* chain) { return Lab(lab)->LAB_OutOfBounds(0, chain, 1); }

bool TermTrialFirst = false;

// Tests the LAB's limits together with a condition of the caller, in one of two orders. By default
// the counts come first, then the condition, then the product terms; with TermTrialFirst the whole
// limit check precedes the condition. Either way the condition is not called once an earlier check
// has failed, so it must not be counted on to run.
bool LabHolds(int lab, const std::function<bool()>& condition) {
    if (TermTrialFirst) return !LabFails(lab) && condition();
    return !Lab(lab)->CountBounds(0, nullptr, 1) && condition() && !Lab(lab)->TermBounds(0, nullptr, 1);
}

// Lists at most 16 outputs of the LAB, in their stored order, leaving out the locked ones.
CountedList MovableOutputs(int lab) {
    CountedList list;
    BLK_DATA* d = Lab(lab);
    for (int i = 1; i <= d->OutputSignals.Count() && list.Count() < 16; ++i)
        if (!d->LockedSignals.Contains(d->OutputSignals[i])) list.Append(d->OutputSignals[i]);
    return list;
}

void ResetPartitionLists() {
    for (FloatRec** list :
         {&InputRegisterSignals, &CombinatorialOutputs, &DisjointOutputs, &NodeSignals, &SpecialClockOutputs}) {
        // The pointer is cleared after the deletion because the lists are globals that the next
        // extraction appends to.
        DeleteFloatList(*list);
        *list = nullptr;
    }
}

// With report 0 this answers whether an output is left, stopping at the first. With report set it
// writes a message for each one and returns 0, so the result is an answer only in the first mode.
int UnplacedOutputs(int report) {
    for (FloatRec* f = FloatList; f; f = f->next) {
        if (!GetOutputSRP(f->head)) continue;
        if (!report) return 1;
        MESSAGE::Message(MSG_ERROR, 73, "Output", f->head->signal->GetName());
    }
    return 0;
}

int UnplacedInputs(int report) {
    for (FloatRec* f = FloatList; f; f = f->next) {
        if (GetOutputSRP(f->head)) continue;
        // A chain without an output counts as an input when it has an input record or an input
        // register.
        if (!FindRecordOfKind(f->head, REC_INPUT) && !GetIregSRP(f->head)) continue;
        if (!report) return 1;
        MESSAGE::Message(MSG_ERROR, 73, "Input", f->head->signal->GetName());
    }
    return 0;
}

int CountOfUnplacedOutputs() {
    int n = 0;
    for (FloatRec* f = FloatList; f; f = f->next)
        if (GetOutputSRP(f->head)) ++n;
    return n;
}

PARTITION::PARTITION() : BLK_DATA(0) {}

PARTITION::~PARTITION() { DeleteCandidates(); }

void PARTITION::DeleteCandidates() {
    // The candidate records are owned here, but the signal chains they point to are not and
    // outlive them.
    while (candidates) {
        PartnRec* next = candidates->next;
        delete candidates;
        candidates = next;
    }
    candidateCount = 0;
}

void PARTITION::ExtractIREG() {
    MESSAGE::Trace("PARTITN::ExtractIREG");
    MESSAGE::Message(MSG_INFORMATION, 10);
    // A chain that also has an output stays on the float list, since its output still has to be
    // placed with it.
    Extract(InputRegisterSignals, [](SignalRec* c) { return GetIregSRP(c) && !GetOutputSRP(c); });
}

void PARTITION::ExtractCOMB() {
    MESSAGE::Trace("PARTITN::ExtractCOMB");
    MESSAGE::Message(MSG_INFORMATION, 12);
    Extract(CombinatorialOutputs, [](SignalRec* c) {
        SignalRec* out = GetOutputSRP(c);
        if (!out) return false;
        // An equation in the combinatorial slot is enough by itself; the group is looked up only
        // for outputs without one.
        if (out->FRptr && out->FRptr->LRptr[SLOT_COMB]) return true;
        return DesignGroups && DesignGroups->SignalInGroup(c->signal->GetName(), GroupAparDc) != 0;
    });
}

void PARTITION::ExtractDISJOINT() {
    MESSAGE::Trace("PARTITN::ExtractDISJOINT");
    MESSAGE::Message(MSG_INFORMATION, 14);
    Extract(DisjointOutputs, [](SignalRec* c) {
        int o = SignalRec::GetLogicOB(c);
        if (!o) return false;
        // An output qualifies when it shares no product-term number with any other output. If one
        // has {3, 7} and another {7, 9}, the common 7 keeps both on the float list. An output
        // without product-term numbers passes, as there is nothing to share.
        const CountedList* mine = PtidsOfOutput(o);
        for (int j = 1; j <= OBCount; ++j) {
            const CountedList* other = PtidsOfOutput(j);
            if (j == o || !other || !mine) continue;
            if (ALGEBRA::CountCommonInt(mine->data(), other->data()) != 0) return false;
        }
        return true;
    });
}

void PARTITION::ExtractNODE() {
    MESSAGE::Trace("PARTITN::ExtractNODE");
    MESSAGE::Message(MSG_INFORMATION, 13);
    Extract(NodeSignals, [](SignalRec* c) { return isPIN(c->signal) != 1; });
}

// Makes a candidate for every floating output without taking its chain off the list; OfferToLabs
// does that once a LAB accepts it. The candidates follow the float list's order, which matters for
// ties in ExtractHighestWeight.
void PARTITION::FormOutputList() {
    MESSAGE::Trace("PARTITION::FormOutputList");
    DeleteCandidates();
    PartnRec** tail = &candidates;
    for (FloatRec* f = FloatList; f; f = f->next) {
        if (!GetOutputSRP(f->head)) continue;
        auto* p = new PartnRec;
        p->signal = f->head;
        p->productTerms = MainPTcount(f->head);
        *tail = p;
        tail = &p->next;
        ++candidateCount;
    }
}

void PARTITION::FormInputList() {
    MESSAGE::Trace("PARTITION::FormInputList");
    DeleteCandidates();
    PartnRec** tail = &candidates;
    for (FloatRec* f = FloatList; f; f = f->next) {
        // Only the first record's type is tested, so a chain headed by any other record is passed
        // over.
        if (!f->head || f->head->type != REC_INPUT) continue;
        auto* p = new PartnRec;
        p->signal = f->head;
        *tail = p;
        tail = &p->next;
        ++candidateCount;
    }
}

int PARTITION::IsInputAssignedToAnyLAB(int input) {
    for (int l = 1; l <= LabCount; ++l)
        if (Lab(l)->Seed.Contains(input)) return 1;
    return 0;
}

void PARTITION::GenerateOutputSeeds() {
    MESSAGE::Trace("PARTITION::GenerateOutputSeeds");
    for (PartnRec* p = candidates; p; p = p->next) {
        p->seed.Clear();
        p->newInputs.Clear();
        const CountedList* inputs = InputsOfOutput(SignalRec::GetLogicOB(p->signal));
        // AddUnique reports whether the input was added, so a repeated input enters neither list
        // twice. Those that no LAB's Seed holds yet also go into newInputs.
        for (int k = 1; inputs && k <= inputs->Count(); ++k)
            if (p->seed.AddUnique((*inputs)[k]) && !IsInputAssignedToAnyLAB((*inputs)[k]))
                p->newInputs.Append((*inputs)[k]);
    }
}

void PARTITION::CalculateUnionWithLABs() {
    for (PartnRec* p = candidates; p; p = p->next) {
        // Element 0 holds the number of LABs and the counts follow from index 1, the layout
        // CountedList data has, so LAB numbers serve directly as indexes.
        p->common.assign(static_cast<size_t>(LabCount + 1), 0);
        p->common[0] = LabCount;
        for (int l = 1; l <= LabCount; ++l)
            p->common[static_cast<size_t>(l)] = CountCommonInt(p->seed.data(), Lab(l)->Seed.data());
    }
}

void PARTITION::ExamineOutputs() {
    FormOutputList();
    GenerateOutputSeeds();
    CalculateUnionWithLABs();
}

// The seed of an empty LAB should be the output least like what the used
// LABs hold, so that each LAB grows around its own group of inputs.
CountedList PARTITION::CalculateWeights_EmptyLAB() {
    CountedList empty;
    int used = 0;
    for (int l = 1; l <= LabCount; ++l) {
        if (Lab(l)->Seed.Empty())
            empty.Append(l);
        else
            ++used;
    }
    if (empty.Empty() || !candidates) return empty;
    for (PartnRec* p = candidates; p; p = p->next) {
        float s = static_cast<float>(p->seed.Count());
        float acc = 0.0f;
        // Distance from each LAB that shares inputs with it: S / c - 1 is 0
        // for an output whose inputs that LAB holds already and grows as the
        // shared part shrinks.
        for (int l = 1; l <= LabCount; ++l) {
            int c = p->common[static_cast<size_t>(l)];
            // LABs that share nothing are skipped, which also avoids dividing by zero; inputs
            // unknown to every LAB are counted through newInputs below.
            if (c > 0) acc = acc + (s / static_cast<float>(c) - 1.0f);
        }
        // Inputs that no LAB has yet make the output more of a stranger.
        acc = acc + static_cast<float>(p->newInputs.Count());
        // The distance counts for more the more LABs are in use; with none
        // in use only the seed's size is left.
        acc = static_cast<float>(used) * acc;
        // Among equals the output with more inputs seeds: it sets out more of
        // the LAB's inputs at once.
        acc = acc + s;
        // With one LAB in use, an output with 12 inputs of which that LAB holds 4 and 8 are new
        // gets (12 / 4 - 1 + 8) * 1 + 12 = 22. If the LAB held all 12, the weight would be just
        // 12, so the stranger seeds first. The cast drops any fraction.
        p->weight = static_cast<int>(acc);
    }
    return empty;
}

void PARTITION::CalculateWeights_MatchLAB() {
    for (PartnRec* p = candidates; p; p = p->next) {
        int best = 0;
        for (int l = 1; l <= LabCount; ++l) best = std::max(best, p->common[static_cast<size_t>(l)]);
        // The output that shares most inputs with some LAB goes first, while
        // that LAB still has room for it. An output reads no more inputs than
        // a LAB takes (INP_TO_LAB, at most 36), fewer than 64, so the seed
        // count, the tie-break toward the larger output, never outweighs one
        // more shared input.
        p->weight = 64 * best + p->seed.Count();
    }
}

void PARTITION::CalculateWeights_NewIp() {
    for (PartnRec* p = candidates; p; p = p->next) {
        // The cost of the output's best LAB: the new inputs it would bring
        // there (S - c), each worth 100, more than any product-term count (a
        // LAB has 80 slots), less its product terms, so that among equal
        // costs the larger output, the harder one to place later, goes first.
        // 9999 is above any cost (at most 36 inputs) and starts the minimum.
        int least = 9999;
        // An output with 10 inputs, 7 of them in its best LAB, and 20 product terms costs 3 * 100
        // - 20 = 280 and so weighs 9719.
        for (int l = 1; l <= LabCount; ++l)
            least = std::min(least, (p->seed.Count() - p->common[static_cast<size_t>(l)]) * 100 - p->productTerms);
        // The cheapest output weighs most; the weight stays positive, also
        // for an output without inputs (9999 plus its product terms), so that
        // every output is taken and none passes for a constant.
        p->weight = 9999 - least;
    }
}

// Unlinks the heaviest candidate and hands it to the caller, who must delete it. The comparison
// takes equal weights too, so the last of equals wins: weights 5, 9, 9 yield the third. A weight
// of 0 can still be chosen, a negative one cannot.
PartnRec* PARTITION::ExtractHighestWeight() {
    PartnRec** best = nullptr;
    int bestWeight = 0;
    for (PartnRec** link = &candidates; *link; link = &(*link)->next)
        if ((*link)->weight >= bestWeight) {
            bestWeight = (*link)->weight;
            // Keeping the address of the link rather than the record lets the chosen one be cut
            // out without a pointer to its predecessor, also at the head.
            best = link;
        }
    if (!best) return nullptr;
    PartnRec* chosen = *best;
    *best = chosen->next;
    chosen->next = nullptr;
    --candidateCount;
    return chosen;
}

CountedList PARTITION::ByCommonCountDown(const PartnRec* p) {
    CountedList keys, labs, order;
    for (int l = 1; l <= LabCount; ++l) keys.Append(p->common[static_cast<size_t>(l)]), labs.Append(l);
    SortPair(keys, labs);
    // The sort runs upwards, so reading it backwards puts the LAB with most shared inputs first.
    // Counts of 3, 8 and 5 for LABs 1 to 3 give the order 2, 3, 1.
    for (int k = labs.Count(); k >= 1; --k) order.Append(labs[k]);
    return order;
}

// Gives the chain to the first LAB in the list that can hold it. On failure nothing has changed
// and the chain is still floating.
bool PARTITION::OfferToLabs(SignalRec* chain, const CountedList& labs) {
    for (int k = 1; k <= labs.Count(); ++k) {
        int l = labs[k];
        if (LabFails(l, chain)) continue;
        // The chain leaves the float list before the LAB takes it, so it does not stand in both.
        // The LAB's information is then updated for the next trial.
        RemoveFloatPtr(chain->signal->GetName());
        Lab(l)->AddSignal(chain, 1);
        Lab(l)->UpdateInformationBLK(0);
        return true;
    }
    return false;
}

void PARTITION::SeedEmptyLABs() {
    MESSAGE::Trace("PARTITION::SeedEmptyLABs");
    MESSAGE::Message(MSG_INFORMATION, 22);
    ExamineOutputs();
    CountedList empty = CalculateWeights_EmptyLAB();
    while (candidates && !empty.Empty()) {
        bool placed = false;
        // Works down the weights until some output fits an empty LAB. Those that fail lose their
        // candidate record but stay on the float list for the later assignment passes.
        while (!placed) {
            PartnRec* p = ExtractHighestWeight();
            if (!p) {
                DeleteCandidates();
                return;
            }
            SignalRec* chain = p->signal;
            // The record can go before the trial because only the chain pointer, copied above, is
            // needed from here on.
            delete p;
            placed = OfferToLabs(chain, empty);
        }
        // The new seed changes both the shared counts and the number of used LABs, so all weights
        // are calculated again before the next choice.
        CalculateUnionWithLABs();
        empty = CalculateWeights_EmptyLAB();
    }
    DeleteCandidates();
}

// Chooses and places by shared inputs: the output with most in common with a LAB goes first, to
// that LAB if it fits.
void PARTITION::AssignFloatEqnsToLABs(int keepConstants, int report) {
    MESSAGE::Trace("PARTITION::AssignFloatEqnsToLABs");
    AssignOutputs(keepConstants, report, false);
}

// Chooses and places by cost instead: the output that brings the fewest new inputs to a LAB goes
// first.
void PARTITION::AssignFloatEqnsToLABs_2(int keepConstants, int report) {
    MESSAGE::Trace("PARTITION::AssignFloatEqnsToLABs_2");
    AssignOutputs(keepConstants, report, true);
}

// Common loop of both assignment passes. Every candidate gets one turn and is then dropped, so the
// loop ends even when nothing fits.
void PARTITION::AssignOutputs(int keepConstants, int report, bool byNewInputs) {
    for (int l = 1; l <= LabCount; ++l) Lab(l)->UpdateInformationBLK(0);
    FormOutputList();
    if (!candidates) return;
    if (report) MESSAGE::Message(MSG_INFORMATION, 23);
    GenerateOutputSeeds();
    while (candidates) {
        CalculateUnionWithLABs();
        if (byNewInputs)
            CalculateWeights_NewIp();
        else
            CalculateWeights_MatchLAB();
        PartnRec* p = ExtractHighestWeight();
        if (!p) break;
        // An output that reads no inputs needs no LAB chosen by shared inputs, so unless
        // keepConstants is set it moves to the front of ConstantOutputs. Under the new-input rule
        // its weight is positive as soon as there is a LAB, so there it is offered like the
        // others.
        if (p->weight == 0 && !keepConstants && p->seed.Empty()) {
            SignalRec* chain = RemoveFloatPtr(p->signal->signal->GetName());
            if (chain) {
                auto* f = new FloatRec;
                f->head = chain;
                f->next = ConstantOutputs;
                ConstantOutputs = f;
            }
        } else if (byNewInputs) {
            // The LABs to which the output brings the fewest new inputs first.
            CountedList keys, labs;
            // A seed of 9 sharing 2, 6 and 4 inputs with LABs 1 to 3 gives the keys 7, 3 and 5,
            // and so the order 2, 3, 1.
            for (int l = 1; l <= LabCount; ++l)
                keys.Append(p->seed.Count() - p->common[static_cast<size_t>(l)]), labs.Append(l);
            SortPair(keys, labs);
            OfferToLabs(p->signal, labs);
        } else {
            OfferToLabs(p->signal, ByCommonCountDown(p));
        }
        delete p;
    }
    DeleteCandidates();
}

void PARTITION::AssignDisjointEqns(int pinsOnly) {
    MESSAGE::Trace("PARTITION::AssignDisjointEqns");
    // The helpers work on FloatList, so the disjoint list takes its place for the duration. The
    // real list must be put back on every way out, which is why the loop ends with a break and not
    // a return.
    FloatRec* real = FloatList;
    FloatList = DisjointOutputs;
    SortFloat();
    for (int l = 1; l <= LabCount; ++l) Lab(l)->UpdateInformationBLK(0);
    FormOutputList();
    if (candidates) GenerateOutputSeeds();
    while (candidates) {
        CalculateUnionWithLABs();
        CalculateWeights_MatchLAB();
        PartnRec* p = ExtractHighestWeight();
        if (!p) break;
        const CountedList* ptids = PtidsOfOutput(SignalRec::GetLogicOB(p->signal));
        // Only large outputs, with 12 or more product terms, are placed in this pass, and with
        // pinsOnly only those on pins. The others remain in the disjoint list.
        if (ptids && ptids->Count() >= 12 && (!pinsOnly || isPIN(p->signal->signal) == 1)) {
            OfferToLabs(p->signal, ByCommonCountDown(p));
        }
        delete p;
    }
    DeleteCandidates();
    // Whatever was not placed is still on the swapped list and becomes the new DisjointOutputs.
    DisjointOutputs = FloatList;
    FloatList = real;
}

void PARTITION::AssignFloatInputsToLABs() {
    MESSAGE::Trace("PARTITION::AssignFloatInputsToLABs");
    FormInputList();
    if (!candidates) return;
    MESSAGE::Message(MSG_INFORMATION, 28);
    std::vector<int> freePins(static_cast<size_t>(LabCount + 1), 0);
    int total = 0;
    for (int l = 1; l <= LabCount; ++l) {
        Lab(l)->LAB_OutOfBounds(0, nullptr, 0);
        // Free pins are the LAB's I/O macrocells less the pins it uses, for example 12 - 9 = 3.
        freePins[static_cast<size_t>(l)] = LabLimits[static_cast<size_t>(l)]->ioMacrocells - Lab(l)->PinCt;
        total += freePins[static_cast<size_t>(l)];
    }
    for (PartnRec* p = candidates; p && total != 0; p = p->next) {
        CountedList keys, labs;
        for (int l = 1; l <= LabCount; ++l) keys.Append(freePins[static_cast<size_t>(l)]), labs.Append(l);
        SortPair(keys, labs);
        // The sort leaves the LAB with most free pins at the end, so inputs spread evenly: with 5
        // and 3 free, the first two go to the first LAB. If even this LAB has none, no other has,
        // and the loop stops.
        int l = labs[labs.Count()];
        if (freePins[static_cast<size_t>(l)] < 1) break;
        RemoveFloatPtr(p->signal->signal->GetName());
        Lab(l)->AddSignal(p->signal, 1);
        // Entering the input in the LAB's Seed lets outputs weighed later see it as already
        // present there.
        Lab(l)->Seed.AddUnique(SignalRec::GetPinILB(p->signal));
        --freePins[static_cast<size_t>(l)];
        --total;
    }
    DeleteCandidates();
}

// Moves the outputs clocked by this signal to SpecialClockOutputs and returns how many LABs should
// take the clock active high.
int PARTITION::ExtractCLK(int clock) {
    MESSAGE::Trace("PARTITN::ExtractCLK");
    int pos = 0, neg = 0;
    Extract(SpecialClockOutputs, [&](SignalRec* c) {
        SignalRec* out = GetOutputSRP(c);
        if (!out || !out->FRptr) return false;
        // The edge the register takes (the function's polarity and a latch
        // enable count, as in the blocks' clock polarities), not only the
        // literal's sign.
        int sense = BLK_DATA::GetClockInput(c, REC_OUTPUT_EQUATION);
        // The sign of the sense is the edge, its size the clock's number. Both edges are
        // extracted, but they are counted separately.
        if (std::abs(sense) != clock) return false;
        (sense > 0 ? pos : neg) += 1;
        return true;
    });
    // Scales the ratio of positive to negative outputs to the number of LABs in whole numbers.
    // With 3 positive, 5 negative and 8 LABs: 300 / 6 = 50, 50 * 8 / 100 = 4, plus 1 gives 5. The
    // 1 added to neg avoids a division by zero, and the last one makes the quota at least 1. The
    // result can exceed LabCount when positive outputs prevail.
    return ((pos * 100) / (neg + 1) * LabCount) / 100 + 1;
}

void PARTITION::ProcessSpecialClock(int clock) {
    MESSAGE::Trace("PARTITION::ProcessSpecialClock");
    const char* name = ILBList->GetSignalName(clock);
    int pin = GetPinPos(ILBList, clock);
    // A clock without a pin is offered the first free output clock pin. Only that one is tried,
    // whether or not the signal can be fixed there.
    if (pin == 0 && name) {
        for (int k = 1; k <= OutputClockPins.Count(); ++k) {
            int p = OutputClockPins[k];
            if (p <= 0 || static_cast<size_t>(p) >= PinNodeSRP.size() || PinNodeSRP[static_cast<size_t>(p)]) continue;
            SignalRec* chain = FindFloatRec(name, nullptr);
            if (!chain) break;
            if (FixSignalAt(chain, p)) pin = p;
            break;
        }
    }
    int quota = ExtractCLK(clock);
    // The pin's position in the first LAB's clock pins indexes clockPolarity in every LAB, so all
    // LABs must list their clock pins in the same order.
    int k = LabCount >= 1 ? LabLimits[1]->clockPins.Find(pin) : 0;
    if (k == 0) {
        MESSAGE::Message(MSG_INTERNAL_ERROR, 0, "PARTITION::ProcessSpecialClock1");
    } else {
        // LABs that already take this clock active high count towards the quota, so only the
        // remainder is handed out below.
        for (int l = 1; l <= LabCount; ++l)
            if (static_cast<size_t>(k) < Lab(l)->clockPolarity.size() &&
                Lab(l)->clockPolarity[static_cast<size_t>(k)] == CLOCK_AH)
                --quota;
        for (int l = 1; l <= LabCount; ++l) {
            if (static_cast<size_t>(k) >= Lab(l)->clockPolarity.size()) continue;
            // A reference, so the choice is written into the LAB itself. Polarities already set
            // are kept; unused ones become active high until the quota runs out and active low
            // after that.
            int& state = Lab(l)->clockPolarity[static_cast<size_t>(k)];
            if (state != CLOCK_UNUSED) continue;
            if (quota >= 1) {
                state = CLOCK_AH;
                --quota;
            } else {
                state = CLOCK_AL;
            }
        }
    }
    // The polarities are set by now, so the assignment can match outputs to them. The swap happens
    // after an internal error too; otherwise the extracted outputs would be stranded in the side
    // list.
    FloatRec* real = FloatList;
    FloatList = SpecialClockOutputs;
    SpecialClockOutputs = nullptr;
    SortFloat();
    AssignFloatEqnsToLABs(0, 1);
    FloatRec* left = FloatList;
    FloatList = real;
    // Outputs that found no LAB go back to the real float list and compete in the general passes.
    MergeFloatList(left);
}

void PARTITION::PrefitSpecialClocks() {
    MESSAGE::Trace("PARTITION::PrefitSpecialClocks");
    CountedList clocks;
    // A clock needs this treatment when it occurs with both signs. The literals 3, -5, 5, -3 give
    // the clocks 3 and 5, which are then processed from the last to the first.
    for (int i = 1; i <= ClockLiterals.Count(); ++i)
        for (int j = i + 1; j <= ClockLiterals.Count(); ++j)
            if (ClockLiterals[j] == -ClockLiterals[i]) clocks.AddUnique(std::abs(ClockLiterals[i]));
    for (int k = clocks.Count(); k >= 1; --k) ProcessSpecialClock(clocks[k]);
}

// Builds the name shown in the report and returns it in a new[] buffer that the caller must
// release with delete[]. Without a record the pin list supplies the signal; if that has none
// either, the result is null.
char* GetReportFileSignalName(SignalRec* record, int number) {
    Signal* signal = record ? record->signal : PinNodeList ? PinNodeList->GetSignal(number) : nullptr;
    if (!signal) return nullptr;
    std::string name = signal->GetName(), shown;
    if (!name.empty() && name[0] == '>') {
        shown = name;
    } else if (number > PinCount || isPIN(signal) != 1) {
        // Parentheses mark a signal that is not on a pin, either by its number or by its own pin
        // state.
        shown = "(" + name + ")";
    } else {
        shown = name;
        // The list keeps its own reading position, so it is rewound before each search. It holds
        // names in pairs, pin first and merged node second: with the pair OUT, N1 the pin OUT is
        // shown as (N1)OUT.
        MergedNamePairs->ResetStringListPtr();
        for (const char* a = MergedNamePairs->GetNext(); a; a = MergedNamePairs->GetNext()) {
            const char* b = MergedNamePairs->GetNext();
            if (!b) break;
            if (SameSignalName(a, name.c_str())) {
                shown = "(" + std::string(b) + ")" + name;
                break;
            }
        }
    }
    char* result = new char[shown.size() + 1];
    std::copy(shown.begin(), shown.end(), result);
    result[shown.size()] = '\0';
    return result;
}

int GetAssociatedNode_IO(int number) {
    for (int l = 1; l <= LabCount; ++l) {
        const BLK_LIMITS* lim = LabLimits[static_cast<size_t>(l)];
        // fb2IO and nodeIO are parallel lists, so the position found in one selects the node in
        // the other. A position beyond the end of nodeIO gives 0, meaning no node; a number that
        // no LAB lists is reported as an internal error.
        int k = lim->fb2IO.Find(number);
        if (k) return k <= lim->nodeIO.Count() ? lim->nodeIO[k] : 0;
    }
    MESSAGE::Message(MSG_INTERNAL_ERROR, 0, "GetAssociatedNode_IO");
    return 0;
}
