// Program entry and end of run, shared by all three programs.
//
// The real main of each program hands its own main function to WinMain:
//
//     int main(int argc, char** argv) { return WinMain(argc, argv, vhsyn_main); }
//
// WinMain expands the "@file" response-file arguments, sets up the output
// (stdout and stderr, or the shell link of "-%wpipe<N>"), calls the program's
// main with the remaining arguments, flushes both streams and ends the run
// with main's result as exit status. Every fatal path ends through
// Exit_program, so that the shell always receives a status.
#pragma once

#include <cstddef>

typedef int (*Program_main)(int argc, char** argv);

// Returns the exit status of the process (already cut to 8 bits; see
// Exit_status_code).
int WinMain(int argc, char** argv, Program_main program_main);

// WinMain on a stack of `stack_bytes` (platform/own_stack.h): for a program
// whose walks recurse as deep as its input nests, so that the depth it
// accepts does not hang on the stack limit of the shell it runs in, nor on
// the frames a build's instrumentation adds.
int WinMain_on_own_stack(int argc, char** argv, Program_main program_main, std::size_t stack_bytes);

// Ends the run: the exit hook, the temporary files of the output
// replacements not committed removed (output_files.h), flushing of both
// streams, the status sent to the shell when linked, then the process ends
// with the status.
[[noreturn]] void Exit_program(int status);

// Stores the end-of-run hook, called once with its argument when the run
// ends; returns the argument.
typedef void (*Exit_hook)(int);
int Set_exit_hook(Exit_hook hook, int argument);

// Tests and fuzz targets run a program's code inside their own process. With
// a trap set, Exit_program calls it with the status after the exit hook and
// the flush, in place of ending the process; the trap must not return (it
// throws). A null trap restores the normal end.
typedef void (*Exit_trap)(int status);
void Set_exit_trap(Exit_trap trap);

// The 8-bit process status of a run status: -1 (aborted) is 255, a positive
// error count is min(count, 254), so that 256 errors never read as success.
int Exit_status_code(int status);

// Replaces every argument that begins with '@' by the whitespace-separated
// words of the file that it names (nested files expand in turn; a file that
// cannot be opened yields nothing). A response file that names itself,
// directly or through others, ends the run with a message. argv[0] is
// scanned as well. The new vector is null-terminated; the old one is
// released unless it is the initial vector passed in as `initial`. The time
// taken grows with the number of words and references, not with their
// product.
void Expand_response_files(int* argc, char*** argv, char** initial);
// Frees every word and vector that Expand_response_files kept for the run
// (for processes that expand many command lines: tests and fuzz targets).
void Release_response_files();

// The window options: every argument beginning with "-%wpipe" is removed
// and gives the pipe number (decimal digits that follow; none gives 0, the
// last one counts); "-%wexit" and "-%wclose" stay in the vector and set
// their flags. Returns the pipe number.
struct Window_options {
    long pipe_number = 0;
    bool log_off = false;
    bool close = false;
};
Window_options Scan_window_options(int* argc, char** argv);
