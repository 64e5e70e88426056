// The later pass of eqtune (see postopt.h).
#include "optimizer/postopt.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "optimizer/driver.h"
#include "optimizer/pass_options.h"
#include "optimizer/pass_tools.h"
#include "optimizer/preopt.h"
#include "optimizer/sum_split.h"
#include "plamodel/design_tables.h"
#include "plamodel/equation.h"
#include "plamodel/groups.h"
#include "plamodel/int_list.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/records.h"
#include "plamodel/signal_list.h"

int SumSplitCounter = 0;

namespace {

const int GROUP_FACTOR_KIND = 13;
const int GROUP_MIN_SS_KIND = 17;

bool InGroup(const char* name, int kind) { return DesignGroups && DesignGroups->SignalInGroup(name, kind) != 0; }

int TermCount(const LogicRec* logic) {
    if (!logic || !logic->eptr) return 0;
    return logic->eptr->GetPTcount() + (logic->x2ptr ? logic->x2ptr->GetPTcount() : 0);
}

void DropSlot(FunctionRec* f, int slot) {
    if (!f->LRptr[slot]) return;
    DropLogicRec(f->LRptr[slot]);
    f->LRptr[slot] = nullptr;
}

bool HasPresetReset(const FunctionRec* f) {
    return f->LRptr[SLOT_AP] || f->LRptr[SLOT_AR] || f->LRptr[SLOT_SP] || f->LRptr[SLOT_SR];
}

}  // namespace

void POSTOPT::CleanEspressoCmds() {
    for (int k = 0; k < CommandCount && k < static_cast<int>(CommandTable.size()); ++k) {
        std::string& text = CommandTable[static_cast<size_t>(k)];
        if (text.find("ESPRESSO") != std::string::npos) text.clear();
    }
}

void POSTOPT::ModDeviceType() {
    if (Options.packageName.empty() || Options.packageDevice.empty()) return;
    if (!strcasecmp(DesignPackage.c_str(), Options.packageName.c_str())) DeviceName = Options.packageDevice;
}

int POSTOPT::StartOPT() {
    MESSAGE::Trace("POSTOPT::StartOPT");
    WarnTurnedPowerUp();
    ProcessPresetReset(0);
    ProcessBankedPresetReset(0);
    ComplementSSmsg();
    ModifyAllSignals();
    // The D/T choice may keep a form of the other polarity: once more, so
    // that every register's preset and reset act on it as written (where
    // the polarity acts after the register; elsewhere the exchange above
    // turned every register already).
    if (Options.qfbPolarityAfterReg) ProcessPresetReset(0);
    // Where the file gives presets and resets as the register's, that
    // form's register takes the exchanged pair, which may be one pair too
    // many for the blocks: the banked step sees the pairs once more.
    ProcessBankedPresetReset(2);
    if (PassResult == 0) {
        modelSweep = 1;
        ModifyAllSignals();
        ApplyModels();
    }
    return PassResult;
}

// The first pass keeps the polarity of a register that shows its power-up
// state through it (KeepsPowerUpPolarity) and saves that polarity (GROUP
// SAVE_POL_AH/AL). One that the minimizer has turned since, where a class
// gave it the choice, starts the device from the other state: said once,
// before this pass moves the name to the group of its new polarity.
void POSTOPT::WarnTurnedPowerUp() {
    auto warn = [](SignalRec* chain) {
        SignalRec* out = GetOutputSRP(chain);
        FunctionRec* f = out ? out->FRptr : nullptr;
        if (!f || !out->signal || !KeepsPowerUpPolarity(f)) return;
        const char* name = out->signal->GetName();
        int saved = SavedPolarity(name);
        if (saved >= 0 && EffectivePolarity(name, f->GetLogicLRP()) != saved) MESSAGE::Message(MSG_WARNING, 16, name);
    };
    for (int i = 1; i <= MaxPinNode && i < static_cast<int>(PinNodeSRP.size()); ++i)
        if (PinNodeSRP[static_cast<size_t>(i)]) warn(PinNodeSRP[static_cast<size_t>(i)]);
    for (FloatRec* f = FloatList; f; f = f->next) warn(f->head);
}

void POSTOPT::ModifyAllSignals() {
    for (int i = 1; i <= MaxPinNode && i < static_cast<int>(PinNodeSRP.size()); ++i) {
        SignalRec* chain = PinNodeSRP[static_cast<size_t>(i)];
        if (!chain) continue;
        pinNode = i;
        ModifyOneSignal(chain);
    }
    pinNode = 0;
    // A wire merge takes other entries out of the float list, and sum-split
    // nodes join it: the next entry is looked up only after the current one.
    for (FloatRec* f = FloatList; f; f = f->next) ModifyOneSignal(f->head);
    RemoveSoftCellSignals();
    if (SumSplitCounter) {
        PassResult = RerunStatus;
        ProcessBankedPresetReset(1);
    }
}

void POSTOPT::ClearEspressoLRP(SignalRec* record) {
    if (!record->FRptr) return;
    for (int s = 0; s < SLOT_COUNT; ++s)
        if (record->FRptr->LRptr[s]) record->FRptr->LRptr[s]->Espresso = 4;
}

void POSTOPT::ModifyOneSignal(SignalRec* chain) {
    const char* name = ChainName(chain);
    if (InGroup(name, GROUP_NOMIN)) {
        SignalRec* out = GetOutputSRP(chain);
        LogicRec* main = out && out->FRptr ? out->FRptr->GetLogicLRP() : nullptr;
        if (main) main->Espresso = 4;
        return;
    }
    Fix_PinNodeWire(chain, Options.noPinNodeWire);
    for (SignalRec* r = chain; r; r = r->next) {
        bool output = r->type == REC_OUTPUT_EQUATION;
        bool inputRegister = r->type == REC_INPUT_REGISTER && r->FRptr;
        if (!output && !inputRegister) continue;
        if (modelSweep) ProcessExpanders(r);
        if (modelSweep || inputRegister) ClearEspressoLRP(r);
        if (!modelSweep) ModifyRecord(r);
    }
    Fix_NodeRegFb(chain);
    for (SignalRec* r = chain; modelSweep && r; r = r->next) {
        Set61V8Model(r);
        Set75V8Model(r);
    }
}

void POSTOPT::Fix_NodeRegFb(SignalRec* chain) { PREOPT::MergeRegisterFeedback(chain, true); }

void POSTOPT::ModifyRecord(SignalRec* record) {
    FunctionRec* f = record->FRptr;
    if (!f || !record->signal) return;
    const char* name = record->signal->GetName();
    if (Options.useExpanders && Offered(record, pinNode) && SoftCell(record, 9999, 1)) return;
    LatchOutput(record);
    for (int s = 0; s < SLOT_COUNT; ++s) {
        LogicRec* lr = f->LRptr[s];
        if (!lr) continue;
        label = SlotLabel(name, s, pinNode);
        if (RemoveXORLater(record, lr) == -1)
            PassResult = RerunStatus;
        else
            BuildXOR(record, s);
        if (PassResult != RerunStatus && (s == SLOT_D || (s == SLOT_T && !f->LRptr[SLOT_D]))) {
            label = SlotLabel(name, SLOT_COMB, pinNode);
            SelectBestDT(record, f);
            label = SlotLabel(name, s, pinNode);
        }
        if (s <= SLOT_T && f->LRptr[s]) {
            EquationSumSplit(record);
            if (PassResult != RerunStatus) Factor(record);
        }
        lr = f->LRptr[s];
        if (!lr) continue;
        if (Options.useExpanders && lr->eptr && lr->eptr->GetPTcount() > 1) {
            if ((s == SLOT_AP || s == SLOT_AR) && lr->LHSpol == 0) {
                lr->Espresso = 2;
                PassResult = RerunStatus;
            } else if (s == SLOT_C && lr->LHSpol == 1) {
                lr->Espresso = 1;
                PassResult = RerunStatus;
            }
        }
        FoldEquation(lr, s, name);
        if (lr->eptr && lr->eptr->GetPTcount() <= 1) lr->Espresso = 4;
    }
    DefaultGND_on_APAR(record);
    CheckForTREG(record, f);
    DropSlot(f, SLOT_TBAR);
}

int POSTOPT::RemoveXORLater(SignalRec* record, LogicRec* lr) {
    if (!lr->eptr || !lr->x2ptr) return 0;
    // The one-term operand goes second (the XOR's value does not change).
    int a = lr->eptr->GetPTcount(), b = lr->x2ptr->GetPTcount();
    if ((a == 1) != (b == 1)) {
        if (a == 1) std::swap(lr->eptr, lr->x2ptr);
    } else if (a == 1 && b == 1 && SingleLiteralOf(lr->eptr) && !SingleLiteralOf(lr->x2ptr)) {
        std::swap(lr->eptr, lr->x2ptr);
    }
    int l = lr->eptr->GetPTcount(), c = lr->x2ptr->GetPTcount();
    if (Options.useExpanders && c == 1) {
        if (SingleLiteralOf(lr->x2ptr)) return 0;
        const char* name = record->signal ? record->signal->GetName() : "";
        if (EffectivePolarity(name, lr) != (Options.activeHighOutputs ? 1 : 0)) return 0;
        if (InvertXOR(lr)) return 0;
    }
    int mn = Options.minXorPtCount, mx = Options.maxXorPtCount;
    if ((l <= mn || c <= mn) && l <= mx && c <= mx) return 0;
    MESSAGE::Message(MSG_INFORMATION, 7, label.c_str());
    Equation* e = XorOfCopies(lr->eptr, lr->x2ptr);
    ReleaseEquation(lr->x2ptr);
    lr->x2ptr = nullptr;
    ReplaceEquation(lr, e);
    if (mn) lr->Espresso = 3;
    return -1;
}

void POSTOPT::SelectBestDT(SignalRec* record, FunctionRec* f) {
    LogicRec* d = f->LRptr[SLOT_D];
    LogicRec* t = f->LRptr[SLOT_T];
    LogicRec* tb = f->LRptr[SLOT_TBAR];
    if (!d || !t) return;
    const char* name = record->signal->GetName();
    int dc = TermCount(d), tc = TermCount(t), bc = tb ? TermCount(tb) : 9999;
    if (InGroup(name, GROUP_TFORCE)) dc = 9999;
    if (InGroup(name, GROUP_DFORCE) || InGroup(name, GROUP_ACTIVELOW)) tc = 9999;
    if (InGroup(name, GROUP_DFORCE) || InGroup(name, GROUP_ACTIVEHIGH)) bc = 9999;
    if (Options.useExpanders && d->x2ptr && d->LHSpol != 1 && (tc < 4 || bc <= 3)) dc = 9999;
    if (tc < dc || bc < dc) {
        MESSAGE::Message(MSG_INFORMATION, 16, label.c_str());
        DropSlot(f, SLOT_D);
        if (bc < tc) {
            DropSlot(f, SLOT_T);
            f->LRptr[SLOT_T] = tb;
            f->LRptr[SLOT_TBAR] = nullptr;
        } else {
            DropSlot(f, SLOT_TBAR);
        }
    } else {
        MESSAGE::Message(MSG_INFORMATION, 15, label.c_str());
        DropSlot(f, SLOT_T);
        DropSlot(f, SLOT_TBAR);
    }
}

void POSTOPT::CheckForTREG(SignalRec* record, FunctionRec* f) {
    if ((Options.tRegister & 2) || !f->LRptr[SLOT_T]) return;
    // Both forms left (the D/T choice did not run): they are equal, D stays.
    if (f->LRptr[SLOT_D]) {
        DropSlot(f, SLOT_T);
        return;
    }
    MESSAGE::Message(MSG_INFORMATION, 9, record->signal->GetName());
    LogicRec* t = f->LRptr[SLOT_T];
    PREOPT::ConvertDT(record, t, true, true);
    f->LRptr[SLOT_D] = t;
    f->LRptr[SLOT_T] = nullptr;
    if (RemoveXORLater(record, t) == -1) {
        PassResult = RerunStatus;
        if (t->Espresso == 4) t->Espresso = Options.outputMode;
    }
}

int POSTOPT::EquationSumSplit(SignalRec* record) {
    FunctionRec* f = record->FRptr;
    LogicRec* main = f ? f->GetLogicLRP() : nullptr;
    if (!main || !main->eptr) return 0;
    int n = main->eptr->GetPTcount();
    int m = Options.simpleSumSplit;
    if (PassResult != 0 || m <= 0 || n <= m) return 0;
    const char* name = record->signal->GetName();
    MESSAGE::Message(MSG_INFORMATION, 36, label.c_str());
    int minSS = InGroup(name, GROUP_MIN_SS_KIND) ? 1 : 0;
    Equation* r = DivideEquation(main->eptr, minSS);
    int type = f->GetLogicType();
    if (r->GetPTcount() > 1) {
        ReplaceEquation(main, r);
    } else if (type >= LT_D || (minSS && Options.blockPstRst[0] && type != LT_COMB)) {
        // The complement of one term of negated literals: the sum of the nodes.
        ReplaceEquation(main, Compl2(r));
        delete r;
    } else {
        ReplaceEquation(main, r);
        TurnRegister(name, f, Turn::Polarity, Options.qfbPolarityAfterReg != 0);
    }
    if (InGroup(name, GROUP_KEEPPOL))
        main->Espresso = 0;
    else if (InGroup(name, GROUP_ACTIVEHIGH))
        main->Espresso = 2;
    else if (InGroup(name, GROUP_ACTIVELOW))
        main->Espresso = 1;
    else if (type != LT_COMB && HasPresetReset(f) && Options.pstRstSpar)
        main->Espresso = 0;
    else
        main->Espresso = Options.outputMode;
    return 1;
}

int POSTOPT::NewSumSplitNode(Equation* terms) {
    return NewFloatNode(NextNodeName("S_", SumSplitCounter), 1, terms, LT_PIN, 3);
}

Equation* POSTOPT::DivideEquation(const Equation* equation, int keepOne) {
    std::vector<const int*> terms;
    for (ORterm* t = equation->GetFirstPT(); t; t = t->next) terms.push_back(t->literals);
    SumSplitGroups split = GroupTermsForSplit(terms, Options.simpleSumSplit, keepOne != 0);
    if (split.members.empty()) {
        MESSAGE::Message(MSG_INTERNAL_ERROR, 0, "POSTOPT::DivideEquation");
        return kopyequ(equation);
    }
    const int groups = static_cast<int>(split.members.size());
    const std::vector<std::vector<int>>& member = split.members;
    const int kept = split.kept;

    std::vector<int> nodeInputs;
    // Thousands of nodes are named and built here: their float entries are
    // found through an index, not by walking the list for each.
    FloatNameIndexScope floatNames;
    for (int g = 0; g < groups; ++g) {
        if (g == kept) continue;
        Equation* e = new Equation;
        for (int i : member[static_cast<size_t>(g)]) e->AddPT(kopyPT(terms[static_cast<size_t>(i)]), 1, 1);
        nodeInputs.push_back(NewSumSplitNode(e));
    }
    Equation* result = new Equation;
    if (kept < 0) {
        // One term of the negated node inputs: the complement of their sum.
        int* term = NewIntList(static_cast<int>(nodeInputs.size()));
        for (int in : nodeInputs) term[++term[0]] = -in;
        result->AddPT(term, 1, 1);
    } else {
        for (int i : member[static_cast<size_t>(kept)]) result->AddPT(kopyPT(terms[static_cast<size_t>(i)]), 1, 1);
        for (int in : nodeInputs) {
            Equation* lit = LiteralEquation(in);
            result->AddPT(kopyPT(lit->GetFirstPT()->literals), 1, 1);
            delete lit;
        }
    }
    return result;
}
