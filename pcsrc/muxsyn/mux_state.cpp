/*
 * Defines the one state object of the mux synthesis and returns it to its start values, freeing
 * the cell array and the factor registries but only forgetting the signals and the attribute.
 */
#include "pcsrc/muxsyn/mux_state.h"

#include "foundation/frame/allocator.h"
#include "pcsrc/muxsyn/cmux_sop.h"

Mux_state Mux_module;

void Reset_mux_state() {
    // Frees the pointer array only, not the cells it points to.
    Safe_free(Mux_module.cells);
    Mux_module.cells = nullptr;
    Mux_module.cell_capacity = 0;
    Free_factor_registry(Mux_module.encoded_selects);
    Free_factor_registry(Mux_module.and_factors);
    Free_factor_registry(Mux_module.xor_factors);
    if (Mux_module.verification.is_open()) Mux_module.verification.close();
    // Clears the stream's error flags, which closing does not do.
    Mux_module.verification.clear();
    Mux_module.verification_name.clear();
    Mux_module.trace_flags = 0;
    Mux_module.density_weights.clear();
    Mux_module.first_use = true;
    Mux_module.zero = Mux_module.one = Mux_module.open = nullptr;
    Mux_module.no_factor_attribute = nullptr;
    Mux_module.constants_taken = false;
    Mux_module.current_target = nullptr;
    Mux_module.current_synthesizer = nullptr;
    Mux_module.encoded_selects = Mux_module.and_factors = Mux_module.xor_factors = nullptr;
    Mux_module.binate.clear();
    Mux_module.and_factor_counter = 0;
}
