// What the PLA reader does after the last file: the fix-ups that bring the
// lists into the form of the later stages, the header summary, the equation
// report, devplace's combinational node feedback and the read-back of a pin
// placement file.

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "plamodel/design_tables.h"
#include "plamodel/device_options.h"
#include "plamodel/equation.h"
#include "plamodel/groups.h"
#include "plamodel/int_list.h"
#include "plamodel/lookup.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/program.h"
#include "plamodel/read_file.h"
#include "plamodel/records.h"
#include "plamodel/signal_list.h"
#include "plamodel/str_list.h"

namespace {

// Report texts from 11 on stand four numbers later in devplace's table.
int Txt(int n) { return IsDevplace() && n >= 11 ? n + 4 : n; }

int ErrorsCounted() { return MESSAGE::ErrorCount(-1); }

void Completion() {
    if (ErrorsCounted())
        MESSAGE::Message(MSG_REPORT, 6);
    else
        MESSAGE::Message(MSG_REPORT, 5, "", "");
    MESSAGE::EndSection();
}

void Write(const std::string& text) { MESSAGE::Message(MSG_REPORT, 0, text.c_str(), "", ""); }

void AddOnce(STR_LIST*& list, const char* name) {
    if (!list) list = new STR_LIST;
    if (!list->FindString(name)) list->AddString(name);
}

// Takes the name out of VirtualList and frees its entry.
void DropVirtual(const char* name) {
    SignalNode* node = ::VirtualList ? ::VirtualList->RemoveLinkedSignal(name, POLARITY_ANY, 0) : nullptr;
    if (!node) return;
    delete node->signal;
    delete node;
}

bool HasOutput(const char* name) { return OBList && OBList->FindSignal(name, 0) != 0; }

// Renumbers input `from` to input `to` in every output equation.
void RenumberInput(int from, int to) {
    for (int i = 1; OBEquations && i <= OBEquations->GetCount(); ++i)
        MatchEquation(2, OBEquations->GetEquation(i), from, to, 0, 1);
}

// The literal of an equation that is one term of one literal, else 0.
int SingleLiteral(const Equation* e) {
    if (!e || e->GetPTcount() != 1 || !e->GetFirstPT()) return 0;
    const int* t = e->GetFirstPT()->literals;
    return t && t[0] == 1 ? t[1] : 0;
}

// Renames the name's outputs of the given types.
void RenameOutputs(const char* name, const int* types, int n, const char* newName) {
    std::string old = name;
    for (int i = 1; i <= OBCount; ++i) {
        if (!SameSignalName(OBList->GetSignalName(i), old.c_str())) continue;
        int t = OBList->GetSignalType(i);
        for (int k = 0; k < n; ++k)
            if (t == types[k]) OBList->RenameSignal(i, newName, POLARITY_ANY, LOGIC_TYPE_ANY);
    }
}

}  // namespace

void PLA_IN::ClosePLA(int flag) {
    MESSAGE::Trace("PLA_IN::ClosePLA");
    // Only when nothing else explains it: after a report that cannot be
    // opened or a refused file the text would blame the design.
    if ((OBCount == 0 || ILBCount == 0) && MESSAGE::ErrorCount(-1) == 0) MESSAGE::Message(MSG_ERROR, 4);
    if (flag) {
        MESSAGE::Message(MSG_SUMMARY, 0);
        Completion();
    }
    if (ErrorsCounted()) return;
    ProcessK899();
    Process_DI();
    ProcessQDQT();
    ProcessABEL4();
    int floatKind = GroupList::GetGroupKind("FLOAT");
    if (FloatAll) DesignGroups->AddGroup(nullptr, floatKind);
    GROUP_Float(floatKind);
    GROUP_Float(GroupList::GetGroupKind("FLOAT_NODES"));
    BuildIregPinNodeList();
    RemoveInvertPIN_NODE();
    if (IsDevplace() ? flag != 0 : (passNumber == 1 || flag)) SummaryReport();
}

void PLA_IN::ProcessK899() {
    if (!SameText(DeviceName, "K899") && !SameText(DeviceName, "KV2K899") && !SameText(DeviceName, "P0587")) return;
    bool conflict = false;
    int first = 0;
    for (int i = 1; i <= OBCount && !conflict; ++i) {
        int t = OBList->GetSignalType(i);
        if (t < LT_CI || t > LT_LH) continue;
        Equation* e = OBEquations->GetEquation(i);
        if (!e) continue;
        int literal = SingleLiteral(e);
        int input = std::abs(literal);
        if (!literal || ILBList->GetSignalType(input) != LT_PIN ||
            (input < static_cast<int>(ILBUse.size()) && ILBUse[static_cast<size_t>(input)] == 'B')) {
            conflict = true;
            break;
        }
        if (t == LT_LE) literal = -literal;
        if (!first)
            first = literal;
        else if (literal != first)
            conflict = true;
    }
    DeviceName += conflict ? "A" : "S";
}

void PLA_IN::Process_DI() {
    MESSAGE::Trace("PLA_IN::Process_DI");
    static const int iregControls[] = {LT_CI, LT_SRI, LT_SPI, LT_ARI, LT_API};
    for (int i = 1; i <= OBCount; ++i) {
        if (OBList->GetSignalType(i) != LT_DI) continue;
        std::string q = OBList->GetSignalName(i);
        int literal = SingleLiteral(OBEquations->GetEquation(i));
        if (!literal) {
            MESSAGE::Message(MSG_ERROR, 11, ".DI", q.c_str());
            return;
        }
        int input = std::abs(literal);
        std::string p = ILBList->GetSignalName(input) ? ILBList->GetSignalName(input) : "";
        int qReg = ILBList->FindSignal(q.c_str(), LT_QI);
        if (ILBList->FindSignal(p.c_str(), LT_QI)) {
            // The pin has an input register already: this one becomes an output register.
            if (::VirtualList->FindSignal(q.c_str())) {
                DropVirtual(q.c_str());
                FloatNodeList->AddSignal(q.c_str(), POLARITY_HIGH, 0);
                if (IsDevplace())
                    Write("  Information: Virtual signal " + q + " must be used as device Node signal.\n");
                else
                    MESSAGE::Message(MSG_INFORMATION, 19, q.c_str());
            }
            MESSAGE::Message(MSG_INFORMATION, IsDevplace() ? 35 : 24, q.c_str());
            static const int from[] = {LT_DI, LT_CI, LT_SRI, LT_SPI, LT_ARI, LT_API};
            static const int to[] = {LT_D, LT_C, LT_SR, LT_SP, LT_AR, LT_AP};
            for (int j = 1; j <= OBCount; ++j) {
                if (!SameSignalName(OBList->GetSignalName(j), q.c_str())) continue;
                for (int k = 0; k < 6; ++k)
                    if (OBList->GetSignalType(j) == from[k]) {
                        OBList->UpdateSignal(j, POLARITY_ANY, to[k]);
                        break;
                    }
            }
            if (qReg) ILBList->UpdateSignal(qReg, POLARITY_ANY, LT_Q);
            return;
        }
        // The register is the pin's own input register.
        if (qReg) {
            int polarity = ILBList->GetSignalPolarity(input);
            if (literal < 0) polarity = InvertPolarity(polarity);
            ILBList->RenameSignal(qReg, p.c_str(), polarity, LT_QI);
        }
        OBList->UpdateSignal(i, POLARITY_ANY, LT_RETIRED);
        RenameOutputs(q.c_str(), iregControls, 5, p.c_str());
        DropVirtual(q.c_str());
    }
}

void PLA_IN::ProcessQDQT() {
    MESSAGE::Trace("PLA_IN::ProcessQDQT");
    if (!QDQTList) return;
    for (SignalNode* n = QDQTList->GetNextNode(nullptr); n; n = QDQTList->GetNextNode(n)) {
        std::string p = n->signal->GetName();
        int type = n->signal->GetType();
        const char* suffix = type == LT_D ? ".QD" : ".QT";
        int comb = OBList ? OBList->FindSignal(p.c_str(), LT_COMB) : 0;
        if (!comb) {
            MESSAGE::Message(MSG_ERROR, 18, p.c_str(), suffix);
            continue;
        }
        std::string node = "Q_" + p;
        FloatNodeList->AddSignal(node.c_str(), POLARITY_HIGH, 0);
        ++OBCount;
        ++OutputSlotCount;
        while (OBCount >= OBList->GetSize()) {
            OBList->IncreaseSize(OBCount);
            OBEquations->AddEquations(OBCount);
        }
        OBList->AddSignal(OBCount, node.c_str(), OBList->GetSignalPolarity(comb), type);
        Equation* source = OBEquations->GetEquation(comb);
        Equation* copy = kopyequ(source);
        if (copy && source) copy->SetPolarity(source->GetPolarity());
        delete OBEquations->GetEquation(OBCount);
        OBEquations->SetEquation(OBCount, copy);
        int q = ILBList->FindSignal(p.c_str(), LT_Q);
        if (q) ILBList->RenameSignal(q, node.c_str(), POLARITY_ANY, LT_Q);
        static const int controls[] = {LT_C, LT_AR, LT_AP, LT_SR, LT_SP};
        RenameOutputs(p.c_str(), controls, 5, node.c_str());
    }
    delete QDQTList;
    QDQTList = nullptr;
}

void PLA_IN::ProcessABEL4() {
    if (InputDialect != DIALECT_ABEL4) return;
    MESSAGE::Trace("PLA_IN::ProcessABEL4");
    for (int i = 1; i <= OBCount; ++i) {
        const char* name = OBList->GetSignalName(i);
        if (!name) continue;
        int t = OBList->GetSignalType(i);
        Signal* entry = GetPinNodeSignalPtr(name);
        if (t == LT_COMB && entry && entry->GetPolarity() == 0) entry->SetPolarity(1);
        if (entry && entry->GetPolarity() == 0) AddOnce(Abel4LowNames, name);
        if (t == LT_D || t == LT_DX1 || t == LT_DX2) AddOnce(Abel4DRegNames, name);
        if (t >= LT_ABEL_REG && t <= LT_ABEL_REG_X2) {
            static const int plain[] = {LT_D, LT_DX1, LT_DX2};
            t = plain[t - LT_ABEL_REG];
            int polarity = OBList->GetSignalPolarity(i);
            if (entry && entry->GetPolarity() == 0) polarity = InvertPolarity(polarity);
            OBList->UpdateSignal(i, polarity, t);
        }
        if (isPIN(name) == 0 && ((t >= LT_D && t <= LT_S) || (t >= LT_DX1 && t <= LT_TX2))) {
            int in = ILBList->FindSignal(name, LT_PIN);
            if (in) ILBList->UpdateSignal(in, POLARITY_ANY, LT_Q);
        }
    }
    for (int j = 1; j <= ILBCount; ++j) {
        const char* name = ILBList->GetSignalName(j);
        if (!name) continue;
        int t = ILBList->GetSignalType(j);
        Signal* entry = GetPinNodeSignalPtr(name);
        bool low = entry && entry->GetPolarity() == 0;
        if (t == LT_PIN && low) {
            if (HasOutput(name))
                ILBList->UpdateSignal(j, InvertPolarity(ILBList->GetSignalPolarity(j)), LOGIC_TYPE_ANY);
            else
                entry->SetPolarity(1);
        } else if (t == LT_ABEL_FB) {
            bool comb = OBList->FindSignal(name, LT_COMB) != 0;
            int target = ILBList->FindSignal(name, comb ? LT_PIN : LT_Q);
            if (target) {
                ILBList->UpdateSignal(j, POLARITY_ANY, LT_RETIRED);
                RenumberInput(j, target);
            } else {
                ILBList->UpdateSignal(j, POLARITY_ANY, comb ? LT_PIN : LT_Q);
            }
            if (low) ILBList->UpdateSignal(j, InvertPolarity(ILBList->GetSignalPolarity(j)), LOGIC_TYPE_ANY);
        }
    }
}

void PLA_IN::GROUP_Float(int kind) {
    if (!kind || !DesignGroups || !PinNodeList) return;
    bool nodesOnly = kind != GroupList::GetGroupKind("FLOAT");
    for (GroupRec* g = DesignGroups->GetNextGroup(nullptr); g; g = DesignGroups->GetNextGroup(g)) {
        if (g->kind != kind) continue;
        if (!g->members) {
            for (int s = nodesOnly ? MaxPinUsed + 1 : 1; s <= MaxPinNode; ++s) {
                Signal* signal = PinNodeList->GetSignal(s);
                if (!signal) continue;
                PinNodeList->ClearSignal(s);
                (s > MaxPinUsed ? FloatNodeList : FloatPinList)->LinkSignal(signal);
            }
            continue;
        }
        for (SignalNode* n = g->members->GetNextNode(nullptr); n; n = g->members->GetNextNode(n)) {
            int s = PinNodeList->FindSignal(g->members->GetNodeName(n), 0);
            if (!s) continue;
            Signal* signal = PinNodeList->GetSignal(s);
            if (s > PinCount) {
                FloatNodeList->LinkSignal(signal);
            } else if (!nodesOnly) {
                FloatPinList->LinkSignal(signal);
            } else {
                continue;
            }
            PinNodeList->ClearSignal(s);
        }
    }
}

void PLA_IN::BuildIregPinNodeList() {
    delete IregPinNodePairs;
    IregPinNodePairs = new STR_LIST;
    ReadFile::SaveLine();
    for (int k = CommandCount - 1; k >= 0; --k) {
        const std::string& text = CommandTable[static_cast<size_t>(k)];
        if (text.find("IREG_PinNode") == std::string::npos) continue;
        std::string words[4];
        if (!ReadCommandWords(text, words)) continue;
        IregPinNodePairs->AddString(words[2].c_str());
        IregPinNodePairs->AddString(words[3].c_str());
    }
    ReadFile::RestoreLine();
}

void PLA_IN::InvertILB(const char* name) {
    for (int j = 1; ILBList && j <= ILBCount; ++j)
        if (SameSignalName(ILBList->GetSignalName(j), name))
            ILBList->UpdateSignal(j, InvertPolarity(ILBList->GetSignalPolarity(j)), LOGIC_TYPE_ANY);
}

namespace {

// The value of an output entry as an equation of ON terms: its equation,
// complemented when the entry and the equation together read it inverted.
Equation* EntryValue(int entry) {
    Equation* e = kopyequ(OBEquations->GetEquation(entry));
    int polarity = OBList->GetSignalPolarity(entry);
    Equation* listed = OBEquations->GetEquation(entry);
    if (listed && listed->GetPolarity() == 0) polarity = InvertPolarity(polarity);
    for (ORterm* t = e->first; t; t = t->next) t->cover = 1;
    if (polarity) return e;
    Equation* value = ALGEBRA::Compl2(e);
    delete e;
    return value;
}

// The polarity that the record building gives an output entry's function:
// the entry's, inverted for an equation of OFF terms.
int RecordPolarity(int entry) {
    const Equation* e = OBEquations ? OBEquations->GetEquation(entry) : nullptr;
    int polarity = OBList->GetSignalPolarity(entry);
    return e && e->GetPolarity() == 0 ? InvertPolarity(polarity) : polarity;
}

// Gives an output entry the value (ON terms) in the polarity asked for: the
// complement of the value for polarity 0.
void SetEntryValue(int entry, Equation* value, int polarity) {
    Equation* e = value;
    if (!polarity) {
        e = ALGEBRA::Compl2(value);
        delete value;
    }
    delete OBEquations->GetEquation(entry);
    OBEquations->SetEquation(entry, e);
    OBList->UpdateSignal(entry, polarity, LOGIC_TYPE_ANY);
}

// A register's preset and reset act on the register that its written
// functions act on, of its J's (R's) polarity as written, as a D or T
// register's do: turning the name active high turns that polarity
// (tools/pla2blif/README.md). Turning a J-K or R-S register below moves
// another function into the J (R) slot, whose polarity the first pass would
// take for that reference, and a T function whose device toggles on its
// value is left as written: the name keeps the turned polarity in its saved
// group instead, unless it has one. eqtune only: devplace reads no J-K or
// R-S register and its devices toggle on the equation as written.
void KeepPresetResetReference(const char* name, int entry) {
    if (!IsEqtune() || !DesignGroups) return;
    if (DesignGroups->SignalInGroup(name, GROUP_SAVE_POL_AH) == 1 ||
        DesignGroups->SignalInGroup(name, GROUP_SAVE_POL_AL) == 1)
        return;
    DesignGroups->AddSignalToGroup(name, RecordPolarity(entry) ? GROUP_SAVE_POL_AL : GROUP_SAVE_POL_AH);
}

}  // namespace

int PLA_IN::InvertLogicOB(const char* name) {
    if (!OBList) return 0;
    auto invert = [](int slot) {
        if (slot) OBList->UpdateSignal(slot, InvertPolarity(OBList->GetSignalPolarity(slot)), LOGIC_TYPE_ANY);
    };
    int slot = OBList->FindSignal(name, LT_COMB);
    if (!slot) slot = OBList->FindSignal(name, LT_D);
    if (slot) {
        invert(slot);
        return slot;
    }
    static const int pairs[][2] = {{LT_X1, LT_X2}, {LT_DX1, LT_DX2}, {LT_T, 0}, {LT_J, LT_K}, {LT_R, LT_S}};
    for (const auto& pair : pairs) {
        slot = OBList->FindSignal(name, pair[0]);
        int second = pair[1] ? OBList->FindSignal(name, pair[1]) : 0;
        // An XOR written with its second operand alone is that operand: it
        // carries the complement (looking for the first alone left such a
        // name's function as it was).
        if (!slot && second && (pair[0] == LT_X1 || pair[0] == LT_DX1)) std::swap(slot, second);
        if (!slot) continue;
        if (InputDialect == DIALECT_ABEL4) {
            // The -abel4 conversions of J-K and R-S registers count on both
            // entries of a pair inverted.
            invert(slot);
            invert(second);
            return slot;
        }
        // The output now shows the complement of what it showed, and its inputs
        // (the register's .Q among them) are read inverted. One operand of an
        // XOR carries the complement. Every register turns its polarity as a
        // D register does, so that it holds what it held and its preset and
        // reset act as they did; its functions keep the next state. A toggle
        // stays the same (Q' xor T is the complement of Q xor T): where the
        // device toggles on the equation as written, turning the polarity
        // alone keeps it; elsewhere a T function of polarity 0 toggles where
        // its equation is 0, so the function stays as it is written (turning
        // it would cost its complement, and the first pass's D form the
        // complement of that) and the name keeps the turned polarity, the one
        // its preset and reset refer to, in its saved group. J and K exchange
        // their places; so do set and reset, the new set only where the old
        // one did not set, as the set dominates (next = S + R'.Q). The
        // register takes the polarity of its J (R) function, the one its
        // preset and reset refer to: the new J takes the turned polarity of
        // the old J, its value kept, the new K stays as it was written; the
        // new R and the new S take the turned polarities of the old R and S,
        // their values kept.
        if (pair[0] == LT_J || pair[0] == LT_R) KeepPresetResetReference(name, slot);
        if (pair[0] == LT_X1 || pair[0] == LT_DX1) {
            invert(slot);
        } else if (pair[0] == LT_T) {
            if (TogglesAsWritten || !IsEqtune() || !OBEquations)
                invert(slot);
            else
                KeepPresetResetReference(name, slot);
        } else if (pair[0] == LT_J) {
            OBList->UpdateSignal(slot, POLARITY_ANY, LT_K);
            if (second) {
                OBList->UpdateSignal(second, POLARITY_ANY, LT_J);
                if (OBEquations && RecordPolarity(second) == RecordPolarity(slot))
                    SetEntryValue(second, EntryValue(second), InvertPolarity(RecordPolarity(slot)));
            }
        } else if (pair[0] == LT_R) {
            if (second && OBEquations) {
                int setPolarity = InvertPolarity(RecordPolarity(second));
                int resetPolarity = InvertPolarity(RecordPolarity(slot));
                Equation* reset = EntryValue(slot);
                Equation* set = EntryValue(second);
                Equation* notSet = ALGEBRA::Compl2(set);
                SetEntryValue(slot, ALGEBRA::AND2equ(reset, notSet), setPolarity);
                if (resetPolarity != RecordPolarity(second))
                    SetEntryValue(second, set, resetPolarity);
                else
                    delete set;
                OBList->UpdateSignal(slot, POLARITY_ANY, LT_S);
                OBList->UpdateSignal(second, POLARITY_ANY, LT_R);
            } else {
                OBList->UpdateSignal(slot, POLARITY_ANY, LT_S);
            }
        }
        return slot;
    }
    slot = OBList->FindSignal(name, LT_S);
    if (slot && InputDialect != DIALECT_ABEL4) {
        OBList->UpdateSignal(slot, POLARITY_ANY, LT_R);
        return slot;
    }
    return 0;
}

void PLA_IN::RemoveInvertPIN_NODE() {
    MESSAGE::Trace("PLA_IN::RemoveInvertPIN_NODE");
    if (InputDialect != DIALECT_NONE) SwapAparOnAL = 0;
    auto activeHigh = [this](Signal* s) {
        if (!s || s->GetPolarity() != 0) return;
        std::string name = s->GetName();
        InvertILB(name.c_str());
        InvertLogicOB(name.c_str());
        s->SetPolarity(1);
        if (SwapAparOnAL && IsEqtune() && OBList) {
            int ap = OBList->FindSignal(name.c_str(), LT_AP);
            int ar = OBList->FindSignal(name.c_str(), LT_AR);
            if (ap) OBList->UpdateSignal(ap, POLARITY_ANY, LT_AR);
            if (ar) OBList->UpdateSignal(ar, POLARITY_ANY, LT_AP);
        }
    };
    for (int s = 1; PinNodeList && s <= MaxPinNode; ++s) activeHigh(PinNodeList->GetSignal(s));
    for (LinkedSignalList* list : {FloatPinList, FloatNodeList})
        for (SignalNode* n = list ? list->GetNextNode(nullptr) : nullptr; n; n = list->GetNextNode(n))
            activeHigh(n->signal);
}

void PLA_IN::SummaryReport() {
    MESSAGE::Trace("PLA_IN::SummaryReport");
    if (ErrorsCounted()) return;
    MESSAGE::Message(MSG_REPORT, 3);
    MESSAGE::Message(MSG_REPORT, 4, ProgramBanner.c_str());
    MESSAGE::Message(MSG_REPORT, 9, MESSAGE::GetTime());
    if (InputFiles) {
        InputFiles->ResetStringListPtr();
        std::string line = "Input File(s): ";
        const char* name = InputFiles->GetNext();
        if (name) line += name;
        while ((name = InputFiles->GetNext())) {
            std::string piece = std::string(" +") + name;
            if (line.size() + piece.size() > 70) {
                Write(line + "\n");
                line.assign(15, ' ');
            }
            line += piece;
        }
        Write(line + "\n");
    }
    const std::string* values[] = {&DeviceName,     &DesignPackage, &DesignDate,
                                   &ReportFileName, &JedecFileName, &HexFileName};
    for (int k = 0; k < 6; ++k)
        if (!values[k]->empty()) MESSAGE::Message(MSG_REPORT, Txt(17 + k), values[k]->c_str());
    MESSAGE::Message(MSG_REPORT, Txt(23));
    int commands = 0;
    for (int k = 0; k < CommandCount; ++k) {
        const std::string& text = CommandTable[static_cast<size_t>(k)];
        if (text.empty()) continue;
        MESSAGE::Message(MSG_REPORT, Txt(24), text.c_str(), "");
        ++commands;
    }
    if (!commands) MESSAGE::Message(MSG_REPORT, Txt(13));
    MESSAGE::Message(MSG_REPORT, Txt(25));
    if (!DesignGroups || DesignGroups->GetCount() == 0) MESSAGE::Message(MSG_REPORT, Txt(13));
    for (GroupRec* g = DesignGroups ? DesignGroups->GetNextGroup(nullptr) : nullptr; g;
         g = DesignGroups->GetNextGroup(g)) {
        MESSAGE::Message(MSG_REPORT, Txt(26), GroupList::GetGroupName(g->kind));
        if (!g->members) {
            Write("ALL\n");
            continue;
        }
        std::string line;
        int width = 10;
        for (SignalNode* n = g->members->GetNextNode(nullptr); n; n = g->members->GetNextNode(n)) {
            std::string name = g->members->GetNodeName(n);
            int add = static_cast<int>(name.size()) + 1;
            if (width + add > 72) {
                line += "\n          ";
                width = 10;
            }
            line += name + " ";
            width += add;
        }
        Write(line + "\n");
    }
    Completion();
}

void PLA_IN::EquationReport() {
    MESSAGE::Trace("PLA_IN::EquationReport");
    if (ErrorsCounted()) return;
    MESSAGE::Message(MSG_REPORT, 3);
    MESSAGE::Message(MSG_REPORT, 4, ProgramBanner.c_str());
    MESSAGE::Message(MSG_REPORT, Txt(27), MESSAGE::GetTime());
    for (int i = 1; OBList && i <= OBCount; ++i) {
        const char* outName = OBList->GetSignalName(i);
        int t = OBList->GetSignalType(i);
        if (!outName || t == LT_RETIRED) continue;
        int polarity = OBList->GetSignalPolarity(i);
        if (!(t >= LT_AP && t <= LT_ES) && GetPinNodePolarity(outName) == 0) polarity = InvertPolarity(polarity);
        std::string shown = outName;
        if (IsDevplace() && (t == LT_LE || t == LT_LH) && ILBList && ILBList->FindSignal(outName, LT_QI))
            shown = GetIregNodeName(outName);
        Write(std::string("\n    ") + (polarity ? "" : "/") + shown + LogicTypeSuffix(t) + " =\n");
        Equation* e = OBEquations ? OBEquations->GetEquation(i) : nullptr;
        if (!e || !e->GetFirstPT()) {
            Write("          GND\n");
            continue;
        }
        bool earlierLiterals = false;
        for (ORterm* term = e->GetFirstPT(); term; term = term->next) {
            const int* lit = term->literals;
            if (lit && lit[0] < 0) {
                Write("          VCC\n");
                continue;
            }
            int count = IntListCount(lit);
            if (count == 0) {
                Write("          GND\n");
                continue;
            }
            std::string line = earlierLiterals ? "        + " : "          ";
            earlierLiterals = true;
            for (int k = 1; k <= count; ++k) {
                int input = std::abs(lit[k]);
                const char* inName = ILBList ? ILBList->GetSignalName(input) : nullptr;
                if (!inName) inName = "";
                int p = ILBList ? ILBList->GetSignalPolarity(input) : 1;
                if (GetPinNodePolarity(inName) == 0) p = InvertPolarity(p);
                if (lit[k] < 0) p = InvertPolarity(p);
                std::string item =
                    std::string(p ? "" : "/") + inName + LogicTypeSuffix(ILBList->GetSignalType(input)) + " ";
                if (k > 1) item = "* " + item;
                if (line.size() + item.size() > 75) {
                    Write(line + "\n");
                    line.assign(10, ' ');
                }
                line += item;
            }
            Write(line + "\n");
        }
    }
    Write("\n");
    Completion();
}

namespace {

// Whether output o is an output enable whose column can be 1: such a node
// drives a pin of its own.
bool EnableCanBeOn(int o) {
    if (OBList->GetSignalType(o) != LT_OE) return false;
    Equation* e = OBEquations ? OBEquations->GetEquation(o) : nullptr;
    bool low = OBList->GetSignalPolarity(o) == 0;
    bool off = low ? e && IsVCCEquation(e) : !e || IsGNDEquation(e);
    return !off;
}

// The names of such enables; on a long output list by their folded hash,
// made in one walk (a walk of the outputs for each node grew with the square
// of a long chain of nodes).
class EnabledNames {
public:
    EnabledNames() : indexed_(OBCount >= Lookup().nameIndexFrom) {
        for (int o = 1; indexed_ && OBList && o <= OBCount; ++o) {
            const char* name = OBList->GetSignalName(o);
            if (name && EnableCanBeOn(o)) names_[FoldedNameHash(name)].push_back(name);
        }
    }
    bool Holds(const char* name) const {
        if (!indexed_) {
            for (int o = 1; OBList && o <= OBCount; ++o)
                if (SameSignalName(OBList->GetSignalName(o), name) && EnableCanBeOn(o)) return true;
            return false;
        }
        auto found = name ? names_.find(FoldedNameHash(name)) : names_.end();
        if (found == names_.end()) return false;
        for (const std::string& enabled : found->second)
            if (SameSignalName(enabled.c_str(), name)) return true;
        return false;
    }

private:
    bool indexed_;
    std::unordered_map<uint64_t, std::vector<std::string>> names_;
};

}  // namespace

void RaiseEnabledNodes(const std::function<std::vector<bool>()>& macrocells) {
    MESSAGE::Trace("RaiseEnabledNodes");
    if (!FloatNodeList || !FloatPinList) return;
    const EnabledNames enabled;
    std::vector<std::string> raised;
    for (SignalNode* n = FloatNodeList->GetNextNode(nullptr); n; n = FloatNodeList->GetNextNode(n))
        if (n->signal && enabled.Holds(n->signal->GetName())) raised.emplace_back(n->signal->GetName());
    // Linked in their order and appended at once: a walk of the pin list
    // for each node grew with the square of the nodes.
    SignalNode* first = nullptr;
    SignalNode** tail = &first;
    for (const std::string& name : raised) {
        SignalNode* node = FloatNodeList->RemoveLinkedSignal(name.c_str(), POLARITY_ANY, 0);
        if (!node) continue;
        MESSAGE::Message(MSG_INFORMATION, 48, name.c_str());
        node->next = nullptr;
        if (node->signal) node->signal->SetPinState(0);
        *tail = node;
        tail = &node->next;
    }
    FloatPinList->AppendNode(first);
    // The device's macrocells looked up only where a node needs them.
    std::vector<bool> positions;
    bool looked = false;
    for (const auto& at : NodesAtPins) {
        if (!enabled.Holds(at.first.c_str())) continue;
        if (!looked) positions = macrocells ? macrocells() : std::vector<bool>();
        looked = true;
        if (at.second >= 0 && at.second < static_cast<int>(positions.size()) && positions[at.second])
            MESSAGE::Message(MSG_INFORMATION, 48, at.first.c_str());
    }
}

void ForceCombNodeFb() {
    MESSAGE::Trace("ForceCombNodeFb");
    for (int j = 1; ILBList && OBList && j <= ILBCount; ++j) {
        Signal* s = ILBList->GetSignal(j);
        if (!s || s->GetType() != LT_PIN || isPIN(s) == 1) continue;
        if (!OBList->FindSignal(s->GetName(), LT_COMB)) continue;
        int cmb = ILBList->FindSignal(s->GetName(), LT_CMB);
        if (!cmb) {
            s->SetType(LT_CMB);
        } else {
            s->SetType(LT_RETIRED);
            RenumberInput(j, cmb);
        }
    }
}

namespace {

// Whether the signal already has a pin or node of PinNodeList.
bool HoldsASlot(const Signal* s) {
    for (int i = 1; i <= MaxPinNode && i < PinNodeList->GetSize(); ++i)
        if (PinNodeList->GetSignal(i) == s) return true;
    return false;
}

// An item of the PINFB list, "name.Q" or "name.CMB": a feedback input of
// the design that the fit took from its pin. True when it is taken.
bool TakePinFeedback(const std::string& entry, const std::string& placementFile) {
    size_t dot = entry.rfind('.');
    int type = 0;
    if (dot != std::string::npos && dot > 0) {
        std::string suffix = entry.substr(dot);
        if (SameText(suffix.c_str(), LogicTypeSuffix(LT_Q)))
            type = LT_Q;
        else if (SameText(suffix.c_str(), LogicTypeSuffix(LT_CMB)))
            type = LT_CMB;
    }
    std::string name = type ? entry.substr(0, dot) : entry;
    if (!type || !ILBList || ILBList->FindSignal(name.c_str(), type) == 0) {
        MESSAGE::Message(MSG_WARNING, 11, entry.c_str(), placementFile.c_str());
        return false;
    }
    for (const auto& taken : PinFeedbacks)
        if (taken.second == type && SameSignalName(taken.first.c_str(), name.c_str())) return false;
    PinFeedbacks.emplace_back(name, type);
    return true;
}

}  // namespace

int PLA_IN::ProcessPinPlacementFile(const std::string& placementFile, bool pinOption) {
    MESSAGE::Trace("PLA_IN::ProcessPinPlacementFile");
    PinFeedbacks.clear();
    if (!pinOption || !ReadFile::FileExists(placementFile.c_str())) return 0;
    if (ReadFile::Open(placementFile.c_str(), 0) == 0) return 0;
    int taken = 0;
    std::string word;
    pending_.clear();
    while (NextWord(word)) {
        if (word[0] != '#') continue;
        if (!SameText(word, "#VNT") && !SameText(word, "#$") && !SameText(word, "#MINC")) {
            ReadFile::SkipTo(0, 0);
            continue;
        }
        if (!NextWord(word)) break;
        // NODES lists the buried nodes that devplace's -pin listing writes
        // beside the pins, and PINFB the feedbacks its routing took from
        // their pins, so that a read-back fits as the first run did.
        bool nodes = SameText(word, "NODES");
        bool feedbacks = SameText(word, "PINFB");
        if (!nodes && !feedbacks && !SameText(word, "PINS")) continue;
        if (!NextWord(word)) break;
        int count = 0;
        // The file is the user's to edit: a count that is no number, or one
        // below 0, is a bad number of the file, not of the program, nor a
        // count of zero (the only count that message names).
        const char* keyword = nodes ? "NODES" : feedbacks ? "PINFB" : "PINS";
        if (!ReadFile::UserNumber(word, keyword, count, 0)) continue;
        if (count == 0) {
            MESSAGE::Message(MSG_ERROR, 7, "PIN/NODE", "");
            continue;
        }
        for (int k = 0; k < count; ++k) {
            if (!NextListWord(word)) break;
            size_t start = word.find_first_not_of('#');
            std::string entry = start == std::string::npos ? std::string() : word.substr(start);
            if (feedbacks) {
                taken += TakePinFeedback(entry, placementFile) ? 1 : 0;
                continue;
            }
            size_t colon = entry.find(':');
            std::string name = entry.substr(0, colon);
            int number = 0;
            if (colon != std::string::npos && !ReadFile::UserNumber(entry.substr(colon + 1), keyword, number)) continue;
            // A label of 0 or below names no pin or node: the signal floats,
            // and the report says so as for the PLA file's own lists.
            if (colon != std::string::npos && number <= 0)
                MESSAGE::Message(MSG_WARNING, 4, (name + "[" + entry.substr(colon + 1) + "]").c_str());
            if (number <= 0) continue;
            // A node that the fit put on an I/O macrocell is listed under
            // its pin number (the listing asks the signal, not its kind), so
            // it is taken back like a pin: refused, it floated again and the
            // second fit lost the first one's placement.
            Signal* node = FloatNodeList ? FloatNodeList->FindSignal(name.c_str()) : nullptr;
            if (isPIN(name.c_str()) == 0 && !node) {
                MESSAGE::Message(MSG_WARNING, 11, name.c_str(), placementFile.c_str());
                continue;
            }
            int highest = nodes && node ? MaxPinNode : PinCount;  // pins only on pins
            if (number > highest || !PinNodeList || number >= PinNodeList->GetSize()) {
                MESSAGE::Message(MSG_WARNING, 2, name.c_str());
                MESSAGE::MessageInt(MSG_REPORT, Txt(11), number, highest);
                continue;
            }
            Signal* there = PinNodeList->GetSignal(number);
            if (there) {
                if (!SameSignalName(there->GetName(), name.c_str()))
                    MESSAGE::Message(MSG_ERROR, 9, there->GetName(), name.c_str());
                continue;
            }
            Signal* floating = FloatPinList ? FloatPinList->FindSignal(name.c_str()) : nullptr;
            if (!floating) floating = node;
            if (!floating && PinNodeList->FindSignal(name.c_str(), 0)) {
                // A fixed signal named again on another pin: the same damage
                // as a floating one placed twice.
                MESSAGE::Message(MSG_ERROR, 112, name.c_str(), placementFile.c_str());
            } else if (!floating) {
                MESSAGE::Message(MSG_WARNING, 11, name.c_str(), placementFile.c_str());
            } else if (HoldsASlot(floating)) {
                // One signal on two slots corrupts every later stage: the
                // file is damaged (devplace writes each name once).
                MESSAGE::Message(MSG_ERROR, 112, name.c_str(), placementFile.c_str());
            } else {
                PinNodeList->SetSignal(number, floating);
                // A node on an I/O macrocell stays a node, on whichever line
                // the listing names it: asked afresh, a node at a pin's
                // number would be a pin and drive that pin.
                if (floating == node && number <= PinCount) node->SetPinState(2);
                ++taken;
            }
        }
    }
    ReadFile::Close();
    return taken;
}
