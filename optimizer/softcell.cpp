// Soft cells (see softcell.h).
//
// The cells read their controls as product terms: an expander E = NAND(a, b,
// ...) is 1 unless every literal is 1. The preset and reset terms are active
// low (the term is 1 while the preset is off), the clock, the data and the
// hold condition of a latch gate active high. A control whose function has
// the other polarity is turned when its term is a constant or one literal;
// otherwise the cell is not built.
#include "optimizer/softcell.h"

#include <set>
#include <string>
#include <vector>

#include "optimizer/pass_tools.h"
#include "plamodel/design_tables.h"
#include "plamodel/equation.h"
#include "plamodel/groups.h"
#include "plamodel/int_list.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/records.h"
#include "plamodel/signal_list.h"

namespace {

// A product term for a cell: zero when it is the constant 0; no literals
// for the constant 1.
struct CellTerm {
    bool ok = false;
    bool zero = false;
    std::vector<int> literals;
};

// The one product term that is 1 exactly when the function has the value
// `want`; not ok for a function of several terms, an XOR, or a wide term
// that would have to be complemented. A missing function counts as the
// constant 0.
CellTerm TermFor(const LogicRec* logic, int want) {
    CellTerm c;
    bool value1;  // the term is 1 when the function is 1
    if (!logic || !logic->eptr) {
        c.ok = true;
        c.zero = want == 1;
        return c;
    }
    if (logic->x2ptr || logic->eptr->GetPTcount() > 1) return c;
    value1 = logic->LHSpol != 0;
    const int* t = logic->eptr->GetPTcount() ? logic->eptr->GetFirstPT()->literals : nullptr;
    bool constant = !t || IntListCount(t) == 0;
    bool one = constant && t && t[0] < 0;
    bool flip = value1 != (want == 1);
    if (constant) {
        c.ok = true;
        c.zero = one == flip;
        return c;
    }
    if (flip) {
        if (IntListCount(t) != 1) return c;
        c.ok = true;
        c.literals.push_back(-t[1]);
        return c;
    }
    c.ok = true;
    for (int k = 1; k <= IntListCount(t); ++k) c.literals.push_back(t[k]);
    return c;
}

// The expander's equation: one product term of the literals (constant 0
// when a term is).
void SetNand(const std::string& node, const std::vector<int>& inputs, const std::vector<const CellTerm*>& terms) {
    std::vector<int> literals = inputs;
    bool zero = false;
    for (const CellTerm* t : terms) {
        zero = zero || t->zero;
        literals.insert(literals.end(), t->literals.begin(), t->literals.end());
    }
    Equation* e = ProductEquation(literals, zero);
    SignalRec* chain = FindFloatRec(node.c_str(), nullptr);
    FunctionRec* f = OutputFunctions(chain);
    if (f && f->LRptr[SLOT_COMB]) {
        ReplaceEquation(f->LRptr[SLOT_COMB], e);
        f->LRptr[SLOT_COMB]->Espresso = 4;
    } else {
        delete e;
    }
}

// A new expander "EXP<tag>_n" (the first free n); returns its input.
int NewExpander(const char* tag, std::string& name) {
    for (int n = 1;; ++n) {
        name = std::string("EXP") + tag + "_" + std::to_string(n);
        if (!NodeNameInUse(name)) break;
    }
    return NewFloatNode(name, 0, newGND(), LT_CMB, 4);
}

// The inputs of the name that read its register (its plain, ".Q" and ".CMB"
// entries); used: only those some term uses.
std::vector<int> StateInputs(const char* name) {
    std::vector<int> found;
    for (int j = 1; ILBList && j <= ILBCount; ++j) {
        const char* n = ILBList->GetSignalName(j);
        int t = ILBList->GetSignalType(j);
        if (n && SameSignalName(n, name) && (t == LT_PIN || t == LT_Q || t == LT_CMB)) found.push_back(j);
    }
    return found;
}

bool Used(int j) { return j < static_cast<int>(ILBUse.size()) && ILBUse[static_cast<size_t>(j)] != '-'; }

// Every literal reading the state Q becomes +high, every one reading its
// complement +low (0: no such output; the caller made sure it is not read).
void MoveReaders(const char* name, int high, int low) {
    for (int j : StateInputs(name)) {
        bool direct = ILBList->GetSignalPolarity(j) != 0;
        int pos = direct ? high : low, neg = direct ? low : high;
        for (int slot = 0; slot < SLOT_COUNT; ++slot) {
            if (pos) SearchDesign(3, slot, j, pos);
            if (neg) SearchDesign(3, slot, -j, neg);
        }
    }
}

void ReportNames(const std::vector<std::string>& names) {
    for (size_t k = 0; k < names.size(); ++k)
        MESSAGE::Message(MSG_REPORT, 0, k ? ", " : "          ", names[k].c_str(), k + 1 == names.size() ? "\n" : "");
}

// Only the given slots may be filled.
bool OnlySlots(const FunctionRec* f, std::initializer_list<int> allowed) {
    for (int s = 0; s < SLOT_COUNT; ++s) {
        if (!f->LRptr[s]) continue;
        bool ok = false;
        for (int a : allowed) ok = ok || a == s;
        if (!ok) return false;
    }
    return true;
}

int Terms(const LogicRec* l) { return l && l->eptr ? l->eptr->GetPTcount() : 0; }

}  // namespace

bool SOFTCELL::Offered(SignalRec* record, int pinNode) {
    if (!DesignGroups || !record->signal || !record->FRptr || record->FRptr->GetLogicType() == LT_COMB) return false;
    const char* name = record->signal->GetName();
    int member = DesignGroups->SignalInGroup(name, GROUP_SOFT);
    return member == 1 || (member == -1 && !pinNode && !isPIN(name));
}

int SOFTCELL::SoftCell(SignalRec* record, int budget, int warn) {
    if (!record || !record->signal || !record->FRptr) return 0;
    const char* name = record->signal->GetName();
    int w = 0;
    if (DesignGroups && DesignGroups->SignalInGroup(name, GROUP_MCELL))
        w = 10;
    else if (isPIN(name))
        w = 7;
    else if (PinNodeList && PinNodeList->FindSignal(name, 0))
        w = 8;
    if (w) {
        if (warn) MESSAGE::Message(MSG_WARNING, w, name);
        return 0;
    }
    if (budget >= 2 && BuildRSLatch(record)) return 3;
    if (budget >= 3 && BuildLatch(record)) return 3;
    if (budget >= 6 && BuildDRegister(record)) return 6;
    if (warn) MESSAGE::Message(MSG_WARNING, 9, name);
    return 0;
}

int SOFTCELL::BuildRSLatch(SignalRec* record) {
    FunctionRec* f = record->FRptr;
    const char* name = record->signal->GetName();
    if (record->type != REC_OUTPUT_EQUATION || !OnlySlots(f, {SLOT_D, SLOT_AP, SLOT_AR})) return 0;
    // Without a clock the data never counts: it must be the constant 0.
    if (LogicRec* d = f->LRptr[SLOT_D]) {
        CellTerm data = TermFor(d, 1);
        if (!data.ok || !data.zero) return 0;
    }
    LogicRec* ap = f->LRptr[SLOT_AP];
    LogicRec* ar = f->LRptr[SLOT_AR];
    if (!ap || !ar || Terms(ap) > 1 || Terms(ar) > 1) return 0;
    CellTerm set = TermFor(ap, 0), reset = TermFor(ar, 0);
    if (!set.ok || !reset.ok || record->signal->GetPolarity() == 0) return 0;
    std::string sName, rName;
    int s = NewExpander("RS", sName);
    int r = NewExpander("RS", rName);
    MESSAGE::Message(MSG_INFORMATION, 30, name);
    ReportNames({sName, rName});
    SetNand(sName, {r}, {&set});
    SetNand(rName, {s}, {&reset});
    MoveReaders(name, s, r);
    RetireSignal(record);
    return 1;
}

int SOFTCELL::BuildLatch(SignalRec* record) {
    FunctionRec* f = record->FRptr;
    const char* name = record->signal->GetName();
    if (record->type != REC_OUTPUT_EQUATION || !OnlySlots(f, {SLOT_D, SLOT_LE, SLOT_LH})) return 0;
    // The cell has no complemented output: the state is read positively only.
    int q = ILBList ? ILBList->FindSignal(name, LT_Q) : 0;
    if (!q || q >= static_cast<int>(ILBUse.size()) || ILBUse[static_cast<size_t>(q)] != '1') return 0;
    for (int j : StateInputs(name))
        if (Used(j) && (ILBUse[static_cast<size_t>(j)] != '1' || ILBList->GetSignalPolarity(j) == 0)) return 0;
    LogicRec* le = f->LRptr[SLOT_LE];
    LogicRec* lh = f->LRptr[SLOT_LH];
    LogicRec* d = f->LRptr[SLOT_D];
    if ((!le) == (!lh) || !d || Terms(d) > 1) return 0;
    LogicRec* gate = le ? le : lh;
    if (gate->x2ptr || !SingleLiteralOf(gate->eptr)) return 0;
    // LE holds while it is 1, LH while it is 0.
    CellTerm hold = TermFor(gate, le ? 1 : 0);
    CellTerm data = TermFor(d, 1);
    if (!hold.ok || !data.ok || record->signal->GetPolarity() == 0) return 0;
    CellTerm open;
    open.ok = true;
    open.literals.push_back(-hold.literals[0]);
    std::string aName, bName, cName;
    int a = NewExpander("LAT", aName);
    int b = NewExpander("LAT", bName);
    int c = NewExpander("LAT", cName);
    MESSAGE::Message(MSG_INFORMATION, 31, name);
    ReportNames({aName, bName, cName});
    SetNand(aName, {c}, {&hold});
    SetNand(bName, {}, {&open, &data});
    SetNand(cName, {a, b}, {});
    MoveReaders(name, c, 0);
    RetireSignal(record);
    return 1;
}

int SOFTCELL::BuildDRegister(SignalRec* record) {
    FunctionRec* f = record->FRptr;
    const char* name = record->signal->GetName();
    if (record->type != REC_OUTPUT_EQUATION || !OnlySlots(f, {SLOT_D, SLOT_AP, SLOT_AR, SLOT_C})) return 0;
    LogicRec* d = f->LRptr[SLOT_D];
    LogicRec* c = f->LRptr[SLOT_C];
    if (!d || !c || !d->eptr || Terms(d) > 1 || Terms(c) > 1) return 0;
    if (Terms(f->LRptr[SLOT_AP]) > 1 || Terms(f->LRptr[SLOT_AR]) > 1) return 0;
    int p = d->LHSpol != 0 ? 1 : 0;
    if (d->x2ptr) {
        if (!IsConstantEquation(d->x2ptr)) return 0;
        if (IsVCCEquation(d->x2ptr)) p = 1 - p;
    }
    // The data term as written: the cell stores it, and the state is the
    // stored value for p 1, its complement for p 0.
    CellTerm data;
    {
        const int* t = d->eptr->GetPTcount() ? d->eptr->GetFirstPT()->literals : nullptr;
        data.ok = true;
        if (!t || IntListCount(t) == 0)
            data.zero = !(t && t[0] < 0);
        else
            for (int k = 1; k <= IntListCount(t); ++k) data.literals.push_back(t[k]);
    }
    CellTerm clock = TermFor(c, 1);
    // A missing preset or reset is off: the term is the constant 1.
    CellTerm set, reset;
    set.ok = reset.ok = true;
    if (f->LRptr[SLOT_AP]) set = TermFor(f->LRptr[SLOT_AP], 0);
    if (f->LRptr[SLOT_AR]) reset = TermFor(f->LRptr[SLOT_AR], 0);
    if (!clock.ok || !set.ok || !reset.ok || record->signal->GetPolarity() == 0) return 0;
    // With the state the complement of the stored value, the preset of the
    // state is a reset of the cell.
    if (p == 0) std::swap(set, reset);
    std::vector<std::string> names(6);
    std::vector<int> e(7, 0);
    for (int k = 1; k <= 6; ++k) e[static_cast<size_t>(k)] = NewExpander("DFF", names[static_cast<size_t>(k - 1)]);
    MESSAGE::Message(MSG_INFORMATION, 32, name);
    ReportNames(names);
    SetNand(names[0], {e[2], e[4]}, {&set});
    SetNand(names[1], {e[1]}, {&clock, &reset});
    SetNand(names[2], {e[2], e[4]}, {&clock, &set});
    SetNand(names[3], {e[3]}, {&data, &reset});
    SetNand(names[4], {e[2], e[6]}, {&set});
    SetNand(names[5], {e[3], e[5]}, {&reset});
    if (p)
        MoveReaders(name, e[5], e[6]);
    else
        MoveReaders(name, e[6], e[5]);
    RetireSignal(record);
    return 1;
}

void SOFTCELL::RetireSignal(SignalRec* record) {
    const char* name = record->signal->GetName();
    std::set<Equation*> equations;
    for (int i = 1; OBList && i <= OBCount; ++i) {
        const char* n = OBList->GetSignalName(i);
        if (!n || !SameSignalName(n, name)) continue;
        OBList->UpdateSignal(i, OBList->GetSignalPolarity(i), LT_RETIRED);
        if (OBEquations && i < OBEquations->count) {
            if (Equation* e = OBEquations->GetEquation(i)) equations.insert(e);
            OBEquations->SetEquation(i, nullptr);
        }
    }
    for (int j = 1; ILBList && j <= ILBCount; ++j) {
        const char* n = ILBList->GetSignalName(j);
        if (n && SameSignalName(n, name)) ILBList->UpdateSignal(j, ILBList->GetSignalPolarity(j), LT_RETIRED);
    }
    // The records stay (empty) until the sweep is past them.
    for (SignalRec* r = FindFloatRec(name, nullptr); r; r = r->next) {
        for (int s = 0; r->FRptr && s < SLOT_COUNT; ++s) {
            LogicRec*& l = r->FRptr->LRptr[s];
            if (!l) continue;
            if (l->eptr) equations.insert(l->eptr);
            if (l->x2ptr) equations.insert(l->x2ptr);
            delete l;
            l = nullptr;
        }
    }
    for (Equation* e : equations) delete e;
    converted_.push_back(name);
}

void SOFTCELL::RemoveSoftCellSignals() {
    for (const std::string& name : converted_) {
        SignalRec::DeleteFloatRec(name.c_str());
        for (LinkedSignalList* list : {FloatNodeList, FloatPinList}) {
            SignalNode* node = list ? list->RemoveLinkedSignal(name.c_str(), POLARITY_ANY, LOGIC_TYPE_ANY) : nullptr;
            if (!node) continue;
            delete node->signal;  // the records that shared it are gone
            delete node;
        }
    }
    converted_.clear();
}
