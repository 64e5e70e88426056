// The PLA writer: the device mapping and the file, byte for byte where the
// layout matters, and by truth tables where the function does.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/frame/options.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_utils.h"
#include "foundation/store/vstring.h"
#include "pcsrc/pld2pla/tests/pla_oracle.h"
#include "pcsrc/pldnda/tests/netlist_fixture.h"
#include "pcsrc/synrun/run_lists.h"
#include "tests/support/test_support.h"

namespace {

using netlist::Build;

// Builds small netlists from text, runs them through write_pla into a string and checks header
// lines, sections, notes and the netlist left behind. Write does the plain run, Write_noted adds a
// report file to catch the notes, and Section_of cuts out one section for an exact comparison.
// Where the logic matters the text also goes through the truth table check, which needs the
// netlist as the writer left it. Traced_device replaces the fixture's own device to show in which
// order the writer calls the device operations. Options, run lists, Pld_mapping and the report
// file are shared by the whole process, so they are reset around the tests.
struct Writer : testing::Test {
    void SetUp() override {
        // The options are reset before the source name is set; that name is what the MODULE line
        // shows.
        Reset_options();
        Set_source_name("t.vhd");
        Clear_run_lists();
        Pld_mapping.reset();
    }
    void TearDown() override {
        // Tests set options such as Opt_ff and Opt_fn and leave them set, also when an assertion
        // ends the test early; they are put back here.
        Reset_options();
        Clear_run_lists();
        if (Report_file.is_open()) Report_file.close();
    }
    static std::string Write(netlist::Netlist& n, bool skip_mapping = false) { return Write(n.pld, skip_mapping); }
    static std::string Write(Pld* device, bool skip_mapping = false) {
        std::ostringstream os;
        device->write_pla(os, "t.pla", skip_mapping);
        return os.str();
    }
    // Writes with a report file open and -yv at the level; the notes come
    // back in `notes`.
    static std::string Write_noted(Pld* device, int verbose, bool skip_mapping, std::string& notes) {
        Temp_dir dir("pld2pla");
        Report_file.open(dir.file("t.rpt"));
        Opt_yv = verbose;
        std::string text = Write(device, skip_mapping);
        // Closing comes before reading, so that buffered notes have reached the file.
        Report_file.close();
        notes = Read_file(dir.file("t.rpt"));
        return text;
    }
    // The lines of the text from the first that starts with `head`.
    static std::string From(const std::string& text, const std::string& head) {
        size_t at = text.rfind(head, 0) == 0 ? 0 : text.find("\n" + head);
        return at == std::string::npos ? std::string() : text.substr(at == 0 ? 0 : at + 1);
    }
    static std::string Section_of(const std::string& text, const std::string& ob) {
        // `ob` needs to be only the start of the output list. The search goes back from there to
        // the section's .i line and forward to its .e line.
        size_t at = text.find(".ob " + ob);
        if (at == std::string::npos) return std::string();
        size_t begin = text.rfind("\n.i ", at);
        size_t end = text.find(".e\n", at);
        // The length drops the newline before .i and takes in the three characters of ".e\n": with
        // begin 99 and end 150 it is 53, positions 100 to 152.
        return text.substr(begin + 1, end + 3 - begin - 1);
    }
};

// Compares the whole file. The constant 1 on r.d reads no input, yet its section still lists one,
// clk, with '-' in that column.
TEST_F(Writer, RegisterWithClockAndConstantInput) {
    auto n = Build(R"(
        node clk BUF 1
        node r DFF 14
        r.c = clk
        r.d = 1
    )");
    EXPECT_EQ(Write(*n),
              "#$ TITLE t.pla\n"
              "#$ TOOL zyra4 IR x66a\n"
              "#$ DEVICE K810\n"
              "#$ MODULE t.vhd\n"
              "\n"
              "#$ NODE_PINS 2 clk:1  r:14  \n"
              ".i 1\n.o 1\n.ilb clk \n.ob r.c \n.phase  1\n.type f\n.p 1         \n1 1\n.e\n"
              ".i 1\n.o 1\n.ilb clk \n.ob r.d \n.phase  1\n.type f\n.p 1         \n- 1\n.e\n");
}

// Node a shows two overrides in NODE_PINS: pol adds the '-', and text=B7 takes the place of pin
// number 2. Floating b and v get no number, and v, being virtual, is missing from the FLOAT group
// though not from NOMIN.
TEST_F(Writer, HeaderDirectivesAndGroups) {
    auto n = Build(R"(
        node a BUF 2 pol text=B7 lab=C flags=NOMIN,KEEPXOR
        node b BUF 3 flags=FLOAT
        node v BUF 4 virtual flags=FLOAT,NOMIN
        node r DFF 7 pol flags=KEEPXOR
        r.c = a
        r.d = b & v
    )");
    n->pld->package = Safe_strdup("PLCC20");
    // Blanks, colon, tab and line ends all separate pins, so this string gives a count of 3 and
    // the pins 3, 4 and 11.
    n->pld->reserved_pins = Safe_strdup(" 3:4\t\r\n11 ");
    // A flag set for the whole device is written as ALL instead of a list of names.
    n->pld->all_flags = NF_SOFT;
    Add_run_word(Group_all_list, "DFORCE");
    // The trailing blank is kept in the output, hence the two blanks before ALL in the expected
    // text.
    Add_run_word(Group_all_list, "LAB_A ");
    Add_run_word(Command_list, "Jedec_Hex_Output");
    std::string text = Write(*n);
    EXPECT_EQ(text.substr(text.find("#$ PACKAGE"), text.find(".i ") - text.find("#$ PACKAGE")),
              "#$ PACKAGE PLCC20\n"
              "#$ GROUP RESERVE_PINS 3 3 4 11\n"
              "\n"
              "#$ NODE_PINS 4 a-:B7  b  v  r-:7  \n"
              "#$ GROUP DFORCE ALL\n"
              "#$ GROUP LAB_A  ALL\n"
              "#$ COMMAND Jedec_Hex_Output\n"
              "#$ GROUP USELAB_C 1 a\n"
              "#$ GROUP FLOAT 1 b \n"
              "#$ GROUP KEEPXOR 2 a r \n"
              "#$ GROUP NOMIN 2 a v \n"
              "#$ GROUP SOFT ALL\n");
}

// The only FLOAT node is virtual, so the group would be empty and its line is left out altogether.
// The node still counts in NODE_PINS.
TEST_F(Writer, FloatGroupLeavesOutVirtualNodes) {
    auto n = Build(R"(
        node v BUF 4 virtual flags=FLOAT
        node r DFF 7
        r.c = v
        r.d = v
    )");
    std::string text = Write(*n);
    EXPECT_EQ(text.find("GROUP FLOAT"), std::string::npos);
    // No number for a floating pin.
    EXPECT_NE(text.find("#$ NODE_PINS 2 v  r:7  \n"), std::string::npos);
}

TEST_F(Writer, PinNumbersOffAndPinMap) {
    auto n = Build(R"(
        node a BUF 2
        node r DFF 7
        r.c = a
        r.d = a
    )");
    // Indexed by the device's pin number: pin 2 becomes 31 and pin 7 becomes 36.
    int32_t map[8] = {0, 0, 31, 0, 0, 0, 0, 36};
    n->pld->pin_map = map;
    std::string text = Write(*n);
    EXPECT_NE(text.find("#$ NODE_PINS 2 a:31  r:36  \n"), std::string::npos);
    // A second netlist, without a pin map, shows that Opt_ff drops the numbers altogether.
    auto m = Build("node a BUF 2\nnode r DFF 7\nr.c = a\nr.d = a");
    Opt_ff = 1;
    EXPECT_NE(Write(*m).find("#$ NODE_PINS 2 a  r  \n"), std::string::npos);
}

TEST_F(Writer, LongListsWrap) {
    std::string text_of_netlist;
    for (int i = 1; i <= 12; ++i) {
        std::string in = "input_signal_" + std::to_string(i);
        text_of_netlist += "node " + in + " BUF " + std::to_string(i) + " flags=NOMIN\n";
    }
    text_of_netlist += "node r DFF 14 flags=NOMIN\nr.c = input_signal_1\nr.d = ";
    for (int i = 1; i <= 12; ++i)
        text_of_netlist += (i > 1 ? " & " : "") + std::string("input_signal_") + std::to_string(i);
    auto n = Build(text_of_netlist);
    // Node entries here take 18 characters, so three make 54 and the fourth, at 72, ends the line;
    // the 16 characters before the first name do not count, or 70 would have ended it after three.
    // In the groups the opening does count: 18 plus three names of 15 is 63, and a fourth would
    // pass 75.
    std::string text = Write(*n);
    // Node list: a line is written once it passes 64 characters.
    EXPECT_NE(text.find("\n#$ NODE_PINS 13 input_signal_1:1  input_signal_2:2  input_signal_3:3  input_signal_4:4  \n"
                        "input_signal_5:5  input_signal_6:6  input_signal_7:7  input_signal_8:8  \n"),
              std::string::npos);
    // Groups break before a name would pass column 75.
    EXPECT_NE(text.find("#$ GROUP NOMIN 13 input_signal_1 input_signal_2 input_signal_3 \n"
                        "input_signal_4 input_signal_5 input_signal_6 input_signal_7 input_signal_8 \n"),
              std::string::npos);
    // .ilb breaks before column 80.
    EXPECT_NE(text.find(".ilb input_signal_1 input_signal_2 input_signal_3 input_signal_4 \n"
                        "input_signal_5 input_signal_6 input_signal_7 input_signal_8 input_signal_9 \n"
                        "input_signal_10 input_signal_11 input_signal_12 \n"),
              std::string::npos);
    // r.d is the AND of twelve inputs, so 4096 input values are tried and just one gives 1. It
    // also shows that the wrapped .ilb list reads back as one list.
    oracle::Check_truth_tables(*n, text);
}

// The two clocks hold three terms, but clk & e is common to both and becomes the single row "11
// 11". The term !e belongs to s.c alone, so its row has outputs 01, in the order of the .ob line.
TEST_F(Writer, ControlSectionMergesEqualRows) {
    auto n = Build(R"(
        node clk BUF 1
        node e BUF 2
        node r DFF 14
        node s DFF 15
        r.c = clk & e
        s.c = clk & e | !e
        r.d = s
        s.d = r
    )");
    std::string text = Write(*n);
    EXPECT_EQ(Section_of(text, "r.c s.c"),
              ".i 2\n.o 2\n.ilb clk e \n.ob r.c s.c \n.phase  11\n.type f\n.p 2         \n11 11\n-0 01\n.e\n");
    oracle::Check_truth_tables(*n, text);
}

TEST_F(Writer, ConstantZeroControlsAndConstantRows) {
    auto n = Build(R"(
        node clk BUF 1
        node r DFF 14
        node s DFF 15
        r.c = 0
        r.ap = 0
        r.d = 1
        s.c = clk
        s.ar = 0 | clk
        s.d = r
    )");
    std::string text = Write(*n);
    // c is required: the constant 0 stays as a '?' row; ap is not: left out.
    EXPECT_NE(text.find(".ilb clk \n.ob r.c s.c \n.phase  11\n.type f\n.p 2         \n? 10\n1 01\n.e\n"),
              std::string::npos);
    EXPECT_EQ(text.find("r.ap"), std::string::npos);
    // Unlike r.ap, s.ar has a real term beside its constant 0. The section is therefore written,
    // and the 0 remains as a '?' row that counts in .p 2.
    EXPECT_NE(text.find(".ob s.ar \n.phase  1\n.type f\n.p 2         \n? 1\n1 1\n.e\n"), std::string::npos);
    EXPECT_NE(text.find(".ilb clk \n.ob r.d \n.phase  1\n.type f\n.p 1         \n- 1\n.e\n"), std::string::npos);
    oracle::Check_truth_tables(*n, text);
}

// Register i sits on a pin and has a clock but no D term, which makes the mapping turn it into a
// PT_IDFF. Its clock is then written as .ci and its output read as .qi.
TEST_F(Writer, InputRegisterOnAPin) {
    auto n = Build(R"(
        node clk BUF 1
        node i DFF 3
        node r DFF 14
        i.c = clk
        r.c = clk
        r.d = i
    )");
    std::string text = Write(*n);
    EXPECT_EQ(n->node["i"]->prim_type, PT_IDFF);
    EXPECT_NE(text.find(".ilb clk \n.ob i.ci \n"), std::string::npos);
    EXPECT_NE(text.find(".ilb i.qi \n.ob r.d \n"), std::string::npos);
    oracle::Check_truth_tables(*n, text);
}

TEST_F(Writer, InvertedAndRepeatedColumns) {
    auto n = Build(R"(
        node clk BUF 1
        node a BUF 2
        node b BUF 3
        node r DFF 14
        node s DFF 15
        r.c = clk
        s.c = clk
        r.d = a & !b | a & b
        s.d = a & b
    )");
    Domain* d = n->columns();
    // The matcher can invert a column and make two columns name one output.
    d->set_column(n->column("a", Q_cmo), 3, Q_cmo, 1);
    std::string text = Write(*n);
    EXPECT_NE(text.find(".ilb b \n.ob r.d \n.phase  1\n.type f\n.p 2         \n0 1\n? 1\n.e\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find(".ilb b \n.ob s.d \n.phase  1\n.type f\n.p 1         \n? 1\n.e\n"), std::string::npos);
    oracle::Check_truth_tables(*n, text);
}

// r.d reads both the pin and the internal output of o, so the two columns need different names:
// .pin and .cmb. The pin is listed first, although the term names it last. The data output of o
// itself is written under the bare name.
TEST_F(Writer, CombinatorialBesideAPinIsMarked) {
    auto n = Build(R"(
        node a BUF 1
        node e BUF 2
        node o BUFOE 5
        node r DFF 14
        o = a
        o.oe = e
        r.c = a
        r.d = o.cmo & o.pin
    )");
    std::string text = Write(*n);
    EXPECT_NE(text.find(".ilb o.pin o.cmb \n.ob r.d \n"), std::string::npos) << text;
    EXPECT_NE(text.find(".ilb a \n.ob o \n"), std::string::npos);
    oracle::Check_truth_tables(*n, text);
}

// Nothing reads u, only u reads t, and only t reads x. Being read is therefore not enough to stay:
// the whole chain goes, x included although it has a pin. What is left is r, on its pin, and the
// clk it needs.
TEST_F(Writer, UnneededNodesAreRemovedAndNoted) {
    auto n = Build(R"(
        node clk BUF 1
        node x BUF 2
        node t DFF
        node u DFF
        node r DFF 14
        t.c = clk
        t.d = x
        u.c = clk
        u.d = t
        r.c = clk
        r.d = 1
    )");
    std::string notes;
    std::string text = Write_noted(n->pld, 1, false, notes);
    EXPECT_EQ(notes,
              "Note:  Removed unneeded node 't'.\nNote:  Removed unneeded node 'u'.\n"
              "Note:  Removed unneeded node 'x'.\n");
    EXPECT_NE(text.find("#$ NODE_PINS 2 clk:1  r:14  \n"), std::string::npos);
    EXPECT_EQ(n->pld->nodes.length(), 2);
}

// Even with mapping skipped the unread t leaves both the netlist and the file, but no note is
// written, although the verbose level is higher than in the test above.
TEST_F(Writer, SkippedMappingRemovesQuietly) {
    auto n = Build(R"(
        node clk BUF 1
        node t DFF
        node r DFF 14
        t.c = clk
        r.c = clk
        r.d = 1
    )");
    std::string notes;
    std::string text = Write_noted(n->pld, 2, true, notes);
    EXPECT_EQ(notes, "");
    EXPECT_EQ(text.find("t.c"), std::string::npos);
    EXPECT_NE(text.find("#$ NODE_PINS 2 clk:1  r:14  \n"), std::string::npos);
    EXPECT_EQ(n->pld->nodes.length(), 2);
}

// A device of 20 pins whose operations leave a trace.
struct Traced_device : Pld {
    Traced_device() : Pld(1, "K810", 50, 0, nullptr, nullptr) {}
    std::string trace;
    // Counts the calls of match_node for "r", one in each matching round, so the trace shows how
    // many rounds were run.
    int rounds = 0;
    bool folded = false;
    // Nodes on pin 0 or 25 fall outside this range, which is what sends them to the NODES list
    // rather than NODE_PINS.
    bool is_device_pin(int pin) override { return pin >= 1 && pin <= 20; }
    bool keep_node(Nodea* n) override { return std::string(n->node_name) == "kept"; }
    void find_globals() override { trace += "globals:" + std::to_string(nodes.length()) + " "; }
    void connect_globals() override {
        // Node 1 is the first one in the netlist, i. Its type at this moment tells whether input
        // registers were already converted when the globals are connected.
        Nodea* i = find_node(1);
        trace += std::string("connect:") + (i && i->prim_type == PT_IDFF ? "idff" : "dff") + " ";
    }
    void match_node(Domain*, Nodea* n) override {
        // The first round folds away what "reader" reads, so "gone" goes.
        if (!folded && std::string(n->node_name) == "reader") {
            n->release_qualifier(Q_d);
            folded = true;
            // Asks for another round. `folded` keeps this from happening again, so the matching
            // comes to an end.
            Pld_mapping.templates_changed = 1;
        }
        if (std::string(n->node_name) == "r") trace += "match" + std::to_string(rounds++) + " ";
    }
    // Takes over the nodes and Domain of a fixture.
    void adopt(netlist::Netlist& n) {
        gslist_iterator<Object> it(n.pld->nodes);
        while (Object* o = it.next()) {
            // The nodes and the Domain must point to the device that is being written, not to the
            // fixture's own. They also stay in the fixture's lists, where the truth table check
            // finds them later.
            static_cast<Nodea*>(o)->owner = this;
            nodes.append(o);
        }
        domains.append(n.columns());
        n.columns()->owner = this;
    }
    ~Traced_device() override {
        // The same objects are still listed by the fixture, so the lists are emptied with 0 before
        // the destructor of Pld runs.
        nodes.clear(0);
        domains.clear(0);
    }
};

// Covers the three node lists. v is virtual without a pin and goes to VIRTUAL; p is virtual too,
// but its polarity puts it in NODES as "p-". w has a pin the device lacks and b has none, so both
// are in NODES, and i, clk and r are on device pins.
TEST_F(Writer, DeviceOperationsAndNodeLists) {
    auto n = Build(R"(
        node i DFF 3
        node clk BUF 1
        node v BUF 0 virtual
        node p BUF 0 virtual pol
        node w BUF 25 virtual
        node b BUF 0
        node kept BUF 0
        node gone DFF 0
        node r DFF 14
        node reader DFF 15
        i.c = clk
        gone.c = clk
        gone.d = clk
        reader.c = clk
        reader.d = gone
        r.c = clk
        r.d = i & v & p & w & b
    )");
    Traced_device dev;
    dev.adopt(*n);
    std::string notes;
    std::string text = Write_noted(&dev, 1, false, notes);
    // The globals are looked for while all 10 nodes exist. Two matching rounds follow, the second
    // due to the fold in the first, and the globals are connected last, when i is already an input
    // register.
    EXPECT_EQ(dev.trace, "globals:10 match0 match1 connect:idff ");
    // "reader", left without its D input, became an input register that
    // nothing reads.
    EXPECT_EQ(notes,
              "Note:  Removed unneeded node 'gone'.\nNote:  Removed unneeded node 'kept'.\n"
              "Note:  Removed unneeded node 'reader'.\n");
    EXPECT_NE(text.find("#$ MODULE t.vhd\n#$ VIRTUAL 1 v  \n\n#$ NODES 3 p-  w:25  b  \n\n"
                        "#$ NODE_PINS 3 i:3  clk:1  r:14  \n"),
              std::string::npos)
        << text;
    // w was declared virtual; once it is written as a real node the mark is cleared.
    EXPECT_EQ(n->node["w"]->is_virtual, 0);
    // Ten nodes less gone, kept and reader.
    EXPECT_EQ(dev.nodes.length(), 7);
    oracle::Check_truth_tables(*n, text);

    // -fn: no numbers in the NODES list.
    Opt_fn = 1;
    auto again = Build("node clk BUF 1\nnode w BUF 25\nnode r DFF 14\nr.c = clk\nr.d = w");
    // A new device starts with `folded` false and empty lists.
    Traced_device second;
    second.adopt(*again);
    std::string text2 = Write(&second);
    EXPECT_NE(text2.find("\n#$ NODES 1 w  \n"), std::string::npos) << text2;
}

// Neither node has a pin or a reader, so nothing remains to be written. The file ends after the
// header, without node lists or sections, and the warning goes to the error stream, whose capture
// has to start before the writing.
TEST_F(Writer, EmptyNetlistWarns) {
    auto n = Build("node t DFF\nnode x BUF");
    testing::internal::CaptureStderr();
    std::string text = Write(*n);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning: pla file empty!\n");
    EXPECT_EQ(text, "#$ TITLE t.pla\n#$ TOOL zyra4 IR x66a\n#$ DEVICE K810\n#$ MODULE t.vhd\n");
}

}  // namespace
