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

// Writes the design's equations as PLA text, in up to five blocks chosen by each logic record's
// Espresso value. For each block OUTPUT_PLA empties the output tables, refills OBList and
// OBEquations from the signal records and hands over to OutputPLA, which cuts the outputs into
// sections. A section first gathers its distinct terms as rows and notes the inputs they use, and
// only then prints, because its columns depend on that set. Rows and tables point into the
// records' own equations, which must therefore outlive the writing.
const char* const TypeText[] = {"f", "fr", "-"};

// Per block: the information number and the COMMAND the minimizer needs.
const int BlockInformation[5] = {2, 3, 4, 5, 6};
const char* const BlockCommand[5] = {nullptr, nullptr, nullptr, "ESPRESSO 1 -Dso_both", "ESPRESSO 1 -Dcheck"};

const char* const Marker = "#VNT";

bool ErrorsCounted() { return MESSAGE::ErrorCount(-1) != 0; }

const char* Mark(int polarity) { return polarity == 0 ? "-" : ""; }

void Write(const std::string& text) { WriteOutputLine(text.c_str()); }

// Mixes the cover in, so that equal literal sets under different covers separate. The key only
// narrows the search: FindRow still confirms a hit by cover and CheckEqualPT.
uint64_t RowKey(const int* literals, int cover) {
    return LiteralSetKey(literals) + 0x9e3779b97f4a7c15ULL * static_cast<uint64_t>(cover);
}

// Emptying the value makes a header line appear once, as later sections find it empty. The
// arguments are the design's global strings, so DeviceName, for one, is empty after the first
// header.
void HeaderText(const char* keyword, std::string& value) {
    if (value.empty()) return;
    Write(std::string(Marker) + " " + keyword + " " + value + "\n");
    value.clear();
}

}  // namespace

const char* WriterSuffix(int type) { return type == LT_RETIRED ? ".?DP" : LogicTypeSuffix(type); }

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

// The arrays keep their room for the next section (the allocator would keep
// it all the same); only the buckets the rows took are emptied.
void PLA_OUT::FreeRows() {
    // The tags tell which buckets were taken, so this runs before rowTags_ is cleared. The terms
    // are not freed here, as they belong to the equations.
    for (uint32_t tag : rowTags_) rowBuckets_[tag & (rowBuckets_.size() - 1)] = 0;
    rows.clear();
    rowCount = 0;
    moreOutputs_.clear();
    outputList_.clear();
    passed_.clear();
    rowChain_.clear();
    rowTags_.clear();
}

OutPLA* PLA_OUT::FindRow(const int* literals, int cover) {
    // The walk compares the term with the rows of its cover from the first;
    // each comparison removes the row's repeated literals (CheckEqualPT).
    size_t match = rows.size();
    // Below termIndexFrom rows a plain scan is used, from there on the hash chains. Both give the
    // lowest-numbered equal row, so the choice does not change the output.
    if (rowCount < Lookup().termIndexFrom) {
        for (size_t r = 0; r < rows.size() && match == rows.size(); ++r)
            if (rows[r].cover == cover && CheckEqualPT(rows[r].term, literals)) match = r;
    } else if (!rowBuckets_.empty()) {
        // The first of the equal rows: a term written with a literal twice
        // equals both the row of its set and one written with it once.
        const uint32_t tag = static_cast<uint32_t>(RowKey(literals, cover));
        // Chains run from the newest row to the oldest and hold row numbers plus one, with 0 as
        // the end. The walk therefore cannot stop at its first hit and keeps the smallest index.
        for (uint32_t r = rowBuckets_[tag & (rowBuckets_.size() - 1)]; r; r = rowChain_[r - 1])
            if (rowTags_[r - 1] == tag && rows[r - 1].cover == cover && r - 1 < match &&
                CheckEqualPT(rows[r - 1].term, literals))
                match = r - 1;
    }
    // The indexed search skips rows that the plain scan would have compared, so their repeated
    // literals are removed here up to the same point, the match or the end. passed_ remembers for
    // each cover how far this has come.
    size_t& passed = passed_[cover];
    size_t end = match < rows.size() ? match + 1 : rows.size();
    for (; passed < end; ++passed)
        if (rows[passed].cover == cover) RemoveDuplicateInts(rows[passed].term);
    return match < rows.size() ? &rows[match] : nullptr;
}

void PLA_OUT::AddRow(int* term, int cover, int position) {
    OutPLA row;
    row.term = term;
    row.cover = cover;
    row.output = position;
    const uint32_t number = static_cast<uint32_t>(rows.size());
    rows.push_back(row);
    rowCount = static_cast<int>(rows.size());
    rowTags_.push_back(static_cast<uint32_t>(RowKey(term, cover)));
    rowChain_.push_back(0);
    // The bucket count must stay a power of two for the mask size - 1 to work. The first row makes
    // 64 buckets; row 129 exceeds 2 * 64 and doubles them to 128.
    if (rows.size() > 2 * rowBuckets_.size()) {
        // Twice the buckets (at least one per two rows), the chains linked anew.
        rowBuckets_.assign(std::max<size_t>(64, 2 * rowBuckets_.size()), 0);
        for (uint32_t r = 0; r < number; ++r) {
            uint32_t& bucket = rowBuckets_[rowTags_[r] & (rowBuckets_.size() - 1)];
            rowChain_[r] = bucket;
            bucket = r + 1;
        }
    }
    uint32_t& bucket = rowBuckets_[rowTags_[number] & (rowBuckets_.size() - 1)];
    rowChain_[number] = bucket;
    bucket = number + 1;
}

// The first output stands in the row itself, further ones in a chain through outputList_, newest
// first. For outputs 1, 3 and 4 of a lone shared row the list holds (3, -1) and (4, 0), and the
// head is 1. The row must be an element of rows, since its index is the key.
void PLA_OUT::AddOutput(OutPLA& row, int position) {
    auto [head, added] = moreOutputs_.emplace(static_cast<uint32_t>(&row - rows.data()), -1);
    (void)added;
    outputList_.emplace_back(position, head->second);
    head->second = static_cast<int>(outputList_.size()) - 1;
}

void PLA_OUT::WriteLine() {
    Write(line);
    line.clear();
}

int PLA_OUT::OpenPLA(const char* name) { return OpenOutputFile(name); }

void PLA_OUT::ClosePLA() { CloseOutputFile(); }

// Each section takes the outputs from lastSlot + 1 on and returns the last one it took, until
// OBCount is reached. An index outside 0 to 2 falls back to type 0.
void PLA_OUT::OutputPLA(int index) {
    typeIndex = index >= 0 && index < 3 ? index : 0;
    inputMap.assign(static_cast<size_t>(ILBCount > 0 ? ILBCount : 0) + 1, 0);
    // Which inputs are in the design is the same for every section of the
    // block: a section looks only at the inputs its rows use.
    liveInputs_.assign(inputMap.size(), 0);
    firstLiveInput_ = 0;
    for (size_t i = 1; i < inputMap.size(); ++i) {
        int slot = static_cast<int>(i);
        liveInputs_[i] = ILBList && ILBList->GetSignal(slot) && ILBList->GetSignalType(slot) != LT_RETIRED;
        if (liveInputs_[i] && !firstLiveInput_) firstLiveInput_ = slot;
    }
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

// Appends the names to line and returns their count. On 0 line is left as it was, so the header
// code writes only on a nonzero result and clears its keyword itself. The count stands before the
// names, which is why it is found in a pass of its own.
int PLA_OUT::OutputSignals(int first, int last, IndexedSignalList* indexed, LinkedSignalList* linked, bool header) {
    int count = 0;
    if (indexed == ILBList)
        count = static_cast<int>(keptSlots.size());
    else
        for (int i = first; indexed && i <= last; ++i)
            if (indexed->GetSignal(i)) ++count;
    if (linked) count += linked->GetCount();
    if (count == 0) return 0;
    if (header) line += std::to_string(count) + " ";
    auto add = [this](const std::string& entry) {
        // The length is tested before the entry goes in, so a line may pass 70 characters by its
        // last entry.
        if (line.size() > 70) {
            line += "\n";
            WriteLine();
            line = "    ";
        }
        line += entry;
    };
    if (indexed == ILBList) {
        // The section's .ilb: the inputs it keeps.
        for (int i : keptSlots) {
            Signal* s = i >= first && i <= last ? indexed->GetSignal(i) : nullptr;
            if (s) add(std::string(s->GetName()) + WriterSuffix(s->GetType()) + Mark(s->GetPolarity()) + " ");
        }
    }
    for (int i = first; indexed && indexed != ILBList && i <= last; ++i) {
        Signal* s = indexed->GetSignal(i);
        if (!s) continue;
        if (indexed == OBList) {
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
    // ESPRESSO_SO is consumed and not written: it sets rowLimit to 1, so that FormF_PLA stops
    // after the first output that makes a row. The limit stays for the sections that follow.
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
    // The signals are only set aside, since a linked list may hold the same object; the destructor
    // sorts out who frees what. Emptying the slots and the list pointer also keeps the next
    // section from listing them again.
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
    // The empty range 1 to 0 leaves just the linked list to be written.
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
        // Groups are written with one header only, so they can go at once.
        delete DesignGroups;
        DesignGroups = nullptr;
    }
}

// Turns outputs from slot a + 1 on into rows and returns the last slot taken. The limit is tested
// between outputs, so an output is never split and may carry rowCount past the limit. With a limit
// of 1 and outputs of 0, 3 and 2 new rows, the section takes the first two.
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
        // Room for every term of the output at once: a sum of millions of
        // terms takes its arrays in one piece.
        size_t room = rows.size() + static_cast<size_t>(e->GetPTcount());
        if (room > rows.capacity()) {
            // Reserving at least double keeps many small outputs from moving the arrays each time:
            // with a capacity of 100, 90 rows and 20 more terms, 110 are needed and 200 reserved.
            room = std::max(room, 2 * rows.capacity());
            rows.reserve(room);
            rowTags_.reserve(room);
            rowChain_.reserve(room);
        }
        for (ORterm* t = e->GetFirstPT(); t; t = t->next) {
            // Such a term makes no row, so an output of nothing else shows as a column of zeros,
            // or through GetGND when the whole section has no rows.
            if (Equation::IsNullPT(t->literals)) continue;
            if (OutPLA* row = FindRow(t->literals, t->cover)) {
                AddOutput(*row, position);
                continue;
            }
            AddRow(t->literals, t->cover, position);
            // Only a new row needs this, as an equal row has already noted the same inputs.
            // inputMap serves as the seen flag that keeps a slot from entering usedInputs_ twice.
            for (int i = 1; i <= IntListCount(t->literals); ++i) {
                size_t slot = static_cast<size_t>(std::abs(t->literals[i]));
                if (slot < inputMap.size() && liveInputs_[slot] && !inputMap[slot]) {
                    inputMap[slot] = 1;
                    usedInputs_.push_back(static_cast<int>(slot));
                }
            }
        }
    }
    return k;
}

// Builds the input part, one column per kept slot, with '-' where the term does not use it. With
// keptSlots 2, 5, 9 and the literals 2 and -9 it is "1-0". The binary search needs keptSlots
// ascending; a literal on a slot that was not kept, such as a retired input, leaves no mark.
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

// A term with a negative entry 0 passes whatever its cover; any other needs cover 1, else an
// internal error is reported and dots fill the part to its full width. Positions count from 1
// within the section: of 4 outputs, a row for 1 and 3 gives "1010".
std::string PLA_OUT::GetOR(const OutPLA* row, int outputs) {
    bool vcc = row->term && row->term[0] < 0;
    if (!vcc && row->cover != 1) {
        MESSAGE::ForceMessage(MSG_INTERNAL_ERROR, 3);
        return std::string(static_cast<size_t>(outputs), '.');
    }
    std::string part(static_cast<size_t>(outputs), '0');
    auto mark = [&](int p) {
        if (p >= 1 && p <= outputs) part[static_cast<size_t>(p - 1)] = '1';
    };
    mark(row->output);
    auto more = moreOutputs_.find(static_cast<uint32_t>(row - rows.data()));
    for (int j = more == moreOutputs_.end() ? -1 : more->second; j >= 0; j = outputList_[static_cast<size_t>(j)].second)
        mark(outputList_[static_cast<size_t>(j)].first);
    return part;
}

std::string PLA_OUT::GetGND(int outputs) const {
    return "  " + std::string(keptSlots.size(), '?') + "    " + std::string(static_cast<size_t>(outputs), '1') + "\n";
}

// Writes one section and returns its last output slot. With no input left in the design it reports
// error 33 and returns OBCount, which ends the loop in OutputPLA.
int PLA_OUT::OutputPLAData(int a) {
    if (!firstLiveInput_) {
        MESSAGE::Message(MSG_ERROR, 33);
        return OBCount;
    }
    usedInputs_.clear();
    int last = FormF_PLA(a);
    int outputs = last - a;
    // Inputs no row uses are left out; if that leaves none, the first input
    // in the design stays in.
    if (usedInputs_.empty()) {
        inputMap[static_cast<size_t>(firstLiveInput_)] = 1;
        usedInputs_.push_back(firstLiveInput_);
    }
    int kept = static_cast<int>(usedInputs_.size());
    inputMap[0] = kept;
    keptSlots = usedInputs_;
    // usedInputs_ is in order of first use; sorting the copy fixes the column order that the .ilb
    // names and GetAND share.
    std::sort(keptSlots.begin(), keptSlots.end());
    // inputMap must be clear for the next section, and resetting just the used slots avoids a pass
    // over all inputs.
    for (int slot : usedInputs_) inputMap[static_cast<size_t>(slot)] = 0;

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
        for (const OutPLA& row : rows) Write("  " + GetAND(&row) + "    " + GetOR(&row, outputs) + "\n");
    }
    Write(".e\n");
    // rowCount has to be 0 again before the next section, as FormF_PLA tests it against rowLimit.
    FreeRows();
    return last;
}

// ------------------------------------------------------------------ OUT_STRU

OUT_STRU::OUT_STRU() : SignalRec(nullptr, 0) {}

OUT_STRU::~OUT_STRU() = default;

// Once an error is counted no further block is written, though the loop runs on and the file is
// still closed. Error 34 reports that no block had an output. The tables of the last block are not
// emptied on return.
void OUT_STRU::OUTPUT_PLA(const char* outputName, int messageFlag) {
    MESSAGE::Trace("OUT_STRU::OUTPUT_PLA");
    OpenPLA(outputName);
    int total = 0;
    for (block = 0; block < 5; ++block) {
        ClearOutputs();
        if (!ErrorsCounted()) UpdatePLA_OUT();
        total += OBCount;
        if (ErrorsCounted() || OBCount == 0) continue;
        // OutputPLA resets the command list after a block, so this command reaches the sections of
        // its own block alone.
        if (BlockCommand[block]) AddCommandText(BlockCommand[block], false);
        OutputPLA(0);
        if (messageFlag) ListBlock();
    }
    if (total == 0) MESSAGE::Message(MSG_ERROR, 34);
    ClosePLA();
}

// Empties the output tables without freeing what the records hold. Their signals and equations are
// collected first; what else stands in the tables, such as the Signals made by AppendOutput, is
// deleted. The done sets keep a pointer that stands in two slots from being deleted twice.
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
        // Here the new entry is counted in, so a line passes 70 characters only when a single
        // entry is longer.
        if (!text.empty() && text.size() + entry.size() > 70) {
            MESSAGE::Message(MSG_REPORT, 0, "        ", text.c_str(), "\n");
            text.clear();
        }
        text += entry;
    }
    MESSAGE::Message(MSG_REPORT, 0, "        ", text.c_str(), "\n\n");
}

// Pins and nodes come first, by number, then the floating signals; this walk sets the order of the
// outputs in a block.
void OUT_STRU::UpdatePLA_OUT() {
    for (int i = 1; i <= MaxPinNode && i < static_cast<int>(PinNodeSRP.size()); ++i)
        UpdatePLA(PinNodeSRP[static_cast<size_t>(i)]);
    for (FloatRec* f = FloatList; f; f = f->next) UpdatePLA(f->head);
}

// Input registers with a function record give outputs just as equations do. The types passed over
// give none, and an unexpected type is reported as internal error 6 without ending the walk.
void OUT_STRU::UpdatePLA(SignalRec* chain) {
    for (SignalRec* r = chain; r; r = r->next) {
        if (r->type == REC_OUTPUT_EQUATION || (r->type == REC_INPUT_REGISTER && r->FRptr)) {
            UpdateOB(r);
        } else if (r->type != REC_INPUT && r->type != REC_INPUT_REGISTER && r->type != 7) {
            MESSAGE::Message(MSG_INTERNAL_ERROR, 6, "UpdatePLA", r->signal ? r->signal->GetName() : "");
        }
    }
}

// Adds the logic slots whose Espresso value equals the current block, so a slot is written in one
// block only. LatchOutput sets 4, for example, which puts its result under "ESPRESSO 1 -Dcheck".
int OUT_STRU::UpdateOB(SignalRec* record) {
    FunctionRec* fr = record->FRptr;
    if (!fr || !record->signal) return 0;
    // A SLOT_OE record without a main function beside it is freed and not written. The reference
    // lets the null reach the record's own slot, and ClearOutputs has already taken the old
    // pointers out of the tables.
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
        // A signal of polarity 0 turns the polarity of the slots up to SLOT_TBAR, so LHSpol 0 goes
        // out as 1; later slots keep theirs.
        if (record->signal->GetPolarity() == 0 && slot <= SLOT_TBAR) polarity = InvertPolarity(polarity);
        int type = slot + 5;
        if (lr->x2ptr) {
            // The polarity belongs to the whole XOR: the first operand carries it,
            // the second is written active high (both with it would cancel).
            if (slot == SLOT_COMB || slot == SLOT_D || slot == SLOT_T) {
                // The table is indexed by slot, so SLOT_COMB, SLOT_D and SLOT_T must be 0, 1 and
                // 2. For SLOT_D, x2ptr goes out first as LT_DX1 + 1, then eptr as LT_DX1.
                static const int first[3] = {LT_X1, LT_DX1, LT_TX1};
                AppendOutput(name, 1, first[slot] + 1, lr->x2ptr);
                type = first[slot];
            } else {
                MESSAGE::Message(MSG_INTERNAL_ERROR, 6, "UpdateOB", name);
                AppendOutput(name, polarity, 0, lr->x2ptr);
            }
        }
        // The record keeps this new equation, so the next ClearOutputs finds it among the records'
        // own and leaves it.
        if (!lr->eptr) lr->eptr = newGND();
        AppendOutput(name, polarity, type, lr->eptr);
    }
    return 1;
}

// Enters one output in the tables and sets the equation polarity that becomes its .phase digit.
// Block 1 gives 0 to an output of polarity 1, block 2 gives 0 to one of polarity 0, and everything
// else gets 1.
void OUT_STRU::AppendOutput(const char* name, int polarity, int type, Equation* equation) {
    if ((block == 1 && polarity == 1) || (block == 2 && polarity == 0))
        equation->SetPolarity(0);
    else
        equation->SetPolarity(1);
    if (!OBList) OBList = new IndexedSignalList(11);
    if (!OBEquations) OBEquations = new IndexedEquationList(11);
    ++OBCount;
    // Slots count from 1, so a list of size 11 has room for 10 outputs and the eleventh makes it
    // grow.
    if (OBCount >= OBList->GetSize()) OBList->IncreaseSize(10);
    if (OBCount > OBEquations->GetCount()) OBEquations->AddEquations(10);
    OBList->SetSignal(OBCount, new Signal(name, polarity, type));
    // The cleared slots are empty; a slot that holds an equation was just
    // added by the growth above and holds a new empty one.
    Equation* fresh = OBEquations->GetEquation(OBCount);
    if (fresh != equation) delete fresh;
    // The table only borrows the equation from the record, which is why ClearOutputs compares
    // pointers before it deletes.
    OBEquations->SetEquation(OBCount, equation);
}
