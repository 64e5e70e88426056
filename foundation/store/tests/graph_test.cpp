// Directed graphs and combinations against independent models.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <vector>

#include "foundation/sets/bitset.h"
#include "foundation/store/digraph.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"
#include "foundation/store/sorted_list.h"
#include "foundation/store/tests/store_test_util.h"

namespace {

// Checks Digraph and Choose_iterator by driving them through their own calls and comparing the
// results with fixed answers or with slower models built here. Graphs are grown, edited, searched
// for cycles and sent through a file with Poly_write and Poly_read. Two death tests break the link
// arrays by hand and expect a fatal error. Node and edge numbers start at 1, so 0 ends a list,
// which is how this helper walks a node's outward edges in stored order.
std::vector<int> Out_list(const Digraph& g, int n) {
    std::vector<int> v;
    for (int e = g.first_out[n]; e; e = g.next_out[e]) v.push_back(e);
    return v;
}

TEST(StoreGraph, GrowthReuseAndListOrder) {
    Digraph g(2, 2);
    std::vector<int> capacities;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(g.new_node(), i + 1);
        // The nodes field is the capacity, not the number of live nodes: after the sixth node it
        // reads 7.
        capacities.push_back(g.nodes);
    }
    EXPECT_EQ(capacities, (std::vector<int>{2, 2, 3, 4, 5, 7}));
    g.delete_node(3);
    EXPECT_EQ(g.next_node(2), 4);
    // Freed numbers are reused last in, first out: 3 comes back although slot 7 is also still
    // free.
    EXPECT_EQ(g.new_node(), 3);
    int e1 = g.add_edge(1, 2), e2 = g.add_edge(1, 3);
    // add_edge puts an edge at the front of the list and append_edge at the back, hence e2, e1 and
    // then e1 followed by e3.
    EXPECT_EQ(Out_list(g, 1), (std::vector<int>{e2, e1}));
    int e3 = g.append_edge(1, 4);
    EXPECT_EQ(Out_list(g, 1), (std::vector<int>{e2, e1, e3}));
    EXPECT_EQ(g.edges, 3);  // grew from 2 to 3
    EXPECT_EQ(g.out_degree(1), 3);
    EXPECT_EQ(g.in_degree(3), 1);
    // Deleting a node also deletes its edges, so e2 (1 to 3) leaves the out-list of node 1 and its
    // number becomes free.
    g.delete_node(3);
    EXPECT_EQ(Out_list(g, 1), (std::vector<int>{e1, e3}));
    EXPECT_EQ(g.add_edge(2, 1), e2);  // the freed edge comes back first
    std::ostringstream os;
    g.print(os);
    EXPECT_NE(os.str().find("Node #1\nOutward edges:\n\tEdge #1 to Node #2\n\tEdge #3 to Node #4\nInward "
                            "edges:\n\tEdge #2 from Node #2\n\n"),
              std::string::npos);
}

TEST(StoreGraph, CycleNodesOfSmallGraphs) {
    struct Case {
        int nodes;
        std::vector<std::pair<int, int>> edges;
        std::vector<int> on_cycle;
    };
    // A self-loop counts as a cycle. In the last case node 3 can be reached from the cycle 1, 2
    // but has no way back, so it must not be reported.
    std::vector<Case> cases = {
        {1, {{1, 1}}, {1}},
        {3, {{1, 2}, {2, 3}}, {}},
        {3, {{1, 2}, {2, 1}, {2, 3}}, {1, 2}},
    };
    for (const Case& c : cases) {
        Digraph g(2, 2);
        for (int i = 0; i < c.nodes; ++i) g.new_node();
        for (auto& e : c.edges) g.add_edge(e.first, e.second);
        Set s;
        g.cycle_nodes(s);
        EXPECT_EQ(Members(s), c.on_cycle);
    }
}

TEST(StoreGraph, RandomGraphsAgreeWithReachabilityAndRoundTrip) {
    std::mt19937 rng(11);
    std::string path = Temp_path("graph.vif");
    for (int round = 0; round < 60; ++round) {
        Digraph g(2, 2);
        int n = 1 + static_cast<int>(rng() % 25);
        for (int i = 0; i < n; ++i) g.new_node();
        int m = static_cast<int>(rng() % 40);
        for (int i = 0; i < m; ++i) {
            int a = 1 + static_cast<int>(rng() % n), b = 1 + static_cast<int>(rng() % n);
            if (rng() % 2)
                g.add_edge(a, b);
            else
                g.append_edge(a, b);
        }
        // The same number can be drawn twice, so delete_node also gets nodes that are already
        // gone.
        for (int i = 0; i < 3; ++i) g.delete_node(1 + static_cast<int>(rng() % n));
        for (int i = 0; i < 3; ++i) {
            // The draw runs over the edge capacity and can hit a free slot or an edge that went
            // with its node, hence the is_edge test.
            int e = 1 + static_cast<int>(rng() % g.edges);
            if (g.is_edge(e)) g.delete_edge(e);
        }
        // Model: a node lies on a cycle when it reaches itself.
        std::vector<int> want;
        for (int s = g.next_node(0); s; s = g.next_node(s)) {
            std::vector<bool> seen(g.nodes + 1, false);
            std::function<void(int)> visit = [&](int v) {
                for (int e = g.first_out[v]; e; e = g.next_out[e])
                    if (!seen[g.target[e]]) {
                        seen[g.target[e]] = true;
                        visit(g.target[e]);
                    }
            };
            // The start node is not marked beforehand, so seen[s] becomes true only if some edge
            // leads back to s.
            visit(s);
            if (seen[s]) want.push_back(s);
        }
        Set s;
        s.add(0);  // the set is not cleared first
        g.cycle_nodes(s);
        // The 0 added beforehand is no node number, so it must survive as the smallest member,
        // ahead of the nodes found.
        want.insert(want.begin(), 0);
        ASSERT_EQ(Members(s), want);

        {
            // The inner block destroys the writer before the reader opens the same path. The last
            // argument alternates, 0 in even rounds and 6 in odd ones, so both settings are
            // covered.
            Poly_write w(path.c_str(), nullptr, round % 2 ? 6 : 0);
            w.write_object(&g);
        }
        Poly_read r(path.c_str());
        r.check(nullptr);
        Digraph* back = Cast_to<Digraph>(r.read_group());
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->nodes, g.nodes);
        ASSERT_EQ(back->edges, g.edges);
        auto same = [](const uint16_t* a, const uint16_t* b, int n) { return std::equal(a, a + n, b); };
        // One entry more than the capacity is compared because slot 0 is in use: first_out[0]
        // heads the free node list and next_out[0] the free edge list.
        ASSERT_TRUE(same(back->first_out, g.first_out, g.nodes + 1));
        ASSERT_TRUE(same(back->first_in, g.first_in, g.nodes + 1));
        ASSERT_TRUE(same(back->next_out, g.next_out, g.edges + 1));
        ASSERT_TRUE(same(back->next_in, g.next_in, g.edges + 1));
        ASSERT_TRUE(same(back->target, g.target, g.edges + 1));
        ASSERT_TRUE(same(back->source, g.source, g.edges + 1));
        // Both graphs must hand out the same number next, which shows that the free list still
        // works after reading. This comes last because it changes both graphs.
        EXPECT_EQ(back->new_node(), g.new_node());
        delete back;
    }
    std::remove(path.c_str());
}

// A graph whose lists a damaged file breaks is refused when it is read: a
// list that loops, holds another node's edge or misses one, a free list that
// loops or runs into a live node or edge.
TEST(StoreGraphDeath, DamagedListsInAFileAreFatal) {
    std::string path = Temp_path("damaged_graph.vif");
    struct Case {
        const char* name;
        // Receives two live nodes and the edges e1 (a to b) and e2 (b to a), and overwrites a
        // single link.
        void (*damage)(Digraph& g, int a, int b, int e1, int e2);
    };
    const Case cases[] = {
        {"out-list loops", [](Digraph& g, int, int, int e1, int) { g.next_out[e1] = uint16_t(e1); }},
        {"in-list loops", [](Digraph& g, int, int, int, int e2) { g.next_in[e2] = uint16_t(e2); }},
        {"out-list holds another node's edge",
         [](Digraph& g, int, int b, int e1, int) { g.first_out[b] = uint16_t(e1); }},
        {"edge in no in-list", [](Digraph& g, int a, int, int, int) { g.first_in[a] = 0; }},
        {"free node list loops", [](Digraph& g, int, int, int, int) { g.first_out[g.first_out[0]] = g.first_out[0]; }},
        {"free node list reaches a live node", [](Digraph& g, int a, int, int, int) { g.first_out[0] = uint16_t(a); }},
        {"free edge list reaches a live edge", [](Digraph& g, int, int, int e1, int) { g.next_out[0] = uint16_t(e1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Room for four nodes leaves two unused, so the free list is not empty and the case that
        // loops it has a real entry to point at itself.
        Digraph g(4, 4);
        int a = g.new_node(), b = g.new_node();
        int e1 = g.add_edge(a, b), e2 = g.add_edge(b, a);
        // The damage is done in memory before writing, so the broken links reach the file through
        // the ordinary writer.
        c.damage(g, a, b, e1, e2);
        {
            Poly_write w(path.c_str(), nullptr, 0);
            w.write_object(&g);
        }
        EXPECT_FATAL(
            {
                Poly_read r(path.c_str());
                r.check(nullptr);
                r.read_group();
            },
            "E26");
    }
    std::remove(path.c_str());
}

TEST(StoreGraphDeath, EdgeMissingFromItsListIsFatal) {
    Digraph g(2, 2);
    int a = g.new_node(), b = g.new_node();
    int e = g.add_edge(a, b);
    // The edge still records a as its source, but the list of a is now empty, so delete_edge
    // cannot find the edge there to unlink it.
    g.first_out[a] = 0;  // a broken out-list
    EXPECT_FATAL(g.delete_edge(e), "E11");
}

TEST(StoreGraph, ChooseIteratorAgreesWithBitmaskEnumeration) {
    Choose_iterator c42(4, 2);
    std::vector<std::vector<int>> got;
    while (int* idx = c42.next()) got.push_back({idx[0], idx[1]});
    EXPECT_EQ(got, (std::vector<std::vector<int>>{{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}));
    // Once the combinations run out, next keeps returning null instead of starting over.
    EXPECT_EQ(c42.next(), nullptr);
    for (int n = 1; n <= 9; ++n)
        for (int k = 1; k <= n; ++k) {
            std::vector<std::vector<int>> want, have;
            // Each mask with k bits set stands for one combination; with n = 4 and k = 2, mask 5
            // gives {0, 2}.
            for (int mask = 0; mask < (1 << n); ++mask)
                if (__builtin_popcount(mask) == k) {
                    std::vector<int> v;
                    for (int i = 0; i < n; ++i)
                        if (mask >> i & 1) v.push_back(i);
                    want.push_back(v);
                }
            // Masks do not count up in the iterator's order: 6 gives {1, 2} before 9 gives {0, 3},
            // so the model is sorted lexicographically first.
            std::sort(want.begin(), want.end());
            Choose_iterator it(n, k);
            while (int* idx = it.next()) have.emplace_back(idx, idx + k);
            ASSERT_EQ(have, want) << n << " choose " << k;
        }
}

}  // namespace
