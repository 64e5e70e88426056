// Routing rework: when a LAB's interconnect cannot be routed, the one signal
// that failed moves to another macrocell of its LAB (an output) or another
// pin (an input) that a free multiplexer of the failing LAB can reach. The
// history of reworked sources and positions keeps a source from being moved
// back and forth: every accepted rework adds a new source or a new position
// to it, so the reworks of one routing pass come to an end.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "fitter/blk_data.h"
#include "fitter/labfit.h"
#include "fitter/pt_allocate.h"
#include "fitter/route.h"
#include "fitter/rules_file.h"
#include "fitter/setup.h"
#include "plamodel/algebra.h"
#include "plamodel/design_tables.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/plcxref.h"
#include "plamodel/signal_list.h"
#include "plamodel/str_list.h"

namespace {

// Moves one signal whose interconnect input could not be routed and reports where it went.
// ReworkRouting looks up the failed input and hands it to ReworkOutput, to ReworkInput for a plain
// input on a LAB's macrocell, or to ReworkDedicatedInput for one outside the LABs; each returns
// the new position, or 0 when nothing moved. Their candidates rest on ReachablePositions, which
// reads the matching left in the failing LAB's ROUTE, so that result must still stand when a
// rework starts. A move has to keep the names in PinNodeList, the chains in PinNodeSRP and the
// LABs' signal lists in step.
BLK_DATA* Lab(int lab) { return LabData[static_cast<size_t>(lab)]; }
const BLK_LIMITS* Limits(int lab) { return LabLimits[static_cast<size_t>(lab)]; }

// Refuses 0, the result of a failed name search, as well as positions past the table; SrpAt
// indexes without a check of its own.
bool ValidSlot(int position) { return position > 0 && position < static_cast<int>(PinNodeSRP.size()); }

// Returns a reference so that callers can swap or clear the slot itself.
SignalRec*& SrpAt(int position) { return PinNodeSRP[static_cast<size_t>(position)]; }

const char* NameOf(const SignalRec* chain) { return chain && chain->signal ? chain->signal->GetName() : ""; }

// True for a chain with neither an output record nor an input register record.
bool PureInput(SignalRec* chain) { return !GetOutputSRP(chain) && !GetIregSRP(chain); }

// The first letter of the position's type word, or 0 without a list or word, which matches no case
// in ReworkDedicatedInput.
char PinTypeOf(int position) {
    const char* word = PinTypeList ? PinTypeList->GetString(position) : nullptr;
    return word ? word[0] : 0;
}

// The plain-input entry of a signal, 0 when it has none.
int PlainInput(const char* name) { return name && ILBList ? ILBList->FindSignal(name, LT_PIN) : 0; }

// A position whose signal the user fixed never moves for a rework.
bool FixedSignalAt(int position) { return PinNodeList->GetSignal(position) && UsedPinNodes.Contains(position); }

// Lab 0 stands for a position outside the LABs and is ignored, so callers can pass the result of
// FindLabOfMacrocell as it is.
void RefreshLab(int lab) {
    if (lab <= 0) return;
    Lab(lab)->infoCurrent = 0;
    Lab(lab)->UpdateInformationBLK(0);
}

// Exchanges names and chains together. Either slot may be empty, which makes the exchange a plain
// move. The LABs' signal lists are not touched; the caller must change them when the positions
// belong to different LABs.
void SwapPositions(int a, int b) {
    Signal* signalA = PinNodeList->GetSignal(a);
    PinNodeList->SetSignal(a, PinNodeList->GetSignal(b));
    PinNodeList->SetSignal(b, signalA);
    std::swap(SrpAt(a), SrpAt(b));
}

// The input at `position` was merged into the node output at `candidate`
// (the merged chain is there now): the input's name takes the candidate's
// slot, the node's name goes (the merged pair remembers it), and the old
// slot and its records, copied into the merged chain, are cleared.
void MoveMergedInput(int position, int candidate) {
    // Both pointers are read before the slots are cleared, and the node's name is deleted only
    // once its slot has been given up, so the list does not keep a pointer to it.
    Signal* input = PinNodeList->GetSignal(position);
    Signal* node = PinNodeList->GetSignal(candidate);
    PinNodeList->ClearSignal(position);
    PinNodeList->ClearSignal(candidate);
    PinNodeList->SetSignal(candidate, input);
    delete node;
    DeleteSignalChain(SrpAt(position));
    SrpAt(position) = nullptr;
}

}  // namespace

// The two lists are tested separately, not as pairs. After source 5 failed at 12 and source 9 at
// 30, source 5 is refused at 30 too, while source 7, not yet in the history, may still go to 12.
bool LABFIT::ReworkRefused(int source, int position) const {
    return reworkedSources.Contains(source) && reworkedPositions.Contains(position);
}

std::vector<int> LABFIT::ReachablePositions(int lab, int source) const {
    std::vector<int> reachable;
    const ROUTE* route = Lab(lab)->route;
    if (!route) return reachable;
    // Only multiplexers left unmatched are of use. Their edges name the sources they can select;
    // the sign of an id tells feedback from pin, and abs brings both to one position, listed once.
    for (const BASE& destination : route->destinations) {
        if (destination.match != 0) continue;
        for (const BASE* s : destination.edges) {
            if (!s) continue;
            int p = std::abs(s->id);
            if (ReworkRefused(source, p)) continue;
            if (std::find(reachable.begin(), reachable.end(), p) == reachable.end()) reachable.push_back(p);
        }
    }
    return reachable;
}

// Here index counts from 1 in the route's input list. The result is the new position, or 0 when
// the signal is fixed, carries a clock, was refused or found no place.
int LABFIT::ReworkRouting(int lab, int index) {
    MESSAGE::Trace("LABFIT::ReworkRouting");
    ROUTE* route = Lab(lab)->route;
    if (!route || index < 1 || index > route->inputList.Count()) return 0;
    int source = route->inputList[index];
    const char* found = ILBList->GetSignalName(source);
    if (!found) return 0;
    std::string name = found;
    int position = PinNodeList->FindSignal(name.c_str(), 0);
    if (!ValidSlot(position) || UsedPinNodes.Contains(position)) return 0;
    for (int k = 1; k <= stats.clockSignals.Count(); ++k)
        if (GetPinPos(ILBList, stats.clockSignals[k]) == position) return 0;
    // A second failure of the same source at the same position is final.
    if (ReworkRefused(source, position)) return 0;
    std::string shown = name + "[" + (PinXref ? PinXref->GetPlcStr(position) : std::to_string(position).c_str()) + "]";
    MESSAGE::MessageStrInt(MSG_INFORMATION, 40, shown.c_str(), lab);
    SignalRec* chain = SrpAt(position);
    // Decided before the move, since afterwards this position may hold another signal's chain.
    bool pure = PureInput(chain);
    int owner = FindLabOfMacrocell(position);
    int moved;
    if (pure && owner) {
        moved = ReworkInput(lab, name.c_str(), position, owner, source);
    } else if (pure) {
        moved = ReworkDedicatedInput(lab, name.c_str(), position, source);
    } else {
        // A signal that is not a plain input must sit on a LAB's macrocell; ReworkOutput gives up
        // on owner 0.
        if (!owner) MESSAGE::Message(MSG_INTERNAL_ERROR, 0, "LABFIT::ReworkRouting", "", "");
        moved = ReworkOutput(lab, name.c_str(), position, owner, source);
    }
    // The old position is recorded, and also when nothing moved. If source 5 goes from 12 to 14,
    // it cannot return to 12; if it stayed at 12, its next failure there is refused at once.
    reworkedSources.Append(source);
    reworkedPositions.Append(position);
    return moved;
}

// The signal stays in its owner LAB, which need not be the failing one; the owner's allocator
// decides whether an exchange of two macrocells is possible.
int LABFIT::ReworkOutput(int lab, const char* name, int position, int owner, int source) {
    MESSAGE::Trace("LABFIT::ReworkOutput");
    (void)name;
    if (owner <= 0 || !Lab(owner)->ptAllocate) return 0;
    PT_ALLOCATE* allocator = Lab(owner)->ptAllocate;
    const CountedList& cells = Limits(owner)->macrocellPositions;
    std::vector<int> candidates;
    for (int p : ReachablePositions(lab, source))
        if (cells.Contains(p) && p != position && candidates.size() < 16) candidates.push_back(p);
    // The signal the candidate's move would displace must not be one the
    // failing LAB takes through its interconnect already.
    auto takenByFailingLab = [&](int p) {
        // An empty macrocell has no name and so displaces nothing.
        const char* there = PinNodeList->GetSignalName(p);
        return there && Lab(lab)->InputUsedInLAB(there);
    };
    for (int p : candidates) {
        if (FixedSignalAt(p) || takenByFailingLab(p)) continue;
        if (allocator->Swap2SignalPlacements(position, p)) return p;
    }
    // No reachable cell was accepted, so the other cells of the owner are tried, from the last of
    // its first 16 down. A free multiplexer may not reach them, but the new place changes which
    // multiplexers can take the signal, and the next routing may shift other inputs to suit. The
    // history must be asked here, as these cells did not pass through ReachablePositions.
    for (int k = std::min(cells.Count(), 16); k >= 1; --k) {
        int p = cells[k];
        if (p == position || ReworkRefused(source, p) ||
            std::find(candidates.begin(), candidates.end(), p) != candidates.end())
            continue;
        if (FixedSignalAt(p) || takenByFailingLab(p)) continue;
        if (allocator->Swap2SignalPlacements(position, p)) return p;
    }
    return 0;
}

int LABFIT::ReworkInput(int lab, const char* name, int position, int owner, int source) {
    MESSAGE::Trace("LABFIT::ReworkInput");
    CountedList candidates, classes;
    for (int p : ReachablePositions(lab, source)) {
        // Only pins can take an input; output clock pins and pins the user fixed are left alone.
        if (p < 1 || p > PinCount || p == position || OutputClockPins.Contains(p) || FixedSignalAt(p)) continue;
        Signal* there = PinNodeList->GetSignal(p);
        SignalRec* chain = SrpAt(p);
        int cls;
        if (!there) {
            cls = 3;
        } else if (PureInput(chain)) {
            int plain = PlainInput(there->GetName());
            int labOfPin = FindLabOfMacrocell(p);
            // If the failing LAB also reads the input found there, an exchange would only pass the
            // poor place on to it.
            if (plain && Lab(lab)->Seed.Contains(plain)) continue;
            // LockedSignals holds inputs as negative numbers and outputs as positive ones, so
            // input 7 is looked up as -7.
            if (plain && labOfPin && Lab(labOfPin)->LockedSignals.Contains(-plain)) continue;
            cls = 2;
        } else if (GetOutputSRP(chain) && isPIN(there) != 1) {
            // The macrocell holds a node, so its pin can take the input if both chains merge.
            // Output pins and registered inputs fall through to the next branch and are skipped.
            cls = 0;
        } else {
            continue;
        }
        candidates.Append(p);
        classes.Append(cls);
    }
    // The lists are sorted as a pair, so classes[k] still belongs to candidates[k]. With the
    // lowest class first, the walk from the end tries empty pins (3), then exchanges with inputs
    // (2), and merges (0) last.
    ALGEBRA::SortIntListPair(classes.data(), candidates.data());
    std::string own = name;
    for (int k = candidates.Count(); k >= 1; --k) {
        int p = candidates[k];
        int other = FindLabOfMacrocell(p);
        if (classes[k] == 0) {
            if (other <= 0 || !Lab(other)->ptAllocate) continue;
            if (!Lab(other)->ptAllocate->FitInputToFixedNode(p, SrpAt(position))) continue;
            // The owner must drop the input before MoveMergedInput deletes its old records; the
            // loop removes every entry under that name.
            if (other != owner) {
                while (Lab(owner)->RemoveSignal(own.c_str())) {}
            }
            MoveMergedInput(position, p);
            RefreshLab(other);
            RefreshLab(owner);
            return p;
        }
        SignalRec* outgoing = SrpAt(position);
        SignalRec* incoming = SrpAt(p);
        std::string displaced = incoming ? NameOf(incoming) : "";
        // Within one LAB the set of signals stays the same, so no test is needed. Between LABs the
        // lists are changed on trial while the pins keep their signals, so a refusal has only the
        // lists to undo. When other is 0 the pin lies outside the LABs and only the owner's list
        // changes.
        if (other != owner) {
            // Both LABs take their new signal and must stay within bounds.
            Lab(owner)->RemoveSignal(own.c_str());
            if (incoming) Lab(owner)->AddSignal(incoming, 0);
            if (other) {
                if (incoming) Lab(other)->RemoveSignal(displaced.c_str());
                Lab(other)->AddSignal(outgoing, 0);
            }
            bool ownerOut = Lab(owner)->LAB_OutOfBounds(0, nullptr, 0) != 0;
            bool otherOut = other && Lab(other)->LAB_OutOfBounds(0, nullptr, 0) != 0;
            // Puts both lists back as they were and goes on to the next candidate.
            if (ownerOut || otherOut) {
                if (incoming) Lab(owner)->RemoveSignal(displaced.c_str());
                Lab(owner)->AddSignal(outgoing, 0);
                if (other) {
                    Lab(other)->RemoveSignal(own.c_str());
                    if (incoming) Lab(other)->AddSignal(incoming, 0);
                }
                RefreshLab(owner);
                RefreshLab(other);
                continue;
            }
        }
        SwapPositions(position, p);
        RefreshLab(owner);
        RefreshLab(other);
        return p;
    }
    return 0;
}

// The pin belongs to no LAB, so there is no owner list to correct. Unlike ReworkInput, this
// considers pins that no free multiplexer reaches, at a worse grade.
int LABFIT::ReworkDedicatedInput(int lab, const char* name, int position, int source) {
    MESSAGE::Trace("LABFIT::ReworkDedicatedInput");
    (void)name;
    if (OutputClockPins.Contains(position) || ReworkRefused(source, position)) return 0;
    std::vector<int> reachable;
    for (int p : ReachablePositions(lab, source))
        if (p >= 1 && p <= PinCount && !OutputClockPins.Contains(p)) reachable.push_back(p);
    auto isReachable = [&](int p) { return std::find(reachable.begin(), reachable.end(), p) != reachable.end(); };
    CountedList candidates, grades;
    for (int p = 1; p <= PinCount; ++p) {
        if (p == position || FixedSignalAt(p) || ReworkRefused(source, p)) continue;
        Signal* there = PinNodeList->GetSignal(p);
        bool seeded = there && PlainInput(there->GetName()) && Lab(lab)->Seed.Contains(PlainInput(there->GetName()));
        // Grade 0 drops the pin. An empty 'B' pin gets 1 when reachable and 11 when not, an empty
        // 'I' pin 2 or 12, and a merge with a node 5 or 15. Exchanges with an input get 3 or 4
        // without a reach test, provided the failing LAB does not read that input.
        int grade = 0;
        switch (PinTypeOf(p)) {
            case 'I':
                if (!there)
                    grade = isReachable(p) ? 2 : 12;
                else if (!seeded)
                    grade = 3;
                break;
            case 'B':
                if (!there) {
                    grade = isReachable(p) ? 1 : 11;
                } else {
                    bool output = OBList && OBList->FindSignal(there->GetName(), 0) != 0;
                    if (!output && !seeded)
                        grade = 4;
                    else if (output && isPIN(there) != 1)
                        grade = isReachable(p) ? 5 : 15;
                }
                break;
            default:
                break;
        }
        if (!grade) continue;
        candidates.Append(p);
        grades.Append(grade);
    }
    if (candidates.Empty()) return 0;
    ALGEBRA::SortIntListPair(grades.data(), candidates.data());
    // A merge depends on the allocator's consent, so the merges at the head of the list are tried
    // in turn until one is accepted or another grade follows.
    if (grades[1] == 5 || grades[1] == 15) {
        for (int k = 1; k <= candidates.Count(); ++k) {
            if (grades[k] != 5 && grades[k] != 15) break;
            int p = candidates[k];
            int other = FindLabOfMacrocell(p);
            if (other <= 0 || !Lab(other)->ptAllocate) continue;
            if (!Lab(other)->ptAllocate->FitInputToFixedNode(p, SrpAt(position))) continue;
            MoveMergedInput(position, p);
            RefreshLab(other);
            return p;
        }
        return 0;
    }
    int p = candidates[1];
    int other = FindLabOfMacrocell(p);
    // Copied before the exchange, because afterwards slot p answers with the moved signal's name.
    std::string displaced = PinNodeList->GetSignalName(p) ? PinNodeList->GetSignalName(p) : "";
    SwapPositions(position, p);
    if (other > 0) {
        // After the exchange SrpAt(p) is the moved input's chain. The displaced signal now sits on
        // the dedicated pin, so it leaves this LAB and joins no other.
        Lab(other)->AddSignal(SrpAt(p), 0);
        if (!displaced.empty()) Lab(other)->RemoveSignal(displaced.c_str());
        RefreshLab(other);
    }
    return p;
}
