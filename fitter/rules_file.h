// The device rules file k82x.drc: per device its pin and node counts, the
// device tables (position types, product terms per macrocell, clock and
// input-register pins, fit orders, drawing lists, AND-array columns) and the
// rules that say what each pin and node may carry.
//
// DRC reads it in two steps: OpenDRC reads the header of the design's
// device section before the design records are built, StartDRC reads the
// statements of the section. The device tables below are filled as their
// statements are read and stay for the whole run. The rule statements (PIN,
// NODE, FLOAT) are recorded by position and their bodies passed over: the
// rule interpreter evaluates them.
#pragma once

#include <string>
#include <vector>

#include "fitter/counted_list.h"
#include "plamodel/algebra.h"
#include "plamodel/read_file.h"
#include "plamodel/records.h"

class STR_LIST;

// ------------------------------------------------------------ device tables
// The product terms each position's macrocell offers (k82x.fit fills the
// same list; the reading done last wins). Entry k for pin/node k.
extern CountedList LogicPTList;
extern CountedList ReservedList;           // RESERVED
extern CountedList OutputClockPins;        // OUTPUT_CLK
extern CountedList InputClockPins;         // INPUT_CLK
extern int AsynchClocks;                   // ASYNCH_CLK: clocks may come from logic
extern CountedList DedicatedOEPins;        // DEDICATED_OE
extern STR_LIST* DedicatedOEInvalidTypes;  // DEDICATED_OE_INVALID_SIGTYPE (kept only)
extern CountedList DedicatedInitPins;      // DEDICATED_INIT (kept only)
extern CountedList IregPins;               // IREG: pins with an input register
extern CountedList DoubleIregPins;         // IDBLREG
extern CountedList Fb2IoPins;              // FB2_IO
extern CountedList ChainFb;                // CHAIN_FB
extern CountedList PinoutList;             // PINOUT: the package drawing
extern CountedList PlccTop, PlccBottom, PlccLeft, PlccRight;
// CELL: one type word per pin/node number, word k for position k; only the
// first character counts ('C' clock, 'I' input, 'B' I/O macrocell, 'N'
// buried macrocell, ...). Owned.
extern STR_LIST* PinTypeList;
// Fit orders: zero-terminated position lists (empty when not given).
extern std::vector<int> NodeFitOrder, InputFitOrder, OutputFitOrder;
extern int ExpanderMuxCount;   // EXPANDER_MUX_COUNT
extern int ExpanderNodeStart;  // EXPANDER_NODE_START
extern CountedList PromInPins, PromOutPins;
extern int CombRegPairing;  // CombOP&RegFB given
// 1 "+QFB&PolarityAfterReg", 0 "-QFB&PolarityAfterReg", 2
// "XOR&InverterBeforePin", 3 none given.
extern int FeedbackPolarityMode;

// ------------------------------------------------------------ rule tables
// Per pin/node number, where the body of the PIN or NODE rule that names it
// begins; offset 0 while no rule names it (the first line of the file is the
// revision line, never a rule).
extern std::vector<ReadFpos> RulePositions;
// Per AND-array input 0..MaxPinNode + ExpanderMuxCount: which pin or node
// feeds it and how; null when nothing does. Owned.
extern std::vector<FeedbackRec*> InputFeedback;
// Per position (and expander input) the position whose logic uses that
// macrocell's product terms; 0 while free.
extern std::vector<int> PtOwner;
// The signed input numbers used as clocks or latch enables.
extern CountedList ClockLiterals;
// Expander multiplexers (EXPANDER_MUX_COUNT above 0).
extern std::vector<int> ExpMuxOfPin, ExpMuxPositive, ExpMuxNegative;
extern int ExpMuxBase;

// The data file's name.
extern const char* const RulesFileName;  // "k82x.drc"

// Releases every table (a fresh run in one process: tests).
void ResetRulesTables();

class DRC : public SignalRec, public FunctionRec, public LogicRec, public FeedbackRec, public ALGEBRA {
public:
    DRC();
    ~DRC() override;
    DRC(const DRC&) = delete;
    DRC& operator=(const DRC&) = delete;

    // Opens the report section and k82x.drc, finds the design's device and
    // reads its header; 1 on success, 0 when the section is missing (error
    // 30). The reader is left at the first statement.
    int OpenDRC();
    // Reads the statement list of the section.
    void StartDRC();
    // Closes the rules file and ends the report section.
    void CloseDRC();

    // The PT statement: PtColumns and a row text of all '0'.
    void DRC_DefinePT();
    // The EXPANDER_MUX_COUNT statement: the per-input tables made anew.
    void DRC_InitializeExpanders();

    std::string word;  // the current word of the rules file
    const char* fixName = nullptr;
    int fixPin = 0;
    int drcMessageMark = 0;
    std::vector<int> ruleList;  // the number list of the rule being read
    int position = 0;
    SignalRec* chain = nullptr;
    SignalRec* record = nullptr;
    FunctionRec* function = nullptr;
    LogicRec* logic = nullptr;
    int slot = SLOT_COUNT;
    int ptLimit = 0, ptLimit2 = 0;
    int polarity = 1;
    int fbMask = 0;
    int bank = 0;
    std::vector<int> pinList;
    int errorMark = 0;
    // The tie-off value: one term of the constant 1. Owned.
    Equation* VccEquation = nullptr;

private:
    bool NextWord();
    // A device-table statement; false for a keyword that is none.
    bool ReadTable(const std::string& keyword);
    void ReadRule(const std::string& keyword);
    void IgnoreUnusedInputs();
};
