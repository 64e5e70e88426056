// Column spaces and product terms: use counts, renames, dumps.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "pcsrc/pldnda/block.h"
#include "pcsrc/pldnda/columns.h"
#include "tests/support/expect_fatal.h"

namespace {

// Checks how product terms and the column space they refer to stay in step. A Cube marks a column
// in its true or false set, and the Domain it was built on counts that use in ref_cnt, so adding
// or removing a literal changes both objects. Other cases follow a column's node and attribute
// through lookups, renames and inversion, and pin down the exact text of the dumps. The block is
// declared before the Domain because the Domain's constructor takes its address.
struct Columns : testing::Test {
    Block block{1, "b", 0};
    Domain d{&block, 2, 4, nullptr, nullptr, nullptr, nullptr};
};

TEST_F(Columns, LiteralsCountOnceWhateverTheirSense) {
    Cube c(&d, 4);
    c.add_literal(1, false);
    c.add_literal(1, false);
    EXPECT_EQ(d.ref_cnt[1], 1);
    EXPECT_TRUE(c.is_literal(1));
    EXPECT_FALSE(c.is_constant_zero());
    // The false bit now stands beside the true bit. The use was already counted, so ref_cnt stays
    // at 1, and the contradiction makes the whole term zero.
    c.add_literal(1, true);  // x and not x
    EXPECT_EQ(d.ref_cnt[1], 1);
    EXPECT_TRUE(c.is_constant_zero());
    EXPECT_FALSE(c.has_no_literals());

    // A contradictory column is no literal: removing it clears both bits and
    // leaves the count alone.
    c.remove_literal(1);
    EXPECT_EQ(d.ref_cnt[1], 1);
    EXPECT_FALSE(c.in_true(1) || c.in_false(1));
    EXPECT_TRUE(c.has_no_literals());

    c.add_literal(2, true);
    EXPECT_EQ(d.ref_cnt[2], 1);
    c.remove_literal(3);  // not in the cube
    EXPECT_EQ(d.ref_cnt[3], 0);
    c.remove_literal(2);
    EXPECT_EQ(d.ref_cnt[2], 0);
    // A negative column is ignored, neither marked nor counted.
    c.add_literal(-1, false);
    EXPECT_TRUE(c.has_no_literals());
}

TEST_F(Columns, CountBelowZeroIsFatal) {
    Cube c(&d, 4);
    c.add_literal(0, false);
    // Puts the count out of step with the cube, which still holds the literal, so that removing it
    // would take the count to -1.
    d.ref_cnt[0] = 0;
    EXPECT_FATAL(c.remove_literal(0), "\\(E3027\\)");
    EXPECT_FATAL(d.lower_count(0), "E3027");
    EXPECT_FATAL(d.raise_count(4), "E3027");
}

TEST_F(Columns, FindRenameAndInvert) {
    int nodes[4] = {7, 7, 8, 7};
    int atts[4] = {2, 3, 4, 3};
    Domain e(&block, 3, 4, nodes, atts, nullptr, nullptr);
    EXPECT_EQ(e.find_column(7, 3), 1);  // the lower of two
    EXPECT_EQ(e.find_column(8, 3), -1);
    // Renames every column that matches, here 1 and 3, and the final 1 inverts both. The next
    // rename passes 0, which leaves their inversion as it is.
    e.rename_column(7, 3, 9, 1, 1);
    EXPECT_EQ(e.node_ref[1], 9);
    EXPECT_EQ(e.att_ref[3], 1);
    EXPECT_TRUE(e.is_inverted(1) && e.is_inverted(3));
    e.rename_column(9, 1, 9, 2, 0);
    EXPECT_TRUE(e.is_inverted(1) && e.is_inverted(3));
    // The final 1 flips the inversion instead of setting it: column 1 was inverted and comes out
    // plain, while column 3 is untouched.
    e.set_column(1, 5, 4, 1);
    EXPECT_FALSE(e.is_inverted(1));
    EXPECT_TRUE(e.is_inverted(3));
    EXPECT_EQ(e.node_ref[1], 5);
    EXPECT_EQ(e.att_ref[1], 4);
    EXPECT_FATAL(e.set_column(4, 1, 1, 0), "E3027");
}

// A node's columns through the index, as a walk of node_ref gives them,
// after renames, a column set by hand and a direct write.
TEST_F(Columns, NodeColumnsFollowEveryChange) {
    int nodes[6] = {7, 7, 8, 7, 9, 8};
    int atts[6] = {2, 3, 4, 3, 1, 4};
    Domain e(&block, 3, 6, nodes, atts, nullptr, nullptr);
    auto walked = [&](int node) {
        std::vector<int> v;
        for (int i = 0; i < e.group_size; ++i)
            if (e.node_ref[i] == node) v.push_back(i);
        return v;
    };
    auto agree = [&] {
        // Nodes 5 and 10 own no column at first, so empty answers are compared too; later steps
        // give each of them one.
        for (int node : {5, 7, 8, 9, 10})
            if (e.columns_of(node) != walked(node)) return false;
        return true;
    };
    EXPECT_TRUE(agree());
    e.rename_column(7, 3, 9, 1, 0);
    EXPECT_TRUE(agree());
    EXPECT_EQ(e.find_column(9, 1), 1);
    // Node references are now 7 9 8 9 7 8, and the next call makes them 10 9 8 9 7 8. The pair (7,
    // 2) has thus moved from column 0 to column 4.
    e.set_column(4, 7, 2, 0);
    e.set_column(0, 10, 2, 0);
    EXPECT_TRUE(agree());
    EXPECT_EQ(e.find_column(7, 2), 4);
    e.node_ref[5] = 5;
    // A direct write to node_ref bypasses the index, so this call must follow it before the next
    // lookup.
    e.columns_changed();
    EXPECT_TRUE(agree());
    EXPECT_EQ(e.find_column(8, 4), 2);
}

// A term's columns in order, below the limit; a set whose fill byte holds
// every column beyond its stored bytes gives those too.
TEST_F(Columns, TermColumnsInOrder) {
    Block wide{2, "w", 0};
    Domain e(&wide, 2, 40, nullptr, nullptr, nullptr, nullptr);
    // The cube is made for 12 columns while its Domain has 40, which leaves columns beyond the
    // stored bytes.
    Cube c(&e, 12);
    c.add_literal(9, false);
    c.add_literal(2, false);
    c.add_literal(5, true);
    std::vector<int> seen;
    for (int i = c.next_column(-1, 40); i >= 0; i = c.next_column(i, 40)) seen.push_back(i);
    EXPECT_EQ(seen, (std::vector<int>{2, 5, 9}));
    // The limit is exclusive: column 9 is in the term but is not below 9.
    EXPECT_EQ(c.next_column(5, 9), -1);
    c.false_set->fill(1);  // every column of the false set, beyond its bytes as well
    EXPECT_EQ(c.next_column(30, 40), 31);
    EXPECT_EQ(c.next_column(39, 40), -1);
    EXPECT_TRUE(c.is_constant_zero());
}

TEST_F(Columns, DomainDumpBreaksAfterTheFirstAndEverySixteenth) {
    int nodes[17], atts[17];
    char specials[17] = {};
    for (int i = 0; i < 17; ++i) nodes[i] = i + 1, atts[i] = 1 + i % 4;
    specials[16] = 2;
    Domain e(&block, 2, 17, nodes, atts, nullptr, specials);
    std::ostringstream os;
    e.print(os);
    std::string line2;
    for (int i = 2; i <= 16; ++i) line2 += std::to_string(i) + " ";
    // Breaks come after indexes 0 and 16, so node 1 stands alone and nodes 2 to 17 share the
    // second line.
    EXPECT_EQ(os.str().substr(0, os.str().find("att_ref:")),
              "Begin Domain:\ngroup_size: 17 domain_ref: 2\nnode_ref:\n1 \n" + line2 + "17 \n");
    EXPECT_NE(os.str().find("special:\n0 \n0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 2 \nEnd Domain.\n"), std::string::npos);
}

TEST_F(Columns, GateAndCubeDumps) {
    Cube c(&d, 4);
    // Filling the sets directly leaves ref_cnt alone, which does not matter to a dump.
    c.true_set->add(0);
    c.false_set->add(3);
    std::ostringstream os;
    c.print(os);
    std::string s = os.str();
    EXPECT_EQ(s.rfind("Begin Cube:\n\nTrue set:  0\nFalse set:  3\nBegin Gate:\npDom: Begin Domain:", 0), 0u) << s;
    EXPECT_NE(s.find("End Domain.\n\ninverted: 0\nEnd Gate.\nEnd Cube.\n"), std::string::npos);
    Gate g(nullptr);
    std::ostringstream og;
    g.print(og);
    EXPECT_EQ(og.str(), "Begin Gate:\npDom: NULL\ninverted: 0\nEnd Gate.\n");
}

TEST_F(Columns, ADomainWithoutColumnsIsRefused) {
    EXPECT_FATAL(Domain(&block, 2, 0, nullptr, nullptr, nullptr, nullptr), "E3027");
}

}  // namespace
