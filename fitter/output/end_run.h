// The end of every devplace run and the placement listings.
//
// Every run ends in DevplaceEndRun (installed as the shared EndRun): the end
// of the report, in the -abel4 style also the fit state and the pin list,
// then the exit with the run's status. After a JEDEC file is written, one of
// the three listings writes the placed pins and nodes into the placement
// file, the one that a later run reads back with -pin.
#pragma once

#include <string>

// Exit statuses of a run.
enum { STATUS_FITTED = 0, STATUS_NOT_FITTED = 1, STATUS_NOT_TRIED = 2 };

// Run settings that the end of the run and the listings read (the driver
// sets them from its options).
extern std::string PlacementFileName;  // the first input's name with ".plc", or -plc's
extern int TryMode;                    // -abel_try
extern int PlacementReadBack;          // -pin
extern int FitDebugLevel;              // -dbg1..-dbg3 (defined with the fitter set-up)

// Ends the run: the summary (with summary set), the -abel4 lines, the report
// closed, the exit with the status. Never returns.
[[noreturn]] void DevplaceEndRun(int status, int summary);
// The -abel4 lines at the end of the report: the fit state and the pin list.
void WriteEndRunPlacement(int status);

// The listings, each written only when errorCount is 0 (a run with errors
// leaves the placement file as it was). Each writes the replacement of the
// placement file (plamodel/output_file.h), which the run puts in place
// together with the JEDEC file; true when it did.
bool WriteCuplListing(int errorCount);
bool WriteOrcadListing(int errorCount);
bool WritePinListing(int errorCount);
// The listing that the options select (-cupl, else -orcad, else -pin), if any.
bool WritePlacementListing(int errorCount);
