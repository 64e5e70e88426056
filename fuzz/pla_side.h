// What the fuzz targets of the PLA side (eqtune, devplace) share: a
// program's start, the design's files read, and the design taken apart.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "plamodel/program.h"

class PLA_IN;

// The message, reader and design state as the program starts them, its data
// files found in data_dir and its report written to report. What an earlier
// run that a fatal message ended left behind is that run's: the new one
// starts without it.
void Fuzz_start_pla_program(PlaProgram program, const std::string& data_dir, const std::string& report);
// The design's files read as both programs read them (stopping at the first
// error), the reading closed; the reader, which Fuzz_end_design takes apart.
// pass: eqtune's pass that reads them (its later passes read what its first
// pass writes).
PLA_IN* Fuzz_read_pla_files(const std::vector<std::string>& files, int pass = 1);
// A design that a run read to its end taken apart as the tests take it apart.
void Fuzz_end_design(PLA_IN* reader);
// devplace's run on a design file up to the JEDEC step, its data in
// data_dir: with a placement file, the read-back of -pin after the reading;
// the rule check, the preparation, the partitioning and the LAB fitting,
// each while no error is counted; then, with the fit done and no error
// counted, after_fit; then the design taken apart.
void Fuzz_fit_design(const std::string& data_dir, const std::string& report, const std::string& pla,
                     const std::function<void()>& after_fit = nullptr, const std::string& placement = "");
