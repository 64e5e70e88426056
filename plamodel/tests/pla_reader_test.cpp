// The PLA reader: the fixtures in the dialect vhsyn writes read into the
// expected lists and equations; bad files give the exact errors.
#include "plamodel/tests/pla_fixture.h"

using V = std::vector<std::string>;

// Two-line header that several tests put in front of their own sections. It fixes a at pin 2, b at
// pin 3 and y at pin 20, and the expected lists and equations below rest on these names. The
// closing line break is needed, as section text is appended directly.
const char* const kHead = "#$ DEVICE K820\n#$ NODE_PINS 3 a:2 b:3 y:20\n";

// Entries prints a name and, after '#', its signal type. In these tests #1 is a plain input, #2 a
// .Q feedback, #5 a combinational output and #6 a .D input. Both name and type matter, since one
// signal can stand in a list several times under different types.
TEST_F(PlaTest, CombinationalPinsAndHeader) {
    Read({Fixture("comb.pla")});
    ASSERT_EQ(Errors(), 0) << Report();
    EXPECT_EQ(DeviceName, "K820");
    EXPECT_EQ(PinCount, 44);
    EXPECT_GT(MaxPinNode, PinCount);  // pins, then the nodes of pld.opt
    EXPECT_EQ(DesignTitle, "comb.pla");
    EXPECT_EQ(DesignTool, "zyra0.9");
    EXPECT_EQ(DesignModule, "comb.vhd");
    // The highest pin number that holds a signal, here z at 21, not the number of pins in use.
    EXPECT_EQ(MaxPinUsed, 21);
    EXPECT_STREQ(PinNodeList->GetSignalName(2), "a");
    EXPECT_STREQ(PinNodeList->GetSignalName(21), "z");
    EXPECT_EQ(PinNodeList->GetSignalPolarity(21), 1);  // made active high after reading
    EXPECT_EQ(Entries(ILBList, ILBCount), (V{"a#1", "b#1"}));
    // z was declared active low on its pin: its output carries the inversion.
    EXPECT_EQ(Entries(OBList, OBCount), (V{"y#5", "/z#5"}));
    EXPECT_EQ(OutEq("y", 5), "a*b");
    EXPECT_EQ(OutEq("z", 5), "/a");
    // One character per input column, read from index 1. a is used true in y = a*b and inverted in
    // z's /a, so it gives 'B' for both; b is used true alone and gives '1'.
    EXPECT_EQ(ILBUse.substr(1), "B1");
    std::string report = Report();
    EXPECT_NE(report.find("DESIGN OPTIMIZATION"), std::string::npos);
    EXPECT_NE(report.find(".ilb a.pin b.pin"), std::string::npos);  // the lines read are echoed
}

// Data, clocks, enables and presets arrive in separate sections but end in one input list and one
// output list. An input named again under the same type reuses its column, which keeps the input
// list at seven entries.
TEST_F(PlaTest, RegistersClocksEnablesPresetsReadFromSeveralSections) {
    Read({Fixture("regs.pla")});
    ASSERT_EQ(Errors(), 0) << Report();
    EXPECT_EQ(Entries(ILBList, ILBCount), (V{"d#1", "q.Q#2", "t.Q#2", "j.Q#2", "clk#1", "en#1", "rst#1"}));
    EXPECT_EQ(Entries(OBList, OBCount),
              (V{"q.D#6", "t.T#7", "j.J#8", "j.K#9", "q.C#22", "t.C#22", "j.C#22", "q.OE#25", "q.AP#13", "t.AR#14"}));
    // OutEq takes the type as well as the name because a register owns one equation per function:
    // j has J at 8, K at 9 and its clock at 22.
    EXPECT_EQ(OutEq("q", 6), "d + q.Q");
    EXPECT_EQ(OutEq("t", 7), "/t.Q");
    EXPECT_EQ(OutEq("j", 8), "d*/j.Q");
    EXPECT_EQ(OutEq("j", 9), "/d*j.Q");
    // The three registers share one clock signal, yet each has an output entry of its own for it,
    // so each equation is looked up separately.
    for (const char* n : {"q", "t", "j"}) EXPECT_EQ(OutEq(n, 22), "clk");
    EXPECT_EQ(OutEq("q", 25), "en");
    EXPECT_EQ(OutEq("q", 13), "d*/rst");
    EXPECT_EQ(OutEq("t", 14), "rst");
}

// Three designs are read in turn. Before each new one the old reader is dropped and the error
// count is set back, as that count belongs to MESSAGE and not to the reader.
TEST_F(PlaTest, LatchInputRegisterBuriedAndVirtualNodes) {
    Read({Fixture("latch.pla")});
    ASSERT_EQ(Errors(), 0) << Report();
    EXPECT_EQ(Entries(OBList, OBCount), (V{"l.D#6", "l.LH#24"}));
    EXPECT_EQ(OutEq("l", 24), "g");
    reader_.reset();

    MESSAGE::ErrorCount(0);
    Read({Fixture("ireg.pla")});
    ASSERT_EQ(Errors(), 0) << Report();
    // A registered pin input is listed as .QI with type 3, apart from the .Q feedback of type 2.
    // Its clock and reset appear among the outputs as .CI and .ARI, as they are functions that the
    // design has to drive.
    EXPECT_EQ(Entries(ILBList, ILBCount), (V{"din.QI#3", "clk#1", "other#1"}));
    EXPECT_EQ(Entries(OBList, OBCount), (V{"y#5", "din.CI#21", "din.ARI#18", "other.CI#21"}));
    EXPECT_EQ(OutEq("y", 5), "/din.QI");
    reader_.reset();

    MESSAGE::ErrorCount(0);
    Read({Fixture("buried.pla")});
    ASSERT_EQ(Errors(), 0) << Report();
    // The fixture holds the three kinds of inner signal: n1 fixed at node 50, which lies above the
    // 44 pins, n2 as a node without a number, and v as a virtual signal.
    EXPECT_STREQ(PinNodeList->GetSignalName(50), "n1");
    EXPECT_EQ(MaxNodeUsed, 50);
    EXPECT_EQ(Names(FloatNodeList), V{"n2"});
    EXPECT_EQ(Names(VirtualList), V{"v"});
    // As inputs, virtual signals and nodes keep the plain type 1 after reading. ForceCombNodeFb,
    // which devplace's tests call as a separate step, is what retypes them to .CMB.
    EXPECT_EQ(Entries(ILBList, ILBCount), (V{"a#1", "b#1", "v#1", "n1#1", "n2#1"}));
    EXPECT_EQ(OutEq("v", 5), "a*b");
    EXPECT_EQ(OutEq("n2", 5), "n1 + /b");
}

TEST_F(PlaTest, GroupsAndCommands) {
    Read({Fixture("groups.pla")});
    ASSERT_EQ(Errors(), 0) << Report();
    // A repeated COMMAND (case ignored) is stored once.
    EXPECT_EQ(Commands(), (V{"ShowEquations", "IREG_PinNode 2 a a_QI_node"}));
    // Groups are looked up by a kind number, so the keyword is translated first. The members are
    // texts: the reserved pin is asked for as "30", not as the number 30.
    int reserve = GroupList::GetGroupKind("RESERVE_PINS");
    EXPECT_EQ(DesignGroups->SignalInGroup("30", reserve), 1);
    EXPECT_EQ(DesignGroups->SignalInGroup("y", GroupList::GetGroupKind("USELAB_B")), 1);
    EXPECT_EQ(DesignGroups->SignalInGroup("n1", GroupList::GetGroupKind("NOMIN")), 1);
    // A group requested with ALL holds no names, so the lookup answers -1 here, where a listed
    // name gives 1. Code that tests the result for plain truth would take both alike.
    EXPECT_EQ(DesignGroups->SignalInGroup("y", GroupList::GetGroupKind("FLOAT_NODES")), -1);
    // DIVIDEOR, EXPANDER and ADJ_FB are not kinds of this reader: passed over.
    EXPECT_EQ(DesignGroups->GetCount(), 4);
    // FLOAT_NODES ALL floats the fixed node and leaves the pins.
    EXPECT_EQ(PinNodeList->GetSignal(45), nullptr);
    EXPECT_EQ(Names(FloatNodeList), V{"n1"});
    EXPECT_STREQ(PinNodeList->GetSignalName(20), "y");
    // The name of an input register's node comes from an IREG_PinNode command if there is one, as
    // for a. Without one it is the signal name with "_QI" added, as for b.
    EXPECT_EQ(GetIregNodeName("a"), "a_QI_node");
    EXPECT_EQ(GetIregNodeName("b"), "b_QI");
}

TEST_F(PlaTest, GroupAllAndNamedRequestsOfOneKind) {
    // FLOAT gets ALL before a named request and NOMIN gets it after one, so both orders are
    // covered. The NOMIN list also runs over a line break with '#' marks in it, which must not
    // count as names. KEEPPOL has the count -1, which is passed over without an error, unlike the
    // count 0 tested in GroupCountZero.
    ReadText(std::string(kHead) +
             "#$ GROUP FLOAT ALL\n#$ GROUP FLOAT ALL\n#$ GROUP FLOAT 1 y\n"
             "#$ GROUP NOMIN 2 a #\n #b\n#$ GROUP NOMIN ALL\n#$ GROUP KEEPPOL -1 a\n"
             ".i 2\n.o 1\n.ilb a b\n.ob y\n.p 1\n11 1\n.e\n");
    ASSERT_EQ(Errors(), 0) << Report();
    // FLOAT and NOMIN, each stored once however often it is requested; the KEEPPOL line leaves no
    // group.
    EXPECT_EQ(DesignGroups->GetCount(), 2);
    // A null member list stands for ALL. ALL wins over the names in either order: the later "1 y"
    // does not narrow it, and for NOMIN the earlier names are dropped.
    EXPECT_EQ(DesignGroups->FindGroup(GroupList::GetGroupKind("FLOAT"))->members, nullptr);
    EXPECT_EQ(DesignGroups->FindGroup(GroupList::GetGroupKind("NOMIN"))->members, nullptr);
}

TEST_F(PlaTest, DevplaceOpensItsOwnReadingSection) {
    // The program has to be chosen before Read, since it decides which section the reader opens in
    // the report and how messages are worded.
    SetPlaProgram(PlaProgram::devplace);
    ProgramBanner = "zyra devplace test";
    Read({Fixture("comb.pla")});
    ASSERT_EQ(Errors(), 0) << Report();
    std::string report = Report();
    EXPECT_NE(report.find("PLD Compiler Software:        zyra devplace test\n\nREAD DESIGN DESCRIPTION    ("),
              std::string::npos)
        << report;
    // Emptied again so that a report written later does not carry this test's banner.
    ProgramBanner.clear();
}

TEST_F(PlaTest, OptimizerOutputReadsBack) {
    Read({Fixture("optimized.pla")});
    ASSERT_EQ(Errors(), 0) << Report();
    // The whole rest of the COMMAND line is kept as one text, arguments included.
    EXPECT_EQ(Commands(), V{"ESPRESSO 1 -Dcheck"});
    EXPECT_STREQ(PinNodeList->GetSignalName(21), "y");  // a list continued on the next line
    EXPECT_STREQ(PinNodeList->GetSignalName(50), "n");
    EXPECT_EQ(DesignGroups->SignalInGroup("n", GroupList::GetGroupKind("NOMIN")), 1);
    EXPECT_EQ(Entries(ILBList, ILBCount), (V{"d#1", "q.Q#2", "n#1", "clk#1"}));
    // The slash stands on q.D alone. The clock of the same register, q.C, keeps its own sense
    // although the data input is inverted.
    EXPECT_EQ(Entries(OBList, OBCount), (V{"/q.D#6", "y#5", "q.C#22", "n#5"}));
    EXPECT_EQ(OutEq("q", 6), "d*/n");
    EXPECT_EQ(OutEq("y", 5), "q.Q");
    // An output that is constant 0 prints as GND, not as an empty text, and still keeps its place
    // in the output list.
    EXPECT_EQ(OutEq("n", 5), "GND");
}

TEST_F(PlaTest, SeveralFilesMakeOneDesign) {
    Read({Fixture("part1.pla"), Fixture("part2.pla")});
    ASSERT_EQ(Errors(), 0) << Report();
    // The first file's device and header texts stay; inputs are matched by name and type.
    EXPECT_EQ(DeviceName, "K820");
    EXPECT_EQ(DesignTool, "zyra0.9");
    EXPECT_EQ(Entries(ILBList, ILBCount), (V{"a#1", "b#1", "c#1"}));
    EXPECT_EQ(Entries(OBList, OBCount), (V{"y#5", "w#5"}));
    // The second design part refers to b, which already has a column, so its terms must be mapped
    // to the joined list /b*c and not to the column positions of its own file.
    EXPECT_EQ(OutEq("w", 5), "/b*c");
    EXPECT_STREQ(PinNodeList->GetSignalName(21), "w");
    std::string report = Report();
    EXPECT_NE(report.find("Input File(s): " + Fixture("part1.pla")), std::string::npos);
}

TEST_F(PlaTest, PhaseZeroOutputsAndOffCover) {
    ReadText(
        "#$ DEVICE K820\n#$ NODE_PINS 4 a:2 b:3 y:20 w:21\n"
        ".i 2\n.o 2\n.ilb a b\n.ob y w\n.phase 01\n.type f\n.p 2\n11 10\n0- 01\n.e\n"
        // A second section gives w as active low: its rows are OFF terms.
        ".i 1\n.o 1\n.ilb b\n.ob w-\n.phase 1\n.p 1\n1 1\n.e\n");
    ASSERT_EQ(Errors(), 0) << Report();
    // The text of the last .phase line read, here the one of the second section; the "01" before
    // it is replaced.
    EXPECT_EQ(PhaseText, "1");
    EXPECT_EQ(Entries(OBList, OBCount), (V{"/y#5", "w#5"}));
    // A phase of 0 marks the output with the slash and leaves the terms as written: the row "11
    // 10" stays a*b, now as the equation of /y.
    EXPECT_EQ(OutEq("y", 5), "a*b");
    // w = /a + complement of (b): the OFF term is folded in.
    EXPECT_EQ(OutEq("w", 5), "/a + /b");
}

// The phase of a section is changed for that section only: what a later
// section reads does not depend on whether an earlier one met an output
// without terms, so a design reads the same in one file or split in two.
TEST_F(PlaTest, PhaseChangesStayInTheirSection) {
    const std::string head = "#$ DEVICE K820\n#$ NODE_PINS 4 a:2 b:3 y:20 u:21\n";
    // The count .p 0 gives y an output entry without a single term, the case in which the reader
    // may change the phase for its own use.
    const std::string first = ".i 1\n.o 1\n.ilb a\n.ob y\n.phase 0\n.p 0\n.e\n";
    // The last section has no .phase line, so the "0" of the section before still applies to u.
    // This is how a phase altered on the way would show up.
    const std::string rest =
        ".i 1\n.o 1\n.ilb a\n.ob y\n.phase 0\n.p 1\n1 1\n.e\n"
        ".i 1\n.o 1\n.ilb b\n.ob u\n.p 1\n1 1\n.e\n";
    std::vector<std::vector<std::string>> got;
    // Round 0 reads the text as one file, round 1 splits it behind the first section. Each round
    // starts on a fresh fixture, so that no list or phase of the first round reaches the second.
    for (int split = 0; split < 2; ++split) {
        TearDown();
        SetUp();
        if (split)
            Read({Write("one.pla", head + first), Write("two.pla", rest)});
        else
            ReadText(head + first + rest);
        ASSERT_EQ(Errors(), 0) << Report();
        EXPECT_EQ(PhaseText, "0");
        // y = /a either way: OFF terms of an active-high y, or ON terms of an
        // active-low one; u, new under the phase "0", is active low.
        got.push_back(Entries(OBList, OBCount));
        EXPECT_EQ(OutEq("u", 5), "b");
    }
    // The row "1 1" under phase 0 says /y = a. In one file y is already held as active high and
    // the row counts as an OFF term; in two files the entry itself becomes /y. The spelling of y
    // may differ in this way, but /u must come out the same in both.
    EXPECT_EQ(got[0], (V{"y#5", "/u#5"}));
    EXPECT_EQ(got[1], (V{"/y#5", "/u#5"}));
}

// A row whose term is dropped (a repeat, an empty term behind others) does
// not turn the output's equation active low.
TEST_F(PlaTest, DroppedTermsKeepThePolarity) {
    // The first section makes y = a, active high. In the second, "1-" repeats a and "--" is a term
    // without inputs behind others; both are dropped. If the phase 0 of these rows were still
    // taken over, the entry would read /y#5 with the equation a, which is the opposite function.
    ReadText(std::string(kHead) +
             ".i 2\n.o 1\n.ilb a b\n.ob y\n.phase 1\n.p 1\n1- 1\n.e\n"
             ".i 2\n.o 1\n.ilb a b\n.ob y\n.phase 0\n.p 2\n1- 1\n-- 1\n.e\n");
    ASSERT_EQ(Errors(), 0) << Report();
    EXPECT_EQ(Entries(OBList, OBCount), V{"y#5"});
    EXPECT_EQ(OutEq("y", 5), "a");
}

// A file that ends inside a column list or before the rows of .p counted is
// damaged: error 1, the run ends with errors.
TEST_F(PlaTest, FileEndingEarlyIsAnError) {
    const char* const cut[] = {
        ".i 2\n.o 1\n.ilb a b\n.ob y\n.p 3\n11 1\n01 1\n",
        ".i 2\n.o 1\n.ilb a b\n.ob y\n.p 2\n11 1\n01",
        ".i 2\n.o 1\n.ilb a b\n.ob y\n.p 1000000000\n11 1\n",
        ".i 2\n.o 1\n.ilb a b\n.ob y\n.p",
        ".i 2\n.o 1\n.ilb a",
        ".i 2\n.o 2\n.ilb a b\n.ob y",
    };
    for (const char* text : cut) {
        TearDown();
        SetUp();
        std::string path = Write("cut.pla", std::string(kHead) + text);
        Read({path});
        EXPECT_GE(Errors(), 1) << text;  // a file without outputs adds error 4
        EXPECT_NE(Report().find("  Error: Unexpected End-Of-File while reading " + path + ".\n"), std::string::npos)
            << Report();
    }
}

// Covers modifiers that have types of their own. The '-' behind s.D.X1- ends up as the slash in
// front of the name and is not part of the modifier.
TEST_F(PlaTest, ModifierFormsOfTheReaderTable) {
    ReadText(
        "#$ DEVICE K820\n#$ NODE_PINS 3 a:2 s:20 r:21\n"
        ".i 3\n.o 3\n.ilb a a.CMB s.Q\n.ob s.D.X1- r.Tbar r.ES\n.p 1\n1-- 111\n.e\n");
    ASSERT_EQ(Errors(), 0) << Report();
    // a and a.CMB are two columns, since inputs are matched by name and type together.
    EXPECT_EQ(Entries(ILBList, 3), (V{"a#1", "a.CMB#4", "s.Q#2"}));
    EXPECT_EQ(Entries(OBList, 3), (V{"/s.D.X1#29", "r.Tbar#12", "r.ES#26"}));
}

// One damaged input and the message it must give. The name becomes part of the test's name, so it
// has to be unique and made of letters and digits; expected is looked for as a part of the report
// and need not be all of it.
struct ReaderError {
    const char* name;
    const char* text;
    const char* expected;
};

class PlaErrorTest : public PlaTest, public ::testing::WithParamInterface<ReaderError> {};

// The error count is checked as well as the text, so a case whose expected message is a mere
// warning needs something else in its text that raises an error.
TEST_P(PlaErrorTest, ExactMessage) {
    ReadText(GetParam().text);
    EXPECT_GT(Errors(), 0);
    std::string report = Report();
    EXPECT_NE(report.find(GetParam().expected), std::string::npos) << report;
}

// The expected texts include blanks and line breaks, so a change of wording in the reader has to
// be repeated here. A negative .i count shares the wording for zero. AbelOnlyModifier holds for
// the default dialect, as .REG is accepted under DIALECT_ABEL4. UnknownKeyword expects a warning,
// and its ".i 0" supplies the error that the test body asks for.
INSTANTIATE_TEST_SUITE_P(
    Reader, PlaErrorTest,
    ::testing::Values(
        ReaderError{"UpperCaseDotWord", "#$ DEVICE K820\n#$ NODE_PINS 3 a:2 b:3 y:20\n.I 2\n",
                    "  Internal Error: Unrecognized PLA word = '.I'    ReadPLA"},
        ReaderError{"ZeroInputs", "#$ DEVICE K820\n.i 0\n.o 1\n", "  Error: Current design uses zero input signals."},
        ReaderError{"UnknownSignal", "#$ DEVICE K820\n#$ NODE_PINS 1 y:20\n.i 1\n.o 1\n.ilb zz\n.ob y\n.p 1\n1 1\n.e\n",
                    "  Error: Signal zz in ILB list not found in PIN/NODE lists.\n  Error: Signal zz is not driven."},
        ReaderError{"UnknownDevice", "#$ DEVICE NODEV\n#$ NODE_PINS 1 y:20\n",
                    "  Error: Input device NODEV not supported."},
        ReaderError{"NoDevice", "#$ NODE_PINS 1 y:20\n", "  Error: Input device name not found."},
        ReaderError{"BadInputModifier",
                    "#$ DEVICE K820\n#$ NODE_PINS 2 a:2 y:20\n.i 1\n.o 1\n.ilb a.X\n.ob y\n.p 1\n1 1\n.e\n",
                    "  Error: Modifier 'X' not allowed for signal a in ILB list."},
        ReaderError{"AbelOnlyModifier",
                    "#$ DEVICE K820\n#$ NODE_PINS 2 a:2 y:20\n.i 1\n.o 1\n.ilb a\n.ob y.REG\n.p 1\n1 1\n.e\n",
                    "  Error: Modifier 'REG' not allowed for signal y in OB list."},
        ReaderError{"ShortRow",
                    "#$ DEVICE K820\n#$ NODE_PINS 3 a:2 b:3 y:20\n.i 2\n.o 1\n.ilb a b\n.ob y\n.p 1\n1 1\n.e\n",
                    "  Error: Unexpected string '1' \n         while reading PLA cube data."},
        ReaderError{"UnknownRowCharacter",
                    "#$ DEVICE K820\n#$ NODE_PINS 3 a:2 b:3 y:20\n.i 2\n.o 1\n.ilb a b\n.ob y\n.p 1\n1x 1\n.e\n",
                    "Unexpected string '1x'"},
        ReaderError{"NegativeInputCount",
                    "#$ DEVICE K820\n#$ NODE_PINS 3 a:2 b:3 y:20\n.i -2\n.o 1\n.ilb a b\n.ob y\n.p 1\n11 1\n.e\n",
                    "  Error: ILB signal list count can not equal zero."},
        ReaderError{"RowsBeforeLists", "#$ DEVICE K820\n#$ NODE_PINS 3 a:2 b:3 y:20\n.i 2\n.o 1\n.p 1\n11 1\n.e\n",
                    "  Error: PLA data array not found."},
        ReaderError{
            "PlaType",
            "#$ DEVICE K820\n#$ NODE_PINS 3 a:2 b:3 y:20\n.type fr\n.i 2\n.o 1\n.ilb a b\n.ob y\n.p 1\n11 1\n.e\n",
            "  Error: PLA type 'fr' is not supported."},
        ReaderError{
            "ShortPhase",
            "#$ DEVICE K820\n#$ NODE_PINS 3 a:2 b:3 y:20\n.i 2\n.o 2\n.ilb a b\n.ob y a\n.phase 1\n.p 1\n11 11\n.e\n",
            "  Error: Length of phase string must be same as size of .OB list."},
        ReaderError{
            "VirtualAndPin",
            "#$ DEVICE K820\n#$ VIRTUAL 1 a\n#$ NODE_PINS 2 a:2 y:20\n.i 1\n.o 1\n.ilb a\n.ob y\n.p 1\n1 1\n.e\n",
            "  Error: Signal a can not exist in both VIRTUAL and PIN/NODE lists."},
        ReaderError{"GroupCountZero", "#$ DEVICE K820\n#$ GROUP NOMIN 0\n",
                    "  Error: GROUP NOMIN signal list count can not equal zero."},
        ReaderError{"GroupModifier", "#$ DEVICE K820\n#$ GROUP NOMIN 1 y.D\n",
                    "  Error: Signal '.D' modifier not allowed on GROUP signal y.D."},
        ReaderError{
            "DamagedColumnCount",
            "#$ DEVICE K820\n#$ NODE_PINS 3 a:2 b:3 y:20\n.i 99999999999\n.o 1\n.ilb a b\n.ob y\n.p 1\n11 1\n.e\n",
            "  Internal Error: Exceeded Array Bounds: ILB, max = 65535"},
        ReaderError{"UnknownKeyword", "#$ DEVICE K820\n#$ FROBNICATE 3\n.i 0\n",
                    "  Warning: Unrecognized Global Data Keyword = FROBNICATE."}),
    [](const ::testing::TestParamInfo<ReaderError>& info) { return std::string(info.param.name); });

TEST_F(PlaTest, RowsThatDoNotFitStillCount) {
    // One row short, one row long, one unknown character: each error 17, each
    // row still added with the columns it has.
    ReadText(std::string(kHead) + ".i 2\n.o 1\n.ilb a b\n.ob y\n.p 3\n1 1\n011 1\n1z 1\n.e\n");
    EXPECT_EQ(Errors(), 3);
    ASSERT_NE(OBList, nullptr);
    // "1" gives a with b left open. "011" is cut to its first two columns and gives /a*b. "1z"
    // loses its unknown column and gives a once more, which is not stored twice. So three bad rows
    // leave two terms.
    EXPECT_EQ(Eq(OBEquations->GetEquation(1)), "a + /a*b");
}

TEST_F(PlaTest, QuestionMarkRowsAreConstantZero) {
    // vhsyn writes a control function that is constant 0 as a row of '?'.
    ReadText(std::string(kHead) + ".i 2\n.o 1\n.ilb a b\n.ob y.oe\n.p 1\n?? 1\n.e\n");
    ASSERT_EQ(Errors(), 0) << Report();
    EXPECT_EQ(OutEq("y", 25), "GND");
    // A '?' is no use of its input, so both columns count as unused, although the row was read.
    EXPECT_EQ(ILBUse.substr(1), "--");
}

// The count promises two rows and the section has one. The ".e" is taken for the missing row and
// refused, and reading must stop there: one line more would swallow the ".i 1" of the next
// section.
TEST_F(PlaTest, FewerRowsThanCountedLeaveTheNextSectionIntact) {
    ReadText(std::string(kHead) +
             ".i 1\n.o 1\n.ilb a\n.ob y\n.p 2\n1 1\n.e\n.i 1\n.o 1\n.ilb b\n.ob y\n.p 1\n1 1\n.e\n");
    EXPECT_EQ(Errors(), 1);  // the ".e" met as a row
    // Both sections drive y, so their terms are joined by OR; the second section's b gets a column
    // of its own beside a.
    EXPECT_EQ(Eq(OBEquations->GetEquation(1)), "a + b");
}

// The first name keeps the pin. The second goes to the floating pins, and a stored command asks
// for the two to be merged later. Under devplace the same input is an error instead.
TEST_F(PlaTest, TwoNamesOnOnePinFloatTheSecondAndAskForAMerge) {
    ReadText("#$ DEVICE K820\n#$ NODE_PINS 3 a:2 b-:2 y:20\n.i 2\n.o 1\n.ilb a b\n.ob y\n.p 1\n11 1\n.e\n");
    ASSERT_EQ(Errors(), 0) << Report();
    EXPECT_STREQ(PinNodeList->GetSignalName(2), "a");
    EXPECT_EQ(Names(FloatPinList), V{"b"});  // made active high at the close
    EXPECT_EQ(Commands(), V{"MERGE_PinNode 2 a b"});
}

TEST_F(PlaTest, PlacementsBeyondTheDeviceFloat) {
    // Pin numbers are held against the 44 pins and not against the nodes above them: 45 is a good
    // node number on this device, but not a place for a pin.
    ReadText(
        "#$ DEVICE K820\n#$ NODE_PINS 2 a:45 y:20\n#$ NODES 1 n:200\n.i 1\n.o 2\n.ilb a\n.ob y n\n.p 1\n1 11\n.e\n");
    std::string report = Report();
    EXPECT_NE(report.find("  Warning: Pin placement for signal a exceeds maximum allowed for device.\n"
                          "         Found = 45  ,  Maximum = 44\n"
                          "  Warning: Removing user placement and forcing signal a to float."),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("  Warning: Node placement for signal n exceeds maximum allowed for device."),
              std::string::npos);
    // Both signals stay in the design, each in the floating list of its own kind, so their
    // equations can still be built.
    EXPECT_EQ(Names(FloatPinList), V{"a"});
    EXPECT_EQ(Names(FloatNodeList), V{"n"});
}

TEST_F(PlaTest, CommandTableLimitAndStoredMergeTexts) {
    std::string text = "#$ DEVICE K820\n";
    // The texts must differ, as a repeated COMMAND is stored once and would not fill the table.
    // Numbered from 0, the 2001 texts go one past the limit of 2000.
    for (int k = 0; k < 2001; ++k) text += "#$ COMMAND Text" + std::to_string(k) + "\n";
    text += "#$ NODE_PINS 3 a:2 b:2 y:20\n.i 1\n.o 1\n.ilb a\n.ob y\n.p 1\n1 1\n.e\n";
    ReadText(text);
    // The refused text is the single error. The merge request made for b, the second name on pin
    // 2, adds none.
    EXPECT_EQ(Errors(), 1);
    EXPECT_NE(Report().find("  Error: Exceeded maximum allowed COMMAND's (ie. = 2000)."), std::string::npos);
    // The merge request is stored beyond the limit.
    EXPECT_EQ(CommandCount, 2001);
    // Index 2000 is the first place behind the 2000 accepted commands, so the merge text follows
    // Text1999 and the refused Text2000 is gone.
    EXPECT_EQ(CommandTable[2000], "MERGE_PinNode 2 a b");
}

TEST_F(PlaTest, PackageLabelsPlacePins) {
    // With a package given, pin places are read as its labels. B2 leads to pin 9, while "7" and
    // "Z9" match no label; those two signals float, and no error is raised.
    ReadText(
        "#$ DEVICE K820\n#$ PACKAGE KV2K820-83GC\n#$ NODE_PINS 3 a:B2 b:7 y:Z9\n"
        "#$ NODES 1 n:60\n.i 2\n.o 2\n.ilb a b\n.ob y n\n.p 1\n11 11\n.e\n");
    ASSERT_EQ(Errors(), 0) << Report();
    EXPECT_EQ(DesignPackage, "KV2K820-83GC");
    EXPECT_STREQ(PinNodeList->GetSignalName(9), "a");
    EXPECT_EQ(PinNodeList->GetSignal(7), nullptr);      // "7" is no label of this package
    EXPECT_STREQ(PinNodeList->GetSignalName(60), "n");  // node numbers stay decimal
    // The order is that of the floating list and not of the header line, where b stands before y.
    EXPECT_EQ(Names(FloatPinList), (V{"y", "b"}));
}

TEST_F(PlaTest, HeaderMarkersAndListsAcrossLines) {
    // "#vnt" and "#MINC" open a header line just as "#$" does. Inside the NODE_PINS list a '#'
    // before a name or at a line's start is skipped, so all three pins are found over three lines.
    // VIRTUAL 0 is taken without an error, and the ".i 7" within a comment must not be read as an
    // input count.
    ReadText(
        "#vnt DEVICE K820\n#MINC NODE_PINS 3 #a:2\n# b:3\n  y:20\n#$ DATE 12/01/26 noon\n#$ DATE later\n"
        "#$ VIRTUAL 0\n# a comment line .i 7\n.i 2\n.o 1\n.ilb a b\n.ob y\n.p 1\n11 1\n.e\n");
    ASSERT_EQ(Errors(), 0) << Report();
    EXPECT_STREQ(PinNodeList->GetSignalName(2), "a");
    EXPECT_STREQ(PinNodeList->GetSignalName(3), "b");
    EXPECT_STREQ(PinNodeList->GetSignalName(20), "y");
    // The first DATE stays, with the blank inside it; the second line does not replace it.
    EXPECT_EQ(DesignDate, "12/01/26 noon");
}

// devplace reads the same files with its own numbers, wordings and limit.
TEST_F(PlaTest, DevplaceNumbersWordingsAndCommandLimit) {
    // Each file on a fresh design, as a new run would read it.
    auto fresh = [this] {
        TearDown();
        SetUp();
        // Set after SetUp and before any text is read, so that the whole reading runs under
        // devplace's rules.
        SetPlaProgram(PlaProgram::devplace);
    };
    // The expected texts end in a line break, which also pins down how each message ends: the
    // undriven signal has its full stop behind the break here, where the default program writes it
    // before.
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"#$ DEVICE K820\n#$ NODE_PINS 3 a:2 b:3 y:20\n.I 2\n",
         "  Internal Error: Unrecognized PLA word = '.I'    ReadPLA\n"},
        {"#$ DEVICE K820\n.i 0\n.o 1\n", "  Error: Current design uses zero input signals.\n"},
        {"#$ DEVICE K820\n#$ NODE_PINS 1 y:20\n.i 1\n.o 1\n.ilb zz\n.ob y\n.p 1\n1 1\n.e\n",
         "  Error: Signal zz in ILB list not found in PIN/NODE lists.\n  Error: Signal zz is not driven\n."},
        {"#$ DEVICE NODEV\n#$ NODE_PINS 1 y:20\n", "  Error: Input device NODEV not supported.\n"},
        // devplace makes no merge of a second name on a taken pin.
        {"#$ DEVICE K820\n#$ NODE_PINS 3 a:2 b:2 y:20\n.i 2\n.o 1\n.ilb a b\n.ob y\n.p 1\n11 1\n.e\n",
         "  Error: Signal a[2] has been declared with the same placement as b.\n"},
    };
    for (const Case& c : cases) {
        fresh();
        ReadText(c.text);
        EXPECT_GT(Errors(), 0) << c.text;
        std::string report = Report();
        EXPECT_NE(report.find(c.expected), std::string::npos) << report;
    }

    fresh();
    std::string text = "#$ DEVICE K820\n";
    // Here 1001 different texts go one past devplace's limit of 1000.
    for (int k = 0; k < 1001; ++k) text += "#$ COMMAND Text" + std::to_string(k) + "\n";
    text += "#$ NODE_PINS 2 a:2 y:20\n.i 1\n.o 1\n.ilb a\n.ob y\n.p 1\n1 1\n.e\n";
    ReadText(text);
    EXPECT_EQ(Errors(), 1);
    EXPECT_NE(Report().find("  Error: Exceeded maximum allowed COMMAND's (ie. = 1000)."), std::string::npos);
    // Each pin carries one name in this text, so no merge request comes on top and the table stays
    // at the limit.
    EXPECT_EQ(CommandCount, 1000);
    // Counting starts at 0, so Text999 is the last one accepted and Text1000 the one refused.
    EXPECT_EQ(CommandTable[999], "Text999");
}

// A section the reader cannot use is passed over; the next one still reads.
TEST_F(PlaTest, UnusableSectionsAreSkippedWhole) {
    // Both sections still carry rows and an .e, which have to be passed over together with the
    // part that is wrong.
    const char* const bad[] = {
        ".i -2\n.o 1\n.ilb a b\n.ob y\n.p 1\n11 1\n.e\n",  // negative input count
        ".i 2\n.o 1\n.p 2\n11 1\n01 1\n.e\n",              // rows before the lists
    };
    for (const char* section : bad) {
        TearDown();
        SetUp();
        // The good section behind the bad one uses b alone and the row "0 1", so its result, /b,
        // cannot be mistaken for a term left over from the skipped rows.
        ReadText(std::string(kHead) + section + ".i 1\n.o 1\n.ilb b\n.ob y\n.p 1\n0 1\n.e\n");
        // Exactly one error: the rows of the skipped section must not add messages of their own,
        // not even the two rows of the second case.
        EXPECT_EQ(Errors(), 1) << section;
        ASSERT_NE(OBEquations, nullptr) << section;
        EXPECT_EQ(Eq(OBEquations->GetEquation(1)), "/b") << section;
        // One column, for b. A second one would mean that a had been entered from the skipped
        // section.
        EXPECT_EQ(ILBCount, 1) << section;
    }
}
