// The set-up of the fitter: the device data of k82x.fit (the logic blocks
// with their pins, macrocells, banks, clocks and interconnect, and a few
// device-wide lists) and the design-wide lookup tables that the later stages
// share. SETUP is the object on which main runs the set-up steps.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "fitter/blk_data.h"
#include "fitter/counted_list.h"

class FloatRec;
class InputReaders;
class STR_LIST;

// ------------------------------------------------------------ from k82x.fit
// The interconnect inputs in order: +n the pin input of pin n, -n the
// feedback of the macrocell at pin or node n (PIM_INPUTS).
extern CountedList PimInputs;
// The node numbers of the interconnect outputs (PIM_OUTPUTS), zero-terminated.
extern std::vector<int> PimOutputs;
// The input-register node of each IregPins entry (IREG_NODES).
extern CountedList IregNodes;
// The product-term window of each macrocell 0..15 (PT_ARRAY): its 16 slot
// numbers and, per slot, how many preceding and following macrocells reach
// it too. Empty until the first PT_ARRAY statement, 16 entries after.
struct PtWindow {
    CountedList use, shareUp, shareDown;
};
extern std::vector<PtWindow> PtArray;
// The nodes the JEDEC file's node note lists (NODE_NO_RANGE), zero-terminated.
extern std::vector<int> NodeNoRange;
// Debug switches of the stages (ShowMapPTALLOC 1, ShowDbgPTALLOC -1, the
// others -1 when given).
extern int PtAllocReport, BanksDebug, RouteDebug, TimingDebug, FailPartitionDebug;
// Some LAB has buried macrocells.
extern int HasBuriedMacrocells;
// -dbg1..-dbg3 (1..3): the partitioner and the block fitter read it.
extern int FitDebugLevel;

// ------------------------------------------------------------ design tables
// Per output number (element 0 unused; empty for none): the input numbers
// its logic uses, the product-term identifiers of its main logic; per input
// number the outputs that use it. Built by the design preparation.
extern std::vector<CountedList> InputsUsedbyOutputs;
extern std::vector<CountedList> OutputPTIDs;
extern std::vector<CountedList> OutputsUsingInputs;
// The highest product-term identifier in use; -1 before there are any.
extern int LastPTID;
// Merged signals, two names per merge: the kept name, then the merged one.
extern STR_LIST* MergedNamePairs;
// The second name of the merged pair whose first name is `name`, else null.
const char* MergedPartner(const char* name);
// The pins and nodes that held a signal when the LABs were initialized.
extern CountedList UsedPinNodes;
// The design's distinct product terms by identifier (PTID) from 0, each an
// owned literal list; UniquePTs.size() is the table's room.
extern std::vector<int*> UniquePTs;
// The floating signals whose main logic is constant, taken out of the float
// list before partitioning.
extern FloatRec* ConstantOutputs;
// The floating signals that USELAB groups moved into logic blocks.
extern int GroupAssignedCount;

extern const char* const FitterFileName;  // "k82x.fit"

class SETUP : public BLK_DATA {
public:
    SETUP();
    ~SETUP() override;
    SETUP(const SETUP&) = delete;
    SETUP& operator=(const SETUP&) = delete;

    // Finds the design's device in k82x.fit, makes the LAB tables anew and
    // reads the section into them and into the device-wide lists.
    void ExtractDeviceInfo();
    // Plain inputs of names that are no pin but have a combinatorial output
    // (or the first operand of its XOR) become internal feedback (.CMB).
    void FixCombNodeFB();
    // Opens the partitioning section of the report.
    void SetPartitionHeader();

    // ------------------------------------------------ design preparation
    // fitter/design_prep.cpp, with RenameInputEverywhere.
    // Clocks and latch enables must each be one input, not an output of the
    // design's own combinatorial or register logic (errors 27, 90).
    void CheckForSynchronousClocks();
    // Folds every floating node whose output is wired straight to a signal
    // (its COMB logic is just that node) into that signal.
    void FixAll_PinNodeWires();
    void Fix_PinNodeWire(SignalRec* chain);
    // Floating nodes whose functions equal those of another signal are
    // replaced by it.
    void RemoveDuplicateNodes();
    // The duplicate's readers read the kept signal; the duplicate leaves the
    // design with its float record (`floating`, the link that holds it).
    template <typename Changed>
    void ReplaceNode(const char* kept, const char* duplicate, InputReaders& readers, Changed changed,
                     FloatRec*& floating);
    // The design-wide lookup tables: per input the outputs using it, per
    // output its inputs (error 24 beyond a LAB's inputs) and its PTIDs.
    void FindOutputsUsingInputs();
    void FindInputsUsedbyOutputs();
    static CountedList FormInputSeed(SignalRec* chain);
    void BuildListPTID();
    // The PTIDs of the chain's main logic; false without main logic.
    static bool ExtractPTID(SignalRec* chain, CountedList& ptids);
    // Floating signals with constant logic move to ConstantOutputs.
    void ExtractGND_VCC();
    void Dbg_ShowSetup();

    // ------------------------------------------------ input registers
    // fitter/input_registers.cpp, with GenerateDFF.
    void FitDBLIREG();
    void PrepIREG();
    // Places the node that registers input i a second time on the companion
    // node of i's pin; the node number, 0 on failure.
    int FixDBLREG(int input, const char* node);
    static int IsDoubleRegister(SignalRec* chain, int input);

    // ------------------------------------------------ logic blocks
    // fitter/lab_init.cpp.
    void InitializeLAB();
    // USELAB groups: mode 0 the whole block, 1 its macrocells 0-7, 2 8-15.
    void AssignGroupSignalsToLAB(int mode);
    // The signals fixed on a LAB's pins and nodes join it; 1 when a LAB is
    // out of bounds then.
    int AssignFixedSignalsToLAB();

    std::string word;  // the file name, then every word read
};

// Reads the statements of the device section the reader stands in.
void ReadDeviceInfo(SETUP* setup);

// The device's (node, pin) pairs: in every LAB the node at position k of its
// NODE_IO list with the pin at position k of its FB2_IO list.
std::vector<std::pair<int, int>> DeviceNodePinPairs();

// Converts the input register of input i into a D register on a new node
// (the pin keeps a plain input), as the rule check does; every LAB's
// derived lists are then stale (fitter/input_registers.cpp).
void GenerateDFF(int input);

// Every literal of input n, in every function of every signal (fixed,
// floating or in a LAB) and in the bank equations, becomes |m| (inverted
// for a negative m).  In fitter/design_prep.cpp.
void RenameInputEverywhere(int n, int m);

class DRC;
// The rule check of a run: the device set-up, the header of k82x.drc, the
// design records, the reservations, the device's pin/node merges and the
// rules, each only while no error has been counted; the close in any case.
void CheckDesignRules(SETUP& setup, DRC& drc);

// Releases the LAB tables and every list of this header (tests).
void ResetFitterTables();
// Hands the chains that only the LABs, ConstantOutputs and the
// partitioner's side lists hold back to the float list, where the design's
// release finds them (tests).
void ReturnSignalsToFloatList();
