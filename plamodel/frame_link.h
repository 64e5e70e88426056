// The few services of the program frame that the PLA model needs, behind one
// private seam: the console, the end of the process and the free-memory figure.
#pragma once

#include <string>

namespace plamodel_frame {

// Writes the whole text to the console window, whatever its length.
void ConsoleWrite(const std::string& text);

// Ends the run with the given status through the program frame; never returns.
[[noreturn]] void ExitRun(int status);

// Calls the function (with 0) when the run ends, whichever way it ends.
void OnEndOfRun(void (*function)(int));
// Makes a new file from a mkstemp pattern (the pattern becomes its name) and
// names it for removal by a close signal (SIGINT, SIGTERM, SIGHUP), with the
// signals held back in between, so that none can leave the file behind.
// Returns the open descriptor, or -1 (no file made).
int MakeFileRemovedOnCloseSignal(std::string& pattern);
// Forgets the file that a close signal would remove.
void KeepOnCloseSignal();

// The free-memory figure shown in the report.
unsigned long MemoryAvailable();

}  // namespace plamodel_frame
