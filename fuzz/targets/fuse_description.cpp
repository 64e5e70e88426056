// devplace's fuse description k82x.phy, read by the JEDEC writer for a
// small design fitted on our K826: the section search, the statements, the
// keywords and their operands. A description that the writer refuses must
// leave no JEDEC file.
//
// Input: k82x.phy.
#include <string>

#include "fitter/output/jed.h"
#include "foundation/frame/entry.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/pla_side.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/read_file.h"
#include "tests/support/test_support.h"

ZYRA_FUZZ_TARGET(fuse_description) {
    Fuzz_work_dir dir;
    const std::string source = Fuzz_source_dir() + "/data/";
    for (const char* name : {"pld.opt", "k82x.fit", "k82x.drc"})
        dir.write(std::string("data/") + name, Read_file(source + name));
    dir.write("data/k82x.phy", data, size);
    // Pins, a register with a clock and a preset, an output enable, a node.
    const std::string pla = dir.write("design.pla",
                                      "#$ DEVICE K826\n#$ NODE_PINS 4 c:1 a:2 b:3 y:7\n#$ PINS 2 z r\n"
                                      "#$ NODES 1 n\n.i 3\n.o 7\n.ilb c a b\n"
                                      ".ob y z z.oe r.d r.c r.ap n\n.p 5\n-11 1000001\n-01 "
                                      "0100000\n-10 0110010\n1-- 0000100\n--0 0001001\n.e\n");
    int status = Fuzz_run([&] {
        Fuzz_fit_design(dir.path() + "/data", dir.path() + "/run.rpt", pla, [&] {
            JedecFileName = dir.path() + "/design.jed";
            JED jed;
            if (jed.OpenJED() && MESSAGE::ErrorCount(-1) == 0) jed.OutputFuseData();
            jed.CloseJED();
        });
    });
    bool errors = MESSAGE::ErrorCount(-1) != 0;
    bool written = !Read_file(dir.path() + "/design.jed").empty();
    Fuzz_require(status == Fuzz_returned || Exit_status_code(status) != 0, "the JEDEC step ended with status 0");
    Fuzz_require(!(errors && written), "a JEDEC file stayed although errors were counted");
    JedecFileName.clear();
    MESSAGE::ResetState();
    ReadFile::ResetState();
}
