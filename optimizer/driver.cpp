// The driver of eqtune.
#include "optimizer/driver.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/frame/entry.h"
#include "foundation/frame/report.h"
#include "optimizer/cube_form.h"
#include "optimizer/open_opt.h"
#include "optimizer/out_stru.h"
#include "optimizer/pass_options.h"
#include "optimizer/pass_tools.h"
#include "optimizer/postopt.h"
#include "optimizer/preopt.h"
#include "optimizer/vnodes.h"
#include "plamodel/design_tables.h"
#include "plamodel/groups.h"
#include "plamodel/message.h"
#include "plamodel/output_file.h"
#include "plamodel/pla_in.h"
#include "plamodel/plcxref.h"
#include "plamodel/program.h"
#include "plamodel/read_file.h"
#include "plamodel/records.h"
#include "plamodel/str_list.h"

int RerunStatus = -1;
int PassResult = 0;
int ForceGNDAparDC = 0;

namespace {

const char* const Banner = "EQTUNE 1.0 (zyra)";

bool ErrorsCounted() { return MESSAGE::ErrorCount(-1) != 0; }

void Completion() {
    if (ErrorsCounted())
        MESSAGE::Message(MSG_REPORT, 6);
    else
        MESSAGE::Message(MSG_REPORT, 5, MESSAGE::GetDate(), MESSAGE::GetTime());
}

// Installed through SetEndRun. The summary goes out before the report file is closed, and the exit
// comes last. Callers pass summary 0 when they have written the closing messages themselves, or to
// end without them after a reading error.
void EqtuneEndRun(int status, int summary) {
    if (summary) {
        MESSAGE::Message(MSG_SUMMARY, 0);
        Completion();
    }
    MESSAGE::CloseReportFile();
    Exit_program(status);
}

// Runs before the report file is opened, so the text goes out through Con_printf alone. It exits
// with 2, the status of a run with errors.
[[noreturn]] void Usage() {
    Con_printf("\n\n%s", Banner);
    Con_printf("\nEQTUNE Runtime Parameters:\n\n");
    Con_printf("Format:   EQTUNE <Input PLA file(s)> [<options>]\n");
    Con_printf("Options:\n");
    Con_printf("               -OUT   <PLA Output Filename>\n");
    Con_printf("               -RPT   <Output Report Filename>\n");
    Con_printf("               -DEV   <Design DEVICE name>\n");
    Con_printf("               -FLOAT <FLOAT ALL signals>\n\n");
    Con_printf("Example: Single PLA file\n");
    Con_printf("    EQTUNE test.pla -OUT new.pla\n\n");
    Con_printf("Example: Multiple PLA files\n");
    Con_printf("    EQTUNE t1.pla +t2.pla +t3.pla  -OUT new.pla\n");
    Exit_program(2);
}

// Accepts only a complete decimal number and leaves value untouched on failure, so the caller's
// default survives a bad word. Null and empty text are refused.
bool Decimal(const char* text, int& value) {
    if (!text || !*text) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old value would look
    // like a failure.
    errno = 0;
    long v = std::strtol(text, &end, 10);
    // *end refuses trailing characters: "12x" stops at the x. The range is symmetric, so
    // -2147483648 is refused too, even where long has 64 bits.
    if (*end || errno || v < -2147483647L || v > 2147483647L) return false;
    value = static_cast<int>(v);
    return true;
}

struct RunOptions {
    std::string outputName;
    std::string reportName = "$OPTIMIZ.RPT";
    int reportNew = 1;
    int pass = 1;
    int showEquations = 0;
    int noPla = 0;
    bool usage = false;
};

// The first word must be an input file; one starting with - or + is a usage error. Options are
// applied from left to right, so the last of two conflicting ones wins. InputFiles must exist
// before the call.
void ParseCommandLine(int argc, char** argv, RunOptions& run) {
    if (argc < 2 || argv[1][0] == '-' || argv[1][0] == '+') run.usage = true;
    int i = 1;
    if (!run.usage) {
        InputFiles->AddString(argv[1]);
        // Without -out the output goes to the first input file, which a successful run then
        // replaces.
        run.outputName = argv[1];
        i = 2;
    }
    for (; i < argc; ++i) {
        const char* w = argv[i];
        // Takes the next word whatever it looks like, so "-out -eqn" names a file "-eqn" and does
        // not switch on the equations. When no word is left, v stays null, hence the test before
        // each use.
        auto value = [&](const char*& v) {
            if (i + 1 >= argc) {
                run.usage = true;
                return false;
            }
            v = argv[++i];
            return true;
        };
        const char* v = nullptr;
        if (w[0] == '+') {
            InputFiles->AddString(w + 1);
        } else if (!strcasecmp(w, "-rpt")) {
            if (value(v)) run.reportName = v, run.reportNew = 1;
        } else if (!strcasecmp(w, "-arpt")) {
            if (value(v)) run.reportName = v, run.reportNew = 0;
        } else if (!strcasecmp(w, "-out")) {
            if (value(v)) run.outputName = v;
        } else if (!strcasecmp(w, "-path")) {
            if (value(v)) ReadFile::SetDataPath(v);
        } else if (!strcasecmp(w, "-pass")) {
            // A pass below 1 selects no pass, and the writer needs the records
            // a pass builds: a usage error.
            if (value(v) && (!Decimal(v, run.pass) || run.pass < 1)) run.usage = true;
        } else if (!strcasecmp(w, "-rr_esp")) {
            if (value(v) && !Decimal(v, RerunStatus)) run.usage = true;
        } else if (!strcasecmp(w, "-dev")) {
            if (value(v)) DeviceName = v;
        } else if (!strcasecmp(w, "-float")) {
            FloatAll = 1;
        } else if (!strcasecmp(w, "-abel4")) {
            InputDialect = DIALECT_ABEL4;
        } else if (!strcasecmp(w, "-cupl")) {
            InputDialect = DIALECT_CUPL;
        } else if (!strcasecmp(w, "-orcad")) {
            InputDialect = DIALECT_ORCAD;
        } else if (!strncasecmp(w, "-%w", 3)) {
            // The output window's own options ("-%wexit", "-%wclose"), which the
            // program entry leaves in the command line.
        } else if (!strcasecmp(w, "-abel_try") || !strcasecmp(w, "-pin")) {
            // Accepted; no step of eqtune acts on them.
        } else if (!strcasecmp(w, "-eqn")) {
            run.showEquations = 1;
        } else if (!strcasecmp(w, "-nopla")) {
            run.noPla = 1;
        } else if (!strcasecmp(w, "-zyra")) {
            MESSAGE::SetZyraSwitch(1);
        } else if (!strcasecmp(w, "-silent")) {
            MESSAGE::SetConsoleEcho(0);
        } else {
            run.usage = true;
        }
    }
}

void FirstPass(int passNumber) {
    FirstPassSteps(passNumber);
    if (ErrorsCounted()) EndRun(2, 1);
}

// The output replaces its file only when the run counted no error, so that a
// failed run never leaves a broken file where the input was (the output-file
// service keeps the new text aside until then).
void WriteOutput(const std::string& target, int messageFlag) {
    std::string name = BeginOutputReplacement(target);
    OUT_STRU writer;
    writer.OUTPUT_PLA(name.c_str(), messageFlag);
    // The test comes after OUTPUT_PLA so that errors counted by the writer itself also prevent the
    // commit.
    if (ErrorsCounted()) return;
    CommitOutputReplacements();
}

}  // namespace

void FirstPassSteps(int passNumber) {
    // Declared before vnodes and preopt, which both keep a pointer to it, so it is destroyed after
    // them.
    XorSums xorSums;
    VNODES vnodes;
    PREOPT preopt;
    vnodes.xorSums = &xorSums;
    preopt.xorSums = &xorSums;
    preopt.passNumber = passNumber;
    int opened = preopt.OpenOPT();
    if (opened && !ErrorsCounted()) SignalRec::BuildSTRUCT(ILBList, ILBCount);
    if (opened && !ErrorsCounted()) SignalRec::BuildSTRUCT(OBList, OBCount);
    if (opened && !ErrorsCounted()) SignalRec::Validate_Merge_PinNode();
    if (opened && !ErrorsCounted()) vnodes.PreProcessSignals();
    if (opened && !ErrorsCounted()) vnodes.EliminateVirtual();
    if (opened && !ErrorsCounted() && DesignGroups) DesignGroups->CheckUseLabConflicts();
    if (opened && !ErrorsCounted()) preopt.StartOPT();
    // Outside the error tests: it runs even when OpenOPT failed or a step counted an error.
    preopt.CloseOPT();
}

void LaterPassSteps(int passNumber) {
    std::string optionWord;
    int opened = OpenOPT(0, 1, optionWord);
    if (opened && !optionWord.empty()) ReadLaterPassOptions(optionWord);
    CloseOPT();
    if (opened && !ErrorsCounted()) SignalRec::BuildSTRUCT(ILBList, ILBCount);
    if (opened && !ErrorsCounted()) SignalRec::BuildSTRUCT(OBList, OBCount);
    // Cleared before the error test, so a pass that returns early leaves 0. Steps that want
    // another minimization set it to RerunStatus later.
    PassResult = 0;
    SumSplitCounter = 0;
    if (!opened || ErrorsCounted()) return;
    POSTOPT::CleanEspressoCmds();
    POSTOPT postopt;
    postopt.passNumber = passNumber;
    postopt.StartOPT();
    // Skipped when a step left PassResult nonzero, as FoldEquation does with the default
    // RerunStatus of -1.
    if (!ErrorsCounted() && PassResult == 0) POSTOPT::ModDeviceType();
}

int eqtune_main(int argc, char** argv) {
    SetPlaProgram(PlaProgram::eqtune);
    // Set before the reading and the passes, so that an EndRun call in them closes the report
    // through EqtuneEndRun.
    SetEndRun(EqtuneEndRun);
    InstallCubeComplement();
    ProgramBanner = Banner;
    InputFiles = new STR_LIST;

    RunOptions run;
    ParseCommandLine(argc, argv, run);
    if (run.usage) Usage();

    MESSAGE::SetTraceLevel(0);
    ReportFileName = run.reportName;
    MESSAGE::OpenReportFile(run.reportName.c_str(), run.reportNew);
    PinXref = new PLCXREF;

    PLA_IN reader;
    reader.passNumber = run.pass;
    // 1 only for pass 1 without -nopla. OpenPLA and ClosePLA must see the same value, so it is
    // changed for the writer only after the reading.
    int readingFlag = run.pass == 1 && !run.noPla ? 1 : 0;
    InputFiles->ResetStringListPtr();
    // Reading stops after the first file that counts an error. One reader takes all the files, so
    // ClosePLA is called once, after the loop.
    for (const char* name = InputFiles->GetNext(); name && !ErrorsCounted(); name = InputFiles->GetNext()) {
        CurrentInputFile = name;
        reader.OpenPLA(readingFlag);
        reader.ReadPLA();
    }
    reader.ClosePLA(readingFlag);

    // Looked at only after the reading, when the table has been filled. Both bounds are needed:
    // the count and the table's size are kept separately.
    for (int k = 0; k < CommandCount && k < static_cast<int>(CommandTable.size()); ++k) {
        const std::string& text = CommandTable[static_cast<size_t>(k)];
        if (!strcasecmp(text.c_str(), "ShowEquations")) run.showEquations = 1;
        if (!strcasecmp(text.c_str(), "ForceGND_APAR_DC")) ForceGNDAparDC = 1;
    }
    if (!ErrorsCounted() && run.showEquations) reader.EquationReport();
    if (ErrorsCounted()) EndRun(2, 0);

    if (run.pass == 1) {
        FirstPass(run.pass);
        readingFlag = 1;
    } else {
        LaterPassSteps(run.pass);
    }

    // In a later pass the flag is set only when the result equals RerunStatus: with "-rr_esp 5", a
    // result of 5 gives 1 and a result of 0 gives 0. After pass 1 it is 1 even with -nopla.
    WriteOutput(run.outputName, readingFlag || PassResult == RerunStatus);
    if (ErrorsCounted()) EndRun(2, 1);

    // Written here and not by EndRun, hence the summary argument of 0 below, so that EndSection
    // comes between the closing messages and the closing of the report.
    MESSAGE::Message(MSG_SUMMARY, 0);
    Completion();
    MESSAGE::EndSection();
    EndRun(PassResult, 0);
}
