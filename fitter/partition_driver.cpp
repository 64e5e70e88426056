// The partitioner's driver: the checks of the preplaced LABs and of the
// design's size, then the passes in order.
#include <string>
#include <vector>

#include "fitter/partition.h"
#include "fitter/prep.h"
#include "fitter/pt_allocate.h"
#include "fitter/rules_file.h"
#include "fitter/setup.h"
#include "plamodel/design_tables.h"
#include "plamodel/equation.h"
#include "plamodel/groups.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/signal_list.h"

namespace {

const int GroupAparDc = 16;  // the group kind "APAR=DC "

BLK_DATA* Lab(int lab) { return LabData[static_cast<size_t>(lab)]; }

void Report(const char* text) { MESSAGE::Message(MSG_REPORT, 0, text, "", ""); }

bool OptInterconnect() {
    for (const std::string& text : CommandTable)
        if (text == "OPT_INTERCONNECT") return true;
    return false;
}

// Nulling the caller's pointer once its records are back on the float list keeps them from being
// merged twice and lets a later test of the pointer find it empty.
void MergeSide(FloatRec*& side) {
    MergeFloatList(side);
    side = nullptr;
}

}  // namespace

// Repeats the product-term trial of a LAB until it succeeds, sending the outputs that found no
// place back to the float list after each failure. The result is 1 even then, so callers follow
// with an assignment pass for what was sent back.
int PARTITION::EnsureSolutionForPTM() {
    MESSAGE::Trace("PARTITION::EnsureSolutionForPTM");
    if (!CheckAllocator) return 1;
    for (int l = 1; l <= LabCount; ++l) {
        for (;;) {
            if (CheckAllocator->CheckPTM(l, nullptr)) break;
            std::vector<std::string> names;
            for (const OP_DATA& d : CheckAllocator->datain)
                if (d.placed == 0 && d.outputRec && d.outputRec->signal)
                    names.push_back(d.outputRec->signal->GetName());
            int removed = 0;
            for (const std::string& name : names)
                if (SignalRec* chain = Lab(l)->RemoveSignal(name.c_str())) {
                    SignalRec::AddFloatRec(chain);
                    ++removed;
                }
            // A further round starts only after a signal has left the LAB, so the loop ends. When
            // nothing could be removed, the LAB is left as it stands.
            if (removed == 0) break;
        }
    }
    return 1;
}

// The threshold itself counts: with 36, a LAB whose Seed holds 36 inputs is enough for 1, while 35
// is not. With fewer than 8 LABs the answer is 0 whatever the demand.
int PARTITION::HeavyRouting(int threshold) {
    if (LabCount < 8) return 0;
    for (int l = 1; l <= LabCount; ++l)
        if (Lab(l)->Seed.Count() >= threshold) return 1;
    return 0;
}

// Makes room for one floating pin output by moving a non-pin output from a LAB that is out of
// macrocells but not of pins into a LAB with the opposite shortage. It returns 1 after a single
// exchange, because both lists are then out of date; the driver calls it again until it returns 0.
int PARTITION::SwitchLabsForNODEandPIN() {
    MESSAGE::Trace("PARTITION::SwitchLabsForNODEandPIN");
    SignalRec* f = nullptr;
    for (FloatRec* r = FloatList; r && !f; r = r->next)
        if (GetOutputSRP(r->head) && isPIN(r->head->signal) == 1) f = r->head;
    if (!f) return 0;
    CountedList pinFull, cellFull;
    for (int l = 1; l <= LabCount; ++l) {
        BLK_DATA* d = Lab(l);
        d->infoCurrent = 0;
        d->UpdateInformationBLK(0);
        const BLK_LIMITS* lim = LabLimits[static_cast<size_t>(l)];
        int cells = lim->macrocellPositions.Count();
        // With 16 macrocell positions and an ioMacrocells limit of 8, a LAB with 8 pins and 12
        // outputs goes into pinFull, one with 5 pins and 16 outputs into cellFull, and one with 8
        // and 16 into neither.
        if (d->PinCt == lim->ioMacrocells && d->OutputSignals.Count() < cells) pinFull.Append(l);
        if (d->OutputSignals.Count() == cells && d->PinCt < lim->ioMacrocells) cellFull.Append(l);
    }
    if (pinFull.Empty() || cellFull.Empty()) return 0;
    for (int n = 1; n <= cellFull.Count(); ++n) {
        int nl = cellFull[n];
        // The heads are copied because RemoveSignal below changes the list being walked.
        std::vector<SignalRec*> signals;
        for (FloatRec* r = Lab(nl)->AssignedSignals; r; r = r->next) signals.push_back(r->head);
        for (SignalRec* x : signals) {
            if (!GetOutputSRP(x) || isPIN(x->signal) == 1) continue;
            int ml = 0;
            for (int m = 1; m <= pinFull.Count() && !ml; ++m)
                if (!LabFails(pinFull[m], x)) ml = pinFull[m];
            if (!ml) continue;
            std::string xName = x->signal->GetName();
            SignalRec* xc = Lab(nl)->RemoveSignal(xName.c_str());
            // This test has to wait until x has left, since the LAB had no free macrocell before.
            // If f is refused, x returns and the next signal is tried.
            if (LabFails(nl, f)) {
                Lab(nl)->AddSignal(xc, 1);
                continue;
            }
            RemoveFloatPtr(f->signal->GetName());
            Lab(nl)->AddSignal(f, 1);
            Lab(ml)->AddSignal(xc, 1);
            return 1;
        }
    }
    return 0;
}

// Offers the floating signals to the LABs in number order and takes the first LAB that can hold
// one, without weighing interconnect. FailPartitionDebug turns on reporting in the tests, but only
// in the call that also takes signals without an output.
void PARTITION::LookForABetterWay(int outputsOnly) {
    MESSAGE::Trace("PARTITION::LookForABetterWay");
    bool reporting = false;
    for (SignalRec* head : FloatHeads()) {
        if (!StillFloating(head)) continue;
        if (outputsOnly && !GetOutputSRP(head)) continue;
        if (!outputsOnly && FailPartitionDebug) reporting = true;
        for (int l = 1; l <= LabCount; ++l) {
            if (Lab(l)->LAB_OutOfBounds(reporting ? 1 : 0, head, 0)) continue;
            RemoveFloatPtr(head->signal->GetName());
            Lab(l)->AddSignal(head, 1);
            break;
        }
    }
}

// Collects LABs whose AP and AR bank equations agree. Say LAB 1 has neither equation, LABs 2 and 3
// share one and LAB 4 has another: the first round passes over 1 and groups 2 with 3, the second
// finds 4 alone and leaves it, and the third finds no reference and ends the loop.
void PARTITION::CompactAPARGroups() {
    MESSAGE::Trace("PARTITION::CompactAPARGroups");
    if (APARCombinations < 2) return;
    MESSAGE::Message(MSG_INFORMATION, 43);
    std::vector<int> visited(static_cast<size_t>(LabCount + 1), 0);
    for (int l = 1; l <= LabCount; ++l) Lab(l)->UpdateInformationBLK(0);
    for (;;) {
        CountedList group;
        int ref = 0;
        for (int l = 1; l <= LabCount; ++l) {
            if (visited[static_cast<size_t>(l)]) continue;
            const BLK_LIMITS* lim = LabLimits[static_cast<size_t>(l)];
            Equation* ap = BankEquations[lim->apBank];
            Equation* ar = BankEquations[lim->arBank];
            if (!ref) {
                visited[static_cast<size_t>(l)] = 1;
                if (ap || ar) {
                    ref = l;
                    group.Append(l);
                }
                continue;
            }
            const BLK_LIMITS* rl = LabLimits[static_cast<size_t>(ref)];
            Equation* rap = BankEquations[rl->apBank];
            Equation* rar = BankEquations[rl->arBank];
            bool apSame = (!ap && !rap) || (ap && rap && CheckEqualEquations(ap, rap));
            bool arSame = (!ar && !rar) || (ar && rar && CheckEqualEquations(ar, rar));
            if (apSame && arSame) {
                group.Append(l);
                visited[static_cast<size_t>(l)] = 1;
            }
        }
        if (group.Empty()) break;
        if (group.Count() >= 2) CompactAPAR_LABs(group);
    }
    Report("\n");
}

void PARTITION::CompactAPAR_LABs(const CountedList& group) {
    MESSAGE::Trace("PARTITION::CompactAPAR_LABs");
    std::string start = MESSAGE::GetTime();
    auto qualifying = [](int l) {
        CountedList outs;
        BLK_DATA* d = Lab(l);
        d->UpdateInformationBLK(0);
        for (int k = 1; k <= d->OutputSignals.Count(); ++k) {
            int o = d->OutputSignals[k];
            const char* name = OBList->GetSignalName(o);
            if (OBList->GetSignalType(o) == LT_COMB) continue;
            if (name && DesignGroups && DesignGroups->SignalInGroup(name, GroupAparDc)) continue;
            outs.Append(o);
        }
        return outs;
    };
    // Per LAB its qualifying outputs, 17 for a locked LAB: neither source nor target.
    CountedList counts, labs;
    for (int k = 1; k <= group.Count(); ++k) {
        int l = group[k];
        counts.Append(Lab(l)->LockedSignals.Empty() ? qualifying(l).Count() : 17);
        labs.Append(l);
    }
    // The sort puts locked LABs, with their 17, at the end. With counts 2, 5 and 17, the LAB with
    // 2 outputs is the first source, the locked LAB is passed over as a target, and the LAB with 5
    // is offered the outputs.
    SortIntListPair(counts.data(), labs.data());
    marks_ = 0;
    int n = labs.Count();
    for (int s = 1; s < n && counts[s] <= 16; ++s) {
        int source = labs[s];
        CountedList outs = qualifying(source), terms;
        for (int k = 1; k <= outs.Count(); ++k) {
            Equation* e = OBEquations->GetEquation(outs[k]);
            terms.Append(e ? e->GetPTcount() : 0);
        }
        SortIntListPair(terms.data(), outs.data());
        for (int k = 1; k <= outs.Count(); ++k) {
            for (int t = n; t > s; --t) {
                if (counts[t] > 16) continue;
                int target = labs[t];
                const char* name = OBList->GetSignalName(outs[k]);
                if (!name) break;
                Mark(".", marks_);
                SignalRec* chain = Lab(source)->RemoveSignal(name);
                if (!chain) break;
                Lab(target)->AddSignal(chain, 0);
                // The target is tested with the output already in place, so a refusal has to be
                // undone before the next target is tried.
                if (!LabFails(target)) {
                    Report("+");
                    counts.At(t) += 1;
                    counts.At(s) -= 1;
                    break;
                }
                Lab(target)->RemoveSignal(name);
                Lab(source)->AddSignal(chain, 0);
            }
        }
    }
    Report("*");
    Report("Start=");
    Report(start.c_str());
    Report("  End=");
    Report(MESSAGE::GetTime());
    Report("\n");
}

// Records may remain on DisjointOutputs and NodeSignals afterwards. The caller has to merge both
// back, or the passes over the float list do not see them.
void PARTITION::AssignDisjointAndNodes(int buried) {
    ExtractDISJOINT();
    if (buried) {
        ExtractNODE();
        AssignDisjointEqns(1);
        AssignFloatEqnsToLABs(0, 1);
    }
    AssignDisjointEqns(0);
}

int PARTITION::DivideFloatLogic() {
    MESSAGE::Trace("PARTITION::DivideFloatLogic");
    SortFloat();
    bool optimize = OptInterconnect();
    MESSAGE::Message(MSG_INFORMATION, 18);
    for (int l = 1; l <= LabCount; ++l)
        if (Lab(l)->UpdateInformationBLK(0) != 0) Lab(l)->SetupBANKs(-1);
    int buried = 0;
    for (int l = 1; l <= LabCount; ++l) {
        buried += LabLimits[static_cast<size_t>(l)]->buriedMacrocells;
        if (Lab(l)->LAB_OutOfBounds(0, nullptr, 0)) return -1;
    }
    CountMacrocells();
    // The capacity errors are collected, so one run reports them all before returning. For product
    // terms, 4 LABs give room for 320: a LastPTID of 319 passes, 320 is an error.
    if (outputPinSignals > ioPins) MESSAGE::Message(MSG_ERROR, 81);
    if (macrocellsUsed > macrocellsAvailable) MESSAGE::Message(MSG_ERROR, 82);
    if (LastPTID + 1 > 80 * LabCount) MESSAGE::Message(MSG_ERROR, 89);
    if (OutputClockPins.Count() < clockSignals.Count()) MESSAGE::Message(MSG_ERROR, 25);
    if (MESSAGE::ErrorCount(-1) != 0) {
        DbgSignalStats();
        return -1;
    }
    SortFloat();
    PrefitSpecialClocks();
    if (buried) ExtractIREG();
    // Stays 0 through the constructive and collapse passes and becomes 1 before the last swap
    // pass, unless FitDebugLevel is 3.
    UseAllOEBanks = 0;
    SeedEmptyLABs();
    ExtractCOMB();
    AssignDisjointAndNodes(buried);
    MergeSide(DisjointOutputs);
    MergeSide(NodeSignals);
    SortFloat();
    if (UnplacedOutputs(0)) AssignFloatEqnsToLABs(0, 1);
    if (APARCombinations > 1 && UnplacedOutputs(0)) {
        CompactAPARGroups();
        AssignFloatEqnsToLABs(0, 1);
    }
    for (int l = 1; l <= LabCount; ++l) Lab(l)->apLocked = Lab(l)->arLocked = 0;
    // Starting from MaxPinNode lets the first round run. With 6 outputs unplaced, then 4, then 4
    // again, the loop ends after its second round.
    int previous = MaxPinNode, current = CountOfUnplacedOutputs();
    while (current < previous) {
        previous = current;
        CollapseInterconnect();
        EnsureSolutionForPTM();
        if (UnplacedOutputs(0)) AssignFloatEqnsToLABs_2(0, 1);
        current = CountOfUnplacedOutputs();
    }
    if (UnplacedOutputs(0) || optimize || HeavyRouting(36)) {
        while (SwitchLabsForNODEandPIN()) {}
        AssignFloatEqnsToLABs_2(0, 1);
        previous = MaxPinNode;
        current = CountOfUnplacedOutputs();
        // Nothing unplaced means no round here; a design let in by optimize or HeavyRouting alone
        // gets its swap pass at the second such test below.
        while (current != 0 && current < previous) {
            ReduceBySwoppingSignals();
            EnsureSolutionForPTM();
            AssignFloatEqnsToLABs_2(0, 1);
            previous = current;
            current = CountOfUnplacedOutputs();
        }
    }
    if (CombinatorialOutputs) {
        MergeSide(CombinatorialOutputs);
        AssignDisjointAndNodes(buried);
        AssignFloatEqnsToLABs(0, 1);
        MergeSide(DisjointOutputs);
        MergeSide(NodeSignals);
        AssignFloatEqnsToLABs_2(0, 1);
    }
    while (SwitchLabsForNODEandPIN()) {}
    AssignFloatEqnsToLABs_2(0, 1);
    if (FitDebugLevel != 3) UseAllOEBanks = 1;
    if (UnplacedOutputs(0) || optimize || HeavyRouting(36)) {
        ReduceBySwoppingSignals();
        EnsureSolutionForPTM();
    }
    if (UnplacedOutputs(0)) AssignFloatEqnsToLABs_2(1, 1);
    if (ConstantOutputs) {
        MergeSide(ConstantOutputs);
        AssignFloatEqnsToLABs_2(1, 1);
    }
    if (UnplacedOutputs(0)) LookForABetterWay(1);
    if (UnplacedOutputs(0)) {
        previous = CountOfUnplacedOutputs();
        for (;;) {
            int evicted = 0;
            CompactMCELLs();
            AssignFloatEqnsToLABs_2(1, 1);
            if (UnplacedOutputs(0)) {
                CompactMCELLsBySwopping();
                AssignFloatEqnsToLABs_2(1, 1);
            }
            if (UnplacedOutputs(0)) {
                evicted = ReduceExternalsRequireOnFloatList();
                AssignFloatEqnsToLABs_2(1, 1);
                ReduceInterconnectinLabsWithFreeMCELLsBySwopping();
            }
            current = CountOfUnplacedOutputs();
            // A round that placed an output by eviction earns another one even if the count has
            // not fallen. With 3 unplaced before and after and evicted 0, the loop ends.
            if (!(current < previous || evicted == 1)) break;
            previous = current;
        }
    }
    AssignFloatInputsToLABs();
    if (UnplacedOutputs(0)) LookForABetterWay(0);
    if (MESSAGE::ErrorCount(-1) == 0) {
        MESSAGE::Message(MSG_SUMMARY, 0);
        MESSAGE::Message(MSG_REPORT, 5, "", "");
        MESSAGE::EndSection();
    }
    // The result says that partitioning ran, not that every output found a LAB.
    return 0;
}
