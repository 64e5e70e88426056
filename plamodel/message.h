// Numbered messages and the report file of eqtune and devplace.
//
// Every diagnostic and every report line is a numbered message of one kind,
// composed from the running program's table text (see program.h), written to
// the report file, echoed to the console and counted. The service also holds
// the procedure-entry trace, the error count that the drivers test between
// stages, and the end of the run (EndRun).
#pragma once

#include <string>

// Message kinds.
enum {
    MSG_INTERNAL_ERROR = 0,  // "  Internal Error: ", counted as an error too
    MSG_ERROR = 1,           // "  Error: "
    MSG_WARNING = 2,         // "  Warning: "
    MSG_INFORMATION = 3,     // "  Information: "
    MSG_REPORT = 4,          // report text, no prefix
    MSG_SUMMARY = 5          // the summary with the error and warning counts
};

class MESSAGE {
public:
    // Counted messages: nothing before the report file is opened; with the
    // output switch off the kind is counted but nothing is written. Each
    // argument list fills the format's conversions in order.
    static void Message(int kind, int number, const char* text1 = "", const char* text2 = "", const char* text3 = "");
    static void MessageInt(int kind, int number, int int1 = 0, int int2 = 0, int int3 = 0, int int4 = 0);
    static void MessageStrInt(int kind, int number, const char* text1, int int1, const char* text2 = "", int int2 = 0);

    // Trace output: written only while the trace level is not 0; not added to
    // the message count.
    static void DebugMessage(int kind, int number, const char* text1 = "", const char* text2 = "",
                             const char* text3 = "");
    static void DebugMessageInt(int kind, int number, int int1 = 0, int int2 = 0, int int3 = 0, int int4 = 0);
    static void DebugMessageStrInt(int kind, int number, const char* text1, int int1, const char* text2 = "",
                                   int int2 = 0);

    // Written whatever the report state and the output switch; counted by kind
    // but not added to the message count.
    static void ForceMessage(int kind, int number, const char* text1 = "", const char* text2 = "",
                             const char* text3 = "");
    static void ForceMessageStrInt(int kind, int number, const char* text1, int int1, const char* text2 = "",
                                   int int2 = 0);

    // A counted message that another run may take from the user: its report
    // is replaced by the other run's (two runs share "$DEVPLACE.RPT"), so
    // under -silent the line goes to stderr as well.
    static void MessageBeyondReport(int kind, int number, const char* text1 = "", const char* text2 = "",
                                    const char* text3 = "");

    // Composes the format (prefix and table text) and counts the kind.
    static const std::string& SetupMessage(int kind, int number);

    // Writes a composed line to the report file; a short write ends the run with
    // status 1 ("Not enough disk space."), the older report left whole.
    static void WriteReport(const std::string& line);

    // Opens the report file from the start (isNew 1) or for appending (0);
    // 1 on success, else error 0 through the forced call and 0. The text goes
    // to a file beside the report (foundation/frame/output_files.h), which
    // CloseReportFile puts in place; every end of the run that comes through
    // the program frame closes it, a failed run's included. A signal that
    // ends the run leaves the older report whole.
    static int OpenReportFile(const char* name, int isNew);
    static void CloseReportFile();

    // Returns the error count; a value of 0 or more then replaces it.
    static int ErrorCount(int n);
    static int GetMessageCount();
    static int GetInternalErrorCount();
    static int GetWarningCount();
    static int GetInformationCount();
    static int GetReportTextCount();

    // 1 on, 0 off, negative inverts; returns the previous state.
    static int ToggleReportOutput(int on);

    // "%H:%M:%S" and "%m/%d/%y" of the local time, each in its own static buffer.
    static const char* GetTime();
    static const char* GetDate();

    // The procedure-entry trace: level 1 writes "->{name}", level 2 adds the time.
    static void Trace(const char* name);

    // Error 2, the memory figure, then EndRun (2, no summary).
    [[noreturn]] static void OutOfMemory();
    static void ShowMemoryAvailable();
    static void EndSection();

    // Run settings that the drivers set from their options.
    static void SetConsoleEcho(int on);  // 0 under "-silent"
    static int GetConsoleEcho();
    static void SetZyraSwitch(int on);  // "-zyra": errors reach the console even when silent
    static int GetZyraSwitch();
    static void SetTraceLevel(int level);
    static int GetTraceLevel();
    // 0 before the report file is opened, 1 open, -1 when the open failed.
    static int GetReportState();

    // The table text of (kind, number) of the running program; null when the
    // kind has no table or the number is beyond it.
    static const char* MessageText(int kind, int number);
    static int MessageTableSize(int kind);

    // Back to the state at start-up: report closed, counts 0, switches at
    // their defaults. For a fresh run in one process (tests).
    static void ResetState();
};

// The end of a run: each program installs its own (summary, report close,
// exit status); the shared code calls EndRun by this one name. Without an
// installed function the run ends with the summary when asked for, the report
// closed and the given status. An installed function must not return (a test
// may throw); if it does return, the run ends with the status all the same.
using EndRunFunction = void (*)(int status, int summary);
void SetEndRun(EndRunFunction function);
[[noreturn]] void EndRun(int status, int summary);
