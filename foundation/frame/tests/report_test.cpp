// Reports: prefixes, codes, counts and limits, notes, fatal messages, the
// report file and the progress line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "foundation/frame/report.h"
#include "foundation/frame/text_msg.h"
#include "tests/support/test_support.h"

// Checks reporting by comparing exact text in two places: captured standard output, and
// report_case.rpt, read back once the report file is closed. Counts, limits, program name and
// source name are globals shared by the tests, so the fixture sets them before each one. Calls
// that end the process run in death-test children, and the parent then examines what it can still
// see. The messages declared here are registered during static construction and carry the same
// texts as the formats passed at the calls.
static Text_msg E302_msg("E302", "Signal '%s' is not declared");
static Text_msg W1400_msg("W1400", "Unused port '%s'");
static Text_msg N700_msg("N700", "Merged %d nodes");
static Text_msg E22_msg("E22", "Memory allocation:  %s");

namespace {

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Counts and limits outlive a test, so one that changes a limit or raises a count relies
        // on this reset for the next.
        Error_count = Warning_count = 0;
        Error_limit = 10;
        Warning_limit = 100;
        Progress_on = 1;
        Set_program_name("vhsyn");
        Set_source_name("top.vhd");
        // The directory and extension of the source name don't reach the report's name: the tests
        // read it back as plain report_case.rpt.
        Report_file_open("/some/dir/report_case.vhd", Report_new_file, 1);
    }
    void TearDown() override {
        // After a test that called report() this closes the file a second time, so closing must be
        // harmless when no report is open.
        Report_file_close();
        Clear_progress();
        Set_source_name(nullptr);
        Set_program_name(nullptr);
    }
    // The report takes its place when it is closed (or the run ends).
    std::string report() {
        Report_file_close();
        return Read_file("report_case.rpt");
    }
};

// Runs in a death-test child: route the console to stderr so that the
// expected text can be matched there.
void console_to_stderr() { std::cout.rdbuf(std::cerr.rdbuf()); }

}  // namespace

TEST_F(ReportTest, CountedErrorCarriesPositionAndCode) {
    testing::internal::CaptureStdout();
    Error_at(12, 5, E302_msg, "Signal '%s' is not declared", "clk");
    std::string out = testing::internal::GetCapturedStdout();
    // With a source name and a nonzero line, the position takes the place of the program name, so
    // "vhsyn:" must not appear.
    const std::string line = "top.vhd (line 12, col 5):  (E302) Signal 'clk' is not declared\n";
    EXPECT_EQ(out, line);
    EXPECT_EQ(report(), line);
    EXPECT_EQ(Error_count, 1);
}

TEST_F(ReportTest, PrefixesWithoutPosition) {
    struct Case {
        const char *program, *source;
        int line;
        const char* expected;
    } cases[] = {
        {"vhsyn", "top.vhd", 0, "vhsyn:  top.vhd:  (E302) Signal 'a' is not declared\n"},
        {"vhsyn", nullptr, 7, "vhsyn:  (E302) Signal 'a' is not declared\n"},
        {nullptr, nullptr, 7, "(E302) Signal 'a' is not declared\n"},
    };
    for (const Case& c : cases) {
        // Both names are set for each row, null included, since the names of the row before would
        // otherwise stay in force.
        Set_program_name(c.program);
        Set_source_name(c.source);
        testing::internal::CaptureStdout();
        Error_at(c.line, 3, E302_msg, "Signal '%s' is not declared", "a");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected);
    }
}

TEST_F(ReportTest, WarningsAndNotes) {
    // A null code leaves the message unregistered, and its reports show no code in parentheses.
    Text_msg uncoded(nullptr);
    testing::internal::CaptureStdout();
    Warning_at(3, 1, W1400_msg, "Unused port '%s'", "q");
    Warning(uncoded, "plain %d", 4);
    Note_at(4, 2, N700_msg, "Merged %d nodes", 6);
    Note(uncoded, "just noted");
    std::string out = testing::internal::GetCapturedStdout();
    // The two notes are missing here: they go to the report file only, where they follow the
    // warnings in call order.
    EXPECT_EQ(out,
              "top.vhd (line 3, col 1):  Warning: (W1400) Unused port 'q'\n"
              "vhsyn:  top.vhd:  Warning: plain 4\n");
    EXPECT_EQ(report(), out +
                            "top.vhd (line 4, col 2):  Note: (N700) Merged 6 nodes\n"
                            "vhsyn:  top.vhd:  Note: just noted\n");
    EXPECT_EQ(Warning_count, 2);
    EXPECT_EQ(Error_count, 0);
}

// Ten errors are within the limit of 10. The eleventh is still printed in full, and only then does
// the fatal E46 follow, at the same position, and end the run with status 255.
TEST_F(ReportTest, EleventhErrorEndsTheRun) {
    EXPECT_EXIT(
        {
            console_to_stderr();
            for (int i = 1; i <= 11; i++) Error_at(i, 1, E302_msg, "Signal '%s' is not declared", "x");
        },
        ::testing::ExitedWithCode(255),
        "top.vhd \\(line 10, col 1\\):  \\(E302\\)[^\n]*\n"
        "top.vhd \\(line 11, col 1\\):  \\(E302\\)[^\n]*\n"
        "top.vhd \\(line 11, col 1\\):  Abort:  \\(E46\\) Error limit \\(10\\) exceeded\n");
    // The child closed its report file after the fatal message.
    std::string r = report();
    EXPECT_NE(r.find("top.vhd (line 11, col 1):  Abort:  (E46) Error limit (10) exceeded\n"), std::string::npos);
}

TEST_F(ReportTest, WarningLimitAndNoLimit) {
    // The third of the three warnings exceeds this limit. They are counted in the child process,
    // so the parent's count is still 0 when its own loop starts and ends at exactly 150.
    Warning_limit = 2;
    EXPECT_EXIT(
        {
            console_to_stderr();
            for (int i = 0; i < 3; i++) Warning(W1400_msg, "Unused port '%s'", "p");
        },
        ::testing::ExitedWithCode(255), "Abort:  \\(E48\\) Warning limit \\(2\\) exceeded");
    // A limit of 0 means no limit.
    Warning_limit = 0;
    Error_limit = 0;
    testing::internal::CaptureStdout();
    // 150 rounds pass both limits set by the fixture, 100 warnings and 10 errors, so either one
    // left in force would end the test program here.
    for (int i = 0; i < 150; i++) {
        Warning(W1400_msg, "Unused port '%s'", "p");
        Error_at(0, 0, E302_msg, "Signal '%s' is not declared", "s");
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Warning_count, 150);
    EXPECT_EQ(Error_count, 150);
}

TEST_F(ReportTest, FatalMessage) {
    // Without a source name the prefix is the program name alone.
    Set_source_name(nullptr);
    EXPECT_EXIT(
        {
            console_to_stderr();
            Fatal(E22_msg, "Memory allocation:  %s", "out of memory");
        },
        ::testing::ExitedWithCode(255), "^vhsyn:  Abort:  \\(E22\\) Memory allocation:  out of memory\n$");
    // The parent itself reported nothing, so this line can only come from the child's fatal call.
    EXPECT_EQ(report(), "vhsyn:  Abort:  (E22) Memory allocation:  out of memory\n");
}

// This abort has a layout of its own: a leading newline, one blank after the source name, and
// neither program name nor code.
TEST_F(ReportTest, OutOfMemoryAbort) {
    EXPECT_EXIT(
        {
            console_to_stderr();
            Abort_out_of_memory();
        },
        ::testing::ExitedWithCode(255), "^\ntop.vhd: Abort:  Out of memory.\n$");
}

TEST_F(ReportTest, ReportFileNewOrAppend) {
    Error_at(1, 1, E302_msg, "Signal '%s' is not declared", "old");
    Report_file_close();
    // A new run's report replaces the stale one, once it is closed: until
    // then the older report stays whole.
    Report_file_open("report_case", Report_new_file, 1);
    Error_at(1, 1, E302_msg, "Signal '%s' is not declared", "new");
    EXPECT_EQ(Read_file("report_case.rpt"), "top.vhd (line 1, col 1):  (E302) Signal 'old' is not declared\n");
    EXPECT_EQ(report(), "top.vhd (line 1, col 1):  (E302) Signal 'new' is not declared\n");
    // Another extension still leads to report_case.rpt, and append mode keeps the line already
    // there.
    Report_file_open("report_case.x", Report_append, 1);
    Error_at(2, 1, E302_msg, "Signal '%s' is not declared", "more");
    EXPECT_EQ(report(),
              "top.vhd (line 1, col 1):  (E302) Signal 'new' is not declared\n"
              "top.vhd (line 2, col 1):  (E302) Signal 'more' is not declared\n");
}

TEST_F(ReportTest, ReportFileThatCannotBeOpened) {
    Report_file_close();
    // A directory of this name can't be written as a regular file, whatever permissions the user
    // has.
    mkdir("blocked.rpt", 0755);
    testing::internal::CaptureStdout();
    // The last argument decides what a failed opening does: 0 gives a warning and the run goes on,
    // 1 makes the same failure fatal.
    Report_file_open("blocked.vhd", Report_new_file, 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "vhsyn:  top.vhd:  Warning: (W67) Can't open report file 'blocked.rpt'\n");
    EXPECT_EXIT(
        {
            console_to_stderr();
            Report_file_open("blocked.vhd", Report_new_file, 1);
        },
        ::testing::ExitedWithCode(255), "Abort:  \\(E1500\\) Error writing 'blocked.rpt'\\.");
    rmdir("blocked.rpt");
}

TEST_F(ReportTest, WriteErrorsByCause) {
    // EFBIG and ENFILE share the codes of the rows above them, so matching the code is enough.
    struct Case {
        int error;
        const char* expected;
    } cases[] = {
        {EACCES, "\\(E1501\\) Can't create 'f.pla'\\.  You don't have write permission\\."},
        {ENOSPC, "\\(E1502\\) Can't write 'f.pla'\\.  Out of disk space\\."},
        {EFBIG, "\\(E1502\\)"},
        {EMFILE, "\\(E1503\\) Can't create 'f.pla'\\.  Too many open files\\."},
        {ENFILE, "\\(E1503\\)"},
        {EBUSY, "\\(E1504\\) Can't write 'f.pla'\\.  Device is busy\\."},
        {EROFS, "\\(E1505\\) Can't create 'f.pla'\\.  Read-only file system\\."},
        {EWOULDBLOCK, "\\(E1506\\) Can't replace 'f.pla'\\.  Another run is replacing it\\."},
        {EIO, "\\(E1500\\) Error writing 'f.pla'\\."},
    };
    // errno is set in the child directly before the call, after the console is routed, so that no
    // other call can change it in between.
    for (const Case& c : cases)
        EXPECT_EXIT(
            {
                console_to_stderr();
                errno = c.error;
                Report_write_error("f.pla");
            },
            ::testing::ExitedWithCode(255), c.expected)
            << c.error;
}

TEST_F(ReportTest, ProgressLine) {
    testing::internal::CaptureStdout();
    Show_progress("%s", std::string(100, 'x').c_str());
    Show_progress("short");
    Error_at(1, 1, E302_msg, "Signal '%s' is not declared", "p");
    std::string out = testing::internal::GetCapturedStdout();
    // The prefix "vhsyn: " takes 7 columns, so 72 of the 100 characters fit in a line of 79.
    std::string first = "vhsyn: " + std::string(72, 'x') + "\r";
    // "vhsyn: short" has 12 characters; the 67 blanks after it wipe what the longer line left on
    // the screen.
    std::string second = "vhsyn: short" + std::string(79 - 12, ' ') + "\r";
    // Before the error is printed, only the 12 columns of the last progress text are blanked.
    std::string cleared = std::string(12, ' ') + "\r";
    EXPECT_EQ(out, first + second + cleared + "top.vhd (line 1, col 1):  (E302) Signal 'p' is not declared\n");
    // Progress off: nothing.
    Progress_on = 0;
    testing::internal::CaptureStdout();
    Show_progress("hidden");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Progress lines end in a carriage return, so finding none shows that they stayed out of the
    // report file.
    EXPECT_EQ(report().find('\r'), std::string::npos);
}

TEST_F(ReportTest, ConsoleRouting) {
    testing::internal::CaptureStdout();
    Con_printf("%d-%s|", 42, "x");
    Con_fputs("a", stdout);
    Con_fputc('b', stdout);
    // Con_puts adds a newline, as puts does; the other calls write just what they are given.
    Con_puts("c");
    Con_fprintf(stdout, "%03d", 7);
    // Text still buffered in std::cout could miss the capture, which must hold the five pieces in
    // call order.
    std::cout.flush();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "42-x|abc\n007");
}

TEST_F(ReportTest, ComposedReports) {
    testing::internal::CaptureStdout();
    {
        // The inner block matters: the report is written when r goes out of scope.
        Report r;
        r.position_prefix(2, 9);
        r << "composed " << 3 << "\n";
    }  // never finished: written as it is, no newline added
    {
        // The argument 1 keeps this report off the console. finish() supplies the newline that the
        // text lacks.
        Report quiet(1);
        quiet.program_prefix();
        quiet << "file only";
        quiet.finish();
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "top.vhd (line 2, col 9):  composed 3\n");
    EXPECT_EQ(report(), "top.vhd (line 2, col 9):  composed 3\nvhsyn:  top.vhd:  file only\n");
    // Composing a report directly doesn't count as an error.
    EXPECT_EQ(Error_count, 0);
}

TEST_F(ReportTest, MemoryLogLine) {
    testing::internal::CaptureStdout();
    Log_level = 0;
    Log_memory("hidden %d", 1);
    Log_level = 1;
    Log_memory("after %s", "parsing");
    // The fixture doesn't reset Log_level, so it is put back here for the tests that follow.
    Log_level = 0;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "vhsyn: after parsing:  2147483647 bytes free.\n");
}
