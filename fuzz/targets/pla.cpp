// PLA files of the PLA model: the files of one design read as eqtune reads
// them (then its whole first pass and its writer) and as devplace reads them.
//
// Input: the PLA files of the design, separated by "%%" lines. A first line
// that begins with '-' holds eqtune options that change the reading: -dev
// <name>, -float, -abel4, -cupl, -orcad, -eqn; "-pass 2" runs eqtune's later
// pass in place of the first.
#include <sstream>
#include <string>
#include <vector>

#include "foundation/frame/entry.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/pla_side.h"
#include "optimizer/cube_form.h"
#include "optimizer/driver.h"
#include "optimizer/out_stru.h"
#include "plamodel/design_tables.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/plcxref.h"
#include "plamodel/program.h"
#include "plamodel/read_file.h"
#include "plamodel/records.h"
#include "plamodel/str_list.h"

namespace {

struct Options {
    std::string device;
    int dialect = DIALECT_NONE;
    int floatAll = 0;
    bool equations = false;
    int pass = 1;
};

Options ParseOptions(const std::string& line) {
    Options o;
    std::istringstream words(line);
    std::string w;
    while (words >> w) {
        if (w == "-dev" && words >> w)
            o.device = w;
        else if (w == "-float")
            o.floatAll = 1;
        else if (w == "-abel4")
            o.dialect = DIALECT_ABEL4;
        else if (w == "-cupl")
            o.dialect = DIALECT_CUPL;
        else if (w == "-orcad")
            o.dialect = DIALECT_ORCAD;
        else if (w == "-eqn")
            o.equations = true;
        else if (w == "-pass" && words >> w)
            o.pass = w == "2" ? 2 : 1;
    }
    return o;
}

bool Errors() { return MESSAGE::ErrorCount(-1) != 0; }

// The reading sequence of both programs; eqtune goes on with its first pass
// and writes the output file.
void ReadDesign(PlaProgram program, const std::vector<std::string>& files, const Options& o, const Fuzz_work_dir& dir) {
    Fuzz_start_pla_program(program, Fuzz_source_dir() + "/data", dir.path() + "/run.rpt");
    DeviceName = o.device;
    InputDialect = o.dialect;
    FloatAll = o.floatAll;
    PLA_IN* reader = Fuzz_read_pla_files(files, program == PlaProgram::eqtune ? o.pass : 1);
    if (!Errors() && o.equations) reader->EquationReport();
    if (!Errors() && program == PlaProgram::eqtune) {
        if (o.pass == 1)
            FirstPassSteps(1);
        else
            LaterPassSteps(o.pass);
        if (!Errors()) {
            OUT_STRU writer;
            writer.OUTPUT_PLA((dir.path() + "/out.pla").c_str(), 1);
        }
    } else if (!Errors()) {
        SignalRec::BuildSTRUCT(ILBList, ILBCount);
        SignalRec::BuildSTRUCT(OBList, OBCount);
    }
    Fuzz_end_design(reader);
}

}  // namespace

ZYRA_FUZZ_TARGET(pla) {
    static bool installed = false;
    if (!installed) {
        InstallCubeComplement();
        installed = true;
    }
    std::vector<std::string> parts = Fuzz_parts(data, size, 4);
    Options options;
    if (!parts[0].empty() && parts[0][0] == '-') {
        size_t nl = parts[0].find('\n');
        options = ParseOptions(parts[0].substr(0, nl));
        parts[0].erase(0, nl == std::string::npos ? parts[0].size() : nl + 1);
    }
    Fuzz_work_dir dir;
    std::vector<std::string> files;
    for (size_t i = 0; i < parts.size(); ++i) files.push_back(dir.write("in" + std::to_string(i) + ".pla", parts[i]));
    for (PlaProgram program : {PlaProgram::eqtune, PlaProgram::devplace}) {
        int status = Fuzz_run([&] { ReadDesign(program, files, options, dir); });
        Fuzz_require(status == Fuzz_returned || Exit_status_code(status) != 0, "PLA run ended with status 0");
    }
    MESSAGE::ResetState();
    ReadFile::ResetState();
}
