// Logic blocks on our K826: the resource test and what it derives (outputs,
// inputs, banks, clock polarities), and the design statistics with the rows
// of their resource table.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fitter/tests/fitter_fixture.h"
#include "plamodel/algebra.h"

namespace {

// Outputs y1..y3 with OE terms, y5/y6 clocked by both polarities of clk, r1
// and r2 with different presets, r3 without, y4 combinatorial, n1..n17
// nodes of one input, y7 of two.
const char* const kLabDesign =
    "#$ DEVICE K826\n#$ NODE_PINS 4 clk:1 a:2 b:3 c:4\n#$ PINS 5 y1 y2 y3 y5 y6\n"
    "#$ NODES 22 r1 r2 r3 y4 y7 n1 n2 n3 n4 n5 n6 n7 n8 n9 n10 n11 n12 n13 n14 n15 n16 n17\n"
    ".i 3\n.o 6\n.ilb a b c\n.ob y1 y1.oe y2 y2.oe y3 y3.oe\n.p 4\n1-- 101010\n-1- 010000\n--1 000100\n-0- 000001\n.e\n"
    ".i 2\n.o 4\n.ilb a clk\n.ob y5.d y5.c y6.d y6.c\n.p 3\n1- 1010\n-1 0100\n-0 0001\n.e\n"
    ".i 3\n.o 6\n.ilb a b c\n.ob r1.d r1.ap r2.d r2.ap r3.d y4\n.p 3\n1-- 101011\n-1- 010000\n--1 000100\n.e\n"
    ".i 2\n.o 18\n.ilb a b\n.ob n1 n2 n3 n4 n5 n6 n7 n8 n9 n10 n11 n12 n13 n14 n15 n16 n17 y7\n.p 2\n"
    "1- 111111111111111110\n11 000000000000000001\n.e\n";

class LabTest : public FitterTest {
protected:
    void SetUp() override {
        FitterTest::SetUp();
        ReadDesign(kLabDesign);
        // The input lists of the outputs, as the design preparation makes them.
        InputsUsedbyOutputs.assign(static_cast<size_t>(OBCount) + 1, CountedList());
        for (int o = 1; o <= OBCount; ++o) {
            int* inputs = ALGEBRA::GetInputList(OBEquations->GetEquation(o));
            InputsUsedbyOutputs[static_cast<size_t>(o)] = CountedList(inputs);
            delete[] inputs;
        }
    }
    static SignalRec* Chain(const char* name) { return FindFloatRec(name, nullptr); }
    void Add(int lab, std::initializer_list<const char*> names) {
        for (const char* n : names) LabData[static_cast<size_t>(lab)]->AddSignal(Chain(n), 1);
    }
    static BLK_DATA* Lab(int n) { return LabData[static_cast<size_t>(n)]; }
    static int Bit(int code) { return 1 << code; }
};

TEST_F(LabTest, EmptyLabAndTheSixteenOutputsOfALab) {
    EXPECT_EQ(0, Lab(1)->LAB_OutOfBounds(0, nullptr, 0));
    Add(1, {"n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8", "n9", "n10", "n11", "n12", "n13", "n14", "n15", "n16"});
    EXPECT_EQ(0, Lab(1)->LAB_OutOfBounds(0, nullptr, 0));
    EXPECT_EQ(16, Lab(1)->OutputSignals.Count());
    EXPECT_EQ(16, Lab(1)->NodeCt);
    EXPECT_EQ(1, Lab(1)->Seed.Count());
    EXPECT_EQ(Bit(BOUND_OUTPUTS), Lab(1)->LAB_OutOfBounds(0, Chain("n17"), 1));
    // A candidate already among the LAB's outputs adds none.
    EXPECT_EQ(0, Lab(1)->LAB_OutOfBounds(0, Chain("n1"), 1));
}

TEST_F(LabTest, ClockPinUsedInBothPolarities) {
    Add(1, {"y5"});
    EXPECT_EQ(0, Lab(1)->LAB_OutOfBounds(0, nullptr, 0));
    EXPECT_EQ(CLOCK_AH, Lab(1)->clockPolarity[1]);
    EXPECT_EQ(CLOCK_UNUSED, Lab(1)->clockPolarity[2]);
    EXPECT_EQ(Bit(BOUND_CLOCK_POLARITY), Lab(1)->LAB_OutOfBounds(0, Chain("y6"), 0));
    Add(1, {"y6"});
    EXPECT_EQ(Bit(BOUND_CLOCK_POLARITY), Lab(1)->LAB_OutOfBounds(0, nullptr, 0));
    EXPECT_EQ(CLOCK_BOTH, Lab(1)->clockPolarity[1]);
    EXPECT_EQ(-1, BLK_DATA::GetClockPin(Chain("y6"), REC_OUTPUT_EQUATION));
    EXPECT_EQ(1, BLK_DATA::GetClockPin(Chain("y5"), REC_OUTPUT_EQUATION));
}

TEST_F(LabTest, OutputEnableBanks) {
    UseAllOEBanks = 0;
    Add(1, {"y1", "y2"});
    EXPECT_EQ(0, Lab(1)->LAB_OutOfBounds(0, nullptr, 0));
    EXPECT_EQ(2, Lab(1)->unqOEct);
    const BLK_LIMITS* l = LabLimits[1];
    // The two terms, spread over the four entries.
    EXPECT_TRUE(CheckEqualEquations(BankEquations[l->oeBanks[1]], BankEquations[l->oeBanks[3]]));
    EXPECT_TRUE(CheckEqualEquations(BankEquations[l->oeBanks[2]], BankEquations[l->oeBanks[4]]));
    EXPECT_FALSE(CheckEqualEquations(BankEquations[l->oeBanks[1]], BankEquations[l->oeBanks[2]]));
    EXPECT_EQ(Bit(BOUND_OUTPUT_ENABLE), Lab(1)->LAB_OutOfBounds(0, Chain("y3"), 1));
    // A candidate with a term the LAB has fits.
    EXPECT_EQ(0, Lab(1)->LAB_OutOfBounds(0, Chain("y5"), 1));

    // Fixed to macrocells 8-15 while only entries 1 and 2 are usable.
    Add(2, {"y1"});
    Lab(2)->lockedHigh.Append(SignalRec::GetLogicOB(Chain("y1")));
    EXPECT_EQ(Bit(BOUND_OUTPUT_ENABLE), Lab(2)->LAB_OutOfBounds(0, nullptr, 0));
    UseAllOEBanks = 1;
    Lab(2)->infoCurrent = 0;
    EXPECT_EQ(0, Lab(2)->LAB_OutOfBounds(0, nullptr, 0));
    EXPECT_TRUE(BankEquations[LabLimits[2]->oeBanks[3]] != nullptr);
}

TEST_F(LabTest, PresetAndResetBanks) {
    Add(1, {"r1"});
    EXPECT_EQ(0, Lab(1)->LAB_OutOfBounds(0, nullptr, 0));
    const BLK_LIMITS* l = LabLimits[1];
    ASSERT_NE(nullptr, BankEquations[l->apBank]);
    EXPECT_EQ(nullptr, BankEquations[l->arBank]);
    EXPECT_EQ(Bit(BOUND_PRESET_RESET), Lab(1)->LAB_OutOfBounds(0, Chain("r2"), 0));
    // A register without preset meets a LAB whose preset bank is set.
    EXPECT_EQ(Bit(BOUND_PRESET_RESET), Lab(1)->LAB_OutOfBounds(0, Chain("r3"), 0));
    // A combinatorial output takes no part in the test.
    EXPECT_EQ(0, Lab(1)->LAB_OutOfBounds(0, Chain("y4"), 0));
    Add(1, {"r2"});
    EXPECT_EQ(Bit(BOUND_PRESET_RESET), Lab(1)->LAB_OutOfBounds(-1, nullptr, 0));
    EXPECT_NE(std::string::npos,
              Report().find("  Error: Preplaced signals use too many register AP/AR signals in Logic Block A.\n"));
}

// A pass that rebuilt a LAB's lists itself before asking the resource test
// must still hear of the conflict: the test answers from the LAB's state,
// not from whether the lists were stale.
TEST_F(LabTest, BankConflictOfACurrentLab) {
    Add(1, {"r1", "r2"});
    EXPECT_EQ(Bit(BOUND_PRESET_RESET), Lab(1)->UpdateInformationBLK(0));
    EXPECT_EQ(1, Lab(1)->infoCurrent);
    EXPECT_EQ(Bit(BOUND_PRESET_RESET), Lab(1)->UpdateInformationBLK(0));
    EXPECT_EQ(Bit(BOUND_PRESET_RESET), Lab(1)->LAB_OutOfBounds(0, nullptr, 1));
    EXPECT_EQ(Bit(BOUND_PRESET_RESET), Lab(1)->LAB_OutOfBounds(1, nullptr, 1));
    EXPECT_NE(std::string::npos,
              Report().find("Preplaced signals use too many register AP/AR signals in Logic Block A.\n"));
    // Once the register that conflicts leaves, the LAB passes again.
    Lab(1)->RemoveSignal("r2");
    EXPECT_EQ(0, Lab(1)->LAB_OutOfBounds(0, nullptr, 1));
    EXPECT_EQ(0, Lab(1)->UpdateInformationBLK(0));
}

TEST_F(LabTest, PinsAndInterconnectInputsBeyondTheLimits) {
    LabLimits[2]->ioMacrocells = 0;
    Add(2, {"y1"});
    EXPECT_EQ(Bit(BOUND_PINS) | Bit(BOUND_IO_MACROCELLS), Lab(2)->LAB_OutOfBounds(1, nullptr, 0));
    std::string report = Report();
    EXPECT_NE(std::string::npos, report.find("Preplaced signals assigns too many PIN signals to Logic Block B.\n"
                                             "         Found = 1  ,  Maximum = 0\n"));
    EXPECT_NE(std::string::npos,
              report.find("Preplaced PIN signals require too many  I/O macrocells in Logic Block B.\n"));
    EXPECT_EQ(std::string::npos, report.find("  Error:"));

    LabLimits[1]->inputLimit = 1;
    Add(1, {"n1"});
    EXPECT_EQ(0, Lab(1)->LAB_OutOfBounds(0, nullptr, 0));
    EXPECT_EQ(Bit(BOUND_INTERCONNECT), Lab(1)->LAB_OutOfBounds(1, Chain("y7"), 1));
    EXPECT_NE(std::string::npos,
              Report().find("Preplaced signals require too many interconnect signals in Logic Block A.\n"
                            "         Found = 2  ,  Maximum = 1\n"));
}

TEST_F(LabTest, SignalListOperations) {
    Add(1, {"n1", "y7", "n2", "r1"});
    EXPECT_EQ(2, Lab(1)->CalculateInterconnectCost());
    EXPECT_EQ(4, Lab(1)->OutputSignals.Count());
    Lab(1)->LockedSignals.Append(SignalRec::GetLogicOB(Chain("n2")));
    // Every unlocked output of input b leaves, in list order.
    int b = ILBList->FindSignal("b", 0);
    FloatRec* taken = Lab(1)->RemoveSignalList(b);
    std::vector<std::string> names;
    for (FloatRec* f = taken; f; f = f->next) names.push_back(f->head->signal->GetName());
    EXPECT_EQ((std::vector<std::string>{"y7"}), names);
    DeleteFloatList(taken);
    // Combinatorial outputs first, the order kept within both groups.
    FloatRec* saved = FloatList;
    FloatList = Lab(1)->AssignedSignals;
    Lab(1)->PrioritizeFloatList(5);
    names.clear();
    for (FloatRec* f = FloatList; f; f = f->next) names.push_back(f->head->signal->GetName());
    Lab(1)->AssignedSignals = FloatList;
    FloatList = saved;
    EXPECT_EQ((std::vector<std::string>{"n2", "n1", "r1"}), names);
    EXPECT_EQ(Chain("n1"), Lab(1)->RemoveSignal("N1"));
    EXPECT_EQ(nullptr, Lab(1)->RemoveSignal("n1"));
    FloatRec* unplaced = Lab(1)->SetupForLABFIT();
    names.clear();
    for (FloatRec* f = unplaced; f; f = f->next) names.push_back(f->head->signal->GetName());
    EXPECT_EQ((std::vector<std::string>{"r1", "n2"}), names);
    EXPECT_EQ(nullptr, Lab(1)->AssignedSignals);
    DeleteFloatList(unplaced);
}

// ------------------------------------------------------------ statistics

// A registered pin, a pin used as input only, a buried node, an input
// register, and floating logic clocked by a floating input.
const char* const kStatsDesign =
    "#$ DEVICE K826\n#$ NODE_PINS 5 clk:1 a:2 din:3 y:20 z:21\n#$ NODES 4 n1:45 f r q\n#$ PINS 1 g\n"
    ".i 4\n.o 6\n.ilb a clk z g\n.ob y.d y.c n1 f r.d r.c\n.p 5\n1--- 100010\n-1-- 010000\n--1- 001000\n"
    "1-1- 000100\n---1 000001\n.e\n"
    ".i 2\n.o 2\n.ilb din.qi clk\n.ob din.ci q\n.p 2\n-1 10\n1- 01\n.e\n";

std::string Row(const char* format, int required, int available) {
    char text[100];
    std::snprintf(text, sizeof text, format, required, available);
    return std::string(10, ' ') + text;
}

TEST_F(FitterTest, DesignStatisticsOnOurSmallDevice) {
    ReadDesign(kStatsDesign);
    setup_.ExtractDeviceInfo();
    EXPECT_EQ(4, setup_.CountMacrocells());
    EXPECT_EQ(32, setup_.macrocellsAvailable);
    EXPECT_EQ(10, setup_.dedicatedInputs);
    // Pin 44, the last pin, is an I/O pin too.
    EXPECT_EQ(30, setup_.ioPins);
    EXPECT_EQ(1, setup_.iregSignals);
    EXPECT_EQ(0, setup_.iregOutputs);
    EXPECT_EQ(2, setup_.clockSignals.Count());
    size_t before = Report().size();
    setup_.DbgSignalStats();
    LastPTID = 4;
    setup_.DbgSignalStats();
    std::string table = "\n" + std::string(10, ' ') + "                            Required     Max (Available)\n" +
                        Row("CLOCK/LATCH ENABLE signals  %4d         %4d", 2, 2) + "\n" +
                        Row("Input REG/LATCH signals     %4d         %4d", 1, 6) + "\n" +
                        Row("Input PIN signals           %4d         %4d", 1, 7) + "\n" +
                        Row("Input PINs using I/O cells  %4d         %4d", 1, 1) + "\n" +
                        Row("Output PIN signals          %4d         %4d", 1, 29) + "\n\n\n" +
                        Row("Total PIN signals           %4d         %4d", 6, 40) + "\n" +
                        Row("Macrocells Used             %4d         %4d", 4, 32) + "\n";
    std::string withTerms = table + Row("Unique Product Terms        %4d         %4d", 5, 160) + "\n\n\n";
    EXPECT_EQ(table + withTerms, Report().substr(before));
}

}  // namespace
