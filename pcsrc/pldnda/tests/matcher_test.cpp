// The template matcher's machine and checks: frames and typed entries, the
// pin check of a fold, the classification of pin buffers.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "pcsrc/pldnda/matcher.h"
#include "pcsrc/pldnda/tests/netlist_fixture.h"
#include "tests/support/expect_fatal.h"

namespace {

using netlist::Build;

// Runs the global Matcher's stack, pin checks and buffer classifier over small netlists built from
// text. The stack tests bind the stack to a netlist's columns and device, push an entry, and
// expand it frame by frame from node to sum, term, literal and source node. The pin tests skip the
// stack and load Matcher.table and Matcher.rows by hand. Since Matcher and Pld_mapping are shared
// by the whole process, the fixture resets both before a test and Matcher again after it.
struct Machine : testing::Test {
    void SetUp() override {
        Matcher.reset();
        Pld_mapping.reset();
    }
    void TearDown() override { Matcher.reset(); }
    // A reference into the global Matcher, so entries pushed here are the ones Classify_pin_buffer
    // sees.
    argStack& s = Matcher.stack;
};

TEST_F(Machine, FramesHoldTheExpandedPieces) {
    auto n = Build(R"(
        node a BUF 1
        node b BUF 2
        node r DFF 14 virtual
        r.c = a
        r.d = a & !b | b & !b
    )");
    s.reset(n->columns(), n->pld);
    EXPECT_EQ(s.frame_size(0), 0);
    s.push_node(n->node["r"]);
    // Each expansion opens a new frame on top: the node in frame 0 gives frame 1, its d list frame
    // 2, a term of that frame 3, a literal frame 4 and the literal's source node frame 5.
    s.expand(0, 0, Kind_node);
    // DFF: c, ap, ar, sp, sr, d.
    ASSERT_EQ(s.frame_size(1), 6);
    EXPECT_EQ(s.qualifier(1, 0), Q_c);
    EXPECT_EQ(s.qualifier(1, 5), Q_d);
    EXPECT_EQ(s.cell_type(0, 0), PT_DFF);
    s.expand(1, 5, Kind_list);
    ASSERT_EQ(s.frame_size(2), 2);
    s.expand(2, 0, Kind_cube);
    ASSERT_EQ(s.frame_size(3), 2);
    EXPECT_EQ(Matcher.consistent, 1);
    EXPECT_FALSE(s.negative(3, 0));
    EXPECT_TRUE(s.negative(3, 1));
    EXPECT_EQ(s.column(3, 1), n->column("b", Q_cmo));
    EXPECT_EQ(s.ref_cnt(3, 1), 1);  // the constant term does not count
    s.expand(3, 1, Kind_literal);
    EXPECT_EQ(s.node_ref(4, 0), n->node["b"]->node_ref);
    EXPECT_EQ(s.att_ref(4, 0), Q_cmo);
    s.expand(4, 0, Kind_output);
    EXPECT_EQ(s.node(5, 0), n->node["b"]);
    EXPECT_EQ(s.cell_type(5, 0), 0);  // not virtual
    // The second term holds b in both sets: constant 0.
    s.truncate(3);
    // truncate(3) kept frames 0 to 2, so this term becomes frame 3 again. A contradictory term
    // still opens its frame, but leaves it empty and clears Matcher.consistent.
    s.expand(2, 1, Kind_cube);
    EXPECT_EQ(Matcher.consistent, 0);
    EXPECT_EQ(s.frame_size(3), 0);
}

TEST_F(Machine, MisuseIsFatal) {
    auto n = Build("node a BUF 1\nnode r DFF 14\nr.d = a");
    s.reset(n->columns(), n->pld);
    s.push_node(n->node["r"]);
    // Each fatal statement runs in a child process, so the stack here keeps its single node entry
    // throughout. That entry is no literal, has no neighbour at index 1 and cannot be expanded as
    // a cube.
    EXPECT_FATAL(s.column(0, 0), "E3025");
    EXPECT_FATAL(s.node(0, 1), "E3025");
    EXPECT_FATAL(s.expand(0, 0, Kind_cube), "E3025");
    EXPECT_FATAL(s.frame_size(1), "internal pattern matching error");
    EXPECT_FATAL(s.push_node(nullptr), "couldn't find referenced node in pattern matcher");
    // The push accepts a node_ref that names no node (the netlist has 1 and 2); the lookup fails
    // when the entry is expanded. It lands at index 1, because the null push above happened in a
    // child.
    s.push_output(99, Q_cmo);
    EXPECT_FATAL(s.expand(0, 1, Kind_output), "couldn't find referenced node in pattern matcher");
}

TEST_F(Machine, TruncateAndDump) {
    auto n = Build("node a BUF 1\nnode r DFF 14\nr.d = a");
    s.reset(n->columns(), n->pld);
    s.push_node(n->node["r"]);
    s.expand(0, 0, Kind_node);
    // The mark joins the open frame 1: one node, six DFF inputs and the mark make the 8 of the
    // dump, while frame 1 still starts at slot 1.
    s.push_mark(5);
    std::ostringstream os;
    s.dump(os);
    EXPECT_EQ(os.str(), "stack_state := \n slot[0]0\n slot[1]1\n top stack = 8\n top frame = 2\n");
    testing::internal::CaptureStderr();
    // Asking for more frames than the two that exist is reported but not fatal: the frame count
    // still becomes 4 and the added frames are empty.
    s.truncate(4);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "VHSYN: internal stack error \n");
    EXPECT_EQ(s.top_frame(), 4);
    EXPECT_EQ(s.frame_size(3), 0);
    s.truncate(1);
    EXPECT_EQ(s.top_stack(), 1);
    EXPECT_EQ(s.top_frame(), 1);
}

// Whether a node may take a pin node's place, by the 871's table.
TEST_F(Machine, PinCheckOfAFold) {
    auto n = Build(R"(
        device K811 871
        node f BUF 3201
        node i BUF 1
        node p BUF 22
        node q BUF 30
        node r DFF
        node x XBUF
    )");
    int rows = 0;
    Matcher.table = Fixed_pin_table(Device_871, rows);
    Matcher.rows = rows;
    Nodea *f = n->node["f"], *i = n->node["i"], *p = n->node["p"], *q = n->node["q"], *r = n->node["r"];
    struct Case {
        Nodea* node;
        Nodea* pin_node;
        int a;
        bool forbidden;
    } cases[] = {
        // A floating pin takes folds through pin, q, cmo, cmi and di only.
        {r, f, Q_q, false},
        {r, f, Q_di, false},
        {r, f, Q_d, true},
        {r, f, Q_oe, true},
        // Pin 1 holds buffers only; pin 22 registers, with di but not d.
        {r, i, Q_q, true},
        {i, i, Q_cmo, false},
        {r, p, Q_di, false},
        {r, p, Q_d, true},
        {n->node["x"], p, Q_q, true},
        // Beyond the table anything goes.
        {r, q, Q_d, false},
        {r, r, Q_d, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Pin_forbids_fold(c.node, c.pin_node, c.a), c.forbidden)
            << c.node->node_name << " onto " << c.pin_node->node_name << " for " << c.a;
    // The same fold was forbidden above; with no table loaded there is nothing to forbid it.
    Matcher.table = nullptr;
    EXPECT_FALSE(Pin_forbids_fold(r, i, Q_q));
}

// On the 703 a node whose outputs are read through more than one column
// may not take an output-only pin.
TEST_F(Machine, Pld703OutputPinsTakeNodesReadThroughOneColumn) {
    auto n = Build(R"(
        device K813 703
        node a BUF 2
        node o BUF 18
        node b BUF 15
        node r DFF
        node s DFF 16
        r.d = a
        s.d = r & r.pin
    )");
    int rows = 0;
    Matcher.table = Fixed_pin_table(Device_703, rows);
    Matcher.rows = rows;
    Nodea* r = n->node["r"];
    // s.d reads r through its main output and through r.pin, two columns, so pin 18 is refused
    // while pin 15 is accepted.
    EXPECT_TRUE(Pin_forbids_fold(r, n->node["o"], Q_q));
    EXPECT_FALSE(Pin_forbids_fold(r, n->node["b"], Q_q));
    Cube* c = static_cast<Cube*>(n->node["s"]->cube_list(Q_d)->first());
    // With the r.pin literal gone one column is left, and the same fold onto pin 18 is allowed.
    c->remove_literal(n->column("r", Q_pin));
    EXPECT_FALSE(Pin_forbids_fold(r, n->node["o"], Q_q));
}

TEST_F(Machine, PinBuffersByWhatDrivesThem) {
    auto n = Build(R"(
        node a BUF 1
        node z XDFF
        node d DFF
        node in BUFOE 2 virtual
        node plain BUFOE 3
        node twice BUFOE 4 virtual
        node neg BUFOE 5 virtual
        node cmb BUFOE 6 virtual
        node xd BUFOE 7 virtual
        node dd BUFOE 8 virtual
        node free BUFOE virtual
        in.oe = 0
        plain.oe = a
        twice = a | d
        twice.oe = a
        neg = !a
        neg.oe = a
        cmb = d.pin
        cmb.oe = a
        xd = z
        xd.oe = a
        dd = d
        dd.oe = 1
        free.oe = 0
    )");
    // The expected kind depends on pin, type and source together. For example, in and free are
    // both virtual with oe = 0, yet in has pin 2 and gives 0, while free has no pin and gives 2.
    // Two terms, an inverted source or a read through d.pin each give 1.
    struct Case {
        const char* node;
        int kind;
    } cases[] = {{"in", 0}, {"plain", 2}, {"twice", 1}, {"neg", 1}, {"cmb", 1},
                 {"xd", 3}, {"dd", 2},    {"free", 2},  {"a", 2}};
    for (const Case& c : cases) {
        s.reset(n->columns(), n->pld);
        // The mark fills frame 0 and its expansion opens frame 1, so the node pushed next is in
        // the frame whose number is passed to Classify_pin_buffer.
        s.push_mark(0);
        s.expand(0, 0, Kind_mark);
        s.push_node(n->node[c.node]);
        EXPECT_EQ(Classify_pin_buffer(1), c.kind) << c.node;
    }
}

}  // namespace
