#include "foundation/frame/report.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <new>
#include <string>

#include "foundation/frame/allocator.h"
#include "foundation/frame/entry.h"
#include "foundation/frame/filenames.h"
#include "foundation/frame/output_files.h"
#include "foundation/frame/text_utils.h"

int Error_count = 0;
int Error_limit = 10;
int Warning_count = 0;
int Warning_limit = 100;
int Progress_on = 1;
int Quiet_level = 0;
int Log_level = 0;

std::ofstream Report_file;

namespace {
std::string Report_name;     // the report file's name, for its write error
std::string Report_written;  // the file that takes its text: a file beside it, or that name
bool Report_failed = false;  // its write error was given
}  // namespace

static Text_msg E1_msg("E1", "%s: Abort:  ");
static Text_msg E2_msg("E2", "Abort:  ");
static Text_msg E14_msg("E14", "%s (line %d, col %d):  ");
static Text_msg E37_msg("E37", "Note: ");
static Text_msg E46_msg("E46", "Error limit (%d) exceeded");
static Text_msg E48_msg("E48", "Warning limit (%d) exceeded");
static Text_msg E62_msg("E62", "Warning: ");
static Text_msg E64_msg("E64", "Out of memory.");
static Text_msg E67_msg("E67", "Can't open report file '%s'");
static Text_msg E1500_msg("E1500", "Error writing '%s'.");
static Text_msg E1501_msg("E1501", "Can't create '%s'.  You don't have write permission.");
static Text_msg E1502_msg("E1502", "Can't write '%s'.  Out of disk space.");
static Text_msg E1503_msg("E1503", "Can't create '%s'.  Too many open files.");
static Text_msg E1504_msg("E1504", "Can't write '%s'.  Device is busy.");
static Text_msg E1505_msg("E1505", "Can't create '%s'.  Read-only file system.");
static Text_msg E1506_msg("E1506", "Can't replace '%s'.  Another run is replacing it.");

// ---------------------------------------------------------------- names

// Held in function statics so that a message reported while static objects
// are still being built finds them ready.
static std::string* program_name_text() {
    static std::string* text = new std::string;
    return text;
}
static std::string* source_name_text() {
    static std::string* text = new std::string;
    return text;
}
static bool program_name_set = false;
static bool source_name_set = false;

void Set_program_name(const char* name) {
    program_name_set = name != nullptr;
    *program_name_text() = name ? name : "";
}

void Set_source_name(const char* name) {
    source_name_set = name != nullptr;
    *source_name_text() = name ? name : "";
}

const char* Program_name() { return program_name_set ? program_name_text()->c_str() : nullptr; }
const char* Source_name() { return source_name_set ? source_name_text()->c_str() : nullptr; }

// The text of a record resolved with its built-in text; never null.
static const char* text_of(Text_msg& msg) {
    const char* t = msg.resolve(msg.builtin()).text();
    return t ? t : "";
}

// The text to format with the call site's arguments: the record's text when
// it takes the same arguments as the call site's own text, else that text.
static const char* usable_text(Text_msg& msg, const char* format) {
    const char* text = msg.resolve(format).text();
    if (format && text != format && !Msg_conversions_match(text, format)) return format;
    return text;
}

// ---------------------------------------------------------------- Report

void Report::emit(bool newline) {
    emitted_ = 1;
    std::string t = str();
    if (Report_file.is_open() && Report_file.good()) {
        Report_file << t;
        if (newline) Report_file << '\n';
        Report_file.flush();
    }
    if (!file_only_) {
        std::cout << t;
        if (newline) std::cout << '\n';
        std::cout.flush();
    }
    str(std::string());
}

void Report::finish() { emit(true); }

Report::~Report() {
    if (!emitted_) emit(false);
}

void Report::program_prefix() {
    if (const char* p = Program_name()) *this << p << ":  ";
    if (const char* s = Source_name()) *this << s << ":  ";
}

void Report::position_prefix(int line, int column) {
    Clear_progress();
    if (Source_name() && line != 0)
        *this << Format_string(text_of(E14_msg), Source_name(), line, column);
    else
        program_prefix();
}

// One whole message: position, the kind's text (when there is one), the code
// as "(<letter><number>) " when there is one, and the formatted text.
static void write_message(Report& r, int line, int column, Text_msg* kind, char letter, int number, const char* format,
                          va_list args) {
    r.position_prefix(line, column);
    if (kind) r << text_of(*kind);
    if (number >= 0) r << '(' << letter << number << ") ";
    r << Format_string_v(format, args);
    r.finish();
}

void Report::warning(int number, int line, int column, const char* format, va_list args) {
    write_message(*this, line, column, &E62_msg, 'W', number, format, args);
    Warning_count++;
    if (Warning_limit != 0 && Warning_count > Warning_limit)
        Fatal_at(line, column, E48_msg, "Warning limit (%d) exceeded", Warning_limit);
}

void Report::note(int number, int line, int column, const char* format, va_list args) {
    write_message(*this, line, column, &E37_msg, 'N', number, format, args);
}

// ---------------------------------------------------------------- entry points

void Fatal_v(int number, int line, int column, const char* format, va_list args) {
    std::set_new_handler(Abort_out_of_memory);
    Report* r = new Report;
    write_message(*r, line, column, &E2_msg, 'E', number, format, args);
    delete r;
    Report_file_close();
    Exit_program(-1);
}

void End_error_run() { throw Error_run_end{}; }

void Fatal(Text_msg& msg, const char* format, ...) {
    const char* text = usable_text(msg, format);
    va_list args;
    va_start(args, format);
    Fatal_v(msg.number(), 0, 0, text, args);
}

void Fatal_at(int line, int column, Text_msg& msg, const char* format, ...) {
    const char* text = usable_text(msg, format);
    va_list args;
    va_start(args, format);
    Fatal_v(msg.number(), line, column, text, args);
}

void Error_v(int number, int line, int column, const char* format, va_list args) {
    {
        Report r;
        write_message(r, line, column, nullptr, 'E', number, format, args);
    }
    Error_count++;
    if (Error_limit != 0 && Error_count > Error_limit)
        Fatal_at(line, column, E46_msg, "Error limit (%d) exceeded", Error_limit);
}

void Error_at(int line, int column, Text_msg& msg, const char* format, ...) {
    const char* text = usable_text(msg, format);
    va_list args;
    va_start(args, format);
    Error_v(msg.number(), line, column, text, args);
    va_end(args);
}

void Warning_v(int number, int line, int column, const char* format, va_list args) {
    Report r;
    r.warning(number, line, column, format, args);
}

void Warning(Text_msg& msg, const char* format, ...) {
    const char* text = usable_text(msg, format);
    va_list args;
    va_start(args, format);
    Warning_v(msg.number(), 0, 0, text, args);
    va_end(args);
}

void Warning_at(int line, int column, Text_msg& msg, const char* format, ...) {
    const char* text = usable_text(msg, format);
    va_list args;
    va_start(args, format);
    Warning_v(msg.number(), line, column, text, args);
    va_end(args);
}

void Note(Text_msg& msg, const char* format, ...) {
    const char* text = usable_text(msg, format);
    va_list args;
    va_start(args, format);
    Report r(1);
    r.note(msg.number(), 0, 0, text, args);
    va_end(args);
}

void Note_at(int line, int column, Text_msg& msg, const char* format, ...) {
    const char* text = usable_text(msg, format);
    va_list args;
    va_start(args, format);
    Report r(1);
    r.note(msg.number(), line, column, text, args);
    va_end(args);
}

void Abort_out_of_memory() {
    Clear_progress();
    std::cout << '\n';
    char prefix[512];
    if (const char* s = Source_name()) {
        snprintf(prefix, sizeof prefix, text_of(E1_msg), s);
        std::cout << prefix;
    } else {
        std::cout << text_of(E2_msg);
    }
    std::cout << text_of(E64_msg) << '\n';
    std::cout.flush();
    Report_file_close();
    Exit_program(-1);
}

// ---------------------------------------------------------------- report file

namespace {

// The message of a failed create or write, chosen by errno.
Text_msg& Write_error_msg(int cause, const char*& text) {
    switch (cause) {
        case EACCES:
        case EPERM:
            text = "Can't create '%s'.  You don't have write permission.";
            return E1501_msg;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:  // a file-size limit, which ends the file as a full disk does
            text = "Can't write '%s'.  Out of disk space.";
            return E1502_msg;
        case EMFILE:
        case ENFILE:
            text = "Can't create '%s'.  Too many open files.";
            return E1503_msg;
        case EBUSY:
        case ETXTBSY:
            text = "Can't write '%s'.  Device is busy.";
            return E1504_msg;
        case EROFS:
            text = "Can't create '%s'.  Read-only file system.";
            return E1505_msg;
        case EWOULDBLOCK:  // the commit lock, held by another run for longer than the wait
            text = "Can't replace '%s'.  Another run is replacing it.";
            return E1506_msg;
        default:
            text = "Error writing '%s'.";
            return E1500_msg;
    }
}

}  // namespace

void Report_file_open(const char* base, Report_open_mode mode, int required) {
    std::string name = Path_change_extension(Path_file_name(base), "rpt");
    Report_file_close();
    Report_file.clear();
    Report_name = name;
    Report_failed = false;
    // The report is written aside and takes its place when the run ends,
    // however it ends (a failed run's report is the one the user reads), so
    // that a run ended by a signal leaves the older report whole. Where no
    // file can be made beside it, it is written in place rather than not at
    // all.
    Report_written = Output_replacement_begin_apart(name);
    if (Report_written.empty()) Report_written = name;
    const bool aside = Report_written != name;
    const bool append = mode == Report_append;
    if (!aside || !append || Output_replacement_copy_older(name, Report_written))
        Report_file.open(Report_written, append ? std::ios::out | std::ios::app : std::ios::out | std::ios::trunc);
    if (Report_file.is_open()) return;
    int cause = errno;
    if (aside) Output_replacement_abandon_apart(Report_written);
    Report_written = name;
    errno = cause;
    if (required) Report_write_error(name.c_str());
    Warning(E67_msg, "Can't open report file '%s'", name.c_str());
}

void Report_file_close() {
    if (!Report_file.is_open()) return;
    Report_file.flush();
    const bool whole = Report_file.good() && !Report_failed;
    Report_file.close();
    if (Report_written == Report_name) return;
    const std::string written = Report_written;
    Report_written = Report_name;
    // A report cut short (its write error was given) leaves the older one whole.
    if (!whole || Report_file.fail()) {
        Output_replacement_abandon_apart(written);
        return;
    }
    if (Output_replacement_commit_apart(written)) return;
    // The report cannot say it: the console does, and it counts, so that
    // the run does not end as a success without its report.
    const char* text = nullptr;
    Text_msg& msg = Write_error_msg(errno, text);
    Error_at(0, 0, msg, text, Report_name.c_str());
}

void Report_write_error(const char* name) {
    const char* text = nullptr;
    Text_msg& msg = Write_error_msg(errno, text);
    Fatal(msg, text, name);
}

bool Report_file_check() {
    if (!Report_file.is_open() || Report_failed) return !Report_failed;
    int cause = errno;
    if (Report_file.good()) {
        errno = 0;
        Report_file.flush();
        cause = errno;
        if (Report_file.good()) return true;
    }
    // The report cannot take its own write error: the console shows it, and
    // it counts, so that the run does not end as a success.
    Report_failed = true;
    const char* text = nullptr;
    Text_msg& msg = Write_error_msg(cause ? cause : EIO, text);
    Error_at(0, 0, msg, text, Report_name.c_str());
    return false;
}

// ---------------------------------------------------------------- console

static size_t progress_length = 0;

// The formatted text behind "<program>: " when the program has a name.
static std::string program_line(const char* fmt, va_list args) {
    std::string line;
    if (const char* p = Program_name()) {
        line += p;
        line += ": ";
    }
    line += Format_string_v(fmt, args);
    return line;
}

void Show_progress(const char* fmt, ...) {
    if (!Progress_on) return;
    va_list args;
    va_start(args, fmt);
    std::string line = program_line(fmt, args);
    va_end(args);
    size_t length = line.size();
    if (line.size() < progress_length) line.append(progress_length - line.size(), ' ');
    if (line.size() > 79) line.resize(79);
    std::cout << line << '\r';
    std::cout.flush();
    progress_length = length;
}

void Clear_progress() {
    if (progress_length == 0) return;
    // The line shown was cut at 79 characters; that many blanks cover it.
    std::cout << std::string(progress_length < 79 ? progress_length : 79, ' ') << '\r';
    std::cout.flush();
    progress_length = 0;
}

void Log_memory(const char* fmt, ...) {
    if (Log_level == 0) return;
    va_list args;
    va_start(args, fmt);
    std::string line = program_line(fmt, args);
    va_end(args);
    std::cout << line << ":  " << Memory_available() << " bytes free." << std::endl;
}

int Con_fputs(const char* text, FILE* stream) {
    if (stream == stdout)
        std::cout << text;
    else if (stream == stderr)
        std::cerr << text;
    else
        return fputs(text, stream);
    return 0;
}

int Con_fputc(int c, FILE* stream) {
    char text[2] = {static_cast<char>(c), '\0'};
    Con_fputs(text, stream);
    return static_cast<unsigned char>(c);
}

int Con_puts(const char* text) {
    Con_fputs(text, stdout);
    Con_fputs("\n", stdout);
    return 0;
}

int Con_fprintf(FILE* stream, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = Format_string_v(fmt, args);
    va_end(args);
    Con_fputs(text.c_str(), stream);
    return static_cast<int>(text.size());
}

int Con_printf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = Format_string_v(fmt, args);
    va_end(args);
    std::cout << text;
    return static_cast<int>(text.size());
}
