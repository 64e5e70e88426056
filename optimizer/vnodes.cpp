// Virtual-node elimination of the first pass.
//
// How a virtual signal V reads (the register reading of the passes): a
// literal +i of one of V's input entries reads V's value, complemented when
// the entry's polarity is 0. V's value is its combinational function (its
// equation, an XOR flattened, complemented when LHSpol is 0), or for a
// register its state. Every substitution below keeps what each user reads.
// A register's preset and reset act on its register (the model of
// tools/k82x/README.md, which every reader of the chain follows): a merge
// that turns the register's polarity keeps them as they are.
#include "optimizer/vnodes.h"

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "optimizer/apar.h"
#include "optimizer/pass_options.h"
#include "optimizer/pass_tools.h"
#include "plamodel/design_tables.h"
#include "plamodel/device_options.h"
#include "plamodel/equation.h"
#include "plamodel/groups.h"
#include "plamodel/int_list.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/records.h"
#include "plamodel/signal_list.h"
#include "plamodel/str_list.h"

int VirtualMsgShown = 0;

namespace {

bool Errors() { return MESSAGE::ErrorCount(-1) != 0; }

bool InGroup(const char* name, int kind) { return DesignGroups && DesignGroups->SignalInGroup(name, kind) != 0; }

bool IsVirtual(const char* name) { return VirtualList && VirtualList->FindSignal(name); }

// Whether the first pass writes the XOR of a user's slot out as one sum:
// without MIN_XOR_PT_COUNT every XOR, with it those of the control slots,
// unless the signal keeps its XOR (GROUP KEEPXOR) or its logic as it stands
// (GROUP NOMIN).
bool XorExpandedLater(const char* name, int slot) {
    if (Options.minXorPtCount && slot <= SLOT_TBAR) return false;
    return !InGroup(name, GROUP_KEEPXOR) && !InGroup(name, GROUP_NOMIN);
}

bool UsesInput(const LogicRec* logic, int n) {
    if (!logic) return false;
    return MatchEquation(0, logic->eptr, n, 0, 0, 1) == 1 || MatchEquation(0, logic->x2ptr, n, 0, 0, 1) == 1;
}

bool AnySlotUses(const FunctionRec* f, int n) {
    for (int s = 0; f && s < SLOT_COUNT; ++s)
        if (UsesInput(f->LRptr[s], n)) return true;
    return false;
}

// Slots other than COMB: such a signal counts as registered.
bool HasSlotBesidesComb(const FunctionRec* f) {
    for (int s = 1; f && s < SLOT_COUNT; ++s)
        if (f->LRptr[s]) return true;
    return false;
}

LogicRec* FirstFilled(const FunctionRec* f) {
    for (int s = 0; f && s < SLOT_COUNT; ++s)
        if (f->LRptr[s]) return f->LRptr[s];
    return nullptr;
}

int Polarity(int entry) { return ILBList->GetSignalPolarity(entry) == 0 ? 0 : 1; }

// The input entries of a name that are not retired.
std::vector<int> EntriesOf(const std::string& name) {
    std::vector<int> entries;
    for (int j = 1; ILBList && j <= ILBCount; ++j)
        if (ILBList->GetSignalType(j) != LT_RETIRED && SameSignalName(ILBList->GetSignalName(j), name.c_str()))
            entries.push_back(j);
    return entries;
}

// The names in a signal list, in list order.
std::vector<std::string> NamesOf(const LinkedSignalList* list) {
    std::vector<std::string> names;
    for (SignalNode* n = list ? list->GetNextNode(nullptr) : nullptr; n; n = list->GetNextNode(n))
        if (n->signal) names.push_back(n->signal->GetName());
    return names;
}

// Moves a name's node from one list to the end of another; the Signal
// becomes an active-high name whose pin state is asked again. 1 when moved.
int MoveSignal(LinkedSignalList* from, LinkedSignalList*& to, const char* name) {
    SignalNode* node = from ? from->RemoveLinkedSignal(name, POLARITY_ANY, 0) : nullptr;
    if (!node) return 0;
    if (!to) to = new LinkedSignalList;
    node->next = nullptr;
    if (node->signal) {
        node->signal->SetPolarity(POLARITY_HIGH);
        node->signal->SetType(0);
        node->signal->SetPinState(0);
    }
    to->AppendNode(node);
    return 1;
}

// Unlinks a record from its chain; returns the chain's new head.
SignalRec* Unlink(SignalRec* chain, SignalRec* record) {
    if (chain == record) return record->next;
    for (SignalRec* r = chain; r; r = r->next)
        if (r->next == record) {
            r->next = record->next;
            break;
        }
    return chain;
}

void DropRecord(SignalRec* record) {
    record->next = nullptr;
    DeleteChainAndLogic(record);
}

// The ILBUse mark of an input that now also takes the uses of another.
void AddUse(int to, int from) {
    if (to <= 0 || from <= 0 || to >= static_cast<int>(ILBUse.size()) || from >= static_cast<int>(ILBUse.size()))
        return;
    char a = ILBUse[static_cast<size_t>(to)], b = ILBUse[static_cast<size_t>(from)];
    if (b == '-' || b == '?') return;
    ILBUse[static_cast<size_t>(to)] = (a == '-' || a == '?' || a == b) ? b : 'B';
}

// The chain of a floating signal (the virtual signals float).
SignalRec* FloatChain(const std::string& name) { return FindFloatRec(name.c_str(), FloatList); }

// Whether a node's chain holds the constant 1 or 0 as its combinational
// logic (and no input register).
bool ConstantNode(SignalRec* chain) {
    SignalRec* out = GetOutputSRP(chain);
    if (!out || !out->FRptr || GetIregSRP(chain)) return false;
    LogicRec* comb = out->FRptr->LRptr[SLOT_COMB];
    return comb && comb->eptr && (IsVCCEquation(comb->eptr) || IsGNDEquation(comb->eptr));
}

}  // namespace

VNODES::VNODES() : xorScratch(new IndexedEquationList(3)) {}

VNODES::~VNODES() {
    ClearUsedList();
    delete newNodes;
    for (int i = 0; i < xorScratch->count; ++i) {
        delete xorScratch->GetEquation(i);
        xorScratch->SetEquation(i, nullptr);
    }
    delete xorScratch;
}

// ---------------------------------------------------------------- preparation

void VNODES::PreProcessSignals() {
    MESSAGE::Trace("VNODES::PreProcessSignals");
    for (int i = 1; i <= PinCount && i < static_cast<int>(PinNodeSRP.size()); ++i) {
        SignalRec*& chain = PinNodeSRP[static_cast<size_t>(i)];
        if (!chain) continue;
        chain = DeleteOutputsWithNoLogic(chain);
        CompensateForOutputPolarityOnActiveLowDevices(chain);
    }
    for (FloatRec *f = FloatList, *prev = nullptr; f;) {
        f->head = DeleteOutputsWithNoLogic(f->head);
        CompensateForOutputPolarityOnActiveLowDevices(f->head);
        FloatRec* next = f->next;
        if (f->head) {
            prev = f;
        } else {
            (prev ? prev->next : FloatList) = next;
            delete f;
        }
        f = next;
    }
    // Nodes of constant logic lose their number and float ...
    for (int i = PinCount + 1; i <= MaxPinNode && i < static_cast<int>(PinNodeSRP.size()); ++i) {
        SignalRec* chain = PinNodeSRP[static_cast<size_t>(i)];
        if (!ConstantNode(chain)) continue;
        Signal* s = PinNodeList ? PinNodeList->GetSignal(i) : nullptr;
        if (!s) continue;
        PinNodeList->ClearSignal(i);
        PinNodeSRP[static_cast<size_t>(i)] = nullptr;
        s->SetPinState(0);
        if (!FloatNodeList) FloatNodeList = new LinkedSignalList;
        FloatNodeList->LinkSignal(s);
        SignalRec::AddFloatRec(chain);
    }
    // ... and floating nodes of constant logic become virtual, so that the
    // constant replaces their uses.
    for (FloatRec* f = FloatList; f; f = f->next) {
        const char* name = ChainName(f->head);
        if (!ConstantNode(f->head) || !FloatNodeList || !FloatNodeList->FindSignal(name)) continue;
        if (!VirtualList) VirtualList = new LinkedSignalList;
        SignalNode* node = FloatNodeList->RemoveLinkedSignal(name, POLARITY_ANY, 0);
        node->next = nullptr;
        VirtualList->AppendNode(node);
    }
}

// A device with neither QFB&PolarityAfterReg nor ACTIVE_HIGH_OUTPUTS shows
// its registers active low: an active-low registered pin gets its preset and
// reset exchanged. The file's preset and reset refer to the register of the
// saved polarity (tools/k82x/README.md), its own when it has none yet, so the
// exchange alone would turn the pin's reset state: the name is saved as
// active high, which says what the exchanged pair now refers to, and the
// later pass exchanges them back where its polarity asks for it
// (APAR::CompensateForOutputPolarity). A register is active low by the
// polarity its preset and reset refer to: that of its main function, unless
// the reader saved another (a J-K or R-S register of an active-low pin,
// whose functions it has rearranged).
void VNODES::CompensateForOutputPolarityOnActiveLowDevices(SignalRec* chain) {
    if (InputDialect == DIALECT_ABEL4 || Options.activeHighOutputs || Options.qfbPolarityAfterReg) return;
    SignalRec* out = GetOutputSRP(chain);
    if (!out || !out->FRptr || !out->signal || isPIN(out->signal) != 1) return;
    FunctionRec* f = out->FRptr;
    int type = f->GetLogicType();
    LogicRec* main = f->GetLogicLRP();
    if (type == 0 || type == LT_COMB || !main) return;
    int reference = SavedPolarity(out->signal->GetName());
    if ((reference < 0 ? main->LHSpol : reference) != 0) return;
    if (!f->LRptr[SLOT_AP] && !f->LRptr[SLOT_AR] && !f->LRptr[SLOT_SP] && !f->LRptr[SLOT_SR]) return;
    APAR::TurnRegister(out->signal->GetName(), f, APAR::Turn::None, true);
}

SignalRec* VNODES::DeleteOutputsWithNoLogic(SignalRec* chain) {
    if (!chain || GetIregSRP(chain)) return chain;
    SignalRec* out = GetOutputSRP(chain);
    if (!out || isPIN(out->signal) == 1 || (out->FRptr && out->FRptr->GetLogicLRP())) return chain;
    MESSAGE::Message(MSG_WARNING, 14, ChainName(out));
    chain = Unlink(chain, out);
    DropRecord(out);
    return chain;
}

// ---------------------------------------------------------------- the pass

void VNODES::EliminateVirtual() {
    MESSAGE::Trace("VNODES::EliminateVirtual");
    for (int i = 1; i <= OBCount; ++i) CheckInputs(i);
    ProcessSOFT();
    InvertWideTerms();
    EliminateVirtualWires();
    if (Errors() || !VirtualList || VirtualList->GetCount() == 0) return;

    for (const std::string& name : NamesOf(VirtualList)) {
        if (Errors()) return;
        if (!IsVirtual(name.c_str())) continue;
        VirtualMsgShown = 0;
        vstate = 1;
        bool succeeded = true;
        bool expanded = false;
        for (int j = 1; succeeded && j <= ILBCount; ++j) {
            if (ILBList->GetSignalType(j) == LT_RETIRED || !SameSignalName(ILBList->GetSignalName(j), name.c_str()))
                continue;
            vstate = 0;
            iregInput = 0;
            if (!SelectVirtual(name, j)) {
                MESSAGE::Message(MSG_REPORT, 0, "\n");
                MESSAGE::Message(MSG_INTERNAL_ERROR, 0, "VNODES::ElimininateVirtual", name.c_str());
                return;
            }
            Find_UsedVnode(j);
            UpdateGroupNames();
            if (usedList) {
                succeeded = CheckVirtual() && ExpandVirtual();
                expanded = expanded || succeeded;
            } else {
                vstate = expanded ? 0 : 1;
            }
        }
        if (succeeded) {
            SelectVirtual(name, 0);
            DeleteVirtual();
        } else if (SignalNode* node =
                       VirtualList ? VirtualList->RemoveLinkedSignal(name.c_str(), POLARITY_ANY, 0) : nullptr) {
            // Kept signals went to the pin or node lists already; one whose
            // records became a pin's input register is no name of its own.
            if (!FloatChain(name) && !Errors()) delete node->signal;
            delete node;
        }
    }
    ClearUsedList();
    CheckNewNodesAreUsed();
    if (DesignGroups) DesignGroups->RemoveUnknownSignals();
}

void VNODES::CheckInputs(int output) {
    const char* name = OBList ? OBList->GetSignalName(output) : nullptr;
    if (!name || OBList->GetSignalType(output) == LT_RETIRED || !InGroup(name, GROUP_NOMIN)) return;
    Equation* e = OBEquations ? OBEquations->GetEquation(output) : nullptr;
    if (!e) return;
    std::vector<std::string> names = {name};
    for (ORterm* t = e->GetFirstPT(); t; t = t->next)
        for (int k = 1; k <= IntListCount(t->literals); ++k) {
            const char* input = ILBList->GetSignalName(std::abs(t->literals[k]));
            if (input) names.push_back(input);
        }
    for (const std::string& n : names)
        if (MoveSignal(VirtualList, FloatNodeList, n.c_str())) MESSAGE::Message(MSG_INFORMATION, 19, n.c_str());
}

void VNODES::ProcessSOFT() {
    for (const std::string& name : NamesOf(VirtualList)) {
        SignalRec* chain = FloatChain(name);
        FunctionRec* f = OutputFunctions(chain);
        bool soft = InGroup(name.c_str(), GROUP_SOFT);
        if (Options.softNoCombinatorial && f && f->GetLogicType() == LT_COMB) soft = false;
        if (!soft && !InGroup(name.c_str(), GROUP_MCELL)) continue;
        VirtualMsgShown = 0;
        vName = name;
        SetNodePinStatus(name.c_str(), chain ? chain->signal : nullptr);
    }
}

// A single product term of several complemented virtual inputs is cheaper
// to substitute as its complement, a sum of those inputs.
void VNODES::InvertWideTerms() {
    std::vector<std::string> names = NamesOf(VirtualList);
    if (!names.empty()) names.pop_back();  // the last entry is not looked at
    for (const std::string& name : names) {
        FunctionRec* f = OutputFunctions(FloatChain(name));
        LogicRec* comb = f ? f->LRptr[SLOT_COMB] : nullptr;
        if (!comb || comb->x2ptr || !comb->eptr || comb->eptr->GetPTcount() != 1) continue;
        const int* term = comb->eptr->GetFirstPT()->literals;
        int negated = 0;
        for (int k = 1; k <= IntListCount(term); ++k)
            if (term[k] < 0 && IsVirtual(ILBList->GetSignalName(-term[k]))) ++negated;
        if (negated <= 2) continue;
        ReplaceEquation(comb, Compl2(comb->eptr));
        comb->LHSpol = InvertPolarity(comb->LHSpol);
        int ob = OBList->FindSignal(name.c_str(), LT_COMB);
        if (ob) OBList->UpdateSignal(ob, InvertPolarity(OBList->GetSignalPolarity(ob)), LOGIC_TYPE_ANY);
        SignalNode* node = VirtualList->RemoveLinkedSignal(name.c_str(), POLARITY_ANY, 0);
        node->next = nullptr;
        VirtualList->AppendNode(node);
    }
}

void VNODES::EliminateVirtualWires() {
    MESSAGE::Trace("VNODES::EliminateVirtualWires");
    for (const std::string& name : NamesOf(VirtualList)) {
        if (Errors()) return;
        std::vector<int> entries = EntriesOf(name);
        if (entries.empty() || !IsVirtual(name.c_str())) continue;
        VirtualMsgShown = 0;
        vstate = -1;
        iregInput = 0;
        if (!SelectVirtual(name, entries[0])) {
            MESSAGE::ForceMessage(MSG_REPORT, 0, "\n");
            MESSAGE::ForceMessage(MSG_INTERNAL_ERROR, 0, "VNODES::ElimininateVirtualWires", name.c_str());
            return;
        }
        // Users of any entry count: the constant's substitution reaches
        // them all, and "unused" would misreport it.
        bool hadUsers = false;
        for (int j : entries) {
            Find_UsedVnode(j);
            hadUsers = hadUsers || usedList != nullptr;
        }
        Find_UsedVnode(vin);
        UpdateGroupNames();
        if (!CheckVirtual()) continue;
        bool applied = (wireThrough && registered && usedList && ExpandCOMPLEX(usedList)) || ExpandSIMPLE() ||
                       ExpandGndVcc() || ExpandOEWire();
        if (!applied) continue;
        // A use left behind keeps the signal for the second phase.
        bool used = false;
        for (int j : EntriesOf(name)) {
            vin = j;
            used = used || StillUsed();
        }
        if (used) continue;
        if (!hadUsers) vstate = 1;
        DeleteVirtual();
    }
}

void VNODES::CheckNewNodesAreUsed() {
    if (!newNodes) return;
    for (bool restart = true; restart;) {
        restart = false;
        newNodes->ResetStringListPtr();
        for (const char* name = newNodes->GetNext(); name; name = newNodes->GetNext()) {
            std::string n = name;
            SignalRec* own = FloatChain(n);
            bool other = false;
            for (int j : EntriesOf(n)) {
                Find_UsedVnode(j);
                for (UsedVnode* u = usedList; u && !other; u = u->next) other = u->chain != own;
            }
            ClearUsedList();
            if (other || !own) continue;
            VirtualMsgShown = 0;
            SelectVirtual(n, 0);
            vstate = 1;
            DeleteVirtual();
            delete newNodes->RemoveString(n.c_str());
            restart = true;
            break;
        }
    }
    delete newNodes;
    newNodes = nullptr;
}

// ---------------------------------------------------------------- users

void VNODES::ClearUsedList() {
    while (usedList) {
        UsedVnode* next = usedList->next;
        delete usedList;
        usedList = next;
    }
}

int VNODES::UserCount() const {
    int n = 0;
    for (UsedVnode* u = usedList; u; u = u->next) ++n;
    return n;
}

void VNODES::Find_UsedVnode(int n) {
    ClearUsedList();
    for (size_t i = 0; i < PinNodeSRP.size() && static_cast<int>(i) <= MaxPinNode; ++i) ScanRecord(PinNodeSRP[i], n);
    for (FloatRec* f = FloatList; f; f = f->next) ScanRecord(f->head, n);
}

// Every function of the chain's output and input-register records that uses
// input n is a use (the input-register controls of a pin count too).
void VNODES::ScanRecord(SignalRec* chain, int n) {
    for (SignalRec* r = chain; r; r = r->next) {
        if ((r->type != REC_OUTPUT_EQUATION && r->type != REC_INPUT_REGISTER) || !r->FRptr) continue;
        for (int s = 0; s < SLOT_COUNT; ++s) {
            LogicRec* lr = r->FRptr->LRptr[s];
            if (!UsesInput(lr, n)) continue;
            UsedVnode* u = new UsedVnode;
            u->chain = chain;
            u->record = r;
            u->functions = r->FRptr;
            u->logic = lr;
            u->slot = s;
            u->next = usedList;
            usedList = u;
        }
    }
}

int VNODES::PrioritizeUsedVnode(int polarity, int mode) {
    UsedVnode *front = nullptr, **frontEnd = &front, *back = nullptr, **backEnd = &back;
    for (UsedVnode* u = usedList; u;) {
        UsedVnode* next = u->next;
        u->next = nullptr;
        FunctionRec* f = OutputFunctions(u->chain);
        LogicRec* main = f ? f->GetLogicLRP() : nullptr;
        if (!main) {
            *backEnd = u;
            u->next = next;
            *frontEnd = back;
            usedList = front;
            MESSAGE::Message(MSG_REPORT, 0, "\n");
            MESSAGE::Message(MSG_ERROR, 23, ChainName(u->chain));
            return 0;
        }
        bool take = false;
        if (polarity != POLARITY_ANY) {
            int p = EffectivePolarity(ChainName(u->chain), main);
            if (SingleLiteralOf(main->eptr) < 0) p = 1 - p;
            take = p == polarity;
        }
        if (mode == 5 && f->LRptr[SLOT_COMB]) take = true;
        if (mode == 6 && f->LRptr[SLOT_D]) take = true;
        if (mode == 1 && SingleLiteralOf(main)) take = true;
        UsedVnode**& end = take ? frontEnd : backEnd;
        *end = u;
        end = &u->next;
        u = next;
    }
    *frontEnd = back;
    usedList = front;
    return 1;
}

void VNODES::UpdateGroupNames() {
    if (!DesignGroups) return;
    for (UsedVnode* u = usedList; u; u = u->next) {
        FunctionRec* f = OutputFunctions(u->chain);
        if (f && SingleLiteralOf(f->GetLogicLRP()))
            DesignGroups->CopyGroupMembership(vName.c_str(), ChainName(u->chain), 1);
    }
}

bool VNODES::StillUsed() {
    for (size_t i = 0; i < PinNodeSRP.size() && static_cast<int>(i) <= MaxPinNode; ++i)
        if (PinNodeSRP[i] && PinNodeSRP[i] != vChain &&
            (OutputUsed(PinNodeSRP[i], vin, REC_OUTPUT_EQUATION) || OutputUsed(PinNodeSRP[i], vin, REC_INPUT_REGISTER)))
            return true;
    for (FloatRec* f = FloatList; f; f = f->next)
        if (f->head != vChain &&
            (OutputUsed(f->head, vin, REC_OUTPUT_EQUATION) || OutputUsed(f->head, vin, REC_INPUT_REGISTER)))
            return true;
    return false;
}

// ---------------------------------------------------------------- decisions

bool VNODES::SelectVirtual(const std::string& name, int n) {
    vName = name;
    vin = n;
    vChain = FloatChain(name);
    vOut = GetOutputSRP(vChain);
    vFunctions = vOut ? vOut->FRptr : nullptr;
    vSignal = vChain ? vChain->signal : nullptr;
    vLogic = FirstFilled(vFunctions);
    registered = HasSlotBesidesComb(vFunctions) ? 1 : 0;
    wireThrough = 0;
    combResult = 0;
    return vChain != nullptr;
}

void VNODES::ShowVirtual() {
    if (VirtualMsgShown) return;
    MESSAGE::Message(MSG_INFORMATION, 45, vName.c_str());
    VirtualMsgShown = 1;
}

int VNODES::CheckVirtual() {
    if (!vFunctions) {
        if (vstate == -1) return 0;
        MoveSignal(VirtualList, FloatPinList, vName.c_str());
        vstate = 1;
        ShowVirtual();
        MESSAGE::Message(MSG_REPORT, 32);
        return 0;
    }
    if (registered) {
        iregInput = CheckVnodeIREG();
        if (!iregInput) {
            combResult = CheckUsedVnodeCOMB();
            if (combResult == 0) return 0;
        }
    } else if (UsesInput(vLogic, vin)) {
        // It feeds itself: it needs a macrocell.
        if (vstate != -1) {
            vstate = 1;
            SetNodePinStatus(vName.c_str(), vSignal);
        }
        return 0;
    }
    return Errors() ? 0 : 1;
}

// A virtual register used as an input register (".QI") that only samples an
// input pin P becomes P's input register. It must take the whole of P's
// input and be V's only way of being read.
int VNODES::CheckVnodeIREG() {
    if (ILBList->GetSignalType(vin) != LT_QI) return 0;
    LogicRec* d = vFunctions->LRptr[SLOT_D];
    if (!d || d->x2ptr) return 0;
    int literal = SingleLiteralOf(d->eptr);
    if (!literal) return 0;
    int m = std::abs(literal);
    const char* p = ILBList->GetSignalName(m);
    if (!p || !isPIN(p) || OBList->FindSignal(p, 0)) return 0;
    if (ILBList->GetSignalType(m) != LT_PIN || ILBList->FindSignal(p, LT_QI)) return 0;
    if (EntriesOf(vName).size() != 1) return 0;
    SignalRec* only = nullptr;
    if (CountUsers(m, REC_OUTPUT_EQUATION, &only) != 1 || only != vChain || CountUsers(m, REC_INPUT_REGISTER, nullptr))
        return 0;
    return m;
}

int VNODES::CheckUsedVnodeCOMB() {
    if (!PrioritizeUsedVnode(Options.activeHighOutputs ? 1 : 0, 0) || !PrioritizeUsedVnode(POLARITY_ANY, 5) ||
        !PrioritizeUsedVnode(POLARITY_ANY, 1) || Errors())
        return 0;
    int vType = ILBList->GetSignalType(vin);
    bool vOE = vFunctions->LRptr[SLOT_OE] != nullptr;
    bool keep = false, anyUse = false;
    int pinWires = 0;
    UsedVnode* pinWire = nullptr;
    for (UsedVnode* u = usedList; u; u = u->next) {
        FunctionRec* f = OutputFunctions(u->chain);
        LogicRec* main = f->GetLogicLRP();
        bool uses = UsesInput(main, vin);
        anyUse = anyUse || uses;
        bool single = SingleLiteralOf(main) != 0;
        if (!f->LRptr[SLOT_COMB] && !pinWires) keep = true;
        if (!single && !pinWires && !uses) keep = true;
        if (vType != LT_QI && f->LRptr[SLOT_OE] && vOE) keep = true;
        if (single && isPIN(ChainName(u->chain)) && uses) {
            ++pinWires;
            pinWire = u;
        }
    }
    if (!anyUse && vType != LT_PIN) keep = true;
    if (UserCount() == 1 && !pinWires) {
        FunctionRec* f = OutputFunctions(usedList->chain);
        if (f->LRptr[SLOT_COMB] && IsVirtual(ChainName(usedList->chain)) && SingleLiteralOf(f->GetLogicLRP())) {
            pinWires = 1;
            wireThrough = 1;
        }
    }
    if (!pinWires) keep = true;
    if (vType == LT_Q && pinWires == 1 && pinWire && Options.hasRegWithoutQfb) {
        int number = isPIN(ChainName(pinWire->chain));
        for (int listed : Options.regWithoutQfb)
            if (number > 0 && listed == number) {
                vstate = 0;
                SetNodePinStatus(vName.c_str(), vSignal);
                return 0;
            }
    }
    if (keep) {
        if (vstate != -1) {
            vstate = 1;
            SetNodePinStatus(vName.c_str(), vSignal);
        }
        return 0;
    }
    return -1;
}

// ---------------------------------------------------------------- expansion

// Substituting a virtual signal has no bound of its own: a chain of K
// virtual XORs becomes 2^K product terms, which takes hours to build beyond
// K = 15, and a cover of more than 4,095 terms cannot be minimized afterwards
// anyway (the minimizer's own limit). So an expansion that would pass that
// many terms keeps the virtual signal as a node, as GROUP MCELL keeps one,
// with a warning naming it; below the bound nothing changes. The complement
// and the substitution stop as soon as their result passes the bound (the
// term budget, `passed`), so that time and memory stay bounded too.
bool VNODES::ExceedsExpansionBound(bool passed, std::initializer_list<const Equation*> made) {
    for (const Equation* e : made)
        if (e && e->GetPTcount() > MaxExpandedTerms) passed = true;
    if (!passed) return false;
    if (boundedName != vName) MESSAGE::MessageStrInt(MSG_WARNING, 15, vName.c_str(), MaxExpandedTerms);
    boundedName = vName;
    return true;
}

int VNODES::ExpandVirtual() {
    if (ExpandSIMPLE()) return 1;
    if (iregInput) return ExpandIREG();
    // The users are taken in order; a user whose record an expansion changed
    // is still the same record.
    std::vector<UsedVnode*> users;
    for (UsedVnode* u = usedList; u; u = u->next) users.push_back(u);
    for (UsedVnode* u : users) {
        FunctionRec* f = OutputFunctions(u->chain);
        if (!registered) {
            ExpandCOMBINATORIAL(u);
        } else if (combResult <= 0) {
            if (f && f->LRptr[SLOT_COMB])
                ExpandCOMPLEX(u);
            else
                ExpandCOMBINATORIAL(u);
        } else if (f && isPIN(ChainName(u->chain)) && SingleLiteralOf(f->LRptr[SLOT_COMB])) {
            ExpandCOMPLEX(u);
        }
    }
    // A use that no expansion could take keeps the signal as a node.
    if (StillUsed()) {
        vstate = 1;
        SetNodePinStatus(vName.c_str(), vSignal);
        return 0;
    }
    return 1;
}

int VNODES::ExpandSIMPLE() {
    if (registered) return 0;
    LogicRec* comb = vFunctions ? vFunctions->LRptr[SLOT_COMB] : nullptr;
    if (!comb) {
        MESSAGE::ForceMessage(MSG_REPORT, 0, ">>>>>>>>>>>>>>>>");
        MESSAGE::ForceMessage(MSG_INTERNAL_ERROR, 0, "VNODES::ExpandSIMPLE", vName.c_str());
        return 0;
    }
    int s = SingleLiteralOf(comb);
    if (!s || std::abs(s) > ILBCount) return 0;
    // Every input entry of V is replaced, each by the literal that reads
    // what it read.
    for (int j : EntriesOf(vName)) {
        int source = s;
        int a = std::abs(s);
        if (ILBList->GetSignalType(j) == LT_QI && ILBList->GetSignalType(a) != LT_QI) {
            // V read as an input register: the register of V's source pin.
            const char* pin = ILBList->GetSignalName(a);
            int qi = ILBList->FindSignal(pin, LT_QI);
            if (!qi) qi = AppendInput(pin, 1, LT_QI);
            bool direct = (s > 0) == (Polarity(a) != 0);
            source = direct == (Polarity(qi) != 0) ? qi : -qi;
        }
        int m = (Polarity(j) != 0) == (comb->LHSpol != 0) ? source : -source;
        for (int slot = 0; slot < SLOT_COUNT; ++slot) SearchDesign(2, slot, j, m);
        AddUse(std::abs(m), j);
    }
    return 1;
}

int VNODES::ExpandGndVcc() {
    if (registered || iregInput) return 0;
    LogicRec* comb = vFunctions ? vFunctions->LRptr[SLOT_COMB] : nullptr;
    if (!comb || !comb->eptr || !comb->eptr->GetFirstPT() || !comb->eptr->GetFirstPT()->literals ||
        comb->eptr->GetFirstPT()->literals[0] > 0)
        return 0;
    int first = vin;
    for (int j : EntriesOf(vName)) {
        vin = j;
        Find_UsedVnode(j);
        for (UsedVnode* u = usedList; u; u = u->next) ExpandCOMBINATORIAL(u);
    }
    vin = first;
    ClearUsedList();
    return 1;
}

int VNODES::ExpandOEWire() {
    if (!vFunctions || !vFunctions->LRptr[SLOT_COMB] || !SingleLiteralOf(vFunctions->GetLogicLRP())) return 0;
    for (int s = 1; s < SLOT_COUNT; ++s)
        if (s != SLOT_OE && vFunctions->LRptr[s]) return 0;
    if (UserCount() != 1 || !isPIN(ChainName(usedList->chain)) || !SingleLiteralOf(usedList->logic)) return 0;
    return ExpandCOMPLEX(usedList);
}

int VNODES::ExpandCOMBINATORIAL(UsedVnode* u) {
    if (registered || !vFunctions) return 0;
    LogicRec* comb = vFunctions->LRptr[SLOT_COMB];
    LogicRec* ul = u->logic;
    if (!comb || !ul || u->functions->LRptr[u->slot] != ul || ul == comb) return 0;
    // +vin reads V's equation as it stands, or its complement.
    int sense = (Polarity(vin) != 0) == (comb->LHSpol != 0) ? 1 : 0;
    int literal = SingleLiteralOf(ul);
    // A wire of an XOR takes the XOR form in the slot that reads it, where
    // the slot has one (COMB, D, T); choosing by the user's main type would
    // write an XOR read by a control slot as the main function's operands.
    // Every other slot reads the XOR flattened, which is sound for any user.
    bool xorForm = comb->x2ptr && (u->slot == SLOT_COMB || u->slot == SLOT_D || u->slot == SLOT_T);
    // The new equations are made first and put in place only when none of
    // them passes the expansion bound (see ExceedsExpansionBound).
    Equation* e = nullptr;
    Equation* x = nullptr;
    Equation* flat = nullptr;
    ALGEBRA::TermBudget budget(MaxExpandedTerms);
    if (literal && (!comb->x2ptr || xorForm)) {
        // The user is a wire of V: it takes V's logic.
        int c = literal < 0 ? 1 - sense : sense;
        if (!comb->x2ptr) {
            e = c ? kopyequ(comb->eptr) : Compl2(comb->eptr);
        } else {
            xorScratch->SetEquation(1, kopyequ(comb->eptr));
            xorScratch->SetEquation(2, kopyequ(comb->x2ptr));
            if (!c) ComplementXOR(xorScratch);
            e = xorScratch->GetEquation(1);
            x = xorScratch->GetEquation(2);
            xorScratch->SetEquation(1, nullptr);
            xorScratch->SetEquation(2, nullptr);
        }
    } else {
        if (comb->x2ptr) flat = XorOfCopies(comb->eptr, comb->x2ptr);
        Equation* source = flat ? flat : comb->eptr;
        e = ExpandAintoB(vin, sense, source, ul->eptr);
        if (ul->x2ptr) x = ExpandAintoB(vin, sense, source, ul->x2ptr);
    }
    // A user that keeps an XOR gets it written out as one sum by the first
    // pass: that sum counts for the bound too (its XOR of a wide operand with
    // another holds the complement of one of them). It is made here, under
    // the budget, to be counted. Once it has passed, every further
    // substitution would widen the operands again, and each would cost a
    // sum built up to the bound: the user takes none, the signals it still
    // reads stay nodes.
    if (x && !ALGEBRA::TermBudget::Passed() && XorExpandedLater(ChainName(u->chain), u->slot)) {
        const std::pair<std::string, int> user(ChainName(u->chain), u->slot);
        bool wide = widePassed.count(user) != 0;
        if (!wide) {
            Equation* sum = XorOfCopies(e, x);
            wide = ALGEBRA::TermBudget::Passed() || sum->GetPTcount() > MaxExpandedTerms;
            // Within the bound the sum is kept for the first pass, which
            // writes the same XOR out where no later step changes it.
            if (!wide && xorSums)
                xorSums->Keep(user.first + "#" + std::to_string(u->slot), e, x, sum);
            else
                delete sum;
        }
        if (wide) {
            widePassed.insert(user);
            ALGEBRA::TermBudget::MarkPassed();
        }
    }
    if (ExceedsExpansionBound(ALGEBRA::TermBudget::Passed(), {e, x, flat})) {
        for (Equation* made : {e, x, flat}) ReleaseEquation(made);
        return 0;
    }
    if (literal && (!comb->x2ptr || xorForm)) {
        ReplaceEquation(ul, e);
        if (comb->x2ptr) {
            ReleaseEquation(ul->x2ptr);
            ul->x2ptr = x;
            // The user's output entry becomes the two entries of an XOR.
            const char* name = ChainName(u->chain);
            int ob = OBList->FindSignal(name, u->slot + LT_COMB);
            int polarity = ob ? OBList->GetSignalPolarity(ob) : 1;
            if (ob) OBList->UpdateSignal(ob, POLARITY_ANY, LT_RETIRED);
            static const int first[3] = {LT_X1, LT_DX1, LT_TX1};
            AppendOutputEntry(name, polarity, first[u->slot], kopyequ(x));
            AppendOutputEntry(name, 1, first[u->slot] + 1, kopyequ(e));
        }
    } else {
        if (flat) {
            ReleaseEquation(comb->x2ptr);
            comb->x2ptr = nullptr;
            ReplaceEquation(comb, flat);
        }
        ReplaceEquation(ul, e);
        if (ul->x2ptr) {
            ReleaseEquation(ul->x2ptr);
            ul->x2ptr = x;
        }
    }
    // An input register record that stands alone and holds a D function is
    // an output register now.
    if (u->record->type == REC_INPUT_REGISTER && u->functions->LRptr[SLOT_D]) {
        bool outputFollows = false;
        for (SignalRec* r = u->record->next; r; r = r->next)
            outputFollows = outputFollows || r->type == REC_OUTPUT_EQUATION;
        if (!outputFollows) {
            FunctionRec* f = u->functions;
            if (!f->LRptr[SLOT_C] && f->LRptr[SLOT_CI]) f->LRptr[SLOT_C] = LogicRec::kopyLR(f->LRptr[SLOT_CI]);
            int qi = ILBList->FindSignal(ChainName(u->chain), LT_QI);
            if (qi) ILBList->UpdateSignal(qi, POLARITY_ANY, LT_Q);
            u->record->type = 7;
        }
    }
    return 1;
}

int VNODES::ExpandCOMPLEX(UsedVnode* u) {
    if (!registered || !vFunctions || u->chain == vChain) return 0;
    // A virtual register with an input register of its own stays a node:
    // moving it would lose what its input register samples.
    if (GetIregSRP(vChain)) return 0;
    SignalRec* uOut = GetOutputSRP(u->chain);
    FunctionRec* uf = uOut ? uOut->FRptr : nullptr;
    if (!uf) return 0;
    int vType = ILBList->GetSignalType(vin);
    for (int s = 1; s < SLOT_COUNT; ++s)
        if (uf->LRptr[s] && vFunctions->LRptr[s]) return 0;
    LogicRec* ucomb = uf->LRptr[SLOT_COMB];
    int literal = SingleLiteralOf(ucomb);
    if (!literal || std::abs(literal) != vin) return 0;
    const std::string uName = ChainName(u->chain);
    if (IsVirtual(uName.c_str()))
        for (int k : EntriesOf(uName))
            if (AnySlotUses(vFunctions, k)) return 0;
    // The user shows V's state, or its complement.
    bool inverted = ((literal < 0) != (Polarity(vin) == 0)) != (ucomb->LHSpol == 0);
    // What V's preset and reset refer to: its saved polarity, else its own.
    int vSaved = SavedPolarity(vName.c_str());
    if (vSaved < 0 && vFunctions->GetLogicLRP()) vSaved = EffectivePolarity(vName.c_str(), vFunctions->GetLogicLRP());
    DropLogicRec(ucomb);
    uf->LRptr[SLOT_COMB] = nullptr;
    int ob = OBList->FindSignal(uName.c_str(), LT_COMB);
    if (ob) OBList->UpdateSignal(ob, POLARITY_ANY, vFunctions->GetLogicType() ? vFunctions->GetLogicType() : LT_COMB);
    for (int s = 0; s < SLOT_COUNT; ++s) {
        if (!vFunctions->LRptr[s]) continue;
        DropLogicRec(uf->LRptr[s]);
        uf->LRptr[s] = LogicRec::kopyLR(vFunctions->LRptr[s]);
    }
    // The register now holds the user's value: the complement of V's where
    // inverted. Its preset and reset keep V's reference, turned where the
    // user shows the complement and where they are exchanged.
    APAR::TurnRegister(uName.c_str(), uf, inverted ? APAR::Turn::State : APAR::Turn::None,
                       inverted && !Options.qfbPolarityAfterReg, vSaved);
    // V's inputs become the user's, each reading what it read.
    int plain = ILBList->FindSignal(uName.c_str(), LT_PIN);
    int taken = 0;
    for (int j : EntriesOf(vName)) {
        int t = ILBList->GetSignalType(j);
        int e = 0;
        if (j == vin && plain && !IsInputUsed(plain)) {
            ILBList->UpdateSignal(plain, POLARITY_ANY, t);
            e = plain;
        } else {
            e = ILBList->FindSignal(uName.c_str(), t);
            if (!e) e = AppendInput(uName.c_str(), 1, t);
        }
        if (j == vin) taken = e;
        bool same = (Polarity(j) == 0) == ((Polarity(e) == 0) != inverted);
        int m = same ? e : -e;
        for (int slot = 0; slot < SLOT_COUNT; ++slot) SearchDesign(2, slot, j, m);
        AddUse(e, j);
    }
    // A node's own input read its wire; it reads its register now.
    if (vType != 5 && isPIN(uName.c_str()) == 0 && plain && taken && plain != taken) {
        RenameInput(plain, taken);
        AddUse(taken, plain);
    }
    for (SignalRec* r = u->chain; r; r = r->next) {
        r->logicOB = 0;
        r->pinILB = -1;
    }
    return 1;
}

int VNODES::ExpandIREG() {
    int m = iregInput;
    const std::string p = ILBList->GetSignalName(m);
    LogicRec* d = vFunctions->LRptr[SLOT_D];
    // The entry reads the pin's input register; V held the pin's value or
    // its complement.
    bool inverted = ((SingleLiteralOf(d->eptr) < 0) != (Polarity(m) == 0)) != (d->LHSpol == 0);
    ILBList->UpdateSignal(m, POLARITY_ANY, LT_RETIRED);
    int polarity = Polarity(vin);
    if (inverted) polarity = InvertPolarity(polarity);
    ILBList->RenameSignal(vin, p.c_str(), polarity, LT_QI);

    // V's records become P's input register: the one of V's ".QI" input,
    // which takes the controls of V's register.
    SignalRec* chain = RemoveFloatPtr(vName.c_str());
    SignalRec* ireg = GetIregSRP(chain);
    if (ireg)
        chain = Unlink(chain, ireg);
    else
        ireg = new SignalRec(vSignal, REC_INPUT_REGISTER);
    ireg->next = nullptr;
    if (!ireg->FRptr) ireg->FRptr = new FunctionRec;
    static const int copies[][2] = {{SLOT_CI, SLOT_C},   {SLOT_API, SLOT_AP}, {SLOT_ARI, SLOT_AR}, {SLOT_SPI, SLOT_SP},
                                    {SLOT_SRI, SLOT_SR}, {SLOT_LE, SLOT_LE},  {SLOT_LH, SLOT_LH}};
    for (const auto& c : copies)
        if (!ireg->FRptr->LRptr[c[0]]) ireg->FRptr->LRptr[c[0]] = LogicRec::kopyLR(vFunctions->LRptr[c[1]]);
    for (int i = 1; i <= OBCount; ++i)
        if (SameSignalName(OBList->GetSignalName(i), vName.c_str())) OBList->UpdateSignal(i, POLARITY_ANY, LT_RETIRED);
    DeleteChainAndLogic(chain);
    int number = 0;
    SignalRec* pChain = ChainOf(p.c_str(), &number);
    Signal* pSignal = pChain ? pChain->signal : GetPinNodeSignalPtr(p.c_str());
    ireg->signal = pSignal;
    ireg->logicOB = 0;
    ireg->pinILB = -1;
    if (number) {
        DeleteChainAndLogic(pChain);
        PinNodeSRP[static_cast<size_t>(number)] = ireg;
    } else {
        if (pChain) {
            RemoveFloatPtr(p.c_str());
            DeleteChainAndLogic(pChain);
        }
        SignalRec::AddFloatRec(ireg);
    }
    vChain = nullptr;
    vOut = nullptr;
    vFunctions = nullptr;
    ShowVirtual();
    MESSAGE::Message(MSG_REPORT, 28);
    MESSAGE::Message(MSG_INFORMATION, 21, p.c_str());
    return 0;
}

// ---------------------------------------------------------------- results

void VNODES::SetNodePinStatus(const char* name, Signal* signal) {
    ShowVirtual();
    if (!newNodes) newNodes = new STR_LIST;
    if (!newNodes->FindString(name)) newNodes->AddString(name);
    bool pin = ILBList && ILBList->FindSignal(name, LT_QI);
    LinkedSignalList*& to = pin ? FloatPinList : FloatNodeList;
    if (!MoveSignal(VirtualList, to, name) && !(to && to->FindSignal(name))) {
        if (!to) to = new LinkedSignalList;
        if (signal) {
            signal->SetPolarity(POLARITY_HIGH);
            signal->SetPinState(0);
            to->AppendNode(new SignalNode{signal, nullptr});
        } else {
            to->AppendNode(new SignalNode{new Signal(name, POLARITY_HIGH, 0), nullptr});
        }
    }
    MESSAGE::Message(MSG_REPORT, pin ? 30 : 31);
}

void VNODES::DeleteVirtual() {
    ShowVirtual();
    for (int j = 1; ILBList && j <= ILBCount; ++j)
        if (SameSignalName(ILBList->GetSignalName(j), vName.c_str()))
            ILBList->UpdateSignal(j, POLARITY_ANY, LT_RETIRED);
    for (int i = 1; OBList && i <= OBCount; ++i)
        if (SameSignalName(OBList->GetSignalName(i), vName.c_str())) OBList->UpdateSignal(i, POLARITY_ANY, LT_RETIRED);
    ClearUsedList();
    SignalRec* chain = RemoveFloatPtr(vName.c_str());
    DeleteChainAndLogic(chain);
    // The name goes from whatever list holds it, with its Signal (the
    // records were its only other holders).
    for (LinkedSignalList* list : {VirtualList, FloatNodeList, FloatPinList}) {
        SignalNode* node = list ? list->RemoveLinkedSignal(vName.c_str(), POLARITY_ANY, 0) : nullptr;
        if (!node) continue;
        delete node->signal;
        delete node;
    }
    vChain = nullptr;
    vOut = nullptr;
    vFunctions = nullptr;
    vSignal = nullptr;
    MESSAGE::Message(MSG_REPORT, vstate <= 0 ? 28 : 29);
}
