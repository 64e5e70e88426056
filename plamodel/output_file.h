// The secondary output file of eqtune and devplace (the output PLA file, the
// JEDEC file, the placement listings): one at a time, separate from the
// report file.
#pragma once

#include <string>

// Creates the file for writing; 1 on success, else error 0 "Can not open
// file %s." (error 36 of eqtune, 115 of devplace, "Not enough disk space to
// create file %s.", where the disk has no room for a new file) and 0. Text
// is written unchanged; with crlf set every line feed goes out as carriage
// return and line feed (the JEDEC file, whose transmission checksum counts
// both bytes).
int OpenOutputFile(const char* name, int crlf = 0);
// Writes the text. A write that fails closes the file, issues error 3 "Not
// enough disk space." (written even with report output off) and ends the run
// with status 1.
void WriteOutputLine(const char* text);
// Closes the file; a failure to write the last buffered text ends the run as
// a failed write does.
void CloseOutputFile();

// Replacing the files that a run writes (eqtune's output PLA; devplace's
// JEDEC file and placement listing), through the program frame's output
// service (foundation/frame/output_files.h): the new text goes to a
// temporary file beside the file it replaces; the run puts all its files in
// place together at its end, only when it succeeded, so a failed run leaves
// the old files whole. Links are followed and the old file's permissions
// kept; a FIFO or a device is written directly.
//
// BeginOutputReplacement returns the name to write to (with OpenOutputFile
// or any other writer); from then on every end of the run, a signal that
// ends it included, removes the temporary file until
// CommitOutputReplacements puts it in place. Where no temporary file can be
// made the name is empty: OpenOutputFile then fails naming the output.
std::string BeginOutputReplacement(const std::string& target);
// 1 when every file begun holds its new text; otherwise error 0 "Can not
// open file %s." naming the file that could not take it, or the lock file
// that could not be had (error 35 of eqtune, 114 of devplace, where another
// run was replacing it for longer than the wait, said on stderr as well
// under -silent; 36 or 115 where the disk has no room for the lock file),
// the temporary files left removed, and 0.
int CommitOutputReplacements();
// Removes the temporary files of the replacements that will not be committed.
void AbandonOutputReplacements();
