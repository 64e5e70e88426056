// Reports of vhsyn: errors, warnings, notes and fatal messages, each with its
// message code, an optional source position and a printf-style text, written
// to the report file and to the console. Errors and warnings are counted
// against limits; a fatal message closes the report file and ends the run
// with status -1. Also the progress line, the console routing of the
// standard C streams and the fatal messages of failed file writes.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "foundation/frame/text_msg.h"

// Counts and limits of the run (a limit of 0 means no limit).
extern int Error_count;    // starts 0
extern int Error_limit;    // starts 10, option -e<n>
extern int Warning_count;  // starts 0, option -ws<n>
extern int Warning_limit;  // starts 100, option -w<n>
extern int Progress_on;    // starts 1; option -q turns it off
extern int Quiet_level;    // starts 0, option -q
extern int Log_level;      // starts 0, option -%m

// The report file of the run; nothing is written to it when it is not open.
extern std::ofstream Report_file;

// argv[0] of the run, and the input name that message prefixes carry. The
// texts are copied; null clears them.
void Set_program_name(const char* name);
void Set_source_name(const char* name);
const char* Program_name();
const char* Source_name();

// One message being composed. Clients may write into it with the stream
// operators; finish() writes it out with a newline, the destructor writes an
// unfinished text as it is.
class Report : public std::ostringstream {
public:
    explicit Report(int file_only = 0) : file_only_(file_only) {}
    ~Report() override;

    void finish();
    // Source position prefix ("top.vhd (line 12, col 5):  "), or the program
    // prefix when there is no source name or the line is 0.
    void position_prefix(int line, int column);
    void program_prefix();
    // Writes a warning / note into this Report and finishes it.
    void warning(int number, int line, int column, const char* format, va_list args);
    void note(int number, int line, int column, const char* format, va_list args);

private:
    void emit(bool newline);
    int emitted_ = 0;
    int file_only_;
};

// Message entry points: a record plus the call site's text and its printf
// arguments. The record supplies the code and, from vhdl.msg, the text.
[[noreturn]] void Fatal(Text_msg& msg, const char* format, ...) __attribute__((format(printf, 2, 3)));
[[noreturn]] void Fatal_at(int line, int column, Text_msg& msg, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
[[noreturn]] void Fatal_v(int number, int line, int column, const char* format, va_list args);
// A counted error; line 0 means no position.
void Error_at(int line, int column, Text_msg& msg, const char* format, ...) __attribute__((format(printf, 4, 5)));
void Error_v(int number, int line, int column, const char* format, va_list args);
// Counted warnings.
void Warning(Text_msg& msg, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Warning_at(int line, int column, Text_msg& msg, const char* format, ...) __attribute__((format(printf, 4, 5)));
void Warning_v(int number, int line, int column, const char* format, va_list args);
// Ends a run that cannot go on past an error it has counted: thrown to the
// program's entry, which ends the run as an error run whose status is the
// error count, with no output written.
struct Error_run_end {};
[[noreturn]] void End_error_run();
// Notes reach only the report file and are not counted.
void Note(Text_msg& msg, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Note_at(int line, int column, Text_msg& msg, const char* format, ...) __attribute__((format(printf, 4, 5)));
// Writes the out-of-memory abort to the console and ends the run with -1;
// allocates nothing.
[[noreturn]] void Abort_out_of_memory();

// How the report file is opened: the report of a new run is a new file.
enum Report_open_mode { Report_new_file, Report_append };
// Opens the report file: the file-name part of base with the extension "rpt",
// in the working directory. When that fails: a fatal write error when
// required, else the warning "Can't open report file '%s'".
void Report_file_open(const char* base, Report_open_mode mode, int required);
void Report_file_close();
// Fatal message for a failed create or write of the named file, chosen by
// errno (permission, disk full, open files, busy, read-only, other).
[[noreturn]] void Report_write_error(const char* name);
// Flushes the report file: true when it has taken everything written to it
// (or is not open). Otherwise its write error, chosen as above, goes to the
// console once and counts as an error, so that a run whose report is cut
// short does not end as a success.
bool Report_file_check();

// Progress line on the console, overwritten by the next one; nothing when
// progress is off.
void Show_progress(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Clear_progress();
// One line with the free-memory figure when the log level is not 0.
void Log_memory(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Console routing of the standard C streams: text for stdout and stderr goes
// to the standard output and error stream objects, other streams to fputs.
int Con_fputs(const char* text, FILE* stream);
int Con_fputc(int c, FILE* stream);
int Con_puts(const char* text);
int Con_fprintf(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
int Con_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
