// Input registers: only the pins of the rules file's IREG list register
// their value at the pin, and some of them have a companion node that can
// hold a second register stage. Before partitioning, chains of two
// registers go onto such pins, and the input registers that cannot stay at
// a pin become D registers in macrocells.
#include <cstdlib>
#include <string>

#include "fitter/blk_data.h"
#include "fitter/rules_file.h"
#include "fitter/setup.h"
#include "plamodel/design_tables.h"
#include "plamodel/equation.h"
#include "plamodel/groups.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/signal_list.h"

namespace {

const int GroupAparDc = 16;

bool EmptyOrGround(SignalRec* r, int slot) {
    LogicRec* lr = r && r->FRptr ? r->FRptr->LRptr[slot] : nullptr;
    return !lr || IsGNDEquation(lr->eptr);
}

void JoinAparDontCare(const char* name) {
    if (DesignGroups) DesignGroups->AddSignalToGroup(name, GroupAparDc);
}

// The equation of the name's output entry of the type, null when none.
Equation* EntryEquation(const char* name, int type) {
    int o = OBList ? OBList->FindSignal(name, type) : 0;
    return o && OBEquations ? OBEquations->GetEquation(o) : nullptr;
}

int FirstLiteral(const Equation* e) {
    const int* t = e && e->GetFirstPT() ? e->GetFirstPT()->literals : nullptr;
    return t && t[0] > 0 ? t[1] : 0;
}

// The one output that uses input i, 0 unless exactly one does.
int SoleUser(int i) {
    if (i <= 0 || i >= static_cast<int>(OutputsUsingInputs.size())) return 0;
    const CountedList& users = OutputsUsingInputs[static_cast<size_t>(i)];
    return users.Count() == 1 ? users[1] : 0;
}

}  // namespace

int SETUP::IsDoubleRegister(SignalRec* chain, int input) {
    SignalRec* out = GetOutputSRP(chain);
    if (!out || !out->FRptr || isPIN(out->signal) == 1) return 0;
    if (!EmptyOrGround(out, SLOT_AP) || !EmptyOrGround(out, SLOT_AR)) return 0;
    LogicRec* d = out->FRptr->LRptr[SLOT_D];
    if (!d || out->FRptr->LRptr[SLOT_LH] || out->FRptr->LRptr[SLOT_LE]) return 0;
    if (!d->eptr || d->x2ptr || d->eptr->GetPTcount() > 1) return 0;
    const int* t = d->eptr->GetFirstPT() ? d->eptr->GetFirstPT()->literals : nullptr;
    if (!t || t[0] != 1 || std::abs(t[1]) != input) return 0;
    if (!ILBList || ILBList->GetSignalPolarity(input) != 1) return 0;
    // The second stage has no clock of its own: it takes the input
    // register's clock, so a register on another clock (or the other edge)
    // cannot go there.
    const char* name = ILBList->GetSignalName(input);
    int at = name && PinNodeList ? PinNodeList->FindSignal(name, 0) : 0;
    SignalRec* ireg =
        at > 0 && at < static_cast<int>(PinNodeSRP.size()) ? PinNodeSRP[static_cast<size_t>(at)] : nullptr;
    if (!ireg && name) ireg = FindFloatRec(name, nullptr);
    int clock = BLK_DATA::GetClockInput(chain, REC_OUTPUT_EQUATION);
    return clock != 0 && clock == BLK_DATA::GetClockInput(ireg, REC_INPUT_REGISTER) ? 1 : 0;
}

int SETUP::FixDBLREG(int input, const char* nodeName) {
    std::string node = nodeName;
    const char* pinName = ILBList ? ILBList->GetSignalName(input) : nullptr;
    int p = pinName && PinNodeList ? PinNodeList->FindSignal(pinName, 0) : 0;
    int k = p ? IregPins.Find(p) : 0;
    int n = k && k <= DoubleIregPins.Count() ? DoubleIregPins[k] : 0;
    if (!k || n <= 0) {
        MESSAGE::Message(MSG_INTERNAL_ERROR, 0, "SETUP::FixDBLREG", node.c_str(), "");
        return 0;
    }
    MESSAGE::MessageStrInt(MSG_INFORMATION, 36, node.c_str(), p);
    SignalRec* chain = FindFloatRec(node.c_str(), nullptr);
    if (!FixSignalAt(chain, n)) {
        MESSAGE::Message(MSG_INTERNAL_ERROR, 0, "SETUP::FixDBLREG", node.c_str(), "");
        return 0;
    }
    PinNodeList->UpdateSignal(n, POLARITY_HIGH, 0);
    SignalRec* out = GetOutputSRP(chain);
    DropLogicRec(out ? out->FRptr : nullptr, SLOT_AP);
    DropLogicRec(out ? out->FRptr : nullptr, SLOT_AR);
    JoinAparDontCare(node.c_str());
    // The second stage replaces the pin in the interconnect.
    if (int at = PimInputs.Find(p))
        PimInputs.At(at) = -n;
    else
        MESSAGE::Message(MSG_INTERNAL_ERROR, 0, "SETUP::FixDBLREG 2", node.c_str(), "");
    return n;
}

void SETUP::FitDBLIREG() {
    MESSAGE::Trace("SETUP::FitDBLIREG");
    CountMacrocells();
    if (iregSignals == 0 || !ILBList || !PinNodeList) return;
    CountedList freePins, used;
    for (int k = 1; k <= IregPins.Count() && k <= DoubleIregPins.Count(); ++k) {
        if (DoubleIregPins[k] == 0) continue;
        int p = IregPins[k];
        const char* name = PinNodeList->GetSignalName(p);
        bool holds = name || (p < static_cast<int>(PinNodeSRP.size()) && PinNodeSRP[static_cast<size_t>(p)]);
        if (!holds) {
            freePins.Append(p);
        } else if (int qi = name ? ILBList->FindSignal(name, LT_QI) : 0) {
            used.Append(qi);
        }
    }
    auto outputChain = [](int j) { return FindFloatRec(OBList->GetSignalName(j), nullptr); };
    for (int i = 1; i <= ILBCount && !freePins.Empty(); ++i) {
        if (ILBList->GetSignalType(i) != LT_QI) continue;
        std::string s = ILBList->GetSignalName(i);
        SignalRec* chain = FindFloatRec(s.c_str(), nullptr);
        if (!chain || GetOutputSRP(chain) || isPIN(s.c_str()) == 0 || ILBList->FindSignal(s.c_str(), LT_PIN)) continue;
        if (i >= static_cast<int>(OutputsUsingInputs.size()) || OutputsUsingInputs[static_cast<size_t>(i)].Empty())
            continue;
        SignalRec* ireg = GetIregSRP(chain);
        if (!ireg || !EmptyOrGround(ireg, SLOT_API) || !EmptyOrGround(ireg, SLOT_ARI)) continue;
        int j = SoleUser(i);
        if (!j || !IsDoubleRegister(outputChain(j), i)) continue;
        int pin = freePins[freePins.Count()];
        freePins.RemoveAll(pin);
        if (!FixSignalAt(chain, pin)) continue;
        PinNodeList->UpdateSignal(pin, POLARITY_HIGH, 0);
        DropLogicRec(ireg->FRptr, SLOT_API);
        DropLogicRec(ireg->FRptr, SLOT_ARI);
        JoinAparDontCare(s.c_str());
        FixDBLREG(i, OBList->GetSignalName(j));
    }
    for (int k = 1; k <= used.Count(); ++k) {
        int i = used[k];
        int j = SoleUser(i);
        if (j && IsDoubleRegister(outputChain(j), i)) FixDBLREG(i, OBList->GetSignalName(j));
    }
}

void SETUP::PrepIREG() {
    MESSAGE::Trace("SETUP::PrepIREG");
    CountMacrocells();
    if (iregSignals == 0 || !ILBList || !OBList) return;
    int available = IregPins.Count();
    int macrocellIregs = 0;
    CountedList onIreg;
    for (int k = 1; k <= IregPins.Count(); ++k) {
        int p = IregPins[k];
        if (FindLabOfMacrocell(p)) ++macrocellIregs;
        const char* name = PinNodeList ? PinNodeList->GetSignalName(p) : nullptr;
        if (!name) continue;
        if (int plain = ILBList->FindSignal(name, LT_PIN)) onIreg.AddUnique(plain);
        if (int qi = ILBList->FindSignal(name, LT_QI))
            onIreg.AddUnique(qi);
        else
            --available;
    }
    auto isIreg = [](int i) { return ILBList->GetSignalType(i) == LT_QI; };
    auto convert = [&](int i) {
        GenerateDFF(i);
        --iregSignals;
    };

    // Pins that register their input and drive an output need a macrocell
    // position among the IREG pins. Each walk runs once: what it leaves
    // behind no further walk could convert.
    for (int i = 1; i <= ILBCount && iregOutputs > macrocellIregs; ++i) {
        if (!isIreg(i) || !OBList->FindSignalInTypeRange(ILBList->GetSignalName(i), LT_COMB, LT_T)) continue;
        convert(i);
        --iregOutputs;
    }
    // An input register clocked against its output register, or with a
    // preset or reset of its own, cannot share the pin's macrocell.
    for (int i = 1; i <= ILBCount && iregSignals != 0; ++i) {
        if (!isIreg(i)) continue;
        std::string name = ILBList->GetSignalName(i);
        if (!OBList->FindSignal(name.c_str(), LT_D) && !OBList->FindSignal(name.c_str(), LT_T)) continue;
        Equation* c = EntryEquation(name.c_str(), LT_C);
        if (!c) c = EntryEquation(name.c_str(), LT_LH);
        Equation* ci = EntryEquation(name.c_str(), LT_CI);
        if (!ci) ci = EntryEquation(name.c_str(), LT_LH);
        bool invertedClock = c && ci && FirstLiteral(c) != 0 && FirstLiteral(ci) == -FirstLiteral(c);
        auto differ = [&](int irType, int outType) {
            Equation* a = EntryEquation(name.c_str(), irType);
            Equation* b = EntryEquation(name.c_str(), outType);
            return (a || b) && !CheckEqualEquations(a, b);
        };
        if (invertedClock || differ(LT_API, LT_AP) || differ(LT_ARI, LT_AR)) {
            convert(i);
            --iregOutputs;
        }
    }
    // Fewer IREG pins than input registers.
    for (int i = 1; i <= ILBCount && iregSignals > available; ++i)
        if (isIreg(i) && !onIreg.Contains(i)) convert(i);
    PrioritizeFloatList(3);
}

void GenerateDFF(int input) {
    MESSAGE::Trace("GenerateDFF");
    if (!ConvertInputRegister(input)) return;
    // A new input: every LAB's per-input counts start again.
    for (int lab = 1; lab <= LabCount && lab < static_cast<int>(LabData.size()); ++lab) {
        BLK_DATA* d = LabData[static_cast<size_t>(lab)];
        d->inputUse.assign(static_cast<size_t>(ILBCount) + 1, 0);
        d->inputUse[0] = ILBCount;
        d->infoCurrent = 0;
    }
}
