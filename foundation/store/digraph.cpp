// Directed graphs.
#include "foundation/store/digraph.h"

#include <cstring>
#include <ostream>
#include <vector>

#include "foundation/sets/bitset.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"
#include "foundation/store/store_memory.h"
#include "foundation/store/store_messages.h"

// Keeps a graph in six arrays indexed by node or edge number, where 0 ends an in- or out-list.
// Entry 0 of first_out and of next_out heads a chain of free numbers: taking a number pops it and
// deleting pushes it back, so the number freed last is reused first. An edge in use sits in two
// lists, the out-list of its source and the in-list of its target, and both must change together.
// A free chain ends at capacity + 1, and reaching that end makes the table grow. Reading checks
// the links before the graph is walked.
Metaclass Digraph::class_record;

// Moves a table to a larger block, zeroes the added entries and frees the old block, so pointers
// into the old table are dead afterwards. The counts include entry 0.
static uint16_t* Grow(uint16_t* old, int old_entries, int new_entries) {
    uint16_t* p = static_cast<uint16_t*>(Store_malloc(sizeof(uint16_t) * new_entries));
    if (old_entries > 0) std::memcpy(p, old, sizeof(uint16_t) * old_entries);
    std::memset(p + old_entries, 0, sizeof(uint16_t) * (new_entries - old_entries));
    Store_free(old);
    return p;
}

// With at most 65534 entries, the end value of a free chain, capacity + 1, still fits in 16 bits,
// and no edge number can equal free_mark in first_in.
static int Clamp(int n) { return n < 0 ? 0 : n > Digraph::max_number ? Digraph::max_number : n; }

// The next size of a full table: a fifth more, at most max_number; fatal with
// the given text when the table is at the limit already.
static int Grown_size(int size, const char* full_text) {
    // The extra 1 lets small tables grow: 0 becomes 1 and 10 becomes 13. At 65534 the clamp gives
    // the same size back, which is the fatal case.
    int grown = Clamp(size + size / 5 + 1);
    if (grown <= size) Object_fatal(full_text);
    return grown;
}

Digraph::Digraph(int node_capacity, int edge_capacity) {
    nodes = Clamp(node_capacity);
    edges = Clamp(edge_capacity);
    first_out = Grow(nullptr, 0, nodes + 1);
    first_in = Grow(nullptr, 0, nodes + 1);
    next_out = Grow(nullptr, 0, edges + 1);
    next_in = Grow(nullptr, 0, edges + 1);
    target = Grow(nullptr, 0, edges + 1);
    source = Grow(nullptr, 0, edges + 1);
    // Chains the free nodes. For 3 nodes the entries are 1, 2, 3, 4, and 4 is the end because it
    // exceeds the capacity.
    for (int i = 0; i <= nodes; ++i) first_out[i] = static_cast<uint16_t>(i + 1);
    for (int i = 1; i <= nodes; ++i) first_in[i] = free_mark;
    // Free edges need no mark of their own: the zero that Grow() left in source already says so.
    for (int i = 0; i <= edges; ++i) next_out[i] = static_cast<uint16_t>(i + 1);
}

void Digraph::free_arrays() {
    Store_free(first_out);
    Store_free(first_in);
    Store_free(next_out);
    Store_free(next_in);
    Store_free(target);
    Store_free(source);
    // Null pointers tell new_node() and take_edge() that there are no tables yet.
    first_out = first_in = next_out = next_in = target = source = nullptr;
}

Digraph::~Digraph() { free_arrays(); }

void Digraph::grow_nodes() {
    if (!first_out) {
        // An empty graph made by the factory: start from nothing.
        first_out = Grow(nullptr, 0, 1);
        first_in = Grow(nullptr, 0, 1);
        // With capacity 0 a head of 1 means an empty chain, and it becomes the first new node once
        // the table has grown.
        first_out[0] = 1;
        nodes = 0;
    }
    int grown = Grown_size(nodes, "Internal error: directed graph with more than 65534 nodes.");
    first_out = Grow(first_out, nodes + 1, grown + 1);
    first_in = Grow(first_in, nodes + 1, grown + 1);
    // The chain is used up here, so its head is the old capacity + 1, which is now the first new
    // entry. With 5 nodes the head is 6; growing to 7 links 6 to 7 and 7 to 8, and the head needs
    // no change.
    for (int i = nodes + 1; i <= grown; ++i) {
        first_out[i] = static_cast<uint16_t>(i + 1);
        first_in[i] = free_mark;
    }
    nodes = grown;
}

void Digraph::grow_edges() {
    if (!next_out) {
        next_out = Grow(nullptr, 0, 1);
        next_in = Grow(nullptr, 0, 1);
        target = Grow(nullptr, 0, 1);
        source = Grow(nullptr, 0, 1);
        next_out[0] = 1;
        edges = 0;
    }
    int grown = Grown_size(edges, "Internal error: directed graph with more than 65534 edges.");
    next_out = Grow(next_out, edges + 1, grown + 1);
    next_in = Grow(next_in, edges + 1, grown + 1);
    target = Grow(target, edges + 1, grown + 1);
    source = Grow(source, edges + 1, grown + 1);
    // Continues the free chain from its old end, as for nodes.
    for (int i = edges + 1; i <= grown; ++i) next_out[i] = static_cast<uint16_t>(i + 1);
    edges = grown;
}

int Digraph::new_node() {
    if (!first_out || first_out[0] > nodes) grow_nodes();
    int n = first_out[0];
    // The successor must be read before the node's entry is cleared, or the rest of the free chain
    // is lost.
    first_out[0] = first_out[n];
    first_out[n] = 0;
    // Replaces free_mark with an empty in-list, which is what makes the node live.
    first_in[n] = 0;
    return n;
}

// Deletes the first edge of each list until none is left. An edge from the node to itself is in
// both lists and goes in the first loop. A node that is not live is ignored, so its number cannot
// enter the free chain twice.
void Digraph::delete_node(int node) {
    if (!is_live(node)) return;
    while (first_out[node]) delete_edge(first_out[node]);
    while (first_in[node]) delete_edge(first_in[node]);
    // Must wait until the edges are gone, as this overwrites the head of the in-list.
    first_in[node] = free_mark;
    first_out[node] = first_out[0];
    first_out[0] = static_cast<uint16_t>(node);
}

// Takes an edge number and records its ends, but links it into no list; the caller must do that.
// Both next entries are 0, so the edge can stand last in a list as it is.
int Digraph::take_edge(int from, int to) {
    if (!is_live(from) || !is_live(to)) Object_fatal("Internal error: edge between nodes that do not exist.");
    if (!next_out || next_out[0] > edges) grow_edges();
    int e = next_out[0];
    next_out[0] = next_out[e];
    next_out[e] = 0;
    next_in[e] = 0;
    source[e] = static_cast<uint16_t>(from);
    target[e] = static_cast<uint16_t>(to);
    return e;
}

// Puts the edge at the front of both lists, so edges 1 and 2 added in turn from one node are
// walked as 2, 1.
int Digraph::add_edge(int from, int to) {
    int e = take_edge(from, to);
    next_out[e] = first_out[from];
    first_out[from] = static_cast<uint16_t>(e);
    next_in[e] = first_in[to];
    first_in[to] = static_cast<uint16_t>(e);
    return e;
}

// Puts the edge at the end of both lists, so they keep the order of the calls, at the cost of
// walking each list.
int Digraph::append_edge(int from, int to) {
    // Comes before any link is taken, because it may replace next_out and next_in.
    int e = take_edge(from, to);
    uint16_t* link = &first_out[from];
    while (*link) link = &next_out[*link];
    *link = static_cast<uint16_t>(e);
    link = &first_in[to];
    while (*link) link = &next_in[*link];
    *link = static_cast<uint16_t>(e);
    return e;
}

void Digraph::delete_edge(int edge) {
    if (!is_edge(edge)) return;
    int from = source[edge], to = target[edge];
    // The link is the entry that names the edge, either the list head or the next entry of the
    // edge before it, so removing the first edge needs no special case.
    uint16_t* link = &first_out[from];
    while (*link && *link != edge) link = &next_out[*link];
    if (!*link) Store_fatal_int(Store_E11, edge, from, 0);
    *link = next_out[edge];
    link = &first_in[to];
    while (*link && *link != edge) link = &next_in[*link];
    if (!*link) Store_fatal_int(Store_E11, edge, to, 0);
    *link = next_in[edge];
    // A source of 0 marks the edge as free. Its next_out entry can join the free chain only now
    // that both lists have let go of it.
    source[edge] = target[edge] = 0;
    next_in[edge] = 0;
    next_out[edge] = next_out[0];
    next_out[0] = static_cast<uint16_t>(edge);
}

// Pass 0 to start; the result is 0 after the last live node. An empty graph has capacity 0, so its
// null arrays are not touched.
int Digraph::next_node(int node) const {
    for (int i = node < 0 ? 1 : node + 1; i <= nodes; ++i)
        if (first_in[i] != free_mark) return i;
    return 0;
}

int Digraph::out_degree(int node) const {
    int n = 0;
    if (is_live(node))
        for (int e = first_out[node]; e; e = next_out[e]) ++n;
    return n;
}

int Digraph::in_degree(int node) const {
    int n = 0;
    if (is_live(node))
        for (int e = first_in[node]; e; e = next_in[e]) ++n;
    return n;
}

void Digraph::print_node_extra(std::ostream&, int) const {}

void Digraph::print_edge_extra(std::ostream&, int) const {}

std::ostream& Digraph::print(std::ostream& os) const {
    for (int n = next_node(0); n; n = next_node(n)) {
        os << "Node #" << n << "\n";
        print_node_extra(os, n);
        os << "Outward edges:\n";
        for (int e = first_out[n]; e; e = next_out[e]) os << "\tEdge #" << e << " to Node #" << target[e] << "\n";
        os << "Inward edges:\n";
        // The extra text for an edge is asked for only here, so it appears once although the edge
        // is listed under both its ends.
        for (int e = first_in[n]; e; e = next_in[e]) {
            os << "\tEdge #" << e << " from Node #" << source[e] << "\n";
            print_edge_extra(os, e);
        }
        os << "\n";
    }
    return os;
}

// Collects for each node the nodes that can reach it over one or more edges; a node that reaches
// itself lies on a cycle. For 1 -> 2 -> 1 the sets start as {2} and {1}, and the first pass makes
// the first {1, 2}. Members already in the caller's set stay.
void Digraph::cycle_nodes(Set& set) const {
    std::vector<Set*> reach(nodes + 1, nullptr);
    for (int n = next_node(0); n; n = next_node(n)) {
        reach[n] = new Set;
        for (int e = first_in[n]; e; e = next_in[e]) reach[n]->add(source[e]);
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (int n = next_node(0); n; n = next_node(n)) {
            // A union only adds members, so an equal count means an unchanged set. The sets are
            // bounded by the node count, so the passes end.
            int before = reach[n]->count();
            for (int e = first_in[n]; e; e = next_in[e]) reach[n]->union_with(*reach[source[e]]);
            if (reach[n]->count() != before) changed = true;
        }
    }
    for (int n = next_node(0); n; n = next_node(n)) {
        if (reach[n]->contains(n)) set.add(n);
        delete reach[n];
    }
}

// Writes the arrays at full capacity, free entries included, so node and edge numbers survive.
// read_poly() relies on this order.
void Digraph::write_poly(Poly_write* w) const {
    w->write_long(nodes);
    w->write_long(edges);
    w->write_shorts(first_out, first_out ? nodes + 1 : 0);
    w->write_shorts(first_in, first_in ? nodes + 1 : 0);
    w->write_shorts(next_out, next_out ? edges + 1 : 0);
    w->write_shorts(next_in, next_in ? edges + 1 : 0);
    w->write_shorts(target, target ? edges + 1 : 0);
    w->write_shorts(source, source ? edges + 1 : 0);
}

// Every list of a graph read from a file ends and holds what it should: a
// live node's out-list the edges that leave it and its in-list those that
// reach it, every edge in one of each; the free lists only free nodes and
// edges, each once. A damaged file could otherwise send every walk of the
// graph round a loop for ever, or hand out a live node or edge as a new one.
static bool Lists_consistent(const Digraph& g) {
    // These mark edges already met in an out-list or in-list. Meeting one twice fails the check,
    // which also stops a walk that would circle.
    std::vector<char> in_out(size_t(g.edges) + 1, 0), in_in(size_t(g.edges) + 1, 0);
    for (int n = 1; n <= g.nodes; ++n) {
        if (!g.is_live(n)) continue;
        for (int e = g.first_out[n]; e; e = g.next_out[e]) {
            if (!g.is_edge(e) || g.source[e] != n || in_out[e]) return false;
            in_out[e] = 1;
        }
        for (int e = g.first_in[n]; e; e = g.next_in[e]) {
            if (!g.is_edge(e) || g.target[e] != n || in_in[e]) return false;
            in_in[e] = 1;
        }
    }
    for (int e = 1; e <= g.edges; ++e)
        if (g.is_edge(e) && !(in_out[e] && in_in[e])) return false;
    std::vector<char> listed(size_t(g.nodes) + 1, 0);
    // The walk ends properly at capacity + 1. A 0 would lead back to the head of the chain.
    for (int n = g.first_out[0]; n <= g.nodes; n = g.first_out[n]) {
        if (n == 0 || g.is_live(n) || listed[n]) return false;
        listed[n] = 1;
    }
    for (int e = g.next_out[0]; e <= g.edges; e = g.next_out[e]) {
        if (e == 0 || g.is_edge(e) || in_out[e]) return false;
        // Reuses the out-list marks: until now they were set only for edges in use, which the test
        // above has ruled out.
        in_out[e] = 1;
    }
    return true;
}

void Digraph::read_poly(Poly_read* r) {
    free_arrays();
    r->read_long(nodes);
    r->read_long(edges);
    // Must come before the counts are used as array sizes.
    if (nodes < 0 || nodes > max_number || edges < 0 || edges > max_number) Store_fatal(Store_E26);
    r->read_shorts(first_out, nodes + 1);
    r->read_shorts(first_in, nodes + 1);
    r->read_shorts(next_out, edges + 1);
    r->read_shorts(next_in, edges + 1);
    r->read_shorts(target, edges + 1);
    r->read_shorts(source, edges + 1);
    // Every number must name an entry of its array (or the end of a free list).
    for (int i = 0; i <= nodes; ++i) {
        // first_out holds a node number in entry 0 and in free nodes, up to nodes + 1, but an edge
        // number in live ones. With 3 nodes and 9 edges a free entry may hold 4 at most, a live
        // one 9.
        bool is_free = i == 0 || first_in[i] == free_mark;
        if (is_free ? first_out[i] > nodes + 1 : (first_out[i] > edges || first_in[i] > edges)) Store_fatal(Store_E26);
    }
    for (int e = 0; e <= edges; ++e) {
        // An edge in use must end its out-list with 0, so edges + 1 is accepted only in the free
        // chain.
        bool used = e != 0 && source[e] != 0;
        if (next_out[e] > edges + 1 || next_in[e] > edges || target[e] > nodes || source[e] > nodes ||
            (used && (!is_live(source[e]) || !is_live(target[e]) || next_out[e] > edges)))
            Store_fatal(Store_E26);
    }
    // Runs last because it follows the entries as indices, which the loops above have put in
    // range.
    if (!Lists_consistent(*this)) Store_fatal(Store_E26);
}

void Digraph::write_ptr(Poly_write* w, const Digraph* g) { Write_object_pointer(w, g); }

void Digraph::read_ptr(Poly_read* r, Digraph*& g) { Read_object_pointer(r, g); }
