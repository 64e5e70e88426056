// The vhsyn program: the program entry runs the synthesis driver.
#include <cstddef>

#include "foundation/frame/entry.h"
#include "pcsrc/driver/synthesis_run.h"

// Synthesis walks an expression recursively, once per level of its
// nesting, up to the 10,000 levels it takes: about 2 MB of stack, 8 MB in a
// build whose sanitizers widen every frame.  Its own stack leaves room
// many times over in every build, whatever the shell's stack limit.
const std::size_t Vhsyn_stack_bytes = std::size_t(256) << 20;

int main(int argc, char** argv) { return WinMain_on_own_stack(argc, argv, vhsyn_main, Vhsyn_stack_bytes); }
