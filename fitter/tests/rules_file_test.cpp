// The k82x.drc reader: the header of the design's device, the device tables
// of our data, the rule statements passed over with their places kept, and
// damaged files refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fitter/tests/fitter_fixture.h"

namespace {

// CountedList counts from 1, so the loop runs up to Count() itself. As a vector, the content and
// the order can be compared in one EXPECT_EQ.
std::vector<int> Members(const CountedList& l) {
    std::vector<int> v;
    for (int i = 1; i <= l.Count(); ++i) v.push_back(l[i]);
    return v;
}

// A test with rules of its own calls OwnRules before Open. OpenDRC comes after Open, since it
// looks for the section of the device that the design names.
class RulesFileTest : public FitterTest {
protected:
    // Our pld.opt and k82x.fit with a k82x.drc of the test's own: the device
    // K826 has a section "$DEVICE K826 44 70" followed by the given text.
    void OwnRules(const std::string& text, const std::string& head = "k82x.drc of a test (V3.22)\n") {
        // UseDataDir below makes the test's directory the data directory, so these two data files
        // have to be copied there as well.
        for (const char* f : {"pld.opt", "k82x.fit"}) Write(f, Read_file(source_ + "/data/" + f));
        Write(RulesFileName, head + text + "\n$ !EOF!\n");
        UseDataDir(dir_);
    }
    // A failed ASSERT leaves just this helper and not the test that called it, so the test runs on
    // and may report further failures that follow from the first.
    void Open(const std::string& pla = kDesign) {
        ReadText(pla);
        ASSERT_EQ(0, Errors()) << Report();
    }
    static const std::string kDesign;
};

// u is placed on pin 8 but has no equation, and n on node 45 gets its equation from the second
// table. The test of the device limits needs both places: with 6 pins and 30 nodes, 8 is above 6
// and 45 is above 6 + 30 = 36.
const std::string RulesFileTest::kDesign =
    "#$ DEVICE K826\n#$ NODE_PINS 4 clk:1 a:2 y:7 u:8\n#$ NODES 1 n:45\n.i 2\n.o 2\n.ilb a clk\n.ob y.d y.c\n.p 2\n"
    "1- 10\n-1 01\n.e\n.i 1\n.o 1\n.ilb a\n.ob n\n.p 1\n0 1\n.e\n";

TEST_F(RulesFileTest, OurDevicesHeaderAndTables) {
    Open(
        "#$ DEVICE K826\n#$ NODE_PINS 3 clk:1 a:2 y:7\n#$ NODES 1 n:45\n.i 2\n.o 3\n.ilb a clk\n.ob y.d y.c n\n"
        ".p 2\n1- 101\n-1 010\n.e\n");
    setup_.ExtractDeviceInfo();
    // The list as it stands before the rule check runs. Further down it must equal the list after
    // StartDRC, so the two readings have to agree.
    CountedList fitPT = LogicPTList;
    ASSERT_EQ(1, drc_.OpenDRC()) << Report();
    EXPECT_EQ(44, PinCount);
    // 44 pins and 70 nodes give 114 positions. The vectors below have 115 entries because
    // positions count from 1 and index 0 belongs to none.
    EXPECT_EQ(114, MaxPinNode);
    EXPECT_EQ(115u, PinNodeSRP.size());
    EXPECT_EQ(115u, InputFeedback.size());
    EXPECT_EQ(115u, PtOwner.size());
    BuildRecords();
    drc_.StartDRC();
    drc_.CloseDRC();
    ASSERT_EQ(0, Errors()) << Report();
    ASSERT_NE(nullptr, PinTypeList);
    EXPECT_STREQ("C", PinTypeList->GetString(1));
    EXPECT_STREQ("VCC", PinTypeList->GetString(6));
    EXPECT_STREQ("N", PinTypeList->GetString(45));
    EXPECT_STREQ("Q", PinTypeList->GetString(114));
    EXPECT_EQ(nullptr, PinTypeList->GetString(115));
    EXPECT_EQ(Members(fitPT), Members(LogicPTList));
    EXPECT_EQ((std::vector<int>{1, 23}), Members(OutputClockPins));
    EXPECT_EQ((std::vector<int>{1, 23}), Members(InputClockPins));
    EXPECT_EQ((std::vector<int>{2, 3, 4, 5, 24, 25, 26, 27}), Members(IregPins));
    EXPECT_EQ(8, Fb2IoPins.Count());
    // InputFitOrder is counted from 0, unlike the lists above. The ASSERT ends the test before an
    // index past its end could be read.
    ASSERT_GT(InputFitOrder.size(), 18u);
    EXPECT_EQ(2, InputFitOrder[0]);
    EXPECT_EQ(24, InputFitOrder[4]);
    EXPECT_EQ(7, InputFitOrder[8]);
    EXPECT_EQ(3, FeedbackPolarityMode);
    EXPECT_EQ(REC_OUTPUT_EQUATION, RecordKindOfType(LT_LE));
    std::string report = Report();
    EXPECT_NE(std::string::npos, report.find("DESIGN RULE CHECK          ("));
    EXPECT_NE(std::string::npos, report.find("Messages:\n                 None.\n"));
    EXPECT_NE(std::string::npos, report.find("\nCompleted Successfully  \n"));
}

TEST_F(RulesFileTest, EveryDeviceOfOurDataHasItsTables) {
    for (const char* device : {"K826", "K820", "K827", "K828"}) {
        // The loop runs inside one test and so on one fixture object; what the device before left
        // behind has to be cleared here.
        FreshDesign();
        Open("#$ DEVICE " + std::string(device) +
             "\n#$ NODE_PINS 2 a:3 y:7\n.i 1\n.o 1\n.ilb a\n.ob y\n.p 1\n1 1\n.e\n");
        ASSERT_EQ(1, drc_.OpenDRC()) << device;
        BuildRecords();
        drc_.StartDRC();
        EXPECT_EQ(0, Errors()) << device << Report();
        // LOGICPT must give a number for each position of the device, pins and nodes alike,
        // whatever the device's size.
        EXPECT_EQ(MaxPinNode, LogicPTList.Count()) << device;
        EXPECT_FALSE(OutputClockPins.Empty()) << device;
        EXPECT_FALSE(IregPins.Empty()) << device;
    }
}

// The look ahead at the device's macrocells gives the positions that the
// rule check's LOGICPT table gives terms; where the section or its table is
// missing or damaged, nothing and not a word (the rule check says it).
TEST_F(RulesFileTest, PositionsWithMacrocellsAsLOGICPTGivesThem) {
    Open();
    // Taken before OpenDRC, because the look ahead must work without an opened rule check.
    const std::vector<bool> k826 = PositionsWithMacrocells();
    ASSERT_EQ(115u, k826.size());
    ASSERT_EQ(1, drc_.OpenDRC()) << Report();
    BuildRecords();
    drc_.StartDRC();
    ASSERT_EQ(114, LogicPTList.Count());
    // A term number above 0 and a true flag must go together; a position with 0 terms has no
    // macrocell.
    for (int k = 1; k <= 114; ++k) EXPECT_EQ(LogicPTList[k] > 0, k826[static_cast<size_t>(k)]) << k;
    EXPECT_TRUE(k826[7] && k826[36] && k826[45] && !k826[23] && !k826[24] && !k826[6]);
    // In turn: a letter among the numbers, a negative count, a section with no LOGICPT, and a file
    // without the design's device.
    for (const char* rules : {"$DEVICE K826 44 70\n! LOGICPT 3 0 16 x ;", "$DEVICE K826 44 70\n! LOGICPT -3 ;",
                              "$DEVICE K826 44 70\n! IREG 1 2 ;", "$DEVICE K827 68 100\n! LOGICPT 2 16 16 ;"}) {
        FreshDesign();
        OwnRules(rules);
        Open();
        // Counted after Open, so that messages from reading the design do not enter the
        // comparison.
        const int said = MESSAGE::GetMessageCount();
        EXPECT_TRUE(PositionsWithMacrocells().empty()) << rules;
        EXPECT_EQ(said, MESSAGE::GetMessageCount()) << rules;
    }
}

TEST_F(RulesFileTest, DeviceNotFoundPinsAndNodesBeyondTheDevice) {
    OwnRules("$DEVICE K827 68 100\n! IREG 1 2 ;");
    Open();
    EXPECT_EQ(0, drc_.OpenDRC());
    EXPECT_EQ(1, Errors());
    EXPECT_NE(std::string::npos, Report().find("  Error: Input device K826 not supported.\n"));

    FreshDesign();
    // The lower-case k826 must still be found for the design's K826.
    OwnRules("$DEVICE k826 6 30\n! IREG 1 2 ;");
    Open();
    // The section was found, so the result is 1 although two signals are placed too high; both are
    // reported in the same run.
    EXPECT_EQ(1, drc_.OpenDRC());
    EXPECT_EQ(2, Errors());
    std::string report = Report();
    EXPECT_NE(std::string::npos, report.find("  Error: Pin placement for signal u exceeds maximum allowed for device.\n"
                                             "         Found = 8  ,  Maximum = 6\n"))
        << report;
    EXPECT_NE(std::string::npos,
              report.find("  Error: Node placement for signal n exceeds maximum allowed for device.\n"
                          "         Found = 45  ,  Maximum = 36\n"))
        << report;
}

TEST_F(RulesFileTest, RevisionAndInputLatches) {
    // A head without a revision costs a warning but no error. The word InputLatches follows the
    // pin and node counts of the device line.
    OwnRules("$DEVICE K826 44 70 InputLatches\n! IREG 1 2 ;", "no revision line\n");
    Open();
    ASSERT_EQ(1, drc_.OpenDRC());
    EXPECT_EQ(0, Errors());
    EXPECT_NE(std::string::npos, Report().find("  Warning: Revision (V3.22) of data file " + dir_ +
                                               "/k82x.drc\n           is not being used.\n"));
    // InputLatches makes both latch types input registers; in OurDevicesHeaderAndTables the same
    // LT_LE is an output equation.
    EXPECT_EQ(REC_INPUT_REGISTER, RecordKindOfType(LT_LE));
    EXPECT_EQ(REC_INPUT_REGISTER, RecordKindOfType(LT_LH));
    drc_.StartDRC();
    // The first number of IREG 1 2 is the count, so the list holds pin 2 and not pin 1.
    EXPECT_EQ((std::vector<int>{2}), Members(IregPins));
}

// Rules are passed over; the place of a PIN or NODE rule's body is kept for
// every position it names. A second IREG replaces the first. The statement
// list ends at the next section.
TEST_F(RulesFileTest, RulesPassedOverWithTheirPlaces) {
    // IREG 1 3 lists pin 3, and IREG 2 4 5 must leave just 4 and 5. Pin 36 belongs to the section
    // of K827 and must not show up.
    OwnRules(
        "$DEVICE K826 44 70\n\" a comment line\n! IREG 1 3 ;\n! PIN [ 1..3 ] INP ;\n"
        "! NODE [ 45,46 ] OUT [ COMB : PT [ 4 ] , D : PT [ 4 ] ] && GROUP x y ;\n! FLOAT [ 0 ] INP ;\n"
        "! IREG 2 4 5 ;\n! PIN [ 7 ] OUT [ D : PT [ 4 ] , CLK : PIN [ 1 ] ] ;\n$DEVICE K827 68 100\n! IREG 1 36 ;");
    Open();
    ASSERT_EQ(1, drc_.OpenDRC());
    BuildRecords();
    drc_.StartDRC();
    EXPECT_EQ(0, Errors()) << Report();
    EXPECT_EQ((std::vector<int>{4, 5}), Members(IregPins));
    ASSERT_EQ(115u, RulePositions.size());
    // An offset of 0 stands for a position without a rule, as position 4 shows below.
    EXPECT_NE(0, RulePositions[1].offset);
    EXPECT_EQ(RulePositions[1].offset, RulePositions[3].offset);
    EXPECT_EQ(RulePositions[1].wordPos, RulePositions[2].wordPos);
    EXPECT_EQ(0, RulePositions[4].offset);
    EXPECT_NE(RulePositions[45].wordPos, RulePositions[1].wordPos);
    EXPECT_EQ(RulePositions[45].offset, RulePositions[46].offset);
    EXPECT_NE(0, RulePositions[7].offset);
    // The body is there to be read again.
    ReadFile::Open((dir_ + "/k82x.drc").c_str(), 0);
    // The kept place is that of the first word after the closing bracket, so the next GetWord
    // gives INP and not the keyword or the positions.
    ReadFile::SetPosition(RulePositions[2]);
    std::string w;
    ASSERT_TRUE(ReadFile::GetWord(w));
    EXPECT_EQ("INP", w);
    ReadFile::SetPosition(RulePositions[45]);
    ASSERT_TRUE(ReadFile::GetWord(w));
    EXPECT_EQ("OUT", w);
}

TEST_F(RulesFileTest, WordsOutOfPlace) {
    // One damaged statement for each case, followed by a good IREG statement that shows whether
    // the reading goes on after the fault.
    struct Case {
        const char* name;
        const char* statements;
        const char* message;
        bool iregRead;  // the IREG statement after it is still read
    };
    // A keyword that is not known ends the reading, and the IREG after it is lost; after a fault
    // inside a known statement the reading goes on. The bounds are those of the device: clock 45
    // is beyond its 44 pins, and position 115 is beyond 114.
    const Case cases[] = {
        {"BracketsWithoutSeparators", "! PIN [1..3] INP ;",
         "  Internal Error: Unrecognized DRC word = '[1..3]'    StartDRC", true},
        {"LowerCaseKeyword", "! pin [ 1 ] INP ;", "  Internal Error: Unrecognized DRC word = 'pin'    StartDRC", false},
        {"UnknownKeyword", "! EXPANDERS 3 ;", "  Internal Error: Unrecognized DRC word = 'EXPANDERS'    StartDRC",
         false},
        {"MissingClosingBracket", "! PIN [ 1 INP ;", "  Internal Error: Unrecognized DRC word = 'INP'    StartDRC",
         true},
        {"SurplusListWord", "! OUTPUT_CLK 1 1 23 ;", "  Internal Error: Procedure = 23 READFILE::CopyIntList", true},
        {"ClockBeyondThePins", "! OUTPUT_CLK 2 1 45 ;",
         "  Internal Error: Exceeded Array Bounds: k82x.drc OUTPUT_CLK, max = 44", true},
        {"CellWordsMissing", "! CELL C I ;", "  Internal Error: Exceeded Array Bounds: k82x.drc CELL, max = 114", true},
        {"LogicPtShort", "! LOGICPT 2 0 0 ;", "  Internal Error: Exceeded Array Bounds: k82x.drc LOGICPT, max = 114",
         true},
        {"RuleBeyondTheNodes", "! NODE [ 115 ] INP ;",
         "  Internal Error: Exceeded Array Bounds: k82x.drc NODE, max = 114", true},
        {"ColumnBeyondTheNodes", "! PT 2 55 -115 ;", "  Internal Error: Exceeded Array Bounds: k82x.drc PT, max = 114",
         true},
        // Damaged numbers, with the file's line and the keyword (atoi read the
        // first as pin 1 and the second as 12).
        {"ClockBeyondTheIntRange", "! OUTPUT_CLK 2 1 4294967297 ;", "/k82x.drc line 3, keyword OUTPUT_CLK.", true},
        {"NodeStartWithLettersAfterIt", "! EXPANDER_NODE_START 12x ;", "Internal Error: Bad number '12x' in ", true},
    };
    for (const Case& c : cases) {
        FreshDesign();
        OwnRules(std::string("$DEVICE K826 44 70\n") + c.statements + "\n! IREG 1 2 ;");
        Open();
        // OpenDRC does not judge the statements, so it returns 1 even here, and the messages are
        // looked for after StartDRC.
        ASSERT_EQ(1, drc_.OpenDRC()) << c.name;
        BuildRecords();
        drc_.StartDRC();
        EXPECT_GT(Errors(), 0) << c.name;
        EXPECT_NE(std::string::npos, Report().find(c.message)) << c.name << "\n" << Report();
        // IREG 1 2 names one pin, hence 1. A 0 also shows that the pin read in the case before has
        // not stayed behind.
        EXPECT_EQ(c.iregRead ? 1 : 0, IregPins.Count()) << c.name;
    }
}

TEST_F(RulesFileTest, TablesOfTheLanguage) {
    // XOR&InverterBeforePin, ASYNCH_CLK, EXPANDER_MUX_COUNT and NODE_FIT_ORDER stand without a
    // closing semicolon and must be read all the same.
    OwnRules(
        "$DEVICE K826 44 70\n! PT 4 55 -55 56 -56 ;\n! CombOP&RegFB ;\n! XOR&InverterBeforePin\n! ASYNCH_CLK\n"
        "! EXPANDER_MUX_COUNT 3\n! EXPANDER_NODE_START 60 ;\n! CHAIN_FB 3 2 0 0 ;\n! PLCC_TOP 2 1 -2 ;\n"
        "! DEDICATED_OE_INVALID_SIGTYPE COMB D ;\n! NODE_FIT_ORDER 45..46\n! PROM_IN 1 7 ;");
    Open();
    setup_.ExtractDeviceInfo();
    ASSERT_EQ(1, drc_.OpenDRC());
    BuildRecords();
    drc_.StartDRC();
    ASSERT_EQ(0, Errors()) << Report();
    ASSERT_NE(nullptr, PtColumns);
    // Element 0 holds the count 4 and the columns follow at 1 to 4. PtRow below has one character
    // for each of them.
    EXPECT_EQ(4, PtColumns[0]);
    EXPECT_EQ(-56, PtColumns[4]);
    EXPECT_EQ("0000", PtRow);
    EXPECT_EQ(1, CombRegPairing);
    EXPECT_EQ(2, FeedbackPolarityMode);
    EXPECT_EQ(1, AsynchClocks);
    EXPECT_EQ(3, ExpanderMuxCount);
    // The three expander muxes extend the 115 entries of this device to 118; ExpMuxPositive has 3
    // + 1 entries.
    EXPECT_EQ(118u, InputFeedback.size());
    EXPECT_EQ(4u, ExpMuxPositive.size());
    EXPECT_EQ(114, ExpMuxBase);
    EXPECT_EQ(60, ExpanderNodeStart);
    EXPECT_EQ((std::vector<int>{2, 0, 0}), Members(ChainFb));
    EXPECT_EQ((std::vector<int>{1, -2}), Members(PlccTop));
    ASSERT_NE(nullptr, DedicatedOEInvalidTypes);
    EXPECT_STREQ("D", DedicatedOEInvalidTypes->GetString(2));
    // The range 45..46 is spread into single nodes counted from 0, and a 0 follows the last one.
    EXPECT_EQ(45, NodeFitOrder[0]);
    EXPECT_EQ(0, NodeFitOrder[2]);
    EXPECT_EQ((std::vector<int>{7}), Members(PromInPins));
}

// A signal fixed on a pin that no design record reached is dropped, unless
// the pin is reserved.
TEST_F(RulesFileTest, UnusedFixedInputsAreIgnored) {
    // Neither u on pin 8 nor r on pin 9 has an equation. RESERVE_PINS names pin 9, so r keeps its
    // place while u is dropped with a warning.
    Open(
        "#$ DEVICE K826\n#$ GROUP RESERVE_PINS 1 9\n#$ NODE_PINS 4 a:2 y:7 u:8 r:9\n.i 1\n.o 1\n.ilb a\n.ob y\n.p 1\n"
        "1 1\n.e\n");
    ASSERT_EQ(1, drc_.OpenDRC());
    BuildRecords();
    drc_.StartDRC();
    EXPECT_EQ(0, Errors());
    EXPECT_NE(std::string::npos, Report().find("  Warning: Ignoring unused input signal u.\n"));
    EXPECT_EQ(nullptr, PinNodeList->GetSignal(8));
    EXPECT_STREQ("r", PinNodeList->GetSignalName(9));
}

}  // namespace
