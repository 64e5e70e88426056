// Blocks and the device base: the main column space, connections, lookups,
// device operations, persistence and registration.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"
#include "foundation/store/vstring.h"
#include "pcsrc/pldnda/tests/netlist_fixture.h"
#include "tests/support/expect_fatal.h"
#include "tests/support/msg_file_check.h"
#include "tests/support/test_support.h"

namespace {

using netlist::Build;

// Writes the object as a group of its own into a file of the directory and
// reads it back.
Object* Round_trip(Object* obj, const Temp_dir& dir = Temp_dir("pldnda")) {
    std::string path = dir.file("t.vif");
    {
        Poly_write w(path.c_str(), nullptr, 0);
        w.write_object(obj);
    }
    Object* root;
    {
        Poly_read r(path.c_str());
        r.check(nullptr);
        root = r.read_group();
    }
    std::remove(path.c_str());
    return root;
}

TEST(Block, MainColumnSpaceFollowsTheNodes) {
    auto n = Build(R"(
        node f BUF 3201
        node s BUF 3202
        node r DFF 14
        node m MC_77Q65 20
    )");
    Domain* d = n->columns();
    EXPECT_EQ(d->domain_ref, 2);
    EXPECT_EQ(d->owner, n->pld);
    // f: cmo; s: cmo; r: pin, q; m: qi, pin, q, cmo.
    std::vector<int> nodes(d->node_ref.begin(), d->node_ref.end()), atts(d->att_ref.begin(), d->att_ref.end());
    EXPECT_EQ(nodes, (std::vector<int>{1, 2, 3, 3, 4, 4, 4, 4}));
    EXPECT_EQ(atts, (std::vector<int>{4, 4, 2, 3, 1, 2, 3, 4}));
    std::vector<int> special(d->special.begin(), d->special.end());
    EXPECT_EQ(special, (std::vector<int>{0, 2, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(n->node["f"]->pin, 1);  // the floating pin
    EXPECT_EQ(n->node["f"]->flags, NF_FLOAT);
    EXPECT_EQ(n->pld->flag_union, NF_FLOAT);
    EXPECT_EQ(n->pld->node_of_column(5), n->node["m"]);
    EXPECT_EQ(n->pld->node_of_column(8), nullptr);
    EXPECT_EQ(n->pld->find_node(9), nullptr);
}

TEST(Block, ConnectAddsAOneLiteralCube) {
    auto n = Build(R"(
        node a BUF 1
        node s BUF 3202
        node r DFF 14
    )");
    n->pld->connect(1, Q_cmo, 3, Q_c, true);
    ASSERT_EQ(n->node["r"]->cube_list(Q_c)->length(), 1);
    Cube* c = static_cast<Cube*>(n->node["r"]->cube_list(Q_c)->first());
    n->made.push_back(c);
    EXPECT_TRUE(c->in_false(0));
    EXPECT_FALSE(c->in_true(0));
    EXPECT_EQ(n->columns()->ref_cnt[0], 1);
    n->pld->connect(2, Q_cmo, 3, Q_d, false);  // from a special column: nothing
    n->pld->connect(0, Q_cmo, 3, 0, false);    // no qualifier: nothing
    n->pld->connect(1, 0, 3, Q_d, false);      // no attribute: nothing
    EXPECT_FALSE(n->node["r"]->has_cubes(Q_d));
    // Into a list that the type does not offer: directly, unchecked.
    n->pld->connect(1, Q_cmo, 3, Q_oe, false);
    EXPECT_TRUE(n->node["r"]->has_cubes(Q_oe));
    n->made.push_back(static_cast<Cube*>(n->node["r"]->cube_list(Q_oe)->first()));
    EXPECT_FATAL(n->pld->connect(1, Q_q, 3, Q_d, false), "E3027");
    EXPECT_FATAL(n->pld->connect(1, Q_cmo, 9, Q_d, false), "E3027");
}

TEST(Block, DomainLookups) {
    Block b(7, "blk", 0);
    Domain* first = new Domain(&b, 3, 1, nullptr, nullptr, nullptr, nullptr);
    Domain* second = new Domain(&b, 3, 2, nullptr, nullptr, nullptr, nullptr);
    b.domains.append(first);
    b.domains.append(second);
    EXPECT_EQ(b.get_domain(3), first);
    EXPECT_FATAL(b.get_domain(2), "\\(E3016\\)");
    EXPECT_FATAL(b.is_device_pin(1), "E3027");
    EXPECT_EQ(b.pin_entry(5), 3);
    EXPECT_FALSE(b.keep_node(nullptr));
    delete first;
    delete second;
}

struct Recording_pld : Pld {
    Recording_pld() : Pld(1, "K810", 49, 0, nullptr, nullptr) {}
    std::vector<std::string> seen;
    void match_node(Domain* d, Nodea* n) override {
        EXPECT_EQ(d->domain_ref, 2);
        seen.push_back(n->node_name);
    }
};

TEST(Pld, DefaultsAndTemplateWalk) {
    Recording_pld dev;
    EXPECT_EQ(dev.device_id, 49);
    EXPECT_STREQ(dev.name, "K810");
    EXPECT_STREQ(dev.device_name, "K810");
    EXPECT_TRUE(dev.is_device_pin(0));
    EXPECT_TRUE(dev.is_device_pin(5000));
    std::ostringstream os;
    dev.write_type(os);
    EXPECT_EQ(os.str(), ".type fd\n");
    std::vector<Nodea*> made;
    int pins[] = {0, -999, 5, 3202};
    for (int i = 0; i < 4; ++i) {
        std::string name = "n" + std::to_string(i);
        made.push_back(new Inout_node(i + 1, name.c_str(), &dev, 0, pins[i], PT_BUF, 0, 0, nullptr));
        dev.nodes.append(made.back());
    }
    Domain* d = dev.build_domain();
    dev.match_templates();
    EXPECT_EQ(dev.seen, (std::vector<std::string>{"n0", "n2", "n3"}));
    dev.add_string("one");
    dev.add_string("two");
    EXPECT_STREQ(static_cast<String*>(dev.strings.last())->text, "two");
    for (Nodea* n : made) delete n;
    delete d;
    while (Object* o = dev.strings.remove_first()) delete o;
}

// While matching, nodes are found through an index: the first node of a
// reference, as the walk of the list finds it, and none for a reference that
// no node has; once matching ends, the walk again, which no longer finds a
// node taken out of the list.
struct Looking_pld : Pld {
    Looking_pld() : Pld(1, "K810", 49, 0, nullptr, nullptr) {}
    std::vector<Nodea*> found;
    void match_node(Domain*, Nodea*) override {
        for (int ref : {1, 2, 7}) found.push_back(find_node(ref));
    }
};

TEST(Pld, MatchingFindsNodesAsTheListWalkDoes) {
    Looking_pld dev;
    Nodea* a = new Inout_node(1, "a", &dev, 0, 1, PT_BUF, 0, 0, nullptr);
    Nodea* b = new Inout_node(2, "b", &dev, 0, 2, PT_BUF, 0, 0, nullptr);
    Nodea* b2 = new Inout_node(2, "b2", &dev, 0, 3, PT_BUF, 0, 0, nullptr);
    for (Nodea* n : {a, b, b2}) dev.nodes.append(n);
    Domain* d = dev.build_domain();
    dev.match_templates();
    EXPECT_EQ(dev.found, (std::vector<Nodea*>{a, b, nullptr, a, b, nullptr, a, b, nullptr}));
    dev.nodes.remove(b);
    EXPECT_EQ(dev.find_node(2), b2);
    for (Nodea* n : {a, b, b2}) delete n;
    delete d;
}

// A device that keeps its netlist deletes with itself, once each, every
// node, Domain and cube made for it: a node taken out of the node list, a
// cube on two lists and one on none.  A removal that a fatal message cut
// short keeps only other blocks' nodes waiting, and the global connection
// no longer names the device.
TEST(Pld, AKeptNetlistGoesWithTheDevice) {
    Pld_mapping.reset();
    Block other(2, "other", 0);
    Nodea* foreign = new Inout_node(1, "x", &other, 0, 1, PT_BUF, 0, 0, nullptr);
    Pld* dev = new Pld(1, "K810", 49, 0, nullptr, nullptr);
    dev->keep_netlist();
    std::vector<Nodea*> made;
    for (int i = 1; i <= 3; ++i) {
        std::string name = "n" + std::to_string(i);
        made.push_back(new Inout_node(i, name.c_str(), dev, 0, i, PT_BUF, 0, 0, nullptr));
        dev->nodes.append(made.back());
    }
    Domain* d = dev->build_domain();
    dev->connect(1, Q_cmo, 2, Q_cmi, false);
    made[2]->copy_cubes(Q_cmi, made[1], Q_cmi);
    Cube* shared = static_cast<Cube*>(made[2]->cube_list(Q_cmi)->first());
    Cube* loose = new Cube(d, d->group_size);
    dev->nodes.remove(made[2]);
    Pld_mapping.removed_nodes.append(made[2]);
    Pld_mapping.removed_nodes.append(foreign);
    Pld_globals.current_device = dev;
    Start_object_tracking();
    for (Object* o : std::vector<Object*>{made[0], made[1], made[2], d, shared, loose, dev}) Track_object(o);
    delete dev;
    EXPECT_TRUE(Tracked_objects().empty());
    Release_tracked_objects();
    ASSERT_EQ(Pld_mapping.removed_nodes.length(), 1);
    EXPECT_EQ(Pld_mapping.removed_nodes.first(), foreign);
    EXPECT_EQ(Pld_globals.current_device, nullptr);
    Pld_mapping.reset();
    delete foreign;
}

TEST(Pld, ClassesRegisterInTheirOrder) {
    const char* names[] = {"Domain",  "Gate",      "Cube",    "Nodea",           "Inout_node", "Block",
                           "Pld",     "Pld_77q65", "Pld_871", "Pld_885",         "Pld_880",    "Pld_888",
                           "Pld_899", "Pld_703",   "Pld_704", "Pld_table_driven"};
    int previous = -1;
    for (const char* name : names) {
        Metaclass* m = Metaclass_find(name);
        ASSERT_NE(m, nullptr) << name;
        if (previous >= 0) {
            EXPECT_EQ(m->class_number, previous + 1) << name;
        }
        previous = m->class_number;
    }
    Pld dev(1, "K810", 49, 0, nullptr, nullptr);
    Inout_node node(1, "x", &dev, 0, 0, PT_DFF, 0, 0, nullptr);
    EXPECT_EQ(Cast_to<Nodea>(&node), &node);
    EXPECT_EQ(Cast_to<Block>(&dev), &dev);
    EXPECT_EQ(Cast_to<Pld>(static_cast<Block*>(&dev)), &dev);
    EXPECT_EQ(Cast_to<Inout_node>(static_cast<Object*>(&dev)), nullptr);
}

// The node model's codes have fitting texts in the message file.
TEST(Pld, MessageFileHasTheNodeModelTexts) {
    for (const std::string& p : Msg_file_problems(Msg_file_path())) ADD_FAILURE() << p;
    for (const char* code : {"E3013", "E3016", "E3025", "E3027", "E3028"})
        EXPECT_NE(Find_text_msg(code), nullptr) << code;
}

TEST(Pld, RoundTripThroughADesignFile) {
    auto n = Build(R"(
        node clk BUF 1
        node a BUF 2
        node r DFF 14
        node y DLTCH
        r.d = a & !r | !a & r.pin
        r.c = clk
        y.d = 0
        y.c = 1
        y.lh = r
    )");
    Pld* dev = n->pld;
    Domain* d = n->columns();
    d->set_column(3, 3, 3, 1);  // an inverted column
    dev->type_d = 0;
    dev->type_r = 1;
    dev->block_number = 4;
    dev->spare_count = 2;
    dev->spare_values = new int32_t[2]{11, -12};
    // Two nodes share a cube: it is stored once.
    n->node["y"]->copy_cubes(Q_ar, n->node["r"], Q_c);
    Pld* back = Cast_to<Pld>(Round_trip(dev));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->type_f, 1);
    EXPECT_EQ(back->type_r, 1);
    EXPECT_EQ(back->type_d, 0);
    EXPECT_EQ(back->block_number, 4);
    EXPECT_STREQ(back->name, "K810");
    EXPECT_EQ(back->device_id, 49);
    ASSERT_EQ(back->spare_count, 2);
    EXPECT_EQ(back->spare_values[1], -12);
    EXPECT_EQ(back->nodes.length(), 4);
    ASSERT_EQ(back->domains.length(), 1);

    Domain* bd = back->get_domain(2);
    EXPECT_EQ(bd->owner, back);
    EXPECT_EQ(bd->group_size, d->group_size);
    EXPECT_EQ(bd->node_ref, d->node_ref);
    EXPECT_EQ(bd->att_ref, d->att_ref);
    EXPECT_EQ(bd->ref_cnt, d->ref_cnt);
    EXPECT_EQ(bd->special, d->special);
    for (int i = 0; i < d->group_size; ++i) EXPECT_EQ(bd->is_inverted(i), d->is_inverted(i)) << i;

    for (const char* name : {"clk", "a", "r", "y"}) {
        Nodea* orig = n->node[name];
        Nodea* copy = back->find_node(orig->node_ref);
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(copy->is_exact_class() && Cast_to<Inout_node>(copy)) << name;
        EXPECT_STREQ(copy->node_name, name);
        EXPECT_EQ(copy->owner, back);
        EXPECT_EQ(copy->pin, orig->pin);
        EXPECT_EQ(copy->prim_type, orig->prim_type);
        for (int q = First_input_qualifier; q <= Last_qualifier; ++q) {
            if (!orig->allows_qualifier(q)) continue;
            ASSERT_EQ(copy->cube_list(q)->length(), orig->cube_list(q)->length()) << name << " " << q;
            gslist_iterator<Object> a(*orig->cube_list(q)), b(*copy->cube_list(q));
            while (Object* o = a.next()) {
                Cube* x = static_cast<Cube*>(o);
                Cube* y = static_cast<Cube*>(b.next());
                EXPECT_EQ(y->pDom, bd);
                for (int i = 0; i < d->group_size; ++i) {
                    EXPECT_EQ(x->in_true(i), y->in_true(i));
                    EXPECT_EQ(x->in_false(i), y->in_false(i));
                }
            }
        }
    }
    Nodea* y = back->find_node(4);
    EXPECT_EQ(y->cube_list(Q_ar)->first(), back->find_node(3)->cube_list(Q_c)->first());
    netlist::Delete_block(back, {}, {});
}

TEST(Pld, PlainClassesRoundTrip) {
    Block b(3, "plain", 7);
    Domain* d = new Domain(&b, 2, 2, nullptr, nullptr, nullptr, nullptr);
    b.domains.append(d);
    Nodea* node = new Nodea(5, "n", &b, 9, PT_DFF, 1, NF_SOFT, "P9");
    b.nodes.append(node);
    Gate* g = new Gate(d);
    g->inverted = 1;
    b.spare_list.append(g);
    Block* back = Cast_to<Block>(Round_trip(&b));
    ASSERT_TRUE(back && back->is_exact_class());
    EXPECT_EQ(back->block_number, 3);
    EXPECT_STREQ(back->name, "plain");
    EXPECT_EQ(back->device_id, 7);
    Nodea* n2 = Cast_to<Nodea>(static_cast<Object*>(back->nodes.first()));
    ASSERT_TRUE(n2 && n2->is_exact_class());
    EXPECT_EQ(n2->node_ref, 5);
    EXPECT_EQ(n2->pin, 9);
    EXPECT_EQ(n2->prim_type, PT_DFF);
    EXPECT_STREQ(n2->node_name, "n");
    // A plain node keeps no cube lists in the file.
    EXPECT_FALSE(n2->has_qualifier_list(Q_d));
    Gate* g2 = Cast_to<Gate>(static_cast<Object*>(back->spare_list.first()));
    ASSERT_TRUE(g2 && g2->is_exact_class());
    EXPECT_EQ(g2->inverted, 1);
    EXPECT_EQ(g2->pDom, back->get_domain(2));
    netlist::Delete_block(back, {}, {});
    delete g;
    delete node;
    delete d;
}

TEST(Pld, ADamagedFileIsRefused) {
    // Another class where the block keeps its Domains.
    Block b(1, "bad", 0);
    String s("not a domain");
    b.domains.append(&s);
    // The child ends inside the reader; the parent's directory goes with its file.
    Temp_dir dir("pldnda");
    EXPECT_FATAL(Round_trip(&b, dir), "E3027");
    b.domains.clear(0);
    // A node of a type outside the table.
    Nodea n(1, "n", nullptr, 0, PT_BUF, 0, 0, nullptr);
    n.prim_type = 40;
    EXPECT_FATAL(Round_trip(&n, dir), "E3028");
}

}  // namespace
