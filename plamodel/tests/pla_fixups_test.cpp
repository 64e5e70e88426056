// The reader's fix-ups after the last file, its two report sections,
// devplace's combinational node feedback and the placement read-back.
#include <algorithm>
#include <climits>

#include "plamodel/lookup.h"
#include "plamodel/tests/pla_fixture.h"

using V = std::vector<std::string>;

TEST_F(PlaTest, DataInputFromAPinFoldsTheRegisterIntoThePin) {
    Read({Fixture("di.pla")});
    ASSERT_EQ(Errors(), 0) << Report();
    EXPECT_EQ(Entries(ILBList, ILBCount), (V{"p.QI#3", "p#1", "clk#1"}));
    EXPECT_EQ(Entries(OBList, OBCount), (V{"y#5", "ir*ERROR*#33", "p.CI#21"}));
    EXPECT_TRUE(Names(VirtualList).empty());
}

TEST_F(PlaTest, DataInputFromAnInputRegisterMakesAnOutputRegister) {
    ReadText(
        "#$ DEVICE K820\n#$ VIRTUAL 1 ir\n#$ NODE_PINS 3 clk:1 p:5 y:20\n"
        ".i 2\n.o 1\n.ilb ir.qi p.qi\n.ob y\n.p 1\n11 1\n.e\n"
        ".i 1\n.o 1\n.ilb p.qi\n.ob ir.di\n.p 1\n1 1\n.e\n"
        ".i 1\n.o 1\n.ilb clk\n.ob ir.ci\n.p 1\n1 1\n.e\n");
    ASSERT_EQ(Errors(), 0) << Report();
    EXPECT_EQ(Entries(ILBList, ILBCount), (V{"ir.Q#2", "p.QI#3", "clk#1"}));
    EXPECT_EQ(Entries(OBList, OBCount), (V{"y#5", "ir.D#6", "ir.C#22"}));
    EXPECT_EQ(Names(FloatNodeList), V{"ir"});
    std::string report = Report();
    EXPECT_NE(report.find("  Information: Virtual signal ir must be used as device Node signal."), std::string::npos);
    EXPECT_NE(report.find("  Information: Signal ir is converted to an Output Register."), std::string::npos);
}

TEST_F(PlaTest, RegisterFeedbackShorthandBuildsABuriedRegister) {
    ReadText(
        "#$ DEVICE K820\n#$ NODE_PINS 3 a:2 clk:1 x:20\n"
        ".i 2\n.o 1\n.ilb a x.QD\n.ob x\n.p 2\n1- 1\n-1 1\n.e\n"
        ".i 2\n.o 1\n.ilb clk x.QD\n.ob x.c\n.p 1\n1- 1\n.e\n");
    ASSERT_EQ(Errors(), 0) << Report();
    EXPECT_EQ(Entries(ILBList, ILBCount), (V{"a#1", "Q_x.Q#2", "clk#1"}));
    EXPECT_EQ(Entries(OBList, OBCount), (V{"x#5", "Q_x.C#22", "Q_x.D#6"}));
    EXPECT_EQ(OutEq("Q_x", 6), OutEq("x", 5));
    EXPECT_EQ(OutputSlotCount, 3);
    EXPECT_EQ(Names(FloatNodeList), V{"Q_x"});
}

TEST_F(PlaTest, RegisterFeedbackShorthandNeedsACombinationalOutput) {
    ReadText("#$ DEVICE K820\n#$ NODE_PINS 2 a:2 x:20\n.i 2\n.o 1\n.ilb a x.QT\n.ob x.d\n.p 1\n11 1\n.e\n");
    EXPECT_NE(Report().find("  Error: Expected combinatorial equation for x.QT is not found."), std::string::npos);
}

TEST_F(PlaTest, OneClockPinNamesTheK899Flavour) {
    ReadText(
        "#$ DEVICE K820\n#$ NODE_PINS 4 clk:1 d:2 q:20 r:21\n"
        ".i 2\n.o 3\n.ilb clk d\n.ob q.d q.c r.c\n.p 2\n-1 100\n1- 011\n.e\n");
    ASSERT_EQ(Errors(), 0) << Report();
    DeviceName = "KV2K899";
    reader_->ProcessK899();
    EXPECT_EQ(DeviceName, "KV2K899S");
    // The same pin as a latch enable of the same sense conflicts.
    OBList->UpdateSignal(3, POLARITY_ANY, LT_LE);
    DeviceName = "K899";
    reader_->ProcessK899();
    EXPECT_EQ(DeviceName, "K899A");
}

TEST_F(PlaTest, Abel4RegistersFeedbackAndActiveLowPins) {
    InputDialect = DIALECT_ABEL4;
    ReadText(
        "#$ DEVICE K820\n#$ NODE_PINS 3 a:2 o-:20 c-:21\n"
        ".i 2\n.o 2\n.ilb a o.FB\n.ob o.REG c\n.p 2\n1- 10\n-1 01\n.e\n");
    ASSERT_EQ(Errors(), 0) << Report();
    EXPECT_EQ(Entries(ILBList, ILBCount), (V{"a#1", "o.Q#2"}));
    EXPECT_EQ(Entries(OBList, OBCount), (V{"o.D#6", "c#5"}));
    ASSERT_NE(Abel4LowNames, nullptr);
    EXPECT_NE(Abel4LowNames->FindString("o"), nullptr);
    EXPECT_EQ(Abel4LowNames->FindString("c"), nullptr);
    EXPECT_EQ(PinNodeList->GetSignalPolarity(20), 1);
}

TEST_F(PlaTest, FloatRequests) {
    ReadText(
        "#$ DEVICE K820\n#$ NODE_PINS 3 a:2 b:3 y:20\n#$ NODES 1 n:50\n#$ GROUP FLOAT 2 y n\n"
        ".i 2\n.o 2\n.ilb a b\n.ob y n\n.p 1\n11 11\n.e\n");
    ASSERT_EQ(Errors(), 0) << Report();
    EXPECT_EQ(PinNodeList->GetSignal(20), nullptr);
    EXPECT_EQ(PinNodeList->GetSignal(50), nullptr);
    EXPECT_EQ(Names(FloatPinList), V{"y"});
    EXPECT_EQ(Names(FloatNodeList), V{"n"});
    EXPECT_EQ(isPIN("y"), -1);
    EXPECT_EQ(isPIN("n"), 0);
    EXPECT_EQ(isPIN("a"), 2);
    reader_.reset();

    MESSAGE::ErrorCount(0);
    FloatAll = 1;
    Read({Fixture("comb.pla")});
    ASSERT_EQ(Errors(), 0) << Report();
    for (int s = 1; s <= MaxPinNode; ++s) EXPECT_EQ(PinNodeList->GetSignal(s), nullptr) << s;
    EXPECT_EQ(FloatPinList->GetCount(), 4);
}

TEST_F(PlaTest, ActiveLowRegisterSwapsPresetAndResetWhereTheDeviceAsks) {
    // K816 carries SWAP_APAR_ON_AL.
    ReadText(
        "#$ DEVICE K816\n#$ NODE_PINS 3 a:2 b:3 q-:20\n"
        ".i 2\n.o 3\n.ilb a q.q\n.ob q.d q.ap q.ar\n.p 2\n1- 110\n-1 001\n.e\n");
    ASSERT_EQ(Errors(), 0) << Report();
    EXPECT_EQ(Entries(ILBList, ILBCount), (V{"a#1", "/q.Q#2"}));
    EXPECT_EQ(Entries(OBList, OBCount), (V{"/q.D#6", "q.AR#14", "q.AP#13"}));
    reader_.reset();

    // A file from another tool (-cupl) keeps its preset and reset.
    MESSAGE::ErrorCount(0);
    InputDialect = DIALECT_CUPL;
    Read({Write("t.pla",
                "#$ DEVICE K816\n#$ NODE_PINS 3 a:2 b:3 q-:20\n"
                ".i 2\n.o 3\n.ilb a q.q\n.ob q.d q.ap q.ar\n.p 2\n1- 110\n-1 001\n.e\n")});
    ASSERT_EQ(Errors(), 0) << Report();
    EXPECT_EQ(Entries(OBList, OBCount), (V{"/q.D#6", "q.AP#13", "q.AR#14"}));
}

TEST_F(PlaTest, HeaderSummaryAndEquationReport) {
    Read({Fixture("groups.pla")});
    ASSERT_EQ(Errors(), 0) << Report();
    reader_->EquationReport();
    std::string report = Report();
    EXPECT_NE(report.find("DESIGN HEADER INFORMATION  ("), std::string::npos);
    EXPECT_NE(report.find("Input File(s): " + Fixture("groups.pla") + "\n"), std::string::npos);
    EXPECT_NE(report.find("Device       : K820\n"), std::string::npos);
    EXPECT_NE(report.find("\nProgram Controls:\n    COMMAND ShowEquations \n    COMMAND IREG_PinNode 2 a a_QI_node \n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("\nSignal Requests:\n    GROUP RESERVE_PINS 31 30 \n"), std::string::npos) << report;
    EXPECT_NE(report.find("    GROUP FLOAT_NODES ALL\n"), std::string::npos);
    EXPECT_NE(report.find("DESIGN EQUATIONS           ("), std::string::npos);
    EXPECT_NE(report.find("\n    n1 =\n          a * /b \n"), std::string::npos) << report;
    EXPECT_NE(report.find("\n    y =\n          n1 \n"), std::string::npos);
    EXPECT_NE(report.find("\nCompleted Successfully  \n"), std::string::npos);
}

TEST_F(PlaTest, ReportsShowActiveLowNamesAndWrapLongLines) {
    std::string pins, names, ilb, row;
    for (int k = 0; k < 14; ++k) {
        std::string n = "input_signal_" + std::to_string(k);
        pins += " " + n + ":" + std::to_string(k + 2);
        names += " " + n;
        ilb += " " + n;
        row += "1";
    }
    ReadText("#$ DEVICE K820\n#$ NODE_PINS 16" + pins + " z-:30 w:31\n#$ GROUP NOMIN 14" + names +
             "\n.i 14\n.o 2\n.ilb" + ilb + "\n.ob z w\n.p 1\n" + row + " 11\n.e\n");
    ASSERT_EQ(Errors(), 0) << Report();
    reader_->EquationReport();
    std::string report = Report();
    // Group members wrap with ten blanks (the width counts from 10 on every line).
    size_t group = report.find("    GROUP NOMIN ");
    ASSERT_NE(group, std::string::npos);
    std::string groupText = report.substr(group, report.find("\n\n", group) - group);
    EXPECT_NE(groupText.find("\n          input_signal_"), std::string::npos) << groupText;
    for (size_t start = 0, end; start < groupText.size(); start = end + 1) {
        end = groupText.find('\n', start);
        if (end == std::string::npos) end = groupText.size();
        EXPECT_LE(end - start, 78u) << groupText;
    }
    // z was active low on its pin: shown inverted; long terms continue with ten blanks.
    size_t z = report.find("\n    /z =\n          input_signal_0 * input_signal_1 ");
    EXPECT_NE(z, std::string::npos) << report;
    EXPECT_NE(report.find("\n          * input_signal_", z), std::string::npos);
}

TEST_F(PlaTest, DevplaceTurnsNodeInputsIntoCombinationalFeedback) {
    SetPlaProgram(PlaProgram::devplace);
    Read({Fixture("buried.pla")});
    ASSERT_EQ(Errors(), 0) << Report();
    ForceCombNodeFb();
    EXPECT_EQ(Entries(ILBList, ILBCount), (V{"a#1", "b#1", "v.CMB#4", "n1.CMB#4", "n2.CMB#4"}));
}

// A floating node whose output enable can be 1 drives a pin of its own and
// is raised to the floating pins, said once, in the order of the node list;
// an enable fixed off (GND, or VCC of an active-low one) raises nothing.
// Through the index of the enables as through a walk of the outputs.
TEST_F(PlaTest, DevplaceRaisesNodesWithAnEnableThatCanBeOn) {
    SetPlaProgram(PlaProgram::devplace);
    const std::string pla =
        "#$ DEVICE K826\n#$ PINS 2 a b\n#$ NODES 5 n1 n2 n3 n4 n5\n"
        ".i 2\n.o 10\n.ilb a b\n.ob n1 n1.oe n2 n2.oe n3 n3.oe n4 n4.oe n5 n5.oe\n.phase 1111111010\n.p 3\n"
        "1- 1011000010\n-1 0000111000\n-- 0000000001\n.e\n";
    auto sorted = [](V v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    for (int from : {INT_MAX, 0}) {
        Lookup().nameIndexFrom = from;
        ReadText(pla);
        ASSERT_EQ(Errors(), 0) << Report();
        RaiseEnabledNodes(nullptr);
        // n2's enable is a, n3's b, n4's active-low enable the constant 0
        // (on); n1's enable is 0, n5's active-low one 1.
        EXPECT_EQ(sorted(Names(FloatNodeList)), (V{"n1", "n5"})) << from;
        EXPECT_EQ(sorted(Names(FloatPinList)), (V{"a", "b", "n2", "n3", "n4"})) << from;
        const std::string all = Report(), r = all.substr(all.rfind("READ DESIGN DESCRIPTION"));
        for (const char* n : {"n2", "n3", "n4"}) {
            const std::string said = std::string("Output Enable function forces NODE ") + n + " to be used as a PIN.";
            size_t at = r.find(said);
            EXPECT_TRUE(at != std::string::npos && r.find(said, at + 1) == std::string::npos) << n << "\n" << r;
        }
        reader_.reset();
        MESSAGE::ErrorCount(0);
    }
    ResetLookupSizes();
}

TEST_F(PlaTest, DevplaceReadsPinsBackFromThePlacementFile) {
    SetPlaProgram(PlaProgram::devplace);
    ReadText(
        "#$ DEVICE K820\n#$ NODE_PINS 3 a:2 b y:20\n#$ NODES 1 n\n"
        ".i 2\n.o 2\n.ilb a b\n.ob y n\n.p 1\n11 11\n.e\n");
    ASSERT_EQ(Errors(), 0) << Report();
    std::string plc = Write("t.plc", "# placement\n#$ PINS 5 b:30 n:31\n# a:40 y:0 z:32\n#$ NODES 1 x:60\n");
    reader_->ProcessPinPlacementFile(plc, false);
    EXPECT_EQ(PinNodeList->GetSignal(30), nullptr);  // only under -pin
    reader_->ProcessPinPlacementFile(plc, true);
    EXPECT_EQ(PinNodeList->GetSignal(30), FloatPinList->FindSignal("b"));
    // A floating node that the fit put on an I/O macrocell comes back there,
    // still a node, although the PINS line names it (older listings did):
    // it must not drive the pin.
    EXPECT_EQ(PinNodeList->GetSignal(31), FloatNodeList->FindSignal("n"));
    EXPECT_EQ(2, isPIN(FloatNodeList->FindSignal("n")));
    EXPECT_EQ(PinNodeList->GetSignal(40), nullptr);
    EXPECT_EQ(PinNodeList->GetSignal(32), nullptr);
    std::string report = Report();
    // a is fixed in the design already: a second place for it is damage.
    EXPECT_NE(report.find("  Error: Signal a placed more than once in " + plc + "."), std::string::npos);
    EXPECT_NE(report.find("  Warning: Signal z requested as PIN in " + plc + " but not in design."), std::string::npos);
    EXPECT_EQ(report.find("Signal n requested"), std::string::npos);

    std::string clash = Write("c.plc", "#$ PINS 2 b:20 y:99\n");
    reader_->ProcessPinPlacementFile(clash, true);
    report = Report();
    EXPECT_NE(report.find("  Error: Signal y has been declared with the same placement as b."), std::string::npos);
    EXPECT_NE(report.find("  Warning: Pin placement for signal y exceeds maximum allowed for device.\n"
                          "         Found = 99  ,  Maximum = 44\n"),
              std::string::npos);

    // A name on a second pin would put one signal on two pins: refused.
    std::string twice = Write("d.plc", "#$ PINS 1 b:33\n");
    reader_->ProcessPinPlacementFile(twice, true);
    EXPECT_EQ(PinNodeList->GetSignal(33), nullptr);
    EXPECT_NE(Report().find("  Error: Signal b placed more than once in " + twice + "."), std::string::npos);
}

// The feedbacks a fit took from their pins: kept by input name and type for
// the fitter to switch before routing; what names no such input is warned of.
TEST_F(PlaTest, DevplaceReadsPinFeedbacksBackFromThePlacementFile) {
    SetPlaProgram(PlaProgram::devplace);
    ReadText(
        "#$ DEVICE K820\n#$ PINS 3 clk a y\n"
        ".i 3\n.o 2\n.ilb clk a y.q\n.ob y.d y.c\n.p 2\n-11 10\n1-- 01\n.e\n");
    ASSERT_EQ(Errors(), 0) << Report();
    std::string plc = Write("f.plc", "#$ PINS 1 a:2\n#$ PINFB 6 y.Q y.q a.Q z.Q y\n         y.CMB\n");
    reader_->ProcessPinPlacementFile(plc, false);
    EXPECT_TRUE(PinFeedbacks.empty());  // only under -pin
    reader_->ProcessPinPlacementFile(plc, true);
    EXPECT_EQ(PinFeedbacks, (std::vector<std::pair<std::string, int>>{{"y", LT_Q}}));
    std::string report = Report();
    for (const char* item : {"a.Q", "z.Q", "y", "y.CMB"})
        EXPECT_NE(report.find(std::string("  Warning: Signal ") + item + " requested as PIN in " + plc +
                              " but not in design."),
                  std::string::npos)
            << item << report;
    EXPECT_EQ(Errors(), 0);

    // Another placement file holds its own feedbacks, or none.
    reader_->ProcessPinPlacementFile(Write("g.plc", "#$ PINS 1 a:2\n#$ PINFB 0\n"), true);
    EXPECT_TRUE(PinFeedbacks.empty());
    EXPECT_NE(Report().find("PIN/NODE signal list count can not equal zero."), std::string::npos);
}

// The placement file is the user's: a count or a number that is none is a
// bad number of that file (an error naming it, its line and the keyword),
// not an internal error, and a count below 0 is no count of zero.
TEST_F(PlaTest, DevplaceRefusesBadNumbersOfThePlacementFile) {
    SetPlaProgram(PlaProgram::devplace);
    ReadText(
        "#$ DEVICE K820\n#$ PINS 3 clk a y\n"
        ".i 3\n.o 2\n.ilb clk a y.q\n.ob y.d y.c\n.p 2\n-11 10\n1-- 01\n.e\n");
    ASSERT_EQ(Errors(), 0) << Report();
    struct Case {
        const char* line;
        const char* word;
        const char* keyword;
    };
    for (const Case& c : {Case{"#$ PINFB -1 y.Q", "-1", "PINFB"}, Case{"#$ PINS x a:2", "x", "PINS"},
                          Case{"#$ NODES 99999999999 n:45", "99999999999", "NODES"},
                          Case{"#$ PINS 1 a:2x", "2x", "PINS"}, Case{"#$ NODES 1 y:", "", "NODES"}}) {
        std::string plc = Write("b.plc", std::string("#$ TITLE t\n") + c.line + "\n");
        int before = MESSAGE::GetInternalErrorCount();
        MESSAGE::ErrorCount(0);
        reader_->ProcessPinPlacementFile(plc, true);
        EXPECT_EQ(1, Errors()) << c.line;
        EXPECT_EQ(before, MESSAGE::GetInternalErrorCount()) << c.line;
        EXPECT_NE(Report().find(std::string("  Error: Bad number '") + c.word + "' in " + plc + " line 2, keyword " +
                                c.keyword + ".\n"),
                  std::string::npos)
            << c.line << Report();
    }
    EXPECT_EQ(Report().find("can not equal zero"), std::string::npos);
}

// The node line of devplace's -pin listing: floating nodes go back to their
// node numbers; a pin is not taken beyond the pins, a node not beyond the
// nodes.
TEST_F(PlaTest, DevplaceReadsNodesBackFromThePlacementFile) {
    SetPlaProgram(PlaProgram::devplace);
    ReadText(
        "#$ DEVICE K820\n#$ NODE_PINS 3 a:2 b y:20\n#$ NODES 2 n m\n"
        ".i 2\n.o 3\n.ilb a b\n.ob y n m\n.p 1\n11 111\n.e\n");
    ASSERT_EQ(Errors(), 0) << Report();
    std::string plc = Write("n.plc", "#$ PINS 1 b:30\n#$ NODES 5 n:60 b:61 m:200 x:32\n         m:31\n");
    reader_->ProcessPinPlacementFile(plc, true);
    EXPECT_EQ(PinNodeList->GetSignal(30), FloatPinList->FindSignal("b"));
    EXPECT_EQ(PinNodeList->GetSignal(60), FloatNodeList->FindSignal("n"));
    EXPECT_EQ(PinNodeList->GetSignal(61), nullptr);
    // On the NODES line at a pin's number, a node that the fit put on an
    // I/O macrocell and took for a node: a node still, not a pin.
    EXPECT_EQ(PinNodeList->GetSignal(31), FloatNodeList->FindSignal("m"));
    EXPECT_EQ(2, isPIN(FloatNodeList->FindSignal("m")));
    std::string report = Report();
    EXPECT_NE(report.find("  Warning: Pin placement for signal b exceeds maximum allowed for device.\n"
                          "         Found = 61  ,  Maximum = 44\n"),
              std::string::npos);
    EXPECT_NE(report.find("  Warning: Pin placement for signal m exceeds maximum allowed for device.\n"
                          "         Found = 200  ,  Maximum = 114\n"),
              std::string::npos);
    EXPECT_NE(report.find("  Warning: Signal x requested as PIN in " + plc + " but not in design."), std::string::npos);

    std::string twice = Write("m.plc", "#$ NODES 1 n:63\n");
    reader_->ProcessPinPlacementFile(twice, true);
    EXPECT_EQ(PinNodeList->GetSignal(63), nullptr);
    EXPECT_NE(Report().find("  Error: Signal n placed more than once in " + twice + "."), std::string::npos);
}
