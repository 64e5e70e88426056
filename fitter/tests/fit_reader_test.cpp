// The k82x.fit reader: our devices as the later stages see them, the
// statement syntax on small files of our own, and damaged files refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fitter/tests/fitter_fixture.h"

namespace {

// Runs SETUP::ExtractDeviceInfo on device files and checks the global tables it fills: LabLimits
// and LabData per LAB, and device-wide lists such as PimInputs, PtArray and LogicPTList. The
// reader takes its target from globals, so DeviceName, MaxPinNode and the data path must be set
// before the call. Device() sets up a design for the project's own data, while Toy() writes a
// small k82x.fit into the test's directory and reads it at once. Damaged input is judged by the
// error count and the report text.
std::vector<int> Members(const CountedList& l) {
    std::vector<int> v;
    // CountedList is read from 1 to Count(), so l[1] becomes element 0 of the vector.
    for (int i = 1; i <= l.Count(); ++i) v.push_back(l[i]);
    return v;
}

// Both ends are included: Range(7, 10) gives 7, 8, 9, 10. The result is empty when a is greater
// than b.
std::vector<int> Range(int a, int b) {
    std::vector<int> v;
    for (int i = a; i <= b; ++i) v.push_back(i);
    return v;
}

class FitReaderTest : public FitterTest {
protected:
    // The device of our data, its pin and node counts from pld.opt.
    void Device(const std::string& name) {
        // The design is the smallest that names a device: one input at pin 2 and one output at pin
        // 7. It fills the globals the reader depends on but does not call ExtractDeviceInfo, which
        // each test does itself.
        ReadText("#$ DEVICE " + name + "\n#$ NODE_PINS 2 a:2 y:7\n.i 1\n.o 1\n.ilb a\n.ob y\n.p 1\n1 1\n.e\n");
        // A failed ASSERT leaves this helper and not the calling test, which would go on to its
        // next statement.
        ASSERT_EQ(0, Errors()) << Report();
    }
    // A device T1 of 4 pins and 16 nodes, read from a k82x.fit of the test's own.
    void Toy(const std::string& section) {
        // These globals are set by hand because no design is read here. MaxPinNode bounds the
        // positions a file may name, so 20 is accepted in a list and 21 refused.
        DeviceName = "T1";
        PinCount = 4;
        MaxPinNode = 20;
        Write(FitterFileName, "k82x.fit of a test (V3.22)\n" + section + "\n$ !EOF!\n");
        UseDataDir(dir_);
        setup_.ExtractDeviceInfo();
    }
    // A complete LAB of T1 and the 16 windows, for one extra line to change.
    static std::string ToyLab(const std::string& extra) {
        std::string s = "$DEVICE T1 1\n! PIM_INPUTS 2 1 -2 ;\n";
        for (int k = 0; k < 16; ++k) {
            s += "! PT_ARRAY " + std::to_string(k) + " 16";
            // Window k covers 16 slots from 4k: window 3 holds 12 to 27, and the last, window 15,
            // holds 60 to 75, below the highest slot, 79.
            for (int i = 0; i < 16; ++i) s += " " + std::to_string(4 * k + i);
            s += " ; 16 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 ; 16 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 ;\n";
        }
        return s + "! LAB 1\n! MCELLPOS 16 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 ;\n! BANK_OE# 4 3 4 5 6 ;\n" + extra;
    }
};

TEST_F(FitReaderTest, OurSmallDeviceAsTheStagesSeeIt) {
    Device("K826");
    setup_.ExtractDeviceInfo();
    ASSERT_EQ(0, Errors()) << Report();
    ASSERT_EQ(2, LabCount);
    // LABs are numbered from 1, so two LABs need three slots and slot 0 stays null.
    ASSERT_EQ(3u, LabLimits.size());
    EXPECT_EQ(nullptr, LabLimits[0]);
    EXPECT_EQ(2, LabData[2]->lab);
    const BLK_LIMITS* a = LabLimits[1];
    EXPECT_EQ(15, a->ioMacrocells);
    EXPECT_EQ(1, a->buriedMacrocells);
    // Ten positions here and six more below make 16, with 17 left out. The first eight in list
    // order form lowMacrocells and the last eight highMacrocells, so the split follows the order
    // of the list.
    std::vector<int> mcells = Range(7, 16);
    for (int p : {18, 19, 20, 21, 22, 45}) mcells.push_back(p);
    EXPECT_EQ(mcells, Members(a->macrocellPositions));
    EXPECT_EQ(Range(7, 14), Members(a->lowMacrocells));
    EXPECT_EQ((std::vector<int>{15, 16, 18, 19, 20, 21, 22, 45}), Members(a->highMacrocells));
    EXPECT_EQ(1, a->apBank);
    EXPECT_EQ(103, a->apNode);
    EXPECT_EQ(2, a->arBank);
    EXPECT_EQ(104, a->arNode);
    EXPECT_EQ(Range(3, 6), Members(a->oeBanks));
    EXPECT_EQ((std::vector<int>{1, 23}), Members(a->clockPins));
    EXPECT_EQ(24, a->inputLimit);
    EXPECT_EQ(8, a->pimSources);
    EXPECT_EQ(24, a->pimCount);
    EXPECT_EQ(Range(55, 78), Members(a->pimList));
    // Each of the 24 entries of pimList appears twice, first positive and then negated, which
    // gives 48.
    ASSERT_EQ(48, a->ptList.Count());
    EXPECT_EQ(55, a->ptList[1]);
    EXPECT_EQ(-55, a->ptList[2]);
    EXPECT_EQ(46, a->pinCount);
    ASSERT_NE(nullptr, a->cellTypes);
    EXPECT_STREQ("B", a->cellTypes->GetString(1));
    EXPECT_STREQ("N", a->cellTypes->GetString(16));
    EXPECT_STREQ("AR", a->cellTypes->GetString(46));
    // fb2IO and nodeIO run in parallel: entry 1 of each belongs together, pin 7 with node 47.
    // DeviceNodePinPairs, checked below, returns such pairs with the node first.
    EXPECT_EQ(Range(7, 10), Members(a->fb2IO));
    EXPECT_EQ(Range(47, 50), Members(a->nodeIO));
    // Interconnect input 1 (pin 1) reaches two multiplexers of block A.
    ASSERT_EQ(81u, a->muxInterconnect.size());
    EXPECT_TRUE(a->muxInterconnect[0].Empty());
    EXPECT_EQ((std::vector<int>{55, 63}), Members(a->muxInterconnect[1]));
    EXPECT_TRUE(a->muxNC.empty());

    EXPECT_EQ(80, PimInputs.Count());
    EXPECT_EQ(1, PimInputs[1]);
    EXPECT_EQ(-114, PimInputs[80]);
    // PimOutputs is indexed from 0 and closed by a 0: 48 outputs, 55 to 102, fill indexes 0 to 47.
    // NodeNoRange below ends the same way.
    EXPECT_EQ(55, PimOutputs[0]);
    EXPECT_EQ(102, PimOutputs[47]);
    EXPECT_EQ(0, PimOutputs[48]);
    EXPECT_EQ(Range(107, 114), Members(IregNodes));
    EXPECT_EQ(45, NodeNoRange[0]);
    EXPECT_EQ(46, NodeNoRange[1]);
    EXPECT_EQ(0, NodeNoRange[2]);
    ASSERT_EQ(16u, PtArray.size());
    EXPECT_EQ(Range(0, 15), Members(PtArray[0].use));
    // PtArray is indexed from 0, but the lists inside it from 1, so shareDown[16] is the value for
    // the last slot of the window.
    EXPECT_EQ(Range(36, 51), Members(PtArray[8].use));
    EXPECT_EQ(3, PtArray[0].shareDown[16]);
    EXPECT_EQ(0, PtArray[15].shareDown[16]);
    EXPECT_EQ(1, HasBuriedMacrocells);
    // LogicPTList has one entry per pin and node number. An entry of 0, as at pin 1, marks a
    // position without logic terms, while macrocell 7 has 16.
    EXPECT_EQ(114, LogicPTList.Count());
    EXPECT_EQ(16, LogicPTList[7]);
    EXPECT_EQ(0, LogicPTList[1]);
    std::vector<std::pair<int, int>> pairs = DeviceNodePinPairs();
    // Four pairs come from each of the two LABs, in LAB order, so pairs[4] is the first of LAB 2.
    ASSERT_EQ(8u, pairs.size());
    EXPECT_EQ(std::make_pair(47, 7), pairs[0]);
    EXPECT_EQ(std::make_pair(51, 29), pairs[4]);
    EXPECT_EQ(1, FindLabOfMacrocell(45));
    EXPECT_EQ(2, FindLabOfMacrocell(46));
    // Node 55 is an interconnect output and no macrocell, and 0 is the answer for a position that
    // no LAB owns.
    EXPECT_EQ(0, FindLabOfMacrocell(55));
}

TEST_F(FitReaderTest, EveryDeviceOfOurDataReadsCleanly) {
    const std::pair<const char*, int> devices[] = {{"K826", 2}, {"K820", 2}, {"K827", 4}, {"K828", 8}};
    for (const auto& d : devices) {
        // The previous device's design, tables and error count must go first, or they would carry
        // over into this round.
        FreshDesign();
        Device(d.first);
        setup_.ExtractDeviceInfo();
        EXPECT_EQ(0, Errors()) << d.first << Report();
        EXPECT_EQ(d.second, LabCount) << d.first;
    }
    // The sparse device: unconnected multiplexer inputs.
    FreshDesign();
    // The name is given in lower case here, and the device must still be found.
    Device("k820");
    setup_.ExtractDeviceInfo();
    const BLK_LIMITS* a = LabLimits[1];
    ASSERT_EQ(4u, a->muxNC.size());
    // The index of muxNC is the input number of a multiplexer, counted from 0, and the list holds
    // the multiplexers with nothing connected there.
    EXPECT_EQ((std::vector<int>{63, 67, 71, 75}), Members(a->muxNC[0]));
    EXPECT_EQ((std::vector<int>{55}), Members(a->muxInterconnect[1]));
}

// A second reading makes new LAB tables and replaces every list.
TEST_F(FitReaderTest, ASecondReadingReplacesTheFirst) {
    Device("K826");
    setup_.ExtractDeviceInfo();
    ASSERT_EQ(80, PimInputs.Count());
    BLK_DATA* first = LabData[1];
    // The flag marks the old record. Reading 0 from LabData[1] after the second call proves that a
    // new record took its place.
    first->infoCurrent = 1;
    DeviceName = "K827";
    // No design is read for the second device, so its highest node number is set by hand.
    // LogicPTList must come out with this length.
    MaxPinNode = 232;
    setup_.ExtractDeviceInfo();
    EXPECT_EQ(0, Errors()) << Report();
    EXPECT_EQ(4, LabCount);
    EXPECT_EQ(0, LabData[1]->infoCurrent);
    EXPECT_EQ(134, PimInputs.Count());
    EXPECT_EQ(232, LogicPTList.Count());
}

TEST_F(FitReaderTest, StatementMarksSemicolonsAndComments) {
    // Statements open with '#' or '!', and a single value may stand with or without a closing ';'.
    // PIM_IN_SRC# comes after the double ';', so its 9 must not arrive.
    Toy(
        ToyLab("# IO_MC# 3 ;\n"
               "! BURIED_MC# 13\n"
               "\" a comment line between two statements\n"
               "! PINOUT 2 \" 5 ;\n"
               "! ROUTE_MATRIX\n"
               "! PIM# 2 19 20 ;\n"
               "! MUX_INTERCONNECT -> 1 19 ;\n"
               "! INP_TO_LAB# 2 ; ;\n"
               "! PIM_IN_SRC# 9\n"));
    EXPECT_EQ(0, Errors()) << Report();
    const BLK_LIMITS* l = LabLimits[1];
    EXPECT_EQ(3, l->ioMacrocells);
    EXPECT_EQ(13, l->buriedMacrocells);
    // A comment inside a list is a value (0).
    EXPECT_EQ((std::vector<int>{0, 5}), Members(l->pinout));
    EXPECT_EQ(2, l->pimCount);
    // Two entries of PIM_INPUTS, one given: the second slot stays empty.
    ASSERT_EQ(3u, l->muxInterconnect.size());
    EXPECT_EQ((std::vector<int>{19}), Members(l->muxInterconnect[1]));
    EXPECT_TRUE(l->muxInterconnect[2].Empty());
    // Two ';' in a row end the section.
    EXPECT_EQ(2, l->inputLimit);
    EXPECT_EQ(0, l->pimSources);
    EXPECT_EQ(Range(2, 9), Members(l->lowMacrocells));
    EXPECT_EQ(Range(10, 17), Members(l->highMacrocells));
}

TEST_F(FitReaderTest, DebugSwitchesAndAnUnconnectedInputTable) {
    // The first 3 is the highest input number, giving slots 0 to 3. Each group is an input number,
    // a mark, a count and that many multiplexers: "3 x 1 20" puts 20 at input 3. The odd capitals
    // of the last keyword show that its case does not matter.
    Toy(ToyLab("! MUX_NC 3 1 -> 2 19 20 3 x 1 20 ;\n! ShowDbgROUTE\n! ShowMapPTALLOC\n! nODE_nO_rANGE 5..6\n"));
    EXPECT_EQ(0, Errors()) << Report();
    const BLK_LIMITS* l = LabLimits[1];
    ASSERT_EQ(4u, l->muxNC.size());
    EXPECT_TRUE(l->muxNC[0].Empty());
    EXPECT_EQ((std::vector<int>{19, 20}), Members(l->muxNC[1]));
    EXPECT_EQ((std::vector<int>{20}), Members(l->muxNC[3]));
    EXPECT_EQ(-1, RouteDebug);
    EXPECT_EQ(1, PtAllocReport);
    EXPECT_EQ(5, NodeNoRange[0]);
}

// Damaged files: a message, an error counted, so the run stops.
TEST_F(FitReaderTest, DamagedFilesAreRefused) {
    struct Case {
        const char* name;
        std::string section;
        std::string message;
    };
    // A damaged number is refused with the file, its line and the keyword
    // (line 23 is the one after ToyLab's own).
    auto bad = [this](const char* word, int line, const char* keyword) {
        return std::string("  Internal Error: Bad number '") + word + "' in " + dir_ + "/k82x.fit line " +
               std::to_string(line) + ", keyword " + keyword + ".\n";
    };
    // A PT_ARRAY statement has three lists. This is one of the two that follow the slots, so it is
    // appended twice to complete a window.
    const std::string window = " 16 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 ;\n";
    // The "max" in a message is not always an upper bound: for MCELLPOS, BANK_OE#, LOGICPT and
    // CELL it is the exact count required, so 15 macrocells report 16. Two of the numbers are
    // chosen to wrap in 32 bits: 4294967315 is 2^32 + 19, and 4294967301 is 2^32 + 5, which would
    // turn the range into a harmless 5..5.
    const Case cases[] = {
        {"UnknownKeyword", ToyLab("! FROBNICATE 3\n"),
         "  Internal Error: Procedure = FROBNICATE SETUP::ReadDeviceInfo"},
        {"LabOutOfRange", ToyLab("! LAB 2\n"), "  Internal Error: Exceeded Array Bounds: k82x.fit LAB, max = 1"},
        {"BlockValueBeforeAnyLab", "$DEVICE T1 1\n! IO_MC# 3\n! LAB 1\n",
         "  Internal Error: Procedure = IO_MC# SETUP::ReadDeviceInfo"},
        {"ShortMacrocellList", ToyLab("! MCELLPOS 15 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 ;\n"),
         "Exceeded Array Bounds: k82x.fit MCELLPOS, max = 16"},
        {"ThreeOutputEnableBanks", ToyLab("! BANK_OE# 3 3 4 5 ;\n"),
         "Exceeded Array Bounds: k82x.fit BANK_OE#, max = 4"},
        {"BankNumberFifty", ToyLab("! BANK_AP# 50 18\n"), "Exceeded Array Bounds: k82x.fit BANK_AP#, max = 49"},
        {"WindowOfMacrocellSixteen", ToyLab("! PT_ARRAY 16 16 0 ;\n"),
         "Internal Error: Procedure = 16 SETUP::ReadDeviceInfo"},
        {"WindowBeyondTheSlots",
         ToyLab("! PT_ARRAY 0 16 70 71 72 73 74 75 76 77 78 79 80 81 82 83 84 85 ;" +
                std::string(2, 'x').replace(
                    0, 2, " 16 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 ; 16 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 ;\n")),
         "Exceeded Array Bounds: k82x.fit PT_ARRAY, max = 79"},
        {"UnconnectedInputOutOfRange", ToyLab("! MUX_NC 3 9 -> 1 19 ;\n"),
         "Exceeded Array Bounds: k82x.fit MUX_NC, max = 3"},
        {"MoreMultiplexerEntriesThanInputs", ToyLab("! MUX_INTERCONNECT -> 1 19 -> 1 20 -> 1 19 ;\n"),
         "Exceeded Array Bounds: k82x.fit MUX_INTERCONNECT, max = 2"},
        {"PositionBeyondTheDevice", ToyLab("! PIM# 2 19 21 ;\n"), "Exceeded Array Bounds: k82x.fit PIM#, max = 20"},
        {"LogicPtOfTheWrongLength", ToyLab("! LOGICPT 3 0 0 0 ;\n"),
         "Exceeded Array Bounds: k82x.fit LOGICPT, max = 20"},
        {"AliasNodesWithoutTheirPins", ToyLab("! NODE_IO 1 18 ;\n"),
         "Exceeded Array Bounds: k82x.fit NODE_IO, max = 0"},
        {"CellWordsForFewerPositions", ToyLab("! PINXREF 2 2 3 ;\n! CELL B ;\n"),
         "Exceeded Array Bounds: k82x.fit CELL, max = 2"},
        {"NoLabStatements", "$DEVICE T1 1\n! PIM_INPUTS 2 1 -2 ;\n",
         "Exceeded Array Bounds: k82x.fit MCELLPOS, max = 16"},
        {"LabCountNotANumber", "$DEVICE T1 many\n", bad("many", 2, "$DEVICE")},
        {"NumberBeyondTheIntRange", ToyLab("! IO_MC# 99999999999999999999\n"),
         bad("99999999999999999999", 23, "IO_MC#")},
        {"WindowEntryBeyondTheIntRange",
         ToyLab("! PT_ARRAY 0 16 99999999999999999999 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 ;\n" + window + window),
         bad("99999999999999999999", 23, "PT_ARRAY")},
        // atoi took it for 19, a position of the device.
        {"ListEntryThatWouldWrapToAPosition", ToyLab("! PIM# 2 18 4294967315 ;\n"), bad("4294967315", 23, "PIM#")},
        {"NumberWithLettersAfterIt", ToyLab("! INP_TO_LAB# 12x\n"), bad("12x", 23, "INP_TO_LAB#")},
        {"RangeEndBeyondTheIntRange", ToyLab("! PIM_OUTPUTS 5..4294967301\n"), bad("4294967301", 23, "PIM_OUTPUTS")},
        {"TooManyLabs", "$DEVICE T1 27\n", "Exceeded Array Bounds: k82x.fit T1, max = 26"},
        {"DeviceWithoutSection", "$DEVICE T2 1\n", "  Error: Input device T1 not supported."},
    };
    for (const Case& c : cases) {
        ResetFitterTables();
        // The count must return to 0 for each case, or the errors of the case before would satisfy
        // the check that this one was refused.
        MESSAGE::ErrorCount(0);
        Toy(c.section);
        EXPECT_GT(Errors(), 0) << c.name;
        EXPECT_NE(std::string::npos, Report().find(c.message)) << c.name << "\n" << Report();
    }
}

TEST_F(FitReaderTest, MissingFileAndRevision) {
    DeviceName = "T1";
    MaxPinNode = 20;
    UseDataDir(dir_);
    // Nothing has been written to dir_ yet, so the open fails and counts exactly one error.
    setup_.ExtractDeviceInfo();
    EXPECT_EQ(1, Errors());
    EXPECT_NE(std::string::npos, Report().find("  Error: Can not open file " + dir_ + "/k82x.fit."));

    MESSAGE::ErrorCount(0);
    // Toy() would write a title with the revision, so the file is written directly here. The same
    // setup_ then reads it after the failed attempt.
    Write(FitterFileName, "no revision here\n" + ToyLab("") + "\n$ !EOF!\n");
    setup_.ExtractDeviceInfo();
    EXPECT_EQ(0, Errors()) << Report();
    // A missing revision is a warning and not an error: the error count stays 0 and the LAB is
    // still read.
    EXPECT_NE(std::string::npos, Report().find("  Warning: Revision (V3.22) of data file " + dir_ +
                                               "/k82x.fit\n           is not being used."));
    EXPECT_EQ(1, LabCount);
}

}  // namespace
