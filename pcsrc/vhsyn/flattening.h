// Hierarchy flattening: the names that flattened signals get, and the
// detection of equivalent component instances (two instances of one
// architecture whose inputs are connected to the same expressions), which
// lets the synthesizer connect the outputs of the second to those of the
// first instead of flattening it again.  The instance stack and
// new_local_signal are To_pld's (pcsrc/vhsyn/to_pld.h).
#pragma once

#include <string>

#include "design/tree_node_list.h"
#include "foundation/frame/hash.h"

class Arch;
class Port_map;
class Var_handler;

// A name as an identifier: letters, digits, '[' and ']' kept, every run of
// other characters one underscore, a trailing underscore dropped.  A name
// that begins with a backslash (an extended identifier) stays as it is.
std::string Legalize_name(const char* raw);

// One examined component instance with its evaluated actuals.
class Comp_hashitem : public Hash_item {
public:
    // The actuals are copied, folded and rewritten with the mapper when one
    // is given.
    Comp_hashitem(Port_map* instance, Arch* arch, Var_handler* mapper);
    ~Comp_hashitem() override;
    Comp_hashitem(const Comp_hashitem&) = delete;
    Comp_hashitem& operator=(const Comp_hashitem&) = delete;

    unsigned hash() const override;
    // Same architecture, same number of formals, equal inputs.
    int equals(const Hash_item* other) const override;

    Port_map* instance = nullptr;
    Arch* arch = nullptr;
    Var_handler* mapper = nullptr;
    Tree_node_list inputs;              // actuals of every port not OUT
    Tree_node_list* outputs = nullptr;  // actuals of every OUT port; one reference
};

// Null when no equivalent of the instance was recorded before (this one is
// recorded then) or when the outputs of the two cannot be paired; else a
// new list of assignments giving each output of this instance the value of
// the equivalent one's, announced on the standard output unless quiet.
Tree_node_list* Find_equivalent_component(Hash_table* table, Port_map* instance, Arch* arch, Var_handler* mapper,
                                          int quiet);
