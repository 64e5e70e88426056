// The first pass on records read from small designs, with the device options
// and option steps set by hand: the minimization classes a step gives each
// kind of function, and what becomes of an input register on a device
// without input registers. (Whether the pass keeps the designs' functions
// is proven with berkeley-abc in eqtune_pass1_test.sh.)
#include <gtest/gtest.h>

#include <string>

#include "optimizer/pass_options.h"
#include "optimizer/preopt.h"
#include "plamodel/tests/pla_fixture.h"

namespace {

class PreoptTest : public PlaTest {
protected:
    void SetUp() override {
        PlaTest::SetUp();
        ResetPassOptions();
    }
    void TearDown() override {
        ResetPassOptions();
        PlaTest::TearDown();
    }
    // The records of a design on K810 (20 pins), after the pass with the
    // steps given.
    void Run(const std::string& body, PREOPT& preopt) {
        ReadText("#$ DEVICE K810\n" + body);
        ASSERT_EQ(Errors(), 0) << Report();
        BuildRecords();
        preopt.StartOPT();
    }
    static LogicRec* LR(const char* name, int slot) {
        int n = PinNodeList->FindSignal(name, 0);
        SignalRec* chain = n ? PinNodeSRP[static_cast<size_t>(n)] : FindFloatRec(name, nullptr);
        SignalRec* out = GetOutputSRP(chain);
        return out && out->FRptr ? out->FRptr->LRptr[slot] : nullptr;
    }
};

const char* const Registers =
    "#$ PINS 6 a:2 b:3 t:12 q:13 s:14 u:15\n"
    ".i 2\n.o 4\n.ilb a b\n.ob t.T q.D s u.D\n.phase 1111\n.p 2\n10 1111\n01 1100\n.e\n";

// A toggle function keeps its polarity: an OUTPUT class other than 4 gives it
// class 0. A function of one product term is not minimized unless it was
// asked for active low or active high.
TEST_F(PreoptTest, OutputClassesOfRegisterForms) {
    Options.tRegister = 3;  // T registers stay T
    PREOPT preopt;
    preopt.AddOptStep(STEP_OUTPUT, 2, nullptr);
    Run(Registers, preopt);
    ASSERT_NE(LR("t", SLOT_T), nullptr);
    EXPECT_EQ(LR("t", SLOT_T)->Espresso, 0);
    EXPECT_EQ(LR("q", SLOT_D)->Espresso, 2);
    EXPECT_EQ(LR("s", SLOT_COMB)->Espresso, 2);  // one term, but asked for active high
    EXPECT_EQ(LR("u", SLOT_D)->Espresso, 2);
}

TEST_F(PreoptTest, NoMinimizationStaysAndSingleTermsAreLeftAlone) {
    Options.tRegister = 3;
    PREOPT preopt;
    preopt.AddOptStep(STEP_OUTPUT, 4, nullptr);
    preopt.AddOptStep(STEP_OUTPUT, 3, nullptr);
    Run(Registers, preopt);
    EXPECT_EQ(LR("t", SLOT_T)->Espresso, 0);  // the last step counts
    EXPECT_EQ(LR("q", SLOT_D)->Espresso, 3);
    EXPECT_EQ(LR("s", SLOT_COMB)->Espresso, 4);  // one product term
}

// With expanders a control of several terms is minimized for the polarity
// that fits the request and the function; a constant control is left alone;
// a single literal takes the requested class.
TEST_F(PreoptTest, ControlClassesWithExpanders) {
    Options.useExpanders = 5;
    PREOPT preopt;
    preopt.AddOptStep(STEP_AP, 2, nullptr);
    preopt.AddOptStep(STEP_AR, 1, nullptr);
    preopt.AddOptStep(STEP_OE, 1, nullptr);
    Run("#$ PINS 6 clk:1 a:2 b:3 c:4 q:13 v:14\n"
        ".i 3\n.o 5\n.ilb a b c\n.ob q.D q.AP q.AR v v.OE\n.phase 11011\n.p 3\n1-- 11110\n-1- 01010\n--1 00101\n.e\n"
        ".i 1\n.o 1\n.ilb clk\n.ob q.C\n.phase 1\n.p 1\n1 1\n.e\n",
        preopt);
    // AP = a + b, active high (p 1), asked for active high (t 1): 1.
    EXPECT_EQ(LR("q", SLOT_AP)->Espresso, 1);
    // AR = a + b, active low (p 0), asked for active low (t 0): 2.
    EXPECT_EQ(LR("q", SLOT_AR)->Espresso, 2);
    EXPECT_EQ(LR("v", SLOT_OE)->Espresso, 1);  // a single literal
}

// On a device without input registers: an input register that only feeds
// wires makes each wire a D register of the pin with the register's clock,
// preset and reset (exchanged for a wire that reads it inverted).
TEST_F(PreoptTest, InputRegisterFeedingWiresBecomesTheirRegisters) {
    PREOPT preopt;
    Run("#$ PINS 6 clk:1 p:2 rst:3 w:12 v:13 x:14\n"
        ".i 1\n.o 2\n.ilb p.QI\n.ob w v\n.phase 11\n.p 2\n1 10\n0 01\n.e\n"
        ".i 2\n.o 2\n.ilb clk rst\n.ob p.CI p.ARI\n.phase 11\n.p 2\n1- 10\n-1 01\n.e\n",
        preopt);
    EXPECT_EQ(Errors(), 0);
    EXPECT_NE(Report().find("  Information: Signal p is converted to an Output Register.\n"), std::string::npos);
    for (const char* name : {"w", "v"}) {
        ASSERT_NE(LR(name, SLOT_D), nullptr) << name;
        EXPECT_EQ(LR(name, SLOT_COMB), nullptr) << name;
        ASSERT_NE(LR(name, SLOT_C), nullptr) << name;
        EXPECT_EQ(Eq(LR(name, SLOT_C)->eptr), "clk") << name;
    }
    EXPECT_EQ(Eq(LR("w", SLOT_D)->eptr), "p");
    ASSERT_NE(LR("w", SLOT_AR), nullptr);
    EXPECT_EQ(Eq(LR("w", SLOT_AR)->eptr), "rst");
    ASSERT_NE(LR("v", SLOT_AP), nullptr);  // v holds the complement: the reset sets it
    EXPECT_EQ(LR("v", SLOT_AR), nullptr);
    // The pin's input register has gone; its plain input is left.
    int n = PinNodeList->FindSignal("p", 0);
    EXPECT_EQ(GetIregSRP(PinNodeSRP[static_cast<size_t>(n)]), nullptr);
    EXPECT_NE(ILBList->FindSignal("p", LT_PIN), 0);
    EXPECT_EQ(ILBList->FindSignal("p", LT_QI), 0);
}

// ABEL-4 registers on a device whose polarity fuse stands after the register
// ("QFB&PolarityAfterReg"): a register whose function is written for the
// other polarity than its pin's (q and s, .REG on active-low pins; v, a
// register of phase 0 on an active-high pin) has its preset and reset
// turned round. Single literals and constants are inverted in place; a
// control of more terms stays and the register's function is inverted
// instead; with SWOP_PST_RST preset and reset trade slots. A register of
// the pin's own polarity (t), and every register on a device without the
// option, are left alone.
TEST_F(PreoptTest, Abel4PresetAndResetOfARegisterOfTheOtherPolarity) {
    const char* design =
        "#$ PINS 9 clk:1 a:2 b:3 r:4 p:5 q-:13 s-:14 t:15 v:17\n"
        ".i 5\n.o 13\n.ilb clk a b r p\n.ob q.REG q.AR q.AP s.REG s.AR t.REG t.AR v.REG v.AR q.C s.C t.C v.C\n"
        ".phase 1111111011111\n.p 5\n-11-- 1001010100000\n---1- 0100001010000\n----1 0010000000000\n"
        "-1-1- 0000100000000\n1---- 0000000001111\n.e\n";
    struct Case {
        int qfb, swop;
        const char *qAR, *qAP, *sD, *sAR, *sAP, *vAR, *vAP;
        int sPol;
    } cases[] = {
        {1, 0, "/r", "/p", "/a + /b", "a*r", "null", "/r", "null", 0},
        {1, 1, "p", "r", "a*b", "null", "a*r", "null", "r", 1},
        {0, 0, "r", "p", "a*b", "a*r", "null", "r", "null", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.qfb * 10 + c.swop);
        ResetPassOptions();
        InputDialect = DIALECT_ABEL4;
        PREOPT preopt;
        if (c.qfb && !c.swop) {
            // The K811's own section of pld.opt asks for it.
            ReadText(std::string("#$ DEVICE K811\n") + design);
            ASSERT_EQ(Errors(), 0) << Report();
            ASSERT_EQ(preopt.OpenOPT(), 1);
            ASSERT_EQ(Options.qfbPolarityAfterReg, 1);
            BuildRecords();
            preopt.StartOPT();
        } else {
            Options.qfbPolarityAfterReg = c.qfb;
            Options.swopPstRst = c.swop;
            Run(design, preopt);
        }
        auto eq = [](const char* name, int slot) { return Eq(LR(name, slot) ? LR(name, slot)->eptr : nullptr); };
        for (const char* name : {"q", "s", "t", "v"}) ASSERT_NE(LR(name, SLOT_D), nullptr) << name;
        EXPECT_EQ(eq("q", SLOT_D), "a*b");
        EXPECT_EQ(LR("q", SLOT_D)->LHSpol, 1);
        EXPECT_EQ(eq("q", SLOT_AR), c.qAR);
        EXPECT_EQ(eq("q", SLOT_AP), c.qAP);
        EXPECT_EQ(eq("s", SLOT_D), c.sD);
        EXPECT_EQ(LR("s", SLOT_D)->LHSpol, c.sPol);
        EXPECT_EQ(eq("s", SLOT_AR), c.sAR);
        EXPECT_EQ(eq("s", SLOT_AP), c.sAP);
        EXPECT_EQ(eq("t", SLOT_D), "a*b");
        EXPECT_EQ(eq("t", SLOT_AR), "r");
        EXPECT_EQ(LR("v", SLOT_D)->LHSpol, 0);
        EXPECT_EQ(eq("v", SLOT_AR), c.vAR);
        EXPECT_EQ(eq("v", SLOT_AP), c.vAP);
        DeleteDesignRecords();
        reader_.reset();
    }
    InputDialect = DIALECT_NONE;
}

}  // namespace
