// The pre-optimization pass (the first pass after the records are built).
#include "optimizer/preopt.h"

#include <algorithm>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "optimizer/open_opt.h"
#include "optimizer/pass_options.h"
#include "optimizer/pass_tools.h"
#include "optimizer/sum_split.h"
#include "plamodel/design_tables.h"
#include "plamodel/equation.h"
#include "plamodel/groups.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/records.h"
#include "plamodel/signal_list.h"

int DTChoiceOff = 0;

namespace {

bool InGroup(const char* name, int kind) { return DesignGroups && DesignGroups->SignalInGroup(name, kind) != 0; }

// Puts a function into a slot; a function already there (the same function
// in the other register form, from an earlier pass) gives way.
void MoveToSlot(FunctionRec* f, int from, int to, LogicRec* logic) {
    f->LRptr[from] = nullptr;
    if (f->LRptr[to] && f->LRptr[to] != logic) DropLogicRec(f->LRptr[to]);
    f->LRptr[to] = logic;
}

}  // namespace

PREOPT::PREOPT() = default;

PREOPT::~PREOPT() {
    while (head_) {
        OptStep* next = head_->next;
        delete head_;
        head_ = next;
    }
}

int PREOPT::ExpandXOR(LogicRec* logic, const char* label) {
    Equation* sum =
        xorSums && logic && logic->eptr && logic->x2ptr ? xorSums->Take(logic->eptr, logic->x2ptr) : nullptr;
    return RemoveXOR(logic, label, sum);
}

int PREOPT::OpenOPT() {
    MESSAGE::Trace("PREOPT::OpenOPT");
    std::string word;
    int opened = ::OpenOPT(1, 1, word);
    if (opened && !word.empty())
        ReadFirstPassOptions(word, [this](int kind, int value) { AddOptStep(kind, value, nullptr); });
    ::CloseOPT();
    return opened;
}

void PREOPT::CloseOPT() { MESSAGE::Trace("PREOPT::CloseOPT"); }

void PREOPT::AddOptStep(int kind, int value, Signal* signal) {
    OptStep* step = new OptStep;
    step->kind = kind;
    step->value = value;
    step->signal = signal;
    if (tail_)
        tail_->next = step;
    else
        head_ = step;
    tail_ = step;
    ++count_;
}

void PREOPT::StartOPT() {
    MESSAGE::Trace("PREOPT::StartOPT");
    SaveOutputPolarity();
    GROUP_Commands();
    if (!Options.useInputRegisters && !Options.useFeedbackRegisters) GenerateDFF();
    ModifyAllSignals();
}

// The saved polarity is what a register's preset and reset refer to (see
// tools/k82x/README.md), so it is the polarity that the later pass compares
// with: that of the signal's main function, which a merge of the virtual-node
// step may have turned without its output entry. A name keeps the one group
// it has: the groups of an earlier first pass, and a name whose preset and
// reset the virtual-node step has exchanged already, are not saved again
// (saving nothing once any such group exists would leave the other names
// without one).
void PREOPT::SaveOutputPolarity() {
    if (!DesignGroups) DesignGroups = new GroupList;
    auto save = [](SignalRec* chain) {
        SignalRec* out = GetOutputSRP(chain);
        LogicRec* main = out && out->FRptr ? out->FRptr->GetLogicLRP() : nullptr;
        if (!main || !out->signal) return;
        const char* name = out->signal->GetName();
        if (SavedPolarity(name) < 0)
            DesignGroups->AddSignalToGroup(name,
                                           EffectivePolarity(name, main) == 1 ? GROUP_SAVE_POL_AH : GROUP_SAVE_POL_AL);
    };
    for (int i = 1; i <= MaxPinNode && i < static_cast<int>(PinNodeSRP.size()); ++i)
        save(PinNodeSRP[static_cast<size_t>(i)]);
    for (FloatRec* f = FloatList; f; f = f->next) save(f->head);
}

void PREOPT::GROUP_Commands() {
    static const struct {
        int group, kind, value;
    } requests[] = {
        {GROUP_ACTIVELOW, STEP_OUTPUT, 1}, {GROUP_ACTIVEHIGH, STEP_OUTPUT, 2}, {GROUP_NOMIN, STEP_OUTPUT, 4},
        {GROUP_USEPOL, STEP_OUTPUT, 3},    {GROUP_KEEPPOL, STEP_OUTPUT, 0},    {GROUP_KEEPXOR, STEP_KEEPXOR, 0},
        {GROUP_DFORCE, STEP_DFORCE, 0},    {GROUP_TFORCE, STEP_TFORCE, 0},     {GROUP_DTOPT, STEP_DTOPT, 0}};
    for (GroupRec* g = DesignGroups ? DesignGroups->GetNextGroup(nullptr) : nullptr; g;
         g = DesignGroups->GetNextGroup(g)) {
        for (const auto& r : requests) {
            if (r.group != g->kind) continue;
            if (!g->members) {
                AddOptStep(r.kind, r.value, nullptr);
                continue;
            }
            for (SignalNode* n = g->members->GetNextNode(nullptr); n; n = g->members->GetNextNode(n))
                AddOptStep(r.kind, r.value, n->signal);
        }
    }
}

void PREOPT::ModifyAllSignals() {
    MESSAGE::Trace("PREOPT::ModifyAllSignals");
    for (int i = 1; i <= MaxPinNode && i < static_cast<int>(PinNodeSRP.size()); ++i) {
        SignalRec* chain = PinNodeSRP[static_cast<size_t>(i)];
        if (!chain) continue;
        pinNode = i;
        SignalRec* result = ModifyOneSignal(chain);
        if (!result) DeleteChainAndLogic(PinNodeSRP[static_cast<size_t>(i)]);
        PinNodeSRP[static_cast<size_t>(i)] = result;
    }
    pinNode = 0;
    // The steps may take other entries out of the float list (merged wires,
    // pins that get an input register), so the next entry is looked up only
    // after the current one is done.
    for (FloatRec* f = FloatList; f;) {
        // The nodes that hold a register's complement (HoldComplementInNodes)
        // are made as they are to stand.
        if (complementNodes_.count(ChainName(f->head))) {
            f = f->next;
            continue;
        }
        SignalRec* result = ModifyOneSignal(f->head);
        FloatRec* next = f->next;
        if (result) {
            f->head = result;
        } else {
            DeleteChainAndLogic(f->head);
            if (FloatList == f) {
                FloatList = next;
            } else {
                FloatRec* p = FloatList;
                while (p && p->next != f) p = p->next;
                if (p) p->next = next;
            }
            delete f;
        }
        f = next;
    }
}

SignalRec* PREOPT::ModifyOneSignal(SignalRec* chain) {
    Fix_DefaultCmb(chain);
    SignalRec* out = GetOutputSRP(chain);
    const char* name = ChainName(chain);
    if (InGroup(name, GROUP_NOMIN)) {
        LogicRec* main = out && out->FRptr ? out->FRptr->GetLogicLRP() : nullptr;
        if (main) main->Espresso = 4;
        return chain;
    }
    Fix_PinNodeWire(chain, Options.noPinNodeWire);
    Fix_DedicatedInps(chain);
    std::vector<SignalRec*> records;
    for (SignalRec* r = chain; r; r = r->next)
        if (r->type == REC_OUTPUT_EQUATION || (r->type == REC_INPUT_REGISTER && r->FRptr)) records.push_back(r);
    for (SignalRec* r : records)
        if (r->FRptr && ModifyRecord(chain, r)) return nullptr;
    return chain;
}

int PREOPT::ModifyRecord(SignalRec* chain, SignalRec* record) {
    DTChoiceOff = Options.minXorPtCount || (Options.tRegister & 2) ? 0 : 1;
    FunctionRec* f = record->FRptr;
    const std::string name = record->signal ? record->signal->GetName() : "";
    std::set<LogicRec*> done;
    for (int k = 0; k < SLOT_COUNT; ++k) {
        int s = k;
        LogicRec* lr = f->LRptr[s];
        if (!lr || done.count(lr)) continue;
        bool converted = false;
        if (s == SLOT_D && isPIN(record->signal) == 1 && ILBList) {
            // The pin shows the register: its input reads the register back.
            LogicRec* oe = f->LRptr[SLOT_OE];
            if (!oe || IsConstantOne(oe)) {
                int plain = ILBList->FindSignal(name.c_str(), LT_PIN);
                if (plain) ILBList->UpdateSignal(plain, POLARITY_ANY, LT_Q);
            }
        }
        label = SlotLabel(name.c_str(), s, pinNode);
        SignalRec::RemovePolarityXOR(record, lr, s);
        if (s >= SLOT_J && s <= SLOT_S) {
            int to = s <= SLOT_K ? ConvertJK(record, f) : ConvertRS(record, f);
            if (to != SLOT_D && to != SLOT_T) continue;
            s = to;
            lr = f->LRptr[s];
            converted = true;
        }
        done.insert(lr);
        lr->CheckRHS |= Options.tRegister;
        ProcessQueue(record, s, lr);
        if (s == SLOT_T && (lr->CheckRHS & RHS_D) && !(lr->CheckRHS & (RHS_T | RHS_DT))) {
            MESSAGE::Message(MSG_INFORMATION, 9, label.c_str());
            ConvertDT(record, lr, true);
            MoveToSlot(f, SLOT_T, SLOT_D, lr);
            if (!Options.minXorPtCount) ExpandXOR(lr, label.c_str());
            s = SLOT_D;
        } else if (s == SLOT_D && (lr->CheckRHS & RHS_T) && !(lr->CheckRHS & (RHS_D | RHS_DT))) {
            MESSAGE::Message(MSG_INFORMATION, 8, label.c_str());
            ConvertDT(record, lr, false);
            MoveToSlot(f, SLOT_D, SLOT_T, lr);
            lr->Espresso = 0;
            ExpandXOR(lr, label.c_str());
            s = SLOT_T;
        }
        if (!Options.keepLatches && s == SLOT_D && (f->LRptr[SLOT_LE] || f->LRptr[SLOT_LH]))
            ExpandXOR(lr, label.c_str());
        if (s > SLOT_TBAR) ExpandXOR(lr, label.c_str());
        if (Options.minXorPtCount) ProcessQueue(lr);
        if ((lr->CheckRHS & RHS_DT) && (s == SLOT_D || s == SLOT_T)) {
            if (GenerateDT(record, s)) {
                s = SLOT_D;
                lr = f->LRptr[SLOT_D];
                done.insert(lr);
            }
            if (LogicRec* t = f->LRptr[SLOT_T])
                if (t->Espresso != 4) t->Espresso = 0;
            if ((lr->CheckRHS & (RHS_D | RHS_T)) != (RHS_D | RHS_T)) ExpandXOR(lr, label.c_str());
            label = SlotLabel(name.c_str(), s, pinNode);
        }
        if ((s == SLOT_T || s == SLOT_TBAR) && !(lr->CheckRHS & RHS_T)) ExpandXOR(lr, label.c_str());
        if (!Options.minXorPtCount && !converted) ExpandXOR(lr, label.c_str());
        if (Options.minXorPtCount && lr->x2ptr &&
            EffectivePolarity(name.c_str(), lr) != (Options.activeHighOutputs ? 1 : 0) &&
            !SpecialInvertXOR(record, lr)) {
            ExpandXOR(lr, label.c_str());
            lr->Espresso = 3;
        }
        EquationSinglePT(lr);
        // The D function of a register whose polarity decides its power-up
        // state (KeepsPowerUpPolarity) gets no choice of polarity (a
        // departure: with the best polarity's class the minimizer could
        // turn it): it is minimized for the polarity it has, in that
        // polarity's block, apart from its T form as before, unless its
        // complement is far smaller and goes to nodes of its own.
        if (s == SLOT_D && lr->Espresso == 3 && KeepsPowerUpPolarity(f) && !HoldComplementInNodes(record, lr))
            lr->Espresso = lr->LHSpol ? 2 : 1;
    }
    // The steps on the whole signal belong to its output logic.
    if (record->type != REC_OUTPUT_EQUATION) return 0;
    SetLatchToPhysicalContraints(chain);
    if ((Options.useInputRegisters || Options.useFeedbackRegisters) && GenerateIREG(chain)) return 1;
    MakeTBAR(chain);
    InvertPresetResetOp(chain);
    RaiseNode2Pin(chain);
    Fix_NodeRegFb(chain);
    return 0;
}

namespace {

// The complement of e, or null where it would pass `limit` product terms or
// is a constant.
Equation* BoundedComplement(const Equation* e, int limit) {
    ALGEBRA::TermBudget budget(limit);
    Equation* complement = ALGEBRA::Compl2(e);
    if (ALGEBRA::TermBudget::Passed() || complement->GetPTcount() > limit || IsConstantEquation(complement)) {
        delete complement;
        return nullptr;
    }
    return complement;
}

}  // namespace

// Beyond what the device options ask: a register that keeps its polarity
// for its power-up state may need far more terms than its complement (an
// equality of N bits: 2^N products, its complement 2N), which the minimizer
// would have taken, starting the device from the other state. Its
// complement goes instead into combinational nodes, at most a macrocell's
// sum (SIMPLE_SUM_SPLIT) each, and the register loads their inversion, one
// product term of the nodes: one macrocell more than the turned register,
// taken where it still saves macrocells over the polarity kept. The
// estimates are the sums eqtune builds: a macrocell per SIMPLE_SUM_SPLIT
// terms, a split register one more for the sum of its nodes; the kept
// polarity is weighed as the complement of the complement, so that a sum
// written larger than it minimizes to does not count. The T form made from
// the old D function goes: the D form of one term is the one to keep.
bool PREOPT::HoldComplementInNodes(SignalRec* record, LogicRec* logic) {
    const int m = Options.simpleSumSplit;
    if (m <= 0 || !record->signal || !logic->eptr || logic->x2ptr) return false;
    const int n = logic->eptr->GetPTcount();
    // Past MaxExpandedTerms (the largest cover the minimizer takes) nothing
    // is weighed: eqtune's complement grows with the square of the terms.
    if (n <= m || n > MaxExpandedTerms) return false;
    for (ORterm* t = logic->eptr->GetFirstPT(); t; t = t->next)
        if (t->cover != 1 || !t->literals) return false;
    auto cells = [m](int terms) { return (terms - 1) / m + 1; };
    // Far smaller: at most a quarter of the terms (a sum whose complement is
    // no smaller is given up the sooner), and fewer macrocells.
    Equation* complement = BoundedComplement(logic->eptr, std::min(n / 4, m * (cells(n) - 1)));
    if (!complement) return false;
    const int c = complement->GetPTcount();
    const int worth = std::max(m * cells(c), 4 * c);
    // The kept polarity, where it comes within that: no gain.
    Equation* kept = n > worth ? BoundedComplement(complement, worth) : nullptr;
    if (n <= worth || kept) {
        delete kept;
        delete complement;
        return false;
    }

    std::vector<const int*> terms;
    for (ORterm* t = complement->GetFirstPT(); t; t = t->next) terms.push_back(t->literals);
    std::vector<std::vector<int>> groups;
    if (c <= m) {
        groups.emplace_back(static_cast<size_t>(c));
        std::iota(groups[0].begin(), groups[0].end(), 0);
    } else {
        groups = GroupTermsForSplit(terms, m, false).members;
    }
    const std::string name = record->signal->GetName();
    // Named as the later pass names the parts of a split sum, which these
    // are: every reader of the file takes them as such.
    int counter = 0;
    std::vector<int> product;
    std::string nodes;
    for (const std::vector<int>& g : groups) {
        Equation* e = new Equation;
        for (int i : g) e->AddPT(kopyPT(terms[static_cast<size_t>(i)]), 1, 1);
        std::string node = NextNodeName("S_", counter);
        // Minimized for the polarity it has: the other is the large sum.
        product.push_back(-NewFloatNode(node, 1, e, LT_PIN, 0));
        complementNodes_.insert(node);
        nodes += (nodes.empty() ? "" : " ") + node;
    }
    delete complement;
    ReplaceEquation(logic, ProductEquation(product, false));
    logic->Espresso = 4;
    FunctionRec* f = record->FRptr;
    for (int s : {SLOT_T, SLOT_TBAR}) {
        if (!f->LRptr[s] || f->LRptr[s] == logic) continue;
        DropLogicRec(f->LRptr[s]);
        f->LRptr[s] = nullptr;
    }
    MESSAGE::Message(MSG_INFORMATION, 47, name.c_str(), nodes.c_str());
    return true;
}

void PREOPT::ProcessQueue(SignalRec* record, int slot, LogicRec* logic) {
    const char* name = record->signal ? record->signal->GetName() : "";
    for (const OptStep* st = head_; st; st = st->next) {
        bool named = !st->signal || SameSignalName(st->signal->GetName(), name);
        switch (st->kind) {
            case STEP_OUTPUT:
                if (named && (slot == SLOT_COMB || slot == SLOT_D || slot == SLOT_T || slot == SLOT_TBAR)) {
                    // A toggle function keeps its polarity.
                    int v = st->value;
                    if ((slot == SLOT_T || slot == SLOT_TBAR) && v != 4) v = 0;
                    logic->Espresso = v;
                }
                break;
            case STEP_XOR:
                if (logic->x2ptr) logic->Espresso = st->value;
                break;
            case STEP_KEEPXOR:
                if (named) {
                    logic->CheckRHS |= RHS_KEEPXOR;
                    logic->Espresso = st->value;
                }
                break;
            case STEP_DFORCE:
            case STEP_TFORCE:
                if (named) {
                    logic->CheckRHS &= ~(RHS_DT | RHS_D | RHS_T);
                    logic->CheckRHS |= st->kind == STEP_DFORCE ? RHS_D : RHS_T;
                }
                break;
            case STEP_DTOPT:
                if (named && !DTChoiceOff) logic->CheckRHS |= RHS_DT;
                break;
            case STEP_AP:
            case STEP_AR:
            case STEP_OE:
            case STEP_CLK: {
                int of = st->kind == STEP_AP   ? SLOT_AP
                         : st->kind == STEP_AR ? SLOT_AR
                         : st->kind == STEP_OE ? SLOT_OE
                                               : SLOT_C;
                if (slot == of) ControlClass(logic, name, st->value);
                break;
            }
            default:
                break;
        }
    }
}

// The class of a control function. With expanders the macrocell takes one
// product term of a control in either polarity; wider ones are minimized
// for the polarity that fits.
void PREOPT::ControlClass(LogicRec* logic, const char* name, int value) {
    if (!Options.useExpanders || SingleLiteralOf(logic)) {
        logic->Espresso = value;
        return;
    }
    if (!logic->x2ptr && IsConstantEquation(logic->eptr)) {
        logic->Espresso = 4;
        return;
    }
    int t = value != 1 ? 1 : 0;
    int p = EffectivePolarity(name, logic);
    int n = logic->eptr ? logic->eptr->GetPTcount() : 0;
    if (t == p)
        logic->Espresso = n < 2 ? 0 : (t == 1 ? 1 : 2);
    else
        logic->Espresso = n < 2 ? (t == 1 ? 1 : 2) : 3;
}

void PREOPT::ProcessQueue(LogicRec* logic) {
    for (const OptStep* st = head_; st; st = st->next)
        if (st->kind == STEP_XOR && (st->value == 1 || st->value == 2) && logic->x2ptr) logic->Espresso = st->value;
}

void PREOPT::EquationSinglePT(LogicRec* logic) {
    int e = logic->eptr ? logic->eptr->GetPTcount() : 0;
    int x = logic->x2ptr ? logic->x2ptr->GetPTcount() : 0;
    if (e <= 1 && x <= 1 && logic->Espresso != 1 && logic->Espresso != 2) logic->Espresso = 4;
}

void PREOPT::MakeFloatingPin(const char* name) {
    if (!FloatNodeList || !FloatPinList) return;
    SignalNode* node = FloatNodeList->RemoveLinkedSignal(name, POLARITY_ANY, 0);
    if (!node) return;
    node->next = nullptr;
    if (node->signal) node->signal->SetPinState(0);
    FloatPinList->AppendNode(node);
}

void PREOPT::Fix_DedicatedInps(SignalRec* chain) {
    if (!chain || isPIN(chain->signal) == 1 || GetOutputSRP(chain)) return;
    const char* name = ChainName(chain);
    if (!FloatNodeList || !FloatNodeList->FindSignal(name)) return;
    MESSAGE::Message(MSG_INFORMATION, 44, name);
    MakeFloatingPin(name);
}

void PREOPT::RaiseNode2Pin(SignalRec* chain) {
    if (!chain || isPIN(chain->signal) == 1) return;
    const char* name = ChainName(chain);
    if (!FloatNodeList || !FloatNodeList->FindSignal(name)) return;
    SignalRec* out = GetOutputSRP(chain);
    if (!out) {
        MESSAGE::Message(MSG_INFORMATION, 44, name);
    } else if (out->FRptr && out->FRptr->LRptr[SLOT_OE]) {
        MESSAGE::Message(MSG_INFORMATION, 41, name);
    } else {
        return;
    }
    MakeFloatingPin(name);
}

void PREOPT::Fix_DefaultCmb(SignalRec* chain) {
    if (InputDialect != DIALECT_NONE || !Options.internalCmbFb || Options.useExpanders) return;
    SignalRec* out = GetOutputSRP(chain);
    if (!out || !out->FRptr || isPIN(out->signal) != 1 || !ILBList) return;
    if (out->FRptr->GetLogicType() != LT_COMB) return;
    LogicRec* oe = out->FRptr->LRptr[SLOT_OE];
    if (oe && !IsConstantOne(oe)) return;
    int plain = ILBList->FindSignal(ChainName(chain), LT_PIN);
    if (plain) ILBList->UpdateSignal(plain, POLARITY_ANY, LT_CMB);
}

void PREOPT::SetLatchToPhysicalContraints(SignalRec* chain) {
    if (Options.latchTransparentWhen != 0 && Options.latchTransparentWhen != 1) return;
    SignalRec* out = GetOutputSRP(chain);
    if (!out || !out->FRptr) return;
    FunctionRec* f = out->FRptr;
    int from = Options.latchTransparentWhen == 1 ? SLOT_LE : SLOT_LH;
    int to = from == SLOT_LE ? SLOT_LH : SLOT_LE;
    LogicRec* gate = f->LRptr[from];
    // A latch given both gates keeps them as written: moving the one would
    // overwrite the other, and its function would be lost.
    if (!gate || f->LRptr[to]) return;
    Equation* flat = FlatEquation(gate);
    Equation* complement = Compl2(flat);
    delete flat;
    ReleaseEquation(gate->x2ptr);
    gate->x2ptr = nullptr;
    ReplaceEquation(gate, complement);
    f->LRptr[from] = nullptr;
    f->LRptr[to] = gate;
}

void PREOPT::Fix_NodeRegFb(SignalRec* chain) { MergeRegisterFeedback(chain, false); }

void PREOPT::MergeRegisterFeedback(SignalRec* chain, bool pins) {
    if (Options.promDevice || Options.softNoCombinatorial || !ILBList) return;
    SignalRec* out = GetOutputSRP(chain);
    if (!out || !out->FRptr || out->FRptr->LRptr[SLOT_COMB] || out->FRptr->LRptr[SLOT_OE]) return;
    const char* name = ChainName(chain);
    int q = ILBList->FindSignal(name, LT_Q);
    int plain = ILBList->FindSignal(name, LT_PIN);
    // Without an output enable the register's pin shows its state: the two
    // entries read the same value, and the one the device lacks goes.
    int from = Options.hasRegWithoutQfb ? q : plain;
    int to = Options.hasRegWithoutQfb ? plain : q;
    if (!from || (!pins && !Options.hasRegWithoutQfb && isPIN(out->signal) == 1)) return;
    if (to) {
        ILBList->UpdateSignal(from, POLARITY_ANY, LT_RETIRED);
        int m = ILBList->GetSignalPolarity(to) == ILBList->GetSignalPolarity(from) ? to : -to;
        for (int slot = 0; slot < SLOT_COUNT; ++slot) SearchDesign(2, slot, from, m);
    } else {
        ILBList->UpdateSignal(from, POLARITY_ANY, Options.hasRegWithoutQfb ? LT_PIN : LT_Q);
    }
}
