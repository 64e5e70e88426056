// The placement engine: puts a floating signal on a pin or macrocell by
// trial. The signal's chain is set at a position and the rule that k82x.drc
// gives for that position is evaluated again; the placement stands when the
// rule raises no error, otherwise every effect of the trial is rolled back
// and the next position is tried. The rules file stays the only source of
// what a position accepts; FIT only chooses the order of the positions.
//
// The pin table LogicPTList is the placement state: above 0 an open
// position with that many product terms, 0 a position without product
// terms, -9999 closed, another negative value taken by a placed output.
#pragma once

#include <string>
#include <vector>

#include "fitter/rules_file.h"

class FIT : public DRC {
public:
    FIT();
    ~FIT() override;

    // The signal whose chain is in `chain` at position n: n when placed, 0
    // when occupied, without a rule or refused, -n when the rule removed
    // the signal's records. The rules file must be open.
    int TryPlacement(int n);
    static void InitFlags(SignalRec* chain);
    // A floating input, input register or output record: the position it
    // was placed at, 0 none accepted it, -1 unused (dropped, `unusedInput`
    // set), -n vanished.
    int FitInputSignal(SignalRec* rec);
    // One pass over FloatList: kind 1 inputs, 2 input registers.
    void PlaceSignals(int kind, int unused = 0);
    // The inputs that drive the functions of logic type t on the pins of L.
    // inputLatchesOnly: only the enables and gates (LE, LH) of input latches
    // (names with a .QI input).
    void PlaceSpecialPins(int logicType, const CountedList& pins, bool inputLatchesOnly = false);
    // Floating inputs onto the pins of FB2_IO macrocells that hold buried logic.
    void FitInputsToBuried(int lab);

    std::string signalName;
    // The last FitInputSignal found its signal used by no product term.
    bool unusedInput = false;
    // A copy of LogicPTList taken by the LAB fitter; empty when none.
    std::vector<int> savedLogicPT;
};

// A signal placed at p by a trial (its chain already in PinNodeSRP) takes
// its Signal from the float pin or node list into PinNodeList at p and
// leaves the float list.
void EnterPinNodeList(SignalRec* placed, int p);
