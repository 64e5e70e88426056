// Banked preset/reset terms: the registers of a logic block share a few
// preset/reset product terms, so the registers are grouped by their
// (preset, reset) pair; when the design needs more than one block, two groups
// whose pairs are each other's exchange become one by inverting the
// registers of one of them.
#include <memory>
#include <string>
#include <vector>

#include "optimizer/apar.h"
#include "optimizer/driver.h"
#include "optimizer/pass_options.h"
#include "optimizer/pass_tools.h"
#include "plamodel/design_tables.h"
#include "plamodel/device_options.h"
#include "plamodel/equation.h"
#include "plamodel/groups.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/records.h"
#include "plamodel/signal_list.h"

namespace {

const int GROUP_APAR_DC_KIND = GROUP_APAR_DC;

bool InGroup(const char* name, int kind) { return DesignGroups && DesignGroups->SignalInGroup(name, kind) != 0; }

// One preset/reset pair and the registers that use it.
struct GlobalTerm {
    int dontCare = 0;
    int processed = 0;
    int presetKind = 0, resetKind = 0;
    std::unique_ptr<Equation> preset, reset;  // null: the constant 0
    std::vector<int> pins;
    std::vector<SignalRec*> members;  // shared records, newest first
};

bool SameEquation(const Equation* a, const Equation* b) {
    bool a0 = !a || IsGNDEquation(a), b0 = !b || IsGNDEquation(b);
    if (a0 || b0) return a0 && b0;
    return CheckEqualEquations(const_cast<Equation*>(a), const_cast<Equation*>(b)) != 0;
}

class Banks {
public:
    std::vector<std::unique_ptr<GlobalTerm>> terms;

    void Add(SignalRec* record, const Equation* preset, const Equation* reset, int presetKind, int resetKind) {
        GlobalTerm* term = nullptr;
        for (auto& t : terms)
            if (SameEquation(t->preset.get(), preset) && SameEquation(t->reset.get(), reset)) {
                term = t.get();
                break;
            }
        if (!term) {
            terms.push_back(std::make_unique<GlobalTerm>());
            term = terms.back().get();
            if (preset) term->preset.reset(kopyequ(preset));
            if (reset) term->reset.reset(kopyequ(reset));
            term->presetKind = presetKind;
            term->resetKind = resetKind;
            term->dontCare = !preset && !reset ? 1 : 0;
        }
        term->members.insert(term->members.begin(), record);
        const char* name = record->signal ? record->signal->GetName() : "";
        int pin = isPIN(name);
        if (pin > 0) {
            int number = ILBList ? ILBList->FindSignal(name, -1) : 0;
            int id = number ? number : -(OBList ? OBList->FindSignal(name, -1) : 0);
            bool known = false;
            for (int p : term->pins) known = known || p == id;
            if (!known) term->pins.push_back(id);
        }
    }
};

LogicRec* ConstantZero() {
    LogicRec* lr = new LogicRec;
    lr->eptr = newGND();
    lr->Espresso = 4;
    return lr;
}

// The equation of the slot (null when empty).
const Equation* SlotEquation(FunctionRec* f, int slot) { return f->LRptr[slot] ? f->LRptr[slot]->eptr : nullptr; }

// The preset (resp. reset) of an output register: SP (SR) when present, else
// AP (AR), created as the constant 0 when missing unless PST_RST=SPAR.
int CollectSide(const char* name, FunctionRec* f, int sync, int async, const Equation** equation) {
    if (f->LRptr[sync]) {
        *equation = f->LRptr[sync]->eptr;
        return sync + 5;
    }
    if (InGroup(name, GROUP_APAR_DC_KIND)) {
        if (f->LRptr[async]) {
            DropLogicRec(f->LRptr[async]);
            f->LRptr[async] = nullptr;
        }
        *equation = nullptr;
        return async + 5;
    }
    if (!f->LRptr[async]) {
        if (Options.pstRstSpar) {
            *equation = nullptr;
            return 0;
        }
        f->LRptr[async] = ConstantZero();
    }
    *equation = f->LRptr[async]->eptr;
    return async + 5;
}

void ExtractOutputInfo(Banks& banks, SignalRec* record) {
    FunctionRec* f = record->FRptr;
    if (!f || !record->signal) return;
    int type = f->GetLogicType();
    if (type == 0 || type == LT_COMB) return;
    f->GetLogicLRP()->Espresso = 0;
    const char* name = record->signal->GetName();
    if (InGroup(name, GROUP_KEEPPOL) || InGroup(name, GROUP_ACTIVEHIGH) || InGroup(name, GROUP_ACTIVELOW)) return;
    const Equation* preset = nullptr;
    const Equation* reset = nullptr;
    int pk = CollectSide(name, f, SLOT_SP, SLOT_AP, &preset);
    int rk = CollectSide(name, f, SLOT_SR, SLOT_AR, &reset);
    banks.Add(record, preset, reset, pk, rk);
}

void ExtractInpRegInfo(Banks& banks, SignalRec* record) {
    FunctionRec* f = record->FRptr;
    if (!f || !record->signal) return;
    const char* name = record->signal->GetName();
    if (InGroup(name, GROUP_APAR_DC_KIND)) {
        for (int s : {SLOT_API, SLOT_ARI}) {
            if (f->LRptr[s]) DropLogicRec(f->LRptr[s]);
            f->LRptr[s] = nullptr;
        }
        banks.Add(record, nullptr, nullptr, LT_AP, LT_AR);
        return;
    }
    banks.Add(record, SlotEquation(f, SLOT_API), SlotEquation(f, SLOT_ARI), LT_AP, LT_AR);
}

int RequiredBlocks(const Banks& banks) {
    int b2 = Options.blockPstRst[1], b3 = Options.blockPstRst[2], blocks = 0;
    for (const auto& t : banks.terms) {
        if (t->dontCare) continue;
        int byRegisters = (static_cast<int>(t->members.size()) - 1) / b2 + 1;
        int byPins = (static_cast<int>(t->pins.size()) - 1) / b3 + 1;
        blocks += byRegisters > byPins ? byRegisters : byPins;
    }
    return blocks;
}

// A member can be inverted when it is an output register whose next state
// is one D function (the form the inversion is proven for).
bool Invertible(const SignalRec* record) {
    if (record->type != REC_OUTPUT_EQUATION || !record->FRptr) return false;
    const FunctionRec* f = record->FRptr;
    return f->GetLogicType() == LT_D && !f->LRptr[SLOT_D]->x2ptr;
}

void KeepMember(SignalRec* record) {
    FunctionRec* f = record->FRptr;
    if (record->type != REC_OUTPUT_EQUATION || !f || !f->LRptr[SLOT_D] || !f->LRptr[SLOT_T]) return;
    MESSAGE::Message(MSG_INFORMATION, 15, record->signal->GetName());
    DropLogicRec(f->LRptr[SLOT_T]);
    f->LRptr[SLOT_T] = nullptr;
}

}  // namespace

// The register now holds the complement of what it held: the name is marked
// inverted, and preset and reset exchange, since the file gives an inverted
// name's preset and reset as its register's (the reader exchanges them back).
// What the pin and every reader of the register see does not change, and
// the D function keeps its terms (the writer writes it for the inverted
// name), so nothing needs another minimization. The reader makes every name
// active high again, so a later pass decides the same way.
void APAR::InvertGlobalTermMember(SignalRec* record) {
    FunctionRec* f = record->FRptr;
    const char* name = record->signal->GetName();
    MESSAGE::Message(MSG_INFORMATION, 39, name);
    SwapPresetReset(f);
    Signal* s = GetPinNodeSignalPtr(name);
    if (s) s->SetPolarity(InvertPolarity(s->GetPolarity()));
    if (record->signal != s) record->signal->SetPolarity(InvertPolarity(record->signal->GetPolarity()));
    MESSAGE::Message(MSG_INFORMATION, 15, name);
    if (f->LRptr[SLOT_T]) {
        DropLogicRec(f->LRptr[SLOT_T]);
        f->LRptr[SLOT_T] = nullptr;
    }
}

int APAR::ProcessBankedPresetReset(int flag) {
    if ((flag == 0 && passNumber >= 3) || !Options.blockPstRst[0] || !Options.blockPstRst[1] ||
        !Options.blockPstRst[2])
        return 0;
    Banks banks;
    auto extract = [&](SignalRec* chain) {
        for (SignalRec* r = chain; r; r = r->next) {
            if (r->type == REC_INPUT_REGISTER && r->FRptr) ExtractInpRegInfo(banks, r);
            if (r->type == REC_OUTPUT_EQUATION) ExtractOutputInfo(banks, r);
        }
    };
    for (int i = 1; i <= MaxPinNode && i < static_cast<int>(PinNodeSRP.size()); ++i)
        extract(PinNodeSRP[static_cast<size_t>(i)]);
    for (FloatRec* f = FloatList; f; f = f->next) extract(f->head);
    MESSAGE::Message(MSG_INFORMATION, 38);
    int blocks = RequiredBlocks(banks);
    // Two groups whose pairs are each other's exchange become one: the
    // second group's registers are inverted. Only where the file gives an
    // inverted name's preset and reset as its register's (SWAP_APAR_ON_AL):
    // elsewhere they are the pin's, and an inversion leaves the pair as it was.
    if (blocks > 1 && SwapAparOnAL) {
        for (size_t a = 0; a < banks.terms.size(); ++a) {
            for (size_t b = a + 1; b < banks.terms.size();) {
                GlobalTerm* t1 = banks.terms[a].get();
                GlobalTerm* t2 = banks.terms[b].get();
                if (!(SameEquation(t1->preset.get(), t2->reset.get()) &&
                      SameEquation(t1->reset.get(), t2->preset.get()))) {
                    ++b;
                    continue;
                }
                bool all = true;
                for (SignalRec* m : t2->members) all = all && Invertible(m);
                if (all) {
                    for (SignalRec* m : t1->members) KeepMember(m);
                    for (SignalRec* m : t2->members) InvertGlobalTermMember(m);
                    t1->members.insert(t1->members.end(), t2->members.begin(), t2->members.end());
                    t1->processed = 1;
                }
                banks.terms.erase(banks.terms.begin() + static_cast<long>(b));
            }
        }
    }
    return 0;
}
