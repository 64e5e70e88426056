/*
 * Keeps the signals assigned to one LAB and works out from them what the LAB has to supply:
 * inputs, outputs, clock polarities, product terms and the shared equations for preset, reset and
 * output enable. Edits of the signal list clear infoCurrent, and UpdateInformationBLK then
 * rebuilds the derived data, ending with SetupBANKs. LAB_OutOfBounds compares that data, together
 * with an optional candidate signal, with the LAB's limits and returns a bit for the kind of limit
 * broken. The bank equations sit in a global array that owns them, and the global FloatList is
 * borrowed for reordering and then put back.
 */
#include "fitter/blk_data.h"

#include <cstdlib>
#include <string>

#include "fitter/pt_allocate.h"
#include "fitter/route.h"
#include "fitter/setup.h"
#include "plamodel/design_tables.h"
#include "plamodel/equation.h"
#include "plamodel/groups.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/signal_list.h"
#include "plamodel/str_list.h"

int LabCount = 0;
std::vector<BLK_DATA*> LabData;
std::vector<BLK_LIMITS*> LabLimits;
// The array owns its equations and SetBank deletes what it replaces, so an equation still held
// elsewhere must be stored as a copy.
Equation* BankEquations[BankCount] = {};
int UseAllOEBanks = -1;
// While this is null the product-term matrix test is skipped and CheckLabPTM answers that the LAB
// fits.
PT_ALLOCATE* CheckAllocator = nullptr;

namespace {

// The group of kind "APAR=DC ": signals whose preset and reset do not matter.
const int GroupAparDontCare = 16;

const char* NameOf(const SignalRec* chain) { return chain && chain->signal ? chain->signal->GetName() : ""; }

int MainTermCount(const SignalRec* out) {
    if (!out || !out->FRptr) return 0;
    LogicRec* lr = out->FRptr->GetLogicLRP();
    return lr && lr->eptr ? lr->eptr->GetPTcount() : 0;
}

const CountedList* InputsOf(int output) {
    if (output <= 0 || output >= static_cast<int>(InputsUsedbyOutputs.size())) return nullptr;
    return &InputsUsedbyOutputs[static_cast<size_t>(output)];
}

// A PIN signal of a LAB: a pin by name, or one with a plain input column.
bool IsPinSignal(SignalRec* chain) {
    if (!chain) return false;
    return isPIN(chain->signal) == 1 || SignalRec::GetPinILB(chain) != 0;
}

bool GroundOrVcc(Equation* e) { return IsGNDEquation(e) || IsVCCEquation(e); }

// Replaces a bank's equation, deleting the one it held unless it is kept.
void SetBank(int bank, Equation* e) {
    if (bank < 0 || bank >= BankCount) return;
    if (BankEquations[bank] != e) delete BankEquations[bank];
    BankEquations[bank] = e;
}

Equation* Copy(Equation* e) { return e ? kopyequ(e) : nullptr; }

}  // namespace

bool InAparDontCare(const SignalRec* chain) {
    return DesignGroups && DesignGroups->SignalInGroup(NameOf(chain), GroupAparDontCare) != 0;
}

// The equation still belongs to the record, so SetupBANKs copies it before storing it in a bank.
// Null means that the slot holds none.
Equation* SlotEquation(const SignalRec* record, int slot) {
    if (!record || !record->FRptr) return nullptr;
    LogicRec* lr = record->FRptr->LRptr[slot];
    return lr ? lr->eptr : nullptr;
}

// ------------------------------------------------------------------ BLK_LIMITS

BLK_LIMITS::BLK_LIMITS(int labNumber) : lab(labNumber) {}

BLK_LIMITS::~BLK_LIMITS() { delete cellTypes; }

// ------------------------------------------------------------------ BLK_DATA

BLK_DATA::BLK_DATA(int labNumber) : SignalRec(nullptr, 0), lab(labNumber) {}

BLK_DATA::~BLK_DATA() {
    DeleteFloatList(AssignedSignals);
    delete ptAllocate;
    delete route;
}

const BLK_LIMITS* BLK_DATA::Limits() const {
    if (lab < 1 || lab >= static_cast<int>(LabLimits.size())) return nullptr;
    return LabLimits[static_cast<size_t>(lab)];
}

// With check set, a signal of the same name already in the list makes the call do nothing; without
// it the caller must avoid duplicates, which would be counted twice. New entries go to the front.
void BLK_DATA::AddSignal(SignalRec* chain, int check) {
    MESSAGE::Trace("BLK_DATA::AddSignal");
    if (!chain) return;
    if (check) {
        for (FloatRec* f = AssignedSignals; f; f = f->next)
            if (SameSignalName(NameOf(f->head), NameOf(chain))) return;
    }
    FloatRec* entry = new FloatRec;
    entry->head = chain;
    entry->next = AssignedSignals;
    AssignedSignals = entry;
    infoCurrent = 0;
}

// Frees the list entry and hands the signal record back to the caller; null means the name was not
// found. Walking the links rather than the entries lets the first entry be removed like any other.
SignalRec* BLK_DATA::RemoveSignal(const char* name) {
    MESSAGE::Trace("BLK_DATA::RemoveSignal");
    infoCurrent = 0;
    for (FloatRec** link = &AssignedSignals; *link; link = &(*link)->next) {
        FloatRec* f = *link;
        if (!SameSignalName(NameOf(f->head), name)) continue;
        *link = f->next;
        SignalRec* chain = f->head;
        delete f;
        return chain;
    }
    return nullptr;
}

// Takes out the signals whose output uses the input and returns their entries in the old order.
// Signals without an output and those in LockedSignals stay.
FloatRec* BLK_DATA::RemoveSignalList(int input) {
    MESSAGE::Trace("BLK_DATA::RemoveSignalList");
    infoCurrent = 0;
    FloatRec* taken = nullptr;
    FloatRec** tail = &taken;
    for (FloatRec** link = &AssignedSignals; *link;) {
        FloatRec* f = *link;
        int o = SignalRec::GetLogicOB(f->head);
        const CountedList* inputs = InputsOf(o);
        if (o && !LockedSignals.Contains(o) && inputs && inputs->Contains(input)) {
            *link = f->next;
            // The link is cut before the entry joins the result, which would otherwise drag the
            // rest of the LAB's list along. The variable link stays put, since it already refers
            // to the following entry.
            f->next = nullptr;
            *tail = f;
            tail = &f->next;
        } else {
            link = &f->next;
        }
    }
    return taken;
}

// Cuts the list in front of entry: that entry and all after it leave the LAB but are not freed, so
// the caller has to hold them. In a list a, b, c, cutting at b leaves a.
void BLK_DATA::RemoveSignalList(FloatRec* entry) {
    MESSAGE::Trace("BLK_DATA::RemoveSignalList");
    if (!entry) return;
    infoCurrent = 0;
    for (FloatRec** link = &AssignedSignals; *link; link = &(*link)->next) {
        if (*link == entry) {
            *link = nullptr;
            return;
        }
    }
}

// Hooks the chain itself onto the end without copying. Its entries then belong to the LAB, and a
// chain already in the list would close into a loop.
void BLK_DATA::AddSignalList(FloatRec* chain) {
    MESSAGE::Trace("BLK_DATA::AddSignalList");
    if (!chain) return;
    infoCurrent = 0;
    FloatRec** link = &AssignedSignals;
    while (*link) link = &(*link)->next;
    *link = chain;
}

// Empties the LAB and returns new entries, in reverse order, for the signals not found in
// PinNodeList; those found there are left out of the result. The new entries share the signal
// records with the deleted ones.
FloatRec* BLK_DATA::SetupForLABFIT() {
    MESSAGE::Trace("BLK_DATA::SetupForLABFIT");
    FloatRec* result = nullptr;
    for (FloatRec* f = AssignedSignals; f; f = f->next) {
        if (PinNodeList && PinNodeList->FindSignal(NameOf(f->head), 0)) continue;
        FloatRec* entry = new FloatRec;
        entry->head = f->head;
        entry->next = result;
        result = entry;
    }
    DeleteFloatList(AssignedSignals);
    AssignedSignals = nullptr;
    infoCurrent = 0;
    return result;
}

// Moves the signals that satisfy the mode to the front of the global FloatList and keeps the order
// within both groups. An unknown mode satisfies none, so the list stays as it was.
void BLK_DATA::PrioritizeFloatList(int mode) {
    MESSAGE::Trace("BLK_DATA::PrioritizeFloatList");
    auto first = [&](FloatRec* f) -> bool {
        SignalRec* chain = f->head;
        const char* name = NameOf(chain);
        if (mode == 3) return ILBList && ILBList->FindSignal(name, LT_QI) != 0;
        SignalRec* out = GetOutputSRP(chain);
        if (!out || !out->FRptr) return false;
        switch (mode) {
            case 5:
                return out->FRptr->LRptr[SLOT_COMB] != nullptr;
            case 6:
                return out->FRptr->LRptr[SLOT_D] != nullptr || out->FRptr->LRptr[SLOT_T] != nullptr;
            case 1:
                return isPIN(name) != 0;
            case 25: {
                int o = SignalRec::GetLogicOB(chain);
                return o && (lockedLow.Contains(o) || lockedHigh.Contains(o));
            }
            default:
                return false;
        }
    };
    FloatRec *front = nullptr, *back = nullptr;
    FloatRec **frontTail = &front, **backTail = &back;
    for (FloatRec* f = FloatList; f;) {
        FloatRec* next = f->next;
        f->next = nullptr;
        if (first(f)) {
            *frontTail = f;
            frontTail = &f->next;
        } else {
            *backTail = f;
            backTail = &f->next;
        }
        f = next;
    }
    *frontTail = back;
    FloatList = front;
}

// ------------------------------------------------------------------ derived information

int BLK_DATA::UpdateInformationBLK(int report) {
    // Rebuilds the derived data from AssignedSignals and returns the bank conflict bits, 0 for
    // none. The data counts as current even after a conflict, whose bits then come from bankBounds
    // without a new pass.
    MESSAGE::Trace("BLK_DATA::UpdateInformationBLK");
    // Answering 0 for a current LAB let a pass that had rebuilt the lists
    // itself place a register beside one whose preset or reset differs: the
    // bank kept one of them and the fuse map lost the other's.
    if (infoCurrent == 1) return bankBounds;
    const BLK_LIMITS* l = Limits();
    size_t clocks = l ? static_cast<size_t>(l->clockPins.Count()) + 1 : 1;
    if (clockPolarity.size() != clocks) clockPolarity.assign(clocks, CLOCK_UNUSED);
    for (size_t i = 1; i < clockPolarity.size(); ++i) clockPolarity[i] = CLOCK_UNUSED;
    Seed.Clear();
    OutputSignals.Clear();
    // Entry 0 remembers the number of inputs the table was sized for, so the table is made anew
    // when ILBCount has grown.
    if (inputUse.empty() || inputUse[0] < ILBCount) {
        inputUse.assign(static_cast<size_t>(ILBCount) + 1, 0);
        inputUse[0] = ILBCount;
    }
    for (size_t i = 1; i < inputUse.size(); ++i) inputUse[i] = 0;
    SetupInputOutputLists(AssignedSignals);
    bankBounds = SetupBANKs(report);
    infoCurrent = 1;
    return bankBounds;
}

// Adds to OutputSignals, Seed, inputUse and clockPolarity without clearing them, so it must follow
// the clearing in UpdateInformationBLK. The plain counters start at 0 here.
void BLK_DATA::SetupInputOutputLists(FloatRec* chain) {
    MESSAGE::Trace("BLK_DATA::SetupInputOutputLists");
    OpRegCt = ptCount = PinCt = NodeCt = SignalCount = 0;
    for (FloatRec* f = chain; f; f = f->next) {
        SignalRec* c = f->head;
        ++SignalCount;
        if (c && isPIN(c->signal) == 1)
            ++PinCt;
        else
            ++NodeCt;
        // An input register can need a clock even when the signal has no output, so it is recorded
        // before the test for one.
        GetClockPolarity(GetClockPin(c, REC_INPUT_REGISTER), 1);
        SignalRec* out = GetOutputSRP(c);
        if (!out) continue;
        int o = SignalRec::GetLogicOB(c);
        if (o) {
            OutputSignals.Append(o);
            SetupInputLists(InputsOf(o));
        }
        if (out->FRptr && !out->FRptr->LRptr[SLOT_COMB]) {
            ++OpRegCt;
            GetClockPolarity(GetClockPin(c, REC_OUTPUT_EQUATION), 1);
        }
        ptCount += MainTermCount(out);
    }
}

void BLK_DATA::SetupInputLists(const CountedList* list) {
    MESSAGE::Trace("BLK_DATA::SetupInputLists");
    if (!list) return;
    for (int k = 1; k <= list->Count(); ++k) {
        int i = (*list)[k];
        // Seed holds an input once, while inputUse counts its uses by outputs; DeleteUsedInputs
        // needs the count to know when the last use has gone.
        Seed.AddUnique(i);
        if (i > 0 && i < static_cast<int>(inputUse.size())) ++inputUse[static_cast<size_t>(i)];
    }
}

// Takes one signal's share out of the counts without a rebuild. The signal list, the banks and the
// clock polarities stay as they are.
void BLK_DATA::DeleteUsedInputs(SignalRec* chain) {
    MESSAGE::Trace("BLK_DATA::DeleteUsedInputs");
    if (!chain) return;
    // An input used by two outputs goes from 2 to 1 and stays in Seed; the second release brings
    // it to 0 and removes it.
    auto release = [&](int i) {
        if (i <= 0 || i >= static_cast<int>(inputUse.size())) return;
        int& use = inputUse[static_cast<size_t>(i)];
        if (use > 0) --use;
        if (use == 0) Seed.RemoveAll(i);
    };
    --SignalCount;
    if (isPIN(chain->signal) == 1)
        --PinCt;
    else
        --NodeCt;
    int o = SignalRec::GetLogicOB(chain);
    if (!o) {
        release(ILBList ? ILBList->FindSignal(NameOf(chain), LOGIC_TYPE_ANY) : 0);
        return;
    }
    OutputSignals.RemoveFirst(o);
    if (const CountedList* inputs = InputsOf(o))
        for (int k = 1; k <= inputs->Count(); ++k) release((*inputs)[k]);
    SignalRec* out = GetOutputSRP(chain);
    ptCount -= MainTermCount(out);
    if (out && out->FRptr && !out->FRptr->LRptr[SLOT_COMB]) --OpRegCt;
}

// Counts the different inputs the LAB needs: two outputs using inputs 1, 2 and 2, 3 cost 3. Since
// OutputSignals and Seed are refilled but inputUse is not, the derived data is marked as out of
// date.
int BLK_DATA::CalculateInterconnectCost() {
    MESSAGE::Trace("BLK_DATA::CalculateInterconnectCost");
    infoCurrent = 0;
    OutputSignals.Clear();
    Seed.Clear();
    for (FloatRec* f = AssignedSignals; f; f = f->next) {
        int o = SignalRec::GetLogicOB(f->head);
        if (!o || !OutputSignals.AddUnique(o)) continue;
        if (const CountedList* inputs = InputsOf(o))
            for (int k = 1; k <= inputs->Count(); ++k) Seed.AddUnique((*inputs)[k]);
    }
    return Seed.Count();
}

// The sign of clock gives the sense: positive for active high, negative for active low. Pin 5
// recorded as active high and asked for as -5 answers CLOCK_BOTH. CLOCK_UNUSED means that nothing
// changes; it is also the answer for an entry already at CLOCK_BOTH, which is why CountBounds
// reads the table as well.
int BLK_DATA::GetClockPolarity(int clock, int update) {
    MESSAGE::Trace("BLK_DATA::GetClockPolarity");
    if (clock == 0) return CLOCK_UNUSED;
    const BLK_LIMITS* l = Limits();
    int i = l ? l->clockPins.Find(clock < 0 ? -clock : clock) : 0;
    if (!i || i >= static_cast<int>(clockPolarity.size())) {
        MESSAGE::Message(MSG_INTERNAL_ERROR, 0, "BLK_DATA::GetClockPolarity", std::to_string(clock).c_str(), "");
        return CLOCK_BOTH;
    }
    int c = clockPolarity[static_cast<size_t>(i)];
    int state = CLOCK_UNUSED;
    if (c == CLOCK_UNUSED)
        state = clock > 0 ? CLOCK_AH : CLOCK_AL;
    else if ((c == CLOCK_AH && clock < 0) || (c == CLOCK_AL && clock > 0))
        state = CLOCK_BOTH;
    // Without update the call is a trial and the table stays as it was.
    if (update && state != CLOCK_UNUSED && c != CLOCK_BOTH) clockPolarity[static_cast<size_t>(i)] = state;
    return state;
}

// Two entries are usable while UseAllOEBanks is 0 and fewer than three were in use at the last
// count, else four. unqOEct comes from SetupBANKs, so the answer can change from one pass to the
// next.
int BLK_DATA::UsableOEBanks() const { return UseAllOEBanks == 0 && unqOEct < 3 ? 2 : 4; }

// Chooses the shared equations: one preset, one reset and up to four output enables. Returns 0, or
// the bit of the first conflict, at which the pass stops with the banks partly filled.
int BLK_DATA::SetupBANKs(int report) {
    MESSAGE::Trace("BLK_DATA::SetupBANKs");
    const BLK_LIMITS* l = Limits();
    if (!l || l->oeBanks.Count() != 4) return 0;

    // Signals fixed to a macrocell half first.
    FloatRec* saved = FloatList;
    // PrioritizeFloatList works on the global list alone, so the LAB's list takes its place for
    // the call. Signals tied to a half then choose before free signals can fill the entries they
    // need.
    FloatList = AssignedSignals;
    PrioritizeFloatList(25);
    AssignedSignals = FloatList;
    FloatList = saved;

    // Locked banks keep their equations, and the signals have to agree with them; the others are
    // filled anew.
    if (!apLocked) SetBank(l->apBank, nullptr);
    if (!arLocked) SetBank(l->arBank, nullptr);
    for (int i = 1; i <= 4; ++i)
        if (!oeLocked[i]) SetBank(l->oeBanks[i], nullptr);

    int u[5] = {0, 0, 0, 0, 0};
    // Entries that hold the enable of a signal fixed to a macrocell half.
    bool fixed[5] = {false, false, false, false, false};
    // Read before unqOEct is counted again, so it follows the result of the previous pass.
    int n = UsableOEBanks();
    // An absent equation and ground mean the same: two unused sides agree, and a used one agrees
    // with an equal equation.
    auto agrees = [](Equation* bank, Equation* e) {
        if (!e) return !bank || IsGNDEquation(bank);
        if (!bank) return IsGNDEquation(e) != 0;
        return CheckEqualEquations(bank, e) != 0;
    };
    for (FloatRec* f = AssignedSignals; f; f = f->next) {
        SignalRec* chain = f->head;
        bool dontCare = InAparDontCare(chain);
        Equation *preset = nullptr, *reset = nullptr;
        bool hasPresetReset = false;
        SignalRec* ireg = GetIregSRP(chain);
        if (ireg && !dontCare) {
            preset = SlotEquation(ireg, SLOT_API);
            reset = SlotEquation(ireg, SLOT_ARI);
            hasPresetReset = true;
        }
        SignalRec* out = GetOutputSRP(chain);
        if (out && !dontCare && out->FRptr && out->FRptr->GetLogicType() != LT_COMB) {
            // The output register's equation takes precedence over the input register's; an empty
            // slot leaves the latter in force.
            if (Equation* e = SlotEquation(out, SLOT_AP)) preset = e;
            if (Equation* e = SlotEquation(out, SLOT_AR)) reset = e;
            hasPresetReset = true;
        }
        Equation* oe = SlotEquation(out, SLOT_OE);
        if (oe && GroundOrVcc(oe)) oe = nullptr;
        if (hasPresetReset) {
            if (!BankEquations[l->apBank] && !BankEquations[l->arBank]) {
                SetBank(l->apBank, Copy(preset));
                SetBank(l->arBank, Copy(reset));
            } else {
                if (!agrees(BankEquations[l->apBank], preset)) return ReportBound(report, BOUND_PRESET_RESET);
                if (!agrees(BankEquations[l->arBank], reset)) return ReportBound(report, BOUND_PRESET_RESET);
            }
        }
        if (oe) {
            int o = SignalRec::GetLogicOB(chain);
            int half = lockedLow.Contains(o) ? 1 : lockedHigh.Contains(o) ? 2 : 0;
            // A signal fixed on a macrocell takes its enable in that
            // macrocell's half, where its pin can select it: in an entry of
            // the other half the fuse map would have no bank for the pin,
            // and the design would not fit again from its own pins. With two
            // entries usable the spread below copies them into both halves.
            if (!half && n == 4) {
                int position = PinNodeList ? PinNodeList->FindSignal(NameOf(chain), 0) : 0;
                if (position && UsedPinNodes.Contains(position))
                    half = l->lowMacrocells.Contains(position) ? 1 : l->highMacrocells.Contains(position) ? 2 : 0;
            }
            bool placed = false;
            for (int i = 1; i <= n && !placed; ++i) {
                // Entries 1 and 2 serve the low half, 3 and 4 the high half.
                if ((half == 1 && i > 2) || (half == 2 && i < 3)) continue;
                Equation*& bank = BankEquations[l->oeBanks[i]];
                // An empty entry takes a copy and so matches at once. Enables A, B, A from free
                // signals go to entries 1, 2 and 1, leaving u[1] at 2 and u[2] at 1.
                if (!bank) bank = kopyequ(oe);
                if (CheckEqualEquations(bank, oe)) {
                    placed = true;
                    ++u[i];
                    if (half) fixed[i] = true;
                }
            }
            if (!placed) return ReportBound(report, BOUND_OUTPUT_ENABLE);
        }
    }
    unqOEct = 0;
    for (int i = 1; i <= n; ++i)
        if (u[i] > 0) ++unqOEct;

    // With one to three entries in use, the equations are spread over all four.
    if (unqOEct >= 1 && unqOEct <= 3) {
        auto e = [&](int k) { return BankEquations[l->oeBanks[k]]; };
        auto set = [&](int k, Equation* eq) { SetBank(l->oeBanks[k], eq); };
        // The entries in use all lie in the high half: 3 is copied to 1 and 4 to 2, so both halves
        // offer the same enables. The next case mirrors this.
        if (u[1] == 0 && u[2] == 0) {
            set(1, Copy(e(3)));
            set(2, Copy(e(4)));
        } else if (u[3] == 0 && u[4] == 0) {
            set(3, Copy(e(1)));
            set(4, Copy(e(2)));
        } else if (u[2] == 0 && u[4] == 0) {
            set(4, Copy(e(1)));
            set(2, Copy(e(3)));
        } else {
            // Moving an entry's equation to the other half would leave a
            // signal fixed in its half without its enable (and a design that
            // fits would not fit from its own pins): such an entry stays.
            int half = LabCount / 2;
            if (u[2] == 0) {
                // Entries 1 and 4 are in use here and 2 is free. If 1 has enough users, 4 moves to
                // 2 and 1 is copied to 4, which offers entry 1's enable in both halves. Otherwise
                // 2 receives a copy of the busier of 3 and 4.
                if (u[1] > half && !fixed[4]) {
                    Equation* moved = e(4);
                    // Cleared first, since SetBank would otherwise delete the equation that has
                    // just moved.
                    BankEquations[l->oeBanks[4]] = nullptr;
                    set(2, moved);
                    set(4, Copy(e(1)));
                } else {
                    set(2, Copy(u[4] < u[3] ? e(3) : e(4)));
                }
            } else if (u[4] == 0) {
                if (u[3] > half && !fixed[2]) {
                    Equation* moved = e(2);
                    BankEquations[l->oeBanks[2]] = nullptr;
                    set(4, moved);
                    set(2, Copy(e(3)));
                } else {
                    set(4, Copy(u[2] < u[1] ? e(1) : e(2)));
                }
            }
        }
    }
    return 0;
}

// A report of -1 gives an error message, a positive one a report message, and 0 none. The bit
// comes back in all three cases, so that callers can join several results.
int BLK_DATA::ReportBound(int report, int code) {
    MESSAGE::Trace("BLK_DATA::ReportBound");
    std::string letter(1, static_cast<char>(64 + lab));
    if (report == -1)
        MESSAGE::Message(MSG_ERROR, 100 + code, letter.c_str());
    else if (report > 0)
        MESSAGE::Message(MSG_REPORT, 40 + code, letter.c_str());
    return 1 << code;
}

// A candidate's preset and reset slots against the LAB's banks.
int BLK_DATA::CandidateBanks(SignalRec* record, int presetSlot, int resetSlot) const {
    const BLK_LIMITS* l = Limits();
    int conflicts = 0;
    conflicts += BankConflict(BankEquations[l->apBank], SlotEquation(record, presetSlot));
    conflicts += BankConflict(BankEquations[l->arBank], SlotEquation(record, resetSlot));
    return conflicts;
}

// Ground and a missing equation both mean not used. An unused slot conflicts with a used bank, and
// a used slot with an empty or different one, because the signals of the LAB share the bank.
int BankConflict(Equation* bank, Equation* slot) {
    if (!slot || IsGNDEquation(slot)) return bank && !IsGNDEquation(bank) ? 1 : 0;
    if (!bank) return 1;
    return CheckEqualEquations(bank, slot) ? 0 : 1;
}

// The counts come first: they also refresh ptCount and OutputSignals, which TermBounds reads. A
// failure there ends the test even when firstOnly is 0.
int BLK_DATA::LAB_OutOfBounds(int report, SignalRec* chain, int firstOnly) {
    MESSAGE::Trace("BLK_DATA::LAB_OutOfBounds");
    if (int result = CountBounds(report, chain, firstOnly)) return result;
    return TermBounds(report, chain, firstOnly);
}

int BLK_DATA::CountBounds(int report, SignalRec* chain, int firstOnly) {
    if (lab == 0) return 0;
    const BLK_LIMITS* l = Limits();
    if (!l) return 0;
    int result = 0;
    auto found = [&](int value, int max) {
        if (report) MESSAGE::MessageInt(MSG_REPORT, 15, value, max);
    };

    int newOutput = chain ? NewOutput(chain) : 0;
    PinCt = NodeCt = IOCellCt = 0;
    auto count = [&](SignalRec* c) {
        if (IsPinSignal(c)) {
            ++PinCt;
            if (GetOutputSRP(c)) ++IOCellCt;
        } else {
            ++NodeCt;
        }
    };
    if (newOutput) count(chain);
    for (FloatRec* f = AssignedSignals; f; f = f->next) count(f->head);

    if (PinCt > l->ioMacrocells) {
        result |= ReportBound(report, BOUND_PINS);
        found(PinCt, l->ioMacrocells);
        if (firstOnly) return result;
    }
    // A current LAB's conflict is reported again where a report is asked.
    // The rebuild counts pins by name alone; the tests below take the counts
    // above, which also count a node read by its plain name as a pin, as
    // IOCellCt does: mixing the two counted such a node twice, once among
    // the I/O macrocells and once among the buried ones.
    int pins = PinCt, nodes = NodeCt;
    int banks = infoCurrent == 1 && bankBounds && report ? SetupBANKs(report) : UpdateInformationBLK(report);
    PinCt = pins;
    NodeCt = nodes;
    // A conflict ends the test whatever firstOnly says; the tests below compare the candidate with
    // banks that would be partly filled.
    if (banks) return result | banks;

    int outputs = OutputSignals.Count() + (newOutput ? 1 : 0);
    if (outputs > 16) {
        result |= ReportBound(report, BOUND_OUTPUTS);
        found(outputs, 16);
        if (firstOnly) return result;
    }
    if (IOCellCt > l->ioMacrocells) {
        result |= ReportBound(report, BOUND_IO_MACROCELLS);
        found(IOCellCt, l->ioMacrocells);
        if (firstOnly) return result;
    }
    // Buried nodes share the 16 macrocells with the I/O cells: beside 10 I/O cells 6 nodes fit and
    // a seventh does not.
    if (NodeCt != 0 && NodeCt > 16 - IOCellCt) {
        result |= ReportBound(report, BOUND_BURIED_MACROCELLS);
        found(NodeCt, 16);
        if (firstOnly) return result;
    }
    CountedList extra;
    if (chain) NewInputs(chain, extra);
    int inputs = Seed.Count() + extra.Count();
    if (inputs > l->inputLimit) {
        result |= ReportBound(report, BOUND_INTERCONNECT);
        found(inputs, l->inputLimit);
        if (firstOnly) return result;
    }

    if (chain) {
        bool dontCare = InAparDontCare(chain);
        // While both banks are empty the candidate is not held to them, so there is nothing to
        // compare.
        bool banksSet = BankEquations[l->apBank] || BankEquations[l->arBank];
        SignalRec* out = GetOutputSRP(chain);
        if (out && !dontCare && banksSet && out->FRptr && out->FRptr->GetLogicType() != LT_COMB &&
            CandidateBanks(out, SLOT_AP, SLOT_AR)) {
            result |= ReportBound(report, BOUND_PRESET_RESET);
            if (firstOnly) return result;
        }
        SignalRec* ireg = GetIregSRP(chain);
        if (ireg && !dontCare && banksSet && CandidateBanks(ireg, SLOT_API, SLOT_ARI)) {
            result |= ReportBound(report, BOUND_PRESET_RESET);
            if (firstOnly) return result;
        }
        Equation* oe = SlotEquation(out, SLOT_OE);
        if (oe && !GroundOrVcc(oe)) {
            bool usable = false;
            for (int i = 1; i <= UsableOEBanks() && !usable; ++i) {
                Equation* bank = BankEquations[l->oeBanks[i]];
                usable = !bank || CheckEqualEquations(bank, oe);
            }
            if (!usable) {
                result |= ReportBound(report, BOUND_OUTPUT_ENABLE);
                if (firstOnly) return result;
            }
        }
    }
    // The candidate's clocks are tried with update 0, so a refused candidate leaves no mark in
    // clockPolarity.
    for (int clock : {GetClockPin(chain, REC_OUTPUT_EQUATION), GetClockPin(chain, REC_INPUT_REGISTER)}) {
        if (clock && GetClockPolarity(clock, 0) == CLOCK_BOTH) {
            result |= ReportBound(report, BOUND_CLOCK_POLARITY);
            if (firstOnly) return result;
        }
    }
    // Finds conflicts among the LAB's own signals, which the trial above does not show.
    for (size_t i = 1; i < clockPolarity.size(); ++i) {
        if (clockPolarity[i] == CLOCK_BOTH) {
            result |= ReportBound(report, BOUND_CLOCK_POLARITY);
            if (firstOnly) return result;
        }
    }
    return result;
}

int BLK_DATA::TermBounds(int report, SignalRec* chain, int firstOnly) {
    int result = 0;
    // The product-term matrix, the costly test: only for a full LAB or one
    // with signals the user fixed.
    if (ptCount <= 60 && LockedSignals.Empty()) return result;
    // ptCount adds up the terms output by output and counts a shared one repeatedly, so a sum
    // above 80 may still fit. Outputs of 50 and 45 terms that share 20 add up to 95 but need 75.
    if (LastPTID >= 0 && ptCount > 80) {
        CountedList ptids;
        auto add = [&](int o) {
            if (o <= 0 || o >= static_cast<int>(OutputPTIDs.size())) return;
            const CountedList& list = OutputPTIDs[static_cast<size_t>(o)];
            for (int k = 1; k <= list.Count(); ++k) ptids.AddUnique(list[k]);
        };
        if (chain && GetOutputSRP(chain)) add(SignalRec::GetLogicOB(chain));
        for (int k = 1; k <= OutputSignals.Count(); ++k) add(OutputSignals[k]);
        if (ptids.Count() > 80) {
            result |= ReportBound(report, BOUND_PRODUCT_TERMS);
            if (firstOnly) return result;
        }
    }
    if (CheckAllocator && !CheckLabPTM(chain)) result |= ReportBound(report, BOUND_PRODUCT_TERMS);
    return result;
}

int BLK_DATA::CheckLabPTM(SignalRec* chain) { return CheckAllocator ? CheckAllocator->CheckPTM(lab, chain) : 1; }

// ------------------------------------------------------------------ small queries

int BLK_DATA::NewOutput(SignalRec* chain) const {
    // Returns the output number the candidate would add, or 0 if it has none or the LAB already
    // holds it.
    if (!GetOutputSRP(chain)) return 0;
    int o = SignalRec::GetLogicOB(chain);
    return o && !OutputSignals.Contains(o) ? o : 0;
}

void BLK_DATA::NewInputs(SignalRec* chain, CountedList& list) const {
    if (!GetOutputSRP(chain)) return;
    const CountedList* inputs = InputsOf(SignalRec::GetLogicOB(chain));
    if (!inputs) return;
    for (int k = 1; k <= inputs->Count(); ++k)
        if (!Seed.Contains((*inputs)[k])) list.AddUnique((*inputs)[k]);
}

int BLK_DATA::InputUsedInLAB(const char* name) const {
    if (!ILBList) return 0;
    // The first kind of input found under the name decides; later kinds are not tried even when
    // Seed lacks that one.
    for (int type : {LT_PIN, LT_Q, LT_CMB}) {
        int i = ILBList->FindSignal(name, type);
        if (i) return Seed.Contains(i) ? 1 : 0;
    }
    return 0;
}

// Returns the input number with the clock's sense as its sign, negative for inverted, and 0 when
// there is no clock function or it is not a single input.
int BLK_DATA::GetClockInput(SignalRec* chain, int kind) {
    SignalRec* record = kind == REC_INPUT_REGISTER ? GetIregSRP(chain) : GetOutputSRP(chain);
    if (!record || !record->FRptr) return 0;
    // The clock's sense is the sense in which the pin drives the register:
    // besides C (CI) and LH, a latch enable (LE, open while its function is
    // 0) counts, and the literal's sign, the input entry's polarity and the
    // function's polarity each invert it. Reading only C or LH and the
    // literal's sign left the block's clock-polarity fuse active high for
    // `q.LE = g` and `q.C- = clk`.
    int slots[] = {kind == REC_INPUT_REGISTER ? SLOT_CI : SLOT_C, SLOT_LH, SLOT_LE};
    LogicRec* lr = nullptr;
    int slot = 0;
    for (int s : slots) {
        lr = record->FRptr->LRptr[s];
        slot = s;
        if (lr && lr->eptr) break;
    }
    if (!lr || !lr->eptr) return 0;
    int input = SingleInputEquation(lr->eptr);
    if (!input) return 0;
    const int* literals = lr->eptr->GetFirstPT() ? lr->eptr->GetFirstPT()->literals : nullptr;
    // Inversions cancel in pairs: a plain g in LE gives a negative input, an inverted g in LE a
    // positive one, provided the two polarities below add none.
    bool inverted = literals && literals[0] > 0 && literals[1] < 0;
    if (ILBList->GetSignalPolarity(input) == 0) inverted = !inverted;
    if (lr->LHSpol == 0) inverted = !inverted;
    if (slot == SLOT_LE) inverted = !inverted;
    return inverted ? -input : input;
}

// Translates the input to its pin position and carries the sign over, as GetClockPolarity expects
// it. Without a clock the answer is 0.
int BLK_DATA::GetClockPin(SignalRec* chain, int kind) {
    int input = GetClockInput(chain, kind);
    int pin = input ? GetPinPos(ILBList, std::abs(input)) : 0;
    return input < 0 ? -pin : pin;
}

int FindLabOfMacrocell(int number) {
    for (int n = 1; n <= LabCount && n < static_cast<int>(LabLimits.size()); ++n)
        if (LabLimits[static_cast<size_t>(n)]->macrocellPositions.Contains(number)) return n;
    return 0;
}
