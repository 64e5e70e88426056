// The first pass of eqtune after the records are built: for every logic
// function of every signal it decides, from the device options and the
// design's GROUP requests, which register type the function keeps (D, T,
// both, or one converted from J-K or R-S), whether an XOR form survives, how
// the next minimization treats the function (its Espresso class), which input
// registers and latches the device can take and which nodes must become pins.
#pragma once

#include <set>
#include <string>

#include "optimizer/apar.h"

class Signal;
class SignalRec;
class FunctionRec;
class LogicRec;
class XorSums;

// One queued option step: the device's OUTPUT/XOR/AR/AP/CLK/OE lines first,
// then the steps of the GROUP requests. kind: STEP_* of pass_options.h;
// value: the minimization class (5 for a value word outside the table).
// A null signal applies the step to every signal.
struct OptStep {
    int kind = 0;
    int value = 0;
    Signal* signal = nullptr;  // not owned
    OptStep* next = nullptr;
};

// Request bits of LogicRec::CheckRHS.
enum { RHS_D = 1, RHS_T = 2, RHS_KEEPXOR = 0x10, RHS_DT = 0x20 };

// 1 while DT-OPT steps do not count: on devices without XOR gates and
// without T registers.
extern int DTChoiceOff;

class PREOPT : public APAR {
public:
    PREOPT();
    ~PREOPT() override;

    // Reads the device's section of pld.opt (report head, pin and node counts,
    // the record table, the option lines); 1, or 0 with error 30 when the
    // device has no section.
    int OpenOPT();
    void CloseOPT();
    void AddOptStep(int kind, int value, Signal* signal);
    int StepCount() const { return count_; }
    const OptStep* FirstStep() const { return head_; }
    // Runs the pass over every signal.
    void StartOPT();

    // Register conversions (conversions.cpp).
    // D to T or T to D: new = old XOR Q. Returns 1.
    // A register without COMB or OE slot reads its state through one input
    // entry: the plain input becomes .Q (or, on devices whose registers have
    // no Q feedback, .Q becomes the plain input); when both exist the uses
    // move to the one kept. pins: pins too (the later pass).
    static void MergeRegisterFeedback(SignalRec* chain, bool pins);
    // toD: the function is a T function that becomes D. later: the later
    // pass's polarity rule (a T function left on a device without T).
    static int ConvertDT(SignalRec* record, LogicRec* logic, bool toD, bool later = false);
    // J-K to D or T: the new slot (SLOT_D or SLOT_T), or 3 / 4 when J / K is
    // missing (error 31).
    int ConvertJK(SignalRec* record, FunctionRec* functions);
    // R-S to D or T: the new slot, or 5 / 6 when S / R is missing (error 31).
    int ConvertRS(SignalRec* record, FunctionRec* functions);
    int PlaceConverted(FunctionRec* functions, int first, int second, Equation* equation, int polarity, int reference,
                       int slot, bool abel4Low);
    // Both forms of a D or T function; 1 when made.
    int GenerateDT(SignalRec* record, int slot);
    // A buried register that only samples a pin becomes that pin's input
    // register; 1 when the signal must be dropped.
    int GenerateIREG(SignalRec* chain);
    // Devices without input registers: used input registers become output
    // registers.
    void GenerateDFF();

    // The pin or node number of the signal in work (0 for a floating one) and
    // the display name of the function in work.
    int pinNode = 0;
    std::string label;
    // The XOR sums made ahead in the first pass (GenerateDT's T forms, the
    // virtual-node step's XOR users); none when null. Not owned.
    XorSums* xorSums = nullptr;

private:
    void SaveOutputPolarity();
    void GROUP_Commands();
    void ModifyAllSignals();
    // The possibly changed chain, or null when the signal was dropped.
    SignalRec* ModifyOneSignal(SignalRec* chain);
    // 1 when the signal was dropped.
    int ModifyRecord(SignalRec* chain, SignalRec* record);
    void ProcessQueue(SignalRec* record, int slot, LogicRec* logic);
    void ProcessQueue(LogicRec* logic);
    void EquationSinglePT(LogicRec* logic);
    void Fix_DedicatedInps(SignalRec* chain);
    void Fix_DefaultCmb(SignalRec* chain);
    void Fix_NodeRegFb(SignalRec* chain);
    void RaiseNode2Pin(SignalRec* chain);
    void SetLatchToPhysicalContraints(SignalRec* chain);
    void ControlClass(LogicRec* logic, const char* name, int value);
    // Moves a non-pin signal without a number from the floating nodes to the
    // end of the floating pins.
    void MakeFloatingPin(const char* name);

    // RemoveXOR for ModifyRecord: the sum kept for the function's operands
    // (xorSums), where one was made ahead, is put in place.
    int ExpandXOR(LogicRec* logic, const char* label);
    // The D function of a register that keeps its polarity for its power-up
    // state, where its complement is far smaller: the complement goes into
    // new floating nodes (named as sum-split nodes, "S_1", ...) and the
    // function becomes the product of their complements (see preopt.cpp).
    // 1 when done.
    bool HoldComplementInNodes(SignalRec* record, LogicRec* logic);

    // The names of the nodes HoldComplementInNodes made.
    std::set<std::string> complementNodes_;
    OptStep* head_ = nullptr;
    OptStep* tail_ = nullptr;
    int count_ = 0;
};
