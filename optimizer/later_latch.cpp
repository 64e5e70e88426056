// Latches on devices whose macrocells have none: the latch becomes
// combinational logic that feeds its own value back.
#include <cstdlib>
#include <string>

#include "optimizer/driver.h"
#include "optimizer/pass_options.h"
#include "optimizer/pass_tools.h"
#include "optimizer/postopt.h"
#include "plamodel/algebra.h"
#include "plamodel/design_tables.h"
#include "plamodel/equation.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/records.h"
#include "plamodel/signal_list.h"

namespace {

bool IsZero(const LogicRec* logic) {
    if (!logic) return true;
    Equation* v = ValueEquation(logic);
    bool zero = IsGNDEquation(v) || v->GetPTcount() == 0;
    delete v;
    return zero;
}

// A gate that is one literal of a plain input without an output entry: a
// dedicated input pin, which the device can use as a latch gate.
bool DedicatedInputGate(const LogicRec* gate) {
    int literal = SingleLiteralOf(gate);
    if (!literal || !ILBList || std::abs(literal) > ILBCount) return false;
    int a = std::abs(literal);
    if (ILBList->GetSignalType(a) != LT_PIN) return false;
    const char* name = ILBList->GetSignalName(a);
    return name && OBList && !OBList->FindSignal(name, -1);
}

// The input entry that reads the name's own value from now on: its .Q entry
// becomes it (or, when the name has one already, the uses of .Q move there).
int FeedbackLiteral(const char* name, int type) {
    int q = ILBList->FindSignal(name, LT_Q);
    int entry = ILBList->FindSignal(name, type);
    if (q && entry) {
        ILBList->UpdateSignal(q, POLARITY_ANY, LT_RETIRED);
        RenameInput(q, entry);
    } else if (q) {
        ILBList->UpdateSignal(q, POLARITY_ANY, type);
        entry = q;
    } else if (!entry) {
        entry = AppendInput(name, 1, type);
    }
    ILBUse[static_cast<size_t>(entry)] = '1';
    return ILBList->GetSignalPolarity(entry) == 0 ? -entry : entry;
}

}  // namespace

// The latch's value: transparent (D) while the gate G lets data through,
// else the value fed back (F); a preset P sets it and a reset (N its
// complement) clears it: F.D.N + G.D.N + ~G.F.N + P.N. The consensus term
// F.D keeps the output steady while the gate closes.
int POSTOPT::LatchOutput(SignalRec* record) {
    FunctionRec* f = record->FRptr;
    if (Options.useExpanders || !f || !record->signal || record->type != REC_OUTPUT_EQUATION) return 0;
    LogicRec* d = f->LRptr[SLOT_D];
    int gateSlot = f->LRptr[SLOT_LH] ? SLOT_LH : SLOT_LE;
    LogicRec* gate = f->LRptr[gateSlot];
    if (!d || !d->eptr || !gate || !gate->eptr || !ILBList) return 0;
    if (Options.keepLatches && (Options.asynchClocks || DedicatedInputGate(gate))) return 0;
    const char* name = record->signal->GetName();

    int fb = FeedbackLiteral(name, Options.internalCmbFb ? LT_CMB : LT_PIN);
    Equation* g = ValueEquation(gate);
    if (gateSlot == SLOT_LE) {
        Equation* c = Compl2(g);
        delete g;
        g = c;
    }
    // Preset and reset as the value sees them: where they refer to a
    // register of polarity 0 (tools/k82x/README.md; so every register of a
    // device whose later pass has exchanged them all) the preset clears the
    // value and the reset sets it.
    int reference = SavedPolarity(name);
    if (reference < 0) reference = EffectivePolarity(name, d);
    LogicRec* set = f->LRptr[reference == 0 ? SLOT_AR : SLOT_AP];
    LogicRec* ar = f->LRptr[reference == 0 ? SLOT_AP : SLOT_AR];
    Equation* p = IsZero(set) ? nullptr : ValueEquation(set);
    Equation* n = nullptr;
    if (!IsZero(ar)) {
        Equation* r = ValueEquation(ar);
        n = Compl2(r);
        delete r;
    }
    Equation* dv = ValueEquation(d);
    auto times = [](Equation* a, const Equation* b) { return b ? AND2equ(a, kopyequ(b)) : a; };
    Equation* e = times(AND2equ(LiteralEquation(fb), kopyequ(dv)), n);
    e = OR2equ(e, times(AND2equ(kopyequ(g), kopyequ(dv)), n));
    e = OR2equ(e, times(AND2equ(Compl2(g), LiteralEquation(fb)), n));
    if (p) e = OR2equ(e, times(kopyequ(p), n));
    const bool again = Options.keepLatches || p || n;
    delete dv;
    delete g;
    delete p;
    delete n;

    for (int s : {SLOT_AP, SLOT_AR, SLOT_LE, SLOT_LH}) {
        if (f->LRptr[s]) DropLogicRec(f->LRptr[s]);
        f->LRptr[s] = nullptr;
    }
    f->LRptr[SLOT_D] = nullptr;
    f->LRptr[SLOT_COMB] = d;
    ReleaseEquation(d->x2ptr);
    d->x2ptr = nullptr;
    ReplaceEquation(d, e);
    d->LHSpol = 1;
    // Not minimized: the minimizer would drop the consensus term F.D (the
    // others cover it), and the value could glitch as the gate closes. The
    // pass still asks for the round it asks for.
    d->Espresso = 4;
    if (again) PassResult = RerunStatus;
    MESSAGE::Message(MSG_INFORMATION, 25, name);
    // The loop settles wherever the device powers up, not at the value the
    // design starts the latch at: say so by name.
    MESSAGE::Message(MSG_WARNING, 17, name);
    return 1;
}
