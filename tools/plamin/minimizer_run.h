// One run of the two-level minimizer in this process, as a plamin process
// runs it, and the file helpers of the programs that run it.
#pragma once

#include <string>

// The minimizer over the input text, its result on standard output; the
// status it gives (255 when memory ran out).  When a size guard or the
// run-time limit stops it (status 2; the minimizer itself says nothing),
// standard error says which and names the outputs of the PLA it was given.
int Minimize(int argc, char** argv, const std::string& input);

// The whole file into text; false when it cannot be read.
bool Read_file(const std::string& name, std::string& text);

// Points a standard descriptor (1 or 2) at a file, or back at a saved
// descriptor when saved is not negative.
bool Redirect(int fd, const std::string& file, int saved);
