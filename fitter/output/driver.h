// The driver of devplace: the command line, the report, and the stages of a
// fitter run in their order, each run only while no error has been counted.
// Every run ends in DevplaceEndRun with status 0 (fitted), 1 (did not fit)
// or 2 (fitting not tried); a command line it cannot run gets the usage text
// and status 2.
#pragma once

#include <string>

// The main function handed to the program entry.
int devplace_main(int argc, char** argv);

// The program's name and version, shown in the usage text and at the head
// of every report section.
extern const char* const DevplaceBanner;

// A file name that a PLA file gives (JEDECFILE, HEXFILE) as the driver uses
// it: only its last path element, in the directory of the first input file;
// empty when no plain name is left.
std::string PlainNameBesideInput(const std::string& name, const std::string& firstInput);
