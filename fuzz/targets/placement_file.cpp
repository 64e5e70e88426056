// devplace's -pin placement file, read back into a design of six floating
// pins (one with its register feedback) and a floating node as the program
// reads it after the PLA file, then the fit that the placements and the
// switched feedbacks it takes decide.
#include <string>

#include "foundation/frame/entry.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/pla_side.h"
#include "plamodel/message.h"
#include "plamodel/read_file.h"

ZYRA_FUZZ_TARGET(placement_file) {
    Fuzz_work_dir dir;
    const std::string pla = dir.write("design.pla",
                                      "#$ DEVICE K826\n#$ PINS 6 a b c y z clk\n#$ NODES 1 n\n.i 5\n.o 4\n"
                                      ".ilb a b c z.q clk\n.ob y z.d z.c n\n.p 4\n11-1- 1000\n-01-- 0101\n"
                                      "1-1-- 0100\n----1 0010\n.e\n");
    const std::string placement = dir.write("design.plc", data, size);
    int status = Fuzz_run(
        [&] { Fuzz_fit_design(Fuzz_source_dir() + "/data", dir.path() + "/run.rpt", pla, nullptr, placement); });
    Fuzz_require(status == Fuzz_returned || Exit_status_code(status) != 0,
                 "the placement read-back ended with status 0");
    MESSAGE::ResetState();
    ReadFile::ResetState();
}
