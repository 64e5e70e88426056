// XOR forms of the later pass: turning an XOR's polarity without changing
// its value, and synthesizing an XOR from a sum that splits into two.
#include <utility>
#include <vector>

#include "optimizer/factor.h"
#include "optimizer/pass_options.h"
#include "optimizer/pass_tools.h"
#include "optimizer/postopt.h"
#include "plamodel/design_tables.h"
#include "plamodel/equation.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/records.h"
#include "plamodel/signal_list.h"

namespace {

// The operand becomes its complement (its old equation released).
void ComplementOperand(Equation*& operand) {
    Equation* c = ALGEBRA::Compl2(operand);
    ReleaseEquation(operand);
    operand = c;
}

}  // namespace

// Complementing one operand complements the XOR; with LHSpol inverted the
// function's value stays. The cheap cases first: an operand of single
// literals, then the complement of the first operand when it is smaller.
int POSTOPT::InvertXOR(LogicRec* lr) {
    if (!lr || !lr->eptr || !lr->x2ptr) {
        MESSAGE::Message(MSG_INTERNAL_ERROR, 5, "POSTOPT::InvertXOR", " NULL XOR input");
        return 0;
    }
    int first = SingleLiteralTerms(lr->eptr);
    if (first < 0) return 0;
    if (first == 1) {
        ComplementOperand(lr->eptr);
    } else {
        int second = SingleLiteralTerms(lr->x2ptr);
        if (second < 0) return 0;
        if (second == 1) {
            ComplementOperand(lr->x2ptr);
        } else {
            Equation* c = Compl2(lr->eptr);
            if (c->GetPTcount() >= lr->eptr->GetPTcount()) {
                delete c;
                return 0;
            }
            ReleaseEquation(lr->eptr);
            lr->eptr = c;
        }
    }
    lr->LHSpol = InvertPolarity(lr->LHSpol);
    return 1;
}

int POSTOPT::BuildXOR(SignalRec* record, int slot) {
    if (!Options.minXorPtCount || !Options.buildXor || (slot != SLOT_COMB && slot != SLOT_D)) return 0;
    FunctionRec* f = record->type == REC_OUTPUT_EQUATION ? record->FRptr : nullptr;
    LogicRec* lr = f ? f->LRptr[slot] : nullptr;
    if (!lr || !lr->eptr || lr->x2ptr || !record->signal || f->GetLogicLRP() != lr) return 0;
    IndexedEquationList* split = XOR_FACTOR::XorFactor(lr->eptr);
    if (!split) return 0;
    Equation* x = split->GetEquation(0);
    Equation* y = split->GetEquation(1);
    split->SetEquation(0, nullptr);
    split->SetEquation(1, nullptr);
    delete split;
    if (x->GetPTcount() < y->GetPTcount()) std::swap(x, y);

    const char* name = record->signal->GetName();
    Equation* before = lr->eptr;
    const int beforePol = lr->LHSpol;
    lr->eptr = x;
    lr->x2ptr = y;
    const int p = EffectivePolarity(name, lr);
    const int high = Options.activeHighOutputs ? 1 : 0;
    const bool expanders = Options.useExpanders && Options.useExpanders < x->GetPTcount();
    const bool accepted = expanders ? p != high : p == high;
    if (!accepted && !InvertXOR(lr)) {
        ReleaseEquation(lr->eptr);
        ReleaseEquation(lr->x2ptr);
        lr->eptr = before;
        lr->x2ptr = nullptr;
        lr->LHSpol = beforePol;
        lr->Espresso = 3;
        return 0;
    }
    MESSAGE::Message(MSG_INFORMATION, 34, label.c_str());
    // The output entry of the plain function is retired; the two operands
    // take entries of their own.
    const int type = slot + 5;
    int k = OBList ? OBList->FindSignal(name, type) : 0;
    int polarity = 1;
    if (k) {
        polarity = OBList->GetSignalPolarity(k);
        Equation* old = OBEquations ? OBEquations->GetEquation(k) : nullptr;
        if (OBEquations) OBEquations->SetEquation(k, nullptr);
        if (old && old != before) delete old;
        OBList->RenameSignal(k, "$ERROR$", POLARITY_ANY, LT_RETIRED);
    }
    ReleaseEquation(before);
    const int x1 = slot == SLOT_D ? LT_DX1 : LT_X1;
    AppendOutputEntry(name, polarity, x1, kopyequ(lr->x2ptr));
    AppendOutputEntry(name, polarity, x1 + 1, kopyequ(lr->eptr));
    return 1;
}
