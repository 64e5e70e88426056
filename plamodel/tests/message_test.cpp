// Numbered messages and the report file, for both program settings.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plamodel/message.h"
#include "plamodel/program.h"
#include "plamodel/tests/program_setup.h"
#include "tests/support/test_support.h"

namespace {

#include "message_texts.inc"

// Checks MESSAGE under both program settings; the test parameter selects the program and this
// function the matching expected texts. A test usually opens a temporary report, issues messages,
// then compares the report, the captured console output and the counters. Report() closes the file
// before reading it, so later messages need a new Open(). The end-of-run handler is replaced by
// one that throws, while tests of a real exit run in a child process. The kind indexes the arrays
// directly and must be 0 to 4.
const std::vector<std::string>* ExpectedTable(PlaProgram program, int kind) {
    static const std::vector<std::string>* eqtune[] = {&expected_eqtune_kind0, &expected_eqtune_kind1,
                                                       &expected_eqtune_kind2, &expected_eqtune_kind3,
                                                       &expected_eqtune_kind4};
    static const std::vector<std::string>* devplace[] = {&expected_devplace_kind0, &expected_devplace_kind1,
                                                         &expected_devplace_kind2, &expected_devplace_kind3,
                                                         &expected_devplace_kind4};
    return program == PlaProgram::devplace ? devplace[kind] : eqtune[kind];
}

// Indexed by message kind; the last kind is plain report text and gets no prefix.
const char* const kPrefixes[] = {"  Internal Error: ", "  Error: ", "  Warning: ", "  Information: ", ""};

struct EndRunCalled {
    int status;
    int summary;
};

// Throwing leaves the calling code without returning to it, as a real exit would, while the test
// itself goes on and can inspect both arguments.
void ThrowingEndRun(int status, int summary) { throw EndRunCalled{status, summary}; }

class MessageTest : public ::testing::TestWithParam<PlaProgram> {
protected:
    void SetUp() override {
        SetPlaProgram(GetParam());
        // Counters and report state are static, so they would otherwise carry over from the test
        // before.
        MESSAGE::ResetState();
        MESSAGE::SetTraceLevel(0);
        SetEndRun(ThrowingEndRun);
        dir_ = temp_.path();
        report_ = temp_.file("report.rpt");
    }
    void TearDown() override {
        MESSAGE::ResetState();
        // A null handler brings back the default one, which exits the process.
        SetEndRun(nullptr);
    }
    // A failed ASSERT here returns from Open() only; the calling test carries on.
    void Open() { ASSERT_EQ(MESSAGE::OpenReportFile(report_.c_str(), 1), 1); }
    std::string Report() {
        MESSAGE::CloseReportFile();
        return Read_file(report_);
    }
    Temp_dir temp_{"pla_msg"};
    std::string dir_, report_;
};

// Every numbered text of the running program, with its kind prefix.
TEST_P(MessageTest, EveryTableTextWithItsPrefix) {
    for (int kind = 0; kind <= 4; ++kind) {
        const std::vector<std::string>& expected = *ExpectedTable(GetParam(), kind);
        // This stops the test on a size mismatch, so the loop below can index both tables by the
        // same n.
        ASSERT_EQ(MESSAGE::MessageTableSize(kind), static_cast<int>(expected.size())) << "kind " << kind;
        for (size_t n = 0; n < expected.size(); ++n) {
            // Null has to be ruled out first, because comparing a std::string with a null char
            // pointer is undefined.
            ASSERT_NE(MESSAGE::MessageText(kind, static_cast<int>(n)), nullptr);
            EXPECT_EQ(expected[n], MESSAGE::MessageText(kind, static_cast<int>(n))) << "kind " << kind << " #" << n;
            EXPECT_EQ(kPrefixes[kind] + expected[n], MESSAGE::SetupMessage(kind, static_cast<int>(n)));
        }
        // The index equal to the table size is the first one past the end and must give null.
        EXPECT_EQ(MESSAGE::MessageText(kind, static_cast<int>(expected.size())), nullptr);
    }
    EXPECT_EQ(MESSAGE::MessageTableSize(5), 0);
}

// Kinds are counted where they belong; the summary carries the counts.
TEST_P(MessageTest, CountsPrefixesAndSummary) {
    Open();
    MESSAGE::Message(MSG_ERROR, 0, "a.pla");
    MESSAGE::Message(MSG_INTERNAL_ERROR, 1, "Tbl");
    MESSAGE::Message(MSG_INFORMATION, 0, "top");
    MESSAGE::Message(MSG_REPORT, 3);
    // 17 is no valid kind. It adds nothing to the report or to the kind counters, yet the total of
    // 6 at the end equals all the Message calls made, this one included.
    MESSAGE::Message(17, 0, "nothing");
    // The argument -1 reads the count without changing it. Errors and internal errors are added
    // together: 1 + 1 = 2.
    EXPECT_EQ(MESSAGE::ErrorCount(-1), 2);
    EXPECT_EQ(MESSAGE::GetInternalErrorCount(), 1);
    EXPECT_EQ(MESSAGE::GetWarningCount(), 0);
    EXPECT_EQ(MESSAGE::GetInformationCount(), 1);
    EXPECT_EQ(MESSAGE::GetReportTextCount(), 1);
    MESSAGE::Message(MSG_SUMMARY, 0);
    EXPECT_EQ(MESSAGE::ErrorCount(-1), 2);
    std::string expected =
        "  Error: Can not open file a.pla.\n"
        "  Internal Error: Exceeded Array Bounds: Tbl, max = 0\n"
        "  Information: Design top processed successfully.\n"
        "----------------------------------------------------------------------------\n"
        "\n\nSummary:\n                 Error Count = 2      Warning Count = 0\n";
    EXPECT_EQ(Report(), expected);
    EXPECT_EQ(MESSAGE::GetMessageCount(), 6);
}

TEST_P(MessageTest, ArgumentFormsAndReservedNumbers) {
    Open();
    bool devplace = GetParam() == PlaProgram::devplace;
    MESSAGE::MessageInt(MSG_ERROR, 5, 40);
    MESSAGE::MessageStrInt(MSG_REPORT, 2, "Found", 3, "pt's");
    // Both programs have this text, but under different numbers: 16 for devplace and 12 for
    // eqtune.
    MESSAGE::MessageInt(MSG_REPORT, devplace ? 16 : 12, 1, 2, 3, 4);
    // These numbers print just the prefix and the number itself, with no newline, so the next
    // message continues on the same line.
    MESSAGE::Message(devplace ? MSG_ERROR : MSG_ERROR, devplace ? 6 : 24);
    MESSAGE::Message(MSG_WARNING, 999);
    std::string expected = std::string("  Error: Exceeded maximum allowed COMMAND's (ie. = 40).\n") + "Found 3 pt's" +
                           "         Found = 1:2  ,  Maximum = 3:4\n" + (devplace ? "  Error: 6" : "  Error: 24") +
                           "  Warning: 999";
    if (devplace) {
        // The integer argument is printed as a character here, so 'C' appears as the block letter.
        MESSAGE::MessageInt(MSG_ERROR, 101, 'C');
        expected += "  Error: Preplaced signals require too many interconnect signals in Logic Block C.\n";
    }
    EXPECT_EQ(Report(), expected);
}

TEST_P(MessageTest, LongLinesAreNeitherCutNorOverrun) {
    Open();
    // The line must arrive whole on both console and report, so no fixed line length may be
    // assumed when formatting.
    std::string big(20000, 'x');
    testing::internal::CaptureStdout();
    MESSAGE::Message(MSG_ERROR, 0, big.c_str());
    std::string console = testing::internal::GetCapturedStdout();
    std::string expected = "  Error: Can not open file " + big + ".\n";
    EXPECT_EQ(console, expected);
    EXPECT_EQ(Report(), expected);
}

TEST_P(MessageTest, OutputSwitchOffCountsButWritesNothing) {
    Open();
    // The call returns the previous setting, here 1 for on. Further down, -1 returns 0 and turns
    // the output on again.
    EXPECT_EQ(MESSAGE::ToggleReportOutput(0), 1);
    testing::internal::CaptureStdout();
    MESSAGE::Message(MSG_ERROR, 4);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // A suppressed error still raises the error count, though not the count of messages written.
    // Code that stops on errors therefore works with the output off.
    EXPECT_EQ(MESSAGE::ErrorCount(-1), 1);
    EXPECT_EQ(MESSAGE::GetMessageCount(), 0);
    EXPECT_EQ(MESSAGE::ToggleReportOutput(-1), 0);
    MESSAGE::Message(MSG_ERROR, 4);
    EXPECT_EQ(Report(), "  Error: PLA data array not found.\n");
    // The argument 0 returns the count and then clears it, so the next read gives 0. Closing the
    // report has not touched the count.
    EXPECT_EQ(MESSAGE::ErrorCount(0), 2);
    EXPECT_EQ(MESSAGE::ErrorCount(-1), 0);
}

TEST_P(MessageTest, SilentWithZyraEchoesOnlyErrors) {
    Open();
    // With the echo off and the switch on, errors and internal errors still reach the console,
    // while the warning goes to the report alone.
    MESSAGE::SetConsoleEcho(0);
    MESSAGE::SetZyraSwitch(1);
    testing::internal::CaptureStdout();
    MESSAGE::Message(MSG_WARNING, 0, "KEY");
    MESSAGE::Message(MSG_ERROR, 4);
    MESSAGE::Message(MSG_INTERNAL_ERROR, 1, "x", "y");
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(console, "  Error: PLA data array not found.\n  Internal Error: Exceeded Array Bounds: x, max = 0\n");
    EXPECT_NE(Report().find("  Warning: Unrecognized Global Data Keyword = KEY.\n"), std::string::npos);
    // Silent without the switch: nothing on the console.
    MESSAGE::SetZyraSwitch(0);
    // Report() has closed the file, so it is opened again, starting empty, before the next
    // message.
    Open();
    testing::internal::CaptureStdout();
    MESSAGE::Message(MSG_ERROR, 4);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_P(MessageTest, MessagesBeforeTheReportOpens) {
    testing::internal::CaptureStdout();
    MESSAGE::Message(MSG_ERROR, 4);
    EXPECT_EQ(MESSAGE::ErrorCount(-1), 0);  // counted messages are dropped
    // ForceMessage gets through to the console and the error count even with no report open, where
    // Message drops the text and leaves the count at 0.
    MESSAGE::ForceMessage(MSG_INTERNAL_ERROR, 0, "GetPTadr");
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(MESSAGE::ErrorCount(-1), 1);  // a forced one is counted
    EXPECT_EQ(MESSAGE::GetMessageCount(), 0);
    // "Procedure = %s  %s" and "Procedure = %s %s %s" print alike here.
    EXPECT_EQ(console, "  Internal Error: Procedure = GetPTadr  \n");
}

TEST_P(MessageTest, ReportThatCannotBeOpened) {
    // The parent directories don't exist, so the file can't be created.
    std::string bad = dir_ + "/missing/dir/x.rpt";
    testing::internal::CaptureStdout();
    EXPECT_EQ(MESSAGE::OpenReportFile(bad.c_str(), 1), 0);
    MESSAGE::Message(MSG_WARNING, 0, "K");
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(MESSAGE::GetReportState(), -1);
    // The failed open counts as an error itself. State -1 differs from never having opened a
    // report: later messages still reach the console.
    EXPECT_EQ(MESSAGE::ErrorCount(-1), 1);
    EXPECT_EQ(console, "  Error: Can not open file " + bad + ".\n  Warning: Unrecognized Global Data Keyword = K.\n");
}

TEST_P(MessageTest, AppendKeepsTheEarlierReport) {
    Open();
    MESSAGE::Message(MSG_REPORT, 3);
    MESSAGE::CloseReportFile();
    // A second argument of 0 appends to the existing file, while 1 starts it afresh.
    ASSERT_EQ(MESSAGE::OpenReportFile(report_.c_str(), 0), 1);
    MESSAGE::Message(MSG_REPORT, 0, "a", "b", "c");
    EXPECT_EQ(Report(), "----------------------------------------------------------------------------\nabc");
}

TEST_P(MessageTest, TraceLevels) {
    Open();
    MESSAGE::Trace("ALGEBRA::AND2equ");
    MESSAGE::SetTraceLevel(1);
    MESSAGE::Trace("ALGEBRA::OR2equ");
    MESSAGE::SetTraceLevel(2);
    MESSAGE::Trace("F");
    MESSAGE::SetTraceLevel(3);
    MESSAGE::Trace("G");
    std::string report = Report();
    // Nothing is written at level 0. The first traced line takes 20 characters with its newline
    // and "->{F}" takes 5; an 8-character time and a final newline make 34. The time starts at 25,
    // which puts its colons at 27 and 30.
    ASSERT_EQ(report.size(), 20u + 5u + 8u + 1u);
    EXPECT_EQ(report.substr(0, 25), "->{ALGEBRA::OR2equ}\n->{F}");
    EXPECT_EQ(report[27], ':');
    EXPECT_EQ(report[30], ':');
    EXPECT_EQ(report.back(), '\n');
    EXPECT_EQ(MESSAGE::GetMessageCount(), 0);
}

TEST_P(MessageTest, OutOfMemoryEndsTheRunWithStatus2) {
    Open();
    try {
        MESSAGE::OutOfMemory();
        // Reached only if OutOfMemory comes back to its caller, which it must not do.
        FAIL() << "OutOfMemory returned";
    } catch (const EndRunCalled& e) {
        EXPECT_EQ(e.status, 2);
        EXPECT_EQ(e.summary, 0);
    }
    EXPECT_EQ(Report(), "  Error: Out-Of-Memory.\nMemory Available =2147483647");
}

TEST_P(MessageTest, ShortWriteEndsTheRunWithStatus1) {
    // EXPECT_EXIT runs each block in a child process, so the exits, the ignored signal and the
    // file-size limit don't affect the test run. /dev/full can be opened but fails on writing.
    // Exit code 3 means the open failed, and 0 means the short write went unnoticed. SIGXFSZ is
    // ignored because its default action would kill the child before the failed write could be
    // handled. The error line and two separator lines together exceed the 128 bytes allowed.
    EXPECT_EXIT(
        {
            if (MESSAGE::OpenReportFile("/dev/full", 1) != 1) std::exit(3);
            MESSAGE::Message(MSG_REPORT, 3);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "");
    // Under -silent a report cut short (here by a file-size limit) says on
    // stderr the first error it held, which nothing else shows, then why.
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_IGN);
            if (MESSAGE::OpenReportFile(report_.c_str(), 1) != 1) std::exit(3);
            MESSAGE::SetConsoleEcho(0);
            MESSAGE::Message(MSG_ERROR, 4);
            struct rlimit limit;
            limit.rlim_cur = limit.rlim_max = 128;  // room for stderr's lines (a file here)
            setrlimit(RLIMIT_FSIZE, &limit);
            MESSAGE::Message(MSG_REPORT, 3);
            MESSAGE::Message(MSG_REPORT, 3);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "^  Error: PLA data array not found\\.\n  Error : Not enough disk space\\.\n");
}

TEST_P(MessageTest, DefaultEndRunWritesTheSummaryAndExits) {
    // The throwing handler from SetUp has to go, since this test needs the real exit. In EndRun(5,
    // 1) the 5 becomes the exit status and the 1 asks for the summary.
    SetEndRun(nullptr);
    EXPECT_EXIT(
        {
            MESSAGE::OpenReportFile(report_.c_str(), 1);
            MESSAGE::Message(MSG_WARNING, 0, "K");
            EndRun(5, 1);
        },
        ::testing::ExitedWithCode(5), "");
    // The child wrote to the same path, so the parent can read the finished report once the child
    // has ended.
    EXPECT_EQ(Read_file(report_),
              "  Warning: Unrecognized Global Data Keyword = K.\n"
              "\n\nSummary:\n                 Error Count = 0      Warning Count = 1\n");
}

TEST_P(MessageTest, TimeAndDateForms) {
    // Only the length and the separators are checked, as the values change from run to run.
    std::string time = MESSAGE::GetTime();
    std::string date = MESSAGE::GetDate();
    ASSERT_EQ(time.size(), 8u);
    EXPECT_EQ(time[2], ':');
    EXPECT_EQ(time[5], ':');
    ASSERT_EQ(date.size(), 8u);
    EXPECT_EQ(date[2], '/');
    EXPECT_EQ(date[5], '/');
}

// Each TEST_P runs once per program. PlaProgramName supplies the test name suffix, which
// googletest requires to be unique.
INSTANTIATE_TEST_SUITE_P(BothPrograms, MessageTest, ::testing::Values(PlaProgram::eqtune, PlaProgram::devplace),
                         PlaProgramName);

}  // namespace
