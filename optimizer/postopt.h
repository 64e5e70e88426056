// The later pass of eqtune (a pass number above 1): it runs on a design the
// minimizer has reduced since pass 1 and fits the minimized logic to the
// macrocells. It keeps or expands XOR forms by their product-term counts,
// chooses between the D and T forms pass 1 prepared, converts T registers
// back to D on devices without them, splits sums that are too large into
// sum-split nodes, groups the registers by their banked preset/reset pairs
// and, once nothing asks for another minimization, marks every function as
// final. Its result tells the calling shell whether the equations must be
// minimized again (RerunStatus) or the design is final (0).
#pragma once

#include <string>

#include "optimizer/softcell.h"

class Equation;
class SignalRec;
class FunctionRec;
class LogicRec;

class POSTOPT : public SOFTCELL {
public:
    POSTOPT() = default;
    ~POSTOPT() override = default;

    // Runs the pass over the records (the options are read); returns PassResult.
    int StartOPT();
    // Every COMMAND text holding "ESPRESSO" is emptied: the minimizer's options
    // of the last run are not carried on.
    static void CleanEspressoCmds();
    // After a final pass: the device named with the design's package by the
    // "PACKAGE" option replaces the device.
    static void ModDeviceType();

    // The terms of an equation of N terms in (N - 1) / M + 1 groups of at
    // most M = SIMPLE_SUM_SPLIT related terms; every group but the one kept
    // inline (keepOne) becomes a sum-split node. Returns the new function.
    Equation* DivideEquation(const Equation* equation, int keepOne);

    // XOR forms (later_xor.cpp). InvertXOR turns an XOR's polarity keeping
    // its value (LHSpol inverted); 1 when done. BuildXOR replaces a COMB or D
    // sum that splits into X xor Y by the XOR; 1 when synthesized.
    static int InvertXOR(LogicRec* logic);
    int BuildXOR(SignalRec* record, int slot);
    // The register's state is read through .Q, pins included (see
    // PREOPT::MergeRegisterFeedback).
    static void Fix_NodeRegFb(SignalRec* chain);
    // A latch on a device without latches (USE_EXPANDERS 0; KEEP_LATCHES
    // keeps some) becomes combinational logic feeding back its own value
    // (later_latch.cpp); 1 when converted.
    int LatchOutput(SignalRec* record);
    // The model sweep's choice of macrocell model for devices of the 61V8
    // and 75V8 families (later_models.cpp); ApplyModels renames the device.
    void Set61V8Model(SignalRec* record);
    void Set75V8Model(SignalRec* record);
    void ApplyModels();
    int model61 = 0, model75 = 0;
    int fbCount61 = 0, fbCount75 = 0;

    int modelSweep = 0;
    int pinNode = 0;
    std::string label;

private:
    // Warning 16 for every register whose power-up state the minimizer's
    // choice of polarity changed (see postopt.cpp).
    void WarnTurnedPowerUp();
    void ModifyAllSignals();
    void ModifyOneSignal(SignalRec* chain);
    void ModifyRecord(SignalRec* record);
    // -1 when the XOR was expanded, 0 when kept.
    int RemoveXORLater(SignalRec* record, LogicRec* logic);
    void SelectBestDT(SignalRec* record, FunctionRec* functions);
    int EquationSumSplit(SignalRec* record);
    void CheckForTREG(SignalRec* record, FunctionRec* functions);
    static void ClearEspressoLRP(SignalRec* record);

    // Product-term splitting (expanders.cpp). In the model sweep every
    // function of the record gets its expanders.
    void ProcessExpanders(SignalRec* record);
    // More terms than the macrocell sums (or the wrong polarity for the
    // slot): every term becomes a literal of an expander node "E_n" and the
    // function the complement of their product.
    void GenerateExpanders(LogicRec* logic, int slot, const char* name);
    // A main function of more terms than MAX_XOR_PT_COUNT, factored into
    // factor nodes "F_n" (FACTOR_EQN). 1 when factored.
    int Factor(SignalRec* record);
    // A control function of several terms on a device without expanders
    // moves into a node (named after the signal and slot, or one that
    // already computes it) and reads that node.
    void FoldEquation(LogicRec* logic, int slot, const char* name);
    // The name and input number of a new sum-split node holding the terms.
    int NewSumSplitNode(Equation* terms);
};

// The counter of the sum-split node names ("S_%d"); it only rises.
extern int SumSplitCounter;
