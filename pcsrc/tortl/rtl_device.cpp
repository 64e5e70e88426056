// The device of the run and its nodes: the device object by device code,
// one node per signal index, and the cubes of each node from the signal's
// equation or its primitive instance.
#include "pcsrc/tortl/to_rtl.h"

#include "pcsrc/pldnda/block.h"

void To_RTL::build_device() {}

void To_RTL::create_pld_nodes() {}

void To_RTL::create_pld_node(int) {}

void To_RTL::create_pld_cubes() {}

void To_RTL::add_signal_cubes(int) {}

void To_RTL::connect_primitive_node(int, Port_map*) {}

void To_RTL::add_pld_cube(Expr_node*, int, int) {}

Cube* To_RTL::make_pld_cube(const Cubic_term*, Domain*) { return nullptr; }

Set* To_RTL::map_literal_set(const Set*, Domain*) { return nullptr; }
