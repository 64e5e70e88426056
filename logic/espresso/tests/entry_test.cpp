// The minimizer's entry: options, subcommand table, statuses, the failure
// exit, the option scanner and the stream adapters.
#include <cstdlib>
#include <regex>
#include <sstream>

#include "logic/espresso/options.h"
#include "logic/espresso/settings.h"
#include "logic/espresso/streams.h"
#include "run_fixture.h"

namespace {

// Runs the minimizer through its entry with option words and a PLA text, then compares the exit
// status, the solution stream, standard output and standard error. Settings are read from the
// global esp_settings after a call returns, which works because the values of the last run stay
// there. The input type and the time limit also outlive a call, so tests that change them save and
// restore them. Several tests check that no minimizer block is left alive after success or
// failure. The scanner and stream helpers are called directly at the end.
const std::string SMALL = ".i 2\n.o 1\n10 1\n01 1\n.e\n";

// Each case fails while the options are read, so the PLA never yields a solution. The word after
// -o is taken as its argument even when it starts with a dash, which is why "-fd" is reported as a
// bad output type and not as an option.
TEST(EntryTest, OptionErrors) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"-Dfoo"}, "espresso: bad subcommand \"foo\"\n"},
        {{"-DSO"}, "espresso: bad subcommand \"SO\"\n"},
        {{"-o", "-fd"}, "espresso: bad output type \"-fd\"\n"},
        {{"-eslow"}, "espresso: bad espresso option \"slow\"\n"},
        {{"-r", "2"}, "espresso: bad output range \"2\"\n"},
        {{"-vnone"}, "espresso: bad debug type \"none\"\n"},
        {{"-do", "nothing", "x"}, "espresso: bad keyword \"nothing\" following -do\n"},
        {{"-out", "q", "x"}, "espresso: bad keyword \"q\" following -out\n"},
        {{"-Decho", "a", "b"}, "espresso: trailing arguments on command line\n"},
    };
    for (auto& c : cases) {
        Run_result r = run_minimizer(c.args, SMALL);
        EXPECT_EQ(r.status, 1) << c.args[0];
        EXPECT_EQ(r.stderr_text, c.err) << c.args[0];
        EXPECT_EQ(r.out, "");
    }
}

TEST(EntryTest, UnknownOptionPrintsUsage) {
    Run_result r = run_minimizer({"-q"}, SMALL);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.stderr_text, "espresso: unknown option q\n");
    EXPECT_NE(r.stdout_text.find("\n\nSYNOPSIS: espresso [options] [file]\n\n  -d        Enable debugging\n"),
              std::string::npos);
    EXPECT_NE(r.stdout_text.find("  -D[cmd]   Execute subcommand 'cmd':\n                ESPRESSO, many, exact,"),
              std::string::npos);
    EXPECT_NE(r.stdout_text.find("                so_both: 0=minimize, 1=exact\n"), std::string::npos);
    // The subcommand list wraps before column 76.
    std::istringstream lines(r.stdout_text);
    // The limit holds for the whole usage text, not only the subcommand list: a line may have at
    // most 76 characters.
    for (std::string line; std::getline(lines, line);) EXPECT_LT(line.size(), 77u) << line;
}

TEST(EntryTest, OptionsReachTheSettings) {
    Run_result r = run_minimizer({"-Decho", "-o", "fd", "-r", "2-5", "-S3", "-efast", "-x"}, SMALL);
    EXPECT_EQ(r.status, 0);
    // 3 is the code that fd sets, as 5 further down is the code for fr and 1 the default when no
    // -o is given.
    EXPECT_EQ(esp_settings.output_type, 3);
    EXPECT_EQ(esp_settings.first, 2);
    EXPECT_EQ(esp_settings.last, 5);
    EXPECT_EQ(esp_settings.strategy, 3);
    EXPECT_EQ(esp_settings.single_expand_flag, 1);
    EXPECT_EQ(r.out, "");  // -x suppresses the solution
    r = run_minimizer({"-d", "-Decho", "-x"}, SMALL);
    EXPECT_EQ(esp_settings.debug, 10614);
    // -d alone switches on trace and summary as well, and the trace begins by repeating the
    // command line.
    EXPECT_EQ(esp_settings.trace, 1);
    EXPECT_EQ(esp_settings.summary, 1);
    EXPECT_NE(r.stdout_text.find("# espresso -d -Decho -x\n"), std::string::npos);
    // Backward-compatible words; the next call starts from fresh settings.
    r = run_minimizer({"-do", "echo", "-out", "fr", "-fast"}, SMALL);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(esp_settings.output_type, 5);
    EXPECT_EQ(esp_settings.single_expand_flag, 1);
    // The run before set the single-expand flag to 1 and the output type to 5; both must be back
    // at their defaults here.
    r = run_minimizer({"-Dso_both", "-x"}, SMALL);
    EXPECT_EQ(esp_settings.single_expand_flag, 0);
    EXPECT_EQ(esp_settings.output_type, 1);
    // The input type persists between calls; -fr reads an OFF-set.
    int saved = esp_settings.input_type;
    // With -fr the row "1 1" goes to the ON-set and "0 0" to the OFF-set, so -o r writes just the
    // second row. This output carries a .type line and closes with .end, where plain f output
    // closes with .e.
    r = run_minimizer({"-Decho", "-fr", "-o", "r"}, ".i 1\n.o 1\n1 1\n0 0\n");
    EXPECT_EQ(r.out, ".type r\n.i 1\n.o 1\n.p 1\n0 0\n.end\n");
    EXPECT_EQ(esp_settings.input_type, 5);
    // No type option is given here, yet the code 5 from the previous call must still be in force.
    run_minimizer({"-Decho", "-x"}, SMALL);
    EXPECT_EQ(esp_settings.input_type, 5);
    // Without this, later tests in the same process would read their PLAs as type fr.
    esp_settings.input_type = saved;
}

TEST(EntryTest, TautologySubcommand) {
    struct Case {
        std::string pla;
        bool taut;
    } cases[] = {
        {".i 1\n.o 1\n0 1\n1 1\n", true},
        {".i 1\n.o 1\n0 1\n", false},
        {".i 3\n.o 1\n1-- 1\n01- 1\n00- 1\n", true},
        {".i 3\n.o 1\n1-- 1\n01- 1\n001 1\n", false},
        {".i 2\n.o 2\n-- 10\n0- 01\n1- 01\n", true},
        {".i 2\n.o 2\n-- 10\n0- 01\n", false},
        {".i 4\n.o 1\n0--- 1\n1-0- 1\n1-1- 1\n", true},
    };
    // A cover of several outputs is a tautology only if each output is covered for all inputs. In
    // the fifth case output 0 has the row "--" and output 1 has 0- and 1-; the sixth leaves out 1-
    // for output 1 and fails. In the fourth case the minterm 000 is uncovered. The verdict goes to
    // standard output, and the solution stream stays empty.
    for (auto& c : cases) {
        Run_result r = run_minimizer({"-Dtaut"}, c.pla);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.stdout_text, c.taut ? "ON-set is a tautology\n" : "ON-set is not a tautology\n") << c.pla;
        EXPECT_EQ(r.out, "");
    }
}

TEST(EntryTest, OwnSubcommandsRun) {
    // 10 lies inside 1-, and the second 1- repeats the first, so one row is left.
    Run_result r = run_minimizer({"-Dcontain"}, ".i 2\n.o 1\n1- 1\n10 1\n1- 1\n");
    EXPECT_EQ(r.out, ".i 2\n.o 1\n.p 1\n1- 1\n.e\n");
    r = run_minimizer({"-Dd1merge"}, ".i 2\n.o 1\n01 1\n11 1\n");
    EXPECT_EQ(r.out, ".i 2\n.o 1\n.p 1\n-1 1\n.e\n");
    r = run_minimizer({"-Dsimplify"}, ".i 2\n.o 1\n01 1\n11 1\n00 1\n");
    EXPECT_EQ(r.status, 0);
    // Only the length is bounded, by that of the two-row cover -1 and 0-, so the order of the rows
    // and an equally short cover do not matter.
    EXPECT_LE(r.out.size(), std::string(".i 2\n.o 1\n.p 2\n-1 1\n0- 1\n.e\n").size());
    // Input 0 appears in neither the ON-set nor the OFF-set, so it becomes the don't-care set,
    // whose complement is the row for input 1.
    r = run_minimizer({"-Dseparate", "-o", "f"}, ".type fr\n.i 1\n.o 1\n1 1\n");
    EXPECT_EQ(r.out, ".i 1\n.o 1\n.p 1\n1 1\n.e\n");  // the complement of the computed don't-cares
    // Both PLAs arrive in one stream; the .e of the first marks where the second begins.
    r = run_minimizer({"-Dunion"}, ".i 1\n.o 1\n1 1\n.e\n.i 1\n.o 1\n0 1\n.e\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.stderr_text, "extra .i ignored\nextra .o ignored\n");  // the second PLA shares the first's layout
    EXPECT_NE(r.out.find(".p 2\n"), std::string::npos);
}

// The subcommands that read two PLAs read the second in the first one's
// layout: a second PLA that declares another layout, or would change it,
// ends the call with a message instead of a wrong result.
TEST(EntryTest, SecondPlaKeepsTheFirstLayout) {
    // The first PLA has two binary inputs and one output part. The -Dsharp case declares variables
    // of the same sizes, 2, 2 and 1, but only one of them as binary, and that already counts as a
    // different layout. In the accepted case, .mv 3 2 1 says the same as .i 2 with .o 1: three
    // variables, two of them binary, the last with one part.
    const std::string first = ".i 2\n.o 1\n.ilb a b\n.ob f\n1- 1\n.e\n";
    const std::string differs = "espresso: the second PLA's layout differs from the first PLA's\n";
    struct Case {
        const char* subcommand;
        std::string second;
        int status;
        std::string err;
    } cases[] = {
        {"-Dunion", ".i 3\n.o 1\n111 1\n.e\n", 1, differs},
        {"-Dintersect", ".i 2\n.o 2\n11 11\n.e\n", 1, "extra .i ignored\n" + differs},
        {"-Dsharp", ".mv 3 1 2 1\n1 10 1\n.e\n", 1, differs},
        {"-Ddsharp", ".mv 3 2 -1\n11 1\n.e\n", 1, differs},
        {"-Dxor", ".i 2\n.o 1\n.symbolic-output f ; s ;\n11 1\n.e\n", 1,
         "extra .i ignored\nextra .o ignored\n"
         "espresso: the second PLA cannot change the first PLA's layout (.symbolic-output)\n"},
        {"-Dunion", ".i 2\n.o 1\n.ilb a b\n.pair 1 (a b)\n11 1\n.e\n", 1,
         "extra .i ignored\nextra .o ignored\nespresso: the second PLA cannot change the first PLA's layout (.pair)\n"},
        {"-Dunion", ".symbolic a ; x y ;\n11 1\n.e\n", 1,
         "espresso: the second PLA cannot change the first PLA's layout (.symbolic)\n"},
        {"-Dunion", ".kiss\n11 1\n.e\n", 1, "espresso: the second PLA cannot change the first PLA's layout (.kiss)\n"},
        // The same layout, declared either way, is read as before.
        {"-Dunion", ".mv 3 2 1\n01 1\n.e\n", 0, "extra .mv ignored\n"},
        {"-Dunion", "01 1\n.e\n", 0, ""},
    };
    for (auto& c : cases) {
        Run_result r = run_minimizer({c.subcommand}, first + c.second);
        EXPECT_EQ(r.status, c.status) << c.subcommand << " " << c.second;
        EXPECT_EQ(r.stderr_text, c.err) << c.subcommand << " " << c.second;
        if (c.status == 0) {
            // One cube comes from each PLA, and neither 1- nor 01 contains the other, so both are
            // written.
            EXPECT_NE(r.out.find(".p 2\n"), std::string::npos) << c.second;
        } else {
            EXPECT_EQ(r.out, "") << c.second;
        }
        EXPECT_EQ(minimizer_live_blocks(), 0u);
    }
    // A kiss-mode PLA merges its layout for its own rows; no second one follows it.
    const std::string kiss = ".mv 5 2 -3 -3 1\n.kiss\n10 s0 s1 1\n01 s1 s2 0\n.e\n";
    // The two PLAs are identical, so the refusal comes from the kiss mode itself and not from a
    // difference in layout.
    Run_result r = run_minimizer({"-Dunion"}, kiss + kiss);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.stderr_text, "espresso: the second PLA cannot be read in kiss mode\n");
}

// Pairing on a PLA without outputs (".o 0", or a last variable of no parts):
// the result is written without an output line.
TEST(EntryTest, PairingWithoutOutputs) {
    for (const char* sub : {"-Dpair", "-Dpairall"}) {
        // Both texts describe two binary inputs and nothing to drive: the first by a zero output
        // count, the second by a third variable of size 0.
        for (const std::string pla : {".i 2\n.o 0\n10 \n01 \n.e\n", ".mv 3 2 0\n10\n01\n.e\n"}) {
            Run_result r = run_minimizer({sub}, pla);
            EXPECT_EQ(r.status, 0) << sub << " " << pla;
            EXPECT_EQ(r.out.find(".ob"), std::string::npos) << sub << " " << r.out;
            // The two inputs become one variable of four parts, each labelled with a sum of one
            // literal from v0 and one from v1.
            EXPECT_NE(r.out.find(".label var=0 v0+v1 v0+v1.bar v0.bar+v1 v0.bar+v1.bar\n"), std::string::npos)
                << sub << " " << r.out;
            EXPECT_EQ(minimizer_live_blocks(), 0u);
        }
    }
}

// The trace with its run times masked: two runs of one PLA take different
// times on a loaded machine.
static std::string Untimed(const std::string& trace) {
    // regex_replace changes all matches, so a trace with several timed steps is masked throughout.
    return std::regex_replace(trace, std::regex("Time was [0-9.]+ sec"), "Time was - sec");
}

TEST(EntryTest, RangesPastTheVariablesAreCut) {
    const std::string pla = ".i 3\n.o 2\n1-0 10\n01- 11\n.e\n";
    struct {
        std::vector<std::string> wide, plain;
    } cases[] = {
        {{"-Dminterms", "-r", "0-100"}, {"-Dminterms"}},
        {{"-Dminterms", "-r", "1-100"}, {"-Dminterms", "-r", "1-3"}},
        {{"-Dopoall", "-r", "0-9"}, {"-Dopoall"}},
        {{"-Dopoall", "-r", "1-70"}, {"-Dopoall", "-r", "1-1"}},
    };
    // The two subcommands count their ranges in different units. For minterms they are variables:
    // three inputs and the output variable give 0 to 3, so 1-100 is cut to 1-3. For opoall they
    // are outputs: two of them give 0 to 1, so 1-70 is cut to 1-1.
    for (auto& c : cases) {
        Run_result wide = run_minimizer(c.wide, pla), plain = run_minimizer(c.plain, pla);
        EXPECT_EQ(wide.status, 0) << c.wide[0] << " " << c.wide[2];
        EXPECT_EQ(wide.out, plain.out) << c.wide[0] << " " << c.wide[2];
        EXPECT_EQ(Untimed(wide.stdout_text), Untimed(plain.stdout_text)) << c.wide[0] << " " << c.wide[2];
        EXPECT_EQ(minimizer_live_blocks(), 0u);
    }
    // An empty output range keeps the PLA's phase.
    Run_result r = run_minimizer({"-Dopoall", "-r", "3-1"}, pla);
    EXPECT_EQ(r.status, 0);
    // The first number is above the last, so no output is selected and both keep phase 1.
    EXPECT_NE(r.out.find("#.phase 11\n"), std::string::npos);
}

TEST(EntryTest, PhaseAssignmentNeedsAnOutput) {
    for (const char* sub : {"-Dopo", "-Dopoall"}) {
        Run_result r = run_minimizer({sub}, ".i 1\n.o 0\n1 \n.e\n");
        EXPECT_EQ(r.status, 1) << sub;
        EXPECT_EQ(r.stderr_text, "espresso: output_phase_setup: must have an output\n") << sub;
        EXPECT_EQ(minimizer_live_blocks(), 0u);
    }
}

TEST(EntryTest, ContainmentGuardEndsTheCallWithStatus2) {
    std::string rows;
    // Bit v of m is the value of input v, so the 4096 rows are distinct minterms and none contains
    // another.
    for (int m = 0; m < 4096; m++) {
        for (int v = 0; v < 12; v++) rows += (m >> v) & 1 ? '1' : '0';
        rows += " 1\n";
    }
    std::string head = ".i 12\n.o 1\n";
    // A row is 12 digits, a blank, the output digit and a newline, 15 characters; cutting that
    // many leaves 4095 rows, the largest count accepted.
    size_t last_row = rows.size() - 15;
    Run_result r = run_minimizer({"-Dcontain", "-x"}, head + rows.substr(0, last_row));
    EXPECT_EQ(r.status, 0);
    r = run_minimizer({"-Dcontain", "-x"}, head + rows);
    // Status 2 with an empty standard error sets this limit apart from the usage and syntax
    // errors, which give 1 and a message.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.stderr_text, "");
    EXPECT_EQ(minimizer_live_blocks(), 0u);  // the failure exit released everything
    // The next call works normally.
    EXPECT_EQ(run_minimizer({"-Decho"}, SMALL).status, 0);
}

TEST(EntryTest, FailureExitReleasesEverything) {
    // The bad .phase line comes after a row has been read, so there is storage to release when the
    // call fails.
    Run_result r = run_minimizer({"-Decho"}, ".i 2\n.o 1\n10 1\n.phase 2\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(minimizer_live_blocks(), 0u);
    // Variable 1 has room for two symbolic values, which a and b take up; c is one too many.
    r = run_minimizer({"-Decho"}, ".mv 3 1 -2 1\n1 a 1\n0 b 1\n1 c 1\n");
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.stderr_text, "declared size of variable 1 (counting from variable 0) is too small\n");
    EXPECT_EQ(minimizer_live_blocks(), 0u);
}

TEST(EntryTest, TimeLimitFromEnvironmentIsReadOnce) {
    Time_limit_state saved = time_limit_state;
    // A start of 0 marks the clock as not yet started, and only then is the environment looked at.
    // "abc" is not a number, so the limit set here must survive the call.
    time_limit_state.start_ms = 0;
    time_limit_state.limit_ms = 120000;
    setenv("ESPTIMEOUT", "abc", 1);
    run_minimizer({"-Decho", "-x"}, SMALL);
    EXPECT_EQ(time_limit_state.limit_ms, 120000);
    // The previous call started the clock, so it is set back to have the variable read again; 5
    // seconds become 5000 ms.
    time_limit_state.start_ms = 0;
    setenv("ESPTIMEOUT", "5", 1);
    run_minimizer({"-Decho", "-x"}, SMALL);
    EXPECT_EQ(time_limit_state.limit_ms, 5000);
    // The clock is left running this time, so the new value is ignored and the limit stays at
    // 5000.
    setenv("ESPTIMEOUT", "7", 1);
    run_minimizer({"-Decho", "-x"}, SMALL);
    EXPECT_EQ(time_limit_state.limit_ms, 5000);
    unsetenv("ESPTIMEOUT");
    time_limit_state = saved;
}

// The old word options are taken out of the argument vector while it is parsed, as
// take_word_option does below, so the entry must work on its own copy for the caller's pointers to
// stay in place.
TEST(EntryTest, CallerArgumentVectorIsKept) {
    std::string a0 = "espresso", a1 = "-do", a2 = "echo", a3 = "-x";
    char* argv[] = {&a0[0], &a1[0], &a2[0], &a3[0], nullptr};
    std::istringstream in(SMALL);
    std::ostringstream out;
    EXPECT_EQ(Espresso_main(4, argv, in, out), 0);
    EXPECT_STREQ(argv[1], "-do");
    EXPECT_STREQ(argv[3], "-x");
}

TEST(ScannerTest, GetoptCases) {
    auto scan = [](std::vector<std::string> words) {
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(&w[0]);
        // The scanner keeps its position in a global, so each scan must start from a fresh one.
        esp_getopt = Option_scanner();
        std::string got;
        int c;
        testing::internal::CaptureStderr();
        while ((c = Espresso_getopt(int(argv.size()), argv.data(), "D:S:de:o:r:stv:x")) != -1) {
            got += char(c);
            // An option that takes no argument, or lacks its required one, leaves optarg null and
            // is recorded without an equals sign.
            if (esp_getopt.optarg) got += std::string("=") + esp_getopt.optarg;
            got += ' ';
        }
        std::string err = testing::internal::GetCapturedStderr();
        return got + "|" + std::to_string(esp_getopt.index) + "|" + err;
    };
    // The number between the bars is the index of the first word not consumed. "-D so" uses two
    // words and ends at 3, "--" is skipped and ends at 2, but a lone "-" stops the scan without
    // being consumed and ends at 1.
    EXPECT_EQ(scan({"e", "-Dso"}), "D=so |2|");
    EXPECT_EQ(scan({"e", "-D", "so", "f"}), "D=so |3|");
    EXPECT_EQ(scan({"e", "-st"}), "s t |2|");
    EXPECT_EQ(scan({"e", "--", "-s"}), "|2|");
    EXPECT_EQ(scan({"e", "-", "-s"}), "|1|");
    EXPECT_EQ(scan({"e", "-q"}), "? |2|e: unknown option q\n");
    EXPECT_EQ(scan({"e", "-D"}), "D |2|");
    std::vector<std::string> words = {"prog", "-f", "x", "-f"};
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    int argc = 4;
    std::string p = "prog";
    // Word 0 is the program name and is not searched, so this finds nothing although the text
    // matches.
    EXPECT_EQ(take_word_option(&argc, argv.data(), "prog"), 0);
    // Only the first -f is removed: the later words move down by one, argc drops from 4 to 3, and
    // the second -f stays.
    EXPECT_EQ(take_word_option(&argc, argv.data(), "-f"), 1);
    EXPECT_EQ(argc, 3);
    EXPECT_STREQ(argv[1], "x");
}

TEST(ScannerTest, WordsAndStreams) {
    std::istringstream in("  alpha\tbeta\nverylongword");
    // Six bytes hold five characters and the terminator. The rest of a longer word is thrown away,
    // so the read after "veryl" finds the end of input, shown as a first byte of 0xFF.
    char buf[6];
    EXPECT_STREQ(read_word(in, buf, sizeof buf), "alpha");
    EXPECT_STREQ(read_word(in, buf, sizeof buf), "beta");
    EXPECT_STREQ(read_word(in, buf, sizeof buf), "veryl");  // cut to fit
    EXPECT_EQ((unsigned char)read_word(in, buf, sizeof buf)[0], 0xFF);

    EXPECT_STREQ(Time_text(1234), "1.23 sec");
    EXPECT_STREQ(Time_text(0), "0.00 sec");
    // The clock counts whole seconds in milliseconds, past the 32-bit range.
    EXPECT_GT(Clock_ms(), int64_t(1) << 32);
    EXPECT_EQ(Clock_ms() % 1000, 0);
    std::istringstream num("12"), letter("x");
    int v = 0;
    // The result is the number of values converted: 1 for "12", 0 for a letter.
    EXPECT_EQ(Stream_read_int(num, &v), 1);
    EXPECT_EQ(v, 12);
    EXPECT_EQ(Stream_read_int(letter, &v), 0);
    std::istringstream one("a");
    EXPECT_EQ(Stream_getc(one), 'a');
    EXPECT_EQ(Stream_getc(one), -1);
    // The end has already been reported, so this also checks that a character put back after it
    // can be read again.
    Stream_ungetc('a', one);
    EXPECT_EQ(Stream_getc(one), 'a');
    std::ostringstream out;
    Stream_printf(out, "%s", std::string(300, 'x').c_str());
    // One formatted print yields at most 255 characters; longer text is cut without an error.
    EXPECT_EQ(out.str().size(), 255u);
}

}  // namespace
