// The rule check: the interpreter, the logic attributes and the checks and
// conversions of the whole design, on small designs for the K826 checked
// against rules of the test's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fitter/tests/fitter_fixture.h"

namespace {

// The tests run the rule check on small PLA texts, each against rules written for that one case.
// Check builds a data directory, reads the design, runs the check and returns the whole report,
// which Section cuts down to the part on the rules. One table-driven test covers the messages; the
// others also look into the pin list, equations and signal records the check has changed. These
// are state of the fixture, so a test that checks several designs calls FreshDesign between them.
// The expander test skips Check and builds the records directly.
class RuleTest : public FitterTest {
protected:
    // Our pld.opt and k82x.fit; a k82x.drc whose K826 section holds the
    // statements. Returns the report of the rule check.
    std::string Check(const std::string& pla, const std::string& statements) {
        // The option and fit files are copied as they are; only the rules file varies from test to
        // test.
        for (const char* f : {"pld.opt", "k82x.fit"}) Write(f, Read_file(source_ + "/data/" + f));
        Write(RulesFileName, "k82x.drc of a test (V3.22)\n$DEVICE K826 44 70\n" + statements + "\n$ !EOF!\n");
        UseDataDir(dir_);
        ReadText(pla);
        // Reading must leave no error, so that errors counted after CheckRules belong to the rule
        // check and not to a mistake in the test's PLA text.
        EXPECT_EQ(0, Errors()) << Report();
        CheckRules();
        return Report();
    }
    // The section of the rule check in a report.
    static std::string Section(const std::string& report) {
        // The last heading is taken, so messages from reading the design are cut off. Without a
        // heading the result is empty: expected texts then fail, but a list of absent texts alone
        // would pass.
        size_t from = report.rfind("DESIGN RULE CHECK");
        return from == std::string::npos ? std::string() : report.substr(from);
    }
};

// A PLA design on the K826: its pins, then the blocks of the file.
std::string Design(const std::string& pins, const std::string& blocks, const std::string& head = "") {
    // The head goes between the device and the pin line and carries extra statements such as
    // reservations or floating pins. The pins string starts with its own count, as in "3 clk:1 a:2
    // y:7".
    return "#$ DEVICE K826\n" + head + "#$ NODE_PINS " + pins + "\n" + blocks;
}

// Clock pins of the tests' devices and every dedicated input taking inputs.
const char* const kInputs = "! OUTPUT_CLK 2 1 23 ;\n! INPUT_CLK 2 1 23 ;\n! PIN [ 1..5,23..27 ] INP ;\n";

// One design with its rules, the texts its section must contain and the texts it must not. The
// name only labels a failure.
struct Case {
    const char* name;
    std::string pla;
    std::string rules;
    std::vector<std::string> expected;
    std::vector<std::string> absent;
};

TEST_F(RuleTest, MessagesOfTheRules) {
    // Columns follow .ilb and .ob: row "1- 10" makes y.d = a, and row "-1 01" makes y.c = clk. The
    // other designs are read the same way.
    const std::string dReg = Design("3 clk:1 a:2 y:7", ".i 2\n.o 2\n.ilb a clk\n.ob y.d y.c\n.p 2\n1- 10\n-1 01\n.e\n");
    const std::string comb = Design("2 a:2 y:7", ".i 1\n.o 1\n.ilb a\n.ob y\n.p 1\n1 1\n.e\n");
    // y is clocked by clk on pin 1 and z by clk2 on pin 23, so a limit of one clock pin is
    // exceeded.
    const std::string twoClocks =
        Design("5 clk:1 clk2:23 a:2 y:7 z:8",
               ".i 3\n.o 4\n.ilb a clk clk2\n.ob y.d z.d y.c z.c\n.p 3\n1-- 1100\n-1- 0010\n--1 0001\n.e\n");
    // Five rows drive y, one more than the PT [ 4 ] of the rule. Row 0-0 already covers 010, yet
    // the message counts 5, so the terms are counted as written and not reduced first.
    const std::string fiveTerms =
        Design("4 a:2 b:3 c:4 y:7", ".i 3\n.o 1\n.ilb a b c\n.ob y\n.p 5\n100 1\n010 1\n001 1\n111 1\n0-0 1\n.e\n");
    // y is reset by a and z by b, while both share clk. With a single bank, y's reset fills it and
    // z's different equation is the one reported; a second bank takes it.
    const std::string twoResets = Design("5 clk:1 a:2 b:3 y:7 z:8",
                                         ".i 3\n.o 6\n.ilb a b clk\n.ob y.d z.d y.ar z.ar y.c z.c\n.p 3\n"
                                         "1-- 101000\n-1- 010100\n--1 000011\n.e\n");
    // The cube is the clock term over a, b and clk: "-1-" clocks y with b high and "-0-" with b
    // low. In both, the declared clk drives nothing.
    auto clockedBy = [](const char* cube) {
        return Design("4 clk:1 a:3 b:2 y:7",
                      std::string(".i 3\n.o 2\n.ilb a b clk\n.ob y.d y.c\n.p 2\n1-- 10\n") + cube + " 01\n.e\n");
    };
    // Here y.c = a b and y.oe = c, so clock and enable both need a product term.
    const std::string switchDesign =
        Design("5 clk:1 a:2 b:3 c:4 y:7",
               ".i 4\n.o 3\n.ilb a b c clk\n.ob y.d y.c y.oe\n.p 3\n1--- 100\n11-- 010\n--1- 001\n.e\n");
    // Each branch of the SWITCH offers a fixed source or one term, but only one of the two may
    // take the term.
    const std::string switchRule =
        "! PIN [ 7 ] OUT [ D : PT [ 4 ] , SWITCH { CLK [ PIN [ 1 ] , PT [ 1 ] ] , OE [ VCC , PT [ 1 ] ] } ] ;";
    const std::string clockRule = "! PIN [ 7,8 ] OUT [ D : PT [ 4 ] , CLK : PIN [ 1,23 ] ] ;";

    // Several entries come in pairs where one difference decides the result. Two clocks against a
    // limit of one fail, but pass once ASYNCH_CLK is added. An unused input on an output-only pin
    // is accepted, a used one is not. In CLK : PIN [ 1,-2 ] the minus lists pin 2 in its low
    // sense, so b high is rejected and b low accepted. Where nothing should be reported, the entry
    // expects the line "None." instead of merely listing absent errors.
    const Case cases[] = {
        {"OnlyCombNamed",
         dReg,
         std::string(kInputs) + "! PIN [ 7 ] OUT [ COMB : PT [ 4 ] , CLK : PIN [ 1 ] ] ;",
         {"  Error: 'D' registered equation not allowed for y[7].\n"},
         {}},
        {"OutputOnAnInputRule",
         comb,
         std::string(kInputs) + "! PIN [ 7 ] INP ;",
         {"  Error: Can not use signal y[7] for Output Equation.\n"},
         {"for Input."}},
        {"UnusedInputOnAnOutputRule",
         Design("3 a:2 b:9 y:7", ".i 2\n.o 1\n.ilb a b\n.ob y\n.p 1\n1- 1\n.e\n"),
         std::string(kInputs) + "! PIN [ 7,9 ] OUT [ COMB : PT [ 1 ] ] ;",
         {"Messages:\n                 None.\n"},
         {}},
        {"UsedInputOnAnOutputRule",
         Design("3 a:2 b:9 y:7", ".i 2\n.o 1\n.ilb a b\n.ob y\n.p 1\n11 1\n.e\n"),
         std::string(kInputs) + "! PIN [ 7,9 ] OUT [ COMB : PT [ 1 ] ] ;",
         {"  Error: Can not use signal b[9] for Input.\n"},
         {}},
        {"SignalOnGnd",
         comb,
         "! PIN [ 2 ] GND ;\n! PIN [ 7 ] OUT [ COMB : PT [ 1 ] ] ;",
         {"  Error: Signal a[2] can not be placed on GND.\n"},
         {}},
        {"ReservationOnGnd",
         Design("2 a:2 y:7", ".i 1\n.o 1\n.ilb a\n.ob y\n.p 1\n1 1\n.e\n", "#$ GROUP RESERVE_PINS 1 9\n"),
         std::string(kInputs) + "! PIN [ 9 ] GND ;\n! PIN [ 7 ] OUT [ COMB : PT [ 1 ] ] ;",
         {"  Warning: GROUP RESERVE_PIN 9 ignored due to GND.\n"},
         {"  Error:"}},
        {"TooManyOutputClocks",
         twoClocks,
         "! OUTPUT_CLK 1 1 ;\n! INPUT_CLK 1 1 ;\n! PIN [ 1..5,23..27 ] INP ;\n" + clockRule,
         {"  Error: Too many output clock pins declared.\n         Found = 2  ,  Maximum = 1\n"},
         {"Too many Input"}},
        {"AsynchronousClocks",
         twoClocks,
         "! OUTPUT_CLK 1 1 ;\n! INPUT_CLK 1 1 ;\n! ASYNCH_CLK\n! PIN [ 1..5,23..27 ] INP ;\n" + clockRule,
         {"Messages:\n                 None.\n"},
         {}},
        {"TooManyTerms",
         fiveTerms,
         std::string(kInputs) + "! PIN [ 7 ] OUT [ COMB : PT [ 4 ] ] ;",
         {"  Error: Logic equation has too many product terms on signal y[7].\n         Found = 5  ,  Maximum = 4\n"},
         {}},
        {"OneBankForTwoResets",
         twoResets,
         std::string(kInputs) + "! PIN [ 7,8 ] OUT [ D : PT [ 4 ] , CLK : PIN [ 1 ] , AR : BANK [ 3 ] ] ;",
         {"  Error: Logic equation for signal z.AR[8] is redefining a banked expression.\n"},
         {"y.AR"}},
        {"TwoBanksForTwoResets",
         twoResets,
         std::string(kInputs) + "! PIN [ 7,8 ] OUT [ D : PT [ 4 ] , CLK : PIN [ 1 ] , AR : BANK [ 3,4 ] ] ;",
         {"Messages:\n                 None.\n"},
         {}},
        {"ClockOfTheWrongSense",
         clockedBy("-1-"),
         std::string(kInputs) + "! PIN [ 7 ] OUT [ D : PT [ 4 ] , CLK : PIN [ 1,-2 ] ] ;\n! ASYNCH_CLK",
         {"  Error: Pin signal b[2] can not be assigned to y.CLK[7].\n"},
         {}},
        {"ClockOfTheListedSense",
         clockedBy("-0-"),
         std::string(kInputs) + "! PIN [ 7 ] OUT [ D : PT [ 4 ] , CLK : PIN [ 1,-2 ] ] ;\n! ASYNCH_CLK",
         {"Messages:\n                 None.\n"},
         {}},
        {"SwitchClockFromLogic",
         switchDesign,
         std::string(kInputs) + switchRule + "\n! ASYNCH_CLK",
         {"  Error: Signals y.C and y.OE can not both have logic equations.\n"},
         {}},
        {"PolarityOfTheSlot",
         comb,
         std::string(kInputs) + "! PIN [ 7 ] OUT [ COMB : PT [ 1 : AL ] ] ;",
         {"  Error: Polarity specified for LHS signal y[7] must be Active Low.\n"},
         {}},
        {"FeedbackKind",
         Design("3 clk:1 a:2 y:7", ".i 3\n.o 2\n.ilb a y.q clk\n.ob y.d y.c\n.p 2\n11- 10\n--1 01\n.e\n"),
         std::string(kInputs) + "! PIN [ 7 ] OUT [ D : PT [ 4 ] : FB [ CMB ] , CLK : PIN [ 1 ] ] ;",
         {"  Error: Register Q feedback not allowed for signal y.D[7].\n"},
         {}},
        {"InternalOnly",
         comb,
         std::string(kInputs) + "! PIN [ 7 ] INTERNAL_ONLY ;",
         {"  Error: Node 7 is not a valid output node number.\n"},
         {}},
        {"UnknownClause",
         comb,
         std::string(kInputs) + "! PIN [ 7 ] OUTPUT [ COMB : PT [ 1 ] ] ;",
         {"  Internal Error: Unrecognized DRC word = 'OUTPUT'    DRC_SIGNAL\nSigNum= 7 \n"},
         {}},
        {"LowerCaseOptionInPT",
         comb,
         std::string(kInputs) + "! PIN [ 7 ] OUT [ comb : pt [ 1 : ah ] ] ;",
         {"  Internal Error: Unrecognized DRC word = 'ah'    DRC_PT\n"},
         {"'comb'", "'pt'"}},
        {"FloatingSignals",
         "#$ DEVICE K826\n#$ NODE_PINS 1 a:2\n#$ NODES 1 n\n.i 1\n.o 1\n.ilb a\n.ob n\n.p 1\n1 1\n.e\n",
         std::string(kInputs) + "! FLOAT [ 0 ] OUT [ COMB : PT [ 1 : AL ] ] ;",
         {"  Error: Polarity specified for LHS signal n must be Active Low.\n"},
         {}},
        {"CombinatorialAndRegistered",
         Design("3 clk:1 a:2 x:7", ".i 2\n.o 3\n.ilb a clk\n.ob x x.d x.c\n.p 2\n1- 110\n-1 001\n.e\n"),
         std::string(kInputs) + "! PIN [ 7 ] OUT [ COMB : PT [ 1 ] , D : PT [ 1 ] , CLK : PIN [ 1 ] ] ;",
         {"  Error: x.D can not be used with combinatorial o/p x.\n"},
         {}},
        {"TwoClausesOneSignal",
         Design("2 a:2 y:7", ".i 2\n.o 1\n.ilb a y\n.ob y\n.p 1\n11 1\n.e\n"),
         std::string(kInputs) + "! PIN [ 7 ] OUT [ COMB : PT [ 1 ] : FB [ PIN , CMB ] ] && INP ;",
         {"Messages:\n                 None.\n"},
         {}},
    };
    for (const Case& c : cases) {
        // Many cases end with errors counted; without a fresh design the next one would fail the
        // zero-error test inside Check.
        FreshDesign();
        std::string report = Section(Check(c.pla, c.rules));
        for (const std::string& e : c.expected)
            EXPECT_NE(std::string::npos, report.find(e)) << c.name << "\n" << report;
        for (const std::string& a : c.absent) EXPECT_EQ(std::string::npos, report.find(a)) << c.name << "\n" << report;
    }
}

// The reservations of GROUP RESERVE_PINS: a pin already used is reported,
// the others get Reserved1, Reserved2 (a name the design uses is skipped),
// a number beyond the pins is ignored. The reservation's input reads unused.
TEST_F(RuleTest, ReservedPins) {
    // Pins 7 to 10 may serve as output or input, so the reserved pins 9 and 10 have a rule that
    // accepts them.
    const std::string rules = std::string(kInputs) + "! PIN [ 7..10 ] OUT [ COMB : PT [ 1 ] ] && INP ;";
    std::string report = Section(
        Check(Design("2 a:2 y:7", ".i 1\n.o 1\n.ilb a\n.ob y\n.p 1\n1 1\n.e\n", "#$ GROUP RESERVE_PINS 4 2 9 10 50\n"),
              rules));
    EXPECT_NE(std::string::npos,
              report.find("  Warning: Fixed signal a[2] conflicts with GROUP RESERVE_PIN request.\n"))
        << report;
    EXPECT_NE(std::string::npos,
              report.find("  Warning: GROUP RESERVE_PIN 50 ignored due to being > max. valid pin number.\n"));
    EXPECT_EQ(0, Errors()) << report;
    // The leading 4 in the request is its count. Pins 2 and 50 are refused and use up no number,
    // so 9 becomes Reserved1 and 10 Reserved2.
    EXPECT_STREQ("Reserved1", PinNodeList->GetSignalName(9));
    EXPECT_STREQ("Reserved2", PinNodeList->GetSignalName(10));
    int entry = ILBList->FindSignal("Reserved1", LT_PIN);
    ASSERT_NE(0, entry);
    EXPECT_EQ(0, IsInputUsed(entry));

    FreshDesign();
    report = Section(Check(Design("2 a:2 Reserved1:7", ".i 1\n.o 1\n.ilb a\n.ob Reserved1\n.p 1\n1 1\n.e\n",
                                  "#$ GROUP RESERVE_PINS 1 9\n"),
                           rules));
    EXPECT_EQ(0, Errors()) << report;
    EXPECT_STREQ("Reserved2", PinNodeList->GetSignalName(9));
}

// IREG names no pin of the design's input register: it becomes a buried D
// register "din_QI" that takes every use of the .QI input and its clock.
TEST_F(RuleTest, InputRegisterConverted) {
    // y reads din.qi and din.ci is clk. The FLOAT rule is needed because the new register din_QI
    // has no pin and must find its D, clock, preset and reset there.
    std::string report =
        Section(Check(Design("3 clk:1 din:7 y:8",
                             ".i 1\n.o 1\n.ilb din.qi\n.ob y\n.p 1\n1 1\n.e\n.i 1\n.o 1\n.ilb clk\n.ob din.ci\n"
                             ".p 1\n1 1\n.e\n"),
                      "! OUTPUT_CLK 2 1 23 ;\n! INPUT_CLK 2 1 23 ;\n! IREG 1 2 ;\n! PIN [ 1..5,7 ] INP ;\n"
                      "! PIN [ 8 ] OUT [ COMB : PT [ 1 ] ] ;\n"
                      "! FLOAT [ 0 ] OUT [ D : PT [ 1 ] , CLK : PIN [ 1 ] , AP : PT [ 1 ] , AR : PT [ 1 ] ] ;"));
    EXPECT_NE(std::string::npos, report.find("  Information: Signal din is converted to an Output Register/Latch.\n"))
        << report;
    EXPECT_EQ(0, Errors()) << report;
    EXPECT_EQ("din_QI.Q", OutEq("y", LT_COMB));
    EXPECT_EQ("din", OutEq("din_QI", LT_D));
    // The .QI entry has gone from the inputs while a plain pin entry for din exists, since the new
    // register's D reads the pin.
    EXPECT_EQ(0, ILBList->FindSignal("din", LT_QI));
    EXPECT_NE(0, ILBList->FindSignal("din", LT_PIN));
    SignalRec* node = FindFloatRec("din_QI", nullptr);
    ASSERT_NE(nullptr, node);
    SignalRec* out = GetOutputSRP(node);
    ASSERT_TRUE(out && out->FRptr && out->FRptr->LRptr[SLOT_C]);
    EXPECT_EQ("clk", Eq(out->FRptr->LRptr[SLOT_C]->eptr));
    // The design gives no reset, so the slot holds the constant GND although the rule offers a
    // product term.
    EXPECT_EQ("GND", Eq(out->FRptr->LRptr[SLOT_AR]->eptr));
    EXPECT_EQ(nullptr, GetIregSRP(PinNodeSRP[7]));
    EXPECT_NE(nullptr, FindRecordOfKind(PinNodeSRP[7], REC_INPUT));
}

// CombOP&RegFB: the registered node whose D logic equals a pin's
// combinatorial logic shares its macrocell; its feedback takes the pin's
// name and its clock goes to the pin's output.
TEST_F(RuleTest, CombinatorialOutputPairedWithRegister) {
    // Row "11 11" gives y and n.d the same logic, a b, which is what makes them a pair. z reads
    // n.q, and clk clocks only n.
    std::string report = Section(
        Check("#$ DEVICE K826\n#$ NODE_PINS 5 clk:1 a:2 b:3 y:7 z:8\n#$ NODES 1 n\n"
              ".i 2\n.o 2\n.ilb a b\n.ob y n.d\n.p 1\n11 11\n.e\n.i 1\n.o 1\n.ilb n.q\n.ob z\n.p 1\n1 1\n.e\n"
              ".i 1\n.o 1\n.ilb clk\n.ob n.c\n.p 1\n1 1\n.e\n",
              std::string(kInputs) + "! CombOP&RegFB\n! PIN [ 7,8 ] OUT [ COMB : PT [ 1 ] , CLK : PIN [ 1 ] ] ;\n"
                                     "! FLOAT [ 0 ] OUT [ D : PT [ 1 ] , CLK : PIN [ 1 ] ] ;"));
    EXPECT_NE(std::string::npos, report.find("  Information: Assigning signals y and n.D to same macrocell.\n"))
        << report;
    EXPECT_EQ(0, Errors()) << report;
    EXPECT_EQ(nullptr, FindFloatRec("n", nullptr));
    // The size is checked before indexing. Entries go by pin number, so the pair sits at 7, the
    // pin of y, and keeps the register's signal n.
    ASSERT_EQ(115u, CombRegPairs.size());
    ASSERT_NE(nullptr, CombRegPairs[7]);
    EXPECT_STREQ("n", CombRegPairs[7]->signal->GetName());
    EXPECT_EQ("y.Q", OutEq("z", LT_COMB));
    SignalRec* out = GetOutputSRP(PinNodeSRP[7]);
    ASSERT_TRUE(out->FRptr->LRptr[SLOT_C]);
    // y had no clock in the design; the one found on its output now is n's.
    EXPECT_EQ("clk", Eq(out->FRptr->LRptr[SLOT_C]->eptr));
}

// EN [ 5 & PT ]: the enable pin's literal leaves the output enable's product
// term. EN [ 7 & PT_MUX ]: a floating input used only as an output enable is
// placed on the free enable pin. PIN [ 1 : FIX ] places a floating clock.
TEST_F(RuleTest, AttributesThatChangeTheDesign) {
    // y.oe is e a, with e on pin 5. The enable pin supplies e itself, so only a is left for the
    // product term.
    std::string report =
        Section(Check(Design("3 e:5 a:2 y:7", ".i 2\n.o 2\n.ilb e a\n.ob y y.oe\n.p 2\n-1 10\n11 01\n.e\n"),
                      std::string(kInputs) + "! PIN [ 7 ] OUT [ COMB : PT [ 1 ] , OE : EN [ 5 & PT ] ] ;"));
    EXPECT_EQ(0, Errors()) << report;
    EXPECT_EQ("a", OutEq("y", LT_OE));
    // The enable is checked a second time through the pin's record, because the equation list and
    // the record must agree after the literal is removed.
    EXPECT_EQ("a", Eq(GetOutputSRP(PinNodeSRP[7])->FRptr->LRptr[SLOT_OE]->eptr));

    FreshDesign();
    // g is declared without a pin and appears only in y.oe, which lets the rule put it on pin 7.
    // That pin must be free and have an input rule of its own.
    report = Section(
        Check(Design("2 a:2 y:8", ".i 2\n.o 2\n.ilb g a\n.ob y y.oe\n.p 2\n-1 10\n11 01\n.e\n", "#$ PINS 1 g\n"),
              std::string(kInputs) + "! PIN [ 8 ] OUT [ COMB : PT [ 1 ] , OE : EN [ 7 & PT_MUX ] ] ;\n"
                                     "! PIN [ 7 ] INP ;"));
    EXPECT_EQ(0, Errors()) << report;
    EXPECT_STREQ("g", PinNodeList->GetSignalName(7));
    EXPECT_NE(nullptr, PinNodeSRP[7]);
    EXPECT_EQ(nullptr, FindFloatRec("g", nullptr));
    ASSERT_NE(nullptr, InputFeedback[7]);
    EXPECT_EQ(FB_PIN, InputFeedback[7]->GetFeedbackType());

    FreshDesign();
    // ck also starts without a pin; as y's clock it is fixed to pin 1 by the rule.
    report = Section(
        Check(Design("2 a:2 y:8", ".i 2\n.o 2\n.ilb a ck\n.ob y.d y.c\n.p 2\n1- 10\n-1 01\n.e\n", "#$ PINS 1 ck\n"),
              std::string(kInputs) + "! PIN [ 8 ] OUT [ D : PT [ 1 ] , CLK : PIN [ 1 : FIX ] ] ;"));
    EXPECT_EQ(0, Errors()) << report;
    EXPECT_STREQ("ck", PinNodeList->GetSignalName(1));
}

// An input shared along CHAIN_FB: the pin's register holds its own input,
// so its pin input takes the shared one, and the pin feedback there moves
// one step along the chain. A chain that ends without a free input is a
// fault of the rules file, written and counted.
TEST_F(RuleTest, SharedInputsAlongTheChain) {
    // y.d = a y y.q reads both the pin and the register of y, so pin 7 needs two feedbacks. Pin 8
    // is already taken by w, which v reads.
    const std::string pla =
        Design("5 clk:1 a:2 y:7 w:8 v:10",
               ".i 5\n.o 3\n.ilb a y y.q clk w\n.ob y.d y.c v\n.p 3\n111-- 100\n---1- 010\n----1 001\n.e\n");
    const std::string rules =
        std::string(kInputs) +
        "! PIN [ 8 ] INP [ IP [ PIN ] ] ;\n! PIN [ 10 ] OUT [ COMB : PT [ 1 ] ] ;\n"
        "! PIN [ 7 ] OUT [ D : PT [ 4 ] : FB [ PIN , Q ] , CLK : PIN [ 1 ] ] && INP [ IP [ PIN , SHARE 8 ] ] ;";
    // After the count 9, the nth value is the next pin after pin n: 7 leads to 8, 8 to 9, and 9
    // ends the chain. The feedback of y moves to 8 and pushes w's from 8 to 9.
    std::string report = Section(Check(pla, "! CHAIN_FB 9 0 0 0 0 0 0 8 9 0 ;\n" + rules));
    EXPECT_EQ(0, Errors()) << report;
    ASSERT_TRUE(InputFeedback[8] && InputFeedback[9]);
    EXPECT_EQ(7, InputFeedback[8]->GetSignal());
    EXPECT_EQ(8, InputFeedback[9]->GetSignal());

    FreshDesign();
    // Now the value for pin 8 is 0, so the chain stops at an input w already holds. Nothing can
    // move, and y is reported as having no input.
    report = Section(Check(pla, "! CHAIN_FB 9 0 0 0 0 0 0 8 0 0 ;\n" + rules));
    EXPECT_NE(std::string::npos,
              report.find("  Internal Error: Procedure = DRC::ShiftChain  \n\nChain:   7   8 \nBack:   0   7 \n"))
        << report;
    EXPECT_NE(std::string::npos, report.find("  Error: Input not available for signal y[7].\n")) << report;
}

// An expander: a node of one product term whose output is active low (the
// reader moves the declared "-" into the entries' polarities), used as a
// plain input in the sense of its entry only. A node that nothing reads is dropped.
TEST_F(RuleTest, ExpanderEquations) {
    // x- = a b is read by y as a 0, the low sense of its entry. u = a also has one term, but no
    // minus sign and no reader.
    ReadText(
        "#$ DEVICE K826\n#$ NODE_PINS 3 a:2 b:3 y:7\n#$ NODES 2 x- u\n.i 2\n.o 2\n.ilb a b\n.ob x u\n.p 2\n11 10\n"
        "1- 01\n.e\n.i 1\n.o 1\n.ilb x\n.ob y\n.p 1\n0 1\n.e\n");
    ASSERT_EQ(0, Errors()) << Report();
    // Only the records are built here, without CheckRules, so the expander test can be called
    // directly on each equation.
    BuildRecords();
    auto equation = [](const char* name) { return OBEquations->GetEquation(OBList->FindSignal(name, LT_COMB)); };
    EXPECT_EQ(1, drc_.IsExpanderEquation("x", equation("x")));
    EXPECT_EQ(0, drc_.IsExpanderEquation("y", equation("y")));
    EXPECT_EQ(0, drc_.IsExpanderEquation("u", equation("u")));
    EXPECT_NE(std::string::npos, Report().find("  Warning: Ignoring unused node signal u.\n"));
    EXPECT_EQ(nullptr, FindFloatRec("u", nullptr));
    EXPECT_NE(nullptr, FindFloatRec("x", nullptr));
}

}  // namespace
