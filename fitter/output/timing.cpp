/*
 * Computes the longest delay paths through a fitted design and formats their times. SelectDelays
 * turns the package name into a delay table. BuildOutputTable records the inputs that each
 * equation of a pin uses, and BuildOutputTree and BuildInputTree link these into a graph joined by
 * feedback. The Tmax methods walk the graph from an output back to its sources, and Generate_tCO
 * then extends a clock path forward through combinatorial outputs. The order matters: delays
 * first, then the input tables of all pins, the trees, the longest paths and last the
 * clock-to-output paths. The searches share visited_, which is cleared before each one.
 */
#include "fitter/output/timing.h"

#include <cstdlib>
#include <cstring>

#include "fitter/blk_data.h"
#include "fitter/setup.h"
#include "plamodel/design_tables.h"
#include "plamodel/equation.h"
#include "plamodel/int_list.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/records.h"
#include "plamodel/signal_list.h"

// The strings stand in the order of the D_* indices, so a change to that enum has to be made here
// and in the columns of DelayRows as well.
const char* const DelayNames[DELAY_COUNT] = {"tRST", "tPST", "tCLK",   "tIRD",   "tICOMB", "tILAT", "tIRSU",
                                             "tIRH", "tSOP", "tORD",   "tOCOMB", "tOLAT",  "tORSU", "tORH",
                                             "tOD",  "tFB",  "tICOMB", "tXZ",    "tZX"};

using namespace timing_detail;

namespace {

// One device and speed grade, with value in D_* order. In the KV2K826 row for 143 the ninth
// number, 15, is D_SOP, and units 10 makes it 1.5 ns. A row with too few numbers would still
// compile, its last delays being zero.
struct DelayRow {
    const char* device;
    int speed;
    int units;
    int value[DELAY_COUNT];
};

// The data sheet of the family: whole nanoseconds (units 1) or tenths (10).
const DelayRow DelayRows[] = {
    {"KV2K826", 66, 1, {14, 14, 4, 2, 3, 7, 8, 0, 3, 2, 3, 7, 10, -2, 6, 0, 3, 18, 18}},
    {"KV2K826", 83, 1, {12, 12, 4, 1, 3, 7, 7, 1, 1, 1, 3, 7, 10, 0, 5, 0, 3, 15, 15}},
    {"KV2K826", 110, 10, {90, 90, 40, 20, 30, 55, 60, 20, 35, 20, 30, 55, 35, -25, 5, 0, 30, 75, 75}},
    {"KV2K826", 143, 10, {85, 85, 40, 10, 30, 55, 60, 20, 15, 10, 30, 55, 45, -5, 10, 0, 30, 85, 85}},
    {"KV2K827", 66, 1, {9, 9, 4, 4, 3, 5, 8, 0, 11, 3, 3, 5, 0, -10, 3, 1, 3, 9, 9}},
    {"KV2K827", 83, 1, {9, 9, 4, 3, 3, 5, 7, 1, 8, 3, 3, 5, 1, -7, 1, 0, 3, 9, 9}},
    {"KV2K827", 100, 10, {85, 85, 40, 30, 30, 50, 60, 20, 65, 25, 25, 50, 5, -55, 0, 5, 30, 70, 70}},
    {"KV2K827", 125, 10, {80, 80, 40, 5, 20, 45, 60, 20, 40, 5, 20, 45, 35, -20, 20, 0, 20, 80, 80}},
    {"KV2K828", 66, 1, {9, 9, 4, 4, 3, 5, 8, 0, 11, 3, 3, 5, 0, 0, 3, 1, 3, 9, 9}},
    {"KV2K828", 83, 1, {9, 9, 4, 3, 3, 5, 7, 1, 8, 3, 3, 5, 1, 0, 1, 0, 3, 9, 9}},
    {"KV2K828", 100, 10, {85, 85, 40, 30, 30, 50, 60, 20, 65, 25, 25, 50, 5, -55, 0, 5, 30, 70, 70}},
    {"KV2K828", 125, 10, {80, 80, 40, 5, 20, 45, 60, 20, 40, 5, 20, 45, 35, 0, 20, 0, 20, 80, 80}},
    {"KV2K829", 66, 1, {9, 9, 4, 4, 3, 5, 8, 0, 11, 3, 3, 5, 0, -10, 3, 1, 3, 10, 10}},
    {"KV2K829", 83, 1, {9, 9, 4, 3, 3, 5, 7, 1, 8, 3, 3, 5, 1, 7, 1, 0, 3, 9, 9}},
    {"KV2K829", 100, 1, {8, 8, 4, 2, 2, 4, 6, 2, 7, 2, 2, 4, 1, -5, 1, 0, 2, 7, 7}},
    {"KV2K820", 66, 1, {9, 9, 4, 4, 3, 5, 8, 0, 11, 3, 3, 5, 0, 0, 3, 1, 3, 10, 10}},
    {"KV2K820", 83, 1, {9, 9, 4, 3, 3, 5, 7, 1, 8, 3, 3, 5, 1, 0, 1, 0, 3, 8, 8}},
    {"KV2K820", 100, 1, {8, 8, 4, 2, 2, 4, 6, 2, 7, 2, 2, 4, 1, -5, 1, 0, 2, 7, 7}},
};

// Pin numbers start at 1, so 0, negative numbers and numbers past the table give null.
SignalRec* ChainAt(int pin) {
    return pin > 0 && pin < static_cast<int>(PinNodeSRP.size()) ? PinNodeSRP[static_cast<size_t>(pin)] : nullptr;
}

// The function record of the pin's input register or of its output, as the flag says, or null when
// the pin has no such record.
FunctionRec* FunctionsAt(int pin, bool inputRegister) {
    SignalRec* chain = ChainAt(pin);
    SignalRec* rec = inputRegister ? GetIregSRP(chain) : GetOutputSRP(chain);
    return rec ? rec->FRptr : nullptr;
}

// Either of the two enable slots makes the macrocell a latch. This is what separates KIND_LATCHED
// from KIND_REGISTERED for the D types, since both carry the same signal type.
bool HasLatchEnable(const FunctionRec* f) { return f && (f->LRptr[SLOT_LE] || f->LRptr[SLOT_LH]); }

// The path's steps after those of the given path; the source of the
// appended path, where it has one, is where the whole path starts.
TPath Joined(const TPath& head, const std::optional<TPath>& tail) {
    // The head's steps stay in front, which keeps the order from output back to source. A head of
    // 45 joined to a tail of 30 that starts at input 7 totals 75 with source 7. Without a tail the
    // head is returned unchanged.
    TPath p = head;
    if (!tail) return p;
    p.steps.insert(p.steps.end(), tail->steps.begin(), tail->steps.end());
    p.total += tail->total;
    if (tail->source) p.source = tail->source;
    return p;
}

// An unset path never wins and any set path beats an unset one. Equal totals do not replace, so
// the first of several equally long inputs is kept.
bool Longer(const std::optional<TPath>& a, const std::optional<TPath>& than) {
    return a && (!than || a->total > than->total);
}

}  // namespace

namespace timing_detail {

// Gives an empty string instead of null, so that callers can hand the result straight to
// FindSignal.
const char* NameOf(const IndexedSignalList* list, int i) {
    const char* name = list ? list->GetSignalName(i) : nullptr;
    return name ? name : "";
}

int TypeOf(const IndexedSignalList* list, int i) { return list ? list->GetSignalType(i) : 0; }

bool IsPinSignal(Signal* signal) { return signal && isPIN(signal) == 1; }

}  // namespace timing_detail

// Starts from a table without a row and changes it only when both device and speed match, so each
// failure leaves the same state behind.
DelayTable SelectDelays(const std::string& package) {
    DelayTable table;
    table.value.fill(1);
    size_t dash = package.find('-');
    if (dash == std::string::npos || package.size() < 7) return table;
    // The leading digits after the hyphen; a number beyond any speed grade
    // stops growing rather than overflow.
    int speed = 0;
    // For "KV2K826-143JC" speed grows 1, 14, 143 and the loop ends at J. A run of nines stops at
    // 999999, the first value above 100000, which matches no row. No digits at all leave 0, which
    // matches none either.
    for (size_t i = dash + 1; i < package.size() && package[i] >= '0' && package[i] <= '9'; ++i)
        speed = speed > 100000 ? speed : speed * 10 + (package[i] - '0');
    for (const DelayRow& row : DelayRows) {
        // The device match is exact and case-sensitive over seven characters. Anything between the
        // seventh character and the hyphen is not looked at.
        if (package.compare(0, 7, row.device) != 0 || row.speed != speed) continue;
        std::copy(std::begin(row.value), std::end(row.value), table.value.begin());
        table.unitsPerNs = row.units;
        table.noTable = false;
        break;
    }
    return table;
}

std::string FormatTime(int value, const DelayTable& table) {
    if (table.noTable) return "0.0 ns";
    // A negative time is the absolute value's time after a minus: the
    // remainder would carry the sign too.
    long v = value;
    // The sign is kept apart because a value such as -5 tenths has the whole part 0, which could
    // not show it; the result is "-0.5 ns".
    const char* sign = v < 0 ? "-" : "";
    if (v < 0) v = -v;
    char text[40];
    // The remainder is a correct decimal digit only because units is 1 or 10: 45 tenths give 4 and
    // 5, while 9 whole nanoseconds give 9 and 0. A row in hundredths would need another format.
    snprintf(text, sizeof text, "%s%ld.%1ld ns", sign, v / table.unitsPerNs, v % table.unitsPerNs);
    return text;
}

// ------------------------------------------------------------------ TIME_PATH

TIME_PATH::TIME_PATH() {
    // Outputs and inputs are numbered from 1, hence the extra slot. The sizes are taken from the
    // global counts here, so the object has to be created after the signal lists are complete;
    // later numbers would fall outside and get no tree.
    outputs_.resize(static_cast<size_t>(OBCount > 0 ? OBCount : 0) + 1);
    inputs_.resize(static_cast<size_t>(ILBCount > 0 ? ILBCount : 0) + 1);
}

TIME_PATH::~TIME_PATH() = default;

T_OUTPUT* TIME_PATH::OutputTree(int output) const {
    return output > 0 && output < static_cast<int>(outputs_.size()) ? outputs_[static_cast<size_t>(output)].get()
                                                                    : nullptr;
}

void TIME_PATH::SetupTimingTable(const std::string& package) {
    MESSAGE::Trace("TIME_PATH::SetupTimingTable");
    table_ = SelectDelays(package);
}

// Keeps total equal to the sum of the steps, in the units of the selected table. Before
// SetupTimingTable has run the delays are all 0, so paths built that early would have no length.
void TIME_PATH::AddStep(TPath& path, int index) const {
    path.steps.push_back(index);
    path.total += table_.value[static_cast<size_t>(index)];
}

// Collects the inputs of both equations of the logic, once each. The sign of a literal is dropped,
// so 7 and -7 count as the one input 7.
CountedList TIME_PATH::GetInputList(const LogicRec* logic) {
    CountedList list;
    if (!logic) return list;
    for (const Equation* e : {logic->eptr, logic->x2ptr})
        for (ORterm* t = e ? e->GetFirstPT() : nullptr; t; t = t->next)
            for (int k = 1; k <= IntListCount(t->literals); ++k) list.AddUnique(std::abs(t->literals[k]));
    return list;
}

// Returns the first block whose pin list holds the pin, or 0 for none. BuildInputTree takes a
// nonzero result to mean an I/O pin rather than a dedicated input.
int TIME_PATH::GetLabno(int pin) {
    for (int l = 1; l <= LabCount; ++l)
        if (LabLimits[static_cast<size_t>(l)] && LabLimits[static_cast<size_t>(l)]->pinList.Contains(pin)) return l;
    return 0;
}

bool TIME_PATH::TimedPin(int pin) const { return GetOutputSRP(ChainAt(pin)) != nullptr; }

// Has to run for all pins before any tree is built, because BuildOutputTree copies these lists and
// can reach another pin's output through feedback.
void TIME_PATH::BuildOutputTable(int pin) {
    MESSAGE::Trace("TIME_PATH::BuildOutputTable");
    SignalRec* out = GetOutputSRP(ChainAt(pin));
    int ob = SignalRec::GetLogicOB(ChainAt(pin));
    if (!out || !out->FRptr || ob <= 0) return;
    if (InputsUsedbyOutputs.size() < static_cast<size_t>(OBCount) + 1)
        InputsUsedbyOutputs.resize(static_cast<size_t>(OBCount) + 1);
    InputsUsedbyOutputs[static_cast<size_t>(ob)] = GetInputList(out->FRptr->GetLogicLRP());
    const char* name = NameOf(OBList, ob);
    for (int s = SLOT_AP; s <= SLOT_ES; ++s) {
        if (!out->FRptr->LRptr[s]) continue;
        // A control equation has its own entry in the output list, under the same name as the
        // pin's logic. Adding 5 turns the slot number into that entry's signal type.
        int entry = OBList->FindSignal(name, s + 5);
        if (entry <= 0 || entry > OBCount) continue;
        InputsUsedbyOutputs[static_cast<size_t>(entry)] = GetInputList(out->FRptr->LRptr[s]);
        // Inputs of clock and latch-enable equations are remembered here, since OwnInputSteps
        // later charges a dedicated pin D_CLK instead of D_ICOMB when it is among them.
        if (s + 5 >= LT_C && s + 5 <= LT_LH) {
            const CountedList& used = InputsUsedbyOutputs[static_cast<size_t>(entry)];
            for (int k = 1; k <= used.Count(); ++k) clockInputs_.AddUnique(used[k]);
        }
    }
}

void TIME_PATH::GenerateOutputEntry(int pin) {
    MESSAGE::Trace("TIME_PATH::GenerateOutputEntry");
    SignalRec* out = GetOutputSRP(ChainAt(pin));
    int ob = SignalRec::GetLogicOB(ChainAt(pin));
    if (!out || !out->FRptr || ob <= 0) return;
    BuildOutputTree(ob);
    const char* name = NameOf(OBList, ob);
    for (int s = SLOT_AP; s <= SLOT_ES; ++s)
        if (out->FRptr->LRptr[s]) BuildOutputTree(OBList->FindSignal(name, s + 5));
}

// Returns the one node of an output, building it on first use. outputs_ owns the node; the
// pointers held in other nodes are only borrowed. Zero and numbers out of range give null, so the
// result of a failed look-up can be passed in.
T_OUTPUT* TIME_PATH::BuildOutputTree(int ob) {
    if (ob <= 0 || ob >= static_cast<int>(outputs_.size())) return nullptr;
    if (outputs_[static_cast<size_t>(ob)]) return outputs_[static_cast<size_t>(ob)].get();
    // The node is stored before its inputs are built. With feedback loops the recursion comes back
    // to this output, finds the slot filled and stops; storing it at the end would recurse without
    // end.
    outputs_[static_cast<size_t>(ob)] = std::make_unique<T_OUTPUT>();
    T_OUTPUT* t = outputs_[static_cast<size_t>(ob)].get();
    t->output = ob;
    t->pin = GetPinPos(OBList, ob);
    if (const char* node = MergedPartner(NameOf(OBList, ob))) t->mergedName = node;
    if (ob < static_cast<int>(InputsUsedbyOutputs.size())) {
        const CountedList& used = InputsUsedbyOutputs[static_cast<size_t>(ob)];
        for (int k = 1; k <= used.Count(); ++k) t->inputs.push_back(used[k]);
    }
    switch (TypeOf(OBList, ob)) {
        case LT_COMB:
        case LT_X1:
        case LT_X2:
            t->kind = KIND_COMBINATORIAL;
            break;
        case LT_D:
        case LT_DX1:
        case LT_DX2:
            t->kind = HasLatchEnable(FunctionsAt(t->pin, false)) ? KIND_LATCHED : KIND_REGISTERED;
            break;
        case LT_T:
        case LT_TX1:
        case LT_TX2:
            t->kind = KIND_REGISTERED;
            break;
        default:
            t->kind = KIND_CONTROL;
    }
    // Null trees are kept in the list so that position k in inputTrees still belongs to position k
    // in inputs, which inputPosition relies on.
    for (int input : t->inputs) t->inputTrees.push_back(BuildInputTree(input));
    return t;
}

// The input's counterpart of BuildOutputTree, with the same early storing. Its kind follows from
// the signal type, from whether the pin lies in a block and from how the macrocell there is set
// up.
T_INPUT* TIME_PATH::BuildInputTree(int ilb) {
    if (ilb <= 0 || ilb >= static_cast<int>(inputs_.size())) return nullptr;
    if (inputs_[static_cast<size_t>(ilb)]) return inputs_[static_cast<size_t>(ilb)].get();
    inputs_[static_cast<size_t>(ilb)] = std::make_unique<T_INPUT>();
    T_INPUT* t = inputs_[static_cast<size_t>(ilb)].get();
    t->input = ilb;
    t->pin = GetPinPos(ILBList, ilb);
    int type = TypeOf(ILBList, ilb);
    bool io = GetLabno(t->pin) != 0;
    if (!IsPinSignal(ILBList->GetSignal(ilb))) {
        t->kind = IN_FEEDBACK;
    } else if (type == LT_PIN) {
        t->kind = IN_DEDICATED;
        if (io) {
            t->kind = IN_IO;
            // An I/O pin whose combinatorial output always drives it feeds
            // that output back.
            const FunctionRec* f = FunctionsAt(t->pin, false);
            // A missing output enable counts as always on, just like one tied to VCC. With any
            // other enable the pin may be driven from outside, so it stays IN_IO.
            if (f && f->LRptr[SLOT_COMB] && (!f->LRptr[SLOT_OE] || IsVCCEquation(f->LRptr[SLOT_OE]->eptr)))
                t->kind = IN_FEEDBACK;
        }
    } else if (type == LT_CMB) {
        t->kind = IN_FEEDBACK;
    } else if (type == LT_QI) {
        bool latch = HasLatchEnable(FunctionsAt(t->pin, true));
        t->kind = io ? (latch ? IN_IO_LATCH : IN_IO_REG) : (latch ? IN_DEDICATED_LATCH : IN_DEDICATED_REG);
    } else {
        t->kind = IN_REGISTER_FB;
    }
    if (t->kind == IN_FEEDBACK) {
        t->feedbackOutput = SignalRec::GetLogicOB(ChainAt(t->pin));
        t->feedbackTree = BuildOutputTree(t->feedbackOutput);
    }
    return t;
}

// Adds the delays inside the output itself, last stage first. Control types without a case of
// their own, such as the latch enables, add nothing.
void TIME_PATH::OwnOutputSteps(const T_OUTPUT* t, TPath& o) const {
    switch (TypeOf(OBList, t->output)) {
        case LT_AP:
            AddStep(o, D_PST), AddStep(o, D_SOP);
            return;
        case LT_AR:
            AddStep(o, D_RST), AddStep(o, D_SOP);
            return;
        case LT_OE:
            // Takes the slower of switching off and switching on; when both are equal it is D_XZ.
            // An enable without inputs passes no product term and so gets no D_SOP.
            AddStep(o, table_.value[D_XZ] < table_.value[D_ZX] ? D_ZX : D_XZ);
            if (!t->inputs.empty()) AddStep(o, D_SOP);
            return;
        case LT_C:
            AddStep(o, D_ORD);
            return;
        default:
            break;
    }
    if (t->kind == KIND_COMBINATORIAL) AddStep(o, D_OCOMB), AddStep(o, D_SOP);
    if (t->kind == KIND_REGISTERED) AddStep(o, D_ORSU), AddStep(o, D_SOP);
    if (t->kind == KIND_LATCHED) AddStep(o, D_OLAT), AddStep(o, D_SOP);
}

// Adds the delays between the array and the input's source. On KV2K826-143 a dedicated pin costs
// 30 tenths, but 40 when it also feeds a clock or latch enable.
void TIME_PATH::OwnInputSteps(const T_INPUT* t, TPath& i) const {
    int type = TypeOf(ILBList, t->input);
    if (type == LT_PIN || type == LT_QI) {
        switch (t->kind) {
            case IN_DEDICATED:
                AddStep(i, clockInputs_.Contains(t->input) ? D_CLK : D_ICOMB);
                break;
            case IN_DEDICATED_REG:
            case IN_IO_REG:
                AddStep(i, D_IRD), AddStep(i, D_CLK);
                break;
            case IN_DEDICATED_LATCH:
            case IN_IO_LATCH:
                AddStep(i, D_ILAT);
                break;
            case IN_IO:
                AddStep(i, D_IOCOMB);
                break;
            case IN_FEEDBACK:
                // Feedback through the pin passes the output buffer and the pin's input path,
                // while feedback inside the device costs D_FB alone.
                if (type == LT_PIN)
                    AddStep(i, D_IOCOMB), AddStep(i, D_OD);
                else
                    AddStep(i, D_FB);
                break;
            default:
                break;
        }
    } else {
        AddStep(i, D_FB);
        if (type == LT_Q) AddStep(i, D_ORD), AddStep(i, D_CLK);
    }
}

// Adds the output's own steps to the longest path among its inputs, separately for each path
// class. On KV2K826-143 a registered output costs 45 + 15, the feedback 0, the combinatorial
// output behind it 30 + 15 and a dedicated pin 30, together 135 tenths or 13.5 ns.
void TIME_PATH::ProcessOutputTmax(T_OUTPUT* t) {
    // A latched output counts as visited as a combinatorial one does: two
    // latches that feed each other would otherwise be followed without end.
    if (t->kind == KIND_COMBINATORIAL || t->kind == KIND_LATCHED) visited_.Append(t->output);
    TPath o;
    OwnOutputSteps(t, o);
    std::array<std::optional<TPath>, 3> best;
    for (size_t k = 0; k < t->inputTrees.size(); ++k) {
        T_INPUT* in = t->inputTrees[k];
        if (!in) continue;
        ProcessInputTmax(in);
        // Copies: a deeper search may recompute this input's paths.
        for (int c = 0; c < 3; ++c)
            if (Longer(in->path[static_cast<size_t>(c)], best[static_cast<size_t>(c)])) {
                best[static_cast<size_t>(c)] = in->path[static_cast<size_t>(c)];
                // The position is 1-based, so 0 can stand for no input.
                t->inputPosition[static_cast<size_t>(c)] = static_cast<int>(k) + 1;
            }
    }
    for (int c : {PATH_PIN, PATH_REGISTER})
        if (best[static_cast<size_t>(c)]) t->path[static_cast<size_t>(c)] = Joined(o, best[static_cast<size_t>(c)]);
    // Set even when there are no inputs, because a set max path is the mark that this output is
    // done; both ProcessInputTmax and GenerateOutputTmax test it.
    t->path[PATH_MAX] = Joined(o, best[PATH_MAX]);
}

// Recomputes the input's paths on each call, since the result depends on which outputs visited_
// holds at that moment. Feedback from a register ends the path here; feedback from a combinatorial
// or latched output leads on to that output's inputs.
void TIME_PATH::ProcessInputTmax(T_INPUT* t) {
    for (auto& p : t->path) p.reset();
    TPath i;
    i.source = t->input;
    OwnInputSteps(t, i);
    int type = TypeOf(ILBList, t->input);
    if (t->kind == IN_FEEDBACK && type != LT_Q) {
        T_OUTPUT* fb = t->feedbackTree;
        if (fb && (fb->kind == KIND_COMBINATORIAL || fb->kind == KIND_LATCHED) && !visited_.Contains(fb->output)) {
            if (!fb->path[PATH_MAX]) ProcessOutputTmax(fb);
            for (int c : {PATH_PIN, PATH_REGISTER})
                if (fb->path[static_cast<size_t>(c)])
                    t->path[static_cast<size_t>(c)] = Joined(i, fb->path[static_cast<size_t>(c)]);
            t->path[PATH_MAX] = Joined(i, fb->path[PATH_MAX]);
        } else {
            // The path ends at the feedback itself, so only the max path is set: its origin is
            // neither a pin nor a register.
            t->path[PATH_MAX] = i;
        }
        return;
    }
    t->path[PATH_MAX] = i;
    // LT_Q is tested as well as the kind, because a node that is no pin has kind IN_FEEDBACK even
    // when its signal comes from a register.
    bool fromRegister = type == LT_Q || t->kind == IN_DEDICATED_REG || t->kind == IN_IO_REG;
    t->path[fromRegister ? PATH_REGISTER : PATH_PIN] = i;
}

void TIME_PATH::GenerateOutputTmax(int pin) {
    MESSAGE::Trace("TIME_PATH::GenerateOutputTmax");
    SignalRec* out = GetOutputSRP(ChainAt(pin));
    int ob = SignalRec::GetLogicOB(ChainAt(pin));
    if (!out || !out->FRptr || ob <= 0) return;
    // The pin's logic comes first, then its control equations, each searched on its own with an
    // empty visited_. Outputs already reached through feedback in an earlier search are skipped.
    std::vector<int> entries{ob};
    for (int s = SLOT_AP; s <= SLOT_ES; ++s)
        if (out->FRptr->LRptr[s]) entries.push_back(OBList->FindSignal(NameOf(OBList, ob), s + 5));
    for (int e : entries) {
        T_OUTPUT* t = OutputTree(e);
        if (!t || t->path[PATH_MAX]) continue;
        visited_.Clear();
        ProcessOutputTmax(t);
    }
}

// Extends the max path of the register's clock or latch-enable entry and writes the result back
// there, so GenerateOutputTmax must have run for the pin. Call it once per pin: a second call
// would start from the path already extended.
void TIME_PATH::Generate_tCO(int pin) {
    MESSAGE::Trace("TIME_PATH::Generate_tCO");
    SignalRec* out = GetOutputSRP(ChainAt(pin));
    int ob = SignalRec::GetLogicOB(ChainAt(pin));
    if (!out || !out->FRptr || ob <= 0 || out->FRptr->GetLogicType() == LT_COMB) return;
    const char* name = NameOf(OBList, ob);
    int clock = 0;
    for (int type : {LT_C, LT_LE, LT_LH})
        if (!clock) clock = OBList->FindSignal(name, type);
    T_OUTPUT* c = OutputTree(clock);
    if (!c || !c->path[PATH_MAX]) return;
    c->clockChain.Clear();
    c->clockChain.Append(ob);
    // A copy, so that the second search also starts from the plain clock path and not from what
    // the first one found.
    const TPath start = *c->path[PATH_MAX];
    std::vector<int> searches{ILBList->FindSignal(name, LT_Q)};
    const LogicRec* oe = out->FRptr->LRptr[SLOT_OE];
    // The register can go on through its internal feedback and through its pin. The pin is left
    // out when its output enable is tied to GND, as the output then never drives it.
    if (!oe || !IsGNDEquation(oe->eptr)) searches.push_back(ILBList->FindSignal(name, LT_PIN));
    for (int input : searches) {
        if (input <= 0) continue;
        visited_.Clear();
        std::vector<int> chain{ob};
        TPath found = ProcessOutput_tCO(input, start, chain);
        if (found.total > c->path[PATH_MAX]->total) {
            c->path[PATH_MAX] = found;
            c->clockChain.Clear();
            for (int o : chain) c->clockChain.Append(o);
        }
    }
}

// The longest clock-to-output path that goes on from the input through
// combinatorial outputs; chain receives the outputs along the path found.
TPath TIME_PATH::ProcessOutput_tCO(int input, const TPath& path, std::vector<int>& chain) {
    TPath best = path;
    std::vector<int> bestChain = chain;
    if (input <= 0 || input >= static_cast<int>(OutputsUsingInputs.size())) return best;
    const CountedList users = OutputsUsingInputs[static_cast<size_t>(input)];
    for (int k = 1; k <= users.Count(); ++k) {
        int o = users[k];
        // Only combinatorial outputs carry the signal on; a register ends the path. Skipping
        // outputs in visited_ keeps loops from recursing without end.
        if (TypeOf(OBList, o) != LT_COMB || visited_.Contains(o)) continue;
        visited_.Append(o);
        TPath candidate = path;
        AddStep(candidate, D_OCOMB), AddStep(candidate, D_SOP), AddStep(candidate, D_FB);
        std::vector<int> here = chain;
        here.push_back(o);
        const char* name = NameOf(OBList, o);
        auto consider = [&](const TPath& p, const std::vector<int>& along) {
            // Path and chain are replaced together, so the chain always describes the path
            // returned.
            if (p.total > best.total) best = p, bestChain = along;
        };
        if (IsPinSignal(OBList->GetSignal(o))) {
            const FunctionRec* f = FunctionsAt(GetPinPos(OBList, o), false);
            const LogicRec* oe = f ? f->LRptr[SLOT_OE] : nullptr;
            // Only an output that can drive its pin completes a clock-to-output path, so the
            // candidate counts as it stands here, and the search also goes on from the pin.
            if (!oe || !IsGNDEquation(oe->eptr)) {
                consider(candidate, here);
                std::vector<int> deeper = here;
                TPath p = ProcessOutput_tCO(ILBList->FindSignal(name, LT_PIN), candidate, deeper);
                consider(p, deeper);
            }
        }
        std::vector<int> deeper = here;
        TPath p = ProcessOutput_tCO(ILBList->FindSignal(name, LT_CMB), candidate, deeper);
        // A path that stops inside the array is no clock-to-output path.
        if (deeper != here) consider(p, deeper);
    }
    chain = bestChain;
    return best;
}

void TIME_PATH::DbgShowPathTables() { MESSAGE::Trace("TIME_PATH::DbgShowPathTables"); }
