// The device options of the passes: the defaults, what each reader keeps of
// each keyword, the option steps of the first pass, comment lines, and the
// internal errors of the first pass for an unknown keyword or class word.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "optimizer/open_opt.h"
#include "optimizer/pass_options.h"
#include "optimizer/preopt.h"
#include "plamodel/tests/pla_fixture.h"

namespace {

class PassOptionsTest : public PlaTest {
protected:
    void SetUp() override {
        PlaTest::SetUp();
        ResetPassOptions();
        DesignGroups = new GroupList;
    }
    void TearDown() override {
        delete DesignGroups;
        DesignGroups = nullptr;
        ResetPassOptions();
        PlaTest::TearDown();
    }
    // A pld.opt of one device D with the given option lines.
    void Device(const std::string& options) {
        Write("pld.opt",
              "first line (V3.22)\n$DEVICE D 24 16\n" + options + "$DEVICE E 20 8\n ! T_REGISTER ;\n$ !EOF!\n");
        ReadFile::SetDataPath(dir_.c_str());
        DeviceName = "D";
    }
    // The first pass's reading of the device section: its steps (kind, value).
    std::vector<std::pair<int, int>> FirstPass() {
        PREOPT preopt;
        EXPECT_EQ(preopt.OpenOPT(), 1);
        std::vector<std::pair<int, int>> steps;
        for (const OptStep* s = preopt.FirstStep(); s; s = s->next) steps.push_back({s->kind, s->value});
        return steps;
    }
    void LaterPass() {
        std::string word;
        ASSERT_EQ(OpenOPT(0, 0, word), 1);
        ReadLaterPassOptions(word);
        CloseOPT();
    }
};

// A section without options keeps every default, in both readers.
TEST_F(PassOptionsTest, NoOptionsLeaveTheDefaults) {
    DeviceName = "K810";
    EXPECT_TRUE(FirstPass().empty());
    LaterPass();
    EXPECT_EQ(Options.tRegister, 1);
    EXPECT_EQ(Options.qfbPolarityAfterReg, 0);
    EXPECT_EQ(Options.minXorPtCount, 0);
    EXPECT_EQ(Options.maxXorPtCount, 9999);
    EXPECT_EQ(Options.latchTransparentWhen, 2);
    EXPECT_EQ(Options.outputMode, 4);
    EXPECT_EQ(Options.blockPstRst[0] + Options.blockPstRst[1] + Options.blockPstRst[2], 0);
    EXPECT_FALSE(Options.hasRegWithoutQfb);
    EXPECT_EQ(DesignGroups->GetCount(), 0);
    EXPECT_EQ(Errors(), 0);
}

TEST_F(PassOptionsTest, FirstPassKeepsEveryKeywordItKnows) {
    Device(
        " ! OUTPUT opt_best ;\n ! XOR OPT_NO_CHANGE ;\n ! AR OPT_ACTIVE_HIGH ;\n ! AP NO_OPT ;\n ! CLK OPT_ACTIVE_LOW "
        ";\n"
        " ! OE OPT_ACTIVE_HIGH ;\n ! DT-OPT_ALL ;\n ! T_REGISTER ;\n ! -QFB&PolarityAfterReg ;\n ! QBAR_REG_FB ;\n"
        "\" a comment line between option lines ! $ \n"
        " ! ACTIVE_HIGH_OUTPUTS ;\n ! MIN_XOR_PT_COUNT 2 ;\n ! MAX_XOR_PT_COUNT 6 ;\n ! USE_EXPANDERS 5 ;\n"
        " ! USE_INPUT_REGISTERS ;\n ! IREG_SUPPORT_PRESET+RESET ;\n ! KEEP_LATCHES ;\n ! LATCH_TRANSPARENT_WHEN 0 ;\n"
        " ! BUILD_XOR ;\n ! FACTOR_EQN ;\n ! swop_pst_rst ;\n ! Single_Lab_Clock ;\n ! swap_apar_on_al ;\n"
        " ! ZERO_APAR_ON_IREG ;\n ! pst_rst=spar ;\n ! block_pst_rst 1 8 4 ;\n ! SIMPLE_SUM_SPLIT 4 ;\n"
        " ! DEFAULT_PACKAGE PK1 ;\n ! PACKAGE PK2 D2 ;\n ! USE_FEEDBACK_REGISTERS ;\n ! REG_WITHOUT_QFB 2 13 14 ;\n"
        " ! SOFT_NoCombinatorial ;\n ! NO_PinNodeWire ;\n ! PROM_Device ;\n ! INTERNAL_CMB_FB ;\n"
        " ! OREG_IREG 1 20 ;\n ! ASYNCH_CLOCKS ;\n ! PINXREF PK1 0 PLCC -1:6 ;\n");
    auto steps = FirstPass();
    EXPECT_EQ(Errors(), 0) << Report();
    EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{
                         {STEP_OUTPUT, 3}, {STEP_XOR, 0}, {STEP_AR, 2}, {STEP_AP, 4}, {STEP_CLK, 1}, {STEP_OE, 2}}));
    GroupRec* g = DesignGroups->FindGroup(GROUP_DTOPT);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->members, nullptr);  // DT-OPT for every signal
    EXPECT_EQ(Options.tRegister, 3);
    EXPECT_EQ(Options.qfbPolarityAfterReg, -1);
    EXPECT_EQ(Options.activeHighOutputs, 1);
    EXPECT_EQ(Options.minXorPtCount, 2);
    EXPECT_EQ(Options.maxXorPtCount, 9999);  // read, but only a later pass keeps it
    EXPECT_EQ(Options.useExpanders, 5);
    EXPECT_EQ(Options.useInputRegisters + Options.iregSupportPresetReset + Options.keepLatches, 3);
    EXPECT_EQ(Options.latchTransparentWhen, 0);
    EXPECT_EQ(Options.buildXor + Options.factorEqn + Options.swopPstRst + Options.singleLabClock, 4);
    EXPECT_EQ(SwapAparOnAL, 1);
    EXPECT_EQ(Options.zeroAparOnIreg + Options.pstRstSpar, 2);
    EXPECT_EQ(Options.blockPstRst[0], 1);
    EXPECT_EQ(Options.blockPstRst[1], 8);
    EXPECT_EQ(Options.blockPstRst[2], 4);
    EXPECT_EQ(Options.simpleSumSplit, 4);
    EXPECT_EQ(DesignPackage, "PK1");
    EXPECT_EQ(Options.packageName, "PK2");
    EXPECT_EQ(Options.packageDevice, "D2");
    EXPECT_EQ(Options.useFeedbackRegisters, 1);
    EXPECT_EQ(Options.regWithoutQfb, (std::vector<int>{13, 14}));
    EXPECT_EQ(Options.oregIreg, (std::vector<int>{20}));
    EXPECT_EQ(Options.softNoCombinatorial + Options.noPinNodeWire + Options.promDevice + Options.internalCmbFb +
                  Options.asynchClocks,
              5);
    // The next section's options are not read.
    EXPECT_EQ(PinCount, 24);
    EXPECT_EQ(MaxPinNode, 40);
}

TEST_F(PassOptionsTest, PackageOfTheDesignAndValuesOutsideTheTable) {
    Device(" ! DEFAULT_PACKAGE PK1 ;\n ! LATCH_TRANSPARENT_WHEN 5 ;\n ! XOR ;\n ! T_REGISTER ;\n");
    DesignPackage = "OWN";
    auto steps = FirstPass();
    EXPECT_EQ(DesignPackage, "OWN");             // only when the design names none
    EXPECT_EQ(Options.latchTransparentWhen, 2);  // 0 and 1 only
    // A class line without its value ends at its ";": the next line is read.
    EXPECT_EQ(Options.tRegister, 3);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0], (std::pair<int, int>{STEP_XOR, 5}));
    EXPECT_EQ(Errors(), 1);
}

TEST_F(PassOptionsTest, FirstPassInternalErrors) {
    Device(" ! OUTPUT OPT_WORST ;\n ! NO_SUCH_OPTION 1 2 ;\n ! t_register ;\n ! AR opt_active_low ;\n");
    auto steps = FirstPass();
    std::string report = Report();
    EXPECT_NE(report.find("  Internal Error: PREOPT Procedure = ProcessFileCommand      OPT_WORST\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("  Internal Error: PREOPT Procedure = StartOpt      NO_SUCH_OPTION\n"), std::string::npos);
    // T_REGISTER is compared with regard to case.
    EXPECT_NE(report.find("  Internal Error: PREOPT Procedure = StartOpt      t_register\n"), std::string::npos);
    EXPECT_EQ(Options.tRegister, 1);
    EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{STEP_OUTPUT, 5}, {STEP_AR, 1}}));
    EXPECT_EQ(Errors(), 3);
}

TEST_F(PassOptionsTest, LaterPassKeepsItsOwnSet) {
    Device(
        " ! OUTPUT no_opt ;\n ! MAX_XOR_PT_COUNT 6 ;\n ! USE_INPUT_REGISTERS ;\n ! LATCH_TRANSPARENT_WHEN 1 ;\n"
        " ! NO_SUCH_OPTION ;\n ! DT-OPT_ALL ;\n ! PACKAGE PK2 D2 ;\n ! KEEP_LATCHES ;\n");
    LaterPass();
    EXPECT_EQ(Errors(), 0);
    EXPECT_EQ(Options.outputMode, 2);  // compared exactly: "no_opt" is none of the words
    EXPECT_EQ(Options.maxXorPtCount, 6);
    EXPECT_EQ(Options.useInputRegisters, 0);
    EXPECT_EQ(Options.latchTransparentWhen, 2);
    EXPECT_EQ(DesignGroups->GetCount(), 0);
    EXPECT_TRUE(Options.packageName.empty());  // not the design's package
    EXPECT_EQ(Options.keepLatches, 1);

    ResetPassOptions();
    Device(" ! OUTPUT NO_OPT ;\n ! PACKAGE pk2 D2 ;\n");
    DesignPackage = "PK2";
    LaterPass();
    EXPECT_EQ(Options.outputMode, 4);
    EXPECT_EQ(Options.packageDevice, "D2");
}

}  // namespace
