// Decision trees and 4:1 cells of mux case tables: random case tables whose
// cells, evaluated as 4:1 multiplexers, must give the case table's input on
// every select assignment; the node limit; the cells and costs of small
// trees, the normal and the root-split form; merging and pairing of cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/frame/allocator.h"
#include "pcsrc/muxsyn/cmux_sop.h"
#include "pcsrc/muxsyn/mux_cells.h"
#include "pcsrc/muxsyn/mux_state.h"
#include "pcsrc/muxsyn/tests/cube_rows.h"
#include "pcsrc/muxsyn/tests/mux_cell_eval.h"

namespace {

// A case table: select cubes over `columns` columns, one input per cube, and
// the select column of every level.
struct Case_table {
    Cmux_sop cubes;
    std::vector<int> inputs;
    std::vector<int> levels;

    // A row holds one character per level, highest level first: '-', '0', '1'.
    void add(const std::string& row, int input) {
        uint8_t bytes[32] = {};
        int n = static_cast<int>(row.size());
        for (int i = 0; i < n; ++i) bytes[levels[n - 1 - i]] = Cube_byte(row[i]);
        Append_bytes(cubes, bytes, columns);
        inputs.push_back(input);
    }
    explicit Case_table(int level_count, int extra_columns = 0) {
        columns = level_count + extra_columns;
        for (int l = 0; l < level_count; ++l) levels.push_back(l);
    }
    int columns;

    // The tree from the top level over every cube.
    intptr_t tree(int* kind, int* counter) {
        std::vector<int> all;
        for (int i = 0; i < cubes.cube_count; ++i) all.push_back(i);
        *counter = 0;
        return Build_select_tree(inputs.data(), levels.data(), cubes, all.data(), cubes.cube_count,
                                 static_cast<int>(levels.size()) - 1, kind, counter);
    }
    // The input chosen for an assignment of the levels (bit l = level l); -1
    // when no cube or a -1 cube holds.
    int expected(unsigned assignment) const {
        // Column j's value: that of the level on it (0 for other columns).
        auto bit = [&](int j) {
            for (size_t l = 0; l < levels.size(); ++l)
                if (levels[l] == j) return static_cast<int>((assignment >> l) & 1);
            return 0;
        };
        for (int i = 0; i < cubes.cube_count; ++i)
            if (Cube_on(cubes.cube(i), columns, bit)) return inputs[i];
        return -1;
    }
};

int Tree_value(intptr_t value, int kind, unsigned assignment) {
    if (kind == Mux_kind_empty) return -1;
    if (kind == Mux_kind_input) return static_cast<int>(value);
    const Mux_tree_node* n = reinterpret_cast<const Mux_tree_node*>(value);
    int b = Bit(assignment, n->level);
    return Tree_value(n->branch[b], n->kind[b], assignment);
}

// Every cell input and partner names a cell of the list; partners name each
// other and exactly one of them is absorbed.
void Expect_well_formed(Mux_cell* const* cells) {
    std::vector<const Mux_cell*> in;
    for (int i = 0; cells[i]; ++i) in.push_back(cells[i]);
    auto listed = [&](const Mux_cell* c) { return std::find(in.begin(), in.end(), c) != in.end(); };
    for (const Mux_cell* c : in) {
        for (int i = 0; i < 4; ++i) {
            if (c->input_kinds[i] == Mux_kind_node) {
                EXPECT_TRUE(listed(c->input_cell(i)));
            }
        }
        if (c->partner) {
            EXPECT_TRUE(listed(c->partner));
            EXPECT_EQ(c->partner->partner, c);
            EXPECT_NE(c->absorbed, c->partner->absorbed);
            EXPECT_EQ(c->high_select, -1);
            EXPECT_EQ(c->partner->low_select, c->low_select);
        }
    }
    EXPECT_FALSE(in.empty() || in[0]->absorbed);
}

int Cell_count(Mux_cell* const* cells) {
    int n = 0;
    while (cells && cells[n]) ++n;
    return n;
}

// A random partition of the select space into cubes: each region either
// stops as a cube or splits on a level that it does not fix yet.
void Random_partition(std::mt19937& rng, int levels, std::string row, int free_levels, int inputs, Case_table& t) {
    if (free_levels == 0 || rng() % 4 == 0) {
        int input = static_cast<int>(rng() % (inputs + 1)) - 1;
        t.add(row, input);
        return;
    }
    int pick = static_cast<int>(rng() % free_levels);
    for (int i = 0; i < levels; ++i) {
        if (row[i] != '-') continue;
        if (pick-- == 0) {
            row[i] = '0';
            Random_partition(rng, levels, row, free_levels - 1, inputs, t);
            row[i] = '1';
            Random_partition(rng, levels, row, free_levels - 1, inputs, t);
            return;
        }
    }
}

struct Mux_trees : testing::Test {
    void SetUp() override { Reset_mux_state(); }
    void TearDown() override { Reset_mux_state(); }
};

}  // namespace

TEST_F(Mux_trees, CellsComputeRandomCaseTables) {
    std::mt19937 rng(4162);
    int two_to_one_roots = 0, other_roots = 0;
    for (int round = 0; round < 400; ++round) {
        int level_count = 1 + static_cast<int>(rng() % 6);
        Case_table t(level_count, 2);
        // Levels on shuffled columns, among columns that no level uses.
        std::vector<int> columns(t.columns);
        for (int i = 0; i < t.columns; ++i) columns[i] = i;
        std::shuffle(columns.begin(), columns.end(), rng);
        for (int l = 0; l < level_count; ++l) t.levels[l] = columns[l];
        Random_partition(rng, level_count, std::string(level_count, '-'), level_count, 1 + rng() % 6, t);
        // Case order is free: the cubes are disjoint.
        for (int i = t.cubes.cube_count - 1; i > 0; --i) {
            int j = static_cast<int>(rng() % (i + 1));
            std::swap(t.cubes.cubes[i], t.cubes.cubes[j]);
            std::swap(t.inputs[i], t.inputs[j]);
        }
        ASSERT_TRUE(t.cubes.all_disjoint());

        int kind = 0, counter = 0;
        intptr_t tree = t.tree(&kind, &counter);
        ASSERT_GE(counter, 0);
        for (unsigned a = 0; a < (1u << level_count); ++a) ASSERT_EQ(Tree_value(tree, kind, a), t.expected(a));
        if (kind != Mux_kind_node) {
            EXPECT_EQ(counter, 0);
            continue;
        }
        Mux_tree_node* root = reinterpret_cast<Mux_tree_node*>(tree);
        Mux_cell** cells = Tree_to_cells(root, counter);
        ASSERT_NE(cells, nullptr);
        Expect_well_formed(cells);
        EXPECT_LE(Cell_count(cells), counter);
        for (unsigned a = 0; a < (1u << level_count); ++a) ASSERT_EQ(Cell_value(cells[0], a), t.expected(a)) << a;
        // Both root shapes occur: a 2:1 cell over further cells, and others.
        (cells[0]->high_select < 0 && cells[1] ? two_to_one_roots : other_roots)++;
        Free_cells(cells);
        EXPECT_EQ(Mux_module.cells, nullptr);
    }
    EXPECT_GT(two_to_one_roots, 0);
    EXPECT_GT(other_roots, 0);
}

TEST_F(Mux_trees, NodeLimit) {
    // Distinct inputs on every minterm of n levels: 2^n - 1 nodes.
    auto minterms = [](int n) {
        Case_table* t = new Case_table(n);
        for (int m = 0; m < (1 << n); ++m) {
            std::string row;
            for (int l = n - 1; l >= 0; --l) row += Bit(m, l) ? '1' : '0';
            t->add(row, m);
        }
        return t;
    };
    int kind = 0, counter = 0;
    Case_table* ten = minterms(10);
    intptr_t tree = ten->tree(&kind, &counter);
    EXPECT_EQ(counter, 1023);
    Mux_cell** cells = Tree_to_cells(reinterpret_cast<Mux_tree_node*>(tree), counter);
    EXPECT_EQ(Cell_value(cells[0], 777), 777);
    Free_cells(cells);
    delete ten;

    Case_table* eleven = minterms(11);
    tree = eleven->tree(&kind, &counter);
    EXPECT_EQ(counter, -1);
    EXPECT_EQ(kind, Mux_kind_node);
    Free_select_tree(reinterpret_cast<Mux_tree_node*>(tree));
    delete eleven;

    // The limit is on the count when a node is about to be made: the node
    // made at count 1024 is the last one.
    for (int extra : {1, 2}) {
        Case_table t(11);
        for (int m = 0; m < 1024; ++m) {
            std::string row = "0";
            for (int l = 9; l >= 0; --l) row += Bit(m, l) ? '1' : '0';
            t.add(row, m);
        }
        // The other half needs `extra` more nodes.
        t.add(extra == 1 ? "10---------" : "100--------", 2000);
        t.add(extra == 1 ? "11---------" : "101--------", 2001);
        if (extra == 2) t.add("11---------", 2002);
        tree = t.tree(&kind, &counter);
        EXPECT_EQ(counter, extra == 1 ? 1025 : -1) << extra;
        Free_select_tree(reinterpret_cast<Mux_tree_node*>(tree));
    }
}

TEST_F(Mux_trees, SmallTreesTheirFormAndCost) {
    struct Case {
        const char* what;
        int levels;
        std::vector<std::pair<std::string, int>> rows;
        int nodes, cells, cost;
        bool split;  // the root is a 2:1 cell over further cells
    } cases[] = {
        {"two inputs by the top select", 2, {{"0-", 0}, {"1-", 1}}, 1, 1, 1, false},
        {"two inputs by a lower select", 2, {{"-0", 0}, {"-1", 1}}, 1, 1, 1, false},
        {"four inputs", 2, {{"00", 0}, {"01", 1}, {"10", 2}, {"11", 3}}, 3, 1, 2, false},
        {"eight inputs",
         3,
         {{"000", 0}, {"001", 1}, {"010", 2}, {"011", 3}, {"100", 4}, {"101", 5}, {"110", 6}, {"111", 7}},
         7,
         3,
         5,
         true},
        {"a chain", 2, {{"0-", 0}, {"10", 1}, {"11", 2}}, 2, 1, 2, false},
        {"equal halves", 2, {{"00", 0}, {"01", 1}, {"10", 0}, {"11", 1}}, 3, 1, 2, false},
        {"a skipped level", 3, {{"00-", 0}, {"01-", 1}, {"1-0", 2}, {"1-1", 3}}, 3, 3, 3, true},
        {"skipped to the same level", 3, {{"0-0", 0}, {"0-1", 1}, {"1-0", 2}, {"1-1", 3}}, 3, 1, 2, false},
    };
    for (Case& c : cases) {
        Case_table t(c.levels);
        for (auto& r : c.rows) t.add(r.first, r.second);
        int kind = 0, counter = 0;
        intptr_t tree = t.tree(&kind, &counter);
        ASSERT_EQ(kind, Mux_kind_node) << c.what;
        EXPECT_EQ(counter, c.nodes) << c.what;
        Mux_cell** cells = Tree_to_cells(reinterpret_cast<Mux_tree_node*>(tree), counter);
        EXPECT_EQ(Cell_count(cells), c.cells) << c.what;
        EXPECT_EQ(Cells_cost(cells), c.cost) << c.what;
        EXPECT_EQ(cells[0]->high_select < 0 && cells[1] != nullptr, c.split) << c.what;
        for (unsigned a = 0; a < (1u << c.levels); ++a) EXPECT_EQ(Cell_value(cells[0], a), t.expected(a)) << c.what;
        Free_cells(cells);
    }
    // Sixteen inputs: normal form 5 cells of 4 inputs (cost 10) against the
    // root split (1 + 2 * 2 + 4 paired cells of 2 each = 13).
    Case_table t(4);
    for (int m = 0; m < 16; ++m) {
        std::string row;
        for (int l = 3; l >= 0; --l) row += Bit(m, l) ? '1' : '0';
        t.add(row, m);
    }
    int kind = 0, counter = 0;
    Mux_cell** cells = Tree_to_cells(reinterpret_cast<Mux_tree_node*>(t.tree(&kind, &counter)), counter);
    EXPECT_EQ(Cell_count(cells), 5);
    EXPECT_EQ(Cells_cost(cells), 10);
    Free_cells(cells);
    EXPECT_EQ(Tree_to_cells(nullptr, 0), nullptr);
    EXPECT_EQ(Cells_cost(nullptr), 0);
}

TEST_F(Mux_trees, CollapsingAndEmptyBranches) {
    int kind = 0, counter = 0;
    // Branches that end alike collapse, up to the root: nothing is left.
    Case_table none(2);
    for (auto r : {"00", "01", "10", "11"}) none.add(r, -1);
    none.inputs[1] = none.inputs[3] = -2;
    EXPECT_EQ(none.tree(&kind, &counter), 0);
    EXPECT_EQ(kind, Mux_kind_empty);
    EXPECT_EQ(counter, 0);

    // All cases choose one input: that input, no node.
    Case_table same(2);
    same.add("0-", 4);
    same.add("1-", 4);
    EXPECT_EQ(same.tree(&kind, &counter), 4);
    EXPECT_EQ(kind, Mux_kind_input);

    // A case of input -1 makes an empty branch and an empty cell input; a
    // cube without the select goes down both sides.
    Case_table t(2);
    t.add("00", -1);
    t.add("-1", 3);
    t.add("10", 5);
    intptr_t tree = t.tree(&kind, &counter);
    ASSERT_EQ(kind, Mux_kind_node);
    const Mux_tree_node* root = reinterpret_cast<const Mux_tree_node*>(tree);
    EXPECT_EQ(root->level, 1);
    ASSERT_EQ(root->kind[0], Mux_kind_node);
    EXPECT_EQ(root->subtree(0)->kind[0], Mux_kind_empty);
    EXPECT_EQ(root->subtree(0)->kind[1], Mux_kind_input);
    Mux_cell** cells = Tree_to_cells(reinterpret_cast<Mux_tree_node*>(tree), counter);
    ASSERT_EQ(Cell_count(cells), 1);
    EXPECT_EQ(cells[0]->input_kinds[0], Mux_kind_empty);
    EXPECT_EQ(cells[0]->inputs[0], 0);
    for (unsigned a = 0; a < 4; ++a) EXPECT_EQ(Cell_value(cells[0], a), t.expected(a)) << a;
    Free_cells(cells);
}

TEST_F(Mux_trees, TraceOfTheCaseSplits) {
    Mux_module.trace_flags = Mux_trace_analysis;
    Case_table t(3);
    t.add("0-0", 0);
    t.add("0-1", 1);
    t.add("1--", 2);
    int kind = 0, counter = 0;
    testing::internal::CaptureStdout();
    intptr_t tree = t.tree(&kind, &counter);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "Selector # 2\n"
              "0-0  0  0\n"
              "0-1  1  1\n"
              "1--  2  2\n"
              "====================\n"
              "Selector # 1\n"
              "-0  0  0\n"
              "-1  1  1\n"
              "====================\n"
              "Skipping selector 1\n");
    Free_select_tree(reinterpret_cast<Mux_tree_node*>(tree));
}

namespace {

// Cells built by hand in the list under construction.
struct Hand_cells : Mux_trees {
    int count = 0;
    Mux_cell* cell(int low, int high, std::vector<intptr_t> in, std::vector<int> kinds) {
        if (!Mux_module.cells) {
            Mux_module.cells = static_cast<Mux_cell**>(Safe_malloc(sizeof(Mux_cell*) * 16));
            Mux_module.cell_capacity = 16;
        }
        Mux_cell* c = new Mux_cell;
        c->low_select = static_cast<int16_t>(low);
        c->high_select = static_cast<int16_t>(high);
        for (int i = 0; i < 4; ++i) {
            c->inputs[i] = in[i];
            c->input_kinds[i] = static_cast<uint8_t>(kinds[i]);
        }
        Mux_module.cells[count++] = c;
        return c;
    }
    static intptr_t P(Mux_cell* c) { return reinterpret_cast<intptr_t>(c); }
    Mux_cell** finish() {
        Mux_module.cells[count] = nullptr;
        Mux_cell** list = Mux_module.cells;
        Mux_module.cells = nullptr;
        Mux_module.cell_capacity = 0;
        return list;
    }
};
const int N = Mux_kind_node, I = Mux_kind_input, E = Mux_kind_empty;

}  // namespace

TEST_F(Hand_cells, PairingOfTwoToOneCells) {
    // The root reads four 2:1 cells of select 0: the first two differ and
    // pair, the third equals the first, the fourth the first one's partner.
    Mux_cell* root = cell(1, 2, {0, 0, 0, 0}, {N, N, N, N});
    Mux_cell* a = cell(0, -1, {0, 0, 1, 2}, {E, E, I, I});
    Mux_cell* b = cell(0, -1, {0, 0, 3, 4}, {E, E, I, I});
    Mux_cell* c = cell(0, -1, {0, 0, 1, 2}, {E, E, I, I});
    Mux_cell* d = cell(0, -1, {0, 0, 3, 4}, {E, E, I, I});
    root->inputs[0] = P(a), root->inputs[1] = P(b), root->inputs[2] = P(c), root->inputs[3] = P(d);
    Merge_cells(&count);
    Mux_cell** cells = finish();
    ASSERT_EQ(Cell_count(cells), 3);
    EXPECT_EQ(cells[1], a);
    EXPECT_EQ(cells[2], b);
    EXPECT_EQ(a->partner, b);
    EXPECT_TRUE(b->absorbed);
    EXPECT_EQ(a->inputs[0], 3);
    EXPECT_EQ(a->inputs[1], 4);
    EXPECT_EQ(root->input_cell(2), a);
    EXPECT_EQ(root->input_cell(3), b);
    EXPECT_EQ(Cells_cost(cells), 2 + 2);  // one cell with a partner instead of two
    Expect_well_formed(cells);
    Free_cells(cells);
}

TEST_F(Hand_cells, EqualAndSwappedFourToOneCells) {
    Mux_cell* root = cell(2, -1, {0, 0, 0, 0}, {E, E, N, N});
    Mux_cell* a = cell(0, 1, {1, 2, 3, 4}, {I, I, I, I});
    Mux_cell* b = cell(1, 0, {1, 3, 2, 4}, {I, I, I, I});  // a with its select lines swapped
    Mux_cell* c = cell(0, 1, {1, 2, 3, 5}, {I, I, I, I});
    root->inputs[2] = P(a), root->inputs[3] = P(b);
    Merge_cells(&count);
    Mux_cell** cells = finish();
    ASSERT_EQ(Cell_count(cells), 3);
    EXPECT_EQ(root->input_cell(3), a);
    EXPECT_EQ(cells[2], c);
    Free_cells(cells);

    // Merging x and y makes r1 and r2 equal: the next pass merges them.
    count = 0;
    root = cell(5, 6, {0, 0, 8, 9}, {N, N, I, I});
    Mux_cell* r1 = cell(1, 2, {0, 7, 7, 7}, {N, I, I, I});
    Mux_cell* x = cell(0, 4, {1, 2, 3, 4}, {I, I, I, I});
    Mux_cell* r2 = cell(1, 2, {0, 7, 7, 7}, {N, I, I, I});
    Mux_cell* y = cell(0, 4, {1, 2, 3, 4}, {I, I, I, I});
    root->inputs[0] = P(r1), root->inputs[1] = P(r2);
    r1->inputs[0] = P(x), r2->inputs[0] = P(y);
    Merge_cells(&count);
    cells = finish();
    ASSERT_EQ(Cell_count(cells), 3);
    EXPECT_EQ(root->input_cell(1), r1);
    EXPECT_EQ(r1->input_cell(0), x);
    Free_cells(cells);
}

TEST_F(Hand_cells, MergedCellTakesItsPartnerAlong) {
    // a and a2 become equal once y merges into x; a2's absorbed partner goes
    // with a2, and its reader reads a's partner.
    Mux_cell* root = cell(5, 6, {0, 0, 0, 0}, {N, N, N, N});
    Mux_cell* a = cell(0, -1, {5, 6, 0, 2}, {I, I, N, I});
    Mux_cell* pa = cell(0, -1, {0, 0, 5, 6}, {E, E, I, I});
    Mux_cell* x = cell(1, 2, {1, 2, 3, 4}, {I, I, I, I});
    Mux_cell* a2 = cell(0, -1, {5, 6, 0, 2}, {I, I, N, I});
    Mux_cell* pa2 = cell(0, -1, {0, 0, 5, 6}, {E, E, I, I});
    Mux_cell* y = cell(1, 2, {1, 2, 3, 4}, {I, I, I, I});
    a->inputs[2] = P(x), a2->inputs[2] = P(y);
    a->partner = pa, pa->partner = a, pa->absorbed = 1;
    a2->partner = pa2, pa2->partner = a2, pa2->absorbed = 1;
    root->inputs[0] = P(a), root->inputs[1] = P(pa), root->inputs[2] = P(a2), root->inputs[3] = P(pa2);
    Merge_cells(&count);
    Mux_cell** cells = finish();
    ASSERT_EQ(Cell_count(cells), 4);
    EXPECT_EQ(cells[2], pa);
    EXPECT_EQ(cells[3], x);
    EXPECT_EQ(root->input_cell(2), a);
    EXPECT_EQ(root->input_cell(3), pa);
    Expect_well_formed(cells);
    Free_cells(cells);
}
