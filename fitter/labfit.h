// The LAB fitter: after partitioning it fits every logic block: the
// product-term allocator puts the LAB's outputs on macrocells, the placement
// engine puts its inputs on pins, the floating input registers are placed,
// and then the interconnect of every LAB is routed. A LAB that cannot be
// routed makes the fitter rip out every placement the user did not fix and
// run another pass with a stronger option; there are at most four passes,
// a fifth that matches the interconnect inputs in another order, and then
// the four again in that order from where placement began.
// It also serves two early steps of the run: the dedicated inputs before
// partitioning and the report of fixed signals that cannot fit.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "fitter/counted_list.h"
#include "fitter/design_stats.h"
#include "fitter/fit.h"

class STR_LIST;

class LABFIT : public FIT {
public:
    LABFIT();
    ~LABFIT() override;

    // pass 0: the clock signals on the clock pins (error 72 for a clock
    // that got none); pass 1: input registers and inputs on dedicated pins.
    void PlaceDedicatedInputs(int pass);
    void ShowPreplacementErrors();
    // The head of the placement section and the report of what the
    // partitioner left unplaced.
    void SetupForLABFIT();
    // The LAB's signals not yet placed, a new float chain (reverse order).
    FloatRec* SetupForLABFIT(int lab);
    void PrioritizeFloatList(int keep);
    void PlaceSignalsInLAB(int lab);
    void PlaceInputRegisters();
    void PlaceSignalsInAllLABs();
    // Error 117 for every placed register whose preset or reset its
    // block's bank nodes do not carry.
    void CheckPresetResetBanks();
    // Error 117 for each block that refused a register the partitioner left
    // unplaced because of its preset or reset.
    void ExplainUnplacedRegisters();
    // The LAB that failed to route, 0 when all routed. ranked: every LAB's
    // inputs are matched by class and number (ROUTE::ranked).
    // firstTypes: the input types placement began with, for a read-back's
    // settled routing (LABFIT::SettleRouting); empty, none.
    int AssignInterconnectInputsToLABs(int final, bool ranked = false, const std::vector<int>& firstTypes = {});
    void RipoutLABs();
    // A block's routing took an input from another source than its type now
    // gives (ROUTE::RoutedBeforeSwitch).
    bool RoutedBeforeSwitch() const;
    // Where every pin is fixed and only nodes float: places for the nodes
    // with which every block's interconnect inputs can be matched, fixed
    // for the next pass (fitter/labfit_nodes.cpp). lastPlaces: where the
    // last pass put them, the search's start. False when none was found.
    bool PlaceNodesByInterconnect(const std::vector<std::pair<std::string, int>>& lastPlaces);
    // The reworks, down to ReworkDedicatedInput, and their history
    // (ReworkRefused, ReachablePositions) are in fitter/labfit_rework.cpp.
    //
    // After a routing failure of the LAB at the input's place (index) in its
    // route: moves the failing signal where a free multiplexer of the LAB
    // reaches it. Nonzero when something moved (routing then starts again).
    int ReworkRouting(int lab, int index);
    // The variants: an output to another macrocell of its LAB (owner), an
    // input to another pin, an input on a pin without a macrocell. Each
    // returns the new position, 0 when none was found.
    int ReworkOutput(int lab, const char* name, int position, int owner, int source);
    int ReworkInput(int lab, const char* name, int position, int owner, int source);
    int ReworkDedicatedInput(int lab, const char* name, int position, int source);
    // Output exchanges between LABs before a new placement pass: levelling
    // of the interconnect demand (level 1: its spread, 0: its total), and
    // the swaps that lower the total demand. Both run the partitioner's
    // exchange passes.
    void LevelResources(int level);
    void ReduceBySwoppingSignals();

    // The placement pages: one LAB's page, every LAB's page with its
    // macrocell table, and the device page (fitter/labfit_report.cpp).
    void ShowLAB_Pinout(int lab);
    void ShowAllLABs_Pinout();
    void ShowFinalFIT();

    int messageMark = 0;
    std::vector<int> expanderBackup;
    // The texts of MergedNamePairs when placement began. Those pairs were
    // made by the set-up (a pin output that only copies a node, a pin
    // merged with its fixed node): they are the design, and a rip-out
    // keeps them; it splits only the merges of placement. Splitting a
    // folded wire would leave the pin output without its logic.
    int setupPairTexts = 0;
    // The names of the nodes that floated when placement began.
    std::vector<std::string> floatingNodes;
    bool FloatedAsNode(const char* name) const;
    // Every signal that floats is a node with an output: the pins are fixed.
    bool OnlyNodesFloat() const;
    // Every signal had its place when placement began (a read-back).
    bool nothingFloats = false;
    // A failing pass of such a fit took the settled routing: it stands.
    bool routingSettled = false;
    CountedList reworkedSources;
    CountedList reworkedPositions;
    DESIGN_STATS stats;
    // The device's pin types while the LAB pages lend PinTypeList to a LAB's.
    STR_LIST* savedPinTypes = nullptr;

private:
    // The history: the source was reworked before and the position was one
    // a rework took a signal from.
    bool ReworkRefused(int source, int position) const;
    // The positions of the sources that the LAB's free multiplexers can
    // select, in multiplexer order, without those the history refuses.
    std::vector<int> ReachablePositions(int lab, int source) const;
    void RestorePinTable();
    void SavePinTable();
    static bool OpenRules();
    // After a fit whose routing switched register or internal feedbacks to
    // their pins: the switches made again from the fit's first input types,
    // on the placement alone (fitter/labfit.cpp). failing: the pass's own
    // routing failed, so it is routed so even without a switch. True when
    // the settled routing took; otherwise the routing found before stays.
    bool SettleRouting(const std::vector<int>& firstTypes, bool failing = false);
};
