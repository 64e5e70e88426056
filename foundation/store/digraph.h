// Directed graph with numbered nodes and edges in parallel 16-bit arrays:
// in- and out-lists per node and free lists, so that nodes and edges are
// added and removed in constant time and the graph stores as a few arrays.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "foundation/store/store_registry.h"

class Set;

class Digraph : public Dobject {
    ZYRA_PERSISTENT(Digraph)
public:
    Digraph() = default;  // empty: no arrays (filled by reading)
    Digraph(int node_capacity, int edge_capacity);
    Digraph(const Digraph&) = delete;
    Digraph& operator=(const Digraph&) = delete;
    ~Digraph() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);
    static void write_ptr(Poly_write* w, const Digraph* g);
    static void read_ptr(Poly_read* r, Digraph*& g);

    std::ostream& print(std::ostream& os) const override;
    virtual void print_node_extra(std::ostream& os, int node) const;
    virtual void print_edge_extra(std::ostream& os, int edge) const;

    int new_node();
    void delete_node(int node);
    int add_edge(int from, int to);
    int append_edge(int from, int to);
    void delete_edge(int edge);
    int next_node(int node) const;
    int out_degree(int node) const;
    int in_degree(int node) const;
    void cycle_nodes(Set& set) const;

    int is_live(int node) const { return node >= 1 && node <= nodes && first_in[node] != free_mark; }
    int is_edge(int edge) const { return edge >= 1 && edge <= edges && source[edge] != 0; }

    static const uint16_t free_mark = 0xFFFF;
    static const int max_number = 65534;

    int32_t nodes = 0;              // node capacity N: nodes 1..N
    int32_t edges = 0;              // edge capacity E: edges 1..E
    uint16_t* first_out = nullptr;  // N + 1; entry 0 heads the free-node list
    uint16_t* first_in = nullptr;   // N + 1; free_mark for a free node
    uint16_t* next_out = nullptr;   // E + 1; entry 0 heads the free-edge list
    uint16_t* next_in = nullptr;    // E + 1
    uint16_t* target = nullptr;     // E + 1
    uint16_t* source = nullptr;     // E + 1

private:
    void grow_nodes();
    void grow_edges();
    int take_edge(int from, int to);
    void free_arrays();
};
