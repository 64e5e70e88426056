// The device step of the PLA reader, the option keyword table, and our
// staged pld.opt read back through them and through the pin table reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data_file_fixture.h"
#include "plamodel/design_tables.h"
#include "plamodel/device_options.h"
#include "plamodel/plcxref.h"
#include "plamodel/signal_list.h"

namespace {

// Checks how the device step turns a pld.opt section into global design state. A test writes a
// small pld.opt, or uses the staged one, sets the data path and calls Extract, which resets the
// design globals and runs ExtractDeviceInfo. The results are then read from PinCount, MaxPinNode,
// PinNodeList and SwapAparOnAL, and failures from the MESSAGE counters and the report. Tests of
// package tables set DesignPackage after Extract, because Extract clears it, and then call
// ReadPinXref. The later tests compare the staged file with a table of expected devices.
class DeviceOptionsTest : public DataFileTest {
protected:
    // The design globals outlive a test, so they go back to their start values here, and the pin
    // list is freed before the base class clears the reader and the messages.
    void TearDown() override {
        ResetDesign();
        DataFileTest::TearDown();
    }
    // PinCount must return to 9999, the start value without which the device step does nothing.
    // PinNodeList is set to null after the delete, since this runs again on the next Extract and
    // in TearDown, and a stale pointer would be deleted twice.
    static void ResetDesign() {
        DeviceName.clear();
        DesignPackage.clear();
        CurrentInputFile.clear();
        PinCount = 9999;
        MaxPinNode = 0;
        SwapAparOnAL = 0;
        delete PinNodeList;
        PinNodeList = nullptr;
    }
    // Runs the device step for a device; returns the reader's pin limit.
    int Extract(const char* device) {
        // Resetting first makes several calls in one test independent of each other. Message
        // counts are not reset, so they add up from call to call.
        ResetDesign();
        // A null device leaves DeviceName empty, which is how the tests reach the "device name not
        // found" error.
        if (device) DeviceName = device;
        int limit = 9999;
        ExtractDeviceInfo(limit);
        return limit;
    }
};

// Case handling depends on the keyword: "block_pst_rst" and "Swap_Apar_On_AL" are found in mixed
// or lower case, while "output" and "t_register" are not.
TEST_F(DeviceOptionsTest, KeywordTableAndClassWords) {
    struct Case {
        const char* keyword;
        DeviceOptionForm form;
    };
    const Case known[] = {{"OUTPUT", OPTION_CLASS_WORD},
                          {"OE", OPTION_CLASS_WORD},
                          {"+QFB&PolarityAfterReg", OPTION_NO_VALUE},
                          {"MAX_XOR_PT_COUNT", OPTION_INTEGER},
                          {"LATCH_TRANSPARENT_WHEN", OPTION_ZERO_OR_ONE},
                          {"block_pst_rst", OPTION_THREE_INTEGERS},
                          {"Swap_Apar_On_AL", OPTION_NO_VALUE},
                          {"DEFAULT_PACKAGE", OPTION_WORD},
                          {"PACKAGE", OPTION_TWO_WORDS},
                          {"OREG_IREG", OPTION_INTEGER_LIST},
                          {"PINXREF", OPTION_PIN_TABLE}};
    for (const Case& c : known) {
        const DeviceOptionKeyword* k = FindDeviceOption(c.keyword);
        // Fatal on null, because the next line reads through the pointer.
        ASSERT_NE(nullptr, k) << c.keyword;
        EXPECT_EQ(c.form, k->form) << c.keyword;
    }
    for (const char* unknown : {"t_register", "output", "QFB&PolarityAfterReg", "GROUP", ""})
        EXPECT_EQ(nullptr, FindDeviceOption(unknown)) << unknown;
    // Zero is a valid class word result, so callers must test for -1 to detect an unknown word.
    // Lower case is accepted here, as "no_opt" shows.
    EXPECT_EQ(4, OptionClassWord("no_opt"));
    EXPECT_EQ(3, OptionClassWord("OPT_BEST"));
    EXPECT_EQ(0, OptionClassWord("OPT_NO_CHANGE"));
    EXPECT_EQ(-1, OptionClassWord("OPT_WORST"));
}

TEST_F(DeviceOptionsTest, DeviceStepOnASmallFile) {
    // D1 sits between another section and the end mark, so the lookup has to pass one head and
    // still stop before LATE. Its comment line comes directly below the head, where it does not
    // end the option scan.
    Write("pld.opt",
          "no mark here\n"
          "$DEVICE OTHER 10 2\n ! SWAP_APAR_ON_AL ;\n"
          "$DEVICE D1 24 8\n"
          "\" a comment line\n"
          "   ! T_REGISTER ;\n   ! swap_apar_on_al ;\n"
          "$ !EOF!\n$DEVICE LATE 5 5\n");
    ReadFile::SetDataPath(dir_.c_str());
    EXPECT_EQ(24, Extract("d1"));
    EXPECT_EQ(24, PinCount);
    // The head "D1 24 8" gives 24 pins and 8 nodes, so the highest number is 24 + 8 = 32. The list
    // holds 33 entries, which makes index 32 valid.
    EXPECT_EQ(32, MaxPinNode);
    ASSERT_NE(nullptr, PinNodeList);
    EXPECT_EQ(33, PinNodeList->GetSize());
    EXPECT_EQ(1, SwapAparOnAL);
    EXPECT_EQ(1, MESSAGE::GetWarningCount());  // the revision mark is missing
    // The argument -1 reads the error count without changing it; 0 clears it, as the test of
    // damaged heads does between its rounds.
    EXPECT_EQ(0, MESSAGE::ErrorCount(-1));

    // The step acts only while PinCount holds its start value.
    int limit = 7;
    // PinCount is still 24 from the Extract above, so limit keeps its 7.
    ExtractDeviceInfo(limit);
    EXPECT_EQ(7, limit);

    // devplace reads no option keyword.
    SetPlaProgram(PlaProgram::devplace);
    EXPECT_EQ(24, Extract("D1"));
    EXPECT_EQ(0, SwapAparOnAL);
    SetPlaProgram(PlaProgram::eqtune);

    // Behind the end mark there is no section.
    EXPECT_EQ(9999, Extract("LATE"));
    EXPECT_EQ(9999, PinCount);
    // Extract set MaxPinNode to 0, so 9999 was written by the step itself. An unknown device still
    // gets a list, sized for the start limit: 9999 + 1 entries.
    EXPECT_EQ(9999, MaxPinNode);
    EXPECT_EQ(10000, PinNodeList->GetSize());
    EXPECT_EQ(1, MESSAGE::ErrorCount(-1));

    // Without a device name: error 19 once.
    Extract(nullptr);
    EXPECT_EQ(9999, PinCount);
    EXPECT_EQ(10000, PinNodeList->GetSize());
    limit = 9999;
    ExtractDeviceInfo(limit);
    // One error comes from LATE and one from the missing name. The second call without a name ran
    // with PinCount at 9999 again, yet added nothing.
    EXPECT_EQ(2, MESSAGE::ErrorCount(-1));
    std::string report = Report();
    EXPECT_NE(std::string::npos, report.find("  Warning: Revision (V3.22) of data file " + dir_ +
                                             "/pld.opt\n           is not being used.\n"));
    EXPECT_NE(std::string::npos, report.find("  Error: Input device LATE not supported.\n"));
    EXPECT_NE(std::string::npos, report.find("  Error: Input device name not found.\n"));
}

TEST_F(DeviceOptionsTest, MissingFileAndComments) {
    ReadFile::SetDataPath(dir_.c_str());
    // No pld.opt has been written yet; the data path alone is set.
    EXPECT_EQ(9999, Extract("D1"));
    EXPECT_EQ(2, MESSAGE::ErrorCount(-1));  // cannot open, not supported
    // A comment line between option lines ends the device step's scan.
    Write("pld.opt", "(V3.22)\n$D D1 4 0\n ! T_REGISTER ;\n\" note\n ! SWAP_APAR_ON_AL ;\n$ !EOF!\n");
    // The head here is written "$D" instead of "$DEVICE" and is still accepted.
    EXPECT_EQ(4, Extract("D1"));
    EXPECT_EQ(0, SwapAparOnAL);
}

// A section without options does not take those of the section after it.
TEST_F(DeviceOptionsTest, SectionWithoutOptions) {
    // Only NEXT has the swap option and a table for package P, so either one turning up for BARE
    // would mean that the scan ran over the next head.
    Write("pld.opt",
          "(V3.22)\n$DEVICE BARE 10 0\n\" nothing here\n"
          "$DEVICE NEXT 12 4\n ! SWAP_APAR_ON_AL ;\n ! PINXREF P 12 PLCC 1:X1 ;\n$ !EOF!\n");
    ReadFile::SetDataPath(dir_.c_str());
    EXPECT_EQ(10, Extract("BARE"));
    EXPECT_EQ(0, SwapAparOnAL);
    PLCXREF x;
    DesignPackage = "P";
    x.ReadPinXref(PinCount);
    EXPECT_EQ(0, x.XrefTableFound());
    EXPECT_EQ(12, Extract("NEXT"));
    EXPECT_EQ(1, SwapAparOnAL);
    // Has to be set again, because Extract("NEXT") cleared it.
    DesignPackage = "P";
    x.ReadPinXref(PinCount);
    EXPECT_EQ(1, x.XrefTableFound());
    EXPECT_EQ(0, MESSAGE::ErrorCount(-1));
}

// A head with a negative or huge count is refused, not used to size lists.
TEST_F(DeviceOptionsTest, DamagedSectionHeads) {
    // The four heads cover a negative pin count, a node count too big for a 32-bit int, a pin
    // count one above the 65535 limit, and a number with a trailing letter.
    for (const char* head :
         {"$DEVICE BAD -5 4\n", "$DEVICE BAD 44 3000000000\n", "$DEVICE BAD 65536 0\n", "$DEVICE BAD 4x 0\n"}) {
        MESSAGE::ErrorCount(0);
        Write("pld.opt", std::string("(V3.22)\n") + head + " ! T_REGISTER ;\n$ !EOF!\n");
        ReadFile::SetDataPath(dir_.c_str());
        EXPECT_EQ(9999, Extract("BAD")) << head;
        EXPECT_EQ(9999, MaxPinNode) << head;
        ASSERT_NE(nullptr, PinNodeList);
        // Each head costs two errors: one for the bad count and one for the device then being
        // unsupported.
        EXPECT_EQ(2, MESSAGE::ErrorCount(-1)) << head;
    }
    // Clearing the error count leaves the report text alone, so the messages of all four rounds
    // can be looked up here.
    std::string report = Report();
    EXPECT_NE(report.find("  Internal Error: Exceeded Array Bounds: pld.opt BAD, max = 65535\n"
                          "  Error: Input device BAD not supported.\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("  Internal Error: Bad number '3000000000' in " + dir_ + "/pld.opt line 2, keyword BAD.\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("  Internal Error: Bad number '4x' in " + dir_ + "/pld.opt line 2, keyword BAD.\n"),
              std::string::npos)
        << report;
    // The largest accepted count: 65535 passes where 65536 was refused above.
    Write("pld.opt", "(V3.22)\n$DEVICE EDGE 65535 0\n$ !EOF!\n");
    MESSAGE::ErrorCount(0);
    EXPECT_EQ(65535, Extract("EDGE"));
    EXPECT_EQ(0, MESSAGE::ErrorCount(-1));
}

// Our pld.opt, as staged for the programs.
class OurPldOptTest : public DeviceOptionsTest {
protected:
    // A fatal failure here keeps the test body from running, so a missing stage directory or an
    // empty pld.opt is reported once, and not as a string of mismatches.
    void SetUp() override {
        DeviceOptionsTest::SetUp();
        ASSERT_FALSE(Stage_dir().empty());
        bin_ = Stage_dir() + "/bin";
        text_ = Read_file(bin_ + "/pld.opt");
        ASSERT_FALSE(text_.empty());
        ReadFile::SetDataPath(bin_.c_str());
    }
    std::string bin_, text_;
};

// The two counts of a section head, in file order. Their sum is the expected MaxPinNode.
struct DeviceHead {
    int pins;
    int nodes;
};

// Expected heads by device name. A section added to or removed from pld.opt needs the same change
// here, since the tests compare both ways. For K810, {20, 8} means 20 pins, MaxPinNode 28 and a
// list of 29 entries.
const std::map<std::string, DeviceHead> kDevices = {
    {"K810", {20, 8}},    {"K811", {24, 12}},   {"K812", {24, 16}},  {"K813", {28, 16}},  {"K814", {28, 20}},
    {"K815", {44, 32}},   {"K816", {44, 32}},   {"K817", {28, 16}},  {"K818", {24, 16}},  {"K819", {24, 16}},
    {"K820", {44, 70}},   {"K826", {44, 70}},   {"K827", {68, 164}}, {"K828", {84, 376}}, {"K809", {44, 32}},
    {"K61V8", {20, 8}},   {"K61V8A", {20, 8}},  {"K61V8B", {20, 8}}, {"K61V8C", {20, 8}}, {"K75V8", {24, 10}},
    {"K75V8A", {24, 10}}, {"K75V8B", {24, 10}}, {"K75V8C", {24, 10}}};

// Splits at white space. A blank line gives an empty vector, so callers may use element 0 only
// after finding a visible character in the line.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

// Section heads and option marks are found anywhere in the text, so '$'
// and '!' appear only there; every section is one of our devices.
TEST_F(OurPldOptTest, LayoutAndSectionHeads) {
    std::istringstream in(text_);
    std::string line;
    // The first line is taken off separately: it must hold the revision mark and is not checked as
    // a head or option.
    std::getline(in, line);
    EXPECT_NE(std::string::npos, line.find("(V3.22)"));
    std::set<std::string> heads;
    bool ended = false;
    while (std::getline(in, line)) {
        std::vector<std::string> w = Words(line);
        if (line.find('$') != std::string::npos) {
            ASSERT_FALSE(ended) << line;
            ASSERT_EQ('$', w[0][0]) << line;
            // The end mark is the two words "$" and "!EOF!". It is handled before the four-word
            // check of ordinary heads, and any later line with a '$' then fails.
            if (w.size() == 2 && w[1] == "!EOF!") {
                ended = true;
                continue;
            }
            ASSERT_EQ(4u, w.size()) << line;
            // Fatal, because at() below would throw for an unknown name.
            ASSERT_TRUE(kDevices.count(w[1])) << line;
            EXPECT_EQ(kDevices.at(w[1]).pins, std::stoi(w[2])) << line;
            EXPECT_EQ(kDevices.at(w[1]).nodes, std::stoi(w[3])) << line;
            EXPECT_TRUE(heads.insert(w[1]).second) << line;
        } else if (line.find('!') != std::string::npos) {
            // The mark must stand alone as the first word and occur once, which allows one option
            // per line.
            ASSERT_EQ("!", w[0]) << line;
            EXPECT_EQ(1, std::count(line.begin(), line.end(), '!')) << line;
        }
    }
    EXPECT_TRUE(ended);
    // Each head was found in the table and none came twice, so equal sizes mean that no device is
    // left without a section.
    EXPECT_EQ(kDevices.size(), heads.size());
}

// Every device section read back by the PLA reader's device step.
TEST_F(OurPldOptTest, EverySectionThroughTheDeviceStep) {
    for (const auto& d : kDevices) {
        EXPECT_EQ(d.second.pins, Extract(d.first.c_str())) << d.first;
        EXPECT_EQ(d.second.pins, PinCount) << d.first;
        EXPECT_EQ(d.second.pins + d.second.nodes, MaxPinNode) << d.first;
        EXPECT_EQ(d.second.pins + d.second.nodes + 1, PinNodeList->GetSize()) << d.first;
        // K816 and K809 are the two devices whose sections set this option. The condition groups
        // as (a || b) ? 1 : 0.
        EXPECT_EQ(d.first == "K816" || d.first == "K809" ? 1 : 0, SwapAparOnAL) << d.first;
    }
    // The counts add up over the loop, so zero here covers all devices.
    EXPECT_EQ(0, MESSAGE::ErrorCount(-1));
    EXPECT_EQ(0, MESSAGE::GetWarningCount());
}

// The whole word must match, so "4x" and the empty word fail. The size is not checked, and stoi
// would throw on a number too large for int.
bool IsInteger(const std::string& w) { return std::regex_match(w, std::regex("-?[0-9]+")); }

// Every option line: a keyword of the table, values of its form, ";".
TEST_F(OurPldOptTest, EveryOptionLineHasAKnownKeywordAndValuesOfItsForm) {
    // Gives the Close at the top of the loop an open file on the first pass.
    ASSERT_EQ(1, ReadFile::Open((bin_ + "/pld.opt").c_str(), 0));
    int lines = 0;
    std::set<std::string> seen;
    for (const auto& d : kDevices) {
        ReadFile::Close();
        // Reopened for each device so that the search starts at the top; the map's order need not
        // be the order of the sections.
        ASSERT_EQ(1, ReadFile::Open((bin_ + "/pld.opt").c_str(), 0));
        int pins = 0, nodes = 0;
        // Leaves the reader just behind the head, so the next word is a comment, an option mark or
        // the start of what follows the section.
        ASSERT_EQ(1, FindDeviceSection(d.first.c_str(), &pins, &nodes)) << d.first;
        std::string w;
        ASSERT_TRUE(ReadFile::GetWord(w));
        while (w[0] == '"') {  // comment lines below the head
            ReadFile::SkipTo(0, 0);
            ASSERT_TRUE(ReadFile::GetWord(w));
        }
        // On entry to each pass, w holds the "!" of an option. The pass reads through the ";" and
        // then one word more, which decides whether another option follows.
        while (w == "!") {
            std::string keyword;
            ASSERT_TRUE(ReadFile::GetWord(keyword));
            const DeviceOptionKeyword* k = FindDeviceOption(keyword.c_str());
            ASSERT_NE(nullptr, k) << d.first << " " << keyword;
            // Stores the table's spelling, not the file's, so the check at the end does not depend
            // on the case used in pld.opt.
            seen.insert(k->keyword);
            std::vector<std::string> v;
            while (ReadFile::GetWord(w) && w != ";") v.push_back(w);
            ASSERT_EQ(";", w) << keyword;
            std::string what = d.first + " " + keyword;
            switch (k->form) {
                case OPTION_NO_VALUE:
                    EXPECT_TRUE(v.empty()) << what;
                    break;
                case OPTION_CLASS_WORD:
                    ASSERT_EQ(1u, v.size()) << what;
                    EXPECT_GE(OptionClassWord(v[0].c_str()), 0) << what;
                    break;
                case OPTION_INTEGER:
                    ASSERT_EQ(1u, v.size()) << what;
                    EXPECT_TRUE(IsInteger(v[0])) << what;
                    break;
                case OPTION_ZERO_OR_ONE:
                    ASSERT_EQ(1u, v.size()) << what;
                    EXPECT_TRUE(v[0] == "0" || v[0] == "1") << what;
                    break;
                case OPTION_THREE_INTEGERS:
                    ASSERT_EQ(3u, v.size()) << what;
                    for (const std::string& x : v) EXPECT_TRUE(IsInteger(x)) << what;
                    break;
                case OPTION_WORD:
                    EXPECT_EQ(1u, v.size()) << what;
                    break;
                case OPTION_TWO_WORDS:
                    EXPECT_EQ(2u, v.size()) << what;
                    break;
                case OPTION_INTEGER_LIST:
                    ASSERT_GE(v.size(), 1u) << what;
                    ASSERT_TRUE(IsInteger(v[0])) << what;
                    // The first value says how many follow: "2 5 7" has a leading 2 and so must
                    // have 3 words.
                    EXPECT_EQ(static_cast<size_t>(std::stoi(v[0])) + 1, v.size()) << what;
                    for (const std::string& x : v) EXPECT_TRUE(IsInteger(x)) << what;
                    break;
                case OPTION_PIN_TABLE: {
                    // In a table such as "P 12 PLCC 1:X1", the first three words are fixed and the
                    // pin entries start at index 3.
                    ASSERT_GE(v.size(), 3u) << what;
                    ASSERT_TRUE(IsInteger(v[1])) << what;
                    // A count of 0 stands for the pin count in the device's head.
                    int count = std::stoi(v[1]) == 0 ? pins : std::stoi(v[1]);
                    EXPECT_LE(count, pins) << what;
                    std::set<int> used;
                    for (size_t i = 3; i < v.size(); ++i) {
                        std::smatch m;
                        ASSERT_TRUE(std::regex_match(v[i], m, std::regex("(-?[0-9]+):([A-Za-z0-9]+)"))) << what << v[i];
                        int n = std::stoi(m[1]);
                        EXPECT_GE(n, -2) << v[i];
                        EXPECT_LE(n, count) << v[i];
                        // Positive numbers name a pin and may occur once per table. Numbers from
                        // -2 to 0 may repeat, as several labels can share them.
                        if (n > 0) {
                            EXPECT_TRUE(used.insert(n).second) << v[i];
                        }
                    }
                    break;
                }
            }
            ++lines;
            ASSERT_TRUE(ReadFile::GetWord(w));
        }
        // The options must run up to the next '$' or a word starting with a letter. A comment line
        // between options would stop the loop with a '"' and fail here, which matters because the
        // device step also stops there and would miss the options below it.
        EXPECT_TRUE(w[0] == '$' || std::isalpha(static_cast<unsigned char>(w[0]))) << d.first << " ends at " << w;
    }
    // Guards against a loop that passes because it found hardly any options.
    EXPECT_GT(lines, 40);
    // Each of these options switches on something eqtune or devplace does
    // (a part of eqtune's passes, the package pin tables): some device sets
    // each, so that none is left off on every device.
    for (const char* k : {"T_REGISTER", "MIN_XOR_PT_COUNT", "MAX_XOR_PT_COUNT", "BUILD_XOR", "SIMPLE_SUM_SPLIT",
                          "FACTOR_EQN", "USE_EXPANDERS", "Block_PST_RST", "USE_INPUT_REGISTERS", "PINXREF",
                          "DEFAULT_PACKAGE", "SWAP_APAR_ON_AL", "KEEP_LATCHES", "DT-OPT_ALL"})
        EXPECT_TRUE(seen.count(k)) << k;
}

// The pin tables of the 82x device.
TEST_F(OurPldOptTest, PinTablesOfTheFitterDevice) {
    ASSERT_EQ(44, Extract("K826"));
    PLCXREF plcc;
    DesignPackage = "KV2K826-143JC";
    plcc.ReadPinXref(PinCount);
    ASSERT_EQ(1, plcc.XrefTableFound());
    EXPECT_STREQ("PLCC", plcc.GetReportType());
    EXPECT_EQ(44, plcc.GetMaxPin());
    // Every pin but the supply pins is labelled by its number.
    EXPECT_STREQ("12", plcc.GetPlcStr(12));
    EXPECT_EQ(12, plcc.GetPlcIdx("12"));
    // A supply pin's label has no signal pin index, so the lookup gives 0; isVCC and isGND
    // recognise it instead.
    EXPECT_EQ(0, plcc.GetPlcIdx("6"));
    EXPECT_EQ(1, plcc.isVCC("6"));
    EXPECT_EQ(1, plcc.isVCC("28"));
    EXPECT_EQ(1, plcc.isGND("17"));
    EXPECT_EQ(1, plcc.isGND("39"));

    ASSERT_EQ(44, Extract("K820"));
    PLCXREF grid;
    DesignPackage = "kv2k820-83gc";
    grid.ReadPinXref(PinCount);
    ASSERT_EQ(1, grid.XrefTableFound());
    EXPECT_STREQ("DEFAULT", grid.GetReportType());
    EXPECT_STREQ("B5", grid.GetPlcStr(12));
    EXPECT_EQ(12, grid.GetPlcIdx("B5"));
    // Label lookup is case-sensitive, unlike the device name lookup.
    EXPECT_EQ(0, grid.GetPlcIdx("b5"));
    EXPECT_STREQ("G3", grid.GetPlcStr(44));
    EXPECT_EQ(1, grid.isVCC("A6"));
    EXPECT_EQ(1, grid.isGND("F5"));
    EXPECT_EQ(1, grid.isNC("G7"));
    std::set<std::string> labels;
    for (int n = 1; n <= 44; ++n) {
        // The four supply positions are left out, which leaves 40 pins to check.
        if (n == 6 || n == 17 || n == 28 || n == 39) continue;  // power
        std::string label = grid.GetPlcStr(n);
        EXPECT_TRUE(std::regex_match(label, std::regex("[A-G][1-7]"))) << n;
        // Labels must be unique, or the lookup from label back to pin number below could not
        // return n for both pins.
        EXPECT_TRUE(labels.insert(label).second) << label;
        EXPECT_EQ(n, grid.GetPlcIdx(label.c_str()));
    }
    EXPECT_EQ(0, MESSAGE::ErrorCount(-1));
}

}  // namespace
