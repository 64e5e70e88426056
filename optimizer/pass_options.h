// The device options of the optimizer passes: what the target device can
// build (T registers, XOR gates, input registers, latches, expanders, banked
// preset/reset terms, register feedback), read from the option lines of the
// device's section of pld.opt. Each pass reads them once into the words
// below, which every step of the pass consults. The first pass and a later
// pass know different keyword sets (see ReadFirstPassOptions and
// ReadLaterPassOptions).
#pragma once

#include <functional>
#include <string>
#include <vector>

struct PassOptions {
    // "T_REGISTER" adds bit 2 (the T register); bit 1 (the D register) is
    // always there, so every function starts with the D request.
    int tRegister = 1;
    // "+QFB&PolarityAfterReg" 1, "-QFB&PolarityAfterReg" -1.
    int qfbPolarityAfterReg = 0;
    int activeHighOutputs = 0;
    int minXorPtCount = 0;
    int maxXorPtCount = 9999;
    int useExpanders = 0;
    int useInputRegisters = 0;
    int iregSupportPresetReset = 0;
    int keepLatches = 0;
    // 1 turns LE gates into LH, 0 LH into LE; 2 leaves them.
    int latchTransparentWhen = 2;
    int buildXor = 0;
    int factorEqn = 0;
    int swopPstRst = 0;
    int singleLabClock = 0;
    int zeroAparOnIreg = 0;
    int pstRstSpar = 0;
    // "Block_PST_RST": B1 (banked processing on), B2 (registers per block),
    // B3 (pins per block).
    int blockPstRst[3] = {0, 0, 0};
    int simpleSumSplit = 0;
    int useFeedbackRegisters = 0;
    // Counted integer lists; empty vectors stand for "not given".
    std::vector<int> regWithoutQfb;
    bool hasRegWithoutQfb = false;
    std::vector<int> oregIreg;
    bool hasOregIreg = false;
    int softNoCombinatorial = 0;
    int noPinNodeWire = 0;
    int promDevice = 0;
    int internalCmbFb = 0;
    int asynchClocks = 0;
    // "PACKAGE": a device substitution applied after the final pass.
    std::string packageName, packageDevice;
    // The minimization class a later pass gives to re-split or converted
    // functions ("OUTPUT" of the later-pass reader).
    int outputMode = 4;
};

// The option words of this run; ResetPassOptions restores the defaults (a
// fresh run in one process, for tests).
extern PassOptions Options;
void ResetPassOptions();

// Option steps that the first pass queues for "OUTPUT", "XOR", "AR", "AP",
// "CLK" and "OE" lines: the step kind and the minimization class (5 for a
// value word outside the table).
enum {
    STEP_OUTPUT = 0,
    STEP_XOR,
    STEP_KEEPXOR,
    STEP_DFORCE,
    STEP_TFORCE,
    STEP_DTOPT,
    STEP_AR,
    STEP_AP,
    STEP_OE,
    STEP_CLK
};
using OptionStepSink = std::function<void(int kind, int value)>;

// With pld.opt open and word holding the section's first option mark ("!"):
// reads the option lines of the first pass. An unknown keyword is internal
// error 5 naming "StartOpt"; a class word outside the table is internal
// error 5 naming "ProcessFileCommand" (its step gets the value 5).
void ReadFirstPassOptions(std::string& word, const OptionStepSink& queue);
// The same for a later pass, which passes over the keywords it does not use.
void ReadLaterPassOptions(std::string& word);
