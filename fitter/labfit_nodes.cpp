// Floating nodes placed by the interconnect. Where the user fixed every pin
// and only nodes float (a design locked to its board once laid out), the
// passes place the nodes where the product-term allocator puts them and
// rework one failed input at a time; a full device then fails in every pass
// although a placement of the nodes exists for exactly those pins: a node's
// macrocell decides which multiplexers of every block that reads it can
// select its feedback, and the reworks move only within a block.
//
// Here the nodes' places are chosen for the whole device at once: every
// block's interconnect inputs must be matched to its multiplexers (the
// matching the router makes, whose existence does not depend on the order),
// and nodes change places, within a block or between blocks, while the
// inputs left unmatched over all blocks decrease. Exchanges between blocks
// pass the block's resource test as the levelling's exchanges do; the
// places found pass the product-term allocator's trial before they are
// fixed for the pass.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "fitter/blk_data.h"
#include "fitter/labfit.h"
#include "fitter/partition.h"
#include "fitter/pt_allocate.h"
#include "fitter/route.h"
#include "fitter/rules_file.h"
#include "fitter/setup.h"
#include "plamodel/design_tables.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/records.h"
#include "plamodel/signal_list.h"

namespace {

BLK_DATA* Lab(int lab) { return LabData[static_cast<size_t>(lab)]; }
const BLK_LIMITS* Limits(int lab) { return LabLimits[static_cast<size_t>(lab)]; }

const char* NameOf(const SignalRec* chain) { return chain && chain->signal ? chain->signal->GetName() : ""; }

// One floating node: its chain and the place it has in the search.
struct Node {
    std::string name;
    SignalRec* chain = nullptr;
    int output = 0;  // its output number
    int position = 0;
};

// The free buried macrocells and the nodes on them; the blocks' needs.
class Layout {
public:
    std::vector<Node> nodes;
    std::vector<int> spots;     // free buried macrocell positions
    std::vector<int> spotLab;   // the block of each spot
    std::vector<int> occupant;  // per spot: the node on it, or -1

    // Per block the outputs of its placed signals.
    std::vector<std::vector<int>> fixedOutputs;
    // Per input number: the floating node it names (feedback), or -1.
    std::vector<int> nodeOfInput;
    // Per input number: its PIM input number where it does not depend on a
    // node's place (0: none).
    std::vector<int> fixedSource;

    int LabOfNode(int k) const { return spotLab[static_cast<size_t>(SpotOf(nodes[static_cast<size_t>(k)].position))]; }
    int SpotOf(int position) const {
        auto at = std::find(spots.begin(), spots.end(), position);
        return at == spots.end() ? -1 : static_cast<int>(at - spots.begin());
    }

    // The inputs a block needs with the nodes where they are.
    CountedList Needs(int lab) const {
        CountedList seed;
        auto add = [&](int output) {
            if (output <= 0 || output >= static_cast<int>(InputsUsedbyOutputs.size())) return;
            const CountedList& inputs = InputsUsedbyOutputs[static_cast<size_t>(output)];
            for (int k = 1; k <= inputs.Count(); ++k) seed.AddUnique(inputs[k]);
        };
        for (int o : fixedOutputs[static_cast<size_t>(lab)]) add(o);
        for (size_t k = 0; k < nodes.size(); ++k)
            if (LabOfNode(static_cast<int>(k)) == lab) add(nodes[k].output);
        return seed;
    }

    // The PIM input number of an input, 0 when it has none.
    int Source(int input) const {
        int k = nodeOfInput[static_cast<size_t>(input)];
        if (k < 0) return fixedSource[static_cast<size_t>(input)];
        // A floating node reaches the interconnect through its macrocell's
        // feedback, whatever the input's type (as ROUTE::InputPosition).
        int position = nodes[static_cast<size_t>(k)].position;
        return PimInputs.Find(-position);
    }

    // The inputs of the block that no matching with its multiplexers takes,
    // and those beyond its interconnect limit.
    int Unmatched(int lab) const {
        const BLK_LIMITS* limits = Limits(lab);
        CountedList needs = Needs(lab);
        std::vector<std::vector<int>> reach;
        for (int i = 1; i <= needs.Count(); ++i) {
            int s = Source(needs[i]);
            std::vector<int> muxes;
            if (s > 0 && s < static_cast<int>(limits->muxInterconnect.size())) {
                const CountedList& list = limits->muxInterconnect[static_cast<size_t>(s)];
                for (int e = 1; e <= list.Count(); ++e)
                    if (int d = limits->pimList.Find(list[e])) muxes.push_back(d);
            }
            reach.push_back(muxes);
        }
        std::vector<int> holder(static_cast<size_t>(limits->pimList.Count()) + 1, -1);
        std::vector<int> seen(holder.size(), -1);
        // Augmenting paths (Kuhn): whether a whole matching exists does not
        // depend on the order the inputs are tried in.
        auto augment = [&](auto&& self, int i, int round) -> bool {
            for (int d : reach[static_cast<size_t>(i)]) {
                if (seen[static_cast<size_t>(d)] == round) continue;
                seen[static_cast<size_t>(d)] = round;
                int& h = holder[static_cast<size_t>(d)];
                if (h < 0 || self(self, h, round)) {
                    h = i;
                    return true;
                }
            }
            return false;
        };
        int unmatched = 0;
        for (int i = 0; i < static_cast<int>(reach.size()); ++i)
            if (!augment(augment, i, i)) ++unmatched;
        return unmatched + std::max(0, needs.Count() - limits->inputLimit);
    }
};

// Moves a chain from one block to another; false when it is in neither.
bool MoveChain(const std::string& name, int from, int to) {
    SignalRec* chain = Lab(from)->RemoveSignal(name.c_str());
    if (!chain) return false;
    Lab(to)->AddSignal(chain, 0);
    return true;
}

bool LabFits(int lab) { return Lab(lab)->LAB_OutOfBounds(0, nullptr, 1) == 0; }

}  // namespace

bool LABFIT::PlaceNodesByInterconnect(const std::vector<std::pair<std::string, int>>& lastPlaces) {
    MESSAGE::Trace("LABFIT::PlaceNodesByInterconnect");
    if (InputRegisterSignals || !FloatNodeList) return false;
    Layout layout;
    layout.fixedOutputs.assign(static_cast<size_t>(LabCount) + 1, {});
    for (int l = 1; l <= LabCount; ++l) {
        for (FloatRec* f = Lab(l)->AssignedSignals; f; f = f->next) {
            const char* name = NameOf(f->head);
            int output = SignalRec::GetLogicOB(f->head);
            if (PinNodeList->FindSignal(name, 0)) {
                if (output) layout.fixedOutputs[static_cast<size_t>(l)].push_back(output);
                continue;
            }
            // Anything else that floats (a pin, an input) is placed by the
            // passes as before.
            if (!FloatedAsNode(name) || !GetOutputSRP(f->head)) return false;
            Node node;
            node.name = name;
            node.chain = f->head;
            node.output = output;
            layout.nodes.push_back(node);
        }
        // The free buried macrocells first, then the I/O macrocells whose
        // pin holds nothing: a node there keeps its pin undriven and feeds
        // the interconnect from its macrocell, as on a buried one. Without
        // them a full device whose fit put nodes on free pins' macrocells
        // did not fit again from its own pins.
        for (bool buried : {true, false})
            for (int k = 1; k <= Limits(l)->macrocellPositions.Count(); ++k) {
                int p = Limits(l)->macrocellPositions[k];
                if ((p > PinCount) != buried || p >= static_cast<int>(PinNodeSRP.size())) continue;
                if (PinNodeSRP[static_cast<size_t>(p)] || PinNodeList->GetSignal(p)) continue;
                layout.spots.push_back(p);
                layout.spotLab.push_back(l);
            }
    }
    if (layout.nodes.empty() || layout.spots.size() < layout.nodes.size()) return false;

    layout.nodeOfInput.assign(static_cast<size_t>(ILBCount) + 1, -1);
    layout.fixedSource.assign(static_cast<size_t>(ILBCount) + 1, 0);
    for (int i = 1; i <= ILBCount; ++i) {
        const char* name = ILBList->GetSignalName(i);
        int type = ILBList->GetSignalType(i);
        for (size_t k = 0; k < layout.nodes.size(); ++k)
            if (name && SameSignalName(name, layout.nodes[k].name.c_str()))
                layout.nodeOfInput[static_cast<size_t>(i)] = static_cast<int>(k);
        if (layout.nodeOfInput[static_cast<size_t>(i)] >= 0) continue;
        int position = ROUTE::InputPosition(i);
        if (position <= 0) continue;
        int source = position;
        if (type == LT_QI) {
            int k = IregPins.Find(position);
            source = k && k <= IregNodes.Count() ? -IregNodes[k] : 0;
        } else if (type == LT_Q || type == LT_CMB || ROUTE::FeedbackOnly(position)) {
            source = -position;
        }
        layout.fixedSource[static_cast<size_t>(i)] = source ? PimInputs.Find(source) : 0;
    }

    // Start from the places the last pass gave the nodes, in their blocks;
    // the others take the first free spots of their block, then any.
    layout.occupant.assign(layout.spots.size(), -1);
    auto take = [&](size_t k, int spot) {
        layout.nodes[k].position = layout.spots[static_cast<size_t>(spot)];
        layout.occupant[static_cast<size_t>(spot)] = static_cast<int>(k);
    };
    auto labOf = [&](const std::string& name) {
        for (int l = 1; l <= LabCount; ++l)
            for (FloatRec* f = Lab(l)->AssignedSignals; f; f = f->next)
                if (SameSignalName(NameOf(f->head), name.c_str())) return l;
        return 0;
    };
    std::vector<int> home(layout.nodes.size());
    // A node that a group keeps in one half of its block stays on that half's
    // spots, as the allocator would keep it.
    auto allowed = [&](int k, int spot) {
        int o = layout.nodes[static_cast<size_t>(k)].output;
        int lab = home[static_cast<size_t>(k)], p = layout.spots[static_cast<size_t>(spot)];
        if (Lab(lab)->lockedLow.Contains(o))
            return layout.spotLab[static_cast<size_t>(spot)] == lab && Limits(lab)->lowMacrocells.Contains(p);
        if (Lab(lab)->lockedHigh.Contains(o))
            return layout.spotLab[static_cast<size_t>(spot)] == lab && Limits(lab)->highMacrocells.Contains(p);
        return true;
    };
    for (size_t k = 0; k < layout.nodes.size(); ++k) {
        home[k] = labOf(layout.nodes[k].name);
        for (const auto& last : lastPlaces) {
            if (!SameSignalName(last.first.c_str(), layout.nodes[k].name.c_str())) continue;
            int spot = layout.SpotOf(last.second);
            if (spot >= 0 && layout.occupant[static_cast<size_t>(spot)] < 0 &&
                layout.spotLab[static_cast<size_t>(spot)] == home[k] && allowed(static_cast<int>(k), spot))
                take(k, spot);
        }
    }
    for (size_t k = 0; k < layout.nodes.size(); ++k)
        for (size_t spot = 0; spot < layout.spots.size() && !layout.nodes[k].position; ++spot)
            if (layout.occupant[spot] < 0 && layout.spotLab[spot] == home[k] &&
                allowed(static_cast<int>(k), static_cast<int>(spot)))
                take(k, static_cast<int>(spot));
    // A node whose block has no free spot left (the last pass put some on
    // pins' macrocells) goes to the first block with one that takes it.
    for (size_t k = 0; k < layout.nodes.size(); ++k)
        for (size_t spot = 0; spot < layout.spots.size() && !layout.nodes[k].position; ++spot) {
            int lab = layout.spotLab[spot];
            if (layout.occupant[spot] >= 0 || !allowed(static_cast<int>(k), static_cast<int>(spot)) ||
                !MoveChain(layout.nodes[k].name, home[k], lab))
                continue;
            if (LabFits(lab)) {
                take(k, static_cast<int>(spot));
            } else {
                MoveChain(layout.nodes[k].name, lab, home[k]);
            }
        }
    for (const Node& node : layout.nodes)
        if (!node.position) return false;

    std::vector<int> cost(static_cast<size_t>(LabCount) + 1, 0);
    int total = 0;
    for (int l = 1; l <= LabCount; ++l) total += cost[static_cast<size_t>(l)] = layout.Unmatched(l);

    // Exchanges of two nodes' places, or a node onto a free spot, while the
    // unmatched inputs of all blocks decrease: the best first, the first
    // one whose blocks pass their resource test taken.
    struct Move {
        int total, node, spot;
    };
    for (int round = 0; total > 0 && round < 4 * static_cast<int>(layout.nodes.size()); ++round) {
        std::vector<CountedList> needs(static_cast<size_t>(LabCount) + 1);
        for (int l = 1; l <= LabCount; ++l) needs[static_cast<size_t>(l)] = layout.Needs(l);
        std::vector<Move> better;
        for (size_t a = 0; a < layout.nodes.size(); ++a) {
            int from = layout.SpotOf(layout.nodes[a].position);
            for (size_t spot = 0; spot < layout.spots.size(); ++spot) {
                int b = layout.occupant[spot];
                if (static_cast<int>(spot) == from || (b >= 0 && b < static_cast<int>(a))) continue;
                if (!allowed(static_cast<int>(a), static_cast<int>(spot)) || (b >= 0 && !allowed(b, from))) continue;
                int labA = layout.spotLab[static_cast<size_t>(from)], labB = layout.spotLab[spot];
                // Place the two, count the blocks that change, put them back.
                layout.nodes[a].position = layout.spots[spot];
                if (b >= 0) layout.nodes[static_cast<size_t>(b)].position = layout.spots[static_cast<size_t>(from)];
                int after = 0;
                for (int l = 1; l <= LabCount; ++l) {
                    // Only the two blocks and those that read the two nodes change.
                    const CountedList& seed = needs[static_cast<size_t>(l)];
                    bool changes = l == labA || l == labB;
                    for (int k = 1; k <= seed.Count() && !changes; ++k) {
                        int n = layout.nodeOfInput[static_cast<size_t>(seed[k])];
                        changes = n == static_cast<int>(a) || (b >= 0 && n == b);
                    }
                    after += changes ? layout.Unmatched(l) : cost[static_cast<size_t>(l)];
                }
                layout.nodes[a].position = layout.spots[static_cast<size_t>(from)];
                if (b >= 0) layout.nodes[static_cast<size_t>(b)].position = layout.spots[spot];
                if (after < total) better.push_back({after, static_cast<int>(a), static_cast<int>(spot)});
            }
        }
        std::stable_sort(better.begin(), better.end(), [](const Move& x, const Move& y) { return x.total < y.total; });
        bool moved = false;
        for (const Move& m : better) {
            int from = layout.SpotOf(layout.nodes[static_cast<size_t>(m.node)].position);
            int b = layout.occupant[static_cast<size_t>(m.spot)];
            int labA = layout.spotLab[static_cast<size_t>(from)], labB = layout.spotLab[static_cast<size_t>(m.spot)];
            if (labA != labB) {
                MoveChain(layout.nodes[static_cast<size_t>(m.node)].name, labA, labB);
                if (b >= 0) MoveChain(layout.nodes[static_cast<size_t>(b)].name, labB, labA);
                if (!LabFits(labA) || !LabFits(labB)) {
                    MoveChain(layout.nodes[static_cast<size_t>(m.node)].name, labB, labA);
                    if (b >= 0) MoveChain(layout.nodes[static_cast<size_t>(b)].name, labA, labB);
                    Lab(labA)->UpdateInformationBLK(0);
                    Lab(labB)->UpdateInformationBLK(0);
                    continue;
                }
            }
            layout.occupant[static_cast<size_t>(from)] = b;
            layout.occupant[static_cast<size_t>(m.spot)] = m.node;
            layout.nodes[static_cast<size_t>(m.node)].position = layout.spots[static_cast<size_t>(m.spot)];
            if (b >= 0) layout.nodes[static_cast<size_t>(b)].position = layout.spots[static_cast<size_t>(from)];
            for (int l = 1; l <= LabCount; ++l) Lab(l)->UpdateInformationBLK(0);
            total = 0;
            for (int l = 1; l <= LabCount; ++l) total += cost[static_cast<size_t>(l)] = layout.Unmatched(l);
            moved = true;
            break;
        }
        if (!moved) break;
    }
    for (int l = 1; l <= LabCount; ++l) Lab(l)->UpdateInformationBLK(0);
    if (total > 0) return false;

    // The places stand for the pass where every block's allocator takes them.
    std::vector<size_t> fixed;
    for (size_t k = 0; k < layout.nodes.size(); ++k)
        if (FixSignalAt(layout.nodes[k].chain, layout.nodes[k].position)) fixed.push_back(k);
    bool fits = fixed.size() == layout.nodes.size();
    for (int l = 1; l <= LabCount && fits; ++l) fits = CheckAllocator->CheckPTM(l, nullptr) != 0;
    if (fits) return true;
    for (size_t k : fixed) {
        int p = layout.nodes[k].position;
        Signal* signal = PinNodeList->GetSignal(p);
        PinNodeList->ClearSignal(p);
        PinNodeSRP[static_cast<size_t>(p)] = nullptr;
        if (signal) {
            signal->SetPinState(0);
            FloatNodeList->LinkSignal(signal);
        }
    }
    return false;
}
