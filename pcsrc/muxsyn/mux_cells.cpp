/*
 * Turns a mux case table into a binary decision tree, and the tree into a list of multiplexer
 * cells. Build_select_tree splits the cubes level by level; Tree_to_cells then makes two cell
 * lists from the tree, shrinks each with Merge_cells, keeps the cheaper one and frees the tree. A
 * list being built lives in Mux_module.cells, so it must be taken with Take_cell_list before the
 * next one is started. Branches and inputs hold either numbers or pointers, and the kind stored
 * beside them must be read first.
 */
#include "pcsrc/muxsyn/mux_cells.h"

#include <iostream>
#include <vector>

#include "foundation/frame/allocator.h"
#include "pcsrc/muxsyn/cmux_sop.h"
#include "pcsrc/muxsyn/mux_state.h"

// ---- Decision tree ----

namespace {

void Trace_cases(const int* inputs, const int* levels, const Cmux_sop& cubes, const int* list, int count, int level) {
    std::ostream& os = std::cout;
    os << "Selector # " << level << "\n";
    for (int i = 0; i < count; ++i) {
        const uint8_t* c = cubes.cube(list[i]);
        for (int l = level; l >= 0; --l) {
            uint8_t b = c[levels[l]];
            os << (b == Cube_absent ? "-" : b == Cube_negative ? "0" : "1");
        }
        os << "  " << list[i] << "  " << inputs[list[i]] << "\n";
    }
    os << "====================\n";
}

int Count_nodes(const Mux_tree_node* tree) {
    if (!tree) return 0;
    int n = 1;
    for (int b = 0; b < 2; ++b)
        if (tree->kind[b] == Mux_kind_node) n += Count_nodes(tree->subtree(b));
    return n;
}

}  // namespace

intptr_t Build_select_tree(const int* inputs, const int* levels, const Cmux_sop& cubes, const int* list, int count,
                           int level, int* kind, int* counter) {
    *kind = Mux_kind_node;
    // The test comes before this call makes its node, so a tree can reach 1025 nodes before it is
    // given up. The 0 returned with Mux_kind_node reads as a null subtree, which Free_select_tree
    // accepts.
    if (*counter > Mux_tree_node_limit) {
        *counter = -1;
        return 0;
    }
    if (count < 1) return 0;
    // With every select decided the first listed cube wins, so list order is the priority of
    // overlapping cubes.
    if (level < 0) {
        *kind = Mux_kind_input;
        return inputs[list[0]];
    }
    if (Mux_module.trace_flags & Mux_trace_analysis) Trace_cases(inputs, levels, cubes, list, count, level);
    int same = 1;
    // One input shared by all the cubes makes a leaf at once; select values that no listed cube
    // covers then read that input too.
    for (int i = 1; i < count && same; ++i) same = inputs[list[i]] == inputs[list[0]];
    if (same) {
        *kind = Mux_kind_input;
        return inputs[list[0]];
    }

    // A cube without this select goes down both sides; a level that no cube
    // tests is skipped.
    std::vector<int> side[2];
    for (;;) {
        int tested = 0;
        side[0].clear();
        side[1].clear();
        for (int i = 0; i < count; ++i) {
            // For cubes 1- and -1 tested on the first column, side 0 gets only the second cube and
            // side 1 gets both, still in list order.
            uint8_t b = cubes.cube(list[i])[levels[level]];
            if (b != Cube_positive) side[0].push_back(list[i]);
            if (b != Cube_negative) side[1].push_back(list[i]);
            tested |= b != Cube_absent;
        }
        if (tested) break;
        if (Mux_module.trace_flags & Mux_trace_analysis) std::cout << "Skipping selector " << level << "\n";
        if (--level < 0) {
            *kind = Mux_kind_input;
            return inputs[list[0]];
        }
    }

    Mux_tree_node* node = new Mux_tree_node;
    node->level = static_cast<int16_t>(level);
    ++*counter;
    for (int b = 0; b < 2; ++b) {
        int n = static_cast<int>(side[b].size());
        if (n > 1) {
            int k = Mux_kind_node;
            node->branch[b] = Build_select_tree(inputs, levels, cubes, side[b].data(), n, level - 1, &k, counter);
            node->kind[b] = static_cast<uint8_t>(k);
            // The half-built node goes back with its kind already stored, so that freeing the root
            // reaches every node made.
            if (*counter < 0) return reinterpret_cast<intptr_t>(node);
        } else if (n == 1) {
            // A lone cube ends the branch here, whatever selects it still tests further down.
            node->branch[b] = inputs[side[b][0]];
            node->kind[b] = Mux_kind_input;
        }
    }
    // Input -1 becomes the empty kind before the comparison below, so a side without cubes and a
    // side whose case chooses no input count as equal.
    for (int b = 0; b < 2; ++b)
        if (node->kind[b] == Mux_kind_input && node->branch[b] < 0) {
            node->kind[b] = Mux_kind_empty;
            node->branch[b] = 0;
        }
    // Equal leaves make the test pointless, so the node is dropped and its value moves up. Two
    // subtrees do not compare equal here, being separate allocations.
    if (node->kind[0] == node->kind[1] && node->branch[0] == node->branch[1]) {
        *kind = node->kind[0];
        intptr_t value = node->branch[0];
        delete node;
        --*counter;
        return value;
    }
    return reinterpret_cast<intptr_t>(node);
}

void Free_select_tree(Mux_tree_node* tree) {
    if (!tree) return;
    for (int b = 0; b < 2; ++b)
        if (tree->kind[b] == Mux_kind_node) Free_select_tree(tree->subtree(b));
    delete tree;
}

// ---- Cells ----

namespace {

void Start_cell_list(int slots) {
    Safe_free(Mux_module.cells);
    Mux_module.cells = static_cast<Mux_cell**>(Safe_malloc(sizeof(Mux_cell*) * slots));
    Mux_module.cell_capacity = slots;
}

void Append_cell(Mux_cell* cell, int* count) {
    // The slots suffice for any tree; growing only guards a wrong node count.
    if (*count + 1 >= Mux_module.cell_capacity) {
        // One slot is held back for the null that Take_cell_list writes: with capacity 3, the
        // third cell already grows the array, to 8.
        Mux_module.cell_capacity = 2 * Mux_module.cell_capacity + 2;
        Mux_module.cells =
            static_cast<Mux_cell**>(Safe_realloc(Mux_module.cells, sizeof(Mux_cell*) * Mux_module.cell_capacity));
    }
    Mux_module.cells[(*count)++] = cell;
}

// The finished list under construction, null-terminated; the state lets go of it.
Mux_cell** Take_cell_list(int count) {
    Mux_cell** cells = Mux_module.cells;
    cells[count] = nullptr;
    Mux_module.cells = nullptr;
    Mux_module.cell_capacity = 0;
    return cells;
}

int Same_input(const Mux_cell* a, int i, const Mux_cell* b, int j) {
    return a->input_kinds[i] == b->input_kinds[j] && a->inputs[i] == b->inputs[j];
}

int Index_of(const Mux_cell* cell, int count) {
    for (int i = 0; i < count; ++i)
        if (Mux_module.cells[i] == cell) return i;
    return -1;
}

}  // namespace

intptr_t Cell_input(const Mux_tree_node* node, int b, int* kind, int* count) {
    if (node->kind[b] == Mux_kind_node) return reinterpret_cast<intptr_t>(Make_cell(node->subtree(b), kind, count));
    *kind = node->kind[b];
    return node->branch[b];
}

Mux_cell* Make_cell(const Mux_tree_node* node, int* kind, int* count) {
    if (!node) {
        *kind = Mux_kind_empty;
        return nullptr;
    }
    Mux_cell* x = new Mux_cell;
    // Appending before the inputs are built puts the root at index 0.
    Append_cell(x, count);
    *kind = Mux_kind_node;

    // Where inputs 0 to 3 come from: a node and one of its branches.
    struct Source {
        const Mux_tree_node* node;
        int branch;
    } from[4];
    const Mux_tree_node* b0 = node->kind[0] == Mux_kind_node ? node->subtree(0) : nullptr;
    const Mux_tree_node* b1 = node->kind[1] == Mux_kind_node ? node->subtree(1) : nullptr;
    int first = 0;
    if (b0 && b1 && b0->level == b1->level) {
        x->low_select = b0->level;
        x->high_select = node->level;
        from[0] = {b0, 0}, from[1] = {b0, 1}, from[2] = {b1, 0}, from[3] = {b1, 1};
    } else if (b0 && !b1 && node->kind[1] != Mux_kind_node) {
        x->low_select = b0->level;
        x->high_select = node->level;
        // Take a node of level 2 whose branch 1 is input 7, over a child of level 1 with inputs 5
        // and 6: low is 1, high is 2 and the inputs are 5, 6, 7, 7. The leaf is repeated because
        // the low select does not matter there.
        from[0] = {b0, 0}, from[1] = {b0, 1}, from[2] = {node, 1}, from[3] = {node, 1};
    } else if (b1 && !b0 && node->kind[0] != Mux_kind_node) {
        x->low_select = b1->level;
        x->high_select = node->level;
        from[0] = {node, 0}, from[1] = {node, 0}, from[2] = {b1, 0}, from[3] = {b1, 1};
    } else {
        // Two leaves, or two subtrees that test different levels, leave this cell one select;
        // inputs 0 and 1 stay empty for a later partner.
        x->low_select = node->level;
        x->high_select = -1;
        from[2] = {node, 0}, from[3] = {node, 1};
        first = 2;
    }
    for (int i = first; i < 4; ++i) {
        int k = Mux_kind_empty;
        x->inputs[i] = Cell_input(from[i].node, from[i].branch, &k, count);
        x->input_kinds[i] = static_cast<uint8_t>(k);
    }
    return x;
}

// Readers are redirected over the whole list, absorbed cells included, so a partner's own inputs
// stay equal to the copy in its host. Partner pointers are not touched: the caller must deal with
// the partner of the removed cell. A cell not in the list is left alone and not freed.
int Replace_cell(Mux_cell* kept, Mux_cell* removed, int count) {
    Mux_cell** cells = Mux_module.cells;
    int at = Index_of(removed, count);
    if (at < 0) return count;
    for (int i = at + 1; i < count; ++i) cells[i - 1] = cells[i];
    --count;
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < 4; ++j)
            if (cells[i]->input_kinds[j] == Mux_kind_node && cells[i]->input_cell(j) == removed)
                cells[i]->inputs[j] = reinterpret_cast<intptr_t>(kept);
    delete removed;
    return count;
}

void Merge_cells(int* count) {
    Mux_cell** cells = Mux_module.cells;
    // Pairing: 2:1 cells of one low select become one cell, or one cell and
    // its absorbed partner.
    for (int q = 0; q < *count; ++q) {
        Mux_cell* a = cells[q];
        if (a->high_select != -1 || a->absorbed) continue;
        for (int r = q + 1; r < *count;) {
            Mux_cell* b = cells[r];
            if (b->absorbed || b->high_select != -1 || b->low_select != a->low_select) {
                ++r;
                continue;
            }
            Mux_cell* p = a->partner;
            if (Same_input(b, 2, a, 2) && Same_input(b, 3, a, 3)) {
                *count = Replace_cell(a, b, *count);
                // r stays, since the next cell has moved into its place.
                continue;
            }
            // Inputs 0 and 1 of a are a copy of p's function, so readers of an equal b can read p
            // instead.
            if (p && p->low_select == b->low_select && Same_input(b, 2, a, 0) && Same_input(b, 3, a, 1)) {
                *count = Replace_cell(p, b, *count);
                continue;
            }
            // Only the first differing cell becomes the partner; later ones are passed over and
            // can take a partner themselves when q reaches them.
            if (!p) {
                for (int i = 0; i < 2; ++i) {
                    a->inputs[i] = b->inputs[i + 2];
                    a->input_kinds[i] = b->input_kinds[i + 2];
                }
                a->partner = b;
                b->partner = a;
                // b stays in the list because its readers still point to it.
                b->absorbed = 1;
            }
            ++r;
        }
    }

    // Equal cells, also with their select lines swapped, until none is left.
    // Cells merge only when both or neither have a partner; a removed cell's
    // partner goes too, its readers then read the kept cell's partner.
    static const int swapped[4] = {0, 2, 1, 3};
    // Merging two cells can make the cells that read them equal, so passes repeat until one merges
    // nothing.
    for (int merged = 1; merged;) {
        merged = 0;
        for (int q = 0; q < *count; ++q) {
            if (cells[q]->absorbed) continue;
            for (int r = q + 1; r < *count;) {
                Mux_cell* a = cells[q];
                Mux_cell* b = cells[r];
                int same = !b->absorbed && (a->partner == nullptr) == (b->partner == nullptr);
                if (same && a->low_select == b->low_select && a->high_select == b->high_select) {
                    for (int i = 0; i < 4 && same; ++i) same = Same_input(a, i, b, i);
                } else if (same && a->low_select == b->high_select && a->high_select == b->low_select) {
                    // With low 1, high 2 in a and low 2, high 1 in b, select 1 set alone picks
                    // input 1 of a but input 2 of b; inputs 0 and 3 keep their places.
                    for (int i = 0; i < 4 && same; ++i) same = Same_input(a, i, b, swapped[i]);
                } else {
                    same = 0;
                }
                if (!same) {
                    ++r;
                    continue;
                }
                // Must be read before Replace_cell frees b.
                Mux_cell* gone_partner = b->partner;
                *count = Replace_cell(a, b, *count);
                if (gone_partner) {
                    // Removing a partner that stood below r would shift the unexamined cells down,
                    // so r follows; q is looked up again for the same reason.
                    if (Index_of(gone_partner, *count) < r) --r;
                    *count = Replace_cell(a->partner, gone_partner, *count);
                    q = Index_of(a, *count);
                }
                merged = 1;
            }
        }
    }
}

Mux_cell** Tree_to_cells(Mux_tree_node* tree, int nodes) {
    if (!tree) return nullptr;
    int counted = Count_nodes(tree);
    // Taking the larger count leaves room even when nodes is too small.
    int slots = (nodes > counted ? nodes : counted) + 2;

    int count = 0, kind = Mux_kind_node;
    Start_cell_list(slots);
    Make_cell(tree, &kind, &count);
    Merge_cells(&count);
    Mux_cell** normal = Take_cell_list(count);

    // Root split: a 2:1 cell at the root over the cells of its two subtrees.
    count = 0;
    Start_cell_list(slots);
    Mux_cell* root = new Mux_cell;
    Append_cell(root, &count);
    root->low_select = tree->level;
    for (int b = 0; b < 2; ++b) {
        int k = Mux_kind_empty;
        root->inputs[2 + b] = Cell_input(tree, b, &k, &count);
        root->input_kinds[2 + b] = static_cast<uint8_t>(k);
    }
    Merge_cells(&count);
    Mux_cell** split = Take_cell_list(count);

    // The cells hold input numbers and pointers to cells of their own list, never tree nodes, so
    // the tree can go now.
    Free_select_tree(tree);
    // On equal cost the normal form is kept.
    if (Cells_cost(split) < Cells_cost(normal)) {
        Free_cells(normal);
        return split;
    }
    Free_cells(split);
    return normal;
}

int Cells_cost(Mux_cell* const* cells) {
    int cost = 0;
    for (int i = 0; cells && cells[i]; ++i) {
        const Mux_cell* c = cells[i];
        if (c->absorbed) continue;
        // A 4:1 cell costs 2, a lone 2:1 cell 1, and a 2:1 cell with a partner 2, which pays for
        // the absorbed cell skipped above.
        cost += (c->low_select >= 0) + (c->high_select >= 0) + (c->partner != nullptr);
    }
    return cost;
}

void Free_cells(Mux_cell** cells) {
    // Absorbed cells are in the list too, so partners need no separate delete.
    for (int i = 0; cells && cells[i]; ++i) delete cells[i];
    Safe_free(cells);
}
