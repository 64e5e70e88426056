// The synthesis run in the test process: the second option pass into the
// lists, the flag word and the switches; the report's header and summary;
// and the synthesis entry driven through design files with a stand-in
// synthesizer (which architecture, which device code, the decoded flag
// word, and when the outputs are written).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "design/arch.h"
#include "design/design_classes.h"
#include "design/design_unit.h"
#include "design/member_lists.h"
#include "design/node_reading.h"
#include "design/source_position.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "design/tree_node_list.h"
#include "design/vhdl_files.h"
#include "foundation/devlib/devices_dat.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/options.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_utils.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"
#include "foundation/store/vstring.h"
#include "pcsrc/driver/synthesis_entry.h"
#include "pcsrc/driver/synthesis_run.h"
#include "pcsrc/synrun/run_lists.h"
#include "pcsrc/vhsyn/to_pld.h"
#include "tests/support/msg_file_check.h"
#include "tests/support/test_support.h"

namespace {

// Copies the texts of a run list in list order, so that a whole list can be compared with one
// vector. The entries are cast to String without a check, so this fits only lists of words such as
// those Add_run_word fills; a null text comes out as "".
std::vector<std::string> Words(const Object_list& list) {
    std::vector<std::string> out;
    gslist_iterator<Object> it(list);
    while (Object* o = it.next()) out.push_back(static_cast<String*>(o)->text ? static_cast<String*>(o)->text : "");
    return out;
}

// Puts the process-wide state back to the start of a run: switches, lists and flag word, then the
// options, then both message counters. The counters need their own lines, because
// Reset_synthesis_run does not touch them and a count left by one case would show up in the next
// one's summary or exit status.
void Fresh_run() {
    Reset_synthesis_run();
    Reset_options();
    Error_count = 0;
    Warning_count = 0;
}

// ---- the second option pass ----

TEST(SecondPass, OptionsFillTheListsTheFlagWordAndTheSwitches) {
    using V = std::vector<std::string>;
    // One command line and the complete state it must leave. Whatever a case does not expect is
    // given as empty or zero and is still compared, so an option that also sets something else
    // fails its case.
    struct Case {
        std::vector<const char*> args;
        V groups;
        V commands;
        int32_t flags;
        const char* warning;  // the console text that must appear, or null for none
        int design_dump, symbol_dump, memory_report;
    } cases[] = {
        {{"-o0"}, {"NOMIN"}, {}, 0, nullptr, 0, 0, 0},
        {{"-o", "0", "-o2"}, {}, {}, 0, nullptr, 0, 0, 0},
        {{"-fbA"}, {"LAB_A "}, {}, 0, nullptr, 0, 0, 0},
        {{"-fbA1"}, {"LAB_A1"}, {}, 0, nullptr, 0, 0, 0},
        {{"-fb"}, {"LAB_"}, {}, 0, nullptr, 0, 0, 0},
        {{"-fuh"}, {}, {"DefaultOE_open_h", "DefaultOE_open"}, 0, nullptr, 0, 0, 0},
        {{"-FUL"}, {}, {"DefaultOE_open_L", "DefaultOE_open"}, 0, nullptr, 0, 0, 0},
        {{"-fuz", "-fub"}, {}, {}, 0, nullptr, 0, 0, 0},
        {{"-fux"}, {}, {}, 0, "Invalid option -fux command ignored.", 0, 0, 0},
        {{"-fu"}, {}, {}, 0, "Invalid option -fu command ignored.", 0, 0, 0},
        {{"-fq"}, {}, {}, 0, "Invalid option -fq command ignored.", 0, 0, 0},
        {{"-fd", "-Ff", "-fk", "-fl", "-fm", "-fo", "-fp", "-fs", "-ft", "-fh"},
         {"DFORCE", "FLOAT", "KEEPPOL", "FACTOR", "MCELL", "DT-OPT", "USEPOL", "SOFT", "TFORCE"},
         {"Jedec_Hex_Output"},
         0,
         nullptr,
         0,
         0,
         0},
        {{"-%MR"}, {}, {}, 0, nullptr, 0, 0, 1},
        {{"-MR"}, {}, {}, 0, nullptr, 0, 0, 0},
        {{"-%A", "-%S"}, {}, {}, 0, nullptr, 1, 1, 0},
        {{"-%Sx", "-%sim"}, {}, {}, 0, nullptr, 0, 0, 0},
        {{"-%P"}, {}, {}, 1, nullptr, 0, 0, 0},
        {{"-%P", "-g"}, {}, {}, -7, nullptr, 0, 0, 0},
        {{"-%Y", "-%T"}, {}, {}, -2, nullptr, 0, 0, 0},
        {{"-u", "-%P"}, {}, {}, -4095, nullptr, 0, 0, 0},
        {{"-%J", "-%Q", "-%R", "-G"}, {}, {}, -33 | -4 | -16 | -8, nullptr, 0, 0, 0},
        {{"-x", "plain", "-%Z"}, {}, {}, 0, nullptr, 0, 0, 0},
    };
    // Two block names show the padding rule of -fb: for "-fbA" the template "LAB_% " gets 'A' at
    // index 4 and keeps its blank, giving "LAB_A ", while "-fbA1" also overwrites index 5, giving
    // "LAB_A1". With no character after the b the text is cut to its first four characters,
    // "LAB_".
    for (const Case& c : cases) {
        Fresh_run();
        std::string label;
        for (const char* a : c.args) label += std::string(a) + " ";
        // The warning for a bad -f option goes to the console, so stdout is captured around the
        // option pass alone; the label is built before that and names the failing command line.
        testing::internal::CaptureStdout();
        for (const char* a : c.args) {
            const char* rest = nullptr;
            // The same step as the loop in Read_and_synthesize: a letter of 0 means that the
            // argument is no option for this pass, and it is skipped without a message.
            if (int letter = Option_letter(a, &rest)) Set_synthesis_option(letter, rest);
        }
        std::string console = testing::internal::GetCapturedStdout();
        EXPECT_EQ(Words(Group_all_list), c.groups) << label;
        EXPECT_EQ(Words(Command_list), c.commands) << label;
        // The flag options are ORed together, and most of them are negative masks. "-%P" gives 1,
        // and "-g" then ORs in -8, which makes -7; "-u" with "-%P" is -4096 | 1 = -4095; "-%Y"
        // with "-%T" stays -2, since -2 already holds the bits of -32. The order of the options
        // therefore does not change the word.
        EXPECT_EQ(Synthesis_flags, c.flags) << label;
        EXPECT_EQ(The_synthesis_run().design_dump, c.design_dump) << label;
        EXPECT_EQ(The_synthesis_run().symbol_table_dump, c.symbol_dump) << label;
        EXPECT_EQ(The_synthesis_run().memory_report, c.memory_report) << label;
        if (c.warning) {
            EXPECT_NE(console.find(std::string("Warning: ") + c.warning), std::string::npos) << label << console;
            EXPECT_EQ(Warning_count, 1) << label;
        } else {
            // A case without a warning must print nothing at all, so an unexpected message of any
            // wording fails here.
            EXPECT_EQ(console, "") << label;
            EXPECT_EQ(Warning_count, 0) << label;
        }
    }
    // Option -fn is tested outside the table because it sets a variable of its own and returns
    // before a word is added to either list. The zero first shows that none of the cases above has
    // set it.
    EXPECT_EQ(Opt_fn, 0);
    Set_synthesis_option('f', "n");
    EXPECT_EQ(Opt_fn, 1);
    Fresh_run();
}

// ---- the report's header and summary ----

struct In_temp_dir : testing::Test {
    // The fixture's working directory: reports and design files are written and read here by their
    // bare names.
    Temp_dir dir{"vhsyn_run"};
    std::string old_dir;
    // Moves the process into the temporary directory, since a run named "top" opens its report
    // relative to the current one. VANTREL_DIR is where Read_message_file looks for bin/vhdl.msg;
    // without it the search could fall back to a vhdl.msg in the current directory and add a
    // warning to the counts under test. A failed chdir ends this function at once, and the test
    // body is then not run.
    void SetUp() override {
        char buffer[4096];
        old_dir = getcwd(buffer, sizeof buffer) ? buffer : ".";
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        setenv("VANTREL_DIR", Stage_dir().c_str(), 1);
        Register_design_classes();
        Fresh_run();
    }
    // Closes the report and leaves the directory before the fixture's members, dir among them, are
    // destroyed. A failed return is reported without ending the function, and the message names
    // the directory that could not be entered.
    void TearDown() override {
        Fresh_run();
        Report_file_close();
        if (chdir(old_dir.c_str()) != 0) ADD_FAILURE() << old_dir;
    }
};

// Adds nothing to the base fixture; it gives the summary tests a suite name of their own.
struct Summary : In_temp_dir {};

// The summary is written by the destructor of Vhdl_init from the two global counters, so the test
// sets them by hand and runs no synthesis. The counts sit around the special value: 254 and 300
// are printed as numbers, and exactly 255 is worded as an aborted program.
TEST_F(Summary, CountsWordedAtTheEndOfTheReport) {
    struct Case {
        int errors, warnings;
        const char* tail;
    } cases[] = {
        {0, 0, "\nprog:  No errors.\n\n"},
        {0, 1, "\nprog:  No errors.  1 warning.\n\n"},
        {1, 2, "\nprog:  1 error.  2 warnings.\nOutput file not produced.\n\n"},
        {3, 1, "\nprog:  3 errors.  1 warning.\nOutput file not produced.\n\n"},
        {254, 0, "\nprog:  254 errors.\nOutput file not produced.\n\n"},
        {255, 0, "\nprog:  Program aborted.\nOutput file not produced.\n\n"},
        {300, 0, "\nprog:  300 errors.\nOutput file not produced.\n\n"},
    };
    for (const Case& c : cases) {
        Fresh_run();
        // Writable arrays, because the run takes a char** as main does; the closing null is not
        // part of the count of 3 passed below. The constructor prints its title on the console
        // only while Quiet_level is below 2, hence -q2.
        char program[] = "prog", input[] = "top", quiet[] = "-q2";
        char* argv[] = {program, input, quiet, nullptr};
        {
            // The counters are set after the constructor, so that anything it counted itself is
            // overwritten. The end of this block runs the destructor, which writes the summary and
            // closes the file; the report can be read only after that.
            Vhdl_init run(Run_E302.resolve(RUN_E302_TEXT), 3, argv);
            Error_count = c.errors;
            Warning_count = c.warnings;
        }
        std::string report = Read_file(dir.file("top.rpt"));
        // Must stop the test when it fails: the sizes are unsigned, so the subtraction below would
        // wrap for a report shorter than the tail and substr would throw.
        ASSERT_GE(report.size(), std::string(c.tail).size());
        EXPECT_EQ(report.substr(report.size() - std::string(c.tail).size()), c.tail) << c.errors;
        // The header: an empty line, the title line, the date, an empty line.
        EXPECT_EQ(report.compare(0, 46, "\nprog V4 IR x66a:  Synthesis and optimization\n"), 0) << report;
        std::istringstream lines(report);
        std::string line;
        for (int i = 0; i < 3; ++i) std::getline(lines, line);
        // The third line is the date in the form "%a %b %e %H:%M:%S %Y". Its width is fixed
        // because %e pads the day to two places: 3+1+3+1+2+1+8+1+4 = 24.
        EXPECT_EQ(line.size(), 24u) << line;
        std::getline(lines, line);
        EXPECT_EQ(line, "");
    }
}

// ---- the synthesis entry with a stand-in synthesizer ----

struct Seen {
    std::vector<std::string> events;
} Stand_in_seen;
// How many errors the next translate() is to count; 0 makes a clean run.
int Stand_in_errors = 0;
std::string Stand_in_file_directory;  // where FILE objects open files during translate

// Takes the place of a real synthesizer and logs what the entry does with it, without producing
// any output. The tests compare the whole log, so a missing call, an extra one or a changed order
// fails.
class Stand_in : public To_pld {
public:
    Stand_in(Design_unit* unit, Arch* arch, int code, int option) : To_pld(unit, arch, "stand-in") {
        Stand_in_seen.events.push_back("new " + std::string(arch->name()) + " code " + std::to_string(code) +
                                       " option " + std::to_string(option));
    }
    // The entry holds the synthesizer in a unique_ptr, so this is the last event of a run, whether
    // or not write() was called.
    ~Stand_in() override { Stand_in_seen.events.push_back("deleted"); }
    void translate() override {
        Stand_in_seen.events.push_back("translate");
        // Read here and not after the run, to show that the directory is already set when
        // translation starts, which is when a design's FILE objects may open their files.
        Stand_in_file_directory = Vhdl_file_directory();
        // Adds to the count as errors met in a design would. The entry looks at Error_count right
        // after translate() returns, so this decides whether write() follows.
        Error_count += Stand_in_errors;
    }
    void write(int listing) override { Stand_in_seen.events.push_back("write " + std::to_string(listing)); }
};

// Has the signature of Synthesizer_maker. The returned object belongs to the entry, which deletes
// it.
To_pld* Make_stand_in(Design_unit* unit, Arch* arch, int code, int option) {
    return new Stand_in(unit, arch, code, option);
}

struct Entry : In_temp_dir {
    void SetUp() override {
        In_temp_dir::SetUp();
        Set_synthesizer_maker(Make_stand_in);
        Stand_in_seen.events.clear();
        Stand_in_errors = 0;
        // The entry tests only whether the variable exists, so one inherited from the caller's
        // environment, even an empty one, would make runs with errors write their output.
        unsetenv("VANTREL_DEBUG");
    }
    void TearDown() override {
        Set_synthesizer_maker(nullptr);
        unsetenv("VANTREL_DEBUG");
        In_temp_dir::TearDown();
    }
    // A design file of entities (name, number of architectures) whose
    // architectures are the unit's device-level ones, as an analyser
    // writes them.
    std::string design_file(const char* stem, std::vector<std::pair<const char*, int>> entities) {
        Symbol_table* t = new Symbol_table;
        Design_unit* unit = new Design_unit(t, Safe_strdup(stem));
        // Numbers the architectures across all entities of the file, not per entity: {"k888", 1}
        // and {"nothing_known", 1} give a1 and a2. The name in a "new" event thus tells which one
        // was picked.
        int n = 0;
        for (auto& e : entities) {
            Port_syms* entity = new Port_syms(Safe_strdup(e.first), nullptr, nullptr, Kind_entity);
            t->add_symbol(entity, 1);
            for (int i = 0; i < e.second; ++i) {
                std::string name = "a" + std::to_string(++n);
                unit->device_archs->append(Arch::create_for_entity(unit, name.c_str(), entity));
            }
        }
        std::string path = dir.file(std::string(stem) + ".vif");
        Tree_node_list* first = new Tree_node_list;
        Tree_node_list* bodies = new Tree_node_list;
        {
            // The groups must come in the order in which Read_and_synthesize reads them: the first
            // root, the bodies, then the unit. The block ends the writer before the objects it
            // wrote are released and before the path is handed to a reader.
            Poly_head header("test", DESIGN_PROGRAM_VERSION, "written by the synthesis run test");
            Poly_write w(path.c_str(), &header);
            w.write_object(first);
            w.end_group();
            w.write_object(bodies);
            w.end_group();
            w.write_object(unit);
        }
        first->release();
        bodies->release();
        delete unit;
        return path;
    }
    // Runs the program's main function with the given arguments and returns its status, which is
    // the error count. The state is reset before the call, not after it, so a test can still look
    // at the counters and at what was printed.
    int run(std::vector<const char*> args) {
        std::vector<char*> argv;
        static char program[] = "vhsyn";
        argv.push_back(program);
        for (const char* a : args) argv.push_back(const_cast<char*>(a));
        // argv ends with a null pointer as main's does; the count passed below leaves it out.
        argv.push_back(nullptr);
        Fresh_run();
        testing::internal::CaptureStdout();
        int status = vhsyn_main(static_cast<int>(argv.size()) - 1, argv.data());
        console = testing::internal::GetCapturedStdout();
        return status;
    }
    std::string console;
};

TEST_F(Entry, TheLastDeviceArchitectureIsSynthesizedAndWrittenWithoutErrors) {
    // Two architectures of one entity, a1 and a2: the entry's loop keeps the last one, so only a2
    // may appear in the log.
    design_file("two", {{"k888", 2}});
    EXPECT_EQ(run({"two", "-q"}), 0);
    EXPECT_EQ(Stand_in_seen.events,
              (std::vector<std::string>{"new a2 code 6 option 0", "translate", "write 0", "deleted"}));
    EXPECT_NE(Read_file(dir.file("two.rpt")).find("vhsyn:  No errors.\n\n"), std::string::npos);

    // The flag word: -%P alone asks for the listing, with -g the word is
    // negative and goes to the synthesizer instead.
    Stand_in_seen.events.clear();
    run({"two", "-%P"});
    EXPECT_EQ(Stand_in_seen.events.at(0), "new a2 code 6 option 0");
    EXPECT_EQ(Stand_in_seen.events.at(2), "write 1");
    Stand_in_seen.events.clear();
    // The word is -7 here. A negative word goes whole to the synthesizer as its option, and the
    // listing is then 0 although the bit of -%P is set in it.
    run({"two", "-%P", "-g"});
    EXPECT_EQ(Stand_in_seen.events.at(0), "new a2 code 6 option -7");
    EXPECT_EQ(Stand_in_seen.events.at(2), "write 0");
}

// The output files go to the current directory; the design's FILE objects
// open theirs there too, wherever the design file lies.
TEST_F(Entry, FileObjectsWriteWhereTheOutputGoes) {
    // A value left over from before the run, which the entry must replace; without it an untouched
    // setting could go unnoticed.
    Set_vhdl_file_directory("/elsewhere");
    design_file("top", {{"k888", 1}});
    ASSERT_EQ(mkdir("sub", 0755), 0);
    // Separates the design file's directory from the output's, so that the check below can tell
    // which of the two was used.
    ASSERT_EQ(rename("top.vif", "sub/top.vif"), 0);
    EXPECT_EQ(run({"sub/top", "-q"}), 0);
    char buffer[4096];
    ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
    EXPECT_EQ(Stand_in_file_directory, buffer);
    // The directory is global to the process, so the setting of this run is taken back.
    Set_vhdl_file_directory(nullptr);
}

TEST_F(Entry, ErrorsDuringTranslationLeaveTheOutputUnwrittenUnlessDebugging) {
    // The entity "plain" has no architecture and so offers the entry nothing to pick; the one of
    // k165 is the first created and is named a1.
    design_file("top", {{"plain", 0}, {"k165", 1}});
    Stand_in_errors = 3;
    // A warning of the run's own (the option pass) joins the summary.
    EXPECT_EQ(run({"top", "-fux"}), 3);
    EXPECT_EQ(Stand_in_seen.events, (std::vector<std::string>{"new a1 code 4 option 0", "translate", "deleted"}));
    std::string report = Read_file(dir.file("top.rpt"));
    EXPECT_NE(report.find("\nvhsyn:  3 errors.  1 warning.\nOutput file not produced.\n\n"), std::string::npos)
        << report;

    // An empty value is enough, as the entry only asks whether getenv returns null. The output is
    // then written in spite of the errors, but the status stays 3.
    setenv("VANTREL_DEBUG", "", 1);
    Stand_in_seen.events.clear();
    EXPECT_EQ(run({"top"}), 3);
    EXPECT_EQ(Stand_in_seen.events,
              (std::vector<std::string>{"new a1 code 4 option 0", "translate", "write 0", "deleted"}));
}

// With no device architecture and no part name found, the entry gives its message through
// Warning_at. It is therefore reported as W445 and counted as a warning, and the status stays 0.
TEST_F(Entry, WithoutDeviceArchitectureNothingIsSynthesized) {
    design_file("none", {{"k888", 0}});
    EXPECT_EQ(run({"none"}), 0);
    EXPECT_TRUE(Stand_in_seen.events.empty());
    std::string report = Read_file(dir.file("none.rpt"));
    EXPECT_NE(report.find("(W445)"), std::string::npos) << report;
    EXPECT_NE(report.find("vhsyn:  No errors.  1 warning.\n\n"), std::string::npos) << report;
}

TEST_F(Entry, UnknownDevicesEndTheRun) {
    struct Case {
        const char* stem;
        std::vector<std::pair<const char*, int>> entities;
        const char* message;
    } cases[] = {
        {"unknown", {{"k888", 1}, {"nothing_known", 1}}, "Abort:  (E434) The entity 'nothing_known' names"},
    };
    for (const Case& c : cases) {
        design_file(c.stem, c.entities);
        // The fatal message ends the process, so the run takes place in a child. The child shares
        // the current directory, and its report can be read here afterwards. The empty pattern
        // accepts whatever was written to stderr.
        EXPECT_EXIT(run({c.stem}), testing::ExitedWithCode(255), "");
        std::string report = Read_file(dir.file(std::string(c.stem) + ".rpt"));
        EXPECT_NE(report.find(c.message), std::string::npos) << report;
        // The exit happens inside the run, so the destructor of Vhdl_init, which writes the
        // summary, is not reached.
        EXPECT_EQ(report.find("errors."), std::string::npos) << "no summary after a fatal message";
    }
}

TEST_F(Entry, DumpsOnTheConsole) {
    design_file("dump", {{"k888", 1}});
    // Both dumps are written straight to std::cout before synthesis starts, without a look at
    // Quiet_level, so they appear even with -q2.
    run({"dump", "-%A", "-%S", "-q2"});
    EXPECT_NE(console.find("\nAONG from input file:\n\n"), std::string::npos) << console;
    EXPECT_NE(console.find("\nSymbol_table:\n\n"), std::string::npos) << console;
    EXPECT_NE(console.find("k888"), std::string::npos) << console;
}

// ---- output names, through the program ----

// mkvif's design file of the recipe, written again as <stem>.vif with the
// source name given (an analyser on another system may store one with
// backslashes).
void Design_with_source(const Temp_dir& dir, const std::string& stem, const std::string& recipe, const char* source) {
    std::string made = dir.file(stem + ".made.vif");
    std::string command =
        "'" + Build_dir() + "/tools/bin/mkvif' '" + dir.write(stem + ".recipe", recipe) + "' '" + made + "'";
    // The assertions in this helper return from the helper alone; the calling test goes on and
    // fails later on the design file that was not written.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    Design_unit* unit = nullptr;
    Tree_node_list* first = nullptr;
    Tree_node_list* bodies = nullptr;
    // The primary symbol table is global to the process. It is cleared before the design is read
    // and again after the unit is deleted, so that neither an earlier design's table nor this
    // one's stays set.
    Set_primary_symbol_table(nullptr);
    {
        Poly_read r(made.c_str());
        r.check(nullptr);
        first = Cast_to<Tree_node_list>(r.read_group());
        bodies = Cast_to<Tree_node_list>(r.read_group());
        unit = Cast_to<Design_unit>(r.read_group());
    }
    // Called once the groups are read, before the unit is used, as Read_and_synthesize does it.
    Settle_read_nodes();
    ASSERT_NE(unit, nullptr);
    // The name is a heap text held by the unit, so the old one is freed and a copy of the new one
    // put in its place. Read_and_synthesize later makes this name the source name, from which the
    // output names are taken.
    Safe_free(unit->name);
    unit->name = Safe_strdup(source);
    {
        Poly_head header("test", DESIGN_PROGRAM_VERSION, "written by the synthesis run test");
        Poly_write w(dir.file(stem + ".vif").c_str(), &header);
        w.write_object(first);
        w.end_group();
        w.write_object(bodies);
        w.end_group();
        w.write_object(unit);
    }
    Release_node(first);
    Release_node(bodies);
    delete unit;
    Set_primary_symbol_table(nullptr);
}

// Every output file, the debug files of mux and latch synthesis too, takes
// the file name of the source name, whichever separator its directories
// have, and goes to the current directory.
TEST_F(In_temp_dir, OutputsAreNamedAfterTheSourcesFileName) {
    Design_with_source(dir, "fpga",
                       "entity mx\nport s, a, b : in bit\nport y : out bit\n"
                       "attribute part_name of mx : entity is \"K837\"\nend mx\n"
                       "architecture rtl of mx\nbegin\ny <= (s and a) or (not s and b)\nend rtl\n",
                       "c:\\p\\z.vhd");
    Design_with_source(dir, "pld",
                       "entity k826\nport e, d : in bit\nport q : out bit\n"
                       "attribute order_code of k826 : entity is \"KV2K826-143JC\"\nend k826\n"
                       "architecture rtl of k826\nbegin\nq <= (e and d) or (not e and q)\nend rtl\n",
                       "d:\\w\\w.vhd");
    // The program, like this test, leaves its design to the end of the run:
    // no leak check in a sanitizer build (the option at the end of this
    // file is this process's own).
    std::string vhsyn =
        "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" '" + Stage_dir() + "/bin/vhsyn' ";
    // The debug variable stands in front of the command, so the shell sets it for that one run.
    // The status is the program's error count, so 0 also says that the run had no errors; on
    // failure the captured console text is shown.
    EXPECT_EQ(std::system(("ZYRA_MUX_DEBUG=4 " + vhsyn + "fpga -q >fpga.txt 2>&1").c_str()), 0)
        << Read_file(dir.file("fpga.txt"));
    EXPECT_EQ(std::system(("ZYRA_LATCH_DEBUG=4 " + vhsyn + "pld -o2 -%C -%Q -q >pld.txt 2>&1").c_str()), 0)
        << Read_file(dir.file("pld.txt"));
    for (const char* name : {"z.qdf", "z.mux", "w.pla", "w.vh2", "w.bl1", "w.lat"}) {
        struct stat st;
        EXPECT_EQ(stat(dir.file(name).c_str(), &st), 0) << name;
    }
    std::string listing;
    // Lists hidden names too. A name that had kept its source directories would contain a
    // backslash or the colon of the drive, and could exist beside the expected files, which is why
    // the whole directory is searched.
    FILE* ls = popen("ls -A", "r");
    ASSERT_NE(ls, nullptr);
    // The character is held in an int so that EOF stays distinct from every byte value.
    for (int c; (c = fgetc(ls)) != EOF;) listing += static_cast<char>(c);
    pclose(ls);
    EXPECT_EQ(listing.find('\\'), std::string::npos) << listing;
    EXPECT_EQ(listing.find(":"), std::string::npos) << listing;
}

TEST(SynthesisRunMessageFile, EveryRegisteredCodeHasAFittingText) {
    for (const char* code : {"E302", "E427", "E434", "E445", "E448", "E455", "E480", "E481"})
        EXPECT_NE(Find_text_msg(code), nullptr) << code;
    // Turns every problem found in the message file into a failure of its own without stopping, so
    // one run shows them all.
    for (const std::string& p : Msg_file_problems(Msg_file_path())) ADD_FAILURE() << p;
}

}  // namespace

// No leak check: vhsyn_main leaves the design it read to the end of the run, as the program does;
// fatal messages end death-test children holding it.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }
