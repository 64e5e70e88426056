// Register-type conversions of the first pass: D and T into each other, J-K
// and R-S into D or T, both forms of a register, buried registers of pin
// inputs into input registers, and input registers into output registers on
// devices that have none.
//
// How a function reads (the reading every conversion keeps): a function's
// value is its equation (an XOR flattened), complemented when LHSpol is 0.
// The register state Q is what the signal's ".Q" entry reads. The next state
// is the value of D; Q xor the value of T (and of Tbar, the same toggle held
// in complemented form); J.Q' + K'.Q; S + R'.Q.
#include <cstdlib>
#include <string>
#include <vector>

#include "optimizer/pass_options.h"
#include "optimizer/pass_tools.h"
#include "optimizer/preopt.h"
#include "optimizer/vnodes.h"
#include "plamodel/design_tables.h"
#include "plamodel/equation.h"
#include "plamodel/int_list.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/records.h"
#include "plamodel/signal_list.h"
#include "plamodel/str_list.h"

namespace {

bool Abel4Low(const char* name) {
    return InputDialect == DIALECT_ABEL4 && Abel4LowNames && Abel4LowNames->FindString(name);
}

// The .Q literal of a conversion. Under -abel4 an output declared active low
// keeps its register feedback active low: the entry is taken as it reads.
int ConversionStateLiteral(const char* name) {
    if (!Abel4Low(name)) return StateLiteral(name, true, 1);
    int q = ILBList ? ILBList->FindSignal(name, LT_Q) : 0;
    return q ? q : AppendInput(name, 0, LT_Q);
}

Equation* And(Equation* a, Equation* b) { return ALGEBRA::AND2equ(a, b); }
Equation* Or(Equation* a, Equation* b) { return ALGEBRA::OR2equ(a, b); }
Equation* Lit(int literal) { return LiteralEquation(literal); }

// The literal that reads the pin's own value through its plain entry.
int PinLiteral(int entry) { return ILBList->GetSignalPolarity(entry) == 0 ? -entry : entry; }

// The value of a constant function (its constant term read with LHSpol).
int ConstantValue(const LogicRec* logic) {
    int v = IsVCCEquation(logic->eptr) ? 1 : 0;
    return logic->LHSpol ? v : 1 - v;
}

LogicRec* CopyOf(const LogicRec* logic) { return LogicRec::kopyLR(logic); }

// A lower bound on the product terms of every sum of products of the
// complement of e, found without building it, or 0 where the cheap argument
// does not apply. For a unate e, take terms on pairwise disjoint inputs, as
// they come, while every term left out holds an input outside theirs:
// setting each outside input so that its literal is 0 leaves their sum,
// whose complement needs the product of their literal counts (one prime per
// choice of a literal from each, every prime essential). The count stops at
// `enough`. A sum wider than the minimizer takes (twenty disjoint pairs need
// 2^20 terms) is found at the cost of reading it once. An e that reads
// input `held` (the register's own state; 0 for none) gets 0.
long long ComplementTermsAtLeast(const Equation* e, int held, long long enough) {
    std::vector<int> sign;   // per input: 0 unseen, else the sign it has in e
    std::vector<int> taken;  // per input: 1 when a chosen term holds it
    std::vector<const int*> chosen, left;
    for (const ORterm* t = e ? e->GetFirstPT() : nullptr; t; t = t->next) {
        const int* l = t->literals;
        if (!l || l[0] <= 0 || t->cover != 1) return 0;
        bool apart = true;
        for (int i = 1; i <= l[0]; ++i) {
            int v = std::abs(l[i]), s = l[i] > 0 ? 1 : -1;
            if (v == held) return 0;
            if (v >= static_cast<int>(sign.size())) {
                sign.resize(v + 1, 0);
                taken.resize(v + 1, 0);
            }
            if (sign[v] && sign[v] != s) return 0;  // binate
            sign[v] = s;
            if (taken[v]) apart = false;
        }
        if (!apart) {
            left.push_back(l);
            continue;
        }
        for (int i = 1; i <= l[0]; ++i) taken[std::abs(l[i])] = 1;
        chosen.push_back(l);
    }
    for (const int* l : left) {
        bool outside = false;
        for (int i = 1; i <= l[0] && !outside; ++i) outside = !taken[std::abs(l[i])];
        if (!outside) return 0;
    }
    long long product = chosen.empty() ? 0 : 1;
    for (const int* l : chosen)
        if ((product *= l[0]) >= enough) return enough;
    return product;
}

// Every literal of input `from` becomes `to`, a complemented one -to.
void RenameLiteral(Equation* e, int from, int to) {
    for (ORterm* t = e->first; t; t = t->next)
        for (int k = 1; k <= IntListCount(t->literals); ++k)
            if (std::abs(t->literals[k]) == from) t->literals[k] = t->literals[k] > 0 ? to : -to;
    e->TermsChanged();
}

// Puts a function into a slot; a function already there gives way.
void MoveToSlotOf(FunctionRec* f, int slot, LogicRec* logic) {
    if (f->LRptr[slot] && f->LRptr[slot] != logic) DropLogicRec(f->LRptr[slot]);
    f->LRptr[slot] = logic;
}

}  // namespace

// Where the polarity acts after the register (QFB&PolarityAfterReg) a T
// register toggles where its equation as written is 1, whatever its polarity
// (tools/k82x/README.md): its D form is E xor Q for polarity 1 and E xor Q'
// for polarity 0, in the same polarity. The rule of the D-to-T direction,
// which inverts the polarity of a register of polarity 0, would there give
// the complement of the next state; the T-to-D direction keeps it.
int PREOPT::ConvertDT(SignalRec* record, LogicRec* logic, bool toD, bool later) {
    MESSAGE::Trace("PREOPT::ConvertDT");
    const char* name = record->signal ? record->signal->GetName() : "";
    Equation* e = FlatEquation(logic);
    int q = StateLiteral(name, true, 1);
    int p = record->signal && record->signal->GetPolarity() == 0 ? 0 : 1;
    if (logic->LHSpol == 0) p = 1 - p;
    int literal;
    if (Options.qfbPolarityAfterReg == 0 && later) {
        // The later pass turns a register of polarity 0 first, then to the
        // device's output polarity.
        literal = p ? q : -q;
        if (p == 0) logic->LHSpol = InvertPolarity(logic->LHSpol);
        if ((Options.activeHighOutputs ? 1 : 0) != logic->LHSpol) {
            literal = -literal;
            logic->LHSpol = InvertPolarity(logic->LHSpol);
            logic->Espresso = 0;
        }
    } else if (Options.qfbPolarityAfterReg == 0) {
        literal = p ? q : -q;
        if ((Options.activeHighOutputs ? 1 : 0) != logic->LHSpol) {
            literal = -literal;
            logic->LHSpol = InvertPolarity(logic->LHSpol);
            logic->Espresso = 0;
        }
        if (p == 0) logic->LHSpol = InvertPolarity(logic->LHSpol);
    } else if (toD) {
        literal = p ? q : -q;
    } else {
        literal = q;
        if (!Options.activeHighOutputs && p == 0) {
            literal = -q;
            // The rule gives the T form the other polarity: the same toggle,
            // the register holding the complement. One whose polarity shows
            // its power-up state (KeepsPowerUpPolarity) would then start from
            // the other state, so its T form keeps the register's polarity
            // (E xor Q', toggling alike).
            if (!KeepsPowerUpPolarity(record->FRptr)) logic->LHSpol = InvertPolarity(logic->LHSpol);
        }
    }
    ReleaseEquation(logic->x2ptr);
    logic->x2ptr = Lit(literal);
    ReplaceEquation(logic, e);
    return 1;
}

// J-K: next = J.Q' + K'.Q with J and K read with their polarities. Every
// row writes J.Q' + K.Q: as a T function when J and K have the same
// polarity, as a D function otherwise, with J's polarity.
int PREOPT::ConvertJK(SignalRec* record, FunctionRec* f) {
    MESSAGE::Trace("PREOPT::ConvertJK");
    const char* name = record->signal ? record->signal->GetName() : "";
    LogicRec* j = f->LRptr[SLOT_J];
    LogicRec* k = f->LRptr[SLOT_K];
    if (!j || !k) {
        MESSAGE::Message(MSG_ERROR, 31, name, j ? ".K" : ".J");
        return j ? 4 : 3;
    }
    Equation* J = FlatEquation(j);
    Equation* K = FlatEquation(k);
    bool low = Abel4Low(name);
    int q = ConversionStateLiteral(name);
    int a = j->LHSpol, b = k->LHSpol;
    if (low) a = 1 - a, b = 1 - b;
    int slot = a == b ? SLOT_T : SLOT_D;
    MESSAGE::Message(MSG_INFORMATION, slot == SLOT_T ? 12 : 10, label.c_str());
    return PlaceConverted(f, SLOT_J, SLOT_K, Or(And(J, Lit(-q)), And(K, Lit(q))), a, a, slot, low);
}

// R-S: next = S + R'.Q (the set dominates) with S and R read with their
// polarities; the rows below are written with S's polarity:
//   S 1, R 1: T = S.Q' + R.Q.S'         S 1, R 0: D = S + R.Q
//   S 0, R 0: T = S.Q' + R.Q + S'.Q     S 0, R 1: D = S.Q' + S.R
// The register takes R's polarity (PlaceConverted).
int PREOPT::ConvertRS(SignalRec* record, FunctionRec* f) {
    MESSAGE::Trace("PREOPT::ConvertRS");
    const char* name = record->signal ? record->signal->GetName() : "";
    LogicRec* s = f->LRptr[SLOT_S];
    LogicRec* r = f->LRptr[SLOT_R];
    if (!s || !r) {
        MESSAGE::Message(MSG_ERROR, 31, name, s ? ".R" : ".S");
        return s ? 6 : 5;
    }
    Equation* S = FlatEquation(s);
    Equation* R = FlatEquation(r);
    bool low = Abel4Low(name);
    // Always a new entry: the R-S register's state is read afresh.
    int q = AppendInput(name, low ? 0 : 1, LT_Q);
    int b = s->LHSpol, a = r->LHSpol;
    if (low) a = 1 - a, b = 1 - b;
    Equation* e;
    int slot;
    if (b == 1 && a == 1) {
        Equation* notS = Compl2(S);
        e = Or(And(kopyequ(S), Lit(-q)), And(And(R, Lit(q)), notS));
        slot = SLOT_T;
    } else if (b == 1) {
        e = Or(kopyequ(S), And(R, Lit(q)));
        slot = SLOT_D;
    } else if (a == 0) {
        Equation* notS = Compl2(S);
        e = Or(Or(And(kopyequ(S), Lit(-q)), And(R, Lit(q))), And(notS, Lit(q)));
        slot = SLOT_T;
    } else {
        e = Or(And(kopyequ(S), Lit(-q)), And(kopyequ(S), R));
        slot = SLOT_D;
    }
    delete S;
    MESSAGE::Message(MSG_INFORMATION, slot == SLOT_T ? 13 : 11, label.c_str());
    return PlaceConverted(f, SLOT_S, SLOT_R, e, b, a, slot, low);
}

// The converted function replaces the two halves (first: J or S, whose
// class it keeps where the polarity is applied after the register). The
// equation is written for `polarity`; the register takes the polarity of
// its J or R function as written (`reference`), the one its preset and
// reset refer to and the group SAVE_POL_AH/AL saves: a register holds 0 at
// power-up, so a register of the other polarity would show the complement
// of what the D form of that polarity shows until its preset or reset acts
// (tools/k82x/README.md). The conversion table gives an R-S register of two
// polarities S's polarity instead; it is given R's here, its function
// complemented. Names that -abel4 declared active low keep the table's
// register (their preset and reset are settled by InvertPresetResetOp).
int PREOPT::PlaceConverted(FunctionRec* f, int first, int second, Equation* e, int polarity, int reference, int slot,
                           bool abel4Low) {
    LogicRec* n = new LogicRec;
    n->LHSpol = abel4Low ? InvertPolarity(polarity) : reference;
    n->Espresso = Options.qfbPolarityAfterReg ? f->LRptr[first]->Espresso : 0;
    if (!abel4Low && reference != polarity) {
        Equation* complement = Compl2(e);
        delete e;
        e = complement;
    }
    // A T function of polarity 0 holds the complement of the toggle. Where
    // the polarity acts after the register the macrocell toggles where the
    // equation as written is 1 (tools/k82x/README.md): the equation becomes
    // the toggle itself, the register keeping its polarity (under -abel4 a
    // register of polarity 1).
    if (slot == SLOT_T && n->LHSpol == 0 && Options.qfbPolarityAfterReg) {
        Equation* toggle = Compl2(e);
        delete e;
        e = toggle;
        if (abel4Low) n->LHSpol = 1;
    }
    n->eptr = e;
    DropLogicRec(f->LRptr[first]);
    DropLogicRec(f->LRptr[second]);
    f->LRptr[first] = f->LRptr[second] = nullptr;
    MoveToSlotOf(f, slot, n);
    return slot;
}

int PREOPT::GenerateDT(SignalRec* record, int slot) {
    MESSAGE::Trace("PREOPT::GenerateDT");
    FunctionRec* f = record->FRptr;
    LogicRec* lr = f->LRptr[slot];
    if (!lr || (f->LRptr[SLOT_D] && f->LRptr[SLOT_T]) || f->LRptr[SLOT_LE] || f->LRptr[SLOT_LH]) return 0;
    if (!((lr->CheckRHS & RHS_DT) || (lr->CheckRHS & (RHS_D | RHS_T)) == (RHS_D | RHS_T) ||
          (Options.qfbPolarityAfterReg == 0 && lr->Espresso == 3)))
        return 0;
    auto form = [&](int espresso) {
        LogicRec* n = new LogicRec;
        n->CheckRHS = lr->CheckRHS;
        n->Espresso = espresso;
        n->LHSpol = lr->LHSpol;
        n->eptr = FlatEquation(lr);
        ConvertDT(record, n, slot == SLOT_T);
        return n;
    };
    // Each form is an offer to the D/T choice, written out as a sum (without
    // MIN_XOR_PT_COUNT its XOR is expanded): Q xor F, which where its Q
    // literal is 1 is the complement of F, so it needs at least as many
    // terms. One wider than the minimizer takes would cost time growing with
    // 2 to the number of F's terms (a register loaded with a wide OR or
    // inequality) and could never be chosen over F, so it is not made; F
    // stays alone. A unate D is settled without building anything; any other
    // form is written out under the term budget, which stops as soon as it
    // passes, and a sum within it is the one put in place (a T form's by the
    // pass, from xorSums).
    LogicRec* other = nullptr;
    Equation* sum = nullptr;
    if (!Options.minXorPtCount && !(lr->CheckRHS & RHS_KEEPXOR)) {
        int q = ILBList ? ILBList->FindSignal(record->signal ? record->signal->GetName() : "", LT_Q) : 0;
        if (slot == SLOT_D && !lr->x2ptr &&
            ComplementTermsAtLeast(lr->eptr, q, MaxExpandedTerms + 1) > MaxExpandedTerms)
            return 0;
        // With a .Q entry the form is made as it will stand. Without one
        // (which the form appends) F cannot read Q: the sum is made with a
        // stand-in literal that F does not read either, and the stand-in is
        // renamed once the form is made.
        const int standIn = ILBCount + 1;
        Equation* flat = q ? nullptr : FlatEquation(lr);
        if (q) other = form(lr->Espresso);
        {
            ALGEBRA::TermBudget budget(MaxExpandedTerms);
            Equation* literal = q ? nullptr : LiteralEquation(standIn);
            sum = q ? XorOfCopies(other->eptr, other->x2ptr) : XorOfCopies(flat, literal);
            delete literal;
            if (ALGEBRA::TermBudget::Passed() || sum->GetPTcount() > MaxExpandedTerms) {
                delete sum;
                sum = nullptr;
            }
        }
        delete flat;
        if (!sum) {
            DropLogicRec(other);
            return 0;
        }
        if (!other) {
            other = form(lr->Espresso);
            RenameLiteral(sum, standIn, SingleLiteralOf(other->x2ptr));
        }
    }
    MESSAGE::Message(MSG_INFORMATION, 14, label.c_str());
    if (slot == SLOT_D) {
        LogicRec* t = other ? other : form(lr->Espresso);
        MoveToSlotOf(f, SLOT_T, t);
        if (sum && xorSums)
            xorSums->Keep(std::string(record->signal ? record->signal->GetName() : "") + "#" + std::to_string(SLOT_T),
                          t->eptr, t->x2ptr, sum);
        else
            delete sum;
        if (Options.minXorPtCount) {
            LogicRec* tbar = form(0);
            tbar->LHSpol = InvertPolarity(tbar->LHSpol);
            int* literal = tbar->x2ptr->GetFirstPT()->literals;
            literal[1] = -literal[1];
            // Tbar is written as one equation (the writer has no XOR form of it).
            Equation* flat = FlatEquation(tbar);
            ReleaseEquation(tbar->x2ptr);
            tbar->x2ptr = nullptr;
            ReplaceEquation(tbar, flat);
            MoveToSlotOf(f, SLOT_TBAR, tbar);
        }
    } else {
        LogicRec* d = other ? other : form(lr->Espresso);
        MoveToSlotOf(f, SLOT_D, d);
        if (!Options.minXorPtCount) RemoveXOR(d, label.c_str(), sum);
    }
    return 1;
}

int PREOPT::GenerateIREG(SignalRec* chain) {
    MESSAGE::Trace("PREOPT::GenerateIREG");
    SignalRec* out = GetOutputSRP(chain);
    if (!out || !out->FRptr || !out->signal || !ILBList || !OBList) return 0;
    FunctionRec* nf = out->FRptr;
    const std::string n = out->signal->GetName();
    LogicRec* d = nf->LRptr[SLOT_D];
    // 1. A D register (or latch) without output enable, clocked by one literal.
    if (!d || nf->LRptr[SLOT_OE]) return 0;
    bool latch = nf->LRptr[SLOT_LE] || nf->LRptr[SLOT_LH];
    if (latch && !(Options.useInputRegisters && Options.keepLatches)) return 0;
    LogicRec* clock = nf->LRptr[SLOT_C]    ? nf->LRptr[SLOT_C]
                      : nf->LRptr[SLOT_LH] ? nf->LRptr[SLOT_LH]
                                           : nf->LRptr[SLOT_LE];
    if (!Options.asynchClocks && clock && !SingleLiteralOf(clock)) return 0;
    // 2. A node that samples one pin P without input register of its own.
    if (isPIN(out->signal) == 1 || d->x2ptr) return 0;
    int literal = SingleLiteralOf(d);
    if (!literal || std::abs(literal) > ILBCount) return 0;
    int a = std::abs(literal);
    const std::string p = ILBList->GetSignalName(a) ? ILBList->GetSignalName(a) : "";
    if (p.empty() || !isPIN(p.c_str()) || ILBList->FindSignal(p.c_str(), LT_QI)) return 0;
    // 3. P's input used by N alone, or P's register feedback where the device
    //    lets an output register serve as input register.
    int ta = ILBList->GetSignalType(a);
    SignalRec* only = nullptr;
    bool plainUse = (ta == 0 || ta == LT_PIN) && CountUsers(a, REC_OUTPUT_EQUATION, &only) == 1 && only == chain;
    bool feedbackUse = false;
    if (ta == LT_Q && Options.hasOregIreg && !ILBList->FindSignal(p.c_str(), LT_PIN)) {
        int number = isPIN(p.c_str());
        bool listed = number <= 0;
        for (int x : Options.oregIreg) listed = listed || x == number;
        feedbackUse = listed;
    }
    if (!plainUse && !feedbackUse) return 0;
    // 4.
    if (Options.useFeedbackRegisters && !OBList->FindSignal(p.c_str(), 0)) return 0;
    // 5.
    int errors = MESSAGE::ErrorCount(-1);
    SignalRec* nIreg = GetIregSRP(chain);
    if (nIreg && nIreg->FRptr && nIreg->FRptr->LRptr[SLOT_CI]) MESSAGE::Message(MSG_ERROR, 32, n.c_str(), ".D", ".CI");
    if (ILBList->FindSignal(n.c_str(), LT_QI)) MESSAGE::Message(MSG_ERROR, 32, n.c_str(), ".D", ".QI");
    if (MESSAGE::ErrorCount(-1) != errors || pinNode != 0) return 0;
    int e = ILBList->FindSignal(n.c_str(), LT_Q);
    if (!e) return 0;
    // 6. Constant presets and resets only, unless the device has them.
    static const int presetSlots[] = {SLOT_SP, SLOT_AP, SLOT_SR, SLOT_AR};
    if (!Options.iregSupportPresetReset)
        for (int s : presetSlots)
            if (nf->LRptr[s] && (nf->LRptr[s]->x2ptr || !IsConstantEquation(nf->LRptr[s]->eptr))) return 0;
    // 7. One clock literal for the pin and the node.
    if (Options.singleLabClock) {
        auto clockLiteral = [](const char* name) {
            for (int t : {LT_C, LT_LH, LT_LE}) {
                int i = OBList->FindSignal(name, t);
                if (i) return SingleLiteralOf(OBEquations ? OBEquations->GetEquation(i) : nullptr);
            }
            return 0;
        };
        int nc = clockLiteral(n.c_str()), pc = clockLiteral(p.c_str());
        if (nc && pc && nc != pc) return 0;
    }
    // 8. An input register holds the pin's value, 0 at power-up: a node that
    //    holds the pin's complement (it starts where its design starts a
    //    register at 1) would show from power-up what it does not, so one
    //    that no preset or reset sets stays a register of its own.
    if ((literal < 0) != (ILBList->GetSignalPolarity(a) == 0)) {
        bool setOrReset = false;
        for (int s : presetSlots)
            setOrReset =
                setOrReset || (nf->LRptr[s] && (nf->LRptr[s]->x2ptr || !IsConstantEquation(nf->LRptr[s]->eptr) ||
                                                ConstantValue(nf->LRptr[s]) != 0));
        if (!setOrReset) return 0;
    }
    if (!Options.iregSupportPresetReset && Options.zeroAparOnIreg)
        for (int s : presetSlots)
            if (nf->LRptr[s] && ConstantValue(nf->LRptr[s]) == 0) {
                DropLogicRec(nf->LRptr[s]);
                nf->LRptr[s] = nullptr;
            }

    // The conversion.
    if (feedbackUse) ILBList->UpdateSignal(a, POLARITY_ANY, LT_PIN);
    AddCommandText("IREG_PinNode 0 " + p + " " + n, false);
    // The input register holds the pin's value; N's feedback read N's value
    // through e. The .QI entry reads the input register so that every use of
    // e keeps reading what it read.
    int polarity = ILBList->GetSignalPolarity(a);
    if (d->LHSpol == 0) polarity = InvertPolarity(polarity);
    if (literal < 0) polarity = InvertPolarity(polarity);
    if (ILBList->GetSignalPolarity(e) == 0) polarity = InvertPolarity(polarity);
    ILBList->RenameSignal(e, p.c_str(), polarity, LT_QI);
    static const int renames[][2] = {{LT_C, LT_CI}, {LT_SR, LT_SRI}, {LT_SP, LT_SPI}, {LT_AR, LT_ARI}, {LT_AP, LT_API}};
    for (int i = 1; i <= OBCount; ++i) {
        if (!SameSignalName(OBList->GetSignalName(i), n.c_str())) continue;
        for (const auto& r : renames)
            if (OBList->GetSignalType(i) == r[0]) OBList->RenameSignal(i, p.c_str(), POLARITY_ANY, r[1]);
    }
    int number = 0;
    SignalRec* pChain = ChainOf(p.c_str(), &number);
    if (!pChain) {
        MESSAGE::Message(MSG_INTERNAL_ERROR, 5, "GenerateIREG", " PIN SRP not found.");
        return 0;
    }
    SignalRec* otherUser = nullptr;
    bool onlyN = CountUsers(a, REC_OUTPUT_EQUATION, &otherUser) <= 1 && (!otherUser || otherUser == chain) &&
                 CountUsers(a, REC_INPUT_REGISTER, nullptr) == 0;
    if (number)
        PinNodeSRP[static_cast<size_t>(number)] = nullptr;
    else
        RemoveFloatPtr(p.c_str());
    Signal* pSignal = pChain->signal;
    if (onlyN) {
        SignalRec* prev = nullptr;
        for (SignalRec* r = pChain; r; prev = r, r = r->next) {
            if (r->type != REC_INPUT) continue;
            (prev ? prev->next : pChain) = r->next;
            delete r;
            break;
        }
        ILBList->UpdateSignal(a, POLARITY_ANY, LT_RETIRED);
    }
    SignalRec* ireg = new SignalRec(pSignal, REC_INPUT_REGISTER);
    ireg->FRptr = new FunctionRec;
    static const int copies[][2] = {{SLOT_CI, SLOT_C},   {SLOT_LH, SLOT_LH},  {SLOT_LE, SLOT_LE}, {SLOT_API, SLOT_AP},
                                    {SLOT_ARI, SLOT_AR}, {SLOT_SPI, SLOT_SP}, {SLOT_SRI, SLOT_SR}};
    for (const auto& c : copies) ireg->FRptr->LRptr[c[0]] = CopyOf(nf->LRptr[c[1]]);
    ireg->next = pChain;
    if (number) {
        PinNodeSRP[static_cast<size_t>(number)] = ireg;
    } else {
        FloatRec* entry = new FloatRec;
        entry->head = ireg;
        MergeFloatList(entry);
    }
    for (int i = 1; i <= OBCount; ++i) {
        if (!SameSignalName(OBList->GetSignalName(i), n.c_str())) continue;
        OBList->UpdateSignal(i, POLARITY_ANY, LT_RETIRED);
        if (OBEquations) OBEquations->SetEquation(i, nullptr);
    }
    MESSAGE::Message(MSG_INFORMATION, latch ? 22 : 21, p.c_str());
    return 1;
}

void PREOPT::GenerateDFF() {
    MESSAGE::Trace("PREOPT::GenerateDFF");
    for (int i = 1; ILBList && i <= ILBCount; ++i) {
        if (ILBList->GetSignalType(i) != LT_QI || !IsInputUsed(i)) continue;
        const std::string p = ILBList->GetSignalName(i);
        int number = 0;
        SignalRec* chain = ChainOf(p.c_str(), &number);
        SignalRec* reg = GetIregSRP(chain);
        if (!reg) {
            MESSAGE::Message(MSG_INTERNAL_ERROR, 5, "GenerateDFF", " PIN SRP not found.");
            continue;
        }
        FloatRec* users = FindOutputsUsingSignal(i, REC_OUTPUT_EQUATION);
        if (!users) break;
        FunctionRec* rf = reg->FRptr;
        bool wires = true;
        for (FloatRec* u = users; u && wires; u = u->next) {
            FunctionRec* uf = OutputFunctions(u->head);
            wires = uf && uf->GetLogicType() == LT_COMB && SingleLiteralOf(uf->LRptr[SLOT_COMB]);
        }
        int plain = ILBList->FindSignal(p.c_str(), LT_PIN);
        int resume = i;
        // The register's presets and resets go with its clock, exchanged where
        // the new register holds the complement of the input register.
        auto copyControls = [&](FunctionRec* to, bool inverted) {
            if (!rf) return;
            if (!to->LRptr[SLOT_C]) to->LRptr[SLOT_C] = CopyOf(rf->LRptr[SLOT_CI]);
            static const int presets[][2] = {
                {SLOT_AP, SLOT_API}, {SLOT_AR, SLOT_ARI}, {SLOT_SP, SLOT_SPI}, {SLOT_SR, SLOT_SRI}};
            for (const auto& c : presets) {
                int target = c[0];
                if (inverted)
                    target = target == SLOT_AP   ? SLOT_AR
                             : target == SLOT_AR ? SLOT_AP
                             : target == SLOT_SP ? SLOT_SR
                                                 : SLOT_SP;
                if (!to->LRptr[target]) to->LRptr[target] = CopyOf(rf->LRptr[c[1]]);
            }
        };
        if (wires) {
            // Each wire becomes a D register that samples the pin itself.
            int qiPolarity = ILBList->GetSignalPolarity(i);
            std::vector<SignalRec*> userChains;
            for (FloatRec* u = users; u; u = u->next) userChains.push_back(u->head);
            std::vector<bool> inverted;
            for (SignalRec* u : userChains) {
                LogicRec* comb = OutputFunctions(u)->LRptr[SLOT_COMB];
                int literal = SingleLiteralOf(comb);
                inverted.push_back(((literal < 0) != (qiPolarity == 0)) != (comb->LHSpol == 0));
            }
            if (plain) {
                ILBList->UpdateSignal(i, POLARITY_ANY, LT_RETIRED);
                RenameInput(i, plain);
                resume = plain > i ? plain : i;
            } else {
                ILBList->UpdateSignal(i, POLARITY_ANY, LT_PIN);
            }
            for (size_t k = 0; k < userChains.size(); ++k) {
                SignalRec* u = userChains[k];
                const char* name = ChainName(u);
                int ob = OBList->FindSignal(name, LT_COMB);
                if (ob) OBList->UpdateSignal(ob, POLARITY_ANY, LT_D);
                int feedback = ILBList->FindSignal(name, LT_PIN);
                if (feedback) ILBList->UpdateSignal(feedback, POLARITY_ANY, LT_Q);
                FunctionRec* uf = OutputFunctions(u);
                MoveToSlotOf(uf, SLOT_D, uf->LRptr[SLOT_COMB]);
                uf->LRptr[SLOT_COMB] = nullptr;
                copyControls(uf, inverted[k]);
            }
        } else {
            // A node named after the pin takes the input register's place.
            std::string node = p + "_QI";
            if (FloatNodeList) FloatNodeList->AddSignal(node.c_str(), 1, 0);
            ++OBCount;
            ++OutputSlotCount;
            while (OBCount >= OBList->GetSize()) OBList->IncreaseSize(10);
            if (OBEquations && OBCount > OBEquations->GetCount()) OBEquations->AddEquations(10);
            OBList->SetSignal(OBCount, new Signal(node.c_str(), 1, LT_D));
            int source = plain ? PinLiteral(plain) : (ILBList->GetSignalPolarity(i) == 0 ? -i : i);
            if (OBEquations) {
                delete OBEquations->GetEquation(OBCount);
                OBEquations->SetEquation(OBCount, Lit(source));
            }
            int q = AppendInput(node.c_str(), 1, LT_Q);
            RenameInput(i, q);
            if (plain)
                ILBList->UpdateSignal(i, POLARITY_ANY, LT_RETIRED);
            else
                ILBList->UpdateSignal(i, POLARITY_ANY, LT_PIN);
            SignalRec* record = SignalRec::BuildSignalRec(OBList, OBCount);
            if (record) {
                SignalRec::AttachOutputData(OBList, OBCount, record);
                if (record->FRptr) copyControls(record->FRptr, false);
            }
        }
        DeleteFloatList(users);
        // The input register leaves the pin's chain; an input record stays.
        if (!number) RemoveFloatPtr(p.c_str());
        SignalRec* prev = nullptr;
        for (SignalRec* r = chain; r; prev = r, r = r->next) {
            if (r != reg) continue;
            (prev ? prev->next : chain) = r->next;
            break;
        }
        Signal* pSignal = reg->signal;
        for (int s = 0; reg->FRptr && s < SLOT_COUNT; ++s) {
            DropLogicRec(reg->FRptr->LRptr[s]);
            reg->FRptr->LRptr[s] = nullptr;
        }
        delete reg;
        if (!FindRecordOfKind(chain, REC_INPUT)) chain = SignalRec::AddSignalRec(chain, pSignal, REC_INPUT);
        if (number)
            PinNodeSRP[static_cast<size_t>(number)] = chain;
        else
            SignalRec::AddFloatRec(chain);
        MESSAGE::Message(MSG_INFORMATION, 24, p.c_str());
        i = resume;
    }
}
