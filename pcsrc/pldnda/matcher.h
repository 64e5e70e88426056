// The template matcher: folds nodes of the netlist into the cells of the
// target device.  It removes buffers that only pass a signal on, moves
// registers and signal sources onto the pins of the buffers they feed or are
// fed by, turns input registers into the device's I/O cells, and checks every
// move against the device's pin table.
//
// A rule works on one stack of typed entries grouped in frames: each step
// expands one entry of a frame into a new frame (a node into its cube lists,
// a list into its cubes, a cube into its literals, a literal into the output
// it reads, that output into its node), so that a rule can look several
// levels deep and address any piece it has seen by (frame, entry).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "foundation/devlib/devices_dat.h"

class Cube;
class Domain;
class Nodea;
class Object_list;
class Pld;

enum Stack_kind { Kind_mark, Kind_literal, Kind_output, Kind_node, Kind_cube, Kind_list };

struct Stack_entry {
    int32_t kind = Kind_mark;
    int8_t negative = 0;
    int32_t value = 0;  // mark value, literal column, output node_ref, list qualifier
    int32_t att_ref = 0;
    void* pointer = nullptr;  // node, cube or list
};

class argStack {
public:
    // One empty frame at 0; the current Domain 2 and device.
    void reset(Domain* domain, Pld* device);

    void push_mark(int value);
    void push_literal(int column, bool negative);
    void push_output(int node_ref, int att_ref);
    // A null node is fatal.
    void push_node(Nodea* node);
    void push_cube(Cube* cube);
    void push_list(Object_list* list, int qualifier);

    // Entries of frame k; k at or above top_frame is fatal.
    int frame_size(int k) const;
    // Expands entry e of frame k, which must be of the kind, into a new frame.
    void expand(int k, int e, int kind);
    // Drops frame k and those above it.
    void truncate(int k);
    void dump(std::ostream& os) const;

    // Typed reads of entry e of frame k; another kind is fatal E3025.
    int column(int k, int e) const;
    bool negative(int k, int e) const;
    int ref_cnt(int k, int e) const;  // of the literal's column
    Nodea* node(int k, int e) const;
    Cube* cube(int k, int e) const;
    Object_list* list(int k, int e) const;
    int qualifier(int k, int e) const;
    int att_ref(int k, int e) const;
    int node_ref(int k, int e) const;
    // The node's cell type when it is virtual, else 0: only virtual nodes
    // match the typed rules.
    int cell_type(int k, int e) const;

    int top_stack() const { return static_cast<int>(top_stack_); }
    int top_frame() const { return static_cast<int>(top_frame_); }
    Domain* domain() const { return domain_; }
    Pld* device() const { return device_; }

private:
    const Stack_entry& entry(int k, int e, int kind) const;
    void push(const Stack_entry& entry);

    std::vector<Stack_entry> entries_;
    std::vector<int32_t> frames_;
    size_t top_stack_ = 0;
    size_t top_frame_ = 0;
    Domain* domain_ = nullptr;
    Pld* device_ = nullptr;
};

// Process-wide state of the matcher (one entry call runs at a time).
struct Matcher_state {
    argStack stack;
    const Device_pin_record* table = nullptr;  // the current pin table
    int rows = 0;
    int consistent = 1;  // the cube expanded last has no column in both sets
    int stop = 0;        // a bypass would lead a literal back to its own column
    int marker_703 = 0;  // set by constructing a Pld_703
    void reset();
};
extern Matcher_state Matcher;

// True when node may not take the place of pin_node's pin for attribute a.
bool Pin_forbids_fold(Nodea* node, Nodea* pin_node, int a);
// Frame k's entry 0 is a node Y: 0 when Y is a pinned virtual tri-state
// buffer whose enable is constant 0 (an input pin), 3 when it is driven
// straight from an XDFF or IOMC_885, 1 when its data is not one plain
// positive literal of a q or cmo output, 2 otherwise.
int Classify_pin_buffer(int k);
// Folds node X as far as one step goes; nonzero when the caller should call
// again.  The changed flag is Pld_mapping.templates_changed.
int Template_match(Domain* domain, Pld* device, Nodea* x, const Device_pin_record* table, int rows);
