// From a mux case table to 4:1 multiplexer cells (the shape of the FPGA cell
// tgfrag_m): a binary decision tree over the select levels, then cells that
// each take two tree levels, then merging of equal cells and pairing of
// half-used ones, with the cell cost that compares mux forms.
//
// A case table is a list of select cubes (a Cmux_sop), the select column of
// every level, and per select cube the data input it chooses (an input
// number, 0, 1, ...; -1 for a case that chooses none, whose output is 0).
#pragma once

#include <cstdint>

class Cmux_sop;
class Variable_symbol;

// What a tree branch or a cell input holds.
const uint8_t Mux_kind_node = 0;   // a tree node, or another cell's output
const uint8_t Mux_kind_input = 1;  // an input number
const uint8_t Mux_kind_empty = 2;  // nothing: the output is 0 there

// Trees of more nodes than this are abandoned.
const int Mux_tree_node_limit = 1024;

struct Mux_tree_node {
    intptr_t branch[2] = {0, 0};  // select = 0 and select = 1 sides, by kind
    uint8_t kind[2] = {Mux_kind_empty, Mux_kind_empty};
    int16_t level = 0;  // the select level tested here

    Mux_tree_node* subtree(int b) const { return reinterpret_cast<Mux_tree_node*>(branch[b]); }
};

// A 4:1 multiplexer cell: input 2 * s1 + s0 for low select s0 and high
// select s1.  Without high select it is a 2:1 mux of inputs 2 and 3 by its
// low select, and its inputs 0 and 1 may carry a second 2:1 mux of the same
// select: the absorbed partner's function.
struct Mux_cell {
    Variable_symbol* output = nullptr;  // the driven signal, once the mux is built
    Mux_cell* partner = nullptr;
    intptr_t inputs[4] = {0, 0, 0, 0};  // a Mux_cell, an input number, or 0, by kind
    uint8_t input_kinds[4] = {Mux_kind_empty, Mux_kind_empty, Mux_kind_empty, Mux_kind_empty};
    int16_t low_select = -1;
    int16_t high_select = -1;  // -1: none
    uint16_t absorbed = 0;     // this cell's function lives in its partner's inputs 0 and 1

    Mux_cell* input_cell(int i) const { return reinterpret_cast<Mux_cell*>(inputs[i]); }
};

// The decision tree of the cubes listed in `list` (count entries) from level
// `level` down: a Mux_tree_node (*kind Mux_kind_node), an input number
// (*kind Mux_kind_input), or nothing (0 with Mux_kind_node).  `inputs` gives
// the input number of every select cube, `levels` the select column of every
// level.  *counter counts the nodes made; it is -1 once the tree grew past
// the node limit, and the caller then frees what the call returned.
intptr_t Build_select_tree(const int* inputs, const int* levels, const Cmux_sop& cubes, const int* list, int count,
                           int level, int* kind, int* counter);
void Free_select_tree(Mux_tree_node* tree);

// The cells of the tree (nodes: the node counter of Build_select_tree), as a
// null-terminated list whose first cell is the root: the cheaper of the
// normal form and the root-split form (a 2:1 cell at the root).  Frees the
// tree.  A null tree gives null.
Mux_cell** Tree_to_cells(Mux_tree_node* tree, int nodes);
// 1 per select line used and 1 per partner, over the cells not absorbed.
int Cells_cost(Mux_cell* const* cells);
void Free_cells(Mux_cell** cells);

// Steps of Tree_to_cells over the list under construction (the mux state's
// cell array, *count cells so far).
// The cell of a node, appended before the cells that feed it; *kind is
// Mux_kind_node, or Mux_kind_empty for a null node (no cell).
Mux_cell* Make_cell(const Mux_tree_node* node, int* kind, int* count);
// A cell input for branch b of the node: a new cell for a subtree, else the
// branch's value.
intptr_t Cell_input(const Mux_tree_node* node, int b, int* kind, int* count);
// Merges equal cells and pairs 2:1 cells of the same select.
void Merge_cells(int* count);
// Removes `removed` from the list, points its readers at `kept` and frees
// it; the new count.
int Replace_cell(Mux_cell* kept, Mux_cell* removed, int count);
