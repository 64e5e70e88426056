// The PLA writer of eqtune.
#include "optimizer/out_stru.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "plamodel/design_tables.h"
#include "plamodel/equation.h"
#include "plamodel/groups.h"
#include "plamodel/int_list.h"
#include "plamodel/lookup.h"
#include "plamodel/message.h"
#include "plamodel/output_file.h"
#include "plamodel/pla_in.h"
#include "plamodel/plcxref.h"
#include "plamodel/read_file.h"
#include "plamodel/signal_list.h"

namespace {

const char* const TypeText[] = {"f", "fr", "-"};

// Per block: the information number and the COMMAND the minimizer needs.
const int BlockInformation[5] = {2, 3, 4, 5, 6};
const char* const BlockCommand[5] = {nullptr, nullptr, nullptr, "ESPRESSO 1 -Dso_both", "ESPRESSO 1 -Dcheck"};

const char* const Marker = "#VNT";

bool ErrorsCounted() { return MESSAGE::ErrorCount(-1) != 0; }

const char* Mark(int polarity) { return polarity == 0 ? "-" : ""; }

void Write(const std::string& text) { WriteOutputLine(text.c_str()); }

uint64_t RowKey(const int* literals, int cover) {
    return LiteralSetKey(literals) + 0x9e3779b97f4a7c15ULL * static_cast<uint64_t>(cover);
}

void HeaderText(const char* keyword, std::string& value) {
    if (value.empty()) return;
    Write(std::string(Marker) + " " + keyword + " " + value + "\n");
    value.clear();
}

}  // namespace

const char* WriterSuffix(int type) { return type == LT_RETIRED ? ".?DP" : LogicTypeSuffix(type); }

// ------------------------------------------------------------------ OutPLA

OutPLA::~OutPLA() { delete[] outputs; }

void OutPLA::AddOutput(int position) {
    int count = outputs ? outputs[0] : 0;
    if (count >= capacity) {
        int* grown = new int[static_cast<size_t>(capacity + 5 + 1)];
        grown[0] = count;
        for (int i = 1; i <= count; ++i) grown[i] = outputs[i];
        delete[] outputs;
        outputs = grown;
        capacity += 5;
    }
    outputs[++outputs[0]] = position;
}

// ------------------------------------------------------------------ PLA_OUT

PLA_OUT::PLA_OUT() = default;

PLA_OUT::~PLA_OUT() {
    FreeRows();
    // A Signal may stand in PinNodeList and in a linked list at once; the
    // lists own theirs.
    for (LinkedSignalList* list : detached_) {
        for (SignalNode* n = list->GetNextNode(nullptr); n; n = list->GetNextNode(n)) released_.erase(n->signal);
        delete list;
    }
    for (Signal* s : released_) delete s;
}

void PLA_OUT::FreeRows() {
    while (head) {
        OutPLA* next = head->next;
        delete head;
        head = next;
    }
    tail = nullptr;
    rowCount = 0;
    coverRows_.clear();
    rowIndex_.clear();
}

OutPLA* PLA_OUT::FindRow(const int* literals, int cover) {
    CoverRows& same = coverRows_[cover];
    // The walk compares the term with the rows of its cover from the first;
    // each comparison removes the row's repeated literals (CheckEqualPT).
    size_t match = same.rows.size();
    if (rowCount < Lookup().termIndexFrom) {
        for (size_t i = 0; i < same.rows.size() && match == same.rows.size(); ++i)
            if (CheckEqualPT(same.rows[i]->term, literals)) match = i;
    } else {
        auto found = rowIndex_.find(RowKey(literals, cover));
        if (found != rowIndex_.end())
            for (auto& [i, row] : found->second)
                if (row->cover == cover && CheckEqualPT(row->term, literals)) {
                    match = i;
                    break;
                }
    }
    size_t passed = match < same.rows.size() ? match + 1 : same.rows.size();
    for (; same.passed < passed; ++same.passed) RemoveDuplicateInts(same.rows[same.passed]->term);
    return match < same.rows.size() ? same.rows[match] : nullptr;
}

void PLA_OUT::AddRow(OutPLA* row) {
    if (tail)
        tail->next = row;
    else
        head = row;
    tail = row;
    ++rowCount;
    CoverRows& same = coverRows_[row->cover];
    rowIndex_[RowKey(row->term, row->cover)].emplace_back(same.rows.size(), row);
    same.rows.push_back(row);
}

void PLA_OUT::WriteLine() {
    Write(line);
    line.clear();
}

int PLA_OUT::OpenPLA(const char* name) { return OpenOutputFile(name); }

void PLA_OUT::ClosePLA() { CloseOutputFile(); }

void PLA_OUT::OutputPLA(int index) {
    typeIndex = index >= 0 && index < 3 ? index : 0;
    inputMap.assign(static_cast<size_t>(ILBCount > 0 ? ILBCount : 0) + 1, 0);
    lastSlot = 0;
    while (lastSlot < OBCount) {
        OutputPLAHeader();
        lastSlot = OutputPLAData(lastSlot);
    }
    // The block's COMMAND lines have been written with each of its sections.
    CommandCount = 0;
    inputMap.clear();
    line.clear();
}

int PLA_OUT::OutputSignals(int first, int last, IndexedSignalList* indexed, LinkedSignalList* linked, bool header) {
    int count = 0;
    for (int i = first; indexed && i <= last; ++i)
        if (indexed->GetSignal(i)) ++count;
    if (linked) count += linked->GetCount();
    if (count == 0) return 0;
    if (header) line += std::to_string(count) + " ";
    auto add = [this](const std::string& entry) {
        if (line.size() > 70) {
            line += "\n";
            WriteLine();
            line = "    ";
        }
        line += entry;
    };
    for (int i = first; indexed && i <= last; ++i) {
        Signal* s = indexed->GetSignal(i);
        if (!s) continue;
        if (indexed == ILBList || indexed == OBList) {
            if (indexed == ILBList && i < static_cast<int>(inputMap.size()) && inputMap[static_cast<size_t>(i)] == 0)
                continue;
            add(std::string(s->GetName()) + WriterSuffix(s->GetType()) + Mark(s->GetPolarity()) + " ");
        } else {
            add(std::string(s->GetName()) + Mark(s->GetPolarity()) + ":" +
                (PinXref ? PinXref->GetPlcStr(i) : std::to_string(i).c_str()) + " ");
        }
    }
    for (SignalNode* n = linked ? linked->GetNextNode(nullptr) : nullptr; n; n = linked->GetNextNode(n)) {
        Signal* s = linked->GetNodeSignal(n);
        if (s) add(std::string(s->GetName()) + Mark(s->GetPolarity()) + " ");
    }
    line += "\n";
    return count;
}

void PLA_OUT::OutputPLAHeader() {
    for (int k = 0; k < CommandCount && k < static_cast<int>(CommandTable.size()); ++k) {
        std::string& text = CommandTable[static_cast<size_t>(k)];
        if (!text.empty() && SameText(text, "ESPRESSO_SO")) {
            text.clear();
            rowLimit = 1;
            break;
        }
    }
    HeaderText("TOOL", DesignTool);
    HeaderText("TITLE", DesignTitle);
    HeaderText("MODULE", DesignModule);
    HeaderText("DEVICE", DeviceName);
    HeaderText("PACKAGE", DesignPackage);
    HeaderText("DATE", DesignDate);
    HeaderText("JEDECFILE", JedecFileName);
    HeaderText("REPORTFILE", ReportFileName);

    int pinEnd = PinCount < MaxPinNode ? PinCount : MaxPinNode;
    line = std::string(Marker) + " PINS ";
    if (OutputSignals(1, pinEnd, PinNodeList, FloatPinList, true)) WriteLine();
    line.clear();
    for (int i = 0; PinNodeList && i <= pinEnd; ++i) {
        if (Signal* s = PinNodeList->GetSignal(i)) released_.insert(s);
        PinNodeList->ClearSignal(i);
    }
    if (FloatPinList) detached_.push_back(FloatPinList);
    FloatPinList = nullptr;

    line = std::string(Marker) + " NODES ";
    if (OutputSignals(pinEnd + 1, MaxPinNode, PinNodeList, FloatNodeList, true)) WriteLine();
    line.clear();
    // Every node slot is emptied, also those above the highest node the input
    // placed, so that nodes a pass placed there are not listed twice.
    for (int i = pinEnd + 1; PinNodeList && i <= MaxPinNode; ++i) {
        if (Signal* s = PinNodeList->GetSignal(i)) released_.insert(s);
        PinNodeList->ClearSignal(i);
    }
    if (FloatNodeList) detached_.push_back(FloatNodeList);
    FloatNodeList = nullptr;

    line = std::string(Marker) + " VIRTUAL ";
    if (OutputSignals(1, 0, nullptr, ::VirtualList, true)) WriteLine();
    line.clear();
    if (::VirtualList) detached_.push_back(::VirtualList);
    ::VirtualList = nullptr;

    for (int k = 0; k < CommandCount && k < static_cast<int>(CommandTable.size()); ++k) {
        const std::string& text = CommandTable[static_cast<size_t>(k)];
        if (text.empty()) continue;
        bool repeated = false;
        for (int j = 0; j < k && !repeated; ++j)
            repeated = SameText(CommandTable[static_cast<size_t>(j)], text.c_str());
        if (!repeated) Write(std::string(Marker) + " COMMAND " + text + "\n");
    }

    if (DesignGroups) {
        for (GroupRec* g = DesignGroups->GetNextGroup(nullptr); g; g = DesignGroups->GetNextGroup(g)) {
            std::string head = std::string(Marker) + " GROUP " + GroupList::GetGroupName(g->kind);
            if (!g->members) {
                Write(head + " ALL\n");
                continue;
            }
            line = head;  // the kind name ends in its blank
            if (OutputSignals(1, 0, nullptr, g->members, true)) WriteLine();
            line.clear();
        }
        delete DesignGroups;
        DesignGroups = nullptr;
    }
}

int PLA_OUT::FormF_PLA(int a) {
    int k = a;
    while (k + 1 <= OBCount && OBList && OBList->GetSignal(k + 1) && rowCount < rowLimit) {
        ++k;
        int position = k - a;
        Equation* e = OBEquations->GetEquation(k);
        if (!e || e->GetPTcount() == 0 || !e->GetFirstPT()) {
            e = newGND();
            OBEquations->SetEquation(k, e);
        }
        for (ORterm* t = e->GetFirstPT(); t; t = t->next) {
            if (Equation::IsNullPT(t->literals)) continue;
            OutPLA* row = FindRow(t->literals, t->cover);
            if (row) {
                row->AddOutput(position);
                continue;
            }
            row = new OutPLA;
            row->cover = t->cover;
            row->term = t->literals;
            row->AddOutput(position);
            AddRow(row);
            for (int i = 1; i <= IntListCount(t->literals); ++i) {
                size_t slot = static_cast<size_t>(std::abs(t->literals[i]));
                if (slot < inputMap.size() && inputMap[slot] != 0) inputMap[slot] = 1;
            }
        }
    }
    return k;
}

std::string PLA_OUT::GetAND(const OutPLA* row) const {
    std::string part(keptSlots.size(), '-');
    // Each literal marks its slot's column; of two literals on one slot the
    // later one stands.
    for (int j = 1; row->term && j <= IntListCount(row->term); ++j) {
        int literal = row->term[j];
        int slot = literal < 0 ? -literal : literal;
        auto at = std::lower_bound(keptSlots.begin(), keptSlots.end(), slot);
        if (literal != 0 && at != keptSlots.end() && *at == slot)
            part[static_cast<size_t>(at - keptSlots.begin())] = literal > 0 ? '1' : '0';
    }
    return part;
}

std::string PLA_OUT::GetOR(const OutPLA* row, int outputs) {
    bool vcc = row->term && row->term[0] < 0;
    if (!vcc && row->cover != 1) {
        MESSAGE::ForceMessage(MSG_INTERNAL_ERROR, 3);
        return std::string(static_cast<size_t>(outputs), '.');
    }
    std::string part(static_cast<size_t>(outputs), '0');
    for (int j = 1; row->outputs && j <= row->outputs[0]; ++j) {
        int p = row->outputs[j];
        if (p >= 1 && p <= outputs) part[static_cast<size_t>(p - 1)] = '1';
    }
    return part;
}

std::string PLA_OUT::GetGND(int outputs) const {
    std::string inputs;
    for (size_t i = 1; i < inputMap.size(); ++i)
        if (inputMap[i] != 0) inputs += '?';
    return "  " + inputs + "    " + std::string(static_cast<size_t>(outputs), '1') + "\n";
}

int PLA_OUT::OutputPLAData(int a) {
    int kept = 0;
    for (int i = 1; i < static_cast<int>(inputMap.size()); ++i) {
        inputMap[static_cast<size_t>(i)] =
            ILBList && ILBList->GetSignal(i) && ILBList->GetSignalType(i) != LT_RETIRED ? -1 : 0;
        if (inputMap[static_cast<size_t>(i)]) ++kept;
    }
    if (kept == 0) {
        MESSAGE::Message(MSG_ERROR, 33);
        return OBCount;
    }
    int last = FormF_PLA(a);
    int outputs = last - a;
    kept = 0;
    for (size_t i = 1; i < inputMap.size(); ++i) {
        if (inputMap[i] == -1) inputMap[i] = 0;
        if (inputMap[i]) ++kept;
    }
    if (kept == 0) {
        for (size_t i = 1; i < inputMap.size(); ++i)
            if (ILBList->GetSignal(static_cast<int>(i)) && ILBList->GetSignalType(static_cast<int>(i)) != LT_RETIRED) {
                inputMap[i] = 1;
                kept = 1;
                break;
            }
    }
    inputMap[0] = kept;
    keptSlots.clear();
    for (size_t i = 1; i < inputMap.size(); ++i)
        if (inputMap[i] != 0) keptSlots.push_back(static_cast<int>(i));

    char text[80];
    std::snprintf(text, sizeof text, ".type %s\n.i %d\n.o %d\n", TypeText[typeIndex], kept, outputs);
    Write(text);
    line = ".ilb ";
    OutputSignals(1, static_cast<int>(inputMap.size()) - 1, ILBList, nullptr, false);
    WriteLine();
    line = ".ob ";
    OutputSignals(a + 1, last, OBList, nullptr, false);
    WriteLine();

    PhaseText.clear();
    for (int k = a + 1; k <= last; ++k) {
        Equation* e = OBEquations->GetEquation(k);
        PhaseText += e && e->GetPolarity() == 1 ? '1' : '0';
    }
    Write(".phase " + PhaseText + "\n");

    if (rowCount == 0) {
        Write(".p 1\n");
        Write(GetGND(outputs));
    } else {
        Write(".p " + std::to_string(rowCount) + "\n");
        for (OutPLA* row = head; row; row = row->next) Write("  " + GetAND(row) + "    " + GetOR(row, outputs) + "\n");
    }
    Write(".e\n");
    FreeRows();
    return last;
}

// ------------------------------------------------------------------ OUT_STRU

OUT_STRU::OUT_STRU() : SignalRec(nullptr, 0) {}

OUT_STRU::~OUT_STRU() = default;

void OUT_STRU::OUTPUT_PLA(const char* outputName, int messageFlag) {
    MESSAGE::Trace("OUT_STRU::OUTPUT_PLA");
    OpenPLA(outputName);
    int total = 0;
    for (block = 0; block < 5; ++block) {
        ClearOutputs();
        if (!ErrorsCounted()) UpdatePLA_OUT();
        total += OBCount;
        if (ErrorsCounted() || OBCount == 0) continue;
        if (BlockCommand[block]) AddCommandText(BlockCommand[block], false);
        OutputPLA(0);
        if (messageFlag) ListBlock();
    }
    if (total == 0) MESSAGE::Message(MSG_ERROR, 34);
    ClosePLA();
}

void OUT_STRU::ClearOutputs() {
    std::set<Signal*> signals;
    std::set<Equation*> equations;
    auto collect = [&](SignalRec* chain) {
        for (SignalRec* r = chain; r; r = r->next) {
            signals.insert(r->signal);
            for (int k = 0; r->FRptr && k < SLOT_COUNT; ++k)
                if (LogicRec* lr = r->FRptr->LRptr[k]) equations.insert({lr->eptr, lr->x2ptr});
        }
    };
    for (SignalRec* chain : PinNodeSRP) collect(chain);
    for (FloatRec* f = FloatList; f; f = f->next) collect(f->head);
    std::set<Signal*> doneSignals;
    for (int i = 0; OBList && i < OBList->GetSize(); ++i) {
        Signal* s = OBList->GetSignal(i);
        if (s && !signals.count(s) && doneSignals.insert(s).second) delete s;
        OBList->ClearSignal(i);
    }
    std::set<Equation*> doneEquations;
    for (int i = 0; OBEquations && i < OBEquations->count; ++i) {
        Equation* e = OBEquations->GetEquation(i);
        if (e && !equations.count(e) && doneEquations.insert(e).second) delete e;
        OBEquations->SetEquation(i, nullptr);
    }
    OBCount = 0;
}

void OUT_STRU::ListBlock() {
    MESSAGE::Message(MSG_INFORMATION, BlockInformation[block]);
    std::string text;
    for (int i = 1; i <= OBCount; ++i) {
        Signal* s = OBList->GetSignal(i);
        if (!s) continue;
        std::string entry = std::string(" ") + s->GetName() + WriterSuffix(s->GetType());
        if (!text.empty() && text.size() + entry.size() > 70) {
            MESSAGE::Message(MSG_REPORT, 0, "        ", text.c_str(), "\n");
            text.clear();
        }
        text += entry;
    }
    MESSAGE::Message(MSG_REPORT, 0, "        ", text.c_str(), "\n\n");
}

void OUT_STRU::UpdatePLA_OUT() {
    for (int i = 1; i <= MaxPinNode && i < static_cast<int>(PinNodeSRP.size()); ++i)
        UpdatePLA(PinNodeSRP[static_cast<size_t>(i)]);
    for (FloatRec* f = FloatList; f; f = f->next) UpdatePLA(f->head);
}

void OUT_STRU::UpdatePLA(SignalRec* chain) {
    for (SignalRec* r = chain; r; r = r->next) {
        if (r->type == REC_OUTPUT_EQUATION || (r->type == REC_INPUT_REGISTER && r->FRptr)) {
            UpdateOB(r);
        } else if (r->type != REC_INPUT && r->type != REC_INPUT_REGISTER && r->type != 7) {
            MESSAGE::Message(MSG_INTERNAL_ERROR, 6, "UpdatePLA", r->signal ? r->signal->GetName() : "");
        }
    }
}

int OUT_STRU::UpdateOB(SignalRec* record) {
    FunctionRec* fr = record->FRptr;
    if (!fr || !record->signal) return 0;
    LogicRec*& oe = fr->LRptr[SLOT_OE];
    if (oe) {
        bool main = false;
        for (int s = SLOT_COMB; s <= SLOT_TBAR; ++s) main = main || fr->LRptr[s];
        if (!main) {
            delete oe->eptr;
            delete oe->x2ptr;
            delete oe;
            oe = nullptr;
        }
    }
    const char* name = record->signal->GetName();
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        LogicRec* lr = fr->LRptr[slot];
        if (!lr || lr->Espresso != block) continue;
        int polarity = lr->LHSpol;
        if (record->signal->GetPolarity() == 0 && slot <= SLOT_TBAR) polarity = InvertPolarity(polarity);
        int type = slot + 5;
        if (lr->x2ptr) {
            // The polarity belongs to the whole XOR: the first operand carries it,
            // the second is written active high (both with it would cancel).
            if (slot == SLOT_COMB || slot == SLOT_D || slot == SLOT_T) {
                static const int first[3] = {LT_X1, LT_DX1, LT_TX1};
                AppendOutput(name, 1, first[slot] + 1, lr->x2ptr);
                type = first[slot];
            } else {
                MESSAGE::Message(MSG_INTERNAL_ERROR, 6, "UpdateOB", name);
                AppendOutput(name, polarity, 0, lr->x2ptr);
            }
        }
        if (!lr->eptr) lr->eptr = newGND();
        AppendOutput(name, polarity, type, lr->eptr);
    }
    return 1;
}

void OUT_STRU::AppendOutput(const char* name, int polarity, int type, Equation* equation) {
    if ((block == 1 && polarity == 1) || (block == 2 && polarity == 0))
        equation->SetPolarity(0);
    else
        equation->SetPolarity(1);
    if (!OBList) OBList = new IndexedSignalList(11);
    if (!OBEquations) OBEquations = new IndexedEquationList(11);
    ++OBCount;
    if (OBCount >= OBList->GetSize()) OBList->IncreaseSize(10);
    if (OBCount > OBEquations->GetCount()) OBEquations->AddEquations(10);
    OBList->SetSignal(OBCount, new Signal(name, polarity, type));
    // The cleared slots are empty; a slot that holds an equation was just
    // added by the growth above and holds a new empty one.
    Equation* fresh = OBEquations->GetEquation(OBCount);
    if (fresh != equation) delete fresh;
    OBEquations->SetEquation(OBCount, equation);
}
