// Small operations on the design records that several optimizer passes share.
#include "optimizer/pass_tools.h"

#include <algorithm>
#include <vector>

#include "optimizer/pass_options.h"
#include "plamodel/algebra.h"
#include "plamodel/design_tables.h"
#include "plamodel/device_options.h"
#include "plamodel/equation.h"
#include "plamodel/groups.h"
#include "plamodel/int_list.h"
#include "plamodel/pla_in.h"
#include "plamodel/plcxref.h"
#include "plamodel/records.h"
#include "plamodel/signal_list.h"

namespace {

// The table is indexed by slot number, so its order must follow the SLOT_ constants. A slot added
// to SLOT_COUNT without a string here would leave a null pointer, which SlotLabel would then
// append to a std::string.
const char* const kSlotSuffix[SLOT_COUNT] = {"",    ".D",  ".T",  "",    "",     "",     "",     ".Tbar",
                                             ".AP", ".AR", ".SP", ".SR", ".API", ".ARI", ".SPI", ".SRI",
                                             ".CI", ".C",  ".LE", ".LH", ".OE",  ".ES"};

}  // namespace

const char* SlotSuffix(int slot) { return slot >= 0 && slot < SLOT_COUNT ? kSlotSuffix[slot] : ""; }

std::string SlotLabel(const char* name, int slot, int pinNode) {
    std::string label = std::string(name ? name : "") + SlotSuffix(slot);
    // Without a package cross-reference the bare number stands in for the pin label, so node 12
    // gives "[12]".
    if (pinNode) label += std::string("[") + (PinXref ? PinXref->GetPlcStr(pinNode) : std::to_string(pinNode)) + "]";
    return label;
}

void ReleaseEquation(Equation* equation) {
    if (!equation) return;
    // The test compares pointers, not contents: an equal equation at another address is still
    // deleted. Without an OBEquations table the loop does not run and the equation goes at once.
    for (int i = 0; OBEquations && i < OBEquations->count; ++i)
        if (OBEquations->slots[i] == equation) return;
    delete equation;
}

void DropLogicRec(LogicRec* logic) {
    if (!logic) return;
    Equation* e = logic->eptr;
    Equation* x = logic->x2ptr;
    ReleaseEquation(e);
    // Both operands may be the same object, which a second release would delete twice.
    if (x != e) ReleaseEquation(x);
    delete logic;
}

void DeleteChainAndLogic(SignalRec* chain) {
    for (SignalRec* r = chain; r; r = r->next)
        for (int s = 0; r->FRptr && s < SLOT_COUNT; ++s) {
            DropLogicRec(r->FRptr->LRptr[s]);
            // The slot is cleared so that nothing reached through the chain still points at the
            // deleted record when the chain itself is deleted below.
            r->FRptr->LRptr[s] = nullptr;
        }
    DeleteSignalChain(chain);
}

void ReplaceEquation(LogicRec* logic, Equation* equation) {
    // Handing back the equation already in place must not release it, since the next line would
    // then store a dangling pointer.
    if (logic->eptr != equation) ReleaseEquation(logic->eptr);
    logic->eptr = equation;
}

Equation* LiteralEquation(int literal) {
    Equation* e = new Equation;
    // A term is a counted list: word 0 is the number of literals, and the literals follow. Literal
    // -7 gives {1, -7}.
    int* term = NewIntList(1);
    term[0] = 1;
    term[1] = literal;
    e->AddPT(term, 1, 1);
    return e;
}

Equation* XorOfCopies(const Equation* a, const Equation* b) {
    Equation* ca = kopyequ(a);
    Equation* cb = kopyequ(b);
    // This has to be worked out before the expansion, because the copies can no longer be examined
    // once ExpandXOR2 has consumed them.
    bool constant = IsGNDEquation(ca) || IsGNDEquation(cb) || IsVCCEquation(ca) || IsVCCEquation(cb);
    Equation* result = ALGEBRA::ExpandXOR2(ca, cb);
    if (constant) {  // then neither operand was consumed
        delete ca;
        delete cb;
    }
    return result;
}

bool SameTermsInOrder(const Equation* a, const Equation* b) {
    // Two null equations count as the same; a null one never matches a real one.
    if (!a || !b) return a == b;
    if (a->count != b->count) return false;
    const ORterm* ta = a->first;
    const ORterm* tb = b->first;
    for (; ta && tb; ta = ta->next, tb = tb->next) {
        if (ta->cover != tb->cover || !ta->literals != !tb->literals) return false;
        if (!ta->literals) continue;
        // The constant-1 term holds its count alone.
        const int words = ta->literals[0] < 0 ? 1 : ta->literals[0] + 1;
        if (ta->literals[0] != tb->literals[0] || !std::equal(ta->literals, ta->literals + words, tb->literals))
            return false;
    }
    // Both lists must end together, whatever the stored counts say.
    return !ta && !tb;
}

XorSums::~XorSums() {
    // Sums that no step has taken are still owned here and are freed with the copies of their
    // operands.
    for (auto& [owner, kept] : kept_) Drop(kept);
}

void XorSums::Drop(Kept& kept) {
    delete kept.a;
    delete kept.b;
    delete kept.sum;
    kept = {};
}

void XorSums::Keep(const std::string& owner, const Equation* a, const Equation* b, Equation* sum) {
    Kept& kept = kept_[owner];
    Drop(kept);
    // The operands are copied so that later changes to the caller's equations cannot alter what
    // Take compares against. The sum itself is stored as it is, so the caller must not delete it.
    kept = {kopyequ(a), kopyequ(b), sum};
}

Equation* XorSums::Take(const Equation* a, const Equation* b) {
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
        Kept& kept = it->second;
        // The owner plays no part in the search: the first entry whose two operands match is used,
        // even if another function kept it. The operands are compared in their places, so b XOR a
        // does not find a sum kept for a XOR b.
        if (!SameTermsInOrder(a, kept.a) || !SameTermsInOrder(b, kept.b)) continue;
        Equation* sum = kept.sum;
        // The sum now belongs to the caller; it is detached first because Drop deletes whatever
        // the entry still holds.
        kept.sum = nullptr;
        Drop(kept);
        kept_.erase(it);
        return sum;
    }
    return nullptr;
}

Equation* FlatEquation(const LogicRec* logic) {
    // A missing function counts as the constant 0.
    if (!logic) return newGND();
    Equation* e = logic->x2ptr ? XorOfCopies(logic->eptr, logic->x2ptr) : kopyequ(logic->eptr);
    return ALGEBRA::CleanGND(e);
}

int SingleLiteralOf(const Equation* equation) {
    if (!equation || equation->GetPTcount() != 1 || !equation->GetFirstPT()) return 0;
    const int* t = equation->GetFirstPT()->literals;
    // Literals are signed input numbers starting at 1, so 0 is free to mean that there is no
    // single literal; constant terms give 0 as well.
    return t && t[0] == 1 ? t[1] : 0;
}

int SingleLiteralOf(const LogicRec* logic) { return logic && !logic->x2ptr ? SingleLiteralOf(logic->eptr) : 0; }

bool IsConstantEquation(const Equation* equation) {
    return equation && equation->GetPTcount() == 1 && equation->GetFirstPT() &&
           IntListCount(equation->GetFirstPT()->literals) == 0;
}

bool IsConstantOne(const LogicRec* logic) {
    if (!logic || logic->x2ptr || !IsConstantEquation(logic->eptr)) return false;
    // Equation 1 with LHSpol 1 and equation 0 with LHSpol 0 both have the value 1; the other two
    // pairings are the constant 0.
    return IsVCCEquation(logic->eptr) == (logic->LHSpol != 0);
}

int AppendInput(const char* name, int polarity, int type) {
    if (!ILBList) ILBList = new IndexedSignalList(ILBCount + 2);
    while (ILBCount + 1 >= ILBList->GetSize()) IncreaseSizeofILB(ILBCount > 0 ? ILBCount : 1);
    while (static_cast<int>(ILBUse.size()) < ILBList->GetSize()) ILBUse += '-';
    // The count is raised before the entry is stored, so numbering starts at 1 and 0 can mean "not
    // found".
    ++ILBCount;
    ILBList->AddSignal(ILBCount, name, polarity, type);
    return ILBCount;
}

int AppendOutputEntry(const char* name, int polarity, int type, Equation* equation) {
    if (!OBList) OBList = new IndexedSignalList(11);
    ++OBCount;
    ++OutputSlotCount;
    while (OBCount >= OBList->GetSize()) OBList->IncreaseSize(10);
    if (OBEquations) {
        if (OBCount > OBEquations->GetCount()) OBEquations->AddEquations(10);
        // The column may already hold an equation, which is freed before the new one takes its
        // place.
        delete OBEquations->GetEquation(OBCount);
        OBEquations->SetEquation(OBCount, equation);
    } else {
        delete equation;
    }
    OBList->SetSignal(OBCount, new Signal(name, polarity, type));
    return OBCount;
}

int StateLiteral(const char* name, bool append, int appendPolarity) {
    int q = ILBList ? ILBList->FindSignal(name, LT_Q) : 0;
    if (!q) {
        if (!append) return 0;
        q = AppendInput(name, appendPolarity, LT_Q);
    }
    // Entry 12 with polarity 0 gives -12. This holds for an entry just appended too, so
    // appendPolarity 0 also yields a negated literal.
    return ILBList->GetSignalPolarity(q) == 0 ? -q : q;
}

int EffectivePolarity(const char* name, const LogicRec* logic) {
    // Any polarity other than 0 counts as 1, so the inversion below can only give 0 or 1.
    int p = GetPinNodePolarity(name) == 0 ? 0 : 1;
    return logic && logic->LHSpol == 0 ? 1 - p : p;
}

bool RegisterModel() { return !SwapAparOnAL && Options.qfbPolarityAfterReg > 0; }

bool KeepsPowerUpPolarity(const FunctionRec* f) {
    if (!f || !RegisterModel() || (!f->LRptr[SLOT_D] && !f->LRptr[SLOT_T])) return false;
    // A single constant-0 or missing term does not settle the answer; all four slots are looked
    // at, and the first constant 1 ends the search. A record without an equation is read as the
    // constant 0 before LHSpol is applied.
    for (int s : {SLOT_AP, SLOT_AR, SLOT_SP, SLOT_SR}) {
        const LogicRec* l = f->LRptr[s];
        if (!l) continue;
        // A preset or reset of logic need not act before the first clock:
        // until it does, the register shows its power-up state too.
        if (l->x2ptr || (l->eptr && !IsConstantEquation(l->eptr))) continue;
        // A constant 1 holds the register for good: its power-up state is
        // never seen.
        if ((l->eptr && IsVCCEquation(l->eptr)) != (l->LHSpol == 0)) return false;
    }
    return true;
}

int SavedPolarity(const char* name) {
    if (!DesignGroups) return -1;
    // A member list counts; a group of ALL says nothing of one register.
    if (DesignGroups->SignalInGroup(name, GROUP_SAVE_POL_AL) == 1) return 0;
    if (DesignGroups->SignalInGroup(name, GROUP_SAVE_POL_AH) == 1) return 1;
    return -1;
}

void SetSavedPolarity(const char* name, int polarity) {
    if (!DesignGroups) DesignGroups = new GroupList;
    int other = polarity ? GROUP_SAVE_POL_AL : GROUP_SAVE_POL_AH;
    // Every group of the other kind is emptied of the name, repeats included. SavedPolarity looks
    // at SAVE_POL_AL first, so an entry left there would hide a new one in SAVE_POL_AH.
    for (GroupRec* g = DesignGroups->GetNextGroup(nullptr); g; g = DesignGroups->GetNextGroup(g))
        if (g->kind == other && g->members)
            while (g->members->DeleteLinkedSignal(name, POLARITY_ANY, LOGIC_TYPE_ANY)) {}
    DesignGroups->AddSignalToGroup(name, polarity ? GROUP_SAVE_POL_AH : GROUP_SAVE_POL_AL);
}

FunctionRec* OutputFunctions(SignalRec* chain) {
    SignalRec* out = GetOutputSRP(chain);
    return out ? out->FRptr : nullptr;
}

const char* ChainName(const SignalRec* chain) { return chain && chain->signal ? chain->signal->GetName() : ""; }

void RenameInput(int n, int m) {
    // If input 5 has polarity 1 and input 8 polarity 0, uses of 5 become -8.
    int to = ILBList->GetSignalPolarity(n) == ILBList->GetSignalPolarity(m) ? m : -m;
    for (int slot = 0; slot < SLOT_COUNT; ++slot) SearchDesign(2, slot, n, to);
}

int CountUsers(int n, int kind, SignalRec** only) {
    FloatRec* users = FindOutputsUsingSignal(n, kind);
    int count = 0;
    for (FloatRec* f = users; f; f = f->next) {
        ++count;
        // Each match overwrites the last, so the result identifies the user only when the count is
        // 1; with no users it is left untouched.
        if (only) *only = f->head;
    }
    DeleteFloatList(users);
    return count;
}

SignalRec* ChainOf(const char* name, int* number) {
    int n = PinNodeList ? PinNodeList->FindSignal(name, 0) : 0;
    *number = n;
    if (n > 0 && n < static_cast<int>(PinNodeSRP.size()) && PinNodeSRP[static_cast<size_t>(n)])
        return PinNodeSRP[static_cast<size_t>(n)];
    *number = 0;
    return FindFloatRec(name, FloatList);
}

// The value of a function as an equation (its complement when LHSpol is 0).
Equation* ValueEquation(const LogicRec* logic) {
    // FlatEquation accepts a null record, but the next line reads LHSpol, so callers must pass a
    // real one.
    Equation* flat = FlatEquation(logic);
    if (logic->LHSpol) return flat;
    Equation* value = ALGEBRA::Compl2(flat);
    delete flat;
    return value;
}

// Examines an XOR operand from its last term to its first: -1 when a
// constant term comes before a term of several literals, 1 when every term
// is a single literal, 0 otherwise.
int SingleLiteralTerms(const Equation* e) {
    // The terms are linked forwards only, so their literal lists are gathered first to be walked
    // backwards. The vector borrows them and frees nothing.
    std::vector<const int*> terms;
    for (ORterm* t = e->GetFirstPT(); t; t = t->next) terms.push_back(t->literals);
    for (auto it = terms.rbegin(); it != terms.rend(); ++it) {
        const int* lit = *it;
        // The order decides the result: the terms {3}, {4 5}, constant give -1, while constant, {4
        // 5}, {3} give 0 because the long term is met first. An equation without terms gives 1.
        if (!lit || lit[0] <= 0) return -1;
        if (lit[0] != 1) return 0;
    }
    return 1;
}

bool NodeNameInUse(const std::string& name) {
    return GetPinNodeSignalPtr(name.c_str()) || (ILBList && ILBList->FindSignal(name.c_str(), 0)) ||
           (OBList && OBList->FindSignal(name.c_str(), 0)) || FindFloatByName(name.c_str());
}

std::string NextNodeName(const char* prefix, int& counter) {
    std::string name;
    do {
        // The counter belongs to the caller and stays raised, so names are not tried twice. With
        // prefix "S_", counter 3 and S_4 in use, the result is S_5 and the counter ends at 5.
        name = prefix + std::to_string(++counter);
    } while (NodeNameInUse(name));
    return name;
}

Equation* ProductEquation(const std::vector<int>& literals, bool zero) {
    // The zero flag wins over the literals, which are then ignored.
    if (zero) return newGND();
    if (literals.empty()) return newVCC();
    int* term = NewIntList(static_cast<int>(literals.size()));
    term[0] = static_cast<int>(literals.size());
    for (size_t k = 0; k < literals.size(); ++k) term[k + 1] = literals[k];
    Equation* e = new Equation;
    // Literals 3, -5, 3 become the product of 3 and -5.
    e->AddPT(RemoveDuplicateInts(term), 1, 1);
    return e;
}

int NewFloatNode(const std::string& name, int outPolarity, Equation* equation, int inputType, int espresso) {
    if (!FloatNodeList) FloatNodeList = new LinkedSignalList;
    FloatNodeList->AddSignal(name.c_str(), 1, 0);
    // The output entry has to exist before the records are built, since they are made from its
    // number in OBList.
    int ob = AppendOutputEntry(name.c_str(), outPolarity, LT_COMB, equation);
    int in = AppendInput(name.c_str(), 1, inputType);
    // AppendInput marks a new column as unused, so the mark is set here, after the call.
    ILBUse[static_cast<size_t>(in)] = '1';
    if (SignalRec* record = SignalRec::BuildSignalRec(OBList, ob)) {
        SignalRec::AttachOutputData(OBList, ob, record);
        SignalRec* out = GetOutputSRP(record);
        LogicRec* main = out && out->FRptr ? out->FRptr->GetLogicLRP() : nullptr;
        // A negative espresso leaves the class that the new record came with.
        if (main && espresso >= 0) main->Espresso = espresso;
    }
    return in;
}
