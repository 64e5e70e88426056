// devplace's data files: k82x.fit (the device's logic blocks) and k82x.drc
// (its rules), read for a small design as devplace's set-up reads them;
// then the fit is prepared, partitioned, placed and routed as devplace
// does, so that the tables the two files fill (logic blocks, product-term
// windows, interconnect multiplexers, rules) reach the stages that rely on
// them.
//
// Input: k82x.fit, then after a "%%" line k82x.drc (without it, ours). The
// design's device is the one that the first "$DEVICE" line names.
#include <sstream>
#include <string>
#include <vector>

#include "fitter/labfit.h"
#include "fitter/output/timing.h"
#include "fitter/partition.h"
#include "fitter/prep.h"
#include "fitter/rules_file.h"
#include "fitter/setup.h"
#include "foundation/frame/entry.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/pla_side.h"
#include "plamodel/design_tables.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/plcxref.h"
#include "plamodel/program.h"
#include "plamodel/read_file.h"
#include "plamodel/records.h"
#include "plamodel/signal_list.h"
#include "plamodel/str_list.h"
#include "tests/support/test_support.h"

namespace {

std::string Device(const std::string& fit) {
    std::istringstream words(fit);
    std::string w;
    while (words >> w)
        if (w == "$DEVICE") return words >> w ? w : std::string();
    return std::string();
}

bool Errors() { return MESSAGE::ErrorCount(-1) != 0; }

// The design read and its rules checked as devplace's driver does: the
// device's tables of k82x.fit, the header of k82x.drc, the records, the
// reservations and merges, then the rules; then the preparation of the fit,
// the partitioning, the LAB fitting and the timing analysis.
void ReadDesign(const Fuzz_work_dir& dir, const std::string& pla) {
    Fuzz_start_pla_program(PlaProgram::devplace, dir.path() + "/data", dir.path() + "/run.rpt");
    ResetFitterTables();
    ResetRulesTables();
    PLA_IN* reader = Fuzz_read_pla_files({pla});
    if (!Errors()) {
        SETUP* setup = new SETUP;
        DRC* drc = new DRC;
        CheckDesignRules(*setup, *drc);
        if (!Errors()) {
            PREP* prep = new PREP;
            PARTITION* partition = new PARTITION;
            LABFIT* labfit = new LABFIT;
            if (PrepareFit(*setup, *prep, labfit) == 0 && partition->DivideFloatLogic() == 0 && !Errors()) {
                labfit->SetupForLABFIT();
                labfit->PlaceSignalsInAllLABs();
                // The timing analysis reads the LABs' pin lists and the
                // data file's debug switch.
                if (!Errors()) TIME_PATH().Time_Path_Analysis();
            }
            delete labfit;
            delete partition;
            delete prep;
        }
        ReturnSignalsToFloatList();
        delete drc;
        delete setup;
    }
    Fuzz_end_design(reader);
    ResetFitterTables();
    ResetRulesTables();
}

}  // namespace

ZYRA_FUZZ_TARGET(fitter_data) {
    std::vector<std::string> parts = Fuzz_parts(data, size, 2);
    const std::string device = Device(parts[0]);
    if (device.empty() || device.find_first_of("/\\") != std::string::npos) return;
    Fuzz_work_dir dir;
    const std::string source = Fuzz_source_dir() + "/data/";
    dir.write("data/pld.opt", Read_file(source + "pld.opt"));
    dir.write("data/k82x.phy", Read_file(source + "k82x.phy"));
    dir.write(std::string("data/") + FitterFileName, parts[0]);
    dir.write(std::string("data/") + RulesFileName, parts.size() > 1 ? parts[1] : Read_file(source + RulesFileName));
    // A pin output fixed in a LAB, a floating one with an output enable, a
    // register with a preset, a node.
    const std::string pla = dir.write("design.pla", "#$ DEVICE " + device +
                                                        "\n#$ NODE_PINS 4 c:1 a:2 b:3 y:7\n#$ PINS 2 z r\n"
                                                        "#$ NODES 1 n\n.i 3\n.o 7\n.ilb c a b\n"
                                                        ".ob y z z.oe r.d r.c r.ap n\n.p 5\n-11 1000001\n-01 "
                                                        "0100000\n-10 0110010\n1-- 0000100\n--0 0001001\n.e\n");
    int status = Fuzz_run([&] { ReadDesign(dir, pla); });
    Fuzz_require(status == Fuzz_returned || Exit_status_code(status) != 0, "devplace's set-up ended with status 0");
    MESSAGE::ResetState();
    ReadFile::ResetState();
}
