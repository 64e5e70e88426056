// Preset/reset rules, wire merging and XOR rewrites of the optimizer passes.
#include "optimizer/apar.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "optimizer/pass_options.h"
#include "optimizer/pass_tools.h"
#include "plamodel/design_tables.h"
#include "plamodel/equation.h"
#include "plamodel/groups.h"
#include "plamodel/int_list.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/records.h"
#include "plamodel/signal_list.h"
#include "plamodel/str_list.h"

namespace {

bool HasControlSlot(const FunctionRec* f) {
    for (int s = SLOT_AP; s <= SLOT_ES; ++s)
        if (f->LRptr[s]) return true;
    return false;
}

}  // namespace

void APAR::SwapPresetReset(FunctionRec* f) {
    if (!f) return;
    std::swap(f->LRptr[SLOT_AP], f->LRptr[SLOT_AR]);
    std::swap(f->LRptr[SLOT_SP], f->LRptr[SLOT_SR]);
}

int APAR::RemoveXOR(LogicRec* logic, const char* label, Equation* sum) {
    if (!logic || (logic->CheckRHS & 0x10) || !logic->eptr || !logic->x2ptr) {
        delete sum;
        return 0;
    }
    if (label) MESSAGE::Message(MSG_INFORMATION, 7, label);
    Equation* e = sum ? sum : XorOfCopies(logic->eptr, logic->x2ptr);
    ReleaseEquation(logic->x2ptr);
    logic->x2ptr = nullptr;
    ReplaceEquation(logic, e);
    return 1;
}

int APAR::SpecialInvertXOR(SignalRec* record, LogicRec* logic) {
    if (!logic || !logic->eptr || !logic->x2ptr) {
        MESSAGE::Message(MSG_INTERNAL_ERROR, 5, "SpecialInvertXOR", " NULL XOR input");
        return 0;
    }
    int first = SingleLiteralTerms(logic->eptr);
    if (first < 0) return 0;
    if (first == 1) {
        ReplaceEquation(logic, Compl2(logic->eptr));
    } else {
        int second = SingleLiteralTerms(logic->x2ptr);
        if (second != 1) return 0;
        Equation* c = Compl2(logic->x2ptr);
        ReleaseEquation(logic->x2ptr);
        logic->x2ptr = c;
    }
    logic->LHSpol = InvertPolarity(logic->LHSpol);
    MESSAGE::Message(MSG_INFORMATION, 26, record && record->signal ? record->signal->GetName() : "");
    return 1;
}

// A register that holds the complement of what it held before (its output,
// and every input of its name, are read inverted from now on) needs the
// complement of its old next state, written over the new state. D (and a
// combinational function) take the complement; a T function stays as it is
// (Q' xor T is the complement of Q xor T); J and K change places; set and
// reset change places, the new set only where the old one did not set (the
// set dominates: next = S + R'.Q).
void APAR::InvertRegisterLogic(FunctionRec* f) {
    if (!f) return;
    for (int s : {SLOT_COMB, SLOT_D})
        if (f->LRptr[s]) f->LRptr[s]->LHSpol = InvertPolarity(f->LRptr[s]->LHSpol);
    std::swap(f->LRptr[SLOT_J], f->LRptr[SLOT_K]);
    LogicRec* set = f->LRptr[SLOT_S];
    LogicRec* reset = f->LRptr[SLOT_R];
    if (set && reset) {
        LogicRec* newSet = new LogicRec;
        newSet->Espresso = reset->Espresso;
        Equation* setValue = ValueEquation(set);
        Equation* notSet = Compl2(setValue);
        delete setValue;
        newSet->eptr = AND2equ(ValueEquation(reset), notSet);
        f->LRptr[SLOT_R] = set;
        f->LRptr[SLOT_S] = newSet;
        DropLogicRec(reset);
    } else {
        std::swap(f->LRptr[SLOT_R], f->LRptr[SLOT_S]);
    }
}

void APAR::TurnRegister(const char* name, FunctionRec* f, Turn turn, bool exchange, int reference) {
    if (!f) return;
    LogicRec* main = f->GetLogicLRP();
    if (reference == OWN_REFERENCE) {
        reference = SavedPolarity(name);
        if (reference < 0 && main) reference = EffectivePolarity(name, main);
    }
    if (turn == Turn::Polarity && main) main->LHSpol = InvertPolarity(main->LHSpol);
    if (turn == Turn::State) InvertRegisterLogic(f);
    if (exchange) SwapPresetReset(f);
    if (reference >= 0) SetSavedPolarity(name, reference ^ (turn == Turn::State ? 1 : 0) ^ (exchange ? 1 : 0));
}

int APAR::Fix_PinNodeWire(SignalRec* chain, int noPin) {
    MESSAGE::Trace("APAR::Fix_PinNodeWire");
    if (Options.promDevice || !ILBList || !OBList) return 0;
    SignalRec* out = GetOutputSRP(chain);
    if (!out || !out->FRptr || !out->signal) return 0;
    if (noPin && isPIN(out->signal) == 1) return 0;
    const std::string s = out->signal->GetName();
    FunctionRec* sf = out->FRptr;
    LogicRec* comb = sf->LRptr[SLOT_COMB];
    int literal = SingleLiteralOf(comb);
    if (!literal || std::abs(literal) > ILBCount) return 0;
    int a = std::abs(literal);
    const std::string w = ILBList->GetSignalName(a) ? ILBList->GetSignalName(a) : "";
    if (w.empty() || SameSignalName(w.c_str(), s.c_str())) return 0;
    FloatRec* wEntry = FindFloatPtr(w.c_str(), FloatList);
    SignalRec* wOut = wEntry ? GetOutputSRP(wEntry->head) : nullptr;
    if (!wOut || !wOut->FRptr || isPIN(w.c_str()) != 0) return 0;
    FunctionRec* wf = wOut->FRptr;
    // S takes W's value or its complement: the literal's sign, S's own
    // polarity and the polarity with which input a reads W all count.
    int f = literal < 0 ? 0 : 1;
    if (comb->LHSpol == 0) f = 1 - f;
    if (ILBList->GetSignalPolarity(a) == 0) f = 1 - f;

    if (ILBList->FindSignal(s.c_str(), LT_CMB) && ILBList->FindSignal(w.c_str(), LT_CMB)) return 0;
    if (HasControlSlot(sf) && HasControlSlot(wf)) return 0;
    bool wHadOE = wf->LRptr[SLOT_OE] != nullptr;
    // What W's preset and reset refer to; S's register is W's, turned when
    // S reads W inverted (tools/k82x/README.md).
    int wType = wf->GetLogicType();
    int wSaved = SavedPolarity(w.c_str());
    if (wSaved < 0 && wf->GetLogicLRP()) wSaved = EffectivePolarity(w.c_str(), wf->GetLogicLRP());
    // Users of W's own value would read S's pin once W is merged; behind an
    // output enable that is the outside world, unless the device feeds the
    // combinational value back from inside the macrocell.
    LogicRec* sOE = sf->LRptr[SLOT_OE];
    if (sOE && !IsConstantOne(sOE) && !(Options.internalCmbFb && !wHadOE)) {
        for (int j = 1; j <= ILBCount; ++j)
            if (ILBList->GetSignalType(j) == LT_PIN && SameSignalName(ILBList->GetSignalName(j), w.c_str()) &&
                IsInputUsed(j))
                return 0;
    }

    if (!OBList->FindSignal(w.c_str(), LT_COMB)) {
        int cmb = ILBList->FindSignal(s.c_str(), LT_CMB);
        if (cmb) ILBList->UpdateSignal(cmb, POLARITY_ANY, LT_Q);
    }
    SignalRec* wChain = RemoveFloatPtr(w.c_str());
    DropLogicRec(comb);
    sf->LRptr[SLOT_COMB] = nullptr;
    int sComb = OBList->FindSignal(s.c_str(), LT_COMB);
    if (sComb) OBList->RenameSignal(sComb, "$ERROR$", POLARITY_ANY, LT_RETIRED);
    for (int k = 0; k < SLOT_COUNT; ++k) {
        if (!wf->LRptr[k]) continue;
        if (sf->LRptr[k]) {
            MESSAGE::Message(MSG_INTERNAL_ERROR, 5, "Fix_PinNodeWire", (s + LogicTypeSuffix(k + 5)).c_str());
            continue;
        }
        sf->LRptr[k] = wf->LRptr[k];
        wf->LRptr[k] = nullptr;
    }
    if (!sf->GetLogicLRP() && wHadOE) {
        LogicRec* zero = new LogicRec;
        zero->eptr = newGND();
        sf->LRptr[SLOT_COMB] = zero;
        AppendOutputEntry(s.c_str(), 1, LT_COMB, newGND());
    }
    for (int j = 1; j <= ILBCount; ++j) {
        if (!SameSignalName(ILBList->GetSignalName(j), w.c_str())) continue;
        int e = ILBList->GetSignalType(j);
        if (e == LT_RETIRED) continue;
        if (e == LT_PIN && Options.internalCmbFb && !wHadOE) e = LT_CMB;
        int polarity = ILBList->GetSignalPolarity(j);
        if (f == 0) polarity = InvertPolarity(polarity);
        int there = ILBList->FindSignal(s.c_str(), e);
        if (there) {
            ILBList->UpdateSignal(j, POLARITY_ANY, LT_RETIRED);
            int m = ILBList->GetSignalPolarity(there) == polarity ? there : -there;
            for (int slot = 0; slot < SLOT_COUNT; ++slot) SearchDesign(2, slot, j, m);
        } else {
            ILBList->RenameSignal(j, s.c_str(), polarity, e);
        }
    }
    for (int j = 1; j <= OBCount; ++j)
        if (SameSignalName(OBList->GetSignalName(j), w.c_str())) OBList->RenameSignal(j, s.c_str(), POLARITY_ANY, 0);
    for (SignalRec* r = chain; r; r = r->next) {
        r->logicOB = 0;
        r->pinILB = 0;
    }
    // W is gone: its records and its place among the nodes.
    DeleteSignalChain(wChain);
    for (LinkedSignalList* list : {FloatNodeList, VirtualList})
        if (list) list->DeleteLinkedSignal(w.c_str(), POLARITY_ANY, 0);
    MESSAGE::Message(MSG_INFORMATION, 37, w.c_str(), s.c_str());
    if (isPIN(out->signal) != 1 && ILBList->FindSignal(s.c_str(), LT_Q) && ILBList->FindSignal(s.c_str(), LT_CMB)) {
        MESSAGE::Message(MSG_INFORMATION, 42, s.c_str());
        if (FloatNodeList && FloatPinList) {
            if (SignalNode* node = FloatNodeList->RemoveLinkedSignal(s.c_str(), POLARITY_ANY, 0)) {
                node->next = nullptr;
                FloatPinList->AppendNode(node);
            }
        }
        out->signal->SetPinState(0);
        int cmb = ILBList->FindSignal(s.c_str(), LT_CMB);
        if (cmb) ILBList->UpdateSignal(cmb, POLARITY_ANY, LT_PIN);
    }
    // Read inverted, S's register now holds the complement of W's: what set
    // W clears S and the other way round.
    bool exchanged = (Options.swopPstRst || !Options.qfbPolarityAfterReg) && f == 0 &&
                     !(passNumber == 1 && InputDialect == DIALECT_ABEL4);
    TurnRegister(s.c_str(), sf, f == 0 ? Turn::State : Turn::None, exchanged,
                 wType != 0 && wType != LT_COMB ? wSaved : -1);
    return 1;
}

void APAR::MakeTBAR(SignalRec* chain) {
    if (!Options.blockPstRst[0] || !(Options.tRegister & 2) || !Options.minXorPtCount) return;
    SignalRec* out = GetOutputSRP(chain);
    if (!out || !out->FRptr || !out->signal) return;
    FunctionRec* f = out->FRptr;
    if (f->LRptr[SLOT_COMB] || (!f->LRptr[SLOT_AP] && !f->LRptr[SLOT_AR])) return;
    const char* name = out->signal->GetName();
    bool request = false;
    for (int kind : {GROUP_NOMIN, GROUP_USEPOL, GROUP_ACTIVELOW, GROUP_ACTIVEHIGH})
        request = request || (DesignGroups && DesignGroups->SignalInGroup(name, kind));
    LogicRec* main = f->GetLogicLRP();
    if (!request && main) main->Espresso = 0;
    LogicRec* t = f->LRptr[SLOT_T];
    if (!t || f->LRptr[SLOT_TBAR]) return;
    LogicRec* tbar = LogicRec::kopyLR(t);
    tbar->LHSpol = InvertPolarity(tbar->LHSpol);
    Equation* flat = FlatEquation(tbar);
    delete tbar->eptr;
    delete tbar->x2ptr;
    tbar->x2ptr = nullptr;
    tbar->eptr = flat;
    // XOR with Q, then with Q': the complement, made the way the passes do it.
    int q = StateLiteral(name, true, 1);
    for (int literal : {q, -q}) {
        Equation* qe = LiteralEquation(literal);
        Equation* e = XorOfCopies(tbar->eptr, qe);
        delete qe;
        delete tbar->eptr;
        tbar->eptr = e;
    }
    f->LRptr[SLOT_TBAR] = tbar;
}

void APAR::InvertPresetResetOp(SignalRec* chain) {
    if (InputDialect != DIALECT_ABEL4 || Options.qfbPolarityAfterReg == 0) return;
    SignalRec* out = GetOutputSRP(chain);
    if (!out || !out->FRptr || !out->signal || out->FRptr->LRptr[SLOT_COMB]) return;
    FunctionRec* f = out->FRptr;
    const char* name = out->signal->GetName();
    LogicRec* main = f->GetLogicLRP();
    if (!main) {
        MESSAGE::Message(MSG_ERROR, 23, name);
        return;
    }
    bool low = Abel4LowNames && Abel4LowNames->FindString(name);
    if ((main->LHSpol == 0) == low) return;
    int p = f->LRptr[SLOT_AP] ? SLOT_AP : f->LRptr[SLOT_SP] ? SLOT_SP : -1;
    int r = f->LRptr[SLOT_AR] ? SLOT_AR : f->LRptr[SLOT_SR] ? SLOT_SR : -1;
    if (p < 0 && r < 0) return;
    if (Options.swopPstRst) {
        LogicRec* preset = p >= 0 ? f->LRptr[p] : nullptr;
        LogicRec* reset = r >= 0 ? f->LRptr[r] : nullptr;
        for (int s : {SLOT_AP, SLOT_AR, SLOT_SP, SLOT_SR}) {
            if (f->LRptr[s] != preset && f->LRptr[s] != reset) DropLogicRec(f->LRptr[s]);
            f->LRptr[s] = nullptr;
        }
        if (preset) f->LRptr[p == SLOT_AP ? SLOT_AR : SLOT_SR] = preset;
        if (reset) f->LRptr[r == SLOT_AR ? SLOT_AP : SLOT_SP] = reset;
        return;
    }
    auto simple = [&](int s) {
        if (s < 0) return true;
        LogicRec* l = f->LRptr[s];
        return !l->x2ptr && (IsConstantEquation(l->eptr) || SingleLiteralOf(l->eptr));
    };
    if (simple(p) && simple(r)) {
        for (int s : {p, r}) {
            if (s < 0) continue;
            LogicRec* l = f->LRptr[s];
            if (IsConstantEquation(l->eptr)) {
                ReplaceEquation(l, IsVCCEquation(l->eptr) ? newGND() : newVCC());
            } else {
                Equation* e = kopyequ(l->eptr);
                e->GetFirstPT()->literals[1] = -e->GetFirstPT()->literals[1];
                ReplaceEquation(l, e);
            }
        }
        return;
    }
    main->Espresso = 0;
    // An XOR pair turns its polarity itself (one operand complemented, the
    // polarity inverted); inverting it here as well would complement the
    // register's function, where every other function keeps it.
    if (main->x2ptr && SpecialInvertXOR(out, main)) return;
    if (main->x2ptr) RemoveXOR(main, nullptr);
    main->LHSpol = InvertPolarity(main->LHSpol);
    ReplaceEquation(main, Compl2(main->eptr));
}
