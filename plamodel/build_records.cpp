// Building the design records from the PLA lists, and merging the logic of a
// node into the pin paired with it.
#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "plamodel/algebra.h"
#include "plamodel/design_tables.h"
#include "plamodel/equation.h"
#include "plamodel/int_list.h"
#include "plamodel/lookup.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/plcxref.h"
#include "plamodel/program.h"
#include "plamodel/read_file.h"
#include "plamodel/records.h"
#include "plamodel/signal_list.h"
#include "plamodel/str_list.h"

namespace {

// The float list by name while a FloatNameIndexScope lives: only
// BuildSignalRec changes the float list then, and only by adding entries at
// its head. Entries of one name stand in list order.
struct FloatIndex {
    bool active = false;
    std::unordered_map<uint64_t, std::vector<FloatRec*>> entries;
};

FloatIndex floatIndex;

uint64_t FloatKey(const FloatRec* f) {
    return FoldedNameHash(f->head && f->head->signal ? f->head->signal->GetName() : nullptr);
}

// FindFloatPtr(name, FloatList), through the index while it is active.
FloatRec* FindFloat(const char* name) {
    if (!floatIndex.active) return FindFloatPtr(name, FloatList);
    auto found = floatIndex.entries.find(FoldedNameHash(name));
    if (found != floatIndex.entries.end())
        for (FloatRec* f : found->second)
            if (f->head && f->head->signal && SameSignalName(f->head->signal->GetName(), name)) return f;
    return nullptr;
}

bool IsIregControl(int t) { return t >= LT_API && t <= LT_CI; }

void IgnoredIregControl(const char* name, int t) { MESSAGE::Message(MSG_WARNING, 1, name, LogicTypeSuffix(t), name); }

// A constant operand is one constant term, or a sum that begins with VCC
// (the reader keeps the terms a row adds behind it, and VCC absorbs them),
// which folds as the constant 1 as when VCC stands alone. An equation that
// only begins with the constant-0 term (the reader gives an output without
// rows one, and later files add terms behind it) is not constant.
bool ConstantEquation(const Equation* e) {
    const ORterm* first = e ? e->GetFirstPT() : nullptr;
    if (!first || IntListCount(first->literals) != 0) return false;
    return e->GetPTcount() == 1 || (first->literals && first->literals[0] < 0);
}

// The value of a constant equation's term: 1 for VCC, 0 for GND.
int ConstantTermValue(const Equation* e) {
    return e->GetFirstPT()->literals && e->GetFirstPT()->literals[0] < 0 ? 1 : 0;
}

bool IsPinSignal(Signal* s) { return s && isPIN(s) == 1; }

void EnsurePinNodeSRP() {
    size_t size = static_cast<size_t>(MaxPinNode > 0 ? MaxPinNode : 0) + 1;
    if (PinNodeSRP.size() < size) PinNodeSRP.resize(size, nullptr);
}

void ReportMerge(int status, const std::string& pinText, const std::string& nodeName) {
    if (status)
        MESSAGE::Message(MSG_ERROR, 9, pinText.c_str(), nodeName.c_str());
    else
        MESSAGE::Message(MSG_INFORMATION, IsDevplace() ? 7 : 43, nodeName.c_str(), pinText.c_str());
}

std::string PinText(const char* name, int pin) {
    std::string label = PinXref ? PinXref->GetPlcStr(pin) : std::to_string(pin);
    return std::string(name ? name : "") + "[" + label + "]";
}

}  // namespace

FloatNameIndexScope::FloatNameIndexScope(bool on) : owner_(on && !floatIndex.active) {
    if (!owner_) return;
    floatIndex = FloatIndex();
    floatIndex.active = true;
    for (FloatRec* f = FloatList; f; f = f->next) floatIndex.entries[FloatKey(f)].push_back(f);
}

FloatNameIndexScope::~FloatNameIndexScope() {
    if (owner_) floatIndex = FloatIndex();
}

FloatRec* FindFloatByName(const char* name) { return FindFloat(name); }

void SignalRec::BuildSTRUCT(IndexedSignalList* list, int count) {
    MESSAGE::Trace("SignalRec::BuildSTRUCT");
    EnsurePinNodeSRP();
    FloatNameIndexScope scope(count >= Lookup().nameIndexFrom);
    for (int i = 1; list && i <= count; ++i) {
        SignalRec* record = BuildSignalRec(list, i);
        if (record && (record->type == REC_OUTPUT_EQUATION || record->type == REC_INPUT_REGISTER))
            AttachOutputData(list, i, record);
    }
}

SignalRec* SignalRec::BuildSignalRec(IndexedSignalList* list, int i) {
    const char* name = list ? list->GetSignalName(i) : nullptr;
    if (!name) return nullptr;
    int t = list->GetSignalType(i);
    int n = GetPinPos(list, i);
    if (t == LT_RETIRED) return nullptr;
    if (list == ILBList && !IsInputUsed(i)) {
        if (t == LT_QI) return nullptr;
        if (IsDevplace()) {
            for (int j = 1; j <= ILBCount; ++j)
                if (j != i && SameSignalName(ILBList->GetSignalName(j), name) && IsInputUsed(j)) return nullptr;
        }
    }
    int kind = RecordKindOfType(t);
    if (IsDevplace() && (t == LT_LE || t == LT_LH) && ILBList && ILBList->FindSignal(name, LT_QI))
        kind = REC_INPUT_REGISTER;
    if (isPIN(name) && ((t >= LT_AP && t <= LT_SR) || t == LT_C)) {
        static const int mains[] = {LT_D, LT_COMB, LT_DX1, LT_TX1, LT_DX2, LT_TX2, LT_T, LT_J, LT_R};
        bool driven = false;
        for (int m : mains) driven = driven || (OBList && OBList->FindSignal(name, m));
        if (!driven) {
            MESSAGE::Message(MSG_WARNING, 5, name, LogicTypeSuffix(t));
            return nullptr;
        }
    }
    Signal* signal = nullptr;
    if (n && PinNodeList) signal = PinNodeList->GetSignal(n);
    if (!signal && FloatPinList) signal = FloatPinList->FindSignal(name);
    if (!signal && FloatNodeList) signal = FloatNodeList->FindSignal(name);
    if (!signal && ::VirtualList) signal = ::VirtualList->FindSignal(name);
    if (kind == REC_REGISTER_FEEDBACK || kind == REC_INTERNAL_FEEDBACK) {
        if (IsDevplace() && !(OBList && OBList->FindSignal(name, 0)))
            MESSAGE::Message(MSG_ERROR, 41, LogicTypeSuffix(t), name);
        return nullptr;
    }
    if (!signal) return nullptr;  // the reader has reported the name already
    bool iregControl = IsIregControl(t);
    if (n) {
        EnsurePinNodeSRP();
        SignalRec*& chain = PinNodeSRP[static_cast<size_t>(n)];
        if (!chain) {
            if (iregControl) {
                IgnoredIregControl(name, t);
                return nullptr;
            }
            chain = new SignalRec(signal, kind);
            return chain;
        }
        if (SignalRec* found = FindRecordOfKind(chain, kind)) return found;
        if (iregControl) {
            IgnoredIregControl(name, t);
            return nullptr;
        }
        chain = AddSignalRec(chain, signal, kind);
        return chain;
    }
    FloatRec* f = FindFloat(name);
    if (!f) {
        if (iregControl) {
            IgnoredIregControl(name, t);
            return nullptr;
        }
        SignalRec* chain = new SignalRec(signal, kind);
        AddFloatRec(chain);
        if (floatIndex.active) {
            std::vector<FloatRec*>& same = floatIndex.entries[FloatKey(FloatList)];
            same.insert(same.begin(), FloatList);
        }
        return chain;
    }
    if (SignalRec* found = FindRecordOfKind(f->head, kind)) return found;
    if (iregControl) {
        IgnoredIregControl(name, t);
        return nullptr;
    }
    f->head = AddSignalRec(f->head, signal, kind);
    return f->head;
}

void SignalRec::AttachOutputData(IndexedSignalList* list, int i, SignalRec* record) {
    if (!record || !list) return;
    if (!record->FRptr) record->FRptr = new FunctionRec;
    int t = list->GetSignalType(i);
    int s = SlotOfType(t);
    bool isXor = t >= LT_X1 && t <= LT_TX2;
    if (s < SLOT_COUNT && record->FRptr->LRptr[s] && !isXor)
        MESSAGE::Message(MSG_INTERNAL_ERROR, IsDevplace() ? 2 : 4, "AttachOutputData", "");
    if (t == LT_QI || s >= SLOT_COUNT) return;
    LogicRec*& lr = record->FRptr->LRptr[s];
    if (!lr) lr = new LogicRec;
    int fb = 0;
    if (ControlSlotOfType(t) == SLOT_COUNT) {
        const char* name = list->GetSignalName(i);
        for (int j : ILBList ? ILBList->FindAllSignals(name, 1, ILBCount) : std::vector<int>()) {
            if (!IsInputUsed(j)) continue;
            int it = ILBList->GetSignalType(j);
            if (it == LT_PIN) fb |= FB_PIN;
            if (it == LT_Q) fb |= FB_Q;
            if (it == LT_CMB) fb |= FB_INTERNAL;
        }
    }
    Equation* e = OBEquations ? OBEquations->GetEquation(i) : nullptr;
    if (!e) {
        e = newGND();
        if (OBEquations && i < OBEquations->count) OBEquations->SetEquation(i, e);
    }
    bool constant = ConstantEquation(e);
    if (e->GetPTcount() > 1) lr->Espresso = 0;
    bool secondOperand = isXor && (lr->eptr || lr->x2ptr);
    if (isXor) {
        if (lr->x2ptr)
            lr->eptr = e;
        else if (lr->eptr)
            lr->x2ptr = e;
        else if (constant)
            lr->x2ptr = e;
        else
            lr->eptr = e;
    } else {
        lr->eptr = e;
    }
    int polarity = list->GetSignalPolarity(i);
    int entryPolarity = e->GetPolarity() == 0 ? InvertPolarity(polarity) : polarity;
    // The polarity of an XOR is that of the whole XOR: the value of X1 xor the
    // value of X2 is the XOR of the two equations, complemented when the two
    // entries read with different polarities.
    if (secondOperand)
        lr->LHSpol = lr->LHSpol == entryPolarity ? 1 : 0;
    else
        lr->LHSpol = entryPolarity;
    // An equation read as OFF terms only: with LHSpol inverted its terms are
    // the ON terms of the function, which is how every later step and the
    // writer (which cannot write OFF rows) take them.
    if (e->GetPolarity() == 0)
        for (ORterm* term = e->first; term; term = term->next) term->cover = 1;
    lr->fb = fb;
    RemovePolarityXOR(record, lr, s);
}

int SignalRec::RemovePolarityXOR(SignalRec* record, LogicRec* logic, int slot) {
    if (!logic || (slot != SLOT_COMB && slot != SLOT_D && slot != SLOT_T)) return 0;
    if (!logic->eptr && logic->x2ptr) {
        logic->eptr = logic->x2ptr;
        logic->x2ptr = nullptr;
        return 0;
    }
    if (!logic->eptr || !logic->x2ptr) return 0;
    // Two sums stay an XOR, unless one begins with VCC: that is the constant
    // 1 all the same, and folds as it does alone.
    auto beginsWithVCC = [](const Equation* e) { return ConstantEquation(e) && ConstantTermValue(e) == 1; };
    if (logic->eptr->GetPTcount() > 1 && logic->x2ptr->GetPTcount() > 1 && !beginsWithVCC(logic->eptr) &&
        !beginsWithVCC(logic->x2ptr))
        return 1;
    Equation* constant = ConstantEquation(logic->x2ptr)  ? logic->x2ptr
                         : ConstantEquation(logic->eptr) ? logic->eptr
                                                         : nullptr;
    if (!constant) return 1;
    Equation* kept = constant == logic->x2ptr ? logic->eptr : logic->x2ptr;
    const char* name = record && record->signal ? record->signal->GetName() : nullptr;
    int x1Type = slot == SLOT_COMB ? LT_X1 : slot == SLOT_D ? LT_DX1 : LT_TX1;
    int plain = slot == SLOT_COMB ? LT_COMB : slot == SLOT_D ? LT_D : LT_T;
    int x1 = OBList ? OBList->FindSignal(name, x1Type) : 0;
    int x2 = OBList ? OBList->FindSignal(name, x1Type + 1) : 0;
    // LHSpol holds both entries' polarities (and those of their equations),
    // so the constant counts by its term alone: an XOR with 1 complements.
    // A T function takes the complement into its equation instead: where the
    // polarity acts after the register, a T register toggles where the
    // equation as written is 1 and its polarity is the output's alone
    // (tools/k82x/README.md); the value is the same either way.
    Equation* operand = kept;
    if (ConstantTermValue(constant) == 1) {
        if (slot == SLOT_T)
            kept = ALGEBRA::Compl2(operand);
        else
            logic->LHSpol = InvertPolarity(logic->LHSpol);
    }
    logic->eptr = kept;
    logic->x2ptr = nullptr;
    if (x1 && OBEquations) {
        // The X1 entry becomes the plain output and describes what is kept.
        Equation* listed = OBEquations->GetEquation(x1);
        if (listed != kept) {
            OBEquations->SetEquation(x1, kopyequ(kept));
            // Nothing refers to it any more.
            if (listed == constant || (listed == operand && operand != kept)) delete listed;
        }
        Equation* now = OBEquations->GetEquation(x1);
        int polarity = now && now->GetPolarity() == 0 ? InvertPolarity(logic->LHSpol) : logic->LHSpol;
        OBList->UpdateSignal(x1, polarity, plain);
    }
    if (x2) OBList->UpdateSignal(x2, POLARITY_ANY, LT_RETIRED);
    return 0;
}

SignalRec* SignalRec::CombineSRP(SignalRec* pinChain, SignalRec* nodeChain) {
    SignalRec *head = nullptr, *tail = nullptr;
    Signal* first = nullptr;
    auto append = [&](const SignalRec* r, bool node) {
        SignalRec* copy = kopySRP(r);
        copy->logicOB = 0;
        copy->pinILB = 0;
        if (!first) first = copy->signal;
        if (node) copy->signal = first;
        if (tail)
            tail->next = copy;
        else
            head = copy;
        tail = copy;
    };
    for (const SignalRec* r = pinChain; r; r = r->next) append(r, false);
    for (const SignalRec* r = nodeChain; r; r = r->next) append(r, true);
    SignalRec* out = GetOutputSRP(head);
    if (out) {
        if (!out->FRptr) out->FRptr = new FunctionRec;
        LogicRec* oe = out->FRptr->LRptr[SLOT_OE];
        if (oe) {
            delete oe->eptr;
            delete oe->x2ptr;
            delete oe;
        }
        oe = new LogicRec;
        oe->eptr = newGND();  // an output enable that never drives
        out->FRptr->LRptr[SLOT_OE] = oe;
    }
    return head;
}

namespace {

// Deletes the copies a chain holds of its equations' owners: only the
// records, the equations stay with the output list.
void DropChain(SignalRec* chain) { DeleteSignalChain(chain); }

// Renames the node to the pin in both column lists.
void RenameNodeToPin(const std::string& node, const std::string& pin) {
    FreeIntList(SignalRec::ChangeSignalName(ILBList, ILBCount, node.c_str(), pin.c_str()));
    FreeIntList(SignalRec::ChangeSignalName(OBList, OBCount, node.c_str(), pin.c_str()));
}

}  // namespace

void SignalRec::Validate_Merge_PinNode(const std::vector<std::pair<int, int>>* pairs, STR_LIST* mergedNames) {
    MESSAGE::Trace("SignalRec::Validate_Merge_PinNode");
    EnsurePinNodeSRP();
    if (IsEqtune()) {
        ReadFile::SaveLine();
        for (int k = CommandCount - 1; k >= 0; --k) {
            const std::string& text = CommandTable[static_cast<size_t>(k)];
            if (text.find("MERGE_PinNode") == std::string::npos) continue;
            std::string words[4];
            if (!ReadCommandWords(text, words)) continue;
            const std::string& pinName = words[2];
            const std::string& nodeName = words[3];
            int pin = PinXref ? PinXref->GetPlcIdx(words[1].c_str()) : std::atoi(words[1].c_str());
            // The text may come from the user: its pin must be a pin of the device.
            bool isDevicePin = pin > 0 && pin <= PinCount && pin < static_cast<int>(PinNodeSRP.size());
            SignalRec* pinChain = isDevicePin ? PinNodeSRP[static_cast<size_t>(pin)] : nullptr;
            int status = 0;
            if (!pinChain || GetOutputSRP(pinChain) || !IsPinSignal(pinChain->signal)) status = 1;
            SignalRec* nodeChain = status ? nullptr : FindFloatRec(nodeName.c_str(), FloatList);
            if (!status) {
                SignalRec* out = GetOutputSRP(nodeChain);
                if (!nodeChain || !out || IsPinSignal(nodeChain->signal) || (out->FRptr && out->FRptr->LRptr[SLOT_OE]))
                    status = 2;
            }
            if (!status) {
                RemoveFloatPtr(nodeName.c_str());
                PinNodeSRP[static_cast<size_t>(pin)] = CombineSRP(pinChain, nodeChain);
                DropChain(pinChain);
                DropChain(nodeChain);
                RenameNodeToPin(nodeName, pinName);
            }
            ReportMerge(status, PinText(pinName.c_str(), pin), nodeName);
        }
        ReadFile::RestoreLine();
        return;
    }
    if (!pairs) return;
    for (const auto& pair : *pairs) {
        int node = pair.first, pin = pair.second;
        if (node <= 0 || pin <= 0 || node >= static_cast<int>(PinNodeSRP.size()) ||
            pin >= static_cast<int>(PinNodeSRP.size()))
            continue;
        SignalRec* nodeChain = PinNodeSRP[static_cast<size_t>(node)];
        if (!nodeChain) continue;
        SignalRec* pinChain = PinNodeSRP[static_cast<size_t>(pin)];
        if (!pinChain) {
            // A node fixed on the alias of an I/O macrocell stays a node
            // there, which leaves the pin undriven: an output enable of its
            // own would drive that pin while the listing and the fuse file
            // name a node. Refused as on a buried macrocell.
            SignalRec* out = GetOutputSRP(nodeChain);
            LogicRec* oe = out && out->FRptr ? out->FRptr->LRptr[SLOT_OE] : nullptr;
            if (oe && !IsGNDEquation(oe->eptr)) {
                std::string label =
                    std::string(nodeChain->signal ? nodeChain->signal->GetName() : "") + LogicTypeSuffix(LT_OE);
                MESSAGE::Message(MSG_ERROR, 37, label.c_str());
                continue;
            }
            PinNodeSRP[static_cast<size_t>(pin)] = nodeChain;
            PinNodeSRP[static_cast<size_t>(node)] = nullptr;
            if (nodeChain->signal) nodeChain->signal->SetPinState(2);
            if (PinNodeList) {
                Signal* s = PinNodeList->GetSignal(node);
                PinNodeList->ClearSignal(node);
                if (s) s->SetPinState(2);
                PinNodeList->SetSignal(pin, s);
            }
            continue;
        }
        std::string pinName = pinChain->signal ? pinChain->signal->GetName() : "";
        std::string nodeName = nodeChain->signal ? nodeChain->signal->GetName() : "";
        int status = 0;
        if (GetOutputSRP(pinChain) || !IsPinSignal(pinChain->signal)) {
            status = 1;
        } else {
            SignalRec* out = GetOutputSRP(nodeChain);
            LogicRec* oe = out && out->FRptr ? out->FRptr->LRptr[SLOT_OE] : nullptr;
            if (!out || IsPinSignal(nodeChain->signal) || (oe && !IsGNDEquation(oe->eptr))) status = 2;
        }
        if (!status) {
            PinNodeSRP[static_cast<size_t>(pin)] = CombineSRP(pinChain, nodeChain);
            PinNodeSRP[static_cast<size_t>(node)] = nullptr;
            DropChain(pinChain);
            DropChain(nodeChain);
            RenameNodeToPin(nodeName, pinName);
            if (PinNodeList) {
                // The node's Signal stands in no list any more, and no record uses it.
                delete PinNodeList->GetSignal(node);
                PinNodeList->ClearSignal(node);
            }
            if (mergedNames) {
                mergedNames->AddString(pinName.c_str());
                mergedNames->AddString(nodeName.c_str());
            }
        }
        ReportMerge(status, PinText(pinName.c_str(), pin), nodeName);
    }
}

void DeleteDesignRecords() {
    // Equations that OBEquations does not hold (copies made by merges and
    // passes) go with the records; the others stay with the output list.
    std::set<Equation*> listed, own;
    for (int i = 0; OBEquations && i < OBEquations->count; ++i) listed.insert(OBEquations->GetEquation(i));
    auto collect = [&](SignalRec* chain) {
        for (SignalRec* r = chain; r; r = r->next)
            for (int k = 0; r->FRptr && k < SLOT_COUNT; ++k)
                if (LogicRec* lr = r->FRptr->LRptr[k])
                    for (Equation* e : {lr->eptr, lr->x2ptr})
                        if (e && !listed.count(e)) own.insert(e);
    };
    for (SignalRec* chain : PinNodeSRP) collect(chain);
    for (FloatRec* f = FloatList; f; f = f->next) collect(f->head);
    for (Equation* e : own) delete e;
    for (SignalRec*& chain : PinNodeSRP) {
        DeleteSignalChain(chain);
        chain = nullptr;
    }
    PinNodeSRP.clear();
    for (FloatRec* f = FloatList; f; f = f->next) DeleteSignalChain(f->head);
    DeleteFloatList(FloatList);
    FloatList = nullptr;
}
