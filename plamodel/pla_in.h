// The PLA reader of eqtune and devplace: reads one or more PLA files (the
// "#$", "#VNT" and "#MINC" header dialects, with the -abel4, -cupl and -orcad
// flavours) into the design-wide tables of design_tables.h, the COMMAND texts,
// the GROUP requests and the header texts below; after the last file it
// rewrites the lists into the form the later stages expect (ClosePLA) and
// writes the header summary and the equation report.
//
// Calling order: construct; for each input file (while no error is counted)
// set CurrentInputFile, OpenPLA, ReadPLA; then ClosePLA once.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "plamodel/algebra.h"

class Signal;
class STR_LIST;
class LinkedSignalList;
class IndexedSignalList;

// ------------------------------------------------------------ logic types
// Types 34..38 occur only while reading.
enum {
    LT_PIN = 1,
    LT_Q = 2,
    LT_QI = 3,
    LT_CMB = 4,
    LT_COMB = 5,
    LT_D = 6,
    LT_T = 7,
    LT_J = 8,
    LT_K = 9,
    LT_R = 10,
    LT_S = 11,
    LT_TBAR = 12,
    LT_AP = 13,
    LT_AR = 14,
    LT_SP = 15,
    LT_SR = 16,
    LT_API = 17,
    LT_ARI = 18,
    LT_SPI = 19,
    LT_SRI = 20,
    LT_CI = 21,
    LT_C = 22,
    LT_LE = 23,
    LT_LH = 24,
    LT_OE = 25,
    LT_ES = 26,
    LT_X1 = 27,
    LT_X2 = 28,
    LT_DX1 = 29,
    LT_DX2 = 30,
    LT_TX1 = 31,
    LT_TX2 = 32,
    LT_RETIRED = 33,
    LT_ABEL_FB = 34,
    LT_ABEL_REG = 35,
    LT_ABEL_REG_X1 = 36,
    LT_ABEL_REG_X2 = 37,
    LT_DI = 38
};

// The suffix of a logic type as the reports print it ("" for 1 and 5,
// "*ERROR*" for 0, 33 and anything unknown).
const char* LogicTypeSuffix(int type);

// ------------------------------------------------------------ design globals
// Input dialect (set by the driver): 0 none, 1 -abel4, 3 -cupl, 4 -orcad.
enum { DIALECT_NONE = 0, DIALECT_ABEL4 = 1, DIALECT_CUPL = 3, DIALECT_ORCAD = 4 };
extern int InputDialect;
// eqtune's -float: every signal floats.
extern int FloatAll;
// The highest pin and node numbers placed by the PIN and NODE lists.
extern int MaxPinUsed;
extern int MaxNodeUsed;
// The names that the NODE list fixes at a pin's number, with the number:
// each stands on that pin's macrocell as its pin, where the pin has one.
extern std::vector<std::pair<std::string, int>> NodesAtPins;
// The COMMAND texts, slots 0..CommandCount-1 (an empty text is no entry).
// COMMAND lines of the file stop at CommandLimit(); texts the programs add
// themselves (MERGE_PinNode and the like) are stored beyond it.
extern std::vector<std::string> CommandTable;
extern int CommandCount;
int CommandLimit();  // 2000 in eqtune, 1000 in devplace
// Adds a text unless an equal one (case ignored) is there. With
// fromCommandLine set the table limit applies (error 5). 1 when added.
int AddCommandText(const std::string& text, bool fromCommandLine);
// Puts a COMMAND text on the line reader (the caller saves and restores its
// line) and reads its first four words; false when it has fewer.
bool ReadCommandWords(const std::string& text, std::string (&words)[4]);
// Header texts: the first value given wins.
extern std::string DesignDate, DesignTitle, DesignTool, DesignModule;
extern std::string JedecFileName, ReportFileName, HexFileName;
// ".type" (default "f") and ".phase" (empty: none given).
extern std::string PlaType, PhaseText;
// The input files (made by the driver) and the pin/node pairs of input
// registers collected from "IREG_PinNode" COMMAND texts (pin, node, ...).
extern STR_LIST* InputFiles;
extern STR_LIST* IregPinNodePairs;
// -abel4: outputs declared active low, and outputs with D registers.
extern STR_LIST* Abel4LowNames;
extern STR_LIST* Abel4DRegNames;
// The program banner shown at the head of each report section; each
// program's main sets it.
extern std::string ProgramBanner;
// The settings and header texts above, the device (design_tables.h) and
// SWAP_APAR_ON_AL as a program starts: no device or package, the pin count's
// start value 9999, no dialect, type "f". For processes that read many
// designs (tests, fuzz targets).
void ResetDesignSettings();

// ------------------------------------------------------------ services
// The node paired with the pin in IregPinNodePairs, else pin + "_QI".
std::string GetIregNodeName(const char* pin);
int InvertPolarity(int p);
// Grows ILBList by n empty slots and ILBUse by n '-' (nothing for n <= 0).
void IncreaseSizeofILB(int n);
// The name's Signal in PinNodeList, else FloatPinList, else FloatNodeList.
Signal* GetPinNodeSignalPtr(const char* name);
// Its polarity from the same lists; 1 when in none.
int GetPinNodePolarity(const char* name);
// Whether FloatPinList or FloatNodeList holds the Signal itself (a placement
// read back leaves a floating Signal in its list and puts it on a slot too).
bool FloatListHolds(const Signal* signal);
// Empties slot n of PinNodeList and frees its Signal, unless a floating list
// holds it: that Signal belongs to the list and floats again. True when freed.
bool ReleasePinNodeSlot(int n);
// 0 for null, a floating node, a VIRTUAL name or a number above PinCount;
// the pin number of a fixed pin; -1 for a floating pin or an unknown name.
int isPIN(const char* name);
// The Signal's cached pin state, 1 a pin, 2 not a pin (asked once).
int isPIN(Signal* signal);
// 0 when ILBUse marks the input slot '-' or '?', else 1.
int IsInputUsed(int slot);
// devplace: a floating node whose output enable can be 1 becomes a floating
// pin (information 48): it drives a pin, which the listing and the JEDEC
// notes then name, as eqtune's first pass does for its own output. Runs
// before ForceCombNodeFb, so its plain inputs read the pin as a pin's do.
// A node with such an enable fixed at the number of a pin with a macrocell
// (set in what macrocells() gives, asked only for such a node) is that pin
// already: information 48 says so too. At a pin without one it cannot be a
// pin, which the rule check refuses.
void RaiseEnabledNodes(const std::function<std::vector<bool>()>& macrocells);
// devplace: plain inputs of names that are no pin but have a combinational
// output become combinational feedback (".CMB").
void ForceCombNodeFb();

class PLA_IN : public ALGEBRA {
public:
    PLA_IN();
    ~PLA_IN() override;
    PLA_IN(const PLA_IN&) = delete;
    PLA_IN& operator=(const PLA_IN&) = delete;

    // Opens CurrentInputFile; with echo set the report section is opened and
    // every line read is copied into the report.
    void OpenPLA(int echo);
    // Reads the open file to its end, closes it and checks it. Returns 0.
    int ReadPLA();
    // ClosePLA, the two reports, the placement file and the fix-ups below
    // are in plamodel/pla_fixups.cpp, with ForceCombNodeFb.
    //
    // After the last file: error 4 without data, the section end (flag), the
    // fix-ups and the header summary.
    void ClosePLA(int flag);
    void EquationReport();
    void SummaryReport();
    // devplace under -pin: the PINS list of the placement file is placed;
    // the number of signals placed and feedbacks taken from it.
    int ProcessPinPlacementFile(const std::string& placementFile, bool pinOption);
    // One product term as report text: "NULL", "VCC", "GND" or its literals
    // ("/a* b ..." over the input names with their suffixes), lines of at most
    // 75 characters, continuation lines indented by 8 blanks.
    static void DisplayPT(const int* term);
    // A literal of a term as DisplayPT shows it: "/" for a complement, the
    // input's name and suffix.
    static std::string LiteralText(int literal);

    // eqtune's pass number (the header summary is written in pass 1).
    int passNumber = 1;

    // Fix-ups of ClosePLA, in their order (plamodel/pla_fixups.cpp).
    void ProcessK899();
    void Process_DI();
    void ProcessQDQT();
    void ProcessABEL4();
    void GROUP_Float(int kind);
    void BuildIregPinNodeList();
    void RemoveInvertPIN_NODE();
    void InvertILB(const char* name);
    // The name's output logic shows its complement from now on (its inputs
    // are read inverted by InvertILB): the first found of the combinational
    // output or D (inverted), the X1/X2 or D.X1/D.X2 pair (X1 inverted), T
    // (unchanged), J/K (exchanged), R/S (exchanged, the new set without the
    // old set). Under -abel4 every entry of the pair, and T, is inverted.
    // Returns the slot found, 0 when none.
    int InvertLogicOB(const char* name);

private:
    // The readers of the header sections, from ReadGLOBAL_DATA to
    // CheckFLOAT_PinNode, and GrabTEXT and Grab_PARAMETER are in
    // plamodel/pla_header.cpp.
    bool NextWord(std::string& word);
    bool NextListWord(std::string& word);
    void SkipSection();
    void ReadGLOBAL_DATA();
    void PLA_PinNodeList(bool pins);
    void GroupList(int kind, const std::string& kindWord);
    void VirtualList();
    void BuildPinNodeList();
    void ResolvePinNode(const std::string& entry, bool pin);
    Signal* CheckFIXED_PinNode(IndexedSignalList* list, int number, const std::string& name, int polarity, int type);
    Signal* CheckFLOAT_PinNode(LinkedSignalList* list, const std::string& name, int polarity, int type);
    void ReadPLA_ILB();
    void ReadPLA_OB();
    void ReadPLA_p();
    void ConsistencyChecks();
    bool VerifySignal(const char* name) const;
    void GrabTEXT(std::string& value);
    void Grab_PARAMETER(std::string& value);

    STR_LIST* pinWords_ = nullptr;
    STR_LIST* nodeWords_ = nullptr;
    LinkedSignalList* QDQTList = nullptr;
    int pinLimit_ = 9999;
    std::vector<int> inputMap_;
    std::string inputInvert_;
    std::vector<int> outputMap_;
    std::string outputInvert_;
    bool inputsRead_ = false;
    bool outputsRead_ = false;
    int distinctInputs_ = 0;
    int distinctOutputs_ = 0;
    int messageCount_ = 0;
    std::string pending_;  // a word read ahead and handed back to the main loop
};
