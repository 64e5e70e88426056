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
// Names a file that a close signal (SIGINT, SIGTERM, SIGHUP) removes before
// the run ends; null forgets it.
void RemoveOnCloseSignal(const char* path);

// The free-memory figure shown in the report.
unsigned long MemoryAvailable();

}  // namespace plamodel_frame
