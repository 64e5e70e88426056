// The table-driven device: pins from its devices.dat "setup" section, global
// signals from its "globals" section.  The shared devices.dat reader of this
// process reads the installed sections and those of the test devices below.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "pcsrc/pld2pla/tests/mapping_fixture.h"
#include "tests/support/expect_fatal.h"
#include "tests/support/test_support.h"

namespace {

using netlist::Build;
using netlist::Sum_text;

const char* const Test_devices = R"(
#section t_globals
begin setup
count: 16
from: 1 16 in_out dff buf bufoe
on: 13 in !cmo dff idff
on: 16 in !cmo buf
end setup
begin globals
count: 16
global_pr_ty: cmo 1 ar 3 10 dff
clk_width: 20
global_ty: cmo 2 ap dff tff
global: cmo 9 c
end globals
#end t_globals

#section t_end
begin setup
count: 8
from: 1 8 in_out dff buf
end setup
begin globals
global: cmo 1 c
end chip
global: cmo 1 ar
end globals
#end t_end

#section t_bad_source
begin setup
count: 8
from: 1 8 in_out dff buf
end setup
begin globals
global: c 1 c
end globals
#end t_bad_source

#section t_bad_target
begin setup
count: 8
from: 1 8 in_out dff buf
end setup
begin globals
global: cmo 1 q
end globals
#end t_bad_target

#section t_no_number
begin setup
count: 8
from: 1 8 in_out dff buf
end setup
begin globals
global_pr_ty: cmo 1 ar 3 dff
end globals
#end t_no_number

#section t_setup_end
begin setup
count: 8
from: 1 8 in_out dff buf
end setup
begin globals
end setup
end globals
#end t_setup_end

#section t_unknown
begin setup
count: 8
from: 1 8 in_out dff buf
end setup
begin globals
gobal: cmo 1 c
end globals
#end t_unknown

#section t_no_globals
begin setup
count: 8
from: 1 8 in_out dff buf
end setup
#end t_no_globals
)";

// The installed form of a devices.dat source: the "seek:" index of its
// "#section" ranges, then the text.
std::string Indexed(std::string text) {
    if (text.compare(0, 5, "seek:") == 0) text.erase(0, text.find('\n') + 1);
    std::string index = "seek:";
    std::string name;
    size_t start = 0;
    for (size_t pos = 0; pos < text.size();) {
        size_t next = text.find('\n', pos);
        next = next == std::string::npos ? text.size() : next + 1;
        std::istringstream words(text.substr(pos, next - pos));
        std::string marker, word;
        words >> marker >> word;
        if (marker == "#section") {
            name = word;
            start = next;
        } else if (marker == "#end") {
            index += " " + name + ":" + std::to_string(start) + "," + std::to_string(pos);
        }
        pos = next;
    }
    return index + "\n" + text;
}

// VANTREL_DIR/bin/devices.dat: the installed devices and the test devices.
struct Device_data : testing::Environment {
    void SetUp() override {
        dir = std::make_unique<Temp_dir>("pld2pla");
        mkdir(dir->file("bin").c_str(), 0700);
        std::string source = Read_file(Source_dir() + "/data/devices.dat");
        ASSERT_FALSE(source.empty());
        Write_file(dir->file("bin/devices.dat"), Indexed(source + Test_devices));
        setenv("VANTREL_DIR", dir->path().c_str(), 1);
    }
    void TearDown() override { dir.reset(); }
    std::unique_ptr<Temp_dir> dir;
};
testing::Environment* const Environment = testing::AddGlobalTestEnvironment(new Device_data);

using Table_driven = Mapping;

TEST_F(Table_driven, PinsComeFromTheSetupSection) {
    Pld_table_driven dev(1, "t_globals", nullptr, nullptr);
    EXPECT_EQ(dev.device_id, Device_table_driven);
    EXPECT_EQ(dev.type_d, 0);
    ASSERT_EQ(dev.pin_count, 16);
    EXPECT_TRUE(dev.is_device_pin(16));
    EXPECT_FALSE(dev.is_device_pin(17));
    EXPECT_FALSE(dev.is_device_pin(0));
    EXPECT_EQ(dev.pin_entry(13), 1);
    EXPECT_EQ(dev.pin_entry(12), 3);
    EXPECT_EQ(dev.pin_entry(17), 0);
    // An input-register pin offers cmo (and bit 0) although its line took
    // cmo away; another pin does not.
    EXPECT_EQ(dev.pins[12].attribute_mask, Default_pin_mask | 1u);
    EXPECT_EQ(dev.pins[15].attribute_mask, Default_pin_mask & ~(1u << Q_cmo));
    Inout_node above(1, "x", &dev, 0, 17, PT_BUF, 0, 0, nullptr), on(2, "y", &dev, 0, 16, PT_BUF, 0, 0, nullptr);
    EXPECT_TRUE(dev.keep_node(&above));
    EXPECT_FALSE(dev.keep_node(&on));
}

// The "globals" commands: a setup command is reported and passed over; the
// source is the first node on the numbered pin (floating nodes aside); the
// ranged command reaches buried nodes and pins 3 to 10; the typed one only
// the named types; a pin without a node drives nothing.
TEST_F(Table_driven, GlobalsSectionConnectsSources) {
    auto n = Build(R"(
        device t_globals table
        node f BUF 3201
        node g1 BUF 1
        node g2 BUF 2
        node a BUF 4
        node m DFF
        node p5 DFF 5
        node p12 DFF 12
        node j JKFF 14
        node u DFF 15
        f = a
        m.c = a
        m.d = a & f
        p5.c = a
        p5.d = m
        p12.c = a
        p12.d = p5
        j.c = a
        j.j = a
        j.k = m
        u.c = g1
        u.d = g2 & p12 & j
    )");
    // The reader is elsewhere when the writer asks for the globals.
    ASSERT_EQ(Open_device_section("hierarchy_atts"), 1);
    Write(n->pld);
    EXPECT_EQ(errors, "VHSYN: inappropriate command for this section\nVHSYN: saw: count: 16\n");
    auto& nodes = n->node;
    EXPECT_EQ(Sum_text(nodes["m"], Q_ar), "g1.cmo");
    EXPECT_EQ(Sum_text(nodes["p5"], Q_ar), "g1.cmo");
    EXPECT_EQ(Sum_text(nodes["p12"], Q_ar), "");
    EXPECT_EQ(Sum_text(nodes["u"], Q_ar), "");
    for (const char* reg : {"m", "p5", "p12", "u"}) EXPECT_EQ(Sum_text(nodes[reg], Q_ap), "g2.cmo") << reg;
    EXPECT_EQ(Sum_text(nodes["j"], Q_ap), "");
    EXPECT_EQ(Sum_text(nodes["m"], Q_c), "a.cmo");
}

TEST_F(Table_driven, EndChipEndsTheSection) {
    Device_setup_complete = 0;
    auto n = Build("device t_end table\nnode g BUF 1\nnode r DFF 2\nr.d = g");
    Write(n->pld);
    EXPECT_EQ(Sum_text(n->node["r"], Q_c), "g.cmo");
    EXPECT_EQ(Sum_text(n->node["r"], Q_ar), "");
    EXPECT_EQ(Device_setup_complete, 1);
}

// Damaged device data ends the run with a message.
TEST_F(Table_driven, DamagedGlobalsAreRefused) {
    struct Case {
        const char* device;
        const char* message;
    } cases[] = {
        {"t_bad_source", "VHSYN: didn't understand pin_flag command: global: c 1 c\n"},
        {"t_bad_target", "VHSYN: didn't understand pin_flag command: global: cmo 1 q\n"},
        {"t_no_number", "VHSYN: didn't understand pin_flag command: global_pr_ty: cmo 1 ar 3 dff\n"},
        {"t_setup_end", "VHSYN: didn't understand pin_flag command: end setup\n"},
        {"t_unknown", "couldn't find keyword gobal: cmo 1 c\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        Fresh();
        auto n = Build(std::string("device ") + c.device + " table\nnode g BUF 1\nnode r DFF 2\nr.c = g\nr.d = g");
        EXPECT_EXIT(Read_globals_section(static_cast<Pld_table_driven*>(n->pld)), testing::ExitedWithCode(1),
                    testing::HasSubstr(c.message));
    }
    auto n = Build("device t_no_globals table\nnode g BUF 1");
    EXPECT_FATAL(Read_globals_section(static_cast<Pld_table_driven*>(n->pld)), "E1803.*globals");
}

TEST_F(Table_driven, UnlistedDeviceEndsTheRun) {
    EXPECT_FATAL(Pld_table_driven(1, "k999", nullptr, nullptr), "E1803.*k999");
}

// The 82x device of devices.dat: clock pins 1 and 23, input registers on the
// dedicated inputs, I/O macrocells; eqtune reads the file with pld.opt's
// K826.
TEST_F(Table_driven, K826Design) {
    auto n = Build(R"(
        device k826 table
        node clk BUF 1
        node iclk BUF 23
        node a BUF 2
        node b BUF 3
        node i DFF 4
        node k IDFF 5
        node r DFF 7
        node o BUFOE 8
        node m DFF
        node v BUF 9 virtual
        i.c = iclk
        r.d = a & i & k
        o = r
        o.oe = b
        m.c = clk
        m.d = b & r
        v = m
    )");
    Nodea* m = n->node["m"];
    std::string text = Write(n->pld);
    auto& nodes = n->node;
    EXPECT_EQ(Sum_text(nodes["r"], Q_c), "clk.cmo");
    EXPECT_EQ(nodes["i"]->prim_type, PT_IDFF);
    EXPECT_EQ(Sum_text(nodes["i"], Q_ci), "iclk.cmo");
    EXPECT_EQ(Sum_text(nodes["k"], Q_ci), "iclk.cmo");
    EXPECT_EQ(m->pin, 9);
    EXPECT_STREQ(m->node_name, "v");
    EXPECT_TRUE(Has(text, "#$ DEVICE k826\n")) << text;

    // devplace's first stages (reading, design rule check) take eqtune's
    // file with their K826.
    Temp_dir dir("pld2pla");
    eqtune::Result tuned = eqtune::Run(dir, text);
    ASSERT_EQ(tuned.status, 0) << tuned.report;
    // The K826 prepares both register forms in eqtune's first pass; a later
    // pass keeps one.
    std::string command = "cd " + dir.path() + " && ASAN_OPTIONS=detect_leaks=0 " + Stage_dir() +
                          "/bin/eqtune out.pla -pass 2 -out final.pla -path " + Source_dir() +
                          "/data -rpt p2.rpt -silent >/dev/null 2>&1 && ASAN_OPTIONS=detect_leaks=0 " + Stage_dir() +
                          "/bin/devplace final.pla -path " + Source_dir() + "/data -rpt dp.rpt -silent >/dev/null 2>&1";
    std::system(command.c_str());
    std::string report = Read_file(dir.file("dp.rpt"));
    EXPECT_TRUE(Has(report, "DESIGN RULE CHECK")) << report;
    EXPECT_FALSE(Has(report, "Error:")) << report;
    for (size_t at = report.find("Error Count = "); at != std::string::npos; at = report.find("Error Count = ", at + 1))
        EXPECT_EQ(report.compare(at, 16, "Error Count = 0 "), 0) << report.substr(at, 20);
}

// The 20-pin device: pin 1 clocks, pin 11 enables the tri-state outputs.
// (A source that nothing reads is gone before the globals are connected.)
TEST_F(Table_driven, K16v8dClockAndEnable) {
    auto n = Build(R"(
        device k16v8d table
        node clk BUF 1
        node en BUF 11
        node a BUF 2
        node r DFF 12
        node o BUFOE 13
        node s DFF 14
        r.d = a
        o = r
        s.c = clk
        s.d = en
    )");
    std::string text = Write(n->pld);
    EXPECT_EQ(Sum_text(n->node["r"], Q_c), "clk.cmo");
    EXPECT_EQ(Sum_text(n->node["o"], Q_oe), "en.cmo");
    EXPECT_EQ(errors, "");
}

}  // namespace
