// Names of the files that the RTL synthesizer writes.
#pragma once

#include <string>

// The output file of a design: the file name of its source name (the part
// after the last '/' or '\'), with the extension; in the current directory.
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
