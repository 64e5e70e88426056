#include "fitter/output/driver.h"

#include <strings.h>

#include <string>
#include <vector>

#include "fitter/labfit.h"
#include "fitter/output/end_run.h"
#include "fitter/output/jed.h"
#include "fitter/output/timing.h"
#include "fitter/partition.h"
#include "fitter/prep.h"
#include "fitter/rules_file.h"
#include "fitter/setup.h"
#include "foundation/frame/output_files.h"
#include "foundation/frame/report.h"
#include "plamodel/design_tables.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/plcxref.h"
#include "plamodel/program.h"
#include "plamodel/read_file.h"
#include "plamodel/records.h"
#include "plamodel/str_list.h"

const char* const DevplaceBanner = "DEVPLACE 1.0 (zyra)";

namespace {

struct RunOptions {
    std::string reportName = "$DEVPLACE.RPT";
    int reportNew = 1;
    bool jedecGiven = false;  // -out named the JEDEC file
    bool noJedec = false;
    bool usage = false;
};

bool ErrorsCounted() { return MESSAGE::ErrorCount(-1) != 0; }

// Ends the run with status s when an error has been counted.
void Stop(int status, int summary) {
    if (ErrorsCounted()) EndRun(status, summary);
}

void Usage() {
    Con_printf("\n\n%s", DevplaceBanner);
    Con_printf("\nDEVPLACE Runtime Parameters:\n\n");
    Con_printf("Format:   DEVPLACE <Input PLA Filename> [<options>]\n");
    Con_printf("Options:\n");
    Con_printf("               -OUT  <JEDEC Output Filename>\n");
    Con_printf("               -RPT  <Output Report Filename>\n");
    Con_printf("               -NOJEDEC    ..suppress JEDEC output\n");
    Con_printf("               -SILENT     ..suppress all screen output\n");
    Con_printf("Example:\n");
    Con_printf("    DEVPLACE testfile.pla -OUT testfile.jed\n");
}

void ParseCommandLine(int argc, char** argv, RunOptions& run) {
    int i = 1;
    if (argc < 2 || argv[1][0] == '-' || argv[1][0] == '+') {
        run.usage = true;
    } else {
        InputFiles->AddString(argv[1]);
        PlacementFileName = argv[1];
        ReadFile::StripExtension(PlacementFileName);
        PlacementFileName += ".plc";
        i = 2;
    }
    for (; i < argc; ++i) {
        const char* w = argv[i];
        // An option that takes a value and stands last has none: a usage error.
        auto value = [&](std::string& target) {
            if (i + 1 >= argc) {
                run.usage = true;
                return false;
            }
            target = argv[++i];
            return true;
        };
        std::string v;
        if (w[0] == '+') {
            InputFiles->AddString(w + 1);
        } else if (!strcasecmp(w, "-rpt")) {
            if (value(v)) run.reportName = v, run.reportNew = 1;
        } else if (!strcasecmp(w, "-arpt")) {
            if (value(v)) run.reportName = v, run.reportNew = 0;
        } else if (!strcasecmp(w, "-out")) {
            if (value(v)) JedecFileName = v, run.jedecGiven = true;
        } else if (!strcasecmp(w, "-plc")) {
            if (value(v)) PlacementFileName = v;
        } else if (!strcasecmp(w, "-path")) {
            if (value(v)) ReadFile::SetDataPath(v.c_str());
        } else if (!strcasecmp(w, "-NoJEDEC")) {
            run.noJedec = true;
        } else if (!strcasecmp(w, "-abel4")) {
            InputDialect = DIALECT_ABEL4;
        } else if (!strcasecmp(w, "-abel_try")) {
            TryMode = 1;
        } else if (!strcasecmp(w, "-orcad")) {
            InputDialect = DIALECT_ORCAD;
        } else if (!strcasecmp(w, "-cupl")) {
            InputDialect = DIALECT_CUPL;
        } else if (!strcasecmp(w, "-silent")) {
            MESSAGE::SetConsoleEcho(0);
        } else if (!strcasecmp(w, "-zyra")) {
            MESSAGE::SetZyraSwitch(1);
        } else if (!strcasecmp(w, "-dbg1")) {
            FitDebugLevel = 1;
        } else if (!strcasecmp(w, "-dbg2")) {
            FitDebugLevel = 2;
        } else if (!strcasecmp(w, "-dbg3")) {
            FitDebugLevel = 3;
        } else if (!strcasecmp(w, "-pin")) {
            PlacementReadBack = 1;
        } else if (!strncasecmp(w, "-%w", 3)) {
            // The output window's own options ("-%wexit", "-%wclose"), which the
            // program entry leaves in the command line.
        } else {
            run.usage = true;
        }
    }
}

void KeepOutputsBesideInput(const RunOptions& run);
void RefuseJedecOverRunFiles(const RunOptions& run);

// Signals placed and feedbacks taken from the placement file read back.
int PlacementsRead = 0;

// A fit that fails on what a placement file placed says so: the file may be
// a listing cut short or edited (its #$ PINFB line gone), and the routing
// failure alone names a signal, not the file.
[[noreturn]] void NotFitted() {
    if (PlacementsRead > 0) MESSAGE::Message(MSG_INFORMATION, 47, PlacementFileName.c_str());
    EndRun(STATUS_NOT_FITTED, 1);
}

// Reading: every input file into one design, the fix-ups, the read-back of
// the placement file under -pin and the equation report.
void ReadDesign(PLA_IN& reader, const RunOptions& run) {
    InputFiles->ResetStringListPtr();
    for (const char* name = InputFiles->GetNext(); name && !ErrorsCounted(); name = InputFiles->GetNext()) {
        CurrentInputFile = name;
        reader.OpenPLA(1);
        if (!ErrorsCounted()) reader.ReadPLA();
    }
    KeepOutputsBesideInput(run);
    RefuseJedecOverRunFiles(run);
    reader.ClosePLA(1);
    if (!ErrorsCounted()) RaiseEnabledNodes(PositionsWithMacrocells);
    ForceCombNodeFb();
    PlacementsRead = reader.ProcessPinPlacementFile(PlacementFileName, PlacementReadBack != 0);
    reader.EquationReport();
}

// File names that a PLA file gives stay beside the first input: a design
// file must not make the fitter write elsewhere.
void KeepOutputsBesideInput(const RunOptions& run) {
    InputFiles->ResetStringListPtr();
    const char* first = InputFiles->GetNext();
    std::string input = first ? first : "";
    if (!run.jedecGiven && !JedecFileName.empty()) {
        std::string given = JedecFileName;
        JedecFileName = PlainNameBesideInput(given, input);
        // A name that leaves no file name ("..", ".", "dir/") would write no
        // fuse file and end as a success: it is refused.
        if (JedecFileName.empty()) MESSAGE::Message(MSG_ERROR, 111, given.c_str());
    }
    if (!HexFileName.empty()) HexFileName = PlainNameBesideInput(HexFileName, input);
}

// A fuse file must not replace a file that the run reads or writes: an
// input (the design itself), the report or the placement file (written in
// a listing style, read back under -pin).
void RefuseJedecOverRunFiles(const RunOptions& run) {
    if (JedecFileName.empty() || run.noJedec) return;
    std::vector<std::string> used;
    InputFiles->ResetStringListPtr();
    for (const char* name = InputFiles->GetNext(); name; name = InputFiles->GetNext()) used.push_back(name);
    used.push_back(run.reportName);
    if (InputDialect == DIALECT_CUPL || InputDialect == DIALECT_ORCAD || PlacementReadBack)
        used.push_back(PlacementFileName);
    for (const std::string& name : used)
        if (Output_same_file(JedecFileName, name)) {
            MESSAGE::Message(MSG_ERROR, 113, JedecFileName.c_str(), name.c_str());
            return;
        }
}

bool TimingSuppressed() {
    for (int k = CommandCount - 1; k >= 0; --k) {
        if (k < static_cast<int>(CommandTable.size()) &&
            !strcasecmp(CommandTable[static_cast<size_t>(k)].c_str(), "Suppress_Timing"))
            return true;
    }
    return false;
}

}  // namespace

std::string PlainNameBesideInput(const std::string& name, const std::string& firstInput) {
    std::string plain = name;
    size_t cut = plain.find_last_of("/\\");
    if (cut != std::string::npos) plain.erase(0, cut + 1);
    if (plain.empty() || plain == "." || plain == "..") return std::string();
    size_t slash = firstInput.rfind('/');
    return slash == std::string::npos ? plain : firstInput.substr(0, slash + 1) + plain;
}

int devplace_main(int argc, char** argv) {
    SetPlaProgram(PlaProgram::devplace);
    SetEndRun(DevplaceEndRun);
    ProgramBanner = DevplaceBanner;
    InputFiles = new STR_LIST;

    RunOptions run;
    ParseCommandLine(argc, argv, run);
    if (run.usage) {
        Usage();
        return STATUS_NOT_TRIED;
    }

    MESSAGE::SetTraceLevel(0);
    ReportFileName = run.reportName;
    MESSAGE::OpenReportFile(run.reportName.c_str(), run.reportNew);
    PinXref = new PLCXREF;
    PLA_IN reader;
    ReadFile::FindDataPath(FitterFileName);

    ReadDesign(reader, run);
    Stop(STATUS_NOT_TRIED, 0);
    bool timing = !TimingSuppressed();

    DRC drc;
    SETUP setup;
    CheckDesignRules(setup, drc);
    Stop(STATUS_NOT_TRIED, 1);

    PREP prep;
    PARTITION partition;
    LABFIT labfit;
    if (int status = PrepareFit(setup, prep, &labfit)) EndRun(status, 1);

    int divided = partition.DivideFloatLogic();
    if (divided == 0) {
        if (ErrorsCounted()) NotFitted();
        labfit.SetupForLABFIT();
        labfit.PlaceSignalsInAllLABs();
    } else {
        // A partitioning that stopped is explained by the preplacement
        // report and ends as not fitted even when it counted no error.
        labfit.ShowPreplacementErrors();
    }
    prep.UserShowGlobalTerms();
    if (ErrorsCounted() || divided != 0) NotFitted();

    if (timing) {
        TIME_PATH analysis;
        if (!ErrorsCounted()) analysis.Time_Path_Analysis();
        Stop(STATUS_NOT_FITTED, 1);
    }
    if (run.noJedec) EndRun(STATUS_FITTED, 0);
    WriteJedecAndEnd();
}
