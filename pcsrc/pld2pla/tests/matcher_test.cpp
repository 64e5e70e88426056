// The template matcher, through the PLA writer: each fixture is mapped and
// written, keeps the functions of its pins and register inputs (exhaustive
// evaluation before and after), and eqtune reads the file.
#include <gtest/gtest.h>

#include <string>

#include "pcsrc/pld2pla/tests/fold_oracle.h"
#include "pcsrc/pld2pla/tests/mapping_fixture.h"

namespace {

using netlist::Build;

// Each fixture keeps the functions of its pins and register inputs.
struct Matching : Mapping {
    std::string Map(netlist::Netlist& n) {
        fold::Functions before = fold::Evaluate(n.pld);
        std::string text = Write(n.pld);
        fold::Check_same_functions(before, n.pld);
        return text;
    }
};

TEST_F(Matching, BufferOnAPinHandsItToTheRegisterItReads) {
    for (const char* sign : {"", "!"}) {
        SCOPED_TRACE(sign);
        Pld_mapping.reset();
        auto n = Build(std::string("device K811 77q65\nnode clk BUF 1\nnode a BUF 2\nnode r DFF\n"
                                   "node o BUF 14 virtual\nnode s DFF 15\nr.c = clk\nr.d = a\no = ") +
                       sign + "r\ns.c = clk\ns.d = o & a\n");
        Nodea* r = n->node["r"];
        std::string text = Map(*n);
        EXPECT_EQ(r->pin, 14);
        EXPECT_STREQ(r->node_name, "o");
        EXPECT_EQ(r->polarity, *sign ? 1 : 0);
        // The buffer, left without pin and input, is gone.
        EXPECT_EQ(n->node["o"]->pin, Pin_removed);
        EXPECT_EQ(Inputs_of(text, "s.d"), "a o.q ");
        EXPECT_TRUE(Has(text, *sign ? "#$ NODE_PINS 4 clk:1  a:2  o-:14  s:15  \n" : "  o:14  ")) << text;
    }
}

// s reads !b1, b1 reads m1 of b2, b2 reads m2 of a: s ends on a, negative
// when the three signs are.
TEST_F(Matching, LiteralFollowsAChainOfVirtualBuffers) {
    for (int signs = 0; signs < 8; ++signs) {
        SCOPED_TRACE(signs);
        auto bang = [&](int bit) { return (signs >> bit & 1) ? "!" : ""; };
        Pld_mapping.reset();
        auto n = Build(std::string("device K811 77q65\n") +
                       "node s DFF 15\nnode clk BUF 1\nnode a BUF 2\nnode b1 BUF virtual\nnode b2 BUF virtual\n"
                       "s.c = clk\ns.d = " +
                       bang(0) + "b1\nb1 = " + bang(1) + "b2\nb2 = " + bang(2) + "a\n");
        std::string text = Map(*n);
        int parity = (signs & 1) ^ (signs >> 1 & 1) ^ (signs >> 2 & 1);
        EXPECT_TRUE(Has(
            text, ".ilb a \n.ob s.d \n.phase  1\n.type f\n.p 1         \n" + std::string(parity ? "0" : "1") + " 1\n"))
            << text;
        EXPECT_FALSE(Has(text, "b1")) << text;
    }
}

TEST_F(Matching, BuffersThatReadThemselvesEnd) {
    // One buffer reading itself, and two reading each other.
    for (const char* loop : {"l1 = l1", "l1 = l2\nl2 = l1"}) {
        SCOPED_TRACE(loop);
        Pld_mapping.reset();
        auto n = Build(std::string("device K811 77q65\nnode s DFF 15\nnode clk BUF 1\n"
                                   "node l1 BUF virtual\nnode l2 BUF virtual\ns.c = clk\ns.d = l1\n") +
                       loop);
        std::string text = Map(*n);
        EXPECT_TRUE(Has(text, ".ob s.d ")) << text;
    }
}

// A buffer constant 1 or 0 read by a one-literal term.
TEST_F(Matching, ConstantBuffersFoldIntoTheTerm) {
    auto n = Build(R"(
        device K811 77q65
        node clk BUF 1
        node r DFF 15
        node s DFF 16
        node one BUF virtual
        node zero BUF virtual
        one = 1
        zero = 0
        r.c = clk
        r.d = one
        r.ar = !one
        s.c = clk
        s.d = !zero
    )");
    std::string text = Map(*n);
    EXPECT_TRUE(Has(text, ".ob r.d \n.phase  1\n.type f\n.p 1         \n- 1\n")) << text;
    EXPECT_TRUE(Has(text, ".ob s.d \n.phase  1\n.type f\n.p 1         \n- 1\n")) << text;
    EXPECT_FALSE(Has(text, "one")) << text;
}

// On the 703 the output pins 18 to 25 keep a buffer whose source another
// node reads as well; pin 20 takes no register at all; on the in_out pin 15
// the buffer goes.
TEST_F(Matching, Pld703KeepsBuffersOfSharedSources) {
    struct Case {
        int pin;
        bool shared;
        bool dissolved;
    } cases[] = {{20, true, false}, {20, false, false}, {18, true, false}, {18, false, true}, {15, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pin) + (c.shared ? " shared" : ""));
        Pld_mapping.reset();
        auto n = Build(
            "device K813 703\nnode clk BUF 2\nnode a BUF 3\n"
            "node r DFF\nnode o BUF " +
            std::to_string(c.pin) +
            " virtual\nnode t DFF 16\n"
            "r.c = clk\nr.d = a\no = r\nt.c = clk\nt.d = " +
            (c.shared ? "r & a" : "a"));
        Nodea* r = n->node["r"];
        Map(*n);
        EXPECT_EQ(r->pin, c.dissolved ? c.pin : 0);
        EXPECT_EQ(n->node["o"]->pin, c.dissolved ? Pin_removed : c.pin);
    }
}

// A register whose data term is the pin of an input-only pin buffer moves
// onto that pin when its record allows the register and di; a JKFF is
// examined through its j list only.
TEST_F(Matching, RegisterMovesOntoAnInputPin) {
    struct Case {
        const char* type;
        int pin;
        const char* data;
        bool moves;
    } cases[] = {
        {"DFF", 22, "r.d = pinbuf.pin", true},
        {"TFF", 22, "r.t = pinbuf.pin", true},
        {"DFF", 1, "r.d = pinbuf.pin", false},
        {"JKFF", 22, "r.j = a\nr.k = pinbuf.pin", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " at " + std::to_string(c.pin));
        Pld_mapping.reset();
        auto n = Build("device K811 871\nnode clk BUF 2\nnode a BUF 11\nnode pinbuf BUFOE " + std::to_string(c.pin) +
                       " virtual\nnode r " + c.type +
                       " virtual\nnode s DFF 15\n"
                       "pinbuf.oe = 0\nr.c = clk\n" +
                       c.data + "\ns.c = clk\ns.d = r & pinbuf.pin\n");
        Nodea* r = n->node["r"];
        std::string text = Map(*n);
        EXPECT_EQ(r->pin, c.moves ? c.pin : 0);
        if (c.moves) {
            EXPECT_STREQ(r->node_name, "pinbuf");
            // A DFF without D terms on a pin is an input register.
            std::string q = std::string(c.type) == "DFF" ? "pinbuf.qi" : "pinbuf.q";
            EXPECT_EQ(Inputs_of(text, "s.d"), "pinbuf.pin " + q + " ");
        }
    }
}

// A tri-state buffer on a pin hands pin and enable to the buried node it
// reads, unless that node's output is read elsewhere too (the 703 and 704
// allow it outside their output pin ranges); an enable constant 0 leaves
// the buffer an input.
TEST_F(Matching, TristateBufferDissolves) {
    struct Case {
        const char* device;
        const char* type;
        const char* enable;
        const char* other;
        bool dissolved;
    } cases[] = {
        {"K811 871", "BUFOE", "o.oe = e", "t.d = a", true},
        {"K811 871", "BUFOE", "o.oe = e", "t.d = r & a", false},
        {"K813 703", "OEBUF", "o.oe = e", "t.d = r & a", true},
        {"K811 871", "BUFOE", "o.oe = 0", "t.d = a", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + c.enable + " " + c.other);
        Pld_mapping.reset();
        Matcher.reset();
        auto n = Build(std::string("device ") + c.device +
                       "\nnode clk BUF 2\nnode a BUF 3\nnode e BUF 4\nnode r DFF\nnode o " + c.type +
                       " 16 virtual\nnode t DFF 17\nnode u DFF 18\nr.c = clk\nr.d = a\no = !r\nt.c = clk\n"
                       "u.c = clk\nu.d = o & a\n" +
                       c.enable + "\n" + c.other + "\n");
        Nodea* r = n->node["r"];
        std::string text = Map(*n);
        if (c.dissolved) {
            EXPECT_EQ(r->pin, 16);
            EXPECT_EQ(r->polarity, 1);
            EXPECT_EQ(Inputs_of(text, "o.oe"), "e ");
            EXPECT_EQ(Inputs_of(text, "u.d"), "a o.pin ");
        }
        if (!c.dissolved) {
            EXPECT_NE(r->pin, 16);
        }
        // With its enable constant 0 the buffer is an input: its data and
        // what only it read are gone.
        if (std::string(c.enable) == "o.oe = 0") {
            EXPECT_FALSE(n->node["o"]->has_cubes(Q_cmi));
            EXPECT_EQ(r->pin, Pin_removed);
        }
    }
}

// The input registers of the 885: onto an I/O macrocell's register, onto an
// input pin, onto the pin of a buffer driven by an XDFF, and (through a
// virtual pin buffer) onto an input pin with the data complemented.
TEST_F(Matching, InputRegistersFoldIntoTheirPins) {
    struct Case {
        const char* name;
        const char* netlist;
        const char* reader;  // what s.d reads afterwards
        const char* y_type;  // type of node y afterwards
    } cases[] = {
        {"macrocell", "node y DFF 15\ny.c = clk\ny.d = a\nx.di = y.pin\n", "y.qi ", "IOMC_885"},
        {"input pin", "node y BUFOE 5 virtual\ny.oe = 0\nx.di = y.pin\n", "y.qi ", "BUFOE"},
        {"driven pin",
         "node z XDFF\nnode y BUFOE 16 virtual\nz.c = clk\nz.d.x1 = a\nz.d.x2 = a\ny = z\ny.oe = a\nx.di = y.pin\n",
         "y.qi ", "BUFOE"},
        {"bypass", "node y BUF 5 virtual\nx.di = !y\n", "y.qi ", "BUF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pld_mapping.reset();
        auto n = Build(std::string("device K815 885\nnode clk BUF 1\nnode a BUF 35\nnode x IR_885 virtual\n"
                                   "node s DFF 17\nx.ci = clk\ns.c = clk\ns.d = x.qi\n") +
                       c.netlist);
        std::string text = Map(*n);
        EXPECT_EQ(Inputs_of(text, "s.d"), c.reader) << text;
        EXPECT_STREQ(Primitive_type_name(n->node["y"]->prim_type), c.y_type);
    }
}

}  // namespace
