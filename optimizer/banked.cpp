// Banked preset/reset terms: the registers of a logic block share a few
// preset/reset product terms, so the registers are grouped by their
// (preset, reset) pair; when the design needs more than one block, two groups
// whose pairs are each other's exchange become one by inverting the
// registers of one of them.
#include <strings.h>
#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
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
#include "plamodel/read_file.h"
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
    bool placed = false;              // a member has its pin or node number
};

bool SameEquation(const Equation* a, const Equation* b) {
    bool a0 = !a || IsGNDEquation(a), b0 = !b || IsGNDEquation(b);
    if (a0 || b0) return a0 && b0;
    return CheckEqualEquations(const_cast<Equation*>(a), const_cast<Equation*>(b)) != 0;
}

class Banks {
public:
    explicit Banks(APAR& owner) : apar(owner) {}
    APAR& apar;
    std::vector<std::unique_ptr<GlobalTerm>> terms;

    void Add(SignalRec* record, const Equation* preset, const Equation* reset, int presetKind, int resetKind,
             bool placed) {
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
        term->placed = term->placed || placed;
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

// turnActiveLow: 0 in the run repeated after the D/T choice, which must not
// turn an active-low T register a second time.
void ExtractOutputInfo(Banks& banks, SignalRec* record, bool turnActiveLow, bool placed) {
    FunctionRec* f = record->FRptr;
    if (!f || !record->signal) return;
    int type = f->GetLogicType();
    if (type == 0 || type == LT_COMB) return;
    f->GetLogicLRP()->Espresso = 0;
    const char* name = record->signal->GetName();
    if (InGroup(name, GROUP_KEEPPOL) || InGroup(name, GROUP_ACTIVEHIGH)) return;
    if (InGroup(name, GROUP_ACTIVELOW)) {
        // The T register turned active low keeps its toggle and, with its
        // preset and reset exchanged, what they do.
        if (turnActiveLow && Options.qfbPolarityAfterReg && type == LT_T)
            APAR::TurnRegister(name, f, APAR::Turn::Polarity, true);
        return;
    }
    const Equation* preset = nullptr;
    const Equation* reset = nullptr;
    int pk = CollectSide(name, f, SLOT_SP, SLOT_AP, &preset);
    int rk = CollectSide(name, f, SLOT_SR, SLOT_AR, &reset);
    banks.Add(record, preset, reset, pk, rk, placed);
}

void ExtractInpRegInfo(Banks& banks, SignalRec* record, bool placed) {
    FunctionRec* f = record->FRptr;
    if (!f || !record->signal) return;
    const char* name = record->signal->GetName();
    if (InGroup(name, GROUP_APAR_DC_KIND)) {
        for (int s : {SLOT_API, SLOT_ARI}) {
            if (f->LRptr[s]) DropLogicRec(f->LRptr[s]);
            f->LRptr[s] = nullptr;
        }
        banks.Add(record, nullptr, nullptr, LT_AP, LT_AR, placed);
        return;
    }
    banks.Add(record, SlotEquation(f, SLOT_API), SlotEquation(f, SLOT_ARI), LT_AP, LT_AR, placed);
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

bool NonZero(const Equation* e) { return e && !IsGNDEquation(e); }

// The blocks of the device, from the fitter's data file of the devices whose
// polarity acts after the register ("$DEVICE NAME BLOCKS"); 0 where the
// file or the device is missing.
int DeviceBlocks() {
    const char* file = "k82x.fit";
    std::ifstream in(ReadFile::FindDataPath(file) + file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key, name;
        int blocks = 0;
        if (words >> key >> name >> blocks && key == "$DEVICE" && !strcasecmp(name.c_str(), DeviceName.c_str()))
            return blocks;
    }
    return 0;
}

// Under the register model (RegisterModel) a register is inverted by
// turning the polarity of its function; its register then holds the
// complement, so what set it clears it and the other way round.
//
// A member can be inverted when it is an output register whose next state
// is one D function (the form the inversion is proven for); under the
// register model a T function too.
bool Invertible(const SignalRec* record) {
    if (record->type != REC_OUTPUT_EQUATION || !record->FRptr || !record->signal) return false;
    const FunctionRec* f = record->FRptr;
    if (RegisterModel()) {
        // SP and SR exchange as AP and AR do: any pair may.
        const LogicRec* d = f->LRptr[SLOT_D];
        const LogicRec* t = f->LRptr[SLOT_T];
        int type = f->GetLogicType();
        return (type == LT_D || type == LT_T) && (!d || (d->eptr && !d->x2ptr)) && (!t || t->eptr);
    }
    return f->GetLogicType() == LT_D && !f->LRptr[SLOT_D]->x2ptr;
}

// The polarity of the register that the member's preset and reset act on
// (tools/k82x/README.md, "The macrocell").
int Reference(SignalRec* record) {
    const char* name = record->signal->GetName();
    int saved = SavedPolarity(name);
    return saved >= 0 ? saved : EffectivePolarity(name, record->FRptr->GetLogicLRP());
}

// What a member costs as it is and inverted: product terms and the register
// type (6 D, 7 T) chosen for each; over 16 terms weighs 999 more.
struct MemberCost {
    int asIs = 0, asIsType = LT_D, inverted = 0, invertedType = LT_D;
};

int Terms(const LogicRec* logic) { return logic && logic->eptr ? logic->eptr->GetPTcount() : 0; }

// An XOR function is counted flat (the run goes on; the inversion leaves
// such a member alone, see Invertible).
MemberCost ExtractEquationData(SignalRec* record) {
    MemberCost cost;
    FunctionRec* f = record->FRptr;
    if (record->type != REC_OUTPUT_EQUATION || !f) return cost;
    LogicRec* dl = f->LRptr[SLOT_D];
    LogicRec* tl = f->LRptr[SLOT_T];
    int d = 0, c = 0, t = 0;
    if (dl && dl->eptr) {
        Equation* flat = FlatEquation(dl);
        d = flat->GetPTcount();
        Equation* complement = ALGEBRA::Compl2(flat);
        c = complement->GetPTcount();
        delete complement;
        delete flat;
    }
    if (tl && tl->eptr) {
        Equation* flat = FlatEquation(tl);
        t = flat->GetPTcount();
        delete flat;
    }
    // Under the register model "as is" is the polarity the pair refers to:
    // a D function of the other polarity needs its complement to keep it.
    if (RegisterModel() && dl && EffectivePolarity(record->signal->GetName(), dl) != Reference(record)) std::swap(d, c);
    auto choose = [&](int other, int& count, int& type) {
        if (other == 0 || (t != 0 && t < other))
            count = t, type = LT_T;
        else
            count = other, type = LT_D;
        if (count > 16) count += 999;
    };
    choose(d, cost.asIs, cost.asIsType);
    choose(c, cost.inverted, cost.invertedType);
    return cost;
}

void KeepGlobalTermMember(SignalRec* record, int type) {
    FunctionRec* f = record->FRptr;
    if (record->type != REC_OUTPUT_EQUATION || !f || !f->LRptr[SLOT_D] || !f->LRptr[SLOT_T]) return;
    const char* name = record->signal->GetName();
    int drop = type == LT_T ? SLOT_D : SLOT_T;
    MESSAGE::Message(MSG_INFORMATION, type == LT_T ? 16 : 15, name);
    DropLogicRec(f->LRptr[drop]);
    f->LRptr[drop] = nullptr;
}

struct GroupCost {
    int asIs = 0, inverted = 0;
};

GroupCost CostOf(const GlobalTerm& term) {
    GroupCost sum;
    for (SignalRec* m : term.members) {
        MemberCost c = ExtractEquationData(m);
        sum.asIs += c.asIs;
        sum.inverted += c.inverted;
    }
    return sum;
}

// forced: the blocks' shared banks cannot hold the pairs as they are.
bool AllInvertible(const GlobalTerm& term, bool forced) {
    // Under the register model an inverted register shows the complement
    // of its power-up value (0) until its preset or reset acts: a group
    // without either keeps its polarity, and so does one whose preset or
    // reset is logic, which need not act before the first clock, unless
    // the banks leave no other way (SetRegister warns of it then).
    if (RegisterModel() && !NonZero(term.preset.get()) && !NonZero(term.reset.get())) return false;
    for (SignalRec* m : term.members) {
        if (!Invertible(m)) return false;
        if (RegisterModel() && !forced && KeepsPowerUpPolarity(m->FRptr)) return false;
    }
    return true;
}

void SetRegister(APAR& apar, SignalRec* record, int q, int type);

void KeepAll(APAR& apar, const GlobalTerm& term) {
    for (SignalRec* m : term.members) {
        if (RegisterModel() && Invertible(m))
            SetRegister(apar, m, Reference(m), ExtractEquationData(m).asIsType);
        else
            KeepGlobalTermMember(m, ExtractEquationData(m).asIsType);
    }
}

// Under the register model a member keeps the form (D or T) that costs
// fewer terms for the register of polarity q: a T function toggles the
// same either way and only its polarity turns; a D function of the other
// polarity becomes its complement, which the minimizer sees again. Where q
// is not the polarity the pair refers to, the register is inverted: its
// preset and reset exchange and its group follows, so that no later pass
// exchanges them back.
void SetRegister(APAR& apar, SignalRec* record, int q, int type) {
    FunctionRec* f = record->FRptr;
    const char* name = record->signal->GetName();
    bool invert = q != Reference(record);
    if (invert) MESSAGE::Message(MSG_INFORMATION, 39, name);
    // Only the banks invert such a register (AllInvertible): the device
    // starts it from the other state, and the run says so.
    if (invert && KeepsPowerUpPolarity(f)) MESSAGE::Message(MSG_WARNING, 16, name);
    if (invert || (f->LRptr[SLOT_D] && f->LRptr[SLOT_T]))
        MESSAGE::Message(MSG_INFORMATION, type == LT_T ? 16 : 15, name);
    int drop = type == LT_T ? SLOT_D : SLOT_T;
    if (f->LRptr[drop]) {
        DropLogicRec(f->LRptr[drop]);
        f->LRptr[drop] = nullptr;
    }
    LogicRec* main = f->LRptr[type == LT_T ? SLOT_T : SLOT_D];
    int saved = SavedPolarity(name);
    bool turn = EffectivePolarity(name, main) != q;
    if (turn) {
        if (type == LT_D) {
            Equation* flat = FlatEquation(main);
            Equation* complement = ALGEBRA::Compl2(flat);
            delete flat;
            if (invert && Options.simpleSumSplit && Options.swopPstRst &&
                Options.simpleSumSplit < complement->GetPTcount()) {
                apar.polarityLost = 1;
                apar.polarityLostNames.push_back(name);
            }
            ReplaceEquation(main, complement);
            PassResult = RerunStatus;
        }
    }
    APAR::TurnRegister(name, f, turn ? APAR::Turn::Polarity : APAR::Turn::None, invert, saved >= 0 ? saved : -1);
}

void InvertAll(APAR& apar, GlobalTerm& term) {
    for (SignalRec* m : term.members) {
        if (RegisterModel())
            SetRegister(apar, m, 1 - Reference(m), ExtractEquationData(m).invertedType);
        else
            apar.InvertGlobalTermMember(m);
    }
}

bool KindIs(int kind, int a) { return kind == 0 || kind == a; }

// T1 and T2 hold each other's exchanged pair: one group keeps its
// registers, the other's are inverted, and both share T1 from then on.
bool ProcessGlobalTermComplements(APAR& apar, GlobalTerm& t1, GlobalTerm& t2, bool forced) {
    GlobalTerm* keep = &t1;
    GlobalTerm* invert = &t2;
    if (Options.swopPstRst) {
        GroupCost c1 = CostOf(t1), c2 = CostOf(t2);
        if (c1.inverted + c2.asIs < c1.asIs + c2.inverted) {
            std::swap(t1.preset, t1.reset);
            std::swap(keep, invert);
        }
    } else if (Options.pstRstSpar) {
        if (KindIs(t1.presetKind, LT_SP) && KindIs(t1.resetKind, LT_AR) && KindIs(t2.presetKind, LT_AP) &&
            KindIs(t2.resetKind, LT_SR)) {
        } else if (KindIs(t1.presetKind, LT_AP) && KindIs(t1.resetKind, LT_SR) && KindIs(t2.presetKind, LT_SP) &&
                   KindIs(t2.resetKind, LT_AR)) {
            bool hadPreset = t1.presetKind != 0, hadReset = t1.resetKind != 0;
            std::swap(t1.preset, t1.reset);
            t1.presetKind = hadReset ? LT_SP : 0;
            t1.resetKind = hadPreset ? LT_AR : 0;
            std::swap(keep, invert);
        } else {
            return false;
        }
    }
    if (!AllInvertible(*invert, forced)) return false;
    KeepAll(apar, *keep);
    InvertAll(apar, *invert);
    t1.members.insert(t1.members.end(), t2.members.begin(), t2.members.end());
    for (int p : t2.pins)
        if (std::find(t1.pins.begin(), t1.pins.end(), p) == t1.pins.end()) t1.pins.push_back(p);
    t1.placed = t1.placed || t2.placed;
    t1.processed = 1;
    return true;
}

// deviceBlocks: the blocks of the device, 0 where unknown. The banks force
// a merge where the pairs need every block of the device (each block a
// pair takes is locked to it, and the placer is left no block for what
// does not fit those: a design of two pairs on two blocks fails), or where
// both groups have a member whose pin or node is given (eqtune does not
// know the blocks of pins: they may share one). A pair that keeps its group
// apart is one that no later pass merges: it stays.
void LookforGlobalTermComplements(Banks& banks, int deviceBlocks) {
    for (size_t a = 0; a < banks.terms.size(); ++a) {
        for (size_t b = a + 1; b < banks.terms.size();) {
            GlobalTerm* t1 = banks.terms[a].get();
            GlobalTerm* t2 = banks.terms[b].get();
            if (SameEquation(t1->preset.get(), t2->reset.get()) && SameEquation(t1->reset.get(), t2->preset.get())) {
                bool forced = deviceBlocks <= 0 || RequiredBlocks(banks) >= deviceBlocks || (t1->placed && t2->placed);
                bool merged = ProcessGlobalTermComplements(banks.apar, *t1, *t2, forced);
                // A merge refused for the power-up states leaves both
                // groups, each in its own blocks.
                if (merged || !RegisterModel() || forced) {
                    banks.terms.erase(banks.terms.begin() + static_cast<long>(b));
                    continue;
                }
            }
            ++b;
        }
    }
}

// A register with both a D and a T form keeps the one with fewer terms (a
// Tbar form that wins takes the T slot as it is).
void SelectBestDT(GlobalTerm& term) {
    for (SignalRec* m : term.members) {
        FunctionRec* f = m->FRptr;
        if (m->type != REC_OUTPUT_EQUATION || !f || !f->LRptr[SLOT_D] || !f->LRptr[SLOT_T]) continue;
        const char* name = m->signal->GetName();
        int d = Terms(f->LRptr[SLOT_D]), t = Terms(f->LRptr[SLOT_T]);
        int b = f->LRptr[SLOT_TBAR] ? Terms(f->LRptr[SLOT_TBAR]) : 9999;
        auto drop = [&](int slot) {
            DropLogicRec(f->LRptr[slot]);
            f->LRptr[slot] = nullptr;
        };
        if (t < d || b < d) {
            MESSAGE::Message(MSG_INFORMATION, 16, name);
            drop(SLOT_D);
            if (b < t) {
                drop(SLOT_T);
                f->LRptr[SLOT_T] = f->LRptr[SLOT_TBAR];
                f->LRptr[SLOT_TBAR] = nullptr;
            } else if (f->LRptr[SLOT_TBAR]) {
                drop(SLOT_TBAR);
            }
        } else {
            MESSAGE::Message(MSG_INFORMATION, 15, name);
            drop(SLOT_T);
            if (f->LRptr[SLOT_TBAR]) drop(SLOT_TBAR);
        }
    }
}

// Inverts every member when that costs fewer product terms; 1 when inverted.
int SetBestGlobalTermPolarity(APAR& apar, GlobalTerm& term) {
    term.processed = 1;
    GroupCost c = CostOf(term);
    if (c.inverted < c.asIs && AllInvertible(term, false)) {
        InvertAll(apar, term);
        return 1;
    }
    KeepAll(apar, term);
    return 0;
}

int LookforBestGlobalTermPolarity(Banks& banks) {
    int result = 0;
    for (auto& t : banks.terms) {
        if (t->processed) continue;
        if (SameEquation(t->preset.get(), t->reset.get()))
            SelectBestDT(*t);
        else
            result = SetBestGlobalTermPolarity(banks.apar, *t);
    }
    return result;
}

// PST_RST=SPAR: a group whose preset is asynchronous and whose reset is
// synchronous is inverted as a whole, so that the device's pair (SP, AR)
// holds it (InvertGlobalTermMember).
void InvertPresetResetBlock(APAR& apar, GlobalTerm& term) {
    for (SignalRec* m : term.members)
        if (Invertible(m)) apar.InvertGlobalTermMember(m);
    term.processed = 1;
}

const char* KindName(int kind, int a, int s) {
    return kind == a   ? (a == LT_AP ? "AP" : "AR")
           : kind == s ? (s == LT_SP ? "SP" : "SR")
           : kind == 0 ? "NONE"
                       : "????";
}

void ShowSide(const char* head, int kind, int a, int s, const GlobalTerm& t, const Equation* e) {
    std::string line = std::string("\n") + head + "(" + KindName(kind, a, s) + "):";
    MESSAGE::DebugMessage(MSG_REPORT, 0, line.c_str(), "", "");
    if (t.dontCare)
        MESSAGE::DebugMessage(MSG_REPORT, 0, "DON'T CARE\n", "", "");
    else if (!e || IsGNDEquation(e))
        MESSAGE::DebugMessage(MSG_REPORT, 0, "GND\n", "", "");
    else if (IsVCCEquation(e))
        MESSAGE::DebugMessage(MSG_REPORT, 0, "VCC\n", "", "");
    else
        e->DbgShowEquation();
}

// The trace listing of the global terms.
void DbgShowGlobalTerms(const Banks& banks) {
    if (!MESSAGE::GetTraceLevel()) return;
    for (const auto& t : banks.terms) {
        ShowSide("PRESET", t->presetKind, LT_AP, LT_SP, *t, t->preset.get());
        ShowSide("RESET", t->resetKind, LT_AR, LT_SR, *t, t->reset.get());
        MESSAGE::DebugMessage(MSG_REPORT, 0, "count=", std::to_string(t->members.size()).c_str(), "\n");
        for (SignalRec* m : t->members) {
            const char* kind = m->type == REC_OUTPUT_EQUATION  ? "Output"
                               : m->type == REC_INPUT_REGISTER ? "InpReg"
                                                               : "??????";
            MESSAGE::DebugMessage(MSG_REPORT, 0, kind, ">>>", m->signal ? m->signal->GetName() : "");
            MESSAGE::DebugMessage(MSG_REPORT, 0, "\n", "", "");
        }
    }
}

}  // namespace

// The register holds the complement of what it held: its D function is
// complemented with its polarity inverted (the name keeps its value, the
// file says so by itself, and a later round reads it so), and preset and
// reset exchange. A T form, where it is the cheaper, keeps its terms and
// turns its polarity instead.
void APAR::InvertGlobalTermMember(SignalRec* record) {
    FunctionRec* f = record->FRptr;
    const char* name = record->signal->GetName();
    MESSAGE::Message(MSG_INFORMATION, 39, name);
    auto drop = [&](int slot) {
        DropLogicRec(f->LRptr[slot]);
        f->LRptr[slot] = nullptr;
    };
    if (ExtractEquationData(record).invertedType == LT_T) {
        MESSAGE::Message(MSG_INFORMATION, 16, name);
        drop(SLOT_D);
        TurnRegister(name, f, Turn::Polarity, true);
        return;
    }
    MESSAGE::Message(MSG_INFORMATION, 15, name);
    LogicRec* d = f->LRptr[SLOT_D];
    Equation* complement = Compl2(d->eptr);
    ReplaceEquation(d, complement);
    PassResult = RerunStatus;
    if (Options.simpleSumSplit && Options.swopPstRst && Options.simpleSumSplit < complement->GetPTcount()) {
        polarityLost = 1;
        polarityLostNames.push_back(name);
    }
    if (f->LRptr[SLOT_T]) drop(SLOT_T);
    TurnRegister(name, f, Turn::Polarity, true);
    int entry = OBList ? OBList->FindSignal(name, LT_D) : 0;
    if (entry && OBEquations) {
        delete OBEquations->GetEquation(entry);
        OBEquations->SetEquation(entry, kopyequ(complement));
    }
}

int APAR::ProcessBankedPresetReset(int flag) {
    if ((flag == 0 && passNumber >= 3) || !Options.blockPstRst[0] || !Options.blockPstRst[1] || !Options.blockPstRst[2])
        return 0;
    if (flag == 2 && !RegisterModel()) return 0;
    Banks banks(*this);
    auto extract = [&](SignalRec* chain, bool placed) {
        for (SignalRec* r = chain; r; r = r->next) {
            if (r->type == REC_INPUT_REGISTER && r->FRptr) ExtractInpRegInfo(banks, r, placed);
            if (r->type == REC_OUTPUT_EQUATION) ExtractOutputInfo(banks, r, flag != 2, placed);
        }
    };
    for (int i = 1; i <= MaxPinNode && i < static_cast<int>(PinNodeSRP.size()); ++i)
        extract(PinNodeSRP[static_cast<size_t>(i)], true);
    for (FloatRec* f = FloatList; f; f = f->next) extract(f->head, false);
    MESSAGE::Message(MSG_INFORMATION, 38);
    DbgShowGlobalTerms(banks);
    int blocks = RequiredBlocks(banks);
    if (blocks == 0) return 0;
    // Inverting a register changes its pair only where the file gives an
    // inverted name's preset and reset as its register's (SWAP_APAR_ON_AL,
    // or the register model): elsewhere they are the pin's, and an
    // inversion leaves the pair as it was, so nothing is inverted for the
    // sake of the pairs.
    if (!SwapAparOnAL && !RegisterModel()) return 0;
    if (blocks > 1) LookforGlobalTermComplements(banks, RegisterModel() ? DeviceBlocks() : 0);
    if (Options.pstRstSpar) {
        for (auto& t : banks.terms) {
            bool any = (t->preset && !IsGNDEquation(t->preset.get())) || (t->reset && !IsGNDEquation(t->reset.get()));
            if (any && KindIs(t->presetKind, LT_AP) && KindIs(t->resetKind, LT_SR)) InvertPresetResetBlock(*this, *t);
        }
    }
    if (Options.swopPstRst) LookforBestGlobalTermPolarity(banks);
    return 0;
}

// Every later pass whatever its number, on a device whose polarity acts
// after the register: the chain may repeat -pass 2 or count upward, and
// the exchange leaves group and polarity agreeing, so a repeat does
// nothing. Elsewhere the exchange turns every register, once: pass 2.
void APAR::ProcessPresetReset(int flag) {
    MESSAGE::Trace("APAR::ProcessPresetReset");
    if ((flag == 0 && passNumber > 2 && !Options.qfbPolarityAfterReg) || Options.promDevice) return;
    for (int i = 1; i <= MaxPinNode && i < static_cast<int>(PinNodeSRP.size()); ++i)
        CompensateForOutputPolarity(PinNodeSRP[static_cast<size_t>(i)]);
    for (FloatRec* f = FloatList; f; f = f->next) CompensateForOutputPolarity(f->head);
}

// The file's preset and reset of a register act on a register of its saved
// polarity (GROUP SAVE_POL_AH or SAVE_POL_AL, written by the first pass;
// tools/k82x/README.md). On a device with "QFB&PolarityAfterReg", where the
// minimizer or a pass has turned the register's polarity since, they are
// exchanged, so that they act on the register as it is, and the name moves
// to the group of its new polarity (without the move a second later pass
// would exchange them back); a D register's T form then takes the
// other polarity too: its toggle stays, its register is the D register's.
// On a device with neither option every register has them exchanged (the
// convention of its fitter, with the first pass's exchange of active-low
// registered pins); its group turns with them.
void APAR::CompensateForOutputPolarity(SignalRec* chain) {
    if (!Options.qfbPolarityAfterReg && Options.activeHighOutputs) return;
    SignalRec* out = GetOutputSRP(chain);
    if (!out || !out->FRptr || !out->signal) return;
    FunctionRec* f = out->FRptr;
    int type = f->GetLogicType();
    LogicRec* main = f->GetLogicLRP();
    if (type == 0 || type == LT_COMB || !main) return;
    if (!f->LRptr[SLOT_AP] && !f->LRptr[SLOT_AR] && !f->LRptr[SLOT_SP] && !f->LRptr[SLOT_SR]) return;
    const char* name = out->signal->GetName();
    if (!Options.qfbPolarityAfterReg) {
        TurnRegister(name, f, Turn::None, true);
        return;
    }
    int p = EffectivePolarity(name, main);
    int saved = SavedPolarity(name);
    if (saved < 0 || saved == p) return;
    TurnRegister(name, f, Turn::None, true, saved);
    if (type == LT_D && f->LRptr[SLOT_T]) f->LRptr[SLOT_T]->LHSpol = InvertPolarity(f->LRptr[SLOT_T]->LHSpol);
}

// Banked devices share the preset/reset terms of a block: a register that
// has none still takes part in the sharing, with the constant 0.
void APAR::DefaultGND_on_APAR(SignalRec* record) {
    if (!Options.blockPstRst[0] || (InputDialect != DIALECT_NONE && Options.pstRstSpar)) return;
    FunctionRec* f = record->FRptr;
    if (record->type != REC_OUTPUT_EQUATION || !f || !record->signal || f->LRptr[SLOT_COMB]) return;
    int type = f->GetLogicType();
    if (type == 0 || type == LT_COMB) return;
    const char* name = record->signal->GetName();
    bool inputLatch = (f->LRptr[SLOT_LE] || f->LRptr[SLOT_LH]) && ILBList && ILBList->FindSignal(name, LT_QI);
    if (inputLatch || InGroup(name, GROUP_APAR_DC_KIND)) return;
    const int preset = Options.pstRstSpar ? SLOT_SP : SLOT_AP;
    for (int s : {preset, static_cast<int>(SLOT_AR)})
        if (!f->LRptr[s]) f->LRptr[s] = ConstantZero();
    auto zero = [&](int s) {
        const LogicRec* l = f->LRptr[s];
        return l && !l->x2ptr && IsGNDEquation(l->eptr) && l->LHSpol == 1;
    };
    if (ForceGNDAparDC && zero(SLOT_AR) && zero(preset) && DesignGroups) {
        DropLogicRec(f->LRptr[preset]);
        f->LRptr[preset] = nullptr;
        DesignGroups->AddSignalToGroup(name, GROUP_APAR_DC);
    }
}

void APAR::ComplementSSmsg() {
    if (!polarityLost) return;
    auto text = [](const std::string& line) { MESSAGE::Message(MSG_REPORT, 0, line.c_str(), "", ""); };
    const std::string rule = "  ==============================================\n";
    text(rule);
    for (const char* line : {"The software has used the inverted form for all of the listed",
                             "output equations with the consequence that an extra time delay",
                             "has been added to the signal path. Although a non-optimal polarity",
                             "setting was chosen with regards to the main logic equation, it was",
                             "done in order to optimise the Preset/Reset conditions.", "",
                             "The user may be able to use alternative Preset/Reset conditions",
                             "which would enable the software to select the more optimal", "output logic form."})
        text(std::string("     ") + line + "\n");
    text("\n     The following signals are affected:\n");
    for (const std::string& name : polarityLostNames) text("          " + name + "\n");
    text("\n");
    text(rule);
}
