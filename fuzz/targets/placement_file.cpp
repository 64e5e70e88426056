// devplace's -pin placement file, read back into a design of five floating
// pins and a floating node as the program reads it after the PLA file, then
// the fit that the placements it takes decide.
#include <string>

#include "foundation/frame/entry.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/pla_side.h"
#include "plamodel/message.h"
#include "plamodel/read_file.h"

ZYRA_FUZZ_TARGET(placement_file) {
    Fuzz_work_dir dir;
    const std::string pla = dir.write("design.pla",
                                      "#$ DEVICE K826\n#$ PINS 5 a b c y z\n#$ NODES 1 n\n.i 3\n.o 3\n"
                                      ".ilb a b c\n.ob y z n\n.p 3\n11- 100\n-01 011\n1-1 010\n.e\n");
    const std::string placement = dir.write("design.plc", data, size);
    int status = Fuzz_run(
        [&] { Fuzz_fit_design(Fuzz_source_dir() + "/data", dir.path() + "/run.rpt", pla, nullptr, placement); });
    Fuzz_require(status == Fuzz_returned || Exit_status_code(status) != 0,
                 "the placement read-back ended with status 0");
    MESSAGE::ResetState();
    ReadFile::ResetState();
}
