#include "pcsrc/muxsyn/mux_state.h"

#include "foundation/frame/allocator.h"

Mux_state Mux_module;

void Reset_mux_state() {
    Safe_free(Mux_module.cells);
    Mux_module = Mux_state();
}
