// The interconnect router of one logic block. Every input a LAB's product
// terms use and that does not come from inside the LAB reaches it through
// the interconnect matrix (PIM): each of the LAB's PIM outputs is a
// multiplexer that can select a few PIM inputs of the device. ROUTE gives
// every needed input its own multiplexer: a maximum bipartite matching
// between PIM inputs (sources) and the LAB's PIM outputs (destinations),
// found with augmenting paths.
#pragma once

#include <vector>

#include "fitter/counted_list.h"
#include "plamodel/algebra.h"

// One node of the routing graph.
class BASE {
public:
    virtual ~BASE() = default;

    int id = 0;      // a source's PIM input (signed position), a destination's PIM output
    int number = 0;  // 1-based place in its array
    int match = 0;   // number of the node matched to, 0 none
    // Search cursor; for a matched destination after routing the
    // multiplexer input (0-based, NC positions counted) selecting its source.
    int index = -1;
    // A destination's edges in multiplexer input order (null: an NC input);
    // a source's edges the destinations that can select it.
    std::vector<BASE*> edges;
    int EdgeCount() const { return static_cast<int>(edges.size()); }
};

// Set by the LAB fitter from its third pass on: a register or internal
// feedback that cannot be routed may switch to the pin's feedback.
extern int SwitchFeedbackToPin;

class ROUTE : public ALGEBRA {
public:
    // settled: the inputs are ranked by class and then by number, not in
    // the order the block's signals joined it, and a fixed signal has no
    // class of its own (LABFIT::SettleRouting).
    explicit ROUTE(int labNumber, bool settled = false);
    ~ROUTE() override;
    ROUTE(const ROUTE&) = delete;
    ROUTE& operator=(const ROUTE&) = delete;

    // 0 when every input the LAB needs was routed, else the place in
    // inputList of the last input that failed.
    int RouteLAB();
    int RoutePIM();
    // mode 1: a source looks for a destination; mode 2: a matched
    // destination tries to free itself. 1 on success.
    int RouteSignal(BASE* node, int mode);
    void InitInterconnectGraph();
    void ExtractInputListFromPIM();
    // Names each matched PIM output's node ">" + the input's name + suffix.
    void AnnotatePIM();
    void DbgShowInterconnectGraph();
    // For the JEDEC writer.
    void SetupInputDecodingForPTM();
    void AnnotateFbUsed();

    // The ILBList type of an input (1..4), and the source position it needs.
    static int InputPosition(int input);
    // Whether the signal at a position reaches the interconnect only through
    // its macrocell's feedback: a node, also on an I/O macrocell, whose pin
    // it does not drive.
    static bool FeedbackOnly(int position);
    // Whether a register or internal feedback input may be taken from its
    // pin instead: the signal sits on a pin that always drives its output,
    // and the design has no plain input of that name.
    static bool MaySwitchToPin(int input);
    // Takes such an input from its pin, with warning 15.
    static void SwitchToPin(int input);
    // Whether an input was matched from another source than its type gives
    // now: a later block's routing switched it to its pin.
    bool RoutedBeforeSwitch() const;

    int lab;
    bool settled;
    // The inputs go by class and then by number, as settled, but a fixed
    // signal still goes first (the last pass of
    // LABFIT::PlaceSignalsInAllLABs).
    bool ranked = false;
    CountedList sourcesToRoute;
    std::vector<BASE> sources;       // one per PimInputs entry
    std::vector<BASE> destinations;  // one per pimList entry
    CountedList inputList;

private:
    void BuildInterconnectGraph();
    // After a whole matching: the same inputs matched again in the order of
    // their PIM inputs, and the two lists put in that order.
    void SettleMatching();
    // The PIM input of an input: its signed position, 0 with an internal error.
    int SourcePosition(int input);
    CountedList visited_;
};
