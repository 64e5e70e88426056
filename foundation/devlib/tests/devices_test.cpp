// devices.dat reader: index, sections, keyword tables, set-up lines, the index
// writer, and the installed devices.dat read back through its generated index.
#include "foundation/devlib/devices_dat.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Fatal messages go to the standard output; death tests match stderr.
void stdout_to_stderr() {
    // Text still in the buffer belongs to the old destination; without the flush it would come out
    // on stderr once descriptor 1 is redirected. The callers run this inside a death-test
    // statement, so the redirection stays in the child process.
    std::fflush(stdout);
    ::dup2(2, 1);
}

// A file of the process's own temporary directory, which goes when the
// process ends.
std::string temp_name(const std::string& stem) {
    // Static, so the calls of one process share a single directory and a stem used twice names the
    // same file.
    static Temp_dir dir("devlib_devices");
    return dir.file(stem);
}

// A devices file whose index our writer builds from (name, body) pairs.
std::string make_devices(const std::string& stem, const std::vector<std::pair<std::string, std::string>>& sections,
                         const std::string& trailer = "") {
    // The bodies are gathered in memory first because the index line stands ahead of them in the
    // file and needs their positions.
    std::string path = temp_name(stem);
    std::string body;
    seek_index index(0);
    for (auto& s : sections) {
        // The end is exclusive: bodies of 6 and 5 bytes are indexed as 0,6 and 6,11. Positions
        // count from the first byte after the index, so its own length does not matter.
        index.add(s.first, (long long)body.size(), (long long)(body.size() + s.second.size()));
        body += s.second;
    }
    // The trailer follows the last indexed byte and so belongs to no section.
    body += trailer;
    {
        // The inner scope destroys the stream before the path is returned, so a reader opening the
        // file finds it complete.
        wrap_stream out(path);
        Write_seek_index(out, index);
        out << body;
    }
    return path;
}

// Drains the innermost open section from the current position. Callers that compare mixed-case
// text pass keep_case 1 to get the letters back as stored.
std::vector<std::string> section_lines(Device_file& f, int keep_case = 0) {
    std::vector<std::string> lines;
    std::string line;
    while (f.next_section_line(line, keep_case)) lines.push_back(line);
    return lines;
}

// Where one keyword is the start of another, the longer must match: "in_out x" gives 3 and not the
// 1 of "in". No word boundary is required, so "dffx" still matches "dff" and leaves the "x".
TEST(Devices_keywords, LongestKeywordWins) {
    struct Case {
        const keyword_table* table;
        const char* text;
        int32_t value;
        // Characters the cursor must move: for "GLOBAL_TY: x" it is 9, which leaves the colon
        // unread.
        size_t advance;
    };
    const Case cases[] = {
        {&Device_commands, "global_pr_ty2", 12, 12},
        {&Device_commands, "GLOBAL_TY: x", 11, 9},
        {&Device_commands, "global c", 10, 6},
        {&Device_commands, "end setup", 9, 9},
        {&Device_commands, "define component a", 8, 16},
        {&Device_primitives, "dffx", 4, 3},
        {&Device_primitives, "dsrff", 512, 5},
        {&Device_primitives, "iomc_880", 524288, 8},
        {&Device_directions, "in_out x", 3, 6},
        {&Device_directions, "in x", 1, 2},
        {&Device_pin_keywords, "d.x2", 7, 4},
        {&Device_pin_keywords, "ari", 26, 3},
        {&Device_pin_keywords, "apx", 13, 2},
    };
    for (const Case& c : cases) {
        // A fresh cursor for each case, since value() moves it past the keyword.
        const char* cursor = c.text;
        EXPECT_EQ(c.table->value(cursor), c.value) << c.text;
        EXPECT_EQ(size_t(cursor - c.text), c.advance) << c.text;
    }
}

// An unknown keyword exits with status 1, unlike the E-numbered errors of this file, which exit
// with 255. The message quotes the rest of the text, not just the word.
TEST(Devices_keywords, UnknownKeywordEndsTheRun) {
    EXPECT_EXIT(
        {
            stdout_to_stderr();
            const char* cursor = "zork here";
            Device_commands.value(cursor);
        },
        ::testing::ExitedWithCode(1), "couldn't find keyword zork here");
}

// Negations start from all ones and clear a bit for each known "!" word: "!q" clears bit 3 and
// "!cmo" bit 4. The primitive mask starts from zero and sets bits: "dff tff" gives 4 | 1024 =
// 1028, with the number and the "!" words adding nothing.
TEST(Devices_keywords, PinFlagParsers) {
    EXPECT_EQ(Parse_pin_negations("!q dff"), ~(uint32_t(1) << 3));
    EXPECT_EQ(Parse_pin_negations("out !q !cmo x"), ~((uint32_t(1) << 3) | (uint32_t(1) << 4)));
    EXPECT_EQ(Parse_primitive_mask("!q dff"), 4u);
    EXPECT_EQ(Parse_primitive_mask("dff tff 12 !x"), 1028u);
    const char* cursor = "oe 3";
    EXPECT_EQ(Parse_pin_keyword(cursor), 23);
}

// One line for each form of interest: a pin range, a component defined and then used, a command in
// capitals, a command that is passed over silently, and one that draws a message without ending
// the run.
const char* const Setup_device =
    "begin setup\n"
    "count: 8\n"
    "from: 3 5 out !q dff\n"
    "define component myreg dff tff\n"
    "on: 6 in_out !cmi myreg\n"
    "ON: 7 none\n"
    "clk_width 4\n"
    "global: c 1 c\n"
    "end setup\n";

TEST(Devices_setup, PinFlagsFromSetupLines) {
    // In "kdone" a pin line follows "end chip". If reading went on, pin 1 would get direction 2
    // from its "out".
    std::string path =
        make_devices("setup", {{"kdev", Setup_device},
                               {"kdone", "begin setup\ncount: 2\non: 2 in buf\nend chip\non: 1 out dff\nend setup\n"}});
    Device_file f(path, 0);
    ASSERT_EQ(f.seek_section("kdev"), 1);
    int count = -1;
    std::vector<Device_pin_record> pins;
    // This flag is global, so it is cleared first; the later check for 0 then shows that a set-up
    // closed by "end setup" does not raise it.
    Device_setup_complete = 0;
    ::testing::internal::CaptureStderr();
    // The pin count comes back both as the result and through `count`.
    EXPECT_EQ(Read_pin_flags(f, count, pins), 8);
    // The exact text proves two things: "clk_width 4" causes no message, and the "global:" line is
    // reported once while the read still succeeds.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "inappropriate command for this section\nsaw: global: c 1 c\n");
    ASSERT_EQ(count, 8);
    ASSERT_EQ(pins.size(), 8u);
    // Back at level 0: the "setup" subsection was left again, while the device section itself
    // stays open.
    EXPECT_EQ(f.level(), 0);
    // Pins are numbered from 1 and the vector from 0, hence p - 1.
    for (int p : {3, 4, 5}) {
        EXPECT_EQ(pins[p - 1].direction, 2);
        // This mask and the one of pin 6 are each 0x100003C with one bit off: 0x34 lacks bit 3,
        // the one "!q" clears, and 0x1C lacks bit 5.
        EXPECT_EQ(pins[p - 1].attribute_mask, 0x1000034u);
        EXPECT_EQ(pins[p - 1].primitive_mask, 4u);
    }
    EXPECT_EQ(pins[5].direction, 3);
    // "myreg" stands for both of its parts: dff 4 | tff 1024 = 1028.
    EXPECT_EQ(pins[5].primitive_mask, 1028u);
    EXPECT_EQ(pins[5].attribute_mask, 0x100001Cu);
    EXPECT_EQ(pins[6].direction, 4);
    // No line names pin 1, so its record exists but stays zero.
    EXPECT_EQ(pins[0].direction, 0);
    EXPECT_EQ(pins[0].attribute_mask, 0u);
    EXPECT_EQ(Device_setup_complete, 0);
    // The definition was added to the global primitive table, so it outlives the read and remains
    // known to later lookups in this process.
    const char* cursor = "myreg";
    EXPECT_EQ(Device_primitives.value(cursor), 1028);

    // "end chip" completes the set-up and stops reading there.
    ASSERT_EQ(f.seek_section("kdone"), 1);
    // The same count and vector are used again; the results must describe the two pins of the new
    // device only.
    EXPECT_EQ(Read_pin_flags(f, count, pins), 2);
    EXPECT_EQ(Device_setup_complete, 1);
    EXPECT_EQ(pins[0].direction, 0);
    EXPECT_EQ(pins[1].direction, 1);
    std::remove(path.c_str());
}

// Two groups of failures: an unexpected command or an unknown keyword exits with 1, while a number
// out of range exits with 255 and E1809. With "count: 8" in force, pins 0 and 9 and the descending
// range 5 3 are all refused.
TEST(Devices_setup, BadSetupLinesEndTheRun) {
    struct Case {
        const char* line;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"end attributes", 1, "didn't understand pin_flag command: end attributes"},
        {"begin setup", 1, "didn't understand pin_flag command: begin setup"},
        {"on: 9 in buf", 255, "E1809.*on: 9 in buf"},
        {"on: 0 in buf", 255, "E1809.*on: 0 in buf"},
        {"from: 5 3 in", 255, "E1809.*from: 5 3 in"},
        {"count: 99999", 255, "E1809.*count: 99999"},
        {"on: 2 sideways", 1, "couldn't find keyword sideways"},
    };
    for (const Case& c : cases) {
        std::string path =
            make_devices("bad", {{"kbad", std::string("begin setup\ncount: 8\n") + c.line + "\nend setup\n"}});
        // The file is written by the parent and read in the child. The closing exit(0) turns a bad
        // line that gets through into a wrong status, so the case fails.
        EXPECT_EXIT(
            {
                stdout_to_stderr();
                Device_file f(path, 0);
                f.seek_section("kbad");
                int count;
                std::vector<Device_pin_record> pins;
                Read_pin_flags(f, count, pins);
                std::exit(0);
            },
            ::testing::ExitedWithCode(c.status), c.message)
            << c.line;
        std::remove(path.c_str());
    }
}

TEST(Devices_file, LineLengthLimit) {
    // The limit on both sides: 511 characters are returned whole, and 512 end the run.
    std::string ok(511, 'a'), too_long(512, 'b');
    std::string path = make_devices("lines", {{"long", ok + "\n" + "Short\r\n"}, {"longer", too_long + "\n"}});
    Device_file f(path, 0);
    ASSERT_EQ(f.seek_section("long"), 1);
    // The carriage return before the newline is removed along with it.
    EXPECT_EQ(section_lines(f, 1), (std::vector<std::string>{ok, "Short"}));
    EXPECT_EXIT(
        {
            stdout_to_stderr();
            f.seek_section("longer");
            std::string line;
            f.next_section_line(line);
        },
        ::testing::ExitedWithCode(255), "E1805");
    std::remove(path.c_str());
}

TEST(Devices_file, SectionEndBoundary) {
    // "setup:0,99": the section ends just after its last newline, at byte 99.
    std::string line1 = std::string(49, 'x') + "\n";  // bytes 0..49
    // 50 bytes of the first line plus 48 + 1 here make 99, the end given for "setup".
    std::string line2 = std::string(48, 'y') + "\n";  // bytes 50..98
    std::string path = temp_name("boundary");
    // The index is written by hand because "short" must end at 98, before the second line's
    // newline, which make_devices cannot express.
    Write_file(path, "seek: setup:0,99 short:0,98 \n" + line1 + line2 + "next\n");
    Device_file f(path, 0);
    ASSERT_EQ(f.seek_section("setup"), 1);
    EXPECT_EQ(f.at_section_end(), 0);
    EXPECT_EQ(section_lines(f).size(), 2u);
    ASSERT_EQ(f.seek_section("short"), 1);
    // The second line does not finish inside the section, so it is left out entirely instead of
    // being returned cut off.
    EXPECT_EQ(section_lines(f), std::vector<std::string>{std::string(49, 'x')});
    // With no section open, lines are read to the end of the file.
    ASSERT_EQ(f.seek_section("setup"), 1);
    // Leaving closes the section but does not move the file position, so reading starts at the
    // first line and runs through "next", giving three lines.
    ASSERT_EQ(f.leave_section(), 1);
    EXPECT_EQ(section_lines(f).size(), 3u);
    EXPECT_EQ(f.at_section_end(), 1);
    std::remove(path.c_str());
}

// Every fault in the table must exit with 255 and its own number. For the E1811 rows the file
// content decides: "a:1,3" starts at the "y" of "xy", "a:2,0" ends before it starts, and "a:0,10"
// runs past a two-byte body. 9223372036854775807 is the largest signed 64-bit value, so adding any
// offset to it would overflow.
TEST(Devices_file, IndexFaults) {
    struct Case {
        const char* text;
        const char* section;
        const char* message;
    };
    const Case cases[] = {
        {"seek: a:0,2 b:2,4 a:4,6 \nx\ny\nz\n", "b", "E1801.*a"},  // listed twice, though never needed
        {"seek: a:0,2 b:2 \nx\ny\n", "b", "E1808"},
        {"index: a:0,2\nx\n", "a", "E1800"},
        {"seek: a:0,2 \nx\n", "missing", "E1803.*missing"},
        // Positions outside the file or inside a line name the section and the file.
        {"seek: a:99999999999999999999,99999999999999999999 \nx\n", "a",
         "E1811.*'a'.*index of .*devlib_devices.*/index"},
        {"seek: a:9223372036854775807,9223372036854775807 \nx\n", "a", "E1811.*'a'.*index of .*devlib_devices.*/index"},
        {"seek: a:-5,2 \nx\n", "a", "E1811.*'a'.*index of .*devlib_devices.*/index"},
        {"seek: a:10,12 \nx\n", "a", "E1811.*'a'.*index of .*devlib_devices.*/index"},
        {"seek: a:0,10 \nx\n", "a", "E1811.*'a'.*index of .*devlib_devices.*/index"},
        {"seek: a:2,0 \nx\ny\n", "a", "E1811.*'a'.*index of .*devlib_devices.*/index"},
        {"seek: a:1,3 \nxy\nz\n", "a", "E1811.*'a'.*index of .*devlib_devices.*/index"},
    };
    for (const Case& c : cases) {
        // The E1811 patterns expect a path ending in "/index", so this stem and the table must
        // change together.
        std::string path = temp_name("index");
        Write_file(path, c.text);
        EXPECT_EXIT(
            {
                stdout_to_stderr();
                Device_file f(path, 0);
                f.seek_section(c.section);
                if (std::string(c.section) == "b") f.seek_section("a");
                std::exit(0);
            },
            ::testing::ExitedWithCode(255), c.message)
            << c.text;
        std::remove(path.c_str());
    }
    std::string path = temp_name("optional");
    // Capitals in the index word and an entry on a continued line are both accepted. Positions
    // count from the end of the whole continued index, so 2,4 is "y".
    Write_file(path, "SEEK: a:0,2 \\\n  b:2,4\nx\ny\n");
    Device_file f(path, 0);
    // With the second argument 1 an unknown section gives 0 instead of ending the run with E1803.
    EXPECT_EQ(f.seek_section("missing", 1), 0);
    ASSERT_EQ(f.seek_section("B"), 1);  // names compare without regard to case
    EXPECT_EQ(section_lines(f), std::vector<std::string>{"y"});
    std::remove(path.c_str());
}

TEST(Devices_file, MissingFile) {
    EXPECT_EXIT(
        {
            stdout_to_stderr();
            Device_file f(temp_name("nowhere"), 0);
        },
        ::testing::ExitedWithCode(255), "Could not find 'devices.dat'\\.");
    // The second constructor argument makes a missing file acceptable; the caller must then ask
    // is_open().
    Device_file tolerant(temp_name("nowhere"), 1);
    EXPECT_FALSE(tolerant.is_open());
    // VANTREL_DIR names the installation: its bin/devices.dat is used.
    std::string dir = temp_name("vantrel");
    ::mkdir(dir.c_str(), 0755);
    ::mkdir((dir + "/bin").c_str(), 0755);
    // "found" and its newline are 6 bytes, hence 0,6.
    Write_file(dir + "/bin/devices.dat", "seek: here:0,6 \nfound\n");
    // The variable is set inside the child, so the bad directory does not reach the parent's
    // environment.
    EXPECT_EXIT(
        {
            stdout_to_stderr();
            setenv("VANTREL_DIR", (dir + "/none").c_str(), 1);
            Device_file f(0);
        },
        ::testing::ExitedWithCode(255), "E1804");
    setenv("VANTREL_DIR", dir.c_str(), 1);
    {
        // The scope destroys the reader before its file and directories are removed.
        Device_file f(0);
        ASSERT_EQ(f.seek_section("here"), 1);
        EXPECT_EQ(section_lines(f), std::vector<std::string>{"found"});
    }
    // The environment is shared by the whole process; left set, the variable would steer later
    // tests to a directory that is gone.
    unsetenv("VANTREL_DIR");
    std::remove((dir + "/bin/devices.dat").c_str());
    ::rmdir((dir + "/bin").c_str());
    ::rmdir(dir.c_str());
}

TEST(Devices_file, NestedSections) {
    // The inner lines test the matching of "begin" and "end": leading blanks, capitals and
    // trailing words are allowed, and "noend" is opened but never closed.
    std::string top =
        "comment\n"
        "  BEGIN setup2 with words\n"
        "count: 1\n"
        "begin inner\n"
        "x\n"
        "end inner\n"
        "  end setup\n"
        "begin noend\n"
        "tail\n";
    std::string path = make_devices("nested", {{"kdev", top}}, "outside\n");
    Device_file f(path, 0);
    ASSERT_EQ(f.seek_section("kdev"), 1);
    ASSERT_EQ(f.enter_section("setup"), 1);  // "begin setup2" opens setup
    EXPECT_EQ(f.level(), 1);
    ASSERT_EQ(f.enter_section("inner"), 1);
    // The "end inner" line closes the section and is not returned as text.
    EXPECT_EQ(section_lines(f), std::vector<std::string>{"x"});
    EXPECT_EQ(f.at_section_end(), 1);
    ASSERT_EQ(f.leave_section(), 1);
    // The failed optional search must leave the nesting as it was: a single leave_section()
    // afterwards gets out of "setup".
    EXPECT_EQ(f.enter_section("absent", 1), 0);
    ASSERT_EQ(f.leave_section(), 1);
    // A subsection can be entered again after it has been left.
    ASSERT_EQ(f.enter_section("setup"), 1);
    // Subsections that are not entered come back as plain text, with their "begin" and "end"
    // lines.
    EXPECT_EQ(section_lines(f), (std::vector<std::string>{"count: 1", "begin inner", "x", "end inner"}));
    // The first call leaves "setup", the second closes "kdev", and the third has nothing left to
    // close: it gives 0 with the argument 1 and E1806 with 0.
    ASSERT_EQ(f.leave_section(), 1);
    ASSERT_EQ(f.leave_section(), 1);
    EXPECT_EQ(f.leave_section(1), 0);
    EXPECT_EXIT((stdout_to_stderr(), f.leave_section(0)), ::testing::ExitedWithCode(255), "E1806");
    // Nothing is open any more, so the section must be sought again before a subsection can be
    // entered.
    f.seek_section("kdev");
    EXPECT_EXIT((stdout_to_stderr(), f.enter_section("noend")), ::testing::ExitedWithCode(255), "E1807.*noend");
    EXPECT_EXIT((stdout_to_stderr(), f.enter_section("absent")), ::testing::ExitedWithCode(255), "E1803.*absent");
    std::remove(path.c_str());

    // Twenty levels at most.
    std::string deep;
    // A name also matches the start of a longer one, as "setup" did for "setup2". The closing "x"
    // keeps "s1x" from matching "s10x".
    for (int i = 1; i <= 21; ++i) deep += "begin s" + std::to_string(i) + "x\n";
    deep += "core\n";
    for (int i = 21; i >= 1; --i) deep += "end s" + std::to_string(i) + "x\n";
    path = make_devices("deep", {{"top", deep}});
    Device_file g(path, 0);
    ASSERT_EQ(g.seek_section("top"), 1);
    // The section "top" takes one level and these nineteen the rest, so the next enter_section()
    // is the twenty-first and fails.
    for (int i = 1; i <= 19; ++i) ASSERT_EQ(g.enter_section(("s" + std::to_string(i) + "x").c_str()), 1) << i;
    EXPECT_EXIT((stdout_to_stderr(), g.enter_section("s20x")), ::testing::ExitedWithCode(255), "E1810.*begin s20x");
    std::remove(path.c_str());
}

TEST(Devices_writer, IndexLineAndWrapping) {
    std::string path = temp_name("writer");
    {
        wrap_stream out(path);
        // The base is subtracted from the positions added: with base 100 the range 100..105 is
        // written as 0,5.
        seek_index index(100);
        index.add("a", 100, 105);
        index.add("b", 105, 109);
        Write_seek_index(out, index);
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "seek: a:0,5 b:5,9 \n");

    // Many sections wrap the index with backslash-newlines; the reader follows.
    std::vector<std::pair<std::string, std::string>> sections;
    // Stands ahead of the devices so that first_device_section() has an entry to pass over.
    sections.push_back({"shared_section_number_zero", "zero\n"});
    for (int i = 1; i <= 12; ++i)
        sections.push_back({"k_device_with_a_long_name_" + std::to_string(i), "Line " + std::to_string(i) + "\n"});
    path = make_devices("wrap", sections);
    std::ifstream wrapped(path, std::ios::binary);
    std::string first;
    std::getline(wrapped, first);
    EXPECT_EQ(first.back(), '\\');
    // getline drops the newline, so the 81 characters include the backslash.
    EXPECT_LE(first.size(), 81u);
    Device_file f(path, 0);
    for (auto& s : sections) {
        ASSERT_EQ(f.seek_section(s.first.c_str()), 1) << s.first;
        // The bodies contain a capital, so the case is kept; the stored newline is cut off for the
        // comparison.
        EXPECT_EQ(section_lines(f, 1), std::vector<std::string>{s.second.substr(0, s.second.size() - 1)});
    }
    std::string name;
    ASSERT_EQ(f.first_device_section(name, 0), 1);
    EXPECT_EQ(name, "k_device_with_a_long_name_1");
    std::remove(path.c_str());
}

// The installed devices.dat, read back through the index the build generated.
TEST(Devices_installed, EverySectionReadsBackThroughTheIndex) {
    std::string stage = Stage_dir();
    ASSERT_FALSE(stage.empty());
    std::ifstream src(Source_dir() + "/data/devices.dat", std::ios::binary);
    // The expected text is taken from the source file by its "#section" and "#end" markers,
    // independently of the reader under test. Lines outside a marked section are ignored.
    std::vector<std::pair<std::string, std::vector<std::string>>> expected;
    std::string line;
    bool inside = false;
    while (std::getline(src, line)) {
        if (line.rfind("#section ", 0) == 0) {
            // 9 is the length of "#section " with its blank, which leaves the bare name.
            expected.push_back({line.substr(9), {}});
            inside = true;
        } else if (line.rfind("#end ", 0) == 0) {
            inside = false;
        } else if (inside) {
            expected.back().second.push_back(line);
        }
    }
    // Without a minimum, an unreadable source would give an empty list and the loop below would
    // pass without checking anything.
    ASSERT_GE(expected.size(), 4u);
    Device_file f(stage + "/bin/devices.dat", 0);
    for (auto& s : expected) {
        ASSERT_EQ(f.seek_section(s.first.c_str()), 1) << s.first;
        EXPECT_EQ(section_lines(f, 1), s.second) << s.first;
    }
    std::string name;
    ASSERT_EQ(f.first_device_section(name), 1);
    EXPECT_EQ(name, "k826");

    // The shared reader finds it through VANTREL_DIR.
    setenv("VANTREL_DIR", stage.c_str(), 1);
    ASSERT_EQ(Open_device_section("hierarchy_atts"), 1);
    // A reference to the one reader that Open_device_section() positions, so it follows each later
    // call without being fetched again.
    Device_file& shared = Shared_device_file();
    EXPECT_EQ(section_lines(shared), (std::vector<std::string>{"opt_level", "goal", "state_encoding", "no_factor"}));
    ASSERT_EQ(Open_device_section("k826"), 1);
    int count;
    std::vector<Device_pin_record> pins;
    // This form takes no file: it reads the section opened just before.
    ASSERT_EQ(Read_pin_flags(count, pins), 44);
    // Clock pin 1, input pin 2 with its input register, supply pin 6, I/O
    // pin 44.
    EXPECT_EQ(pins[0].direction, 1);
    EXPECT_EQ(pins[0].attribute_mask, 4u);
    EXPECT_EQ(pins[1].direction, 1);
    EXPECT_EQ(pins[1].primitive_mask, 32u | 4u | 2097152u);
    EXPECT_EQ(pins[5].direction, 4);
    EXPECT_EQ(pins[43].direction, 3);
    EXPECT_EQ(pins[43].primitive_mask, 4u | 1024u | 2u | 32u | 64u);
    for (const char* sub : {"globals", "ordercode", "pinout"}) {
        ASSERT_EQ(shared.enter_section(sub), 1) << sub;
        EXPECT_FALSE(section_lines(shared).empty()) << sub;
        // Each subsection is left again so that the next name is looked up in the device and not
        // inside the previous subsection.
        shared.leave_section();
    }
    ASSERT_EQ(Open_device_section("k16v8d"), 1);
    ASSERT_EQ(Read_pin_flags(count, pins), 20);
    ASSERT_EQ(Open_device_section("k837"), 1);
    ASSERT_EQ(shared.enter_section("clock_pins"), 1);
    EXPECT_EQ(section_lines(shared).front(), "j: 2 35");
    // An unknown device is an ordinary answer of 0 here and does not end the run.
    EXPECT_EQ(Open_device_section("k999"), 0);
    unsetenv("VANTREL_DIR");
}

}  // namespace
