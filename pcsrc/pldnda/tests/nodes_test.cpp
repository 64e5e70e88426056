// Device nodes: cubes and counts, the release cascade, initialisers,
// merging and the synthesis attributes.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pcsrc/pldnda/tests/netlist_fixture.h"
#include "tests/support/expect_fatal.h"

namespace {

using netlist::Build;

// Checks how nodes keep the use counts of Domain 2's columns in step with their cubes, and what
// follows when a count falls to zero. Build adds the written sums through add_cube; the tests then
// release, remove, merge, copy or drop, and read the result back through Count and Removed_names.
// Nodes removed by a cascade are listed in the global Pld_mapping, so the fixture resets it around
// each test. Other tests cover initialisers, synthesis attributes, dumps and the search for a
// single source.
int Count(const netlist::Netlist& n, const std::string& name, int att) {
    // The lookup result is used directly as an index, so att must be one that has a column for
    // this node.
    return n.columns()->ref_cnt[n.column(name, att)];
}

// Keeps the order of the list, which the cascade tests compare. The nodes must still exist when
// this is called; the netlist's own map keeps removed ones until it is destroyed.
std::vector<std::string> Removed_names() {
    std::vector<std::string> v;
    gslist_iterator<Object> it(Pld_mapping.removed_nodes);
    while (Object* o = it.next()) v.push_back(static_cast<Nodea*>(o)->node_name);
    return v;
}

struct Nodes : testing::Test {
    // Without this, names removed in one test would show up in the next test's Removed_names.
    void SetUp() override { Pld_mapping.reset(); }
    void TearDown() override { Pld_mapping.reset(); }
};

TEST_F(Nodes, CubesOverSpecialColumnsAreDroppedAndCountsKept) {
    auto n = Build(R"(
        node a BUF 1
        node s BUF 3202
        node y DFF 14
        y.d = s
        y.ap = s & a
        y.ar = 1
    )");
    EXPECT_TRUE(n->columns()->is_special(n->column("s", Q_cmo)));
    // Dropping the special literal from y.d would leave an empty term, which reads as constant 1,
    // so the whole cube is left out. The cube of y.ar was written as 1 and is kept.
    EXPECT_FALSE(n->node["y"]->has_cubes(Q_d));  // only a special literal
    EXPECT_EQ(Count(*n, "s", Q_cmo), 0);
    ASSERT_TRUE(n->node["y"]->has_cubes(Q_ap));  // the special literal is dropped
    Cube* c = static_cast<Cube*>(n->node["y"]->cube_list(Q_ap)->first());
    EXPECT_FALSE(c->is_literal(n->column("s", Q_cmo)));
    EXPECT_TRUE(c->is_literal(n->column("a", Q_cmo)));
    EXPECT_EQ(Count(*n, "a", Q_cmo), 1);
    EXPECT_TRUE(n->node["y"]->has_cubes(Q_ar));  // constant 1
    // This cube lives on the stack, so it must not end up in a list; the length check below shows
    // that y.ar did not take it.
    Cube unused(n->columns(), 1);
    n->node["y"]->add_cube(0, &unused);  // no qualifier: nothing
    EXPECT_EQ(n->node["y"]->cube_list(Q_ar)->length(), 1);
}

TEST_F(Nodes, QualifierOutsideTheInputsIsFatal) {
    auto n = Build("node y DFF 14");
    Nodea* y = n->node["y"];
    EXPECT_TRUE(y->has_qualifier_list(Q_d));
    // A DFF has no oe list, but oe is a valid input qualifier, so the answer is false. The numbers
    // below are not input qualifiers at all and end the run.
    EXPECT_FALSE(y->has_qualifier_list(Q_oe));
    EXPECT_FALSE(y->has_cubes(Q_d));
    EXPECT_FATAL(y->has_cubes(4), "\\(E3027\\)");
    EXPECT_FATAL(y->has_qualifier_list(27), "E3027");
    EXPECT_FATAL(y->cube_list(0), "E3027");
    // The qualifier is checked before the cube is used, so the null cube does not matter.
    // Qualifier 3 is fatal here, whereas add_cube with 0 returns quietly.
    EXPECT_FATAL(y->add_cube(3, nullptr), "E3027");
    EXPECT_FATAL(y->release_qualifier(30), "E3027");
    EXPECT_FATAL(y->reserved_operation(), "E3027");
    // The base class reports its own code, E3013, where the Inout_node above reports E3027.
    Nodea plain(1, "p", n->pld, 0, PT_BUF, 0, 0, nullptr);
    EXPECT_FATAL(plain.reserved_operation(), "E3013");
}

// A chain of buried registers between an input pin and an output pin.
const char* Chain = R"(
    node clk BUF 1
    node in BUF 2
    node r1 DFF
    node r2 DFF
    node out DFF 14
    node keep DFF 15
    r1.d = in
    r1.c = clk
    r2.d = r1 & !in
    r2.c = clk
    out.d = r2
    out.c = clk
    keep.d = out
    keep.c = clk
)";

TEST_F(Nodes, ReleasingTheLastUseOfABuriedRegisterRemovesItAndItsInputs) {
    auto n = Build(Chain);
    EXPECT_EQ(Count(*n, "clk", Q_cmo), 4);
    EXPECT_EQ(Count(*n, "in", Q_cmo), 2);
    // out.d was the last reader of r2, so r2 goes; r2.d was the last reader of r1, so r1 goes too.
    // Their d inputs take in's count from 2 to 0, and their clocks take clk's from 4 to 2.
    n->node["out"]->release_qualifier(Q_d);
    EXPECT_FALSE(n->node["out"]->has_cubes(Q_d));
    EXPECT_EQ(n->node["r1"]->pin, Pin_removed);
    EXPECT_EQ(n->node["r2"]->pin, Pin_removed);
    // The node reached last by the cascade is listed first: r2 lost its use before r1 did.
    EXPECT_EQ(Removed_names(), (std::vector<std::string>{"r1", "r2"}));
    EXPECT_EQ(Count(*n, "clk", Q_cmo), 2);  // the clocks of r1 and r2 are gone
    EXPECT_EQ(Count(*n, "in", Q_cmo), 0);
    EXPECT_EQ(n->node["in"]->pin, 2);  // a pin with an output cell stays
    EXPECT_EQ(n->node["clk"]->pin, 1);
}

TEST_F(Nodes, ARegisterOnAPinStaysWhenItsLastUseGoes) {
    auto n = Build(Chain);
    // keep.d was the one reader of out. Its count falls to 0, but out sits on pin 14, so it keeps
    // both its pin and its own inputs.
    n->node["keep"]->release_qualifier(Q_d);
    EXPECT_EQ(n->node["out"]->pin, 14);
    EXPECT_EQ(Count(*n, "out", Q_q), 0);
    EXPECT_TRUE(Removed_names().empty());
    EXPECT_TRUE(n->node["out"]->has_cubes(Q_d));
}

TEST_F(Nodes, ARegisterThatReadsItselfIsRemovedOnce) {
    auto n = Build(R"(
        node clk BUF 1
        node x BUF 2
        node r DFF
        node y DFF 14
        r.d = r & x | !r & !x
        r.c = clk
        y.d = r
        y.c = clk
    )");
    // r.q starts with three uses, two in r.d and one in y.d. Releasing y.d leaves two, so the
    // count never reaches zero and no cascade starts.
    n->node["y"]->release_qualifier(Q_d);
    // r's own cubes still read r, so r stays until something removes it.
    EXPECT_EQ(n->node["r"]->pin, 0);
    EXPECT_EQ(Count(*n, "r", Q_q), 2);
    // Removing r gives up its own two reads of r.q as well as x and one use of clk; the use of clk
    // that is left belongs to y.c.
    n->node["r"]->remove();
    EXPECT_EQ(Count(*n, "r", Q_q), 0);
    EXPECT_EQ(Count(*n, "x", Q_cmo), 0);
    EXPECT_EQ(Count(*n, "clk", Q_cmo), 1);
    EXPECT_TRUE(Removed_names().empty());  // remove() itself lists nothing
}

// Releasing a list whose cascade comes back to the same node: the inner
// removal must not walk the list again, which gave up the same uses twice
// (here x's use by a, so that x, still read by y, would go).
TEST_F(Nodes, ACascadeBackToTheReleasedListGivesUpEachUseOnce) {
    auto n = Build(R"(
        node clk BUF 1
        node a DFF
        node b DFF
        node x BUF
        node y DFF 14
        a.c = clk
        b.c = clk
        y.c = clk
        a.d = b & x
        b.d = a
        y.d = x
    )");
    // Giving up b in a.d removes b, whose d input was the last use of a, so a is removed while its
    // own d list is still being released.
    n->node["a"]->release_qualifier(Q_d);
    EXPECT_EQ(n->node["a"]->pin, Pin_removed);
    EXPECT_EQ(n->node["b"]->pin, Pin_removed);
    EXPECT_EQ(Removed_names(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Count(*n, "a", Q_q), 0);
    EXPECT_EQ(Count(*n, "b", Q_q), 0);
    EXPECT_EQ(Count(*n, "clk", Q_cmo), 1);
    // x began with two uses, in a.d and y.d. Exactly one is given up, so x stays for y.
    EXPECT_EQ(Count(*n, "x", Q_cmo), 1);
    EXPECT_EQ(n->node["x"]->pin, 0);
}

// keep_node is the device's veto over a removal by the cascade; this device uses it for the node
// named r1.
struct Keeping_pld : Pld {
    Keeping_pld() : Pld(1, "K810", 49, 0, nullptr, nullptr) {}
    bool keep_node(Nodea* n) override { return std::string(n->node_name) == "r1"; }
};

TEST_F(Nodes, ADeviceThatKeepsTheNodeStopsTheCascade) {
    Keeping_pld dev;
    auto* r1 = new Inout_node(1, "r1", &dev, 0, 0, PT_DFF, 0, 0, nullptr);
    auto* in = new Inout_node(2, "in", &dev, 0, 2, PT_BUF, 0, 0, nullptr);
    auto* out = new Inout_node(3, "out", &dev, 0, 14, PT_DFF, 0, 0, nullptr);
    // These nodes must be in the device's list before build_domain, which makes the columns for
    // their outputs.
    for (Nodea* x : {static_cast<Nodea*>(r1), static_cast<Nodea*>(in), static_cast<Nodea*>(out)}) dev.nodes.append(x);
    Domain* d = dev.build_domain();
    // Gives in a first use, through r1.d. The cube c below adds a second one and gives r1 its
    // single use.
    dev.connect(2, Q_cmo, 1, Q_d, false);
    Cube* c = new Cube(d, d->group_size);
    c->true_set->add(d->find_column(1, Q_q));
    c->true_set->add(d->find_column(2, Q_cmo));
    out->add_cube(Q_d, c);
    // r1's column comes before in's. Its literal and use are given up, the device then refuses to
    // remove r1, and the release ends there without reaching in.
    out->release_qualifier(Q_d);
    EXPECT_EQ(r1->pin, 0);
    // The cube's later column keeps its use and its literal.
    EXPECT_EQ(d->ref_cnt[d->find_column(2, Q_cmo)], 2);
    EXPECT_FALSE(c->is_literal(d->find_column(1, Q_q)));
    EXPECT_TRUE(c->is_literal(d->find_column(2, Q_cmo)));
    EXPECT_TRUE(Removed_names().empty());
    // No Netlist owns these objects, so the test frees them itself: the cube that connect() put
    // into r1.d, then c, the nodes and the Domain. dev is a local and goes last.
    delete static_cast<Cube*>(r1->cube_list(Q_d)->first());
    delete c;
    delete in;
    delete r1;
    delete out;
    delete d;
}

TEST_F(Nodes, InitialisersConnectToPresetOrReset) {
    auto n = Build(R"(
        node a BUF 1
        node r DFF 14
        node s DFF 15
        node l BUF 16
        node v DFF 17
        init r 1 a
        init s 0 a.cmo
        init l 1 a
        init v 1
    )");
    Nodea* r = n->node["r"];
    // Value 1 turns the link into a cube on the preset, value 0 into one on the reset. Once
    // connected, the link fields are cleared to -1, 0 and 0.
    ASSERT_TRUE(r->has_cubes(Q_ap));
    EXPECT_FALSE(r->has_cubes(Q_ar));
    EXPECT_EQ(r->init_node_ref, -1);
    EXPECT_EQ(r->init_att_ref, 0);
    EXPECT_EQ(r->init_value, 0);
    EXPECT_TRUE(n->node["s"]->has_cubes(Q_ar));
    // A buffer has neither: the link stays and holds its use.
    Nodea* l = n->node["l"];
    EXPECT_EQ(l->init_node_ref, n->node["a"]->node_ref);
    // Build passed att 0 because the init line names no output; it was resolved to the main output
    // of a, a BUF.
    EXPECT_EQ(l->init_att_ref, Q_cmo);
    // One use each for r's preset cube, s's reset cube and l's pending link.
    EXPECT_EQ(Count(*n, "a", Q_cmo), 3);
    // A value without a node: no count, no cube.
    Nodea* v = n->node["v"];
    EXPECT_EQ(v->init_value, 1);
    // Build passes -1 when an init line has no source. The stored value is -999, which tells a
    // bare value apart from the -1 of a node with no pending link.
    EXPECT_EQ(v->init_node_ref, -999);
    EXPECT_EQ(v->init_att_ref, -1);
    EXPECT_FALSE(v->has_cubes(Q_ap));
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            r->set_initializer(1, 99, 0);
        },
        testing::ExitedWithCode(255), "node_ref: 99\n.*Abort:  can't find node for node_ref");
}

TEST_F(Nodes, MergingPolarityLabsAndInitialisers) {
    auto n = Build(R"(
        node a BUF 1
        node b BUF 2 pol lab=B
        node r DFF 14 pol lab=A
        node s DFF 15 pol
        node t DFF 16
        node u DFF 17
        init s 1 a
        init t 0 b
        init u 0 b
    )");
    Nodea *r = n->node["r"], *s = n->node["s"], *t = n->node["t"], *u = n->node["u"];
    // Build has already turned s's init line into a preset cube and cleared the link, so the
    // fields are set by hand. Writing them directly adds no use to a's count.
    s->init_node_ref = n->node["a"]->node_ref;  // kept pending (as if its type had no preset)
    s->init_att_ref = Q_cmo;
    s->init_value = 1;
    r->merge(s);
    // Both nodes came in with polarity 1; the two cancel on r, and s is cleared.
    EXPECT_EQ(r->polarity, 0);
    EXPECT_EQ(s->polarity, 0);
    EXPECT_TRUE(r->has_cubes(Q_ap));  // the moved link connected at once
    EXPECT_EQ(r->init_node_ref, -1);
    EXPECT_EQ(s->init_node_ref, -1);

    testing::internal::CaptureStderr();
    r->merge(n->node["b"]);  // another lab: ignored with a warning
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\nwarning: attempt to force incompatible lab assignments ignored\n");
    EXPECT_STREQ(r->lab, "A");
    // t has no lab of its own, so it takes B without a warning.
    t->merge(n->node["b"]);
    EXPECT_STREQ(t->lab, "B");

    // Two links to the same output are one; two different ones end the run.
    t->init_node_ref = u->init_node_ref = 5;
    t->merge(u);
    EXPECT_EQ(u->init_node_ref, -1);
    // t still holds the link to 5 from the merge before, so a link to 1 now conflicts.
    u->init_node_ref = 1;
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            t->merge(u);
        },
        testing::ExitedWithCode(255), "\nVHSYN: while processing t\n.*incompatible initializers were found");
}

TEST_F(Nodes, MergingConflictingAttributes) {
    auto n = Build(R"(
        node h DFF 14 flags=ACTIVEHIGH
        node l DFF 15 flags=ACTIVELOW
        node u DFF 16 flags=USEPOL
        node k DFF 17 flags=KEEPPOL
        node d DFF 18 flags=DFORCE,MCELL
        node t DFF 19 flags=TFORCE
        node o DFF 20 flags=DT-OPT
    )");
    EXPECT_FATAL(n->node["l"]->merge(n->node["h"]), "Abort:  signal can't be both active low and high");
    EXPECT_FATAL(n->node["k"]->merge(n->node["u"]), "signal polarity can't be both opt'd and left alone");
    testing::internal::CaptureStderr();
    // Opposite flip-flop types are reported but do not end the run, unlike the polarity conflicts
    // above. TFORCE and DFORCE both give way to DT-OPT, and MCELL is carried over from d.
    n->node["t"]->merge(n->node["d"]);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "incompatible flip flop type attributes.");
    EXPECT_EQ(n->node["t"]->flags, NF_DT_OPT | NF_MCELL);
    testing::internal::CaptureStderr();
    n->node["o"]->merge(n->node["t"]);  // DT-OPT twice is no conflict
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Attributes from a table, as a stand-in for the design model's symbol.
struct Attribute_table : Signal_attributes {
    std::map<std::string, std::string> text;
    std::map<std::string, int> value;
    // An attribute counts as present even when its value is 0, which the force, mcell and soft
    // case relies on.
    bool has_attribute(const char* name) const override { return text.count(name) || value.count(name); }
    std::string attribute_text(const char* name) const override {
        auto it = text.find(name);
        return it == text.end() ? std::string() : it->second;
    }
    // Returns -1 for a missing name, so that it cannot be mistaken for a real value of 0.
    int attribute_int(const char* name) const override {
        auto it = value.find(name);
        return it == value.end() ? -1 : it->second;
    }
};

TEST_F(Nodes, SynthesisAttributesSetFlagsLabAndVirtual) {
    // Starting from flags 0, virtual 1 and an empty lab, a case gives the attributes to read and
    // the state expected afterwards. For force, mcell and soft being present is enough, even with
    // value 0; for ff_type, polarity and sum_split the value picks the flag, and one value of each
    // sets none.
    struct Case {
        std::map<std::string, int> values;
        std::map<std::string, std::string> texts;
        int flags;
        int virt;
        const char* lab;
    } cases[] = {
        {{}, {}, 0, 1, ""},
        {{{"opt_level", 0}}, {}, NF_NOMIN, 1, ""},
        {{{"opt_level", 1}}, {}, 0, 1, ""},
        {{{"synthesis_off", 1}}, {}, 0, 0, ""},
        {{{"force", 0}, {"mcell", 0}, {"soft", 0}}, {}, NF_FACTOR | NF_MCELL | NF_SOFT, 1, ""},
        {{{"ff_type", 0}}, {}, NF_DFORCE, 1, ""},
        {{{"ff_type", 1}}, {}, NF_TFORCE, 1, ""},
        {{{"ff_type", 2}}, {}, NF_DT_OPT, 1, ""},
        {{{"ff_type", 3}}, {}, 0, 1, ""},
        {{{"polarity", 0}}, {}, NF_KEEPPOL, 1, ""},
        {{{"polarity", 1}}, {}, NF_USEPOL, 1, ""},
        {{{"polarity", 2}}, {}, 0, 1, ""},
        {{{"sum_split", 1}}, {}, NF_MIN_SS, 1, ""},
        {{{"sum_split", 0}}, {}, 0, 1, ""},
        {{}, {{"lab_force", "C2"}}, 0, 1, "C2"},
    };
    for (const Case& c : cases) {
        // A new device for each case, since flag_union collects the flags of its nodes and would
        // otherwise carry over bits from earlier cases. It is declared before the node, so it
        // outlives it.
        Pld dev(1, "K810", 49, 0, nullptr, nullptr);
        Inout_node node(1, "x", &dev, 0, 3, PT_DFF, 1, 0, nullptr);
        Attribute_table atts;
        atts.value = c.values;
        atts.text = c.texts;
        node.read_attributes(atts);
        // Names the failing case by its alphabetically first numeric attribute; cases without one
        // are shown as lab.
        SCOPED_TRACE(c.values.empty() ? "lab" : c.values.begin()->first);
        EXPECT_EQ(node.flags, c.flags);
        EXPECT_EQ(dev.flag_union, c.flags);
        EXPECT_EQ(node.is_virtual, c.virt);
        EXPECT_STREQ(node.lab, c.lab);
    }
}

TEST_F(Nodes, BadAttributeValues) {
    Pld dev(1, "K810", 49, 0, nullptr, nullptr);
    Inout_node node(1, "x", &dev, 0, 3, PT_DFF, 1, 0, nullptr);
    Attribute_table ff, pol, split, lab;
    // Each value is one past the accepted range: ff_type takes 0 to 3, polarity 0 to 2 and
    // sum_split 0 to 1. The fatal reads happen in child processes, so node is unchanged for the
    // lab check.
    ff.value["ff_type"] = 4;
    pol.value["polarity"] = 3;
    split.value["sum_split"] = 2;
    EXPECT_FATAL(node.read_attributes(ff), "Abort:  illegal flip-flop attrib. val\n");
    EXPECT_FATAL(node.read_attributes(pol), "illegal polarity attrib. val");
    EXPECT_FATAL(node.read_attributes(split), "illegal sum_split val");
    // A LAB name longer than the field is not taken.
    lab.text["lab_force"] = "ABC";
    testing::internal::CaptureStderr();
    // The three-character name is rejected as a whole and not cut to two, so the lab stays empty
    // and the run goes on.
    node.read_attributes(lab);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nwarning: lab_force 'ABC' ignored: more than 2 characters\n");
    EXPECT_STREQ(node.lab, "");
}

TEST_F(Nodes, CopiedCubesAreSharedAndCounted) {
    auto n = Build(R"(
        node a BUF 1
        node b BUF 2
        node r DFF 14
        node s DFF 15
        r.d = a & b | !a
    )");
    n->node["s"]->copy_cubes(Q_d, n->node["r"], Q_d);
    // Both lists hold the same Cube object, so changing a literal through one node changes the
    // other's term too, and the cube must be freed once.
    EXPECT_EQ(n->node["s"]->cube_list(Q_d)->first(), n->node["r"]->cube_list(Q_d)->first());
    // a occurs in both terms of r.d, so the copy takes its count from 2 to 4; b occurs in one and
    // goes from 1 to 2.
    EXPECT_EQ(Count(*n, "a", Q_cmo), 4);
    EXPECT_EQ(Count(*n, "b", Q_cmo), 2);
    // Source and target are the same list, so the copy has to stop at the two cubes present at the
    // start and not follow the ones it appends.
    n->node["r"]->copy_cubes(Q_d, n->node["r"], Q_d);  // onto itself: each cube once more
    EXPECT_EQ(n->node["r"]->cube_list(Q_d)->length(), 4);
    EXPECT_TRUE(n->node["s"]->references(Q_d, n->node["b"]->node_ref));
    // c is an input of a DFF but has no cubes here. The oe query below has no list at all, and it
    // too answers false without ending the run.
    EXPECT_FALSE(n->node["s"]->references(Q_c, n->node["b"]->node_ref));
    EXPECT_FALSE(n->node["s"]->references(Q_oe, n->node["b"]->node_ref));  // not allowed
}

TEST_F(Nodes, NodeDump) {
    auto n = Build(R"(
        node a BUF 1 pol
        node b BUF
    )");
    std::ostringstream os, plain;
    n->node["a"]->print(os);
    EXPECT_EQ(os.str(),
              "Begin Inout_node\n node_ref: 1 node_name: a polarity: 1\n Assigned pin or phys. node: 1 Block#: 1"
              "\nnodenet: 5\nEnd Nodea.\n");
    // With no owning device the dump prints none as the block, where a shows its device's number
    // 1. The base class also leaves out the polarity and pin that Inout_node prints.
    Nodea b(2, "b", nullptr, 0, PT_BUF, 0, 0, nullptr);
    b.print(plain);
    EXPECT_EQ(plain.str(), "Begin Nodea:\n node_ref: 2 node_name: b Block#: none\nnodenet: 5\nEnd Nodea.\n");
}

}  // namespace

namespace {

TEST_F(Nodes, DroppedQualifierLosesItsListAndUses) {
    auto n = Build(R"(
        node a BUF 1
        node y DFF 14
        y.ar = a
        y.d = a
    )");
    Nodea* y = n->node["y"];
    // Dropping takes the list itself away as well as its cubes, so y no longer has an ar
    // qualifier. One of a's two uses goes with it; the one in y.d stays.
    y->drop_qualifier(Q_ar);
    EXPECT_FALSE(y->has_qualifier_list(Q_ar));
    EXPECT_EQ(Count(*n, "a", Q_cmo), 1);
    y->drop_qualifier(Q_ar);  // nothing left to drop
    y->drop_qualifier(Q_oe);  // a list the type never had
    EXPECT_TRUE(y->has_cubes(Q_d));
}

TEST_F(Nodes, SingleSourceOfAQualifier) {
    auto n = Build(R"(
        node a BUF 1
        node b BUF 2
        node y DFF 14
        y.d = !a
        y.ar = 1
        y.c = a | b
    )");
    Nodea* y = n->node["y"];
    int ref = 0, att = 0;
    // An inverted literal still counts as a source: ref and att name a's main output, and the
    // inversion is not reported through them.
    EXPECT_TRUE(y->single_source(Q_d, ref, att));
    EXPECT_EQ(ref, n->node["a"]->node_ref);
    EXPECT_EQ(att, Q_cmo);
    // The list has a cube, but a constant 1 reads no node, so there is no source to return.
    EXPECT_FALSE(y->single_source(Q_ar, ref, att));
    // Two terms mean two sources, which ends the run with code 1 and not the 255 that EXPECT_FATAL
    // expects. The message is matched without sending standard output to the error stream first.
    EXPECT_EXIT(
        y->single_source(Q_c, ref, att), testing::ExitedWithCode(1),
        "VHSYN: Internal error: multiple connections where only one was expected.\nnodeto:y,att:4,nodefrom:1\n");
}

}  // namespace
