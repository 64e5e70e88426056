#include "plamodel/message.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "foundation/frame/output_files.h"
#include "foundation/frame/text_utils.h"
#include "plamodel/frame_link.h"
#include "plamodel/message_tables.h"
#include "plamodel/program.h"

namespace {

struct MessageState {
    std::FILE* report = nullptr;
    std::string reportName;     // the report's own name
    std::string reportWritten;  // its temporary file, or that name
    int reportState = 0;
    int outputSwitch = 1;
    int traceLevel = 1;
    int consoleEcho = 1;
    int zyra = 0;
    int internalErrors = 0;
    int errors = 0;
    int warnings = 0;
    int informations = 0;
    int reportTexts = 0;
    int messages = 0;
    std::string format;
    std::string firstError;  // the first error line meant for the report
};

MessageState state;
EndRunFunction end_run_function = nullptr;

const char* const kind_prefix[] = {"  Internal Error: ", "  Error: ", "  Warning: ", "  Information: ", ""};

// One argument of a message: a text or an integer.
struct MsgArg {
    bool isText;
    const char* text;
    long long value;
};

MsgArg Text(const char* t) { return MsgArg{true, t, 0}; }
MsgArg Int(long long v) { return MsgArg{false, nullptr, v}; }

// Fills the conversions of a format from the typed arguments in order. The
// line grows as needed; a conversion that meets an argument of the other type
// takes it the sensible way (an integer as its decimal text, a text as 0), and
// a conversion beyond the arguments takes an empty text or 0.
std::string FormatLine(const std::string& fmt, const std::vector<MsgArg>& args) {
    std::string out;
    size_t next = 0;
    auto take = [&]() -> MsgArg {
        if (next < args.size()) return args[next++];
        return MsgArg{false, nullptr, 0};
    };
    size_t i = 0;
    while (i < fmt.size()) {
        char c = fmt[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        size_t start = i++;
        if (i < fmt.size() && fmt[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        std::string spec = "%";
        while (i < fmt.size() && std::string("-+ #0").find(fmt[i]) != std::string::npos) spec += fmt[i++];
        if (i < fmt.size() && fmt[i] == '*') {
            MsgArg a = take();
            spec += std::to_string(a.isText ? 0 : a.value);
            ++i;
        } else {
            while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') spec += fmt[i++];
        }
        if (i < fmt.size() && fmt[i] == '.') {
            spec += fmt[i++];
            if (i < fmt.size() && fmt[i] == '*') {
                MsgArg a = take();
                long long p = a.isText ? 0 : a.value;
                spec += std::to_string(p < 0 ? 0 : p);
                ++i;
            } else {
                while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') spec += fmt[i++];
            }
        }
        while (i < fmt.size() && std::string("hlLqjzt").find(fmt[i]) != std::string::npos) ++i;
        if (i >= fmt.size()) {
            out.append(fmt, start, std::string::npos);
            break;
        }
        char conv = fmt[i++];
        switch (conv) {
            case 's': {
                MsgArg a = take();
                std::string text;
                if (a.isText)
                    text = a.text ? a.text : "(null)";
                else
                    text = std::to_string(a.value);
                out += Format_string((spec + "s").c_str(), text.c_str());
                break;
            }
            case 'd':
            case 'i': {
                MsgArg a = take();
                out += Format_string((spec + "lld").c_str(), a.isText ? 0LL : a.value);
                break;
            }
            case 'u':
            case 'o':
            case 'x':
            case 'X': {
                MsgArg a = take();
                unsigned long long v = a.isText ? 0ULL : static_cast<unsigned long long>(a.value);
                out += Format_string((spec + "ll" + conv).c_str(), v);
                break;
            }
            case 'c': {
                MsgArg a = take();
                int v = a.isText ? (a.text && a.text[0] ? static_cast<unsigned char>(a.text[0]) : ' ')
                                 : static_cast<int>(a.value);
                out += Format_string((spec + "c").c_str(), v);
                break;
            }
            case 'e':
            case 'E':
            case 'f':
            case 'F':
            case 'g':
            case 'G':
            case 'a':
            case 'A': {
                MsgArg a = take();
                out += Format_string((spec + conv).c_str(), a.isText ? 0.0 : static_cast<double>(a.value));
                break;
            }
            case 'n':
            case 'p':
                take();
                break;
            default:
                // Not a conversion: keep the text as it stands.
                out.append(fmt, start, i - start);
                break;
        }
    }
    return out;
}

bool EchoesToConsole(int kind) {
    return state.consoleEcho || (state.zyra && (kind == MSG_INTERNAL_ERROR || kind == MSG_ERROR));
}

// Keeps the first error line that the report is to hold, for a run whose
// report is lost and whose console is silent.
void ToReport(int kind, const std::string& line) {
    if ((kind == MSG_INTERNAL_ERROR || kind == MSG_ERROR) && state.firstError.empty()) state.firstError = line;
    MESSAGE::WriteReport(line);
}

// The line written, or empty when nothing was written.
std::string Counted(int kind, int number, const std::vector<MsgArg>& args) {
    if (state.reportState == 0) return std::string();
    std::string line = FormatLine(MESSAGE::SetupMessage(kind, number), args);
    if (!state.outputSwitch) return std::string();
    if (EchoesToConsole(kind)) plamodel_frame::ConsoleWrite(line);
    ToReport(kind, line);
    ++state.messages;
    return line;
}

void Debug(int kind, int number, const std::vector<MsgArg>& args) {
    if (state.traceLevel == 0 || state.reportState == 0) return;
    std::string line = FormatLine(MESSAGE::SetupMessage(kind, number), args);
    ToReport(kind, line);
    if (EchoesToConsole(kind)) plamodel_frame::ConsoleWrite(line);
}

void Forced(int kind, int number, const std::vector<MsgArg>& args) {
    std::string line = FormatLine(MESSAGE::SetupMessage(kind, number), args);
    if (EchoesToConsole(kind)) plamodel_frame::ConsoleWrite(line);
    ToReport(kind, line);
}

// An error about the report itself, which the report cannot say: the
// console says it, or stderr under -silent, so that the run leaves a word
// somewhere. With the report lost, a silent console has not shown why the
// run failed either: the report's first error line goes to stderr first.
void SayOutsideReport(const std::string& said, bool reportLost) {
    if (EchoesToConsole(MSG_ERROR)) {
        plamodel_frame::ConsoleWrite(said);
        return;
    }
    if (reportLost && !state.firstError.empty() && state.firstError != said)
        std::fputs(state.firstError.c_str(), stderr);
    std::fputs(said.c_str(), stderr);
    std::fflush(stderr);
}

[[noreturn]] void DefaultEndRun(int status, int summary) {
    if (summary) MESSAGE::Message(MSG_SUMMARY, 0);
    MESSAGE::CloseReportFile();
    plamodel_frame::ExitRun(status);
}

}  // namespace

void MESSAGE::Message(int kind, int number, const char* text1, const char* text2, const char* text3) {
    Counted(kind, number, {Text(text1), Text(text2), Text(text3)});
}

void MESSAGE::MessageBeyondReport(int kind, int number, const char* text1, const char* text2, const char* text3) {
    std::string line = Counted(kind, number, {Text(text1), Text(text2), Text(text3)});
    if (line.empty() || EchoesToConsole(kind)) return;
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

void MESSAGE::MessageInt(int kind, int number, int int1, int int2, int int3, int int4) {
    Counted(kind, number, {Int(int1), Int(int2), Int(int3), Int(int4)});
}

void MESSAGE::MessageStrInt(int kind, int number, const char* text1, int int1, const char* text2, int int2) {
    Counted(kind, number, {Text(text1), Int(int1), Text(text2), Int(int2)});
}

void MESSAGE::DebugMessage(int kind, int number, const char* text1, const char* text2, const char* text3) {
    Debug(kind, number, {Text(text1), Text(text2), Text(text3)});
}

void MESSAGE::DebugMessageInt(int kind, int number, int int1, int int2, int int3, int int4) {
    Debug(kind, number, {Int(int1), Int(int2), Int(int3), Int(int4)});
}

void MESSAGE::DebugMessageStrInt(int kind, int number, const char* text1, int int1, const char* text2, int int2) {
    Debug(kind, number, {Text(text1), Int(int1), Text(text2), Int(int2)});
}

void MESSAGE::ForceMessage(int kind, int number, const char* text1, const char* text2, const char* text3) {
    Forced(kind, number, {Text(text1), Text(text2), Text(text3)});
}

void MESSAGE::ForceMessageStrInt(int kind, int number, const char* text1, int int1, const char* text2, int int2) {
    Forced(kind, number, {Text(text1), Int(int1), Text(text2), Int(int2)});
}

const std::string& MESSAGE::SetupMessage(int kind, int number) {
    state.format.clear();
    switch (kind) {
        case MSG_INTERNAL_ERROR:
            ++state.internalErrors;
            ++state.errors;
            break;
        case MSG_ERROR:
            ++state.errors;
            break;
        case MSG_WARNING:
            ++state.warnings;
            break;
        case MSG_INFORMATION:
            ++state.informations;
            break;
        case MSG_REPORT:
            ++state.reportTexts;
            break;
        case MSG_SUMMARY: {
            // The whole text, filled with the counts: it holds no conversions.
            char line[160];
            std::snprintf(line, sizeof line,
                          "\n\nSummary:\n                 Error Count = %d      Warning Count = %d\n", state.errors,
                          state.warnings);
            state.format = line;
            return state.format;
        }
        default:
            return state.format;
    }
    state.format = kind_prefix[kind];
    const char* text = MessageText(kind, number);
    if (text)
        state.format += text;
    else
        state.format += std::to_string(number);
    return state.format;
}

void MESSAGE::WriteReport(const std::string& line) {
    if (state.reportState != 1 || !state.report || line.empty()) return;
    size_t written = std::fwrite(line.data(), 1, line.size(), state.report);
    // Flushed at once, so that a full disk is noticed at the line that did not fit.
    if (written != line.size() || std::fflush(state.report) != 0) {
        const char* text = MessageText(MSG_ERROR, 3);
        const std::string said = std::string("  Error : ") + (text ? text : "") + "\n";
        SayOutsideReport(said, true);
        // A report cut short does not take the older one's place.
        std::fclose(state.report);
        state.report = nullptr;
        Output_replacement_abandon_apart(state.reportWritten);
        plamodel_frame::ExitRun(1);
    }
}

namespace {

void CloseReportAtRunEnd() { MESSAGE::CloseReportFile(); }

}  // namespace

int MESSAGE::OpenReportFile(const char* name, int isNew) {
    CloseReportFile();
    // The report is written aside and takes its place when the run ends,
    // however it ends (a failed run's report is the one the user reads), so
    // that two runs in one directory never mix their lines and a run ended
    // by a signal leaves the older report whole. Where no file can be made
    // beside it, it is written in place rather than not at all.
    state.reportName = name ? name : "";
    state.reportWritten = name ? Output_replacement_begin_apart(name) : std::string();
    if (name && state.reportWritten.empty()) state.reportWritten = name;
    const bool aside = name && state.reportWritten != name;
    // The report of -arpt goes on from the older one's text.
    const bool copied = !aside || isNew || Output_replacement_copy_older(name, state.reportWritten);
    state.report = name && copied ? std::fopen(state.reportWritten.c_str(), isNew ? "w" : "a") : nullptr;
    if (!state.report) {
        if (aside) Output_replacement_abandon_apart(state.reportWritten);
        state.reportState = -1;
        // No report holds it: under -silent it goes to stderr.
        SayOutsideReport(FormatLine(SetupMessage(MSG_ERROR, 0), {Text(name ? name : "")}), false);
        return 0;
    }
    if (!isNew) std::fseek(state.report, 0, SEEK_END);
    plamodel_frame::AtRunEnd(CloseReportAtRunEnd);
    state.reportState = 1;
    return 1;
}

void MESSAGE::CloseReportFile() {
    if (state.report) {
        std::fclose(state.report);
        state.report = nullptr;
        if (!Output_replacement_commit_apart(state.reportWritten)) {
            SayOutsideReport(FormatLine(SetupMessage(MSG_ERROR, 0), {Text(state.reportName.c_str())}), true);
        }
    }
}

int MESSAGE::ErrorCount(int n) {
    int old = state.errors;
    if (n >= 0) state.errors = n;
    return old;
}

int MESSAGE::GetMessageCount() { return state.messages; }
int MESSAGE::GetInternalErrorCount() { return state.internalErrors; }
int MESSAGE::GetWarningCount() { return state.warnings; }
int MESSAGE::GetInformationCount() { return state.informations; }
int MESSAGE::GetReportTextCount() { return state.reportTexts; }

int MESSAGE::ToggleReportOutput(int on) {
    Trace("MESSAGE::ToggleReportOutput");
    int old = state.outputSwitch;
    if (on < 0)
        state.outputSwitch = !state.outputSwitch;
    else
        state.outputSwitch = on ? 1 : 0;
    return old;
}

// The local time now, written by strftime; each caller keeps its own buffer,
// so that a time and a date can be held at once.
static const char* LocalNow(const char* format, char* buffer, size_t size) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(buffer, size, format, &local);
    return buffer;
}

const char* MESSAGE::GetTime() {
    static char buffer[30];
    return LocalNow("%H:%M:%S", buffer, sizeof buffer);
}

const char* MESSAGE::GetDate() {
    static char buffer[30];
    return LocalNow("%m/%d/%y", buffer, sizeof buffer);
}

void MESSAGE::Trace(const char* name) {
    if (state.traceLevel == 1)
        DebugMessage(MSG_REPORT, 1, "->", name, "");
    else if (state.traceLevel == 2)
        DebugMessage(MSG_REPORT, 1, "->", name, GetTime());
}

void MESSAGE::OutOfMemory() {
    Message(MSG_ERROR, 2);
    ShowMemoryAvailable();
    EndRun(2, 0);
}

void MESSAGE::ShowMemoryAvailable() {
    std::string figure = std::to_string(plamodel_frame::MemoryAvailable());
    Message(MSG_REPORT, 0, "Memory Available =", figure.c_str(), "");
}

void MESSAGE::EndSection() {}

void MESSAGE::SetConsoleEcho(int on) { state.consoleEcho = on ? 1 : 0; }
int MESSAGE::GetConsoleEcho() { return state.consoleEcho; }
void MESSAGE::SetZyraSwitch(int on) { state.zyra = on ? 1 : 0; }
int MESSAGE::GetZyraSwitch() { return state.zyra; }
void MESSAGE::SetTraceLevel(int level) { state.traceLevel = level; }
int MESSAGE::GetTraceLevel() { return state.traceLevel; }
int MESSAGE::GetReportState() { return state.reportState; }

const char* MESSAGE::MessageText(int kind, int number) {
    MessageTable table = ProgramMessageTable(GetPlaProgram(), kind);
    if (number < 0 || number >= table.size) return nullptr;
    return table.texts[number];
}

int MESSAGE::MessageTableSize(int kind) { return ProgramMessageTable(GetPlaProgram(), kind).size; }

void MESSAGE::ResetState() {
    CloseReportFile();
    state = MessageState();
}

void SetEndRun(EndRunFunction function) { end_run_function = function; }

void EndRun(int status, int summary) {
    if (end_run_function) {
        end_run_function(status, summary);
        plamodel_frame::ExitRun(status);
    }
    DefaultEndRun(status, summary);
}
