/*
 * Drives the PLA programs' global state through one design: reset, read, fit, take apart. The
 * steps share that state through globals such as InputFiles and PinXref and through MESSAGE's
 * error count, which decides after each stage whether the next one runs. A start must come before
 * a read, and the reader that a read returns must go to the closing step.
 */
#include "fuzz/pla_side.h"

#include "fitter/labfit.h"
#include "fitter/partition.h"
#include "fitter/prep.h"
#include "fitter/rules_file.h"
#include "fitter/setup.h"

#include "plamodel/design_tables.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/plcxref.h"
#include "plamodel/read_file.h"
#include "plamodel/records.h"
#include "plamodel/str_list.h"

void Fuzz_start_pla_program(PlaProgram program, const std::string& data_dir, const std::string& report) {
    SetPlaProgram(program);
    MESSAGE::ResetState();
    MESSAGE::SetTraceLevel(0);
    MESSAGE::SetConsoleEcho(0);
    ReadFile::ResetState();
    ReadFile::SetDataPath(data_dir.c_str());
    MESSAGE::OpenReportFile(report.c_str(), 1);
    ResetDesignSettings();
    CurrentInputFile.clear();
    MaxPinUsed = MaxNodeUsed = 0;
    // The pointers are dropped, not deleted, so a design still held here is lost to the process;
    // one that was read to its end has to go through Fuzz_end_design first.
    FloatList = nullptr;
    PinNodeSRP.clear();
    PinNodeList = nullptr;
    IregPinNodePairs = Abel4LowNames = Abel4DRegNames = nullptr;
    InputFiles = nullptr;
    PinXref = nullptr;
}

PLA_IN* Fuzz_read_pla_files(const std::vector<std::string>& files, int pass) {
    InputFiles = new STR_LIST;
    for (const std::string& f : files) InputFiles->AddString(f.c_str());
    PinXref = new PLCXREF;
    PLA_IN* reader = new PLA_IN;
    reader->passNumber = pass;
    for (const std::string& f : files) {
        // Tested before each file: with files A and B and an error counted in A, B is never opened
        // and CurrentInputFile stays A. The reader is still closed and returned, so the caller has
        // one to release even then.
        if (MESSAGE::ErrorCount(-1)) break;
        CurrentInputFile = f;
        reader->OpenPLA(1);
        reader->ReadPLA();
    }
    reader->ClosePLA(1);
    return reader;
}

void Fuzz_end_design(PLA_IN* reader) {
    DeleteDesignRecords();
    delete reader;
    delete InputFiles;
    InputFiles = nullptr;
    delete PinXref;
    PinXref = nullptr;
    MESSAGE::CloseReportFile();
}

void Fuzz_fit_design(const std::string& data_dir, const std::string& report, const std::string& pla,
                     const std::function<void()>& after_fit, const std::string& placement) {
    Fuzz_start_pla_program(PlaProgram::devplace, data_dir, report);
    ResetFitterTables();
    ResetRulesTables();
    PLA_IN* reader = Fuzz_read_pla_files({pla});
    // As devplace's driver raises nodes with enables of their own; the look
    // at the rules file's macrocells that a node fixed at a pin asks for is
    // taken every time, so that the fitter-data target's damage reaches it.
    if (MESSAGE::ErrorCount(-1) == 0) {
        PositionsWithMacrocells();
        RaiseEnabledNodes(PositionsWithMacrocells);
    }
    if (!placement.empty() && MESSAGE::ErrorCount(-1) == 0) {
        // As devplace's driver reads the design under -pin.
        ForceCombNodeFb();
        reader->ProcessPinPlacementFile(placement, true);
        if (MESSAGE::ErrorCount(-1) == 0) reader->EquationReport();
    }
    if (MESSAGE::ErrorCount(-1) == 0) {
        SETUP* setup = new SETUP;
        DRC* drc = new DRC;
        CheckDesignRules(*setup, *drc);
        if (MESSAGE::ErrorCount(-1) == 0) {
            PREP* prep = new PREP;
            PARTITION* partition = new PARTITION;
            LABFIT* labfit = new LABFIT;
            // Both calls report success as 0, and a nonzero result skips whatever follows it. The
            // error count comes last to catch errors counted by a call that still returned 0.
            if (PrepareFit(*setup, *prep, labfit) == 0 && partition->DivideFloatLogic() == 0 &&
                MESSAGE::ErrorCount(-1) == 0) {
                labfit->SetupForLABFIT();
                labfit->PlaceSignalsInAllLABs();
                // An empty after_fit tests false; calling it would throw.
                if (after_fit && MESSAGE::ErrorCount(-1) == 0) after_fit();
            }
            delete labfit;
            delete partition;
            delete prep;
        }
        // Reached after a failed rule check too, and before Fuzz_end_design deletes the records.
        ReturnSignalsToFloatList();
        delete drc;
        delete setup;
    }
    Fuzz_end_design(reader);
    ResetFitterTables();
    ResetRulesTables();
}
