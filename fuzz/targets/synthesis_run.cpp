// Design files as vhsyn's run reads them: the whole run of the program on
// the input (second option pass, the three groups read with the synthesis
// statement classes, the configuration options, the synthesis entry with
// its device code, the summary), in a directory of its own so that the
// report lands there.
#include <string>

#include "design/design_unit.h"
#include "design/device_kind.h"
#include "design/node_reading.h"
#include "design/source_position.h"
#include "design/statements.h"
#include "design/symbol_table.h"
#include "foundation/frame/entry.h"
#include "foundation/frame/options.h"
#include "foundation/frame/report.h"
#include "fpga/qdf.h"
#include "fuzz/fuzz_target.h"
#include "pcsrc/driver/synthesis_run.h"
#include "pcsrc/muxsyn/mux_state.h"
#include "pcsrc/tortl/latch_synth.h"
#include "pcsrc/tortl/rtl_primitives.h"
#include "pcsrc/tortl/to_rtl.h"
#include "pcsrc/vhsyn/bool_expr.h"
#include "pcsrc/vhsyn/to_pld.h"

namespace {

// What the synthesizer keeps for a run, some of it pointers into the design.
void Forget_synthesis() {
    Reset_primitive_components();
    Reset_primitive_package_load();
    Reset_flattening_state();
    Reset_bool_expr_state();
    Reset_rtl_counters();
    Reset_latch_state();
    Reset_mux_state();
    Reset_qdf_state();
}

}  // namespace

ZYRA_FUZZ_TARGET(synthesis_run) {
    // Every input starts where a new vhsyn process starts.
    Fuzz_forget_design();
    Fuzz_track_design();
    Forget_synthesis();
    Reset_synthesis_run();
    Reset_options();
    Error_count = 0;
    Warning_count = 0;
    Fuzz_work_dir dir(true);
    dir.write("design.vif", data, size);
    Fuzz_enter_design_installation(dir);
    char program[] = "vhsyn", input[] = "design", quiet[] = "-q2";
    char* argv[] = {program, input, quiet, nullptr};
    int result = 0;
    int status = Fuzz_run([&] { result = vhsyn_main(3, argv); });
    // The design goes with the input, so that inputs do not pile up memory;
    // what a damaged file left half read goes without destructors once the
    // run's state no longer points at it.
    Forget_synthesis();
    delete The_synthesis_run().unit;
    The_synthesis_run().unit = nullptr;
    Fuzz_release_design();
    Report_file_close();
    Fuzz_leave_design_installation();
    Fuzz_require(status != Fuzz_returned || result >= 0, "negative error count");
    Fuzz_require(status == Fuzz_returned || Exit_status_code(status) != 0, "synthesis run ended with status 0");
}
