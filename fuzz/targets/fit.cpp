// devplace's whole run on a PLA file that reads cleanly: the rule check,
// the preparation, the partitioning, the LAB fitting and routing, the
// timing analysis, then the JEDEC file and the -pin placement listing,
// written as the program writes them (in the work directory, whatever
// JEDECFILE the design names).
#include <string>

#include "fitter/output/end_run.h"
#include "fitter/output/jed.h"
#include "fitter/output/timing.h"
#include "foundation/frame/entry.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/pla_side.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/read_file.h"

ZYRA_FUZZ_TARGET(fit) {
    Fuzz_work_dir dir;
    const std::string pla = dir.write("design.pla", data, size);
    const std::string jedec = dir.path() + "/design.jed";
    auto timing_and_jedec = [&] {
        TIME_PATH analysis;
        analysis.Time_Path_Analysis();
        if (MESSAGE::ErrorCount(-1) != 0) return;
        JedecFileName = jedec;
        PlacementFileName = dir.path() + "/design.plc";
        PlacementReadBack = 1;
        JED jed;
        if (jed.OpenJED() && MESSAGE::ErrorCount(-1) == 0) jed.OutputFuseData();
        jed.CloseJED();
        Fuzz_require(MESSAGE::ErrorCount(-1) != 0 || ReadFile::FileExists(jedec.c_str()),
                     "a fit without errors wrote no JEDEC file");
    };
    int status =
        Fuzz_run([&] { Fuzz_fit_design(Fuzz_source_dir() + "/data", dir.path() + "/run.rpt", pla, timing_and_jedec); });
    PlacementReadBack = 0;
    Fuzz_require(status == Fuzz_returned || Exit_status_code(status) != 0, "devplace's fit ended with status 0");
    MESSAGE::ResetState();
    ReadFile::ResetState();
}
