/*
 * Assigns each input that one logic block needs to a multiplexer of that block. The constructor
 * builds a bipartite graph from the block's limits and the device's PIM inputs. RoutePIM then
 * clears the matches, turns the block's seed list into two parallel lists of inputs and source
 * numbers, and runs one augmenting search per input. The matches, kept as 1-based node numbers on
 * both sides, are the state that annotation, term decoding and feedback marking read afterwards,
 * so routing has to come first.
 */
#include "fitter/route.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "fitter/blk_data.h"
#include "fitter/rules_file.h"
#include "fitter/setup.h"
#include "plamodel/design_tables.h"
#include "plamodel/equation.h"
#include "plamodel/int_list.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/signal_list.h"
#include "plamodel/str_list.h"

int SwitchFeedbackToPin = 0;

namespace {

void Internal(const std::string& routine, const std::string& text = "") {
    MESSAGE::Message(MSG_INTERNAL_ERROR, 0, routine.c_str(), text.c_str(), "");
}

int PositionOfName(const char* name) { return name ? PinNodeList->FindSignal(name, 0) : 0; }

bool HasPlainInputEntry(const char* name) { return ILBList->FindSignal(name, LT_PIN) != 0; }

char PinType(int position) {
    if (!PinTypeList) return 0;
    const char* word = PinTypeList->GetString(position);
    return word ? word[0] : 0;
}

// The output record of the signal at a position, or null.
SignalRec* OutputAt(int position) {
    if (position <= 0 || position >= static_cast<int>(PinNodeSRP.size())) return nullptr;
    return GetOutputSRP(PinNodeSRP[static_cast<size_t>(position)]);
}

}  // namespace

// The graph is built once per object; a routing attempt just resets the matches. Edges are raw
// pointers into the two vectors, so neither vector may grow or be reassigned afterwards.
ROUTE::ROUTE(int labNumber, bool settledOrder) : lab(labNumber), settled(settledOrder) {
    MESSAGE::Trace("ROUTE::ROUTE");
    BuildInterconnectGraph();
}

ROUTE::~ROUTE() = default;

void ROUTE::BuildInterconnectGraph() {
    MESSAGE::Trace("ROUTE::BuildInterconnectGraph");
    const BLK_LIMITS* limits = LabLimits[static_cast<size_t>(lab)];
    destinations.assign(static_cast<size_t>(limits->pimList.Count()), BASE());
    for (int d = 1; d <= limits->pimList.Count(); ++d) {
        BASE& node = destinations[static_cast<size_t>(d - 1)];
        node.id = limits->pimList[d];
        node.number = d;
        node.edges.reserve(static_cast<size_t>(limits->pimSources + 1));
    }
    auto destinationOf = [&](int pimOutput) -> BASE* {
        for (BASE& node : destinations)
            if (node.id == pimOutput) return &node;
        return nullptr;
    };
    sources.assign(static_cast<size_t>(PimInputs.Count()), BASE());
    for (int s = 1; s <= PimInputs.Count(); ++s) {
        BASE& node = sources[static_cast<size_t>(s - 1)];
        node.id = PimInputs[s];
        node.number = s;
        if (s >= static_cast<int>(limits->muxInterconnect.size())) continue;
        const CountedList& mux = limits->muxInterconnect[static_cast<size_t>(s)];
        for (int e = 1; e <= mux.Count(); ++e) {
            BASE* destination = destinationOf(mux[e]);
            if (!destination)
                Internal("ROUTE::BuildInterconnectGraph-Source",
                         "  Looking for " + std::to_string(mux[e]) + "from MUX[" + std::to_string(s) + "][" +
                             std::to_string(e) + "]in LABlimit[" + std::to_string(lab) + "]->PIM\n");
            // A missing destination is stored as null after the message. The searches skip null
            // edges, and the reverse pass below reports it a second time.
            node.edges.push_back(destination);
        }
    }
    // Sources are walked in ascending number, so a destination collects its edges in that order.
    // The place of an edge later becomes the multiplexer input number, which makes this order part
    // of the result.
    for (BASE& source : sources)
        for (BASE* destination : source.edges) {
            if (destination)
                destination->edges.push_back(&source);
            else
                Internal("ROUTE::BuildInterconnectGraph-Destin2");
        }
    if (limits->muxNC.empty()) return;
    for (BASE& destination : destinations)
        for (int k = 0; k < limits->pimSources && k < static_cast<int>(limits->muxNC.size()); ++k)
            if (limits->muxNC[static_cast<size_t>(k)].Contains(destination.id)) {
                // An unconnected input takes up a place of its own. With sources 4, 9 and 12 and
                // an unconnected input at k = 1 the list becomes 4, null, 9, 12, so source 9 gets
                // index 2 instead of 1. k must rise, because each insertion shifts the edges after
                // it.
                size_t at = std::min(static_cast<size_t>(k), destination.edges.size());
                destination.edges.insert(destination.edges.begin() + static_cast<long>(at), nullptr);
            }
}

void ROUTE::InitInterconnectGraph() {
    for (BASE& node : destinations) node.match = 0, node.index = -1;
    for (BASE& node : sources) node.match = 0, node.index = -1;
}

int ROUTE::InputPosition(int input) {
    const char* name = ILBList->GetSignalName(input);
    return PositionOfName(name);
}

bool ROUTE::MaySwitchToPin(int input) {
    const char* name = ILBList->GetSignalName(input);
    int type = ILBList->GetSignalType(input);
    int position = PositionOfName(name);
    // Retyping an input whose name also has a plain entry would leave two pin entries for one
    // signal. Positions above PinCount are nodes and have no pin to read.
    if ((type != LT_Q && type != LT_CMB) || position < 1 || position > PinCount || HasPlainInputEntry(name))
        return false;
    SignalRec* out = OutputAt(position);
    // A node on an I/O macrocell leaves its pin undriven: its pin would not
    // carry its value.
    if (FeedbackOnly(position)) return false;
    const LogicRec* oe = out && out->FRptr ? out->FRptr->LRptr[SLOT_OE] : nullptr;
    // A missing enable, one without an equation and a constant VCC equation all count as always
    // driven. Another enable could switch the pin off while its value is still needed.
    return !oe || !oe->eptr || IsVCCEquation(oe->eptr);
}

void ROUTE::SwitchToPin(int input) {
    // The type is read before the update because the warning shows what the input was. Blocks
    // share this list entry, so a block routed earlier may now hold a source the entry no longer
    // asks for, which RoutedBeforeSwitch detects.
    std::string shown = ILBList->GetSignalName(input);
    int type = ILBList->GetSignalType(input);
    ILBList->UpdateSignal(input, POLARITY_ANY, LT_PIN);
    MESSAGE::Message(MSG_WARNING, 15, shown.c_str(), LogicTypeSuffix(type), ".PIN");
}

bool ROUTE::RoutedBeforeSwitch() const {
    for (int i = 1; i <= inputList.Count() && i <= sourcesToRoute.Count(); ++i) {
        int number = sourcesToRoute[i];
        int type = ILBList->GetSignalType(inputList[i]);
        if (number <= 0 || number > PimInputs.Count() || type == LT_QI) continue;
        int position = InputPosition(inputList[i]);
        int source = type == LT_Q || type == LT_CMB || FeedbackOnly(position) ? -position : position;
        // An input routed as register feedback at position 20 came from PIM input -20. Once
        // retyped to its pin it asks for 20, and the difference reveals the switch.
        if (PimInputs[number] != source) return true;
    }
    return false;
}

// The sign separates the two sources of one position: negative is the macrocell's feedback,
// positive the pin. Only the .QI case changes the design tables: it records the feedback and,
// where missing, creates the signal and equations of the node used for the input register.
int ROUTE::SourcePosition(int input) {
    const char* name = ILBList->GetSignalName(input);
    int type = ILBList->GetSignalType(input);
    int position = PositionOfName(name);
    if (position == 0) {
        Internal("ROUTE::ExtractInputListFromPIM", std::string(name ? name : "") + " not found in FIXED_PinNode.\n");
        return 0;
    }
    if (type == LT_QI) {
        int k = IregPins.Find(position);
        if (k == 0 || k > IregNodes.Count()) {
            Internal("ROUTE::ExtractInputListFromPIM", std::string(name) + ".QI not found in IREGnode list.\n");
            return 0;
        }
        int node = IregNodes[k];
        if (node >= static_cast<int>(InputFeedback.size())) return 0;
        if (!InputFeedback[static_cast<size_t>(node)]) InputFeedback[static_cast<size_t>(node)] = new FeedbackRec;
        InputFeedback[static_cast<size_t>(node)]->SetFeedback(FB_PIN, position);
        if (!PinNodeList->GetSignal(node)) {
            std::string nodeName = GetIregNodeName(name);
            if (nodeName == std::string(name) + "_QI") nodeName = std::string(name) + ".QI";
            Signal* signal = PinNodeList->AddSignal(node, nodeName.c_str(), 1, 0);
            SignalRec* ireg = GetIregSRP(PinNodeSRP[static_cast<size_t>(position)]);
            if (signal && !PinNodeSRP[static_cast<size_t>(node)]) {
                auto* record = new SignalRec(signal, REC_OUTPUT_EQUATION);
                record->FRptr = new FunctionRec;
                const FunctionRec* from = ireg ? ireg->FRptr : nullptr;
                // A CI equation of the input register becomes the node's C slot; only without one
                // is an LH equation carried over, under its own slot. Both are copied, so the two
                // records do not share them.
                if (from && from->LRptr[SLOT_CI])
                    record->FRptr->LRptr[SLOT_C] = LogicRec::kopyLR(from->LRptr[SLOT_CI]);
                else if (from && from->LRptr[SLOT_LH])
                    record->FRptr->LRptr[SLOT_LH] = LogicRec::kopyLR(from->LRptr[SLOT_LH]);
                int* literal = NewIntList(1);
                // Element 0 is the list's count, so raising it also gives the place of the new
                // literal. The D equation becomes a single term made of this input.
                literal[++literal[0]] = input;
                auto* d = new LogicRec;
                d->eptr = new Equation;
                d->eptr->AddPT(literal, 1, 1);
                record->FRptr->LRptr[SLOT_D] = d;
                PinNodeSRP[static_cast<size_t>(node)] = record;
            }
        }
        return -node;
    }
    if (type == LT_Q || type == LT_CMB || FeedbackOnly(position)) return -position;
    return position;
}

bool ROUTE::FeedbackOnly(int position) {
    if (position > PinCount) return true;
    SignalRec* out = OutputAt(position);
    return out && out->signal && isPIN(out->signal) != 1;
}

void ROUTE::ExtractInputListFromPIM() {
    MESSAGE::Trace("ROUTE::ExtractInputListFromPIM");
    inputList = LabData[static_cast<size_t>(lab)]->Seed;
    sourcesToRoute.Clear();
    CountedList classes;
    for (int i = 1; i <= inputList.Count(); ++i) {
        int input = inputList[i];
        const char* name = ILBList->GetSignalName(input);
        int position = PositionOfName(name);
        // Class 0 is a signal at a used position, unless the order is settled; 1 is certain output
        // clock pins and outputs also read as plain inputs; 2 is the other outputs; 3 is the rest.
        // The order matters when multiplexers run short: a search may move an already matched
        // source but does not drop it, so a later input goes without.
        int cls;
        if (position && UsedPinNodes.Contains(position) && !settled)
            cls = 0;
        else if (!OutputAt(position))
            cls = (PinType(position) != 'B' && OutputClockPins.Contains(position)) ? 1 : 3;
        else
            cls = HasPlainInputEntry(name) ? 1 : 2;
        classes.Append(cls);
    }
    // Equal classes are ordered by input number here, which removes the influence of the seed
    // order. Classes 2, 1, 2 for inputs 8, 5, 3 give the order 5, 3, 8.
    if (settled || ranked) {
        std::vector<std::pair<int, int>> order;
        for (int i = 1; i <= inputList.Count(); ++i) order.emplace_back(classes[i], inputList[i]);
        std::sort(order.begin(), order.end());
        for (int i = 1; i <= inputList.Count(); ++i) inputList.At(i) = order[static_cast<size_t>(i - 1)].second;
    } else {
        SortIntListPair(classes.data(), inputList.data());
    }
    for (int i = 1; i <= inputList.Count(); ++i) {
        int position = SourcePosition(inputList[i]);
        int number = position ? PimInputs.Find(position) : 0;
        if (position && !number) {
            const char* name = ILBList->GetSignalName(inputList[i]);
            Internal("ROUTE::ExtractInputListFromPIM", std::string(name ? name : "") + " not found in PIMinputs.\n");
        }
        // The number is appended even when it is 0, which keeps sourcesToRoute[i] paired with
        // inputList[i]. RoutePIM treats 0 as an input that cannot be routed.
        sourcesToRoute.Append(number);
    }
}

// Both sides of the augmenting path recurse through here. Say source 3 reaches only destination 1,
// held by source 2, which also reaches the free destination 5. Mode 1 on 3 finds nothing free and
// calls mode 2 on 1; that calls mode 1 on 2, which takes 5, and 3 then takes 1. A failed search
// changes no match.
int ROUTE::RouteSignal(BASE* node, int mode) {
    if (mode == 1) {
        for (BASE* d : node->edges)
            if (d && d->match == 0) {
                node->match = d->number;
                d->match = node->number;
                return 1;
            }
        for (BASE* d : node->edges) {
            // A destination is tried once per search. Without this mark, sources contending for
            // the same multiplexers could call each other without end.
            if (!d || visited_.Contains(d->number)) continue;
            visited_.Append(d->number);
            if (RouteSignal(d, 2)) {
                node->match = d->number;
                d->match = node->number;
                return 1;
            }
        }
        return 0;
    }
    for (BASE* s : node->edges) {
        if (!s || s->match != node->number) continue;
        if (RouteSignal(s, 1)) {
            node->match = 0;
            return 1;
        }
    }
    return 0;
}

int ROUTE::RoutePIM() {
    MESSAGE::Trace("ROUTE::RoutePIM");
    int failed = 0;
    // A switch changes the input's class and source, so the whole matching starts again. A
    // switched input has the pin type, which MaySwitchToPin refuses, so the restarts come to an
    // end.
    bool switched = true;
    while (switched) {
        switched = false;
        failed = 0;
        InitInterconnectGraph();
        ExtractInputListFromPIM();
        if (inputList.Empty()) return 0;
        for (int i = 1; i <= inputList.Count() && !switched; ++i) {
            // Marks left from the previous input would block destinations that this search may
            // still need to move.
            visited_.Clear();
            int number = sourcesToRoute[i];
            if (number > 0 && RouteSignal(&sources[static_cast<size_t>(number - 1)], 1)) continue;
            int input = inputList[i];
            if (SwitchFeedbackToPin && MaySwitchToPin(input)) {
                SwitchToPin(input);
                switched = true;
                continue;
            }
            // The loop goes on after a failure, so the remaining inputs still get multiplexers.
            failed = i;
        }
    }
    if (failed == 0) SettleMatching();
    // The matching says which source is selected, not through which multiplexer input. That is the
    // source's place among the destination's edges, null places included.
    for (BASE& d : destinations) {
        if (d.match == 0) continue;
        d.index = -1;
        for (int k = 0; k < d.EdgeCount(); ++k)
            if (d.edges[static_cast<size_t>(k)] && d.edges[static_cast<size_t>(k)]->number == d.match) {
                d.index = k;
                break;
            }
        if (d.index < 0) Internal("ROUTE::RoutePIM");
    }
    return failed;
}

void ROUTE::SettleMatching() {
    // Every input found a multiplexer. Which one depends on the order the
    // inputs were matched in, that is on the order the block's signals joined
    // it, and a read-back of the placement file joins them in another: the
    // same placement would select other multiplexers and write another fuse
    // map. Matching again in the order of the PIM inputs alone gives one
    // answer for one placement. Each input's search follows augmenting
    // paths, which find a whole matching in any order when one exists, so
    // the second matching is whole as the first was; the first is kept
    // only as a guard, should the second ever leave an input out.
    std::vector<int> order;
    for (int i = 1; i <= inputList.Count(); ++i) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        if (sourcesToRoute[a] != sourcesToRoute[b]) return sourcesToRoute[a] < sourcesToRoute[b];
        return inputList[a] < inputList[b];
    });
    std::vector<std::pair<int, int>> kept;
    for (const BASE& d : destinations) kept.emplace_back(d.match, d.index);
    for (const BASE& s : sources) kept.emplace_back(s.match, s.index);
    InitInterconnectGraph();
    bool whole = true;
    for (int i : order) {
        int number = sourcesToRoute[i];
        visited_.Clear();
        if (number > 0 && !RouteSignal(&sources[static_cast<size_t>(number - 1)], 1)) whole = false;
    }
    if (!whole) {
        size_t k = 0;
        for (BASE& d : destinations) std::tie(d.match, d.index) = kept[k++];
        for (BASE& s : sources) std::tie(s.match, s.index) = kept[k++];
        return;
    }
    CountedList inputs, numbers;
    for (int i : order) {
        inputs.Append(inputList[i]);
        numbers.Append(sourcesToRoute[i]);
    }
    // Both lists are replaced together, since later steps look up a source number in one and read
    // the input at the same place in the other.
    inputList = inputs;
    sourcesToRoute = numbers;
}

int ROUTE::RouteLAB() {
    MESSAGE::Trace("ROUTE::RouteLAB");
    int result = RoutePIM();
    DbgShowInterconnectGraph();
    // Matched multiplexers are named even when some other input failed.
    if (!inputList.Empty()) AnnotatePIM();
    return result;
}

void ROUTE::AnnotatePIM() {
    MESSAGE::Trace("ROUTE::AnnotatePIM");
    for (const BASE& d : destinations) {
        if (d.match == 0) continue;
        int i = sourcesToRoute.Find(d.match);
        if (i == 0) {
            Internal("ROUTE::AnnotatePIM");
            continue;
        }
        int input = inputList[i];
        const char* name = ILBList->GetSignalName(input);
        int type = ILBList->GetSignalType(input);
        if (type == LT_Q || type == LT_CMB)
            if (const char* partner = MergedPartner(name)) name = partner;
        std::string annotation = std::string(">") + (name ? name : "") + LogicTypeSuffix(type);
        if (d.id <= 0 || d.id > MaxPinNode) continue;
        if (Signal* old = PinNodeList->GetSignal(d.id)) {
            PinNodeList->ClearSignal(d.id);
            delete old;
        }
        PinNodeList->AddSignal(d.id, annotation.c_str(), 1, 0);
    }
}

void ROUTE::SetupInputDecodingForPTM() {
    BLK_LIMITS* limits = LabLimits[static_cast<size_t>(lab)];
    for (const BASE& d : destinations) {
        if (d.match == 0) continue;
        int i = sourcesToRoute.Find(d.match);
        if (i == 0) {
            Internal("ROUTE::SetupInputDecodingForPTM");
            continue;
        }
        int input = inputList[i];
        const char* name = ILBList->GetSignalName(input);
        int polarity = 1;
        if (ILBList->GetSignalType(input) != LT_PIN) {
            polarity = 1;
            int at = PositionOfName(name);
            int out = OBList->FindSignalInTypeRange(name, LT_COMB, LT_T);
            if (out) {
                polarity = at ? PinNodeList->GetSignalPolarity(at) : 1;
                // Two inversions cancel: a position polarity of 1 with an output polarity of 0
                // gives 0, while 0 with 0 gives 1.
                if (OBList->GetSignalPolarity(out) == 0) polarity = polarity ? 0 : 1;
            }
        }
        // A result of 0 swaps the sign of this multiplexer's entries, so 75 becomes -75. A second
        // call on the same limits would swap them back.
        if (polarity == 0)
            for (int k = 1; k <= limits->ptList.Count(); ++k)
                if (std::abs(limits->ptList[k]) == d.id) limits->ptList.At(k) = -limits->ptList[k];
    }
}

void ROUTE::AnnotateFbUsed() {
    // PimOutputs ends at its first zero. The old records go first, so feedback from an earlier
    // routing does not linger on a multiplexer that is now unused.
    for (size_t k = 0; k < PimOutputs.size() && PimOutputs[k]; ++k) {
        int node = PimOutputs[k];
        if (node < static_cast<int>(InputFeedback.size())) {
            delete InputFeedback[static_cast<size_t>(node)];
            InputFeedback[static_cast<size_t>(node)] = nullptr;
        }
    }
    for (const BASE& d : destinations) {
        if (d.match == 0 || d.id >= static_cast<int>(InputFeedback.size())) continue;
        int i = sourcesToRoute.Find(d.match);
        if (i == 0) continue;
        int input = inputList[i];
        int type = ILBList->GetSignalType(input);
        int kind = (type == LT_PIN || type == LT_QI) ? FB_PIN : type == LT_Q ? FB_Q : type == LT_CMB ? FB_INTERNAL : 0;
        auto*& feedback = InputFeedback[static_cast<size_t>(d.id)];
        if (!feedback) feedback = new FeedbackRec;
        if (!feedback->SetFeedback(kind, InputPosition(input))) Internal("ROUTE::AnnotateFbUsed");
    }
}

void ROUTE::DbgShowInterconnectGraph() {
    if (MESSAGE::GetTraceLevel() == 0 || !RouteDebug) return;
    auto show = [&](const char* title, const std::vector<BASE>& nodes) {
        MESSAGE::MessageStrInt(MSG_REPORT, 2, title, lab, ">>\n");
        for (const BASE& n : nodes) {
            std::string line = std::to_string(n.number) + ":id=" + std::to_string(n.id) +
                               " match=" + std::to_string(n.match) + " index=" + std::to_string(n.index) + " >>" +
                               std::to_string(n.EdgeCount()) + ": ";
            for (const BASE* e : n.edges) line += e ? " " + std::to_string(e->number) : std::string(" NC");
            MESSAGE::Message(MSG_REPORT, 0, line.c_str(), "\n", "");
        }
    };
    show("\n<<Source BASES for LAB ", sources);
    show("\n<<Destin BASES for LAB ", destinations);
}
