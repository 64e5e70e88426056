// Preset/reset rules and wire merging shared by the optimizer passes (the
// class APAR: the first pass, PREOPT, derives from it, and the later pass,
// POSTOPT, through SOFTCELL). It holds exchanging presets and resets and
// turning a register, the -abel4 preset/reset inversion, merging a pin or
// node with the floating node it only wires, the XOR rewrites (expanding an
// XOR, inverting one cheaply, and the Tbar form of a T register), all in
// apar.cpp; and the later passes' preset/reset work (the registers whose
// polarity no longer matches their preset and reset, banked preset/reset),
// in banked.cpp.
#pragma once

#include <string>
#include <vector>

#include "plamodel/algebra.h"

class SignalRec;
class FunctionRec;
class LogicRec;

class APAR : public ALGEBRA {
public:
    APAR() = default;
    ~APAR() override = default;
    APAR(const APAR&) = delete;
    APAR& operator=(const APAR&) = delete;

    // Exchanges the functions of AP and AR, and those of SP and SR.
    static void SwapPresetReset(FunctionRec* functions);
    // Expands the XOR of a function into one equation (information 7 naming
    // label when one is given); nothing under KEEPXOR or without both
    // operands. 1 when expanded. sum: that equation, made already by the
    // caller (taken; deleted when nothing is expanded).
    static int RemoveXOR(LogicRec* logic, const char* label, Equation* sum = nullptr);
    // Inverts the XOR's polarity by complementing an operand whose terms are
    // all single literals (information 26). 1 when done.
    static int SpecialInvertXOR(SignalRec* record, LogicRec* logic);
    // The register of the record now holds the complement of what it held:
    // its next-state logic is rewritten to match (see apar.cpp).
    static void InvertRegisterLogic(FunctionRec* functions);
    // How TurnRegister turns a register. Polarity: the polarity of the main
    // function is inverted (the caller has complemented what has to be, so
    // the name keeps its value and the register holds the complement);
    // State: the name shows the complement of what it showed
    // (InvertRegisterLogic).
    enum class Turn { None, Polarity, State };
    // Reference for TurnRegister: the name's saved polarity, else the
    // effective polarity of its main function before the turn.
    static const int OWN_REFERENCE = -2;
    // One register turned: its polarity (turn), its preset and reset
    // exchanged (exchange), and the polarity they refer to saved (GROUP
    // SAVE_POL_AH/AL, tools/k82x/README.md): `reference` as it was, turned
    // by each of the two, so that they keep acting as they did. A negative
    // reference other than OWN_REFERENCE saves nothing.
    static void TurnRegister(const char* name, FunctionRec* functions, Turn turn, bool exchange,
                             int reference = OWN_REFERENCE);

    // When the combinational function of the chain's signal S is only a
    // literal of a floating node W, W's logic moves into S and W disappears.
    // noPin: pins keep their own logic. 1 when merged.
    int Fix_PinNodeWire(SignalRec* chain, int noPin);
    // Banked devices with T registers and XOR gates: the Tbar form of a T
    // register that has a preset or reset.
    void MakeTBAR(SignalRec* chain);
    // -abel4 with the polarity applied after the register: presets and resets
    // follow an output that was declared with the other polarity.
    void InvertPresetResetOp(SignalRec* chain);

    // Banked preset/reset, down to DefaultGND_on_APAR, is defined in
    // optimizer/banked.cpp; it is the later passes' share of this class.
    //
    // Banked preset/reset (devices with "Block_PST_RST"): groups the
    // registers by their preset/reset pair and, when the design needs more
    // than one block, merges two groups whose pairs are each other's
    // exchange by inverting the second group's registers. flag 0: only in
    // passes 1 and 2; flag 2: once more after the D/T choice, on devices
    // whose polarity acts after the register. Returns 0.
    int ProcessBankedPresetReset(int flag);
    // The register of the record holds the complement from now on (preset
    // and reset exchanged, the name marked inverted).
    void InvertGlobalTermMember(SignalRec* record);
    // The framed notice naming the registers whose inverted form was taken
    // for the preset/reset terms although it has more terms than a
    // macrocell sums (SIMPLE_SUM_SPLIT, under SWOP_PST_RST).
    void ComplementSSmsg();
    int polarityLost = 0;
    std::vector<std::string> polarityLostNames;
    // Every register whose polarity no longer matches the polarity its
    // preset and reset refer to gets them exchanged (see banked.cpp). flag
    // 0: only in passes 1 and 2; nothing on a PROM_Device.
    void ProcessPresetReset(int flag);
    void CompensateForOutputPolarity(SignalRec* chain);
    // Banked devices: a register without preset (SP under PST_RST=SPAR, else
    // AP) or reset AR gets the constant 0 there; under COMMAND
    // ForceGND_APAR_DC a constant-0 pair becomes a don't-care (APAR=DC).
    static void DefaultGND_on_APAR(SignalRec* record);

    // The pass number of this run (wire merging swaps presets differently in
    // the first pass of the -abel4 dialect).
    int passNumber = 1;
};
