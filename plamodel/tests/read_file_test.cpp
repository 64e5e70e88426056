// The text reader, the data-file search, the list readers and the output-file
// service.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "data_file_fixture.h"
#include "foundation/frame/output_files.h"
#include "plamodel/output_file.h"
#include "plamodel/str_list.h"

namespace {

std::vector<std::string> AllWords() {
    std::vector<std::string> words;
    std::string w;
    while (ReadFile::GetWord(w)) words.push_back(w);
    return words;
}

using ReadFileTest = DataFileTest;

TEST_F(ReadFileTest, SignalListsWithRangesAndErrors) {
    struct Case {
        const char* text;
        int size;
        std::vector<int> expected;
        int errors;
    };
    const Case cases[] = {
        {"1,3..5,9", 6, {1, 3, 4, 5, 9, 0}, 0},
        {"-2,7", 3, {-2, 7, 0}, 0},
        {"5..3", 4, {5, 4, 3, 0}, 0},
        {"0..2", 3, {0, 2, 0}, 0},          // no range from 0: the points only separate
        {"1..100000000", 3, {1, 2, 3}, 1},  // the surplus is dropped, once reported
        {"1,2,3,4", 2, {1, 2}, 1},
        {"4,x,6", 3, {4, 0, 0}, 1},         // a stray character stops the list
        {"1,4294967297", 3, {1, 0, 0}, 1},  // a number beyond the int range too, with no second message
        {"", 2, {0, 0}, 0},
    };
    for (const Case& c : cases) {
        MESSAGE::ErrorCount(0);
        int* list = GetSignalList(c.text, c.size);
        std::vector<int> got(list, list + c.size);
        delete[] list;
        EXPECT_EQ(c.expected, got) << c.text;
        EXPECT_EQ(c.errors, MESSAGE::ErrorCount(-1)) << c.text;
    }
    EXPECT_NE(Report().find("  Internal Error: Procedure = GetSignalList  4,x,6\n"), std::string::npos);
}

// A physical line longer than the line buffer comes as two lines, the first
// ending at a word boundary; no word is lost or split.
TEST_F(ReadFileTest, LongLineIsSplitAtAWordBoundary) {
    std::string line;
    std::vector<std::string> words;
    for (int i = 0; line.size() < 5000; ++i) {
        words.push_back("w" + std::to_string(i * 7919 % 100000));
        line += words.back() + (i % 3 ? " " : "\t");
    }
    line.resize(5000);
    while (ReadFile::IsSeparator(line.back())) line.pop_back();
    if (line.size() < 5000) line += std::string(5000 - line.size(), 'z');
    ASSERT_EQ(line.size(), 5000u);
    std::string path = Write("long.txt", line + "\nnext line\n");

    ASSERT_EQ(ReadFile::Open(path.c_str(), 0), 1);
    std::string first = ReadFile::GetLine();
    EXPECT_LE(first.size(), 4095u);
    EXPECT_GT(first.size(), 4000u);
    ASSERT_EQ(ReadFile::ReadLine(), 1);
    std::string second = ReadFile::GetLine();
    EXPECT_FALSE(ReadFile::IsSeparator(second[0]));
    EXPECT_EQ(line, first + second);
    ASSERT_EQ(ReadFile::ReadLine(), 1);
    EXPECT_EQ("next line", ReadFile::GetLine());
    EXPECT_EQ(ReadFile::ReadLine(), 0);

    // Word by word the split is invisible.
    ASSERT_EQ(ReadFile::Open(path.c_str(), 0), 1);
    std::vector<std::string> got = AllWords();
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ("next", got[got.size() - 2]);
    std::string joined;
    for (size_t i = 0; i + 2 < got.size(); ++i) joined += got[i] + " ";
    std::string expected;
    std::string w;
    for (char c : line) {
        if (ReadFile::IsSeparator(c)) {
            if (!w.empty()) expected += w + " ";
            w.clear();
        } else {
            w += c;
        }
    }
    expected += w + " ";
    EXPECT_EQ(expected, joined);
}

// A line of many buffers comes in pieces taken from the line held whole:
// every word once and in order, the line number the line's, and a place
// taken inside a piece found again.
TEST_F(ReadFileTest, ALineOfManyBuffersComesInPieces) {
    std::string line;
    for (int i = 0; line.size() < 60000; ++i) line += "w" + std::to_string(i) + " ";
    std::string path = Write("longer.txt", "first\n" + line + "\nlast\n");
    ASSERT_EQ(ReadFile::Open(path.c_str(), 0), 1);
    std::string w;
    ReadFile::GetWord(w);
    ReadFpos place;
    for (int i = 0; ReadFile::GetWord(w) && w != "last"; ++i) {
        ASSERT_EQ("w" + std::to_string(i), w);
        if (i == 9000) {
            EXPECT_EQ(2, ReadFile::LineNumber());
            place = ReadFile::GetPosition();
        }
    }
    EXPECT_EQ(3, ReadFile::LineNumber());
    ReadFile::SetPosition(place);
    ASSERT_TRUE(ReadFile::GetWord(w));
    EXPECT_EQ("w9001", w);
    EXPECT_EQ(2, ReadFile::LineNumber());
}

// A word longer than the line buffer is read whole, wherever it stands, and
// reading moves on behind it.
TEST_F(ReadFileTest, LongWordIsReadWhole) {
    std::string big(9000, 'w');
    std::string path = Write("word.txt", big + "\n" + big + " tail\n  " + big + "x\nnext\n");
    ASSERT_EQ(ReadFile::Open(path.c_str(), 0), 1);
    EXPECT_EQ(AllWords(), (std::vector<std::string>{big, big, "tail", big + "x", "next"}));
}

TEST_F(ReadFileTest, BlankLinesLineEndsAndEndOfFile) {
    std::string text = "first  word\r\n";
    text += std::string(40, '\n');
    text += " \t\r\n\x1a\n";
    text += "last\r\nno-newline";
    std::string path = Write("blank.txt", text);
    ASSERT_EQ(ReadFile::Open(path.c_str(), 0), 1);
    EXPECT_EQ("first  word", ReadFile::GetLine());
    EXPECT_EQ((std::vector<std::string>{"first", "word", "last", "no-newline"}), AllWords());
    std::string w = "kept";
    EXPECT_EQ(0, ReadFile::GetWord(w));
    EXPECT_EQ("kept", w);
    EXPECT_EQ(-1, ReadFile::SkipWhiteSpace());
    EXPECT_EQ(-1, ReadFile::GetChar());

    // A carriage return inside a line is a separator, a lone final one too.
    path = Write("cr.txt", "a\rb\r");
    ASSERT_EQ(ReadFile::Open(path.c_str(), 0), 1);
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), AllWords());

    EXPECT_EQ(-1, ReadFile::Open(Write("empty.txt", "").c_str(), 0));
    EXPECT_EQ(0, ReadFile::Open((dir_ + "/missing.txt").c_str(), 0));
    EXPECT_EQ(0, ReadFile::Open(dir_.c_str(), 0));  // a directory is no file
    EXPECT_EQ(2, MESSAGE::ErrorCount(-1));
    EXPECT_NE(Report().find("  Error: Can not open file " + dir_ + "/missing.txt.\n"), std::string::npos);
}

TEST_F(ReadFileTest, CharactersPositionsAndSavedLines) {
    std::string path = Write("pos.txt", "$DEV one two\n! KEY  rest of  line  \nthird $x\n");
    ASSERT_EQ(ReadFile::Open(path.c_str(), 0), 1);
    std::string w;
    ASSERT_EQ(0, ReadFile::SkipTo('$', 1));
    ASSERT_EQ(1, ReadFile::GetWord(w));
    EXPECT_EQ("DEV", w);
    ReadFpos mark = ReadFile::GetPosition();  // just after "DEV"
    EXPECT_EQ('o', (ReadFile::SkipWhiteSpace(), ReadFile::GetChar()));
    ASSERT_EQ(0, ReadFile::SkipTo(0, 0));  // end of this line
    EXPECT_EQ(0, ReadFile::GetChar());     // which reads the next one
    EXPECT_EQ('!', ReadFile::GetChar());
    ReadFile::GetWord(w);
    EXPECT_EQ("KEY", w);
    EXPECT_EQ("rest of  line", ReadFile::GetRestOfLine());
    EXPECT_EQ("", ReadFile::GetRestOfLine());
    ASSERT_EQ(0, ReadFile::SkipTo('$', 0));
    ReadFile::GetWord(w);
    EXPECT_EQ("$x", w);
    EXPECT_EQ(-1, ReadFile::SkipTo('$', 0));

    ReadFile::SetPosition(mark);
    ReadFile::GetWord(w);
    EXPECT_EQ("one", w);
    ReadFile::SaveLine();
    ReadFile::SetLineText("  alpha beta");
    EXPECT_EQ(1, ReadFile::LineContains("beta"));
    ReadFile::GetWord(w);
    EXPECT_EQ("alpha", w);
    ReadFile::RestoreLine();
    ReadFile::GetWord(w);
    EXPECT_EQ("two", w);

    // Close and reopen: the remembered place is good for the same file again.
    ReadFile::Close();
    EXPECT_EQ(0, ReadFile::IsOpen());
    ASSERT_EQ(ReadFile::Open(path.c_str(), 0), 1);
    ReadFile::SetPosition(mark);
    ReadFile::GetWord(w);
    EXPECT_EQ("one", w);
}

// Section heads are found anywhere, across line ends, names without regard
// to case; the end mark ends the search.
TEST_F(ReadFileTest, Sections) {
    std::string path = Write("sections.dat", "(V3.22)\n$S one 1 ! X $ two\n$\nTHREE a\n$ !EOF!\n$S four\n");
    std::string w;
    for (const char* name : {"two", "Three", "one"}) {
        ASSERT_EQ(1, ReadFile::Open(path.c_str(), 0));
        EXPECT_EQ(1, ReadFile::FindSection(name)) << name;
    }
    ReadFile::GetWord(w);
    EXPECT_EQ("1", w);
    ASSERT_EQ(1, ReadFile::Open(path.c_str(), 0));
    EXPECT_EQ(1, ReadFile::FindSection("THREE"));
    ReadFile::GetWord(w);
    EXPECT_EQ("a", w);
    EXPECT_EQ(0, ReadFile::FindSection("four"));
    ASSERT_EQ(1, ReadFile::Open(path.c_str(), 0));
    EXPECT_EQ(0, ReadFile::FindSection("S"));
}

TEST_F(ReadFileTest, EchoIntoTheReport) {
    std::string path = Write("echo.txt", "line one   \r\n\nline two\nline three\n");
    ASSERT_EQ(ReadFile::Open(path.c_str(), 1), 1);
    ReadFile::ReadLine();
    ReadFile::ReadLine();
    MESSAGE::Message(MSG_WARNING, 0, "X");
    ReadFile::SetEcho(0);
    ReadFile::ReadLine();
    EXPECT_EQ(0, ReadFile::ReadLine());
    EXPECT_EQ("line one\nline two\n  Warning: Unrecognized Global Data Keyword = X.\n", Report());
    ASSERT_EQ(ReadFile::Open(path.c_str(), 1), 1);
    MESSAGE::Message(MSG_WARNING, 0, "Y");
    ReadFile::ReadLine();
    ReadFile::ReadLine();
    EXPECT_NE(Report().find("Y.\n\nline two\n"), std::string::npos);

    // A message written while another file interrupted the echoed one (as the
    // device step does with pld.opt) still gets its empty line.
    ASSERT_EQ(ReadFile::Open(path.c_str(), 1), 1);
    ReaderBookmark mark = ReadFile::SuspendFile();
    MESSAGE::Message(MSG_WARNING, 0, "Z");
    ReadFile::ResumeFile(mark, path.c_str());
    ReadFile::ReadLine();
    ReadFile::ReadLine();
    EXPECT_NE(Report().find("Z.\n\nline two\n"), std::string::npos) << Report();
}

// The revision warning, in both programs' numbering.
TEST_F(ReadFileTest, RevisionWarning) {
    std::string good = Write("good.dat", "header (V3.22) text\n");
    std::string old = Write("old.dat", "header (V3.21)\n$X\n");
    ASSERT_EQ(ReadFile::Open(good.c_str(), 0), 1);
    EXPECT_EQ(1, ReadFile::CheckRevision(good.c_str()));
    ASSERT_EQ(ReadFile::Open(old.c_str(), 0), 1);
    EXPECT_EQ(0, ReadFile::CheckRevision(old.c_str()));
    SetPlaProgram(PlaProgram::devplace);
    EXPECT_EQ(0, ReadFile::CheckRevision(old.c_str()));
    EXPECT_EQ(2, MESSAGE::GetWarningCount());
    std::string expected = "  Warning: Revision (V3.22) of data file " + old + "\n           is not being used.\n";
    EXPECT_EQ(expected + expected, Report());
    std::string w;
    ReadFile::SkipTo('$', 0);  // read on after the warning
    ReadFile::GetWord(w);
    EXPECT_EQ("$X", w);
}

class DataPathTest : public DataFileTest {
protected:
    void SetUp() override {
        DataFileTest::SetUp();
        const char* path = std::getenv("PATH");
        oldPath_ = path ? path : "";
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldCwd_ = cwd;
        ASSERT_EQ(0, system(("mkdir -p " + dir_ + "/a " + dir_ + "/b " + dir_ + "/work").c_str()));
        ASSERT_EQ(0, chdir((dir_ + "/work").c_str()));
    }
    void TearDown() override {
        setenv("PATH", oldPath_.c_str(), 1);
        ASSERT_EQ(0, chdir(oldCwd_.c_str()));
        DataFileTest::TearDown();
    }
    std::string oldPath_, oldCwd_;
};

TEST_F(DataPathTest, SecondPathDirectoryFixesTheDataDirectory) {
    Write("b/pld.opt", "(V3.22)\n");
    Write("a/k82x.fit", "(V3.22)\n");
    setenv("PATH", (" " + dir_ + "/missing ;" + dir_ + "/a:" + dir_ + "/b").c_str(), 1);
    EXPECT_EQ(dir_ + "/b/", ReadFile::FindDataPath("pld.opt"));
    // Fixed for the run, whatever file is asked for.
    EXPECT_EQ(dir_ + "/b/", ReadFile::FindDataPath("k82x.fit"));
}

TEST_F(DataPathTest, CurrentDirectoryPathOptionAndNothingFound) {
    setenv("PATH", (dir_ + "/b").c_str(), 1);
    Write("b/pld.opt", "x\n");
    Write("work/pld.opt", "x\n");
    EXPECT_EQ("", ReadFile::FindDataPath("pld.opt"));
    ReadFile::SetDataPath(nullptr);
    EXPECT_EQ("", ReadFile::FindDataPath("nowhere.dat"));
    ReadFile::SetDataPath((dir_ + "/a").c_str());
    EXPECT_EQ(dir_ + "/a/", ReadFile::FindDataPath("pld.opt"));
    ReadFile::SetDataPath(nullptr);
    unsetenv("PATH");
    EXPECT_EQ("", ReadFile::FindDataPath("k82x.fit"));
}

TEST_F(ReadFileTest, FileNamesKeepTheirLength) {
    std::string name = "a.b/very_long_design_name.pla";
    ReadFile::StripExtension(name);
    EXPECT_EQ("a.b/very_long_design_name", name);
    name = "design.v2.pla";
    ReadFile::StripExtension(name);
    EXPECT_EQ("design", name);
    std::string path = Write("a_rather_long_file_name.option", "x\n");
    EXPECT_EQ(1, ReadFile::FileExists(path.c_str()));
    EXPECT_EQ(0, ReadFile::FileExists((dir_ + "/a_rather_.opt").c_str()));
    EXPECT_EQ(0, ReadFile::FileExists(dir_.c_str()));
}

// Numbers of the data files: whole numbers in the int range (or the range
// asked for); anything else refused with the word, the file and line, and
// the keyword. atoi read most of these as some other number.
TEST_F(ReadFileTest, NumbersAreWholeAndInRange) {
    struct Case {
        const char* word;
        long long low, high;
        int value;  // 0 and refused, unless the word is one
        bool sound;
    };
    const long long lo = INT32_MIN, hi = INT32_MAX;
    const Case cases[] = {
        {"12", lo, hi, 12, true},
        {"-7", lo, hi, -7, true},
        {"+3", lo, hi, 3, true},
        {"2147483647", lo, hi, 2147483647, true},
        {"-2147483648", lo, hi, INT32_MIN, true},
        {"2147483648", lo, hi, 0, false},
        {"-2147483649", lo, hi, 0, false},
        {"4294967297", lo, hi, 0, false},
        {"99999999999999999999", lo, hi, 0, false},
        {"12x", lo, hi, 0, false},
        {"x", lo, hi, 0, false},
        {"-", lo, hi, 0, false},
        {"", lo, hi, 0, false},
        {"5", 0, 4, 0, false},
        {"-5000", -1000, 0, 0, false},
        {"-1000", -1000, 0, -1000, true},
    };
    std::string path = Write("k82x.fit", "first line\n\n! KEY 1\n");
    ASSERT_EQ(1, ReadFile::Open(path.c_str(), 0));
    std::string w;
    for (int i = 0; i < 3; ++i) ReadFile::GetWord(w);
    EXPECT_EQ(3, ReadFile::LineNumber());
    for (const Case& c : cases) {
        MESSAGE::ErrorCount(0);
        int value = 99;
        EXPECT_EQ(c.sound ? 1 : 0, ReadFile::Number(c.word, "KEY", value, c.low, c.high)) << c.word;
        EXPECT_EQ(c.value, value) << c.word;
        EXPECT_EQ(c.sound ? 0 : 1, MESSAGE::ErrorCount(-1)) << c.word;
    }
    EXPECT_NE(Report().find("  Internal Error: Bad number '12x' in " + path + " line 3, keyword KEY.\n"),
              std::string::npos)
        << Report();
    ReadFile::Close();
    EXPECT_EQ(0, ReadFile::LineNumber());
}

// The line of a message is the file's: counted over lines split for their
// length and after the reader has been moved back.
TEST_F(ReadFileTest, LineNumbersOfTheFile) {
    std::string path = Write("long.txt", "a\n" + std::string(3000, 'w') + " " + std::string(3000, 'v') + "\nlast\n");
    ASSERT_EQ(1, ReadFile::Open(path.c_str(), 0));
    std::string w;
    ReadFile::GetWord(w);
    ReadFpos first = ReadFile::GetPosition();
    EXPECT_EQ(1, ReadFile::LineNumber());
    ReadFile::GetWord(w);
    ReadFile::GetWord(w);
    EXPECT_EQ(std::string(3000, 'v'), w);
    EXPECT_EQ(2, ReadFile::LineNumber());  // the second half of line 2
    ReadFile::GetWord(w);
    EXPECT_EQ(3, ReadFile::LineNumber());
    ReadFile::SetPosition(first);
    EXPECT_EQ(1, ReadFile::LineNumber());
    ReadFile::GetWord(w);
    EXPECT_EQ(std::string(3000, 'w'), w);
}

// A list whose count is damaged is empty, and its words up to ";" go with
// it unreported; the list after it reads as usual.
TEST_F(ReadFileTest, ADamagedCountRefusesItsList) {
    std::string path = Write("lists.txt", "9999999999 1 2 ;\n2 4 5 ;\n");
    ASSERT_EQ(ReadFile::Open(path.c_str(), 0), 1);
    int* a = CopyIntList(1, "PIM#");
    EXPECT_EQ(0, a[0]);
    delete[] a;
    EXPECT_EQ(1, MESSAGE::ErrorCount(-1));
    EXPECT_NE(Report().find("  Internal Error: Bad number '9999999999' in " + path + " line 1, keyword PIM#.\n"),
              std::string::npos)
        << Report();
    int* b = CopyIntList(1, "PIM#");
    EXPECT_EQ((std::vector<int>{2, 4, 5}), std::vector<int>(b, b + 3));
    delete[] b;
    EXPECT_EQ(1, MESSAGE::ErrorCount(-1));
}

TEST_F(ReadFileTest, IntegerAndWordLists) {
    std::string path = Write("lists.txt", "3 10 -20\n 30 ;\n2 1 2 extra ;\n3 7 8 ;\nalpha beta\n ; gamma\n");
    ASSERT_EQ(ReadFile::Open(path.c_str(), 0), 1);
    int* a = CopyIntList(1);
    EXPECT_EQ((std::vector<int>{3, 10, -20, 30}), std::vector<int>(a, a + 4));
    delete[] a;
    EXPECT_EQ(0, MESSAGE::ErrorCount(-1));
    int* b = CopyIntList(1);
    EXPECT_EQ((std::vector<int>{2, 1, 2}), std::vector<int>(b, b + 3));
    delete[] b;
    EXPECT_EQ(1, MESSAGE::ErrorCount(-1));  // "extra"
    int* c = CopyIntList(0);                // not strict: ";" is left, read as a value and refused
    EXPECT_EQ((std::vector<int>{3, 7, 8, 0}), std::vector<int>(c, c + 4));
    delete[] c;
    EXPECT_EQ(2, MESSAGE::ErrorCount(-1));
    EXPECT_NE(Report().find("  Internal Error: Bad number ';' in " + path + " line 4, keyword .\n"), std::string::npos);
    STR_LIST* words = CopyWordList();
    EXPECT_STREQ("alpha", words->GetString(1));
    EXPECT_STREQ("beta", words->GetString(2));
    EXPECT_EQ(nullptr, words->GetString(3));
    delete words;
    std::string w;
    ReadFile::GetWord(w);
    EXPECT_EQ("gamma", w);
    // Lists cut off by the end of the file stop there.
    int* d = CopyIntList(1);
    EXPECT_EQ(0, d[0]);
    delete[] d;
    STR_LIST* none = CopyWordList();
    EXPECT_EQ(nullptr, none->GetString(1));
    delete none;
    EXPECT_NE(Report().find("  Internal Error: Procedure = extra  READFILE::CopyIntList\n"), std::string::npos);
}

TEST_F(ReadFileTest, CopyTextFileUpToTheFirstEmptyLine) {
    std::string src = Write("src.txt", "one\r\ntwo\nthree\n\nnot copied\n");
    std::string dst = dir_ + "/dst.txt";
    EXPECT_EQ(1, ReadFile::CopyTextFile(src.c_str(), dst.c_str()));
    EXPECT_EQ("one\ntwo\nthree\n", Read_file(dst));
    EXPECT_EQ(0, ReadFile::CopyTextFile(src.c_str(), (dir_ + "/no/such/dir.txt").c_str()));
    EXPECT_EQ(0, ReadFile::CopyTextFile((dir_ + "/none.txt").c_str(), dst.c_str()));
    EXPECT_EQ(2, MESSAGE::ErrorCount(-1));
}

TEST_F(ReadFileTest, OutputFileService) {
    std::string name = dir_ + "/out.pla";
    ASSERT_EQ(1, OpenOutputFile(name.c_str()));
    WriteOutputLine("#$ DEVICE K820\n");
    WriteOutputLine(".e\n");
    CloseOutputFile();
    EXPECT_EQ("#$ DEVICE K820\n.e\n", Read_file(name));
    ASSERT_EQ(1, OpenOutputFile(name.c_str(), 1));
    WriteOutputLine("\x02QF64*\nL0 01*\n");
    CloseOutputFile();
    EXPECT_EQ("\x02QF64*\r\nL0 01*\r\n", Read_file(name));
    EXPECT_EQ(0, OpenOutputFile((dir_ + "/no/such.jed").c_str()));
    EXPECT_EQ(1, MESSAGE::ErrorCount(-1));
}

// The programs' replacements through the frame's service: the old file kept
// until the run commits, and a file that cannot take its new text named.
TEST_F(ReadFileTest, ReplacementsCommitTogetherOrNameTheFileThatFailed) {
    std::string jed = Write("out.jed", "old\n"), plc = Write("out.plc", "old\n");
    for (const std::string& target : {jed, plc}) {
        std::string name = BeginOutputReplacement(target);
        ASSERT_NE(target, name);
        ASSERT_EQ(1, OpenOutputFile(name.c_str()));
        WriteOutputLine("new\n");
        CloseOutputFile();
    }
    EXPECT_EQ("old\n", Read_file(jed));
    EXPECT_EQ(1, CommitOutputReplacements());
    EXPECT_EQ("new\n", Read_file(jed));
    EXPECT_EQ("new\n", Read_file(plc));

    // Another run holds the listing's commit lock for longer than the wait:
    // that is what the error says, and neither file is replaced.
    {
        const std::string lock = plc + ".zyra-lock";
        int other = open(lock.c_str(), O_RDWR | O_CREAT, 0666);
        ASSERT_EQ(0, flock(other, LOCK_EX));
        for (const std::string& target : {jed, plc}) ASSERT_TRUE(Write_file(BeginOutputReplacement(target), "newer\n"));
        Output_commit_wait(0);
        // Under -silent stderr says it too: the other run replaces the
        // report the two share.
        MESSAGE::SetConsoleEcho(0);
        testing::internal::CaptureStderr();
        EXPECT_EQ(0, CommitOutputReplacements());
        std::string said = testing::internal::GetCapturedStderr();
        MESSAGE::SetConsoleEcho(1);
        Output_commit_wait(10000);
        unlink(lock.c_str());
        close(other);
        const std::string error = "  Error: Can not replace file " + plc + ": another run is replacing it.\n";
        EXPECT_NE(Report().find(error), std::string::npos) << Report();
        EXPECT_EQ(error, said);
        EXPECT_EQ("new\n", Read_file(jed));
        EXPECT_EQ("new\n", Read_file(plc));
    }

    // A lock file that cannot be had is named, not the output.
    ASSERT_EQ(0, mkdir((plc + ".zyra-lock").c_str(), 0755));
    ASSERT_TRUE(Write_file(BeginOutputReplacement(plc), "newer\n"));
    EXPECT_EQ(0, CommitOutputReplacements());
    EXPECT_NE(Report().find("  Error: Can not open file " + plc + ".zyra-lock.\n"), std::string::npos) << Report();
    EXPECT_EQ("new\n", Read_file(plc));
    rmdir((plc + ".zyra-lock").c_str());

    BeginOutputReplacement(jed);
    std::remove(jed.c_str());
    ASSERT_EQ(0, mkdir(jed.c_str(), 0755));
    Write("out.jed/held", "x");
    EXPECT_EQ(0, CommitOutputReplacements());
    EXPECT_NE(Report().find("  Error: Can not open file " + jed + "."), std::string::npos) << Report();
    AbandonOutputReplacements();
}

TEST_F(ReadFileTest, FullDiskEndsTheRunWithStatusOne) {
    EXPECT_EXIT(
        {
            OpenOutputFile("/dev/full");
            for (int i = 0; i < 10000; ++i) WriteOutputLine("a line that will not fit on the disk\n");
            CloseOutputFile();
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(
        {
            std::string src = Write("s.txt", "line\n");
            ReadFile::CopyTextFile(src.c_str(), "/dev/full");
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "");
}

}  // namespace
