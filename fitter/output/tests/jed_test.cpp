// The JEDEC fuse file: the frame and both checksums on fuse descriptions of
// our own, the description language, and the keyword handlers on designs
// read, checked and (for the logic blocks) fitted.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fitter/labfit.h"
#include "fitter/output/jed.h"
#include "fitter/partition.h"
#include "fitter/prep.h"
#include "fitter/pt_allocate.h"
#include "fitter/tests/fitter_fixture.h"
#include "fitter/tests/pla_builder.h"
#include "plamodel/output_file.h"
#include "plamodel/read_file.h"

namespace {

class JedTest : public FitterTest {
protected:
    void SetUp() override {
        FitterTest::SetUp();
        // The rule checker's tie-off, which the fixture's reset dropped.
        if (!VccEquation) VccEquation = newVCC();
    }
    void TearDown() override {
        ResetPartitionLists();
        CommandTable.clear();
        CommandCount = 0;
        JedecFileName.clear();
        FitterTest::TearDown();
    }
    // A description file of our own in the test's directory, holding one
    // section for the device, and the data search pointed there.
    void Phy(const std::string& device, long fuses, const std::string& body) {
        Write("k82x.phy",
              "test description (V3.22)\n\n$ " + device + " " + std::to_string(fuses) + "\n" + body + "\n$ !EOF!\n");
        UseDataDir(dir_);
    }
    // A design-free device for the frame tests.
    void NoDesign() {
        DeviceName = "TEST";
        PinCount = MaxPinNode = 4;
        PinNodeSRP.assign(5, nullptr);
    }
    void Command(const std::string& text) {
        CommandTable.push_back(text);
        CommandCount = static_cast<int>(CommandTable.size());
    }
    // The driver's JEDEC step on the design in memory; the file's text
    // ("" when none was left).
    std::string Jedec() {
        JedecFileName = dir_ + "/out.jed";
        JED jed;
        if (jed.OpenJED() && Errors() == 0) jed.OutputFuseData();
        jed.CloseJED();
        return Read_file(JedecFileName);
    }
    // The rows: from the line after the header's notes up to the C line.
    static std::string Rows(const std::string& jed) {
        size_t end = jed.find("\r\nC");
        size_t start = jed.find("*\r\n", jed.rfind("NOTE", end));
        if (start == std::string::npos || end == std::string::npos) return "";
        return jed.substr(start + 3, end + 2 - start - 3);
    }
    static std::string FuseChecksum(const std::string& jed) {
        size_t at = jed.find("\r\nC");
        return at == std::string::npos ? "" : jed.substr(at + 2, 6);
    }
    // Reads, checks and prepares a design; with fit set it is partitioned
    // and fitted as the driver does.
    void Fitted(const std::string& pla, bool fit = true) {
        ReadDesign(pla);
        prep_.reset(new PREP);
        ASSERT_EQ(0, PrepareFit(setup_, *prep_, &labfit_)) << Report();
        if (!fit) return;
        PARTITION part;
        ASSERT_EQ(0, part.DivideFloatLogic()) << Report();
        labfit_.SetupForLABFIT();
        labfit_.PlaceSignalsInAllLABs();
        ASSERT_EQ(0, Errors()) << Report();
    }
    int Errors() { return MESSAGE::ErrorCount(-1); }

    std::unique_ptr<PREP> prep_;
    LABFIT labfit_;
};

// A handler called on operand words of our own, as the interpreter calls it.
template <typename F, typename... A>
std::string Handle(JED& jed, const std::string& words, F handler, A... args) {
    ReadFile::SetLineText(words.c_str());
    return std::invoke(handler, jed, args...);
}

TEST_F(JedTest, FrameChecksumsAndLineEnds) {
    NoDesign();
    Phy("TEST", 16, "0 : FUSES 10000000 01000000 *");
    std::string jed = Jedec();
    ASSERT_EQ(0, Errors()) << Report();
    // Sixteen fuses with a 1 in the first and the tenth: bytes 1 and 2.
    EXPECT_EQ("C0003*", FuseChecksum(jed));
    EXPECT_EQ("L0\r\n10000000\r\n01000000*Note: STATIC FUSES *\r\n\r\n", Rows(jed));
    EXPECT_NE(std::string::npos, jed.find("\r\nQP4*                 Number of Pins*\r\n"));
    EXPECT_NE(std::string::npos, jed.find("\r\nQF16*                Number of Fuses*\r\n"));
    EXPECT_NE(std::string::npos, jed.find("\r\nF0*                  Note: Default fuse setting 0*\r\n"));
    EXPECT_NE(std::string::npos, jed.find("\r\nC0003*               Note: Fuse Checksum*\r\n"));
    EXPECT_EQ(std::string::npos, jed.find("NOTE NODES")) << "a design without nodes";
    for (size_t i = 0; i < jed.size(); ++i) {
        if (jed[i] == '\n') {
            ASSERT_TRUE(i > 0 && jed[i - 1] == '\r') << "bare line feed at " << i;
        }
    }
    // The transmission checksum: STX through ETX, nothing before or after.
    size_t stx = jed.find('\x02'), etx = jed.find('\x03');
    ASSERT_NE(std::string::npos, stx);
    ASSERT_NE(std::string::npos, etx);
    unsigned sum = 0;
    for (size_t i = stx; i <= etx; ++i) sum += static_cast<unsigned char>(jed[i]);
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04X", sum % 65536);
    EXPECT_EQ(std::string(digits) + "\r\n", jed.substr(etx + 1));
    EXPECT_NE(std::string::npos, Report().find("JEDEC output file '" + JedecFileName + "' created."));
}

TEST_F(JedTest, HexRowsKeepTheFuseChecksum) {
    // A row of 70 fuses: one line of 18 digits, the last with two fuses in
    // its high bits; the C of the L form.
    NoDesign();
    delete[] PtColumns;
    PtColumns = new int[71];
    PtColumns[0] = 70;
    for (int k = 1; k <= 70; ++k) PtColumns[k] = k;
    std::string fuses;
    for (int k = 0; k < 70; ++k) fuses += (k % 3 == 0 || k == 69) ? '1' : '0';
    Phy("TEST", 70, "0 : FUSES " + fuses + " *");
    std::string plain = Jedec();
    ASSERT_EQ(0, Errors()) << Report();
    Command("Jedec_Hex_Output");
    std::string hex = Jedec();
    ASSERT_EQ(0, Errors()) << Report();
    EXPECT_EQ(FuseChecksum(plain), FuseChecksum(hex));
    EXPECT_EQ("K0\r\n924924924924924924\r\n*Note: STATIC FUSES *\r\n\r\n", Rows(hex));
    // Whole digits: FUSES 0101 1100 are the digits 5 and C.
    Phy("TEST", 8, "0 : FUSES 0101 1100 *");
    EXPECT_EQ("K0\r\n5C\r\n*Note: STATIC FUSES *\r\n\r\n", Rows(Jedec()));
}

TEST_F(JedTest, StatementsRowsAndNotes) {
    NoDesign();
    Phy("TEST", 14,
        "\" a comment opens the section\n"
        "00000 : OE 3 [ INP | PT ] : POL 3 [ AH | AL ]\n"
        ": FB 3 [ PIN | Q ] \" one comment between statements\n"
        "$3 : COMMENT a*b c *\n"
        "K_FIELD 00004 : FUSES 1010 *\n"
        "L_FIELD 00008 : EVALUATED_FUSES = EVALUATE_880_INPUT_CLOCKS : EVALUATED_FUSES *\n"
        "00011 : SWITCH 3 [ D | COMB ] { : FUSES 11 * $ } { : FUSES 00 * $ } ;\n"
        "00013 : USE 3 [ 1 | 2 ]");
    std::string rows = Rows(Jedec());
    EXPECT_EQ(0, Errors()) << Report();
    EXPECT_EQ(
        "L00000\r\n000* Note: 3 *\r\n\r\n"
        "L$3\r\n* Note: a_b c*\r\n\r\n"
        "K00004\r\nA\r\n*Note: STATIC FUSES *\r\n\r\n"
        "L00008\r\n001* N *\r\n\r\n"
        // No chain and no equation at pin 3: the first block.
        "L00011\r\n11*Note: STATIC FUSES *\r\n\r\n"
        "L00013\r\n0* Note: 3 *\r\n\r\n",
        rows);
}

TEST_F(JedTest, DescriptionFaults) {
    NoDesign();
    struct Case {
        const char* body;
        const char* message;
    } cases[] = {
        {"0 FUSES 1 *", "Unrecognized JED word = 'FUSES'    ProcessFuseData"},
        {"0 : NOSUCH 1", "Unrecognized JED word = 'NOSUCH'    ProcessFuseData"},
        {"0 : OE 3 ( INP | PT ]", "Unrecognized JED word = '('    OEmux"},
        {"0 : EVALUATED_FUSES ?", "Unrecognized JED word = '?'    EvaluateFuses"},
        // A choice word that its switch does not know (a damaged setting
        // name) set the fuse by default without a word.
        {"0 : SELECT 3 [ XYZ | PIN ]", "Unrecognized JED word = 'XYZ'    FUNCTIONmux"},
        {"0 : REG2 3 [ XCOMB | D | T | LAT ]", "Unrecognized JED word = 'XCOMB'    REG2mux"},
        {"0 : POL 3 [ AH | AX ]", "Unrecognized JED word = 'AX'    POLmux"},
        {"0 : OE2 3 [ GND | VCC | BANK 1 | BANC ]", "Unrecognized JED word = 'BANC'    OE2mux"},
        {"0 : CLK2 3 [ 1 | 2x | 0 | 0 ]", "Unrecognized JED word = '2x'    CP2mux"},
        // The end of the file inside the section body.
        {"0 : FUSES 1 * ", "Unexpected End-Of-File while reading"},
        {"0 : FUSES 1", "Unexpected End-Of-File while reading"},
        {"0 : PT * 2 -> PIN [ 0 ] 3", ""},
        {"K82N_LAB 1 0 : K82N_PTM_PRODUCT_TERMS", "Procedure = JED::K82n_SetLab"},
        {"0 : K82N_PTM_STEERING", "Procedure = JED::K82n_Set_PTM_Steering"},
        {"0 : K82N_LAB_INTERCONNECT_MATRIX 3", "Procedure = JED::K82n_InterconnectMatrix"},
        {"0 : LABCLKPOL 9 1 [ AH | AL ]", "Procedure = JED::K82n_LabClkPol"},
        // A damaged number, with the file's line and the keyword.
        {"0 : K82N_LAB_INTERCONNECT_MATRIX 4294967297", "/k82x.phy line 4, keyword K82N_LAB_INTERCONNECT_MATRIX."},
        {"MUX_SETTINGS 2x A B 0 : FUSES 1 *", "Internal Error: Bad number '2x' in "},
        // A row past the section's fuses (a damaged count that would write
        // without end), also when its address is.
        {"0 : PT * 2147483647 -> PIN [ 0 ] 3", "Exceeded Array Bounds: "},
        {"990 : FUSES 1111111111 1 *", "/k82x.phy line 4, fuse 1000, max = 999"},
    };
    for (const Case& c : cases) {
        MESSAGE::ErrorCount(0);
        Write("out.jed", "an older file\r\n");
        std::string body = c.body;
        // The cases that test the end of the file have no "$ !EOF!" line.
        if (std::string(c.message).find("End-Of-File") != std::string::npos) {
            Write("k82x.phy", "test description (V3.22)\n\n$ TEST 8\n" + body + "\n");
            UseDataDir(dir_);
        } else {
            Phy("TEST", 1000, body);
        }
        size_t before = Report().size();
        std::string jed = Jedec();
        std::string report = Report().substr(before);
        if (*c.message) {
            EXPECT_NE(0, Errors()) << c.body;
            EXPECT_NE(std::string::npos, report.find(c.message)) << c.body << "\n" << report;
            // A failed run leaves the older file whole.
            EXPECT_EQ("an older file\r\n", jed) << c.body;
            EXPECT_NE(std::string::npos, report.find("Errors Detected.")) << c.body;
        } else {
            // No record at the pin: the lookup has no record to refuse.
            EXPECT_EQ(0, Errors()) << c.body << report;
        }
    }
}

TEST_F(JedTest, SwitchBlocksNestToALimit) {
    NoDesign();
    std::string nested = "0 ";
    for (int k = 0; k <= JED::MaxSwitchDepth; ++k) nested += ": SWITCH 3 [ D | COMB ] { ";
    Phy("TEST", 8, nested + ": FUSES 1 * $");
    EXPECT_EQ("", Jedec());
    EXPECT_NE(std::string::npos, Report().find("Unrecognized JED word = 'SWITCH'    SWITCHmux"));
    EXPECT_EQ(1, Errors());
}

TEST_F(JedTest, MissingSectionLeavesTheOlderFile) {
    NoDesign();
    Write("k82x.phy", "test description (V3.22)\n\n$ OTHER 8\n0 : FUSES 1 *\n$ !EOF!\n");
    UseDataDir(dir_);
    Write("out.jed", "older\n");
    std::string jed = Jedec();
    EXPECT_EQ("older\n", jed);
    EXPECT_NE(std::string::npos, Report().find("Input device TEST not supported."));
    // The wrong revision is a warning only.
    Write("k82x.phy", "test description (V3.1)\n\n$ TEST 1\n0 : FUSES 1 *\n$ !EOF!\n");
    MESSAGE::ErrorCount(0);
    jed = Jedec();
    EXPECT_EQ(0, Errors()) << Report();
    EXPECT_NE(std::string::npos, jed.find("L0\r\n1*"));
    EXPECT_NE(std::string::npos, Report().find("Revision (V3.22) of data file"));
}

// ---------------------------------------------------------------- switches
TEST_F(JedTest, OutputEnableChoicesAreSignedPins) {
    PlaBuilder pla("K826");
    pla.Line("#$ PINS 4 a:2 b:3 c:4 y:20").Out("y", {"b c"}).Out("y.oe", {"/a"});
    Fitted(pla.Text(), false);
    JED jed;
    struct Case {
        const char* words;
        const char* value;
    } cases[] = {
        {"20 [ -2 | 2 ]", "0"},                           // the complemented input of pin 2
        {"20 [ 2 | -2 ]", "1"},   {"20 [ 3 | 4 ]", "0"},  // no match: the word rule, nothing
        {"20 [ OUT | PT ]", "1"},                         // no match: PT before OUT
        {"21 [ PT | INP ]", "1"},                         // no equation: INP
        {"4 [ INP | PT ]", "0"},                          // an input pin: OE of a plain input is none
    };
    for (const Case& c : cases) EXPECT_EQ(c.value, Handle(jed, c.words, &JED::OEmux)) << c.words;
    EXPECT_EQ(" Note: 4 ", jed.rowNote);
    EXPECT_EQ(0, Errors()) << Report();
    // The two-fuse switch: the bank of the half that holds the enable; an
    // input has none.
    std::string bank = Handle(jed, "20 [ GND | VCC | BANK 5 | BANK 6 ]", &JED::OE2mux);
    EXPECT_TRUE(bank == "10" || bank == "11") << bank;
    EXPECT_EQ("00", Handle(jed, "4 [ GND | VCC | BANK 5 | BANK 6 ]", &JED::OE2mux));
    EXPECT_EQ(0, Errors()) << Report();
    // An enable in no bank of the choices (as for an output fixed in the
    // other half; here the other LAB's banks): no choice, internal error,
    // never a silent "GND".
    EXPECT_EQ("00", Handle(jed, "20 [ GND | VCC | BANK 9 | BANK 10 ]", &JED::OE2mux));
    EXPECT_NE(std::string::npos, Report().find("Unrecognized JED word = 'BANK'    OE2mux"));
    EXPECT_EQ(1, Errors());
}

TEST_F(JedTest, ClockSwitches) {
    PlaBuilder pla("K826");
    pla.Line("#$ PINS 5 a:2 b:3 ck:1 q:20 r:30")
        .Out("q.d", {"a"})
        .Out("q.c", {"ck"})
        .Out("r.d", {"b"})
        .Out("r.c", {"/ck"});
    Fitted(pla.Text(), false);
    JED jed;
    EXPECT_EQ("01", Handle(jed, "20 [ 23 | 1 | 0 | 0 ]", &JED::CP2mux, "CLK"));
    EXPECT_EQ("11", Handle(jed, "20 [ 23 | 2 | 0 | 0 ]", &JED::CP2mux, "CLK"));
    EXPECT_EQ("11", Handle(jed, "22 [ 1 | 23 | 0 | 0 ]", &JED::CP2mux, "CLK")) << "no clock";
    EXPECT_EQ("1", Handle(jed, "20 [ 23 | 1 ]", &JED::CPmux, "CLK"));
    EXPECT_EQ("0", Handle(jed, "20 [ AH | AL ]", &JED::CLKPOLmux));
    EXPECT_EQ("1", Handle(jed, "30 [ AH | AL ]", &JED::CLKPOLmux));
    EXPECT_EQ("01", Handle(jed, "20 [ COMB | D | T | LAT ]", &JED::REG2mux));
    EXPECT_EQ(0, Errors()) << Report();
    // A clock of two literals.
    SignalRec* q = GetOutputSRP(PinNodeSRP[20]);
    ASSERT_TRUE(q && q->FRptr && q->FRptr->LRptr[SLOT_C]);
    Equation* two = new Equation;
    int* term = NewIntList(2);
    term[0] = 2;
    term[1] = ILBList->FindSignal("a", 0);
    term[2] = ILBList->FindSignal("b", 0);
    two->AddPT(term, 1, 1);
    ReplaceEquation(q->FRptr->LRptr[SLOT_C]->eptr, two);
    EXPECT_EQ("11", Handle(jed, "20 [ 1 | 23 | 0 | 0 ]", &JED::CP2mux, "CLK"));
    EXPECT_NE(std::string::npos, Report().find("Unrecognized JED word = '!Single Signal Clock'    CP2mux"));
    EXPECT_EQ(1, Errors());
}

// ---------------------------------------------------------------- PT groups
TEST_F(JedTest, ProductTermGroupsAndConnectFlags) {
    PlaBuilder pla("K826");
    pla.Line("#$ PINS 4 a:2 b:3 c:4 y:20").Out("y", {"a b", "/c", "a /b c"});
    Fitted(pla.Text(), false);
    // Columns of our own: the pins' true and complemented inputs.
    delete[] PtColumns;
    PtColumns = new int[7]{6, 2, -2, 3, -3, 4, -4};
    for (int p : {2, 3, 4}) {
        delete InputFeedback[static_cast<size_t>(p)];
        InputFeedback[static_cast<size_t>(p)] = new FeedbackRec;
        InputFeedback[static_cast<size_t>(p)]->SetFeedback(FB_PIN, p);
    }
    Phy("K826", 68, "0 : PT * 8 -> PIN [ 0 ] 20\n48 : PTCONNECT\n56 : VCCPT * 2 -> OE [ 0 ] 20");
    std::string rows = Rows(Jedec());
    ASSERT_EQ(0, Errors()) << Report();
    EXPECT_EQ(
        "L0\r\n"
        "011001\r\n"  // a /b c (the terms in falling literal counts)
        "010111\r\n"  // a b
        "111110\r\n"  // /c
        "000000\r\n000000\r\n000000\r\n000000\r\n000000\r\n"
        "* Node y[20] => LOGIC : 8 *\r\n\r\n"
        "L48\r\n11100000\r\n**\r\n\r\n"
        // VCCPT over an output enable that is the constant 1 of a pin.
        "L56\r\n111111\r\n000000\r\n* Node y[20] => OE : 2 *\r\n\r\n",
        rows);
}

// ---------------------------------------------------------------- logic blocks
TEST_F(JedTest, LogicBlockRowsOfAFittedDesign) {
    PlaBuilder pla("K826");
    pla.Line("#$ PINS 4 a:2 b:3 c:4 y:20").Out("y", {"a b", "/c"});
    Fitted(pla.Text());
    int lab = FindLabOfMacrocell(20);
    ASSERT_GE(lab, 1);
    int empty = lab == 1 ? 2 : 1;
    const std::string other = std::to_string(empty);
    Phy("K826", 100000,
        "K82N_LAB " + other + " 0 : K82N_PTM_PRODUCT_TERMS\n1 : K82N_PTM_STEERING\n" +
            "2 : K82N_LAB_INTERCONNECT_MATRIX " + other + "\n3 : LABCLKPOL " + other + " 1 [ AH | AL ]\n" +
            "K82N_LAB " + std::to_string(lab) + " 4 : K82N_PTM_PRODUCT_TERMS\n5 : K82N_PTM_STEERING");
    std::string rows = Rows(Jedec());
    ASSERT_EQ(0, Errors()) << Report();
    // The LAB without outputs: 80 rows of '1', 16 steering rows of '0'.
    std::string ones(48, '1'), blocks;
    for (int k = 0; k < 80; ++k) blocks += ones + "\r\n";
    EXPECT_EQ(0u, rows.find("L0\r\n" + blocks + "**\r\n\r\nL1\r\n"));
    std::string zeros;
    for (int k = 0; k < 16; ++k) zeros += "000000000000\r\n";
    EXPECT_NE(std::string::npos, rows.find("L1\r\n" + zeros + "**\r\n\r\nL2\r\n"));
    // No multiplexer of it selects anything (four-fuse settings of our K826? no:
    // no MUX_SETTINGS at all gives the five-fuse "no source").
    EXPECT_NE(std::string::npos, rows.find("L2\r\n11110 11110"));
    // The clock is not used: "0". Its note is gone: K82N_LAB, which stands
    // before the next row's address, empties the note first.
    EXPECT_NE(std::string::npos, rows.find("L3\r\n0**\r\n")) << rows;
    // The fitted LAB: two term rows, the others by their pair partner.
    const PT_ALLOCATE* pa = LabData[static_cast<size_t>(lab)]->ptAllocate;
    ASSERT_TRUE(pa);
    int placed = 0;
    for (int s = 0; s < PT_ALLOCATE::Slots; ++s) placed += pa->ptidVal[s] >= 0;
    EXPECT_EQ(2, placed);
    size_t at = rows.find("L4\r\n");
    ASSERT_NE(std::string::npos, at);
    std::string ptm = rows.substr(at + 4, 80 * 50);
    int termRows = 0;
    for (int s = 0; s < 80; ++s) {
        std::string row = ptm.substr(static_cast<size_t>(s) * 50, 48);
        int t = pa->ptidVal[s];
        int partner = s % 4 == 0 ? s + 1 : s % 4 == 1 ? s - 1 : -1;
        if (t >= 0) {
            ++termRows;
            EXPECT_NE(ones, row) << s;
        } else if (partner >= 0 && pa->ptidVal[partner] >= 0) {
            EXPECT_EQ(std::string(48, '0'), row) << s;
        } else {
            EXPECT_EQ(ones, row) << s;
        }
    }
    EXPECT_EQ(2, termRows);
    // A clock pin that is none of the LAB's: internal error, "0".
    JED jed;
    EXPECT_EQ("0", Handle(jed, std::to_string(lab) + " 2 [ AH | AL ]", &JED::K82n_LabClkPol));
    EXPECT_NE(std::string::npos, Report().find("Unrecognized JED word = ']'    LABCLKPOL"));
}

TEST_F(JedTest, InterconnectLinesOfTwelve) {
    // 36 multiplexers (K828) in the L form: three lines of twelve.
    PlaBuilder pla("K828");
    pla.Line("#$ PINS 3 a:3 b:4 y:12").Out("y", {"a b"});
    Fitted(pla.Text(), false);
    Phy("K828", 1000, "MUX_SETTINGS 2 00000 00001 0 : K82N_LAB_INTERCONNECT_MATRIX 8");
    std::string rows = Rows(Jedec());
    ASSERT_EQ(0, Errors()) << Report();
    std::string line;
    for (int k = 0; k < 12; ++k) line += std::string(k ? " " : "") + "11110";
    EXPECT_EQ("L0\r\n" + line + "\r\n" + line + "\r\n" + line + "\r\n**\r\n\r\n", rows);
    Command("Jedec_Hex_Output");
    rows = Rows(Jedec());
    EXPECT_EQ(0u, rows.find("K0\r\n")) << rows;
    EXPECT_EQ(std::string::npos, rows.find(' '));
}

// ---------------------------------------------------------------- a test device
// The keywords that our 82x data do not use, on a test device: the K826's
// counts and k82x.fit, with rules and a fuse description of its own. The
// expected fuses are read off the keywords' rules.
class TestDevice : public JedTest {
protected:
    // Columns of the AND array: a, /a, b (its input register through the
    // pin), /b, c, /c, y, /y, the expander multiplexer 115 (ExpMuxBase is
    // the 114 positions of LOGICPT), /115, e, /e. The rules: y a D register
    // fed back through Q (its input only in .D functions), its preset and
    // reset tied by default; x a sum whose XOR gate gives it active low; c
    // only a wire, on the expander multiplexer; a's input register preset
    // and reset tied; the feedback polarity ahead of the pin (mode 2).
    std::string Check(const std::string& pla) {
        for (const char* f : {"pld.opt", "k82x.fit"}) Write(f, Read_file(source_ + "/data/" + f));
        Write(RulesFileName,
              "k82x.drc of a test device (V3.22)\n$DEVICE K826 44 70\n"
              "! OUTPUT_CLK 1 1 ;\n! INPUT_CLK 1 1 ;\n! IREG 1 3 ;\n! EXPANDER_MUX_COUNT 1\n"
              "! PT 12 2 -2 3 -3 4 -4 7 -7 115 -115 5 -5 ;\n! XOR&InverterBeforePin\n! PROM_IN 1 5 ;\n"
              "! PIN [ 1,5 ] INP [ IP [ PIN ] ] ;\n"
              "! PIN [ 2 ] INP [ IP [ PIN ] , PRESET=RESET=1 ] ;\n"
              "! PIN [ 3 ] INP && IREG [ CI : PIN [ 1 ] , IP [ PIN ] ] ;\n"
              "! PIN [ 4 ] INP [ IP [ PIN ] , EXPMUX [ 115 ] ] && WIRE ;\n"
              "! PIN [ 7 ] OUT [ D : PT [ 4 ] : FB [ Q ] : DEFAULT [ PRESET=RESET=1 ] , CLK : PIN [ 1 ] , "
              "USEDBY [ .D ] ] ;\n"
              "! PIN [ 8 ] OUT [ COMB : PT [ 1 ] : EXPT ] ;\n"
              "! PIN [ 9 ] OUT [ COMB : XOR [ 4 : 1 : AL ] ] ;\n"
              "! PIN [ 10 ] OUT [ COMB : PT [ 1 ] , OE : EN [ 4 ] ] ;\n"
              "$ !EOF!\n");
        UseDataDir(dir_);
        ReadText(pla);
        EXPECT_EQ(0, Errors()) << Report();
        CheckRules();
        return Report();
    }
    // y = a /y + b (b's input register, clocked as y), x = a /e + /e,
    // z = 0, w = a /e enabled by c, over the input columns `ilb`; `extra`
    // adds a row.
    static std::string Design(const std::string& ilb = "clk a b.qi c e y.q", const std::string& extra = "") {
        return "#$ DEVICE K826\n#$ NODE_PINS 9 clk:1 a:2 b:3 c:4 e:5 y:7 z:8 x:9 w:10\n"
               ".i 6\n.o 7\n.ilb " +
               ilb + "\n.ob y.d y.c b.ci x w w.oe z\n.p " + std::to_string(6 + !extra.empty()) +
               "\n-1---0 1000000\n--1--- 1000000\n1----- 0110000\n-1--0- 0001100\n---1-- 0000010\n"
               "----0- 0001000\n" +
               extra + ".e\n";
    }
};

TEST_F(TestDevice, KeywordsOurDataDoNotUse) {
    Check(Design());
    ASSERT_EQ(0, Errors()) << Report();
    Phy("K826", 1000,
        "0 : REG 7 [ COMB | REG ] : REG 8 [ COMB | D ] : IREG 3 [ D | L ] : IREG 2 [ COMB | D ]\n"
        "1 : FB2 7 [ PIN & 7 | Q & 7 | PIN & 2 | Q & 2 ] : IP 7 [ 2 | 7 ] : IP 2 [ 7 | 2 ]\n"
        "2 : IPOL 5 [ AH | AL ] : IPOL 2 [ AH | AL ] : POL 9 [ AH | AL ] : PROM\n"
        "3 : FPOL PIN 8 [ AH | AL ]\n"
        "4 : PT * 1 -> PIN [ 0 ] 8\n"
        "5 : PT * 1 -> XOR1 [ 0 ] 9\n"
        "6 : PT * 1 -> AP [ 0 ] 7 : PT * 1 -> AR [ 0 ] 7 : PT * 1 -> API [ 0 ] 2 : PT * 1 -> API [ 0 ] 3\n"
        "7 : PT * 2 -> PIN [ 0 ] 7\n"
        "8 : PT * 1 -> OE [ 0 ] 10");
    std::string rows = Rows(Jedec());
    ASSERT_EQ(0, Errors()) << Report();
    EXPECT_EQ(
        // REG: y a register ("REG", 1), z combinational ("COMB", 0); IREG: b
        // an input register clocked by CI ("D", 0), a none ("COMB", 0).
        "L0\r\n1000* Note: 2 *\r\n\r\n"
        // FB2: y's feedback is Q of 7 (the second choice, 01); IP: the
        // signal of 7's feedback is 7, of 2's 2.
        "L1\r\n0111* Note: 2 *\r\n\r\n"
        // IPOL: e is used only complemented (AL), a only true (AH); POL: x
        // turned active low by its XOR gate (AL); PROM writes nothing.
        "L2\r\n101* Note: 9 *\r\n\r\n"
        // FPOL: z, the constant 0, becomes the inverted constant 1 (AL) ...
        "L3\r\n1* Note: 8 *\r\n\r\n"
        // ... whose row is the constant 1.
        "L4\r\n111111111111\r\n* Node z[8] => LOGIC : 1 *\r\n\r\n"
        // x's XOR operand, the constant 1 its gate took.
        "L5\r\n111111111111\r\n* Node x[9] => XOR1 : 1 *\r\n\r\n"
        // y's preset and reset tied by DEFAULT, a's input-register preset
        // tied by PRESET=RESET=1; b has no plain input, so nothing there.
        "L6\r\n111111111111\r\n111111111111\r\n111111111111\r\n000000000000\r\n"
        "* Node y[7] => AP : 1 ,AR : 1 ,API : 1 ,API : 1 *\r\n\r\n"
        // y's terms: a /y and b. The expander column took c's place
        // (UpdatePT: c's own column became 0), and y's true and complemented
        // columns traded places (InvertRegFB): /y is column 7, not 8.
        "L7\r\n011111011111\r\n110111111111\r\n* Node y[7] => LOGIC : 2 *\r\n\r\n"
        // w's enable c, through the expander column (9).
        "L8\r\n111111110111\r\n* Node w[10] => OE : 1 *\r\n\r\n",
        rows);
    EXPECT_EQ((std::vector<int>{2, -2, 3, -3, 0, -4, -7, 7, 4, -115, 5, -5}),
              std::vector<int>(PtColumns + 1, PtColumns + 1 + PtColumns[0]));
}

// The rules' refusals: c, a wire only, in the main logic of x; the pin
// input of y read by x, where USEDBY allows only .D functions.
TEST_F(TestDevice, WhatTheRulesRefuse) {
    std::string report = Check(Design("clk a b.qi c e y.q", "---1-- 0001000\n"));
    EXPECT_NE(std::string::npos, report.find("  Error: Can not use signal c[4] for Input.\n")) << report;
    FreshDesign();
    report = Check(Design("clk a b.qi c e y", "-----1 0001000\n"));
    EXPECT_NE(std::string::npos, report.find("  Error: Signal y can not be used by x.\n")) << report;
}

}  // namespace
