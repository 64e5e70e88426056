// Seams: operations of the RTL synthesizer that later work fills in.  Each
// body here does nothing (or the least the pipeline needs) until its real
// one replaces it; whoever builds an operation deletes its seam.
#include <ostream>

#include "pcsrc/tortl/to_rtl.h"

// ---- synthesis steps and outputs ----

void To_RTL::split_large_equations(int) {}

void To_RTL::synthesize() { elaborated = 1; }

void To_RTL::synthesize_register(int) {}

void To_RTL::synthesize_tristate(int) {}

int To_RTL::resolve_tristate_drivers(int) { return 0; }

void To_RTL::drive_undriven_signals() {}

void To_RTL::check_multiple_drivers() {}

void To_RTL::resolve_multiple_drivers(int) {}

int To_RTL::synthesize_latches() { return 0; }

void To_RTL::write(int) {}

void To_RTL::write_vh2(Port_syms*, Arch*) {}

void To_RTL::write_vhdl_entity(int, Arch*, Port_syms*, std::ostream&) {}

void To_RTL::write_equation_sizes(std::ostream&) {}
