// Frees a device-level netlist that tests (and the fuzz targets) built: a
// block frees nodes and cubes only when asked to keep its netlist (as the
// synthesizer's device is), so the maker of any other netlist does.
#pragma once

#include <set>

#include "pcsrc/pldnda/block.h"
#include "pcsrc/pldnda/columns.h"
#include "pcsrc/pldnda/nodes.h"
#include "pcsrc/pldnda/primitives.h"

namespace netlist {

// Deletes a block with its Domains, its nodes and the given ones, every
// cube that one of them holds and the given ones, and what its spare list
// holds.
inline void Delete_block(Block* b, std::set<Nodea*> nodes, std::set<Cube*> cubes) {
    gslist_iterator<Object> ns(b->nodes);
    while (Object* o = ns.next()) nodes.insert(static_cast<Nodea*>(o));
    for (Nodea* n : nodes)
        for (int q = First_input_qualifier; q <= Last_qualifier; ++q) {
            if (!n->has_qualifier_list(q)) continue;
            gslist_iterator<Object> it(*n->cube_list(q));
            while (Object* o = it.next()) cubes.insert(static_cast<Cube*>(o));
        }
    for (Cube* c : cubes) delete c;
    for (Nodea* n : nodes) delete n;
    while (Object* o = b->domains.remove_first()) delete o;
    while (Object* o = b->spare_list.remove_first()) delete o;
    delete b;
}

}  // namespace netlist
