// Wire removal: a signal that is only a copy of another signal or of a
// constant bit ("t <= s", "t <= '0'") can be dropped so that the one signal
// stands for the other.  The statements find such assignments in two
// passes: collect_wires records candidates in a Binary_hash keyed by the
// Variable_symbol, remove_wires drops the assignments that define recorded
// wires and tidies the others (design/wire_removal.cpp).  Whoever drives the
// passes makes the table (keep flag 0: it owns the entries) and maps each
// wire to its partner between them.
#pragma once

#include <cstdint>

class Binary_hash;
class Variable_symbol;

// The value of a wire table entry; allocated with Safe_malloc, freed by the
// table.
struct Wire_entry {
    uint8_t is_wire;           // 0 once the key is assigned in a way that rules it out
    uint8_t side;              // 0: the key is the target; 1: the key is the source signal
    int8_t constant;           // a target driven by a constant bit: 0 or 1; else -1
    Variable_symbol* partner;  // the other side, not owned; null for a constant or a ruled-out key
};

// The entry of an object, or null.
Wire_entry* Find_wire(const Binary_hash* wires, const Variable_symbol* object);
