/*
 * Places floating signals by trial and error against the device rules. One routine does the trial:
 * it snapshots the shared tables, puts the current chain at a position, evaluates the rule there
 * and either keeps the result or rolls it back. The others choose which signal and which positions
 * to offer: ordinary inputs and input registers, inputs that drive special functions, and inputs
 * that can share a macrocell with buried logic. Each caller sets the chain member before a trial.
 * After a success it must also move the signal into the pin table and take the chain off the float
 * list, because the trial itself only fills PinNodeSRP.
 */
#include "fitter/fit.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "fitter/blk_data.h"
#include "fitter/pt_allocate.h"
#include "fitter/setup.h"
#include "plamodel/design_tables.h"
#include "plamodel/equation.h"
#include "plamodel/int_list.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/signal_list.h"
#include "plamodel/str_list.h"

namespace {

const int Closed = -9999;

// What a refused trial gives back beyond the tables the rule reads: the
// functions of the chain's records (attributes rewrite and remove them),
// the product-term owners and the floating signals the rule pinned.
struct TrialRecords {
    // was, eptr and x2ptr are kept to recognise by address what the trial changed. Only copy is
    // owned here, together with its two equations.
    struct Slot {
        SignalRec* record;
        int slot;
        LogicRec* was;
        Equation* eptr;
        Equation* x2ptr;
        LogicRec* copy;
    };
    std::vector<Slot> slots;
    std::vector<SignalRec*> functionless;  // records without functions before

    explicit TrialRecords(SignalRec* chain) {
        for (SignalRec* r = chain; r; r = r->next) {
            if (!r->FRptr) {
                functionless.push_back(r);
                continue;
            }
            // Empty slots are recorded too, so that a function the trial adds to one is noticed
            // and removed on refusal.
            for (int s = 0; s < SLOT_COUNT; ++s) {
                LogicRec* l = r->FRptr->LRptr[s];
                slots.push_back({r, s, l, l ? l->eptr : nullptr, l ? l->x2ptr : nullptr, LogicRec::kopyLR(l)});
            }
        }
    }
    static void Drop(LogicRec* copy) {
        if (!copy) return;
        delete copy->eptr;
        delete copy->x2ptr;
        delete copy;
    }
    // Accepted: the copies go.
    void Keep() {
        for (Slot& s : slots) Drop(s.copy);
        slots.clear();
    }
    // Refused: a function the trial replaced, rewrote or removed comes back.
    void Restore() {
        for (Slot& s : slots) {
            LogicRec*& now = s.record->FRptr->LRptr[s.slot];
            // The slot counts as untouched when the record and both equation pointers are the ones
            // seen before the trial. The live function then stays and the copy is dropped;
            // otherwise the copy takes the slot and belongs to the record.
            bool same = now == s.was && (!now || (now->eptr == s.eptr && now->x2ptr == s.x2ptr));
            if (same) {
                Drop(s.copy);
                continue;
            }
            if (now && now != s.was) DropLogicRec(s.record->FRptr, s.slot);
            s.record->FRptr->LRptr[s.slot] = s.copy;
        }
        slots.clear();
        for (SignalRec* r : functionless) {
            delete r->FRptr;
            r->FRptr = nullptr;
        }
    }
};

}  // namespace

// The slot is emptied before FixSignalAt is asked to fill it, since the trial has already put the
// chain there. If that fails, the previous entry goes back.
void EnterPinNodeList(SignalRec* placed, int p) {
    SignalRec* held = PinNodeSRP[static_cast<size_t>(p)];
    PinNodeSRP[static_cast<size_t>(p)] = nullptr;
    if (!FixSignalAt(placed, p)) PinNodeSRP[static_cast<size_t>(p)] = held;
}

FIT::FIT() = default;
FIT::~FIT() = default;

// Clears the marks of an earlier evaluation, so that each trial starts from the same state. Input
// records are left as they are.
void FIT::InitFlags(SignalRec* c) {
    for (SignalRec* r = c; r; r = r->next) {
        if (r->type == REC_INPUT) continue;
        r->status = 0;
        if (!r->FRptr) continue;
        for (LogicRec* l : r->FRptr->LRptr)
            if (l) l->Examined = l->CheckRHS = l->CheckPol = l->CheckFB = 0;
    }
}

// The result tells three cases apart: for position 12 it is 12 when placed, 0 when refused with
// the old state back, and -12 when the rule took the chain away. After -12 the caller must not use
// the chain again.
int FIT::TryPlacement(int n) {
    MESSAGE::Trace("FIT::TryPlacement");
    if (n <= 0 || n > MaxPinNode) return 0;
    size_t at = static_cast<size_t>(n);
    if (PinNodeSRP[at] || PinNodeList->GetSignal(n)) return 0;
    PinNodeSRP[at] = chain;
    if (at >= RulePositions.size() || RulePositions[at].offset == 0) {
        PinNodeSRP[at] = nullptr;
        MESSAGE::ForceMessage(MSG_INTERNAL_ERROR, 5, "TryPlacement");
        MESSAGE::ForceMessage(MSG_REPORT, 0, "Signal ", chain && chain->signal ? chain->signal->GetName() : "", "");
        MESSAGE::ForceMessageStrInt(MSG_REPORT, 2, " trying placement #", n, "\n");
        return 0;
    }
    ReadFile::SetPosition(RulePositions[at]);
    // This snapshot holds pointers, not copies. The rollback compares them to find the entries
    // that the trial created.
    size_t feedbackCount = std::min(InputFeedback.size(), static_cast<size_t>(MaxPinNode + ExpanderMuxCount + 1));
    std::vector<FeedbackRec*> feedback(InputFeedback.begin(), InputFeedback.begin() + static_cast<long>(feedbackCount));
    if (at < InputFeedback.size() && InputFeedback[at]) {
        int from = InputFeedback[at]->signal;
        // Feedback whose source position is out of range or no longer holds a signal is stale and
        // goes before the trial. The snapshot entry is cleared as well, or it would keep a
        // dangling pointer that a new entry could happen to match.
        if (from <= 0 || from > MaxPinNode || !PinNodeList->GetSignal(from)) {
            delete InputFeedback[at];
            InputFeedback[at] = nullptr;
            if (at < feedback.size()) feedback[at] = nullptr;
        }
    }
    InitFlags(chain);
    std::vector<Equation*> banks(BankEquations, BankEquations + BankCount);
    std::vector<int> expPositive = ExpMuxPositive, expNegative = ExpMuxNegative;
    std::vector<int> owners = PtOwner;
    std::vector<SignalRec*> placed = PinNodeSRP;
    // Taken after InitFlags, so the saved copies carry cleared flags.
    TrialRecords records(chain);

    errorMark = MESSAGE::ErrorCount(-1);
    // Refusals are normal while searching, so report output is muted unless tracing is on or the
    // debug level is odd.
    bool quiet = MESSAGE::GetTraceLevel() == 0 && FitDebugLevel % 2 == 0;
    int reportWas = quiet ? MESSAGE::ToggleReportOutput(0) : -1;
    SignalRec* trialChain = chain;
    position = n;
    // The rule is evaluated again until DRC_SIGNAL returns nonzero. The chain is read from the
    // table on each pass because the rule may replace or remove it there.
    do {
        chain = PinNodeSRP[at];
    } while (DRC_SIGNAL() == 0);
    record = PinNodeSRP[at];
    bool vanished = record == nullptr;
    if (!vanished) DRC_SIGNAL_VERIFY();
    if (quiet) MESSAGE::ToggleReportOutput(reportWas);
    int reached = MESSAGE::ErrorCount(errorMark);
    // The loop overwrote the member; callers still need the chain they set.
    chain = trialChain;

    if (reached == errorMark && !vanished) {
        records.Keep();
        return n;
    }
    PinNodeSRP[at] = nullptr;
    for (int k = 0; k < BankCount; ++k) {
        // A bank equation the trial set is the trial's copy.
        if (BankEquations[k] != banks[static_cast<size_t>(k)]) delete BankEquations[k];
        BankEquations[k] = banks[static_cast<size_t>(k)];
    }
    // Only the expander mux of this pin is put back, and only where it now names n. This has to
    // come before the feedback loop below, which may delete the entry tested here.
    if (at < InputFeedback.size() && InputFeedback[at] && !ExpMuxPositive.empty()) {
        int m = at < ExpMuxOfPin.size() ? ExpMuxOfPin[at] : 0;
        if (m > 0 && static_cast<size_t>(m) < ExpMuxPositive.size() && static_cast<size_t>(m) < expPositive.size()) {
            if (ExpMuxPositive[static_cast<size_t>(m)] == n)
                ExpMuxPositive[static_cast<size_t>(m)] = expPositive[static_cast<size_t>(m)];
            if (ExpMuxNegative[static_cast<size_t>(m)] == n)
                ExpMuxNegative[static_cast<size_t>(m)] = expNegative[static_cast<size_t>(m)];
        }
    }
    for (size_t k = 0; k < feedback.size(); ++k)
        if (InputFeedback[k] && InputFeedback[k] != feedback[k]) {
            delete InputFeedback[k];
            InputFeedback[k] = nullptr;
        }
    PtOwner = owners;
    // Floating inputs that an attribute pinned during the trial float again.
    for (size_t k = 0; k < PinNodeSRP.size() && k < placed.size(); ++k) {
        // The snapshot was taken with the chain already at this position, so what is left are
        // other positions that were empty before and filled during the trial.
        if (k == at || placed[k] || !PinNodeSRP[k]) continue;
        SignalRec* moved = PinNodeSRP[k];
        PinNodeSRP[k] = nullptr;
        if (Signal* s = PinNodeList->GetSignal(static_cast<int>(k))) {
            PinNodeList->ClearSignal(static_cast<int>(k));
            (static_cast<int>(k) <= PinCount ? FloatPinList : FloatNodeList)->LinkSignal(s);
        }
        SignalRec::AddFloatRec(moved);
    }
    // When the rule removed the chain, its records are gone and Restore would write into freed
    // memory, so only the copies are released.
    if (!vanished)
        records.Restore();
    else
        records.Keep();
    return vanished ? -n : 0;
}

int FIT::FitInputSignal(SignalRec* rec) {
    MESSAGE::Trace("FIT::FitInputSignal");
    const char* name = rec->signal->GetName();
    signalName = name;
    unusedInput = false;
    bool used = false;
    // One used entry of one of these types is enough for the signal to need a pin.
    for (int type : {LT_PIN, LT_Q, LT_QI, LT_CMB}) {
        int i = ILBList->FindSignal(name, type);
        if (i && IsInputUsed(i)) {
            used = true;
            break;
        }
    }
    if (!used) {
        if (!ILBList->FindSignal(name, LT_RETIRED)) MESSAGE::Message(MSG_WARNING, 5, name, "");
        // -1 is also what a chain that vanished at position 1 returns; unusedInput tells the two
        // apart.
        unusedInput = true;
        return -1;
    }
    std::vector<int> candidates;
    // A 0 ends the list: 4, 7, 0, 9 offers 4 and 7. Only a wholly empty list falls back to the
    // pins from 1 to PinCount.
    for (int p : InputFitOrder) {
        if (p == 0) break;
        candidates.push_back(p);
    }
    if (InputFitOrder.empty())
        for (int p = 1; p <= PinCount; ++p) candidates.push_back(p);
    for (int p : candidates) {
        int r = TryPlacement(p);
        if (r > 0) {
            LogicPTList.At(p) = Closed;
            return p;
        }
        // The chain no longer exists, so no further position can be tried.
        if (r < 0) return r;
    }
    return 0;
}

void FIT::PlaceSignals(int kind, int) {
    MESSAGE::Trace("FIT::PlaceSignals");
    for (FloatRec* f = FloatList; f;) {
        chain = f->head;
        // Copied, because the chain may be gone by the time its float entry is removed.
        std::string name = chain->signal->GetName();
        int r = 0;
        unusedInput = false;
        for (SignalRec* rec = chain; rec && r == 0; rec = rec->next) {
            bool tried = false;
            if (rec->type == REC_OUTPUT_EQUATION) {
                // An output with real logic ends the walk; such a chain is not placed as an input
                // by this record.
                if (rec->FRptr && rec->FRptr->GetLogicType() != 0) break;
                tried = true;
            } else if (rec->type == REC_INPUT) {
                tried = kind == 1;
            } else if (rec->type == REC_INPUT_REGISTER) {
                tried = true;
            }
            if (!tried) continue;
            rec->status = 0;
            r = FitInputSignal(rec);
        }
        if (!FloatList) return;
        // Read after the trials, which can change the float list, and before f itself is unlinked.
        FloatRec* next = f->next;
        if (r != 0) {
            if (r > 0) EnterPinNodeList(chain, r);
            // A vanished chain went with the rule that took it; an unused
            // input's chain leaves the float list for good and nothing else
            // holds it.
            SignalRec* left = RemoveFloatPtr(name.c_str());
            if (unusedInput && left == chain) DeleteSignalChain(left);
        }
        f = next;
    }
}

void FIT::PlaceSpecialPins(int logicType, const CountedList& pins, bool inputLatchesOnly) {
    MESSAGE::Trace("FIT::PlaceSpecialPins");
    if (pins.Empty()) return;
    std::vector<std::string> names;
    for (int o = 1; o <= OBCount; ++o) {
        if (OBList->GetSignalType(o) != logicType) continue;
        if (inputLatchesOnly && !ILBList->FindSignal(OBList->GetSignalName(o), LT_QI)) continue;
        // The sign only gives the polarity of the use, so abs finds the same input for a true and
        // an inverted function.
        int input = SingleInputEquation(OBEquations->GetEquation(o));
        const char* name = input ? ILBList->GetSignalName(std::abs(input)) : nullptr;
        if (!name) continue;
        bool known = false;
        for (const std::string& n : names) known = known || SameSignalName(n.c_str(), name);
        // New names go to the front, so outputs naming a, b, a, c are served in the order c, b, a.
        if (!known) names.insert(names.begin(), name);
    }
    for (const std::string& name : names) {
        FloatRec* f = FloatList;
        for (; f; f = f->next)
            if (f->head && SameSignalName(f->head->signal->GetName(), name.c_str()) &&
                (f->head->type == REC_INPUT || f->head->type == REC_INPUT_REGISTER))
                break;
        // No floating chain headed by an input under this name: it is placed already or is driven
        // by logic.
        if (!f) continue;
        chain = f->head;
        signalName = name;
        int r = 0, p = 0;
        for (int k = 1; k <= pins.Count() && r == 0; ++k) {
            if (pins[k] <= 0) continue;
            p = pins[k];
            r = TryPlacement(p);
        }
        if (r > 0) {
            EnterPinNodeList(chain, p);
            RemoveFloatPtr(name.c_str());
            LogicPTList.At(p) = Closed;
        } else if (r < 0) {
            RemoveFloatPtr(name.c_str());
        }
    }
}

namespace {

bool OnlyInputRecords(const SignalRec* c) {
    if (!c) return false;
    for (; c; c = c->next)
        if (c->type != REC_INPUT && c->type != REC_INPUT_REGISTER) return false;
    return true;
}

// A node chain at p that can give its pin to an input.
bool BuriedCandidate(int p) {
    if (p <= 0 || static_cast<size_t>(p) >= PinNodeSRP.size()) return false;
    SignalRec* out = GetOutputSRP(PinNodeSRP[static_cast<size_t>(p)]);
    if (!out || !out->signal || isPIN(out->signal) == 1) return false;
    if (ILBList->FindSignal(out->signal->GetName(), LT_PIN)) return false;
    return !(out->FRptr && out->FRptr->LRptr[SLOT_OE]);
}

// Real copies, unlike the pointers saved in TryPlacement, because the caller deletes entries
// before the trial begins. The caller owns them and must either install or delete them.
std::vector<FeedbackRec*> CopyFeedback() {
    size_t n = std::min(InputFeedback.size(), static_cast<size_t>(MaxPinNode + ExpanderMuxCount + 1));
    std::vector<FeedbackRec*> copy(n, nullptr);
    for (size_t k = 0; k < n; ++k)
        if (InputFeedback[k]) copy[k] = new FeedbackRec(*InputFeedback[k]);
    return copy;
}

}  // namespace

void FIT::FitInputsToBuried(int lab) {
    MESSAGE::Trace("FIT::FitInputsToBuried");
    if (Fb2IoPins.Empty()) return;
    std::vector<int> candidates;
    for (int k = 1; k <= Fb2IoPins.Count(); ++k)
        if (BuriedCandidate(Fb2IoPins[k])) candidates.push_back(Fb2IoPins[k]);
    // Works from a list of heads taken beforehand and checks each again, since a merge takes
    // chains off the float list.
    for (SignalRec* head : FloatHeads()) {
        if (candidates.empty()) break;
        FloatRec* f = StillFloating(head);
        if (!f || !OnlyInputRecords(f->head)) continue;
        SignalRec* input = f->head;
        while (input->next) input = input->next;
        std::string inputName = head->signal->GetName();
        int polarity = GetPinNodePolarity(inputName.c_str());
        for (size_t c = 0; c < candidates.size(); ++c) {
            int p = candidates[c];
            SignalRec* node = PinNodeSRP[static_cast<size_t>(p)];
            std::string nodeName = node->signal->GetName();
            // The merged chain keeps a single name, that of the input, so both signals must have
            // the same polarity.
            if (GetPinNodePolarity(nodeName.c_str()) != polarity) continue;
            Signal* nodeSignal = PinNodeList->GetSignal(p);
            // TryPlacement refuses an occupied position, so the node leaves both tables first. Its
            // chain and Signal are held here for a refusal.
            PinNodeSRP[static_cast<size_t>(p)] = nullptr;
            PinNodeList->ClearSignal(p);
            std::vector<FeedbackRec*> feedback = CopyFeedback();
            for (size_t k = 0; k < feedback.size(); ++k)
                if (InputFeedback[k] && InputFeedback[k]->signal == p) {
                    delete InputFeedback[k];
                    InputFeedback[k] = nullptr;
                }
            chain = SignalRec::CombineSRP(input, node);
            // While the trial runs, both lists know the node by the input's name. The returned
            // entries record what was renamed, so a refusal can undo it.
            int* ilbEntries = SignalRec::ChangeSignalName(ILBList, ILBCount, nodeName.c_str(), inputName.c_str());
            int* obEntries = SignalRec::ChangeSignalName(OBList, OBCount, nodeName.c_str(), inputName.c_str());
            SignalRec* combined = chain;
            int r = TryPlacement(p);
            if (r <= 0) {
                // The combined chain is separate from the node's. On 0 it is still ours to delete;
                // on a negative result the rule has already taken it.
                if (r == 0) DeleteSignalChain(combined);
                SignalRec::RestoreSignalName(ILBList, ilbEntries, nodeName.c_str());
                SignalRec::RestoreSignalName(OBList, obEntries, nodeName.c_str());
                PinNodeSRP[static_cast<size_t>(p)] = node;
                PinNodeList->SetSignal(p, nodeSignal);
                // The copies replace the current entries and pass to InputFeedback, so they are
                // not deleted here.
                for (size_t k = 0; k < feedback.size(); ++k) {
                    delete InputFeedback[k];
                    InputFeedback[k] = feedback[k];
                }
                FreeIntList(ilbEntries);
                FreeIntList(obEntries);
                continue;
            }
            FreeIntList(ilbEntries);
            FreeIntList(obEntries);
            candidates.erase(candidates.begin() + static_cast<long>(c));
            if (lab > 0) {
                BLK_DATA* data = LabData[static_cast<size_t>(lab)];
                // The two old entries of the LAB become one for the merged chain, and its cached
                // information is marked out of date.
                data->AssignedSignals = RemoveFloatPtr(nodeName.c_str(), data->AssignedSignals);
                data->AssignedSignals = RemoveFloatPtr(inputName.c_str(), data->AssignedSignals);
                auto* entry = new FloatRec;
                entry->head = combined;
                entry->next = data->AssignedSignals;
                data->AssignedSignals = entry;
                data->infoCurrent = 0;
                // These records still point into the node's chain, which is deleted just below, so
                // they must move to the combined chain first.
                if (data->ptAllocate)
                    for (OP_DATA& d : data->ptAllocate->datain)
                        if (d.outputRec && d.outputRec->signal &&
                            SameSignalName(d.outputRec->signal->GetName(), nodeName.c_str()))
                            d.outputRec = combined;
            }
            DeleteSignalChain(node);
            delete nodeSignal;
            PinNodeSRP[static_cast<size_t>(p)] = nullptr;
            SignalRec::DeleteFloatRec(inputName.c_str());
            PinNodeSRP[static_cast<size_t>(p)] = combined;
            EnterPinNodeList(combined, p);
            for (FeedbackRec* copy : feedback) delete copy;
            MESSAGE::Message(MSG_INFORMATION, 7, nodeName.c_str(), inputName.c_str());
            // Names are stored in pairs, the input first and then the node.
            MergedNamePairs->AddString(inputName.c_str());
            MergedNamePairs->AddString(nodeName.c_str());
            break;
        }
    }
}
