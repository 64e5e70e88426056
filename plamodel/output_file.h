// The secondary output file of eqtune and devplace (the output PLA file, the
// JEDEC file, the placement listings): one at a time, separate from the
// report file.
#pragma once

#include <string>

// Creates the file for writing; 1 on success, else error 0 "Can not open
// file %s." and 0. Text is written unchanged; with crlf set every line feed
// goes out as carriage return and line feed (the JEDEC file, whose
// transmission checksum counts both bytes).
int OpenOutputFile(const char* name, int crlf = 0);
// Writes the text. A write that fails closes the file, issues error 3 "Not
// enough disk space." (written even with report output off) and ends the run
// with status 1.
void WriteOutputLine(const char* text);
// Closes the file; a failure to write the last buffered text ends the run as
// a failed write does.
void CloseOutputFile();

// Replacing a file that a run writes (eqtune's output PLA; every program's
// file written this way). The new text goes to a temporary file beside the
// file it replaces, which takes its place only when the run succeeded, so a
// failed run leaves the old file whole; the new file keeps the old one's
// permissions and, where allowed, its owner. A symbolic link is followed:
// the file it names is replaced and the link stays. A FIFO, a device or
// anything else that is not a regular file is written directly, and so is a
// file whose directory cannot take a temporary file.
//
// BeginOutputReplacement returns the name to write to (with OpenOutputFile
// or any other writer); from then on every end of the run, a close signal
// (SIGINT, SIGTERM, SIGHUP) included, removes the temporary file until
// CommitOutputReplacement puts it in place.
std::string BeginOutputReplacement(const std::string& target);
// 1 when the target holds the new text; otherwise error 0 "Can not open
// file %s." with the target, the temporary file removed, and 0.
int CommitOutputReplacement();
// Removes the temporary file of a replacement that will not be committed.
void AbandonOutputReplacement();
