// The timing section of the report: the longest paths of every output with
// their parameter, delay and description, then the worst case of each
// parameter.
#include <cstdio>
#include <string>

#include "fitter/output/timing.h"
#include "fitter/partition.h"
#include "fitter/setup.h"
#include "plamodel/design_tables.h"
#include "plamodel/equation.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/plcxref.h"
#include "plamodel/records.h"
#include "plamodel/signal_list.h"

using namespace timing_detail;

namespace {

// The values index worst_, SlotLabels and the adjustment array in WriteSummary, so a new slot
// needs an entry at the same position in each.
enum { SLOT_TPD = 0, SLOT_TS, SLOT_TSCS, SLOT_TCO, SLOT_TPO, SLOT_TRO, SLOT_TER };
const char* const SlotLabels[] = {"tPD", "tS", "tSCS", "tCO", "tPO", "tRO", "tER"};

void Write(const std::string& text) { MESSAGE::Message(MSG_REPORT, 0, text.c_str(), "", ""); }

// The path that counts for a worst-case slot.
const std::optional<TPath>& SlotPath(const T_OUTPUT* t, int slot) {
    // A slot can be held by outputs of different kinds. For tCO a combinatorial or latched output
    // counts by its path from a register, while a clock control entry has its path under PATH_MAX.
    switch (slot) {
        case SLOT_TPD:
        case SLOT_TS:
            return t->path[PATH_PIN];
        case SLOT_TSCS:
            return t->path[PATH_REGISTER];
        case SLOT_TCO:
            return t->kind == KIND_COMBINATORIAL || t->kind == KIND_LATCHED ? t->path[PATH_REGISTER]
                                                                            : t->path[PATH_MAX];
        default:
            return t->path[PATH_MAX];
    }
}

// A line already at or past the width is left as it is, so a long label pushes the next column
// right instead of being cut.
void Pad(std::string& line, size_t width) {
    if (line.size() < width) line.append(width - line.size(), ' ');
}

}  // namespace

void TIME_PATH::Time_Path_Analysis() {
    MESSAGE::Trace("TIME_PATH::Time_Path_Analysis");
    MESSAGE::Message(MSG_REPORT, 3);
    MESSAGE::Message(MSG_REPORT, 4, ProgramBanner.c_str());
    if (DesignPackage.empty()) DesignPackage = "<debug>";
    MESSAGE::Message(MSG_REPORT, 13, MESSAGE::GetTime(), DesignPackage.c_str());
    MESSAGE::Message(MSG_REPORT, 7);

    SetupTimingTable(DesignPackage);
    // Each stage runs for every timed pin before the next stage starts, so a later stage can rely
    // on the earlier results of other pins as well as its own.
    for (int pin = 1; pin <= MaxPinNode; ++pin)
        if (TimedPin(pin)) BuildOutputTable(pin);
    for (int pin = 1; pin <= MaxPinNode; ++pin)
        if (TimedPin(pin)) GenerateOutputEntry(pin);
    for (int pin = 1; pin <= MaxPinNode; ++pin)
        if (TimedPin(pin)) GenerateOutputTmax(pin);
    for (int pin = 1; pin <= MaxPinNode; ++pin)
        if (TimedPin(pin)) Generate_tCO(pin);
    DbgShowPathTables();

    // GenerateReport fills these slots through ReportOutput and WriteSummary reads them
    // afterwards, so the reset has to come before the report loop and the summary after it.
    worst_.fill(nullptr);
    Write("\n");
    MESSAGE::Message(MSG_REPORT, 3);
    MESSAGE::Message(MSG_REPORT, 34);
    MESSAGE::Message(MSG_REPORT, 3);
    for (int pin = 1; pin <= MaxPinNode; ++pin)
        if (TimedPin(pin)) GenerateReport(pin);
    if (!table_.noTable) WriteSummary();

    MESSAGE::Message(MSG_SUMMARY, 0);
    if (MESSAGE::ErrorCount(-1) == 0)
        MESSAGE::Message(MSG_REPORT, 5, "", "");
    else
        MESSAGE::Message(MSG_REPORT, 6);
    MESSAGE::EndSection();
}

void TIME_PATH::WriteSummary() {
    Write("\nWorst Case Path Summary\n");
    Write("-----------------------\n\n");
    // One term per slot, in enum order, added only when the line is printed; worst_ was chosen on
    // the bare path totals. With a D_CLK of 20, a tS path totalling 90 goes to FormatTime as 70.
    const int adjustment[] = {table_.value[D_OD],
                              -table_.value[D_CLK],
                              -table_.value[D_CLK],
                              table_.value[D_OD],
                              table_.value[D_OD],
                              table_.value[D_OD],
                              0};
    for (int slot = SLOT_TPD; slot <= SLOT_TER; ++slot) {
        const T_OUTPUT* t = worst_[static_cast<size_t>(slot)];
        // A parameter that no reported path was offered to gets no line in the summary.
        if (!t || !SlotPath(t, slot)) continue;
        const char* name = t->mergedName.empty() ? NameOf(OBList, t->output) : t->mergedName.c_str();
        std::string time = FormatTime(SlotPath(t, slot)->total + adjustment[slot], table_);
        char line[64];
        snprintf(line, sizeof line, "                   %4s = ", SlotLabels[slot]);
        Write(std::string(line) + time + " for " + name + LogicTypeSuffix(TypeOf(OBList, t->output)) + "\n");
    }
    Write("\n");
}

// Prints one block for a pin or node: a headline, the main equation's paths from pins and from
// registers, then one path for each control equation present. Returns without output when the
// chain has no output record with a function.
void TIME_PATH::GenerateReport(int pin) {
    MESSAGE::Trace("TIME_PATH::GenerateReport");
    SignalRec* chain = pin < static_cast<int>(PinNodeSRP.size()) ? PinNodeSRP[static_cast<size_t>(pin)] : nullptr;
    SignalRec* out = GetOutputSRP(chain);
    int ob = SignalRec::GetLogicOB(chain);
    if (!out || !out->FRptr || ob <= 0) return;
    if (out->FRptr->GetLogicType() == LT_COMB && !IsPinSignal(out->signal)) return;
    T_OUTPUT* t = OutputTree(ob);
    // A combinatorial output that carries a merged name gets no block of its own.
    if (!t || (!t->mergedName.empty() && t->kind == KIND_COMBINATORIAL)) return;

    const char* head = t->kind == KIND_COMBINATORIAL ? "cmb::" : t->kind == KIND_LATCHED ? "lat::" : "reg::";
    // The name is a new[] copy owned by this method and may be null, hence the test in the
    // headline and the delete[] after it.
    char* name = GetReportFileSignalName(out, pin);
    Write(std::string(head) + (name ? name : "") + "[" + (PinXref ? PinXref->GetPlcStr(pin) : "") + "]\n");
    delete[] name;

    const LogicRec* main = out->FRptr->GetLogicLRP();
    ReportOutput(t, main, PATH_PIN);
    ReportOutput(t, main, PATH_REGISTER);
    for (int s = SLOT_AP; s <= SLOT_ES; ++s) {
        if (!out->FRptr->LRptr[s]) continue;
        // Adding 5 turns the equation slot into the logic type under which FindSignal looks up the
        // control entry, so the two enumerations must keep that distance.
        T_OUTPUT* control = OutputTree(OBList->FindSignal(NameOf(OBList, ob), s + 5));
        if (control) ReportOutput(control, out->FRptr->LRptr[s], PATH_MAX);
    }
    MESSAGE::Message(MSG_REPORT, 3);
}

// Writes one path as text: its start, the feedback signals in between, then a line with parameter
// and delay. On the way it offers the output to the matching worst_ slot, so a path that returns
// early here never reaches the summary.
void TIME_PATH::ReportOutput(T_OUTPUT* t, const LogicRec* logic, int category) {
    MESSAGE::Trace("TIME_PATH::ReportOutput");
    const std::optional<TPath>& p = t->path[static_cast<size_t>(category)];
    int type = TypeOf(OBList, t->output);
    if (!p || type == LT_LE || type == LT_LH) return;
    int k = t->kind;
    int sourceType = p->source ? TypeOf(ILBList, p->source) : 0;

    // Where the path starts.
    std::string text;
    // A path without a source comes from an equation that reads no input, so the constant is named
    // instead. For types above LT_TBAR a constant equation is left out altogether.
    if (!p->source) {
        if (logic) {
            bool vcc = IsVCCEquation(logic->eptr), gnd = IsGNDEquation(logic->eptr);
            if ((vcc || gnd) && type > LT_TBAR) return;
            text = vcc ? "inp::VCC\n" : gnd ? "inp::GND\n" : "inp::???\n";
        }
    } else if (type == LT_C) {
        // The clock chain is printed from its last entry down to entry 2. With three entries the
        // text shows c[3] and then c[2]; c[1] is not printed.
        const CountedList& c = t->clockChain;
        if (c.Count() > 0) {
            text = std::string("out::") + NameOf(OBList, c[c.Count()]) + "\n";
            for (int i = c.Count() - 1; i >= 2; --i) text += std::string("---->") + NameOf(OBList, c[i]) + "\n";
        }
    } else {
        const char* name = NameOf(ILBList, p->source);
        if (sourceType == LT_Q || sourceType == LT_CMB)
            if (const char* node = MergedPartner(name)) name = node;
        // An input register whose signal also has an LT_LE or LT_LH equation is shown without the
        // register suffix.
        bool latchedRegister = sourceType == LT_QI && (OBList->FindSignal(NameOf(ILBList, p->source), LT_LE) ||
                                                       OBList->FindSignal(NameOf(ILBList, p->source), LT_LH));
        text = std::string("inp::") + name + (latchedRegister ? "" : LogicTypeSuffix(sourceType)) + "\n";
    }

    // The feedback signals between the source and the output.
    std::vector<int> walked;
    // Steps back from the output towards the source: inputPosition is the 1-based place of the
    // input that carries the longest path, and 0 ends the walk. It also ends at a registered
    // output, since a path does not run on through a register.
    for (T_OUTPUT* at = t; at;) {
        int pos = at->inputPosition[static_cast<size_t>(category)];
        if (pos <= 0 || pos > static_cast<int>(at->inputs.size())) break;
        int input = at->inputs[static_cast<size_t>(pos - 1)];
        int found = SignalRec::FindLogicOB(NameOf(ILBList, input));
        T_OUTPUT* next = OutputTree(found);
        if (!next || next->kind == KIND_REGISTERED) break;
        bool keepConstant = category == PATH_REGISTER && k == KIND_REGISTERED;
        if (!keepConstant && IsPinSignal(ILBList->GetSignal(input)) && OBEquations) {
            // A pin driven by a constant equation ends the walk, except on register-to-register
            // paths, where such pins stay in the listing.
            const Equation* e = OBEquations->GetEquation(found);
            if (IsVCCEquation(e) || IsGNDEquation(e)) break;
        }
        // Feedback can lead back to an input already visited; without this test the loop would not
        // end.
        bool repeated = false;
        for (int w : walked) repeated = repeated || w == input;
        if (repeated) break;
        walked.push_back(input);
        at = next;
    }
    // The walk went from output to source, so it is read backwards to print the signals in the
    // direction the path runs.
    for (auto w = walked.rbegin(); w != walked.rend(); ++w) {
        const char* name = NameOf(ILBList, *w);
        // By its name: the input entry a merge renamed from the node to the
        // pin keeps the node's cached pin state, which hid the merge.
        if (isPIN(name) != 0 && OBList->FindSignal(name, LT_COMB))
            if (const char* node = MergedPartner(name)) name = node;
        text += std::string("---->") + name + "\n";
    }

    // The parameter, offered to its worst-case slot.
    const char* label = "_???";
    // A slot of -1 means the path has a label but takes no part in the worst-case summary.
    int slot = -1;
    bool setup = false;
    bool fromInputRegister = sourceType == LT_QI;
    if (k == KIND_CONTROL) {
        label = "";
        if (type == LT_AP) label = "tPO", slot = SLOT_TPO;
        if (type == LT_AR) label = "tRO", slot = SLOT_TRO;
        if (type == LT_OE) label = "tER", slot = SLOT_TER;
        if (type == LT_C) label = "tCO", slot = SLOT_TCO;
    } else if ((k == KIND_COMBINATORIAL || k == KIND_LATCHED) && category == PATH_REGISTER) {
        label = fromInputRegister ? "tICO" : "tCO", slot = SLOT_TCO;
    } else if ((k == KIND_COMBINATORIAL || k == KIND_LATCHED) && category == PATH_PIN) {
        label = k == KIND_COMBINATORIAL ? "tPD" : "tPDL", slot = SLOT_TPD;
    } else if (k == KIND_REGISTERED && category == PATH_REGISTER) {
        label = fromInputRegister ? "tICS" : "tSCS", slot = SLOT_TSCS;
        // Only paths that end in a register's setup subtract the clock delay. A tICS path shares
        // the tSCS slot but is printed without that subtraction.
        setup = !fromInputRegister;
    } else if (k == KIND_REGISTERED && category == PATH_PIN) {
        label = fromInputRegister ? "tSL" : "tS", slot = SLOT_TS, setup = true;
    }
    if (slot >= 0) {
        // Only a strictly larger total replaces the holder, so among equal paths the first one
        // reported stays. The slot keeps a pointer to the output entry, not a copy.
        T_OUTPUT*& holder = worst_[static_cast<size_t>(slot)];
        if (!holder || !SlotPath(holder, slot) || SlotPath(holder, slot)->total < p->total) holder = t;
    }
    std::string line = std::string(14, ' ') + label;
    Pad(line, 30);
    bool addOD = type == LT_AP || type == LT_AR || type == LT_C ||
                 ((k == KIND_COMBINATORIAL || k == KIND_LATCHED) && IsPinSignal(OBList->GetSignal(t->output)));
    // For example, a total of 70 on a combinatorial pin with a D_OD of 15 gives 85; a node with
    // the same path stays at 70 because addOD is false.
    int value = p->total + (addOD ? table_.value[D_OD] : 0) - (setup ? table_.value[D_CLK] : 0);
    line += FormatTime(value, table_);
    Pad(line, 39);

    // What the path passes through.
    if (TimingDebug) {
        std::vector<std::string> pieces;
        // The steps are stored from the output end, so they are reversed to read from source to
        // output.
        for (auto s = p->steps.rbegin(); s != p->steps.rend(); ++s) pieces.push_back(DelayNames[*s]);
        if (addOD) pieces.push_back("+tOD");
        if (setup) pieces.push_back("-tCLK");
        for (size_t i = 0; i < pieces.size(); ++i) {
            // The width is tested before a piece is added, so a line can run past 72 by one piece;
            // the next piece then starts under column 39.
            if (line.size() > 72) {
                text += line + "\n";
                line.assign(39, ' ');
            }
            // Pieces that bring their own sign, such as +tOD and -tCLK, need no joining plus.
            bool signed_ = pieces[i][0] == '+' || pieces[i][0] == '-';
            line += (i == 0 || signed_ ? "" : "+") + pieces[i];
        }
    } else {
        int passes = 0;
        // Each D_SOP step counts as one pass through the array, so a path with two of them ends in
        // "  2 passes".
        for (int s : p->steps) passes += s == D_SOP;
        char count[24];
        if (passes > 0) {
            snprintf(count, sizeof count, passes == 1 ? "%3d pass" : "%3d passes", passes);
            line += count;
        }
    }
    Write(text + line + "\n");
}
