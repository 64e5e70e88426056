// The product-term allocator of one logic block. A LAB has 16 macrocells
// and 80 product-term slots; macrocell m takes its terms from a window of 16
// slots (PtArray[m]), and the windows of neighbours overlap, so that one
// term in the overlap can serve several macrocells. Slots come in groups of
// four: 4k and 4k+1 are a pair, which a macrocell takes as a whole (both
// terms or one term and a free half), 4k+2 and 4k+3 are single.
//
// The allocator works on product-term identifiers (PTIDs, OutputPTIDs of
// the design preparation): it decides which output goes to which macrocell
// (McellOOB says where one may not go) and which PTID goes into which slot.
//
// Entry points:
// - ProcessPTM (lab): the allocation of the LAB's outputs, with messages;
//   the result stays in the instance (datain, dp, mcellPTIDs, ptidVal).
// - CheckPTM (lab, candidate): a silent trial on the LAB's outputs plus a
//   candidate; 1 when every output and all its terms are placed. The
//   resource test runs it on CheckAllocator.
// - PlaceSignalsInPTM: writes a ProcessPTM result into the design.
// - Swap2SignalPlacements (a, b): exchanges the outputs of two positions
//   when the terms still fit.
#pragma once

#include <utility>
#include <vector>

#include "fitter/counted_list.h"
#include "plamodel/algebra.h"

class SignalRec;
class Equation;

// One output of the LAB.
class OP_DATA {
public:
    virtual ~OP_DATA() = default;

    int Terms() const { return ptids ? ptids->Count() : 0; }

    // The output must sit on a macrocell with a pin: a pin signal, or one
    // whose output enable is neither missing nor constant GND.
    int needsPin = 0;
    // 1 fixed (the signal has a position), -1 placed by the allocator, 0 not.
    int placed = 0;
    int assigned = 0;     // has a macrocell
    int ptidsPlaced = 0;  // every PTID has a slot of the macrocell's window
    int mcell = -1;
    int outputNo = 0;
    const CountedList* ptids = nullptr;  // the output's OutputPTIDs entry, shared
    SignalRec* outputRec = nullptr;      // the signal's chain
    Equation* oeEquation = nullptr;      // a non-constant output enable, else null
};

class PT_ALLOCATE : public ALGEBRA {
public:
    static constexpr int Macrocells = 16;
    static constexpr int Slots = 80;
    static constexpr int WindowSize = 16;
    // The most distinct PTIDs a LAB can hold, and the most a record set may
    // bring before the set is refused outright.
    static constexpr int MaxLabPTIDs = 80;
    static constexpr int MaxSetPTIDs = 160;

    PT_ALLOCATE();
    ~PT_ALLOCATE() override = default;
    PT_ALLOCATE(const PT_ALLOCATE&) = delete;
    PT_ALLOCATE& operator=(const PT_ALLOCATE&) = delete;

    // ------------------------------------------------ entry points
    // PlaceSignalsInPTM, Swap2SignalPlacements and the two Fit... merges are
    // with the compaction, in fitter/pt_compact.cpp.
    void ProcessPTM(int labNumber);
    int CheckPTM(int labNumber, SignalRec* candidate);
    void PlaceSignalsInPTM();
    int Swap2SignalPlacements(int positionA, int positionB);
    // 1 when record r may not go to macrocell m.
    int McellOOB(int m, int r) const;
    // The macrocell index of a position of the LAB; -1 (internal error) when
    // it is none of its macrocells.
    int GetMcellNo(int position) const;
    // The window test: the PTIDs of record r, of the neighbour macrocell's
    // output and those already in the slots from the lower to the higher
    // window fit the slots (neighbour -1: m's window alone).
    int WindowFits(int m, int r, int neighbour) const;
    // Merging a buried output with the input signal fixed at a position.
    int FitBuriedToFixedInput(int position, SignalRec* output);
    int FitInputToFixedNode(int position, SignalRec* input);

    // ------------------------------------------------ reports
    // fitter/pt_report.cpp.
    // The map of the 80 slots, one row per macrocell, and the LAB's totals.
    void ShowMap();
    // Debug dumps, written only at a nonzero trace level.
    void DbgShowDATAIN() const;
    void DbgShowCOMMON(const CountedList& common) const;
    void DbgShowPTDATA() const;
    void DbgShowMcellPTIDs() const;
    void DbgShowPTIDArray() const;

    // ------------------------------------------------ the result
    int lab = 0;
    int totalPT = 0;
    CountedList labPTIDs;
    int ptidVal[Slots];
    std::vector<OP_DATA> datain;
    int datainct = 0;
    CountedList mcellPTIDs[Macrocells];
    int dp[Macrocells];  // record on each macrocell, -1 empty
    CountedList pinlessMcells;

    // ------------------------------------------------ steps
    // Records of the LAB's outputs (the candidate first); false when the LAB
    // holds more than 80 distinct PTIDs (error 83) or a record is wrong.
    bool SetupDatain(SignalRec* candidate);
    void SetupDataRecord(SignalRec* chain);
    void SetupUserFixedMcells();
    void SetupFixedMcells();
    void SpecialCaseStartup();
    void PlaceByAffinity();
    int CalculatePositionWeight(int m, int r, int neighbour) const;
    void ImprovePlacement();
    int CalculateSwopGain(int a, int b);
    int SwopMcell(int a, int b);
    int CalculateMcellWeight(int m) const;
    void AssignPTID(int state);
    int AssignMcellPTID(int m);
    int ReAssignPTID();
    int PlaceMcellPTID(int m);
    void FindMcellCommonForward(int m);
    void RemoveAlreadyPlacedPTID(int m);
    int PlaceMcellPT(int m);
    void PlaceMcellDoublePT(int m, int k, int minReach, int keep);
    void PlaceMcellSinglePT(int m, int k, int minReach);
    void RipoutMcellForward(int n);
    void AssignMCELL(int r, int m);
    void ClearMCELL(int r, int m);

    // Compaction and last-resort moves (fitter/pt_compact.cpp).
    void CompactPTID();
    void CompactAlgorithm2();
    void CompactAlgorithm3();
    void CompactAlgorithm4();
    void CompactAlgorithm5();
    void CompactAlgorithm6();
    int CompactMCELL();
    int ShuffleUpMCELL(int first, int last);
    int ShuffleDownMCELL(int m, int last);
    void ResetZeroBonded();
    int LastGaspSwop(int r, int mode);
    void FillFirstMcell();
    void FillLastMcell();
    void FreeUpPin(int r);

    // ------------------------------------------------ queries on the slots
    int Slot(int m, int position) const;  // window position 1..16 of macrocell m
    int ShareUp(int m, int position) const;
    int ShareDown(int m, int position) const;
    // The window position of m that holds the partner of the pair slot at
    // position, 0 for a single slot.
    int PartnerPosition(int m, int position) const;
    int FreeSlots(int m) const;
    bool Occupied(int m) const { return m >= 0 && m < Macrocells && dp[m] >= 0; }
    bool UsesPTID(int m, int ptid) const { return Occupied(m) && mcellPTIDs[m].Contains(ptid); }
    // The other macrocells within reach of window position p of m whose
    // PTIDs include the PTID, ascending.
    CountedList SlotUsers(int m, int position, int ptid) const;
    // Every PTID of m has a slot of its window that m can take: a single
    // slot, or a pair whose other half is free or holds a PTID of m.
    bool Servable(int m) const;

private:
    struct Snapshot {
        std::vector<int> ptidVal;
        std::vector<CountedList> mcellPTIDs;
        std::vector<int> dp;
        std::vector<OP_DATA> records;
        CountedList occupied;
    };
    void Reset(int labNumber);
    // Forgets the slots and the search's state, not the macrocells' terms.
    void ClearSlots();
    bool Allocate(SignalRec* candidate, bool messages);
    void MainLoop(bool messages);
    // The rows again from the macrocells alone, when every output is placed;
    // where that fails and asFixed is set, as a read-back lays them out.
    void LayOutRowsFromMacrocells(bool asFixed);
    void LayOutRowsAsFixed();
    void Finish();
    Snapshot Save() const;
    void Restore(const Snapshot& s);
    void EmptyMacrocell(int m);
    // Exchanges what two macrocells hold: records, PTID lists, occupancy.
    void SwapContents(int x, int y);
    void MarkTerms(int m, int placed);
    int TermsPlaced(int m) const;
    Equation* OEBank(int i) const;
    int Position(int m) const;
    // Moves or frees slots unless a macrocell whose terms are placed would
    // lose a PTID it takes from them; true when done.
    bool MoveSlot(int from, int to);
    bool FreeSlot(int slot);
    // Sets several slots at once (slot, new PTID or -1).
    bool ApplyChange(const std::vector<std::pair<int, int>>& changes);
    bool SlotChangeKeepsServed(const std::vector<int>& slots);
    void ReplaceRippedOut(int skip, bool stopAtFailure, bool* failed);
    void MarkAllocatorPlaced();
    void Progress(const char* mark);

    bool messages_ = true;
    bool recordRefused_ = false;  // a 17th record or one without PTIDs
    int marks_ = 0;
    CountedList occupied_;
    CountedList common_[4], savedCommon_[4];
    int savedPtidVal_[Slots];
    int weightCache_[Macrocells];
    CountedList rippedOut_;
};
