// The fixed-table device classes through the PLA writer: where their global
// reset, preset, clock and output-enable signals come from and which nodes
// receive them.
#include <gtest/gtest.h>

#include <string>

#include "pcsrc/pld2pla/tests/mapping_fixture.h"
#include "tests/support/expect_fatal.h"
#include "tests/support/test_support.h"

namespace {

using netlist::Build;
using netlist::Sum_text;

using Devices = Mapping;

TEST_F(Devices, Pld77q65TakesResetAndPresetFromPins25And26) {
    auto n = Build(R"(
        device K811 77q65
        node clk BUF 1
        node a BUF 2
        node rs BUF 25
        node ps BUF 26
        node r DFF 14
        node s DFF 15
        node t DFF 16
        rs = a
        ps = !a & clk
        r.c = clk
        r.d = a
        s.c = clk
        s.d = r
        s.ar = clk
        t.c = clk
        t.d = s
        t.sp = a
    )");
    std::string text = Write(n->pld);
    auto& nodes = n->node;
    EXPECT_EQ(Sum_text(nodes["r"], Q_ar), "rs.cmo");
    EXPECT_EQ(Sum_text(nodes["r"], Q_sp), "ps.cmo");
    EXPECT_EQ(Sum_text(nodes["s"], Q_ar), "clk.cmo");
    EXPECT_EQ(Sum_text(nodes["s"], Q_sp), "ps.cmo");
    EXPECT_EQ(Sum_text(nodes["t"], Q_ar), "rs.cmo");
    EXPECT_EQ(Sum_text(nodes["t"], Q_sp), "a.cmo");
    for (const char* source : {"rs", "ps"}) {
        EXPECT_EQ(nodes[source]->pin, 0) << source;
        EXPECT_EQ(nodes[source]->is_virtual, 1) << source;
    }
    EXPECT_TRUE(Has(text, "#$ VIRTUAL 2 rs  ps  \n")) << text;
    EXPECT_EQ(errors, "");
}

// A register with an initial value and no source for it: three lines on the
// error stream (the 880 has no initial-value pass and stays silent).
TEST_F(Devices, InitialValueWithoutGlobalSourceWarns) {
    struct Case {
        const char* device;
        int value;
        const char* warning;
    } cases[] = {
        {"K811 77q65", 0, "\nVHSYN: Warning: No reset node found\n"},
        {"K811 77q65", 1, "\nVHSYN: Warning: No preset node found\n"},
        {"K815 885", 1, "\nVHSYN: Warning: No preset node found\n"},
        {"K815 880", 1, ""},
        {"K815 880", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.value));
        Fresh();
        auto n = Build(std::string("device ") + c.device +
                       "\nnode clk BUF 1\nnode a BUF 35\nnode r DFF 15\nr.c = clk\nr.d = a\ninit r " +
                       std::to_string(c.value));
        Write(n->pld);
        std::string expected =
            *c.warning ? std::string(c.warning) + "VHSYN: trying to setup initialization\nVHSYN: to initialize r\n"
                       : "";
        EXPECT_EQ(errors, expected);
        EXPECT_FALSE(n->node["r"]->has_cubes(Q_ar));
        EXPECT_FALSE(n->node["r"]->has_cubes(Q_sp));
    }
    // With the preset term present, the register initialised to 1 reads it.
    Fresh();
    auto n = Build(R"(
        device K811 77q65
        node clk BUF 1
        node a BUF 2
        node ps BUF 26
        node r DFF 15
        ps = a
        r.c = clk
        r.d = a
        r.sp = clk
        init r 1
    )");
    Write(n->pld);
    EXPECT_EQ(errors, "");
    EXPECT_EQ(Sum_text(n->node["r"], Q_sp), "clk.cmo|ps.cmo");
}

// The 885: a DFF on an input pin without D terms is an input register that
// keeps its own clock; input registers without a clock take the one of pin
// 2, else of an input buffer on pin 3.
TEST_F(Devices, Pld885InputRegistersAndTheirClock) {
    auto n = Build(R"(
        device K815 885
        node clk BUF 1
        node c3 BUF 3
        node c2 BUF 2
        node i DFF 5
        node x IR_885 7
        node r DFF 15
        node u DFF 16
        i.c = clk
        r.c = clk
        r.d = i & x
        u.c = c2
        u.d = c3
    )");
    Nodea* i = n->node["i"];
    std::string text = Write(n->pld);
    EXPECT_EQ(i->prim_type, PT_IDFF);
    EXPECT_EQ(Inputs_of(text, "r.d"), "i.qi x.qi ");
    EXPECT_EQ(Sum_text(i, Q_ci), "clk.cmo");
    EXPECT_EQ(Sum_text(n->node["x"], Q_ci), "c2.cmo");
    EXPECT_EQ(Inputs_of(text, "i.ci x.ci"), "clk c2 ");

    // Without a node on pin 2 the input buffer on pin 3 clocks them.
    Fresh();
    auto m = Build(
        "device K815 885\nnode clk BUF 1\nnode c3 BUF 3\nnode x IR_885 7\nnode r DFF 15\n"
        "r.c = clk\nr.d = x & c3");
    Write(m->pld);
    EXPECT_EQ(Sum_text(m->node["x"], Q_ci), "c3.cmo");
}

// Called alone (the writer has made such registers IDFFs before), the 885's
// step turns a DFF without D terms into an input register and moves its
// clock.
TEST_F(Devices, Pld885ConnectGlobalsMakesInputRegisters) {
    for (const char* device : {"885", "880"}) {
        SCOPED_TRACE(device);
        Fresh();
        auto n = Build(std::string("device K815 ") + device +
                       "\nnode clk BUF 1\nnode i DFF 5\nnode r DFF 15\ni.c = clk\nr.c = clk\nr.d = i");
        Nodea* i = n->node["i"];
        n->pld->connect_globals();
        EXPECT_STREQ(Primitive_type_name(i->prim_type), std::string(device) == "885" ? "IR_885" : "IR_880");
        EXPECT_EQ(Sum_text(i, Q_ci), "clk.cmo");
        EXPECT_FALSE(i->has_qualifier_list(Q_c));
        EXPECT_EQ(Sum_text(n->node["r"], Q_d), "i.qi");
    }
}

// The 885's reset on pin 29 reaches the I/O registers of pins 15 to 28 and
// buried ones, not those of pins 31 to 34; the 888's reaches all.
TEST_F(Devices, ResetPinReachesItsRange) {
    for (const char* device : {"K815 885", "K813 888"}) {
        SCOPED_TRACE(device);
        Fresh();
        auto n = Build(std::string("device ") + device +
                       "\nnode clk BUF 1\nnode a BUF 13\nnode rs BUF 29\nnode b DFF 31\nnode m DFF\nnode r DFF 15\n"
                       "rs = a\nb.c = clk\nb.d = m\nm.c = clk\nm.d = a\nr.c = clk\nr.d = m & b");
        std::string text = Write(n->pld);
        bool is_885 = std::string(device) == "K815 885";
        int reset = is_885 ? Q_sr : Q_ar;
        EXPECT_EQ(Sum_text(n->node["m"], reset), "rs.cmo");
        EXPECT_EQ(Sum_text(n->node["r"], reset), "rs.cmo");
        EXPECT_EQ(Sum_text(n->node["b"], reset), is_885 ? "" : "rs.cmo");
        EXPECT_EQ(n->node["rs"]->pin, 0);
        EXPECT_TRUE(Has(text, "#$ VIRTUAL 1 rs  \n")) << text;
    }
}

// The 703 takes its reset from pin 1 and its output enable from pin 27, or
// from the nodes that read them.
TEST_F(Devices, Pld703FindsResetAndOutputEnable) {
    auto n = Build(R"(
        device K813 703
        node rst BUF 1
        node en BUF 27
        node clk BUF 2
        node a BUF 3
        node inv BUF
        node o OEBUF 15
        node r TFF 16
        node s TFF 17
        inv = !en
        o = a
        r.c = clk
        r.t = a
        s.c = clk
        s.t = r
        s.oe = a
        init s 1
    )");
    Searching_pld* dev = static_cast<Searching_pld*>(n->pld);
    std::string text = Write(n->pld);
    auto& nodes = n->node;
    EXPECT_EQ(dev->reset_node, nodes["rst"]->node_ref);
    EXPECT_EQ(dev->oe_node, nodes["inv"]->node_ref);
    EXPECT_EQ(Sum_text(nodes["o"], Q_oe), "inv.cmo");
    EXPECT_EQ(Sum_text(nodes["r"], Q_oe), "inv.cmo");
    EXPECT_EQ(Sum_text(nodes["s"], Q_oe), "a.cmo");
    EXPECT_EQ(Sum_text(nodes["r"], Q_ar), "!rst.cmo");
    EXPECT_EQ(Sum_text(nodes["s"], Q_ap), "!rst.cmo");
    for (const char* source : {"en", "inv"})
        for (int q : {Q_ar, Q_ap, Q_oe}) EXPECT_FALSE(nodes[source]->has_qualifier_list(q)) << source << q;
    EXPECT_EQ(Inputs_of(text, "o.oe r.oe s.oe"), "a inv ");
}

TEST_F(Devices, Pld703WithoutResetConnectsNothing) {
    Temp_dir dir("pld2pla");
    Report_file.open(dir.file("t.rpt"));
    auto n = Build(R"(
        device K813 703
        node en BUF 27
        node clk BUF 2
        node a BUF 3
        node o OEBUF 15
        o = a
    )");
    Write(n->pld);
    Report_file.close();
    EXPECT_EQ(Read_file(dir.file("t.rpt")), "didn't find reset signal\n");
    EXPECT_EQ(errors, "");
    EXPECT_FALSE(n->node["o"]->has_cubes(Q_oe));
}

// Nodes that read each other through the reset are each adopted once.
TEST_F(Devices, Pld703SearchEndsOnNodesReadingEachOther) {
    auto n = Build(R"(
        device K813 703
        node rst BUF 1
        node x BUF
        node y BUF
        node clk BUF 2
        node r TFF 16
        x = rst | y
        y = x
        r.c = clk
        r.t = clk
    )");
    Write(n->pld);
    EXPECT_EQ(static_cast<Searching_pld*>(n->pld)->reset_node, n->node["y"]->node_ref);
    EXPECT_EQ(Sum_text(n->node["r"], Q_ar), "!y.cmo");
    EXPECT_EQ(errors, "didn't find oe signal\n");
}

// The 704: its reset on pin 2, the later of the nodes on pins 3 and 4 its
// output enable; without them two warnings.
TEST_F(Devices, Pld704SourcesAndWarnings) {
    auto n = Build(R"(
        device K815 704
        node rst BUF 2
        node e4 BUF 4
        node e3 BUF 3
        node a BUF 5
        node o OEBUF 21
        o = a
    )");
    Write(n->pld);
    EXPECT_EQ(Sum_text(n->node["o"], Q_oe), "e3.cmo");
    EXPECT_EQ(errors, "");

    Fresh();
    auto m = Build("device K815 704\nnode a BUF 5\nnode o OEBUF 21\no = a");
    Write(m->pld);
    EXPECT_EQ(errors,
              "VHSYN: warning! didn't find global reset signal\nVHSYN: warning! didn't find global oe signal\n");
}

TEST_F(Devices, InitializerNodeLeftForTheGlobalsIsAnInternalError) {
    auto n = Build(R"(
        device K811 77q65
        node clk BUF 1
        node r DFF 15
        r.c = clk
        r.d = clk
    )");
    n->node["r"]->init_node_ref = 1;  // a link that should have been connected
    EXPECT_FATAL(n->pld->connect_globals(), "Internal error: reset node should have been connected earlier");
}

}  // namespace
