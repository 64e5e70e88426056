// Virtual-node elimination, the step of the first pass between the record
// building and the pre-optimization pass. A PLA file may declare signals
// VIRTUAL: intermediate signals that should not cost a macrocell. Each one is
// expanded (its logic replaces every use of it, or a register moves into the
// pin or node that only wires it, or it becomes a pin's input register),
// deleted when nothing uses it, or kept as an ordinary floating node or pin.
// Before that, output records without logic are dropped and nodes of
// constant logic are made virtual, so that the constant replaces their uses.
#pragma once

#include <initializer_list>
#include <set>
#include <string>
#include <utility>

#include "plamodel/algebra.h"

class Signal;
class SignalRec;
class FunctionRec;
class LogicRec;
class STR_LIST;
class IndexedEquationList;
class XorSums;

// Cleared for every virtual signal: "Process virtual" is written at most
// once per signal, in front of the first text about it.
extern int VirtualMsgShown;

class VNODES : public ALGEBRA {
public:
    VNODES();
    ~VNODES() override;
    VNODES(const VNODES&) = delete;
    VNODES& operator=(const VNODES&) = delete;

    // Drops output records without logic (warning 14), exchanges the preset
    // and reset of active-low registered pins on a device whose outputs are
    // active low (see vnodes.cpp), and turns nodes whose logic is a constant
    // into virtual signals.
    void PreProcessSignals();
    // Decides every virtual signal (see vnodes.cpp); afterwards VirtualList
    // is empty.
    void EliminateVirtual();

    SignalRec* DeleteOutputsWithNoLogic(SignalRec* chain);
    void CompensateForOutputPolarityOnActiveLowDevices(SignalRec* chain);

    // Where the sums of XOR users made to count them for the bound are kept
    // for the pass that writes them out; none when null. Not owned.
    XorSums* xorSums = nullptr;

private:
    // One use of the current virtual signal: the user's chain, the record
    // and slot whose function uses it.
    struct UsedVnode {
        SignalRec* chain = nullptr;
        SignalRec* record = nullptr;
        FunctionRec* functions = nullptr;
        LogicRec* logic = nullptr;
        int slot = 0;
        UsedVnode* next = nullptr;
    };

    void CheckInputs(int output);
    void ProcessSOFT();
    void InvertWideTerms();
    void EliminateVirtualWires();
    void CheckNewNodesAreUsed();
    void Find_UsedVnode(int n);
    void ScanRecord(SignalRec* chain, int n);
    void ClearUsedList();
    int UserCount() const;
    // 0 after error 23 (a user without output logic).
    int PrioritizeUsedVnode(int polarity, int mode);
    void UpdateGroupNames();
    int CheckVirtual();
    int CheckVnodeIREG();
    int CheckUsedVnodeCOMB();
    int ExpandVirtual();
    int ExpandSIMPLE();
    int ExpandIREG();
    int ExpandCOMPLEX(UsedVnode* user);
    int ExpandCOMBINATORIAL(UsedVnode* user);
    // True, after the warning once per signal, when the expansion's term
    // budget passed or an equation that it made has more than
    // MaxExpandedTerms product terms.
    bool ExceedsExpansionBound(bool passed, std::initializer_list<const Equation*> made);
    int ExpandGndVcc();
    int ExpandOEWire();
    void SetNodePinStatus(const char* name, Signal* signal);
    void DeleteVirtual();

    // Makes the named virtual signal (its input entry n) the current one;
    // false when it has no chain in the float list.
    bool SelectVirtual(const std::string& name, int n);
    // "Process virtual" once for the current signal.
    void ShowVirtual();
    // 1 when some function of the design still reads an input of the current
    // signal other than through its own records.
    bool StillUsed();

    IndexedEquationList* xorScratch;
    UsedVnode* usedList = nullptr;
    STR_LIST* newNodes = nullptr;

    // The current virtual signal.
    SignalRec* vChain = nullptr;
    SignalRec* vOut = nullptr;
    FunctionRec* vFunctions = nullptr;
    LogicRec* vLogic = nullptr;
    Signal* vSignal = nullptr;
    std::string vName;
    int vin = 0;

    int registered = 0;
    int wireThrough = 0;
    int combResult = 0;
    int iregInput = 0;
    // -1 while wires are eliminated, 0 once found as an input, 1 unused or
    // made a node, pin or input pin.
    int vstate = 0;
    // The signal last kept by the expansion bound (warned once).
    std::string boundedName;
    // The users (name and slot) whose XOR, written out as one sum, passed
    // the bound: they take no further substitution into it.
    std::set<std::pair<std::string, int>> widePassed;
};
