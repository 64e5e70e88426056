// The logic blocks before partitioning: every LAB gets its working lists,
// and the signals whose LAB is decided already go into it: those the user
// asked for with a USELAB group and those the user placed on one of its
// pins or nodes. Such signals are locked there.
#include <string>

#include "fitter/pt_allocate.h"
#include "fitter/setup.h"
#include "plamodel/design_tables.h"
#include "plamodel/groups.h"
#include "plamodel/message.h"
#include "plamodel/signal_list.h"

namespace {

// Locks a signal in a LAB: its output (+number) and every input entry of
// its name (-number), in LockedSignals and, for a block half, in that
// half's list too.
void Lock(BLK_DATA* lab, SignalRec* chain, const char* name, CountedList* half) {
    // Going through AddUnique lets a signal be locked more than once, say by its group and again
    // by its fixed pin, and still leave one entry.
    auto add = [&](int v) {
        lab->LockedSignals.AddUnique(v);
        if (half) half->AddUnique(v);
    };
    // Output number 0 means the chain has no output; then only its input entries are locked.
    if (int o = SignalRec::GetLogicOB(chain)) add(o);
    // One name can own several input entries, so the scan doesn't stop at the first match. The
    // minus sign keeps the two numberings apart: output 5 is stored as 5, input 5 as -5.
    for (int i = 1; ILBList && i <= ILBCount; ++i)
        if (SameSignalName(ILBList->GetSignalName(i), name)) add(-i);
}

std::string UseLabName(int lab, int mode) {
    std::string name = std::string("USELAB_") + LabLetter(lab);
    return mode == 0 ? name : name + std::to_string(mode);
}

// The group kinds of one mode must stay consecutive by block: block 3 in mode 1 gives
// GROUP_USELAB_A1 + 2.
int UseLabKind(int lab, int mode) {
    int base = mode == 1 ? GROUP_USELAB_A1 : mode == 2 ? GROUP_USELAB_A2 : GROUP_USELAB_A;
    return base + lab - 1;
}

}  // namespace

void SETUP::InitializeLAB() {
    MESSAGE::Trace("SETUP::InitializeLAB");
    MESSAGE::Message(MSG_INFORMATION, 9);
    // Has to be taken before placement adds anything: RipoutLABs leaves the signals at these
    // positions in place and lifts the others.
    UsedPinNodes.Clear();
    for (int n = 1; PinNodeList && n <= MaxPinNode; ++n)
        if (PinNodeList->GetSignal(n)) UsedPinNodes.Append(n);
    delete CheckAllocator;
    CheckAllocator = new PT_ALLOCATE;
    int pim = LabCount >= 1 && LabLimits.size() > 1 ? LabLimits[1]->pimCount : 0;
    // The larger of twice the first block's pimCount and the number of inputs, input registers
    // included. With pimCount 36, ILBCount 50 and iregSignals 4 it is max(72, 54) = 72; inputUse
    // then gets 73 entries, and entry 0 holds the 72.
    int inputs = 2 * pim > ILBCount + iregSignals ? 2 * pim : ILBCount + iregSignals;
    for (int n = 1; n <= LabCount && n < static_cast<int>(LabData.size()); ++n) {
        BLK_DATA* d = LabData[static_cast<size_t>(n)];
        const BLK_LIMITS* l = LabLimits[static_cast<size_t>(n)];
        d->OutputSignals.Clear();
        d->Seed.Clear();
        d->inputUse.assign(static_cast<size_t>(inputs) + 1, 0);
        d->inputUse[0] = inputs;
        d->LockedSignals.Clear();
        d->lockedLow.Clear();
        d->lockedHigh.Clear();
        d->clockPolarity.assign(static_cast<size_t>(l->clockPins.Count()) + 1, CLOCK_UNUSED);
        // Banks the user's placement filled during the rule check stay.
        d->apLocked = BankEquations[l->apBank] ? 1 : 0;
        d->arLocked = BankEquations[l->arBank] ? 1 : 0;
        // The count is tested first, so oeBanks is not indexed past its end; output enables the
        // block lacks get 0.
        for (int i = 1; i <= 4; ++i) d->oeLocked[i] = i <= l->oeBanks.Count() && BankEquations[l->oeBanks[i]] ? 1 : 0;
        // Marks the block's information as out of date, so that the update below builds it from
        // the emptied lists.
        d->infoCurrent = 0;
        d->UpdateInformationBLK(0);
    }
}

// Mode 0 takes the groups for a whole block, 1 those for its low macrocells, 2 those for its high
// ones. Run it after InitializeLAB, which empties the lock lists filled here.
void SETUP::AssignGroupSignalsToLAB(int mode) {
    MESSAGE::Trace("SETUP::AssignGroupSignalsToLAB");
    if (!DesignGroups) return;
    // Groups for blocks the device doesn't have only bring a warning; with 4 blocks, numbers 5 to
    // 26 are checked.
    for (int lab = LabCount + 1; lab <= 26; ++lab)
        if (DesignGroups->FindGroup(UseLabKind(lab, mode)))
            MESSAGE::Message(MSG_WARNING, 9, UseLabName(lab, mode).c_str(), DeviceName.c_str());
    bool any = false;
    for (int lab = 1; lab <= LabCount && lab <= 26; ++lab) any = any || DesignGroups->FindGroup(UseLabKind(lab, mode));
    if (!any) return;
    MESSAGE::Message(MSG_INFORMATION, 17, mode == 1 ? "MC[0->7]" : mode == 2 ? "MC[8->15]" : "");
    for (int lab = 1; lab <= LabCount && lab <= 26; ++lab) {
        BLK_DATA* d = LabData[static_cast<size_t>(lab)];
        const BLK_LIMITS* l = LabLimits[static_cast<size_t>(lab)];
        const CountedList& allowed = mode == 1   ? l->lowMacrocells
                                     : mode == 2 ? l->highMacrocells
                                                 : l->macrocellPositions;
        CountedList* half = mode == 1 ? &d->lockedLow : mode == 2 ? &d->lockedHigh : nullptr;
        std::string groupName = UseLabName(lab, mode);
        // Walks the whole group list instead of using FindGroup, so several groups of the same
        // kind are all honoured.
        for (GroupRec* g = DesignGroups->GetNextGroup(nullptr); g; g = DesignGroups->GetNextGroup(g)) {
            if (g->kind != UseLabKind(lab, mode)) continue;
            if (!g->members) {
                MESSAGE::Message(MSG_ERROR, 74, groupName.c_str());
                continue;
            }
            for (SignalNode* m = g->members->GetNextNode(nullptr); m; m = g->members->GetNextNode(m)) {
                std::string name = g->members->GetNodeName(m);
                int p = PinNodeList ? PinNodeList->FindSignal(name.c_str(), 0) : 0;
                // Not on a pin or node yet: the chain leaves the floating signals and joins this
                // block. Only these signals count in GroupAssignedCount.
                if (!p) {
                    SignalRec* chain = RemoveFloatPtr(name.c_str());
                    d->AddSignal(chain, 1);
                    ++GroupAssignedCount;
                    Lock(d, chain, name.c_str(), half);
                } else if (allowed.Contains(p)) {
                    // Already placed at a position the group allows: the signal is locked but not
                    // added to the block here.
                    SignalRec* chain =
                        p < static_cast<int>(PinNodeSRP.size()) ? PinNodeSRP[static_cast<size_t>(p)] : nullptr;
                    Lock(d, chain, name.c_str(), half);
                } else {
                    // The user's placement wins over the group: the signal stays where it is and
                    // isn't locked here.
                    MESSAGE::Message(MSG_WARNING, 16, groupName.c_str(), name.c_str());
                }
            }
        }
    }
}

// Returns 1 when at least one block exceeds its bounds with its fixed signals, else 0.
int SETUP::AssignFixedSignalsToLAB() {
    MESSAGE::Trace("SETUP::AssignFixedSignalsToLAB");
    MESSAGE::Message(MSG_INFORMATION, 16);
    int result = 0;
    for (int lab = 1; lab <= LabCount && lab < static_cast<int>(LabData.size()); ++lab) {
        BLK_DATA* d = LabData[static_cast<size_t>(lab)];
        const BLK_LIMITS* l = LabLimits[static_cast<size_t>(lab)];
        for (int k = 1; k <= l->pinList.Count(); ++k) {
            int p = l->pinList[k];
            const char* name = PinNodeList ? PinNodeList->GetSignalName(p) : nullptr;
            if (!name) continue;
            SignalRec* chain = p < static_cast<int>(PinNodeSRP.size()) ? PinNodeSRP[static_cast<size_t>(p)] : nullptr;
            d->AddSignal(chain, 1);
            // No half is passed, so a fixed signal enters LockedSignals but neither lockedLow nor
            // lockedHigh.
            Lock(d, chain, name, nullptr);
        }
        // Tested once the block has all its fixed signals; the loop goes on after a failure, so
        // later blocks are still filled and tested.
        if (d->LAB_OutOfBounds(0, nullptr, 0)) result = 1;
    }
    return result;
}
