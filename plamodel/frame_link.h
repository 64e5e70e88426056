// The few services of the program frame that the PLA model needs, behind one
// private seam: the console, the end of the process and the free-memory figure.
#pragma once

#include <string>

namespace plamodel_frame {

// Writes the whole text to the console window, whatever its length.
void ConsoleWrite(const std::string& text);

// Ends the run with the given status through the program frame; never returns.
[[noreturn]] void ExitRun(int status);

// Calls the function once at the end of the run that comes through the
// program frame (ExitRun or a fatal message of the frame itself), before
// the outputs not put in place are dropped; a later call replaces it.
void AtRunEnd(void (*function)());

// The free-memory figure shown in the report.
unsigned long MemoryAvailable();

}  // namespace plamodel_frame
