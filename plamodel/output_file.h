// The secondary output file of eqtune and devplace (the output PLA file, the
// JEDEC file, the placement listings): one at a time, separate from the
// report file.
#pragma once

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
