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

#include <functional>
#include <string>
#include <vector>

#include "fitter/counted_list.h"
#include "plamodel/algebra.h"
#include "plamodel/read_file.h"
#include "plamodel/records.h"

class STR_LIST;
class Equation;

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
// Expander multiplexers (EXPANDER_MUX_COUNT above 0): per position the
// multiplexer its EXPMUX names (after ExpMuxBase), per multiplexer the
// position that uses it in true and in inverted form.
extern std::vector<int> ExpMuxOfPin, ExpMuxPositive, ExpMuxNegative;
extern int ExpMuxBase;
// The label of the signal under check, as the messages name it: "name[pin]"
// for a placed signal, "name" for a floating one, with the function's slot
// word between ("name.C[pin]") inside a function list.
extern std::string SignalLabel;
// One term of the constant 1: the tie-off value. Made by the first DRC.
extern Equation* VccEquation;
// CombOP&RegFB: per pin the chain of the registered node paired with the
// pin's combinatorial output (null for none). A floating pin signal holds
// its pair in its FloatRec's work value, an index into CombRegFloatPairs
// (0 for none); CombRegPairOf reads it. The paired chains are held here.
extern std::vector<SignalRec*> CombRegPairs;
extern std::vector<SignalRec*> CombRegFloatPairs;
SignalRec* CombRegPairOf(const FloatRec* floating);
// The pins that hold a reservation of GROUP RESERVE_PINS.
extern CountedList ReservationPins;

// The data file's name.
extern const char* const RulesFileName;  // "k82x.drc"

// Releases every table (a fresh run in one process: tests).
void ResetRulesTables();

// The positions that hold a macrocell (LOGICPT above 0) in the device's
// section, read ahead of the rule check and without a word: empty where the
// file, the section or its table cannot be read, which the rule check reads
// again and says.
std::vector<bool> PositionsWithMacrocells();

// The rules checker. Main runs OpenDRC, builds the design records,
// ProcessPinReserve, merges the device's pin/node pairs, StartDRC and, in
// every case, CloseDRC.
//
// The placement engine (a class derived from DRC) evaluates one position's
// rule again for a trial signal: with the rules file open (ReadFile::Open of
// ReadFile::FindDataPath(RulesFileName) + RulesFileName) it returns the
// reader to RulePositions[n], sets chain, position and errorMark, calls
// DRC_SIGNAL until it returns 1 (each call with chain = PinNodeSRP[n]), then
// sets record = PinNodeSRP[n] and calls DRC_SIGNAL_VERIFY. Everything a rule
// takes (InputFeedback, PtOwner, BankEquations, the expander tables) is in
// the global tables above, for the trial to snapshot and roll back.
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
    // Reads the statement list of the section: the device tables, the
    // conversions that IREG and CombOP&RegFB start, and every rule evaluated.
    void StartDRC();
    // Closes the rules file, runs the final checks and ends the report section.
    void CloseDRC();

    // ------------------------------------------------ the rule interpreter
    // fitter/rule_interpreter.cpp, with the rules below, BracketWords,
    // OutOfPlace, SetSignalLabel, PlaceFloatingInput, FloatHeads,
    // StillFloating and FixSignalAt.
    // One clause of the rule body at the reader for the signal whose chain
    // is in chain (position: its pin or node, 0 for a floating one); 0 when
    // "&&" ended the clause (another follows), 1 otherwise.
    int DRC_SIGNAL();
    // After the last clause: every record of the chain in record that is in
    // use must have been accepted (error 42); then a floating input that a
    // PIN [ ... : FIX ] attribute chose is placed when no error was raised.
    void DRC_SIGNAL_VERIFY();
    // The polarity test of the current slot (polarity: 0 low, 1 high, 2 any).
    void CheckPolarity(int pol);

    // ------------------------------------------------ whole-design checks
    // fitter/design_checks.cpp, with the final checks below and
    // ConvertInputRegister.
    // A reservation signal on every pin of GROUP RESERVE_PINS.
    void ProcessPinReserve();
    // After IREG: the input registers of placed pins outside IregPins become
    // buried D registers.
    void RemoveInvalidFixedIREG();
    // Converts the input register whose .QI entry is input qi into a
    // buried D register node.
    void GenerateDFF(int qi);
    // After CombOP&RegFB: combinatorial pin outputs paired with registered nodes.
    void FindEquationPairs();
    SignalRec* FindRegEquationPair(SignalRec* output, LogicRec* comb);
    // Clocking and combinatorial outputs, at the close.
    void DRC_FinalCheck();
    // The clock input of the chain's input register (CI, LE, LH) and of its
    // output register (C, LE, LH); 0 for none. Each adds its literal to
    // ClockLiterals.
    int GetIregClockInput(SignalRec* chain);
    int GetOutputClockInput(SignalRec* chain);
    // 1 when the named node's equation is an expander (one product term,
    // active-low output used only as a plain input). A node without an input
    // entry is dropped (warning 6).
    int IsExpanderEquation(const char* name, Equation* equation);

    // The statements PT and EXPANDER_MUX_COUNT.
    void DRC_DefinePT();
    void DRC_InitializeExpanders();

    std::string word;     // the current word of the rules file; empty at its end
    std::string fixName;  // the floating input a FIX option will place, or empty
    int fixPin = 0;
    int drcMessageMark = 0;
    bool rulesRead = false;     // StartDRC has read the statement list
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

private:
    // Reading the rules file.
    bool NextWord();
    // The words of an attribute's bracket "[ ... ]", without the brackets;
    // the reader stops after "]".
    std::vector<std::string> BracketWords(const char* routine);
    void OutOfPlace(const std::string& what, const char* routine);
    // A device-table statement; false for a keyword that is none.
    bool ReadTable(const std::string& keyword);
    void ReadRule(const std::string& keyword);
    void IgnoreUnusedInputs();

    // The rules (fitter/rule_interpreter.cpp).
    void DRC_FIXED();
    void DRC_FLOAT();
    int DRC_INPUT(int kind);
    int DRC_OUTPUT(int kind);
    int DRC_WIRE();
    int DRC_GROUPLAB();
    int DRC_FUNCTION();
    void DRC_LOGIC();
    void DRC_FUNCTION_VERIFY();
    int ClauseEnd() const { return word == "&&" ? 0 : 1; }
    // SignalLabel for record's signal; slotWord names the function ("" none).
    void SetSignalLabel(const std::string& slotWord);

    // The logic attributes (fitter/logic_attributes.cpp, with
    // AppendInputEntry, DropLogicRec and ReplaceEquation).
    // The options after a list ("[ list : option : ... ]"): a polarity (-1
    // when none), VCC and one more word.
    struct Options {
        int polarity = -1;
        bool vcc = false, other = false;
    };
    Options ReadOptions(const std::vector<std::string>& words, const char* other, const char* routine,
                        const char* optionRoutine);
    // The items of FB and IP, one separator word between them: the kinds
    // (IP: the last of Q and PIN), SHARE n and USE n.
    struct PathItems {
        int mask = 0;
        int kind = 0;
        int share = 0, use = 0;
    };
    PathItems ReadPathItems(const std::vector<std::string>& words, bool feedback, const char* routine);
    void DRC_PIN();
    void DRC_PT();
    void DRC_XOR();
    void DRC_BANK();
    void DRC_FB();
    void DRC_IP();
    void DRC_DEFAULT();
    void DRC_EN_PIN();
    void DRC_Set_Register(int kind, int preset, int reset, int clock);
    void DRC_EXPMUX(int forSlot);
    void DRC_USEDBY();
    void DRC_SWITCH();
    void DRC_EXPANDER();
    void Shift_Chain(int pin);
    // SetFeedback on InputFeedback[input] (made when missing); 0 refused.
    int SetFeedbackOn(int input, int kind, int signalNumber);
    // Takes the product terms of position for the current signal (PT, XOR).
    bool TakeProductTerms();
    // Moves a floating input onto a free pin: its chain to PinNodeSRP, its
    // Signal to PinNodeList. False when it does not float or the pin is taken.
    bool PlaceFloatingInput(const std::string& name, int pin);

    // The final checks (fitter/design_checks.cpp).
    int ClockInput(SignalRec* r, const int (&slots)[3]);
    void DRC_CheckClocking();
    void DRC_CheckCombinatorialOp();
};

// The chains of the float list in order, for walks during which signals
// leave it; StillFloating gives a chain's FloatRec while it is there.
std::vector<SignalRec*> FloatHeads();
FloatRec* StillFloating(const SignalRec* head);
// The same walk through an index of the float list: visit(f) for each chain
// of the list, in order, while it is still there (f its first FloatRec). A
// visit may take chains off the list through the float functions, not by
// relinking it.
void ForEachStillFloating(const std::function<void(FloatRec*)>& visit);
// A new input entry at the end of ILBList (its use mark in ILBUse as
// given); returns its number.
int AppendInputEntry(const char* name, int polarity, int type, char useMark);
// Moves a signal without a fixed position onto pin or node `position`: its
// Signal from the float pin or node list into PinNodeList (a new one when
// neither has it), its chain into PinNodeSRP, out of the float list when it
// is there. False when the position is taken or outside the device.
bool FixSignalAt(SignalRec* chain, int position);
// Converts the input register whose .QI entry is input qi into a D register
// on a new node, the pin keeping a plain input (information 35); false with
// an internal error when the signal has no input register.
bool ConvertInputRegister(int qi);
// Removes a function from a record: equations that OBEquations holds stay
// with it, others are deleted.
void DropLogicRec(FunctionRec* functions, int slot);
// A LogicRec's equation replaced: an OBEquations entry that held the old one
// holds the new one; the old one is deleted.
void ReplaceEquation(Equation*& held, Equation* replacement);
