// RTL simplification: a dependency graph of the synthesized signals (an edge
// u -> v when the logic of u reads v) over which intermediate ("virtual")
// signals are substituted into their readers bottom-up, as long as the
// expansion stays cheap; a signal too costly to expand becomes a "soft"
// node instead.  In its second mode the same graph drives the passes that
// delete the signals and instances that nothing reads.
//
// The object lives for one operation of To_RTL (simplify_circuit,
// run_simplify_passes); what it changes in the synthesizer's tables stays.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/sets/bitset.h"

class Arch;
class Digraph;
class Expr_node;
class Object_array;
class Process_statement;
class Sum_of_cubes;
class Symbol_map;
class Symbol_table;
class To_RTL;
class Variable_symbol;
class Vsymbol;

// What the graph knows of one of its nodes.
struct Node_info {
    int32_t signal = -1;
    Variable_symbol* variable = nullptr;  // null for an index outside the signal map
    uint8_t is_virtual = 0;
    uint8_t bound_port = 0;
    uint8_t read_by_equation = 0;
    Sum_of_cubes* complement = nullptr;  // the cover's complement once computed; owned
};

class Simplify_RTL {
public:
    // Mode 1: circuit simplification (a signal's don't-care cover counts as
    // read by it); mode 0: the unused-node passes.  Builds the graph.
    Simplify_RTL(To_RTL* owner, Arch* rtl_arch, Process_statement* rtl_process, Symbol_map* signal_map,
                 Vsymbol* soft_attribute, Vsymbol* synthesis_off_attribute, Object_array* equations,
                 Object_array* primitive_instances, Object_array* assignments, int mode);
    ~Simplify_RTL();
    Simplify_RTL(const Simplify_RTL&) = delete;
    Simplify_RTL& operator=(const Simplify_RTL&) = delete;

    // The substitution of virtual signals with cycle breaking and the final
    // minimization of the covers that changed.
    void substitution_run();
    // Passes that delete unread logic, while a pass deletes something; the
    // label heads each pass in the verbose report.
    void unused_node_passes(const char* label);

    // The estimated cost of expanding a virtual node into its readers.
    int expansion_cost(int node);
    int node_of(int signal) const;

    int expanded = 0;
    int soft = 0;

    Digraph* graph = nullptr;  // owned
    std::vector<Node_info> info;
    Set remaining;   // virtual nodes not yet expanded, made soft or given up
    Set candidates;  // virtual nodes that read no other virtual node
    Set unread;      // nodes that nothing reads and that are not bound ports
    Set cycle;       // nodes on cycles (filled once)
    Set changed;     // signals whose cover an expansion rewrote
    Set ports;       // signals that stand for the design's ports

private:
    int make_node(int signal);
    void cover_edges(int node, int signal);
    void instance_edges(int node, int signal);
    int candidate_passes(int& pass);
    int attempt(int node);
    int make_soft(int node, int cost, int limit, int complement, int size, int size_limit);
    void expand(int node, int cost);
    void remove_node(int node);
    void delete_logic(int node, int notes);
    void reexamine_candidate(int node);
    void reexamine_unread(int node);
    int reads_virtual(int node) const;
    int needs_complement(int node);
    Expr_node* cover(int signal) const;
    Sum_of_cubes* dont_care_cover(int signal) const;
    void print_equation(int signal);

    To_RTL* owner;
    Arch* rtl_arch;
    Process_statement* rtl_process;
    Symbol_map* signal_map;
    Vsymbol* soft_attribute;
    Vsymbol* synthesis_off_attribute;
    Vsymbol* polarity_attribute = nullptr;
    Symbol_table* symbols = nullptr;
    Object_array* equations;
    Object_array* primitive_instances;
    Object_array* assignments;
    std::vector<int32_t> node_map;
    int mode;
};
