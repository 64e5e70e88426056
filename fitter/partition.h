// The partitioner: divides the floating signals among the logic blocks so
// that every LAB stays within its limits (BLK_DATA::LAB_OutOfBounds decides
// each move) and the LABs need as few interconnect inputs as possible.
// Constructive passes seed the empty LABs and assign outputs by weight;
// repair passes collapse interconnect and swap signals between LABs while
// outputs stay unplaced. DivideFloatLogic runs them in order.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "fitter/blk_data.h"
#include "fitter/counted_list.h"

// The side lists into which passes move signals out of the float list.
extern FloatRec* InputRegisterSignals;  // input registers without an output
extern FloatRec* CombinatorialOutputs;
extern FloatRec* DisjointOutputs;
extern FloatRec* NodeSignals;
extern FloatRec* SpecialClockOutputs;

// One candidate of a pass.
class PartnRec {
public:
    virtual ~PartnRec() = default;
    SignalRec* signal = nullptr;
    int productTerms = 0;
    CountedList seed;
    std::vector<int> common;  // element 0 the LAB count, 1..n per LAB
    CountedList newInputs;
    int weight = 0;
    PartnRec* next = nullptr;
};

class PARTITION : public BLK_DATA {
public:
    PARTITION();
    ~PARTITION() override;

    // ------------------------------------------------ constructive passes
    void ExtractIREG();
    void ExtractCOMB();
    void ExtractDISJOINT();
    void ExtractNODE();
    void SeedEmptyLABs();
    void AssignFloatEqnsToLABs(int keepConstants, int report);
    void AssignFloatEqnsToLABs_2(int keepConstants, int report);
    void AssignDisjointEqns(int pinsOnly);
    void AssignFloatInputsToLABs();
    void PrefitSpecialClocks();

    void FormOutputList();
    void FormInputList();
    void GenerateOutputSeeds();
    static int IsInputAssignedToAnyLAB(int input);
    void CalculateUnionWithLABs();
    void ExamineOutputs();
    CountedList CalculateWeights_EmptyLAB();
    void CalculateWeights_MatchLAB();
    void CalculateWeights_NewIp();
    PartnRec* ExtractHighestWeight();
    void ProcessSpecialClock(int clock);
    int ExtractCLK(int clock);

    // ------------------------------------------------ repair passes
    // fitter/partition_repair.cpp, with the private moves, swaps and marks.
    int GlobalInterconnectCost(int a, int b);
    int UpdateGlobalInterconnectList();
    int ProcessInterconnectCollapse(int input, int costToBeat);
    void CollapseInterconnect();
    void ReduceBySwoppingSignals();
    // The first-improvement exchange of outputs between LABs that lowers
    // the total interconnect demand (the partitioner's swap pass and the
    // LAB fitter's fourth placement pass).
    void SwapSweeps();
    // With level 0 the total interconnect demand; otherwise the squared
    // spread of the LABs' demands around their (integer) mean.
    int LevelInterconnectCost(int level, int a, int b);
    // The best-improvement exchange of outputs between LABs, repeated while
    // the level cost falls (the LAB fitter's second placement pass).
    void LevelSweeps(int level);
    void CompactMCELLs();
    void CompactMCELLsBySwopping();
    int ReduceExternalsRequireOnFloatList();
    void ReduceInterconnectinLabsWithFreeMCELLsBySwopping();

    // ------------------------------------------------ the driver
    // fitter/partition_driver.cpp, with AssignDisjointAndNodes.
    // 0 when partitioning ran, -1 when preplaced contents or a design-wide
    // capacity check failed.
    int DivideFloatLogic();
    int EnsureSolutionForPTM();
    int HeavyRouting(int threshold);
    int SwitchLabsForNODEandPIN();
    void LookForABetterWay(int outputsOnly);
    void CompactAPARGroups();
    void CompactAPAR_LABs(const CountedList& group);

    PartnRec* candidates = nullptr;
    int candidateCount = 0;
    CountedList globalInterconnect;
    CountedList collapseLabs;
    CountedList collapseCosts;

private:
    void DeleteCandidates();
    // The two output passes: by the match weight, or by the new-input weight.
    void AssignOutputs(int keepConstants, int report, bool byNewInputs);
    // The LABs from the highest common count with the candidate down.
    static CountedList ByCommonCountDown(const PartnRec* p);
    // The disjoint outputs split off and assigned, with the node outputs
    // first on a device with buried macrocells.
    void AssignDisjointAndNodes(int buried);
    // Offers the candidate's signal to the LABs in the given order; true
    // when one took it.
    bool OfferToLabs(SignalRec* chain, const CountedList& labs);
    // Moves output o from LAB a to LAB b.
    static void MoveOutput(int o, int a, int b);
    static void SwapOutputs(int o, int a, int p, int b);
    // Each output o of a (in LAB la) is swapped with the outputs p of b (in
    // LAB lb) in turn until accept holds; an accepted pair leaves both lists
    // and calls accepted, a refused one is swapped back.
    void SwapEach(CountedList& a, int la, CountedList& b, int lb, const std::function<bool()>& accept,
                  const std::function<void()>& accepted);
    void Mark(const char* mark, int& counter, bool testFirst = false);
    void EndTimed(const std::string& start);
    int marks_ = 0;
};

// The floating signals with an output record: 1 when there is one; with
// report set error 73 for each, and 0.
int UnplacedOutputs(int report);
int UnplacedInputs(int report);
int CountOfUnplacedOutputs();
// Resource test of a LAB, silent, stopping at the first failure.
int LabFails(int lab, SignalRec* chain = nullptr);
// The passes' test of a change: the LAB passes its resource test and its new
// state meets the pass's own condition (read after the counts, which bring
// the LAB's lists up to date). The product-term trial, by far the costliest
// part and without effect on what the passes read, runs last, only when the
// rest holds. With TermTrialFirst set it runs in the resource test's place
// before the condition, as the passes are written: test tools compare the
// two.
bool LabHolds(int lab, const std::function<bool()>& condition);
extern bool TermTrialFirst;
// The movable outputs of a LAB (not locked), at most 16.
CountedList MovableOutputs(int lab);
// Releases the side lists (tests, a new run).
void ResetPartitionLists();
// A newly allocated name for reports of the record's signal, or of the
// signal at pin/node `number` when the record is null: nodes and signals
// that are no pins in parentheses, a pin merged with a node as
// "(node)pin". Null when there is no signal.
char* GetReportFileSignalName(SignalRec* record, int number);
// The NODE_IO entry that stands beside `number` in the FB2_IO list of its
// LAB; 0 with an internal error when no LAB lists it.
int GetAssociatedNode_IO(int number);
