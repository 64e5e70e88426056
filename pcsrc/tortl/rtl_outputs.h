// Names of the files that the RTL synthesizer writes; defined in
// pcsrc/tortl/rtl_output_names.cpp (the writing itself is To_RTL's, in
// rtl_outputs.cpp).
#pragma once

#include <string>

// The output file of a design: the file name of its source name (the part
// after the last '/' or '\'), with the extension; in the current directory.
// Every file written for a design is named here: the PLA file, the .vh2,
// .bl1, .qdf and .blf files, and the .mux and .lat debug files.
std::string Rtl_output_name(const char* source, const char* extension);
// The directory of the output files (the current directory, absolute; empty
// when it cannot be named, which also means the current directory):
// where the design's FILE objects open their files too.
std::string Rtl_output_directory();

// Ends the debug files of the run (the latch trace ".lat" and the mux
// verification ".mux", when their switches asked for them): each is
// flushed, checked (a failed write is fatal, as for every output) and
// closed, ready to take its place with the other outputs.
void Close_rtl_debug_files();
