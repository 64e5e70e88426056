// Entry of the two-level minimizer: a command-shaped function that reads
// one or two PLAs from a text stream, runs one subcommand and writes the
// resulting PLA to an output stream.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include "logic/espresso/pla.h"

// Status: 0 success; 1 option error, no PLA, fatal error or failed
// comparison; 2 time limit or size guard; -1 symbolic variable too small.
// argv is not modified.  Not re-entrant.
int Espresso_main(int argc, char** argv, std::istream& in, std::ostream& out);
// Puts the process-wide state that outlives a call back where a new process
// finds it: the reduce-order toggle, the input type, the run-time limit's
// clock and counters, the statistics. The minimizer never calls it (the
// toggle lives for the whole run); a tool that runs several minimizations in
// one process, each as a run of its own would, calls it before each.
void Espresso_fresh_start();

void Espresso_backward_compatibility(int* argc, char** argv, int* subcommand, int* output_type);
// Reads one PLA for the subcommand; "Unable to find PLA" ends the call.
void Read_input_pla(int* index, char** argv, int subcommand, PLA** pla, int output_type, std::istream& in);
// Books the time since start and one call to the category and computes the
// cost of F (into cost when given); with trace writes the time line.
void totals(int64_t start_ms, int category, cube_family* F, cost_record* cost);
void Print_statistics();
void Print_usage(const char* program);
void Print_subcommand_names();

// Accumulated statistics of one category (never reset).
struct Time_category {
    const char* name;
    int calls;
    int64_t time_ms;
};
extern Time_category esp_statistics[16];
