// What a design asks of the device and what the device offers: pins by kind,
// macrocells, input registers and the clock signals. The counts drive the
// early resource errors and are shown as the report's table of required and
// available resources. Every LAB object and the LAB fitter count on their own
// copy.
#pragma once

#include "fitter/counted_list.h"
#include "plamodel/algebra.h"

class SignalRec;

class DESIGN_STATS : public ALGEBRA {
public:
    DESIGN_STATS() = default;
    ~DESIGN_STATS() override = default;

    // Recounts every field from the current pin-type list (PinTypeList), the
    // placed records (PinNodeSRP), the input list and the float list; returns
    // macrocellsUsed.
    int CountMacrocells();
    // The table of required and available resources, as report text.
    void DbgSignalStats();
    // The input number of the clock of the chain's output (its C slot, else
    // LE, else LH) or of its input register (CI) when that is a single input;
    // 0 otherwise.
    static int OutputClock(SignalRec* chain);
    static int IregClock(SignalRec* chain);
    void SetMacrocellsAvailable(int n) { macrocellsAvailable = n; }

    int macrocellsAvailable = 0;  // 'B' and 'N' positions
    int dedicatedInputs = 0;      // 'C' and 'I' positions
    int ioPins = 0;               // 'B' positions numbered below PinCount
    int totalPins = 0;
    int macrocellsUsed = 0;
    int inputPinSignals = 0;
    int inputsOnIOCells = 0;  // fixed signals on 'B' positions without an output
    int outputPinSignals = 0;
    int totalPinSignals = 0;
    int iregSignals = 0;  // inputs of logic type 3 (".QI")
    int iregOutputs = 0;  // those whose name also has an output of type 5 to 7
    // The distinct input numbers that drive clocks and latch enables. The
    // rules check limits the clock pins to a few; the list grows all the same,
    // so that a design with more clocks is counted, not written past a table.
    CountedList clockSignals;

private:
    void AddClock(int input);
};
