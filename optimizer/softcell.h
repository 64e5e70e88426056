// Soft cells: a register or latch built from product-term expanders instead
// of a macrocell register (GROUP SOFT on a device with expanders). Each
// expander is a new floating node whose value is the complement of one
// product term (a NAND) and which is read back through its ".CMB" input:
// an R-S latch from two cross-coupled expanders, a transparent latch from
// three, an edge-triggered D register from six. The converted signal
// disappears; whatever read its register reads an expander instead.
#pragma once

#include <string>
#include <vector>

#include "optimizer/apar.h"

class SignalRec;

class SOFTCELL : public APAR {
public:
    SOFTCELL() = default;
    ~SOFTCELL() override = default;

    // A signal the design asks to build from expanders: named in GROUP
    // SOFT, or, with a SOFT group for all signals, one that is neither a pin
    // nor numbered; not a combinatorial one.
    static bool Offered(SignalRec* record, int pinNode);
    // Tries the builders that fit the budget (R-S latch from 2, latch from
    // 3, D register from 6); warn: write the warnings. Returns the number
    // of expanders used (3 or 6), 0 when nothing was built.
    int SoftCell(SignalRec* record, int budget, int warn);
    // Each 1 when built.
    int BuildRSLatch(SignalRec* record);
    int BuildLatch(SignalRec* record);
    int BuildDRegister(SignalRec* record);

    // The converted signals leave the float list only here, once the sweep
    // over the list is past them.
    void RemoveSoftCellSignals();

private:
    // Retires the signal's entries and empties its records (see softcell.cpp).
    void RetireSignal(SignalRec* record);
    std::vector<std::string> converted_;
};
