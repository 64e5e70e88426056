// FILE objects: names resolved from their expressions, files opened only in
// the run's output directory, lines written as VHDL text, the standard
// streams, re-elaboration, declarations, persistent forms.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "design/design_classes.h"
#include "design/tests/design_test_util.h"
#include "design/vhdl_files.h"
#include "foundation/store/pcontainers.h"

namespace {

// Opens, writes, reads, closes and stores FILE objects, and checks their stream, their resolved
// name and the text on disk. The Files fixture makes a temporary directory the output directory
// for the length of a test. Str supplies file names and lines as aggregates of characters, and a
// file resolves its name from such an expression when it is opened. The first write opens the
// file, and closing drops both stream and resolved name, so a later write starts over. Error_count
// is shared by the tests, so those that provoke errors set it back to 0.
Aggregate_expr* Str(const char* text) {
    Aggregate_expr* g = Agg();
    for (const char* c = text; *c; ++c) g->elements->append(Chr(*c));
    return g;
}

// write_line evaluates a copy; the line's expression stays the caller's.
int Write(VHDL_outfile* f, Expr_node* e) {
    int written = f->write_line(e);
    // A null line is passed on to write_line, where it gives an empty line, and leaves nothing to
    // release.
    if (e) e->release();
    return written;
}

// The temporary directory is a member, so it exists before SetUp passes its path on.
struct Files : Table_fixture {
    Temp_dir dir{"vhdl_files"};
    Vsymbol* text = nullptr;
    void SetUp() override {
        Table_fixture::SetUp();
        Register_design_classes();
        text = t.add_symbol(New_symbol("text", Kind_type));
        Set_vhdl_file_directory(dir.path().c_str());
    }
    void TearDown() override {
        // The setting is not part of the fixture and would otherwise go on naming a directory that
        // belongs to a finished test.
        Set_vhdl_file_directory(nullptr);
        Table_fixture::TearDown();
    }
    // The caller deletes the file unless it adds it to the table, as the round trip does.
    VHDL_outfile* out(const char* name, Expr_node* file_name) {
        return new VHDL_outfile(Safe_strdup(name), text, file_name);
    }
};

TEST_F(Files, LinesGoToTheNamedFileInTheOutputDirectory) {
    VHDL_outfile* f = out("log", Str("log.txt"));
    EXPECT_EQ(f->kind, Kind_file);
    EXPECT_EQ(f->mode_token(), Mode_out);
    // The file is opened by this first write. The expression is evaluated before it is written, so
    // 2 + 3 appears as 5.
    EXPECT_EQ(Write(f, Bin('+', Int(2), Int(3))), 1);
    EXPECT_STREQ(f->resolved_name, "log.txt");
    EXPECT_EQ(Write(f, Str("done")), 1);  // strings bare, without quotes
    EXPECT_EQ(Write(f, nullptr), 1);
    f->close();
    EXPECT_EQ(f->stream, nullptr);
    EXPECT_EQ(f->resolved_name, nullptr);
    EXPECT_EQ(Read_file(dir.file("log.txt")), "5\ndone\n\n");

    // Re-elaboration closes the file; the next write truncates it.
    Write(f, Int(7));
    // initialize closes the file with 7 already written; the following write opens it again from
    // the start, which is why only 8 is found at the end.
    f->initialize(nullptr);
    EXPECT_EQ(f->stream, nullptr);
    Write(f, Int(8));
    delete f;  // closes and flushes
    EXPECT_EQ(Read_file(dir.file("log.txt")), "8\n");
    EXPECT_EQ(Error_count, 0);
}

TEST_F(Files, StdOutputIsTheProgramsStandardOutput) {
    VHDL_outfile* f = out("o", Str("STD_OUTPUT"));
    std::string shown = Messages_of([&] {
        EXPECT_EQ(Write(f, Str("hello")), 1);
        EXPECT_EQ(f->stream, &std::cout);
        f->close();  // the standard stream is flushed, never deleted
        // Writing after close shows that the standard stream itself is still usable; the capture
        // takes in both texts in order.
        std::cout << "still open" << std::flush;
    });
    EXPECT_EQ(shown, "hello\nstill open");
    delete f;
}

TEST_F(Files, NamesThatCannotBeOpenedAreRefused) {
    // named is the file name the message must quote; where it is null the expression gave no name
    // and just the code is checked.
    struct Case {
        Expr_node* name;
        const char* code;
        const char* named;
    };
    // Any directory part is refused, even one that would stay below the output directory such as
    // sub/x.txt, and so are the empty name and "..".
    std::vector<Case> cases = {
        {Bin('+', Int(1), Int(2)), "E753", nullptr},  // no character string
        {Str("../escape.txt"), "E750", "../escape.txt"},
        {Str("/tmp/anywhere.txt"), "E750", "/tmp/anywhere.txt"},
        {Str("sub/x.txt"), "E750", "sub/x.txt"},
        {Str(".."), "E750", ".."},
        {Str(""), "E750", ""},
        {Str("missing/"), "E750", "missing/"},
    };
    for (Case& c : cases) {
        // Reset for each case, so that the count of 1 below shows that this write reported exactly
        // one error.
        Error_count = 0;
        VHDL_outfile* f = out("f", c.name);
        std::string shown = Messages_of([&] { EXPECT_EQ(Write(f, Int(1)), 0); });
        EXPECT_NE(shown.find(c.code), std::string::npos) << shown;
        if (c.named) {
            EXPECT_NE(shown.find(std::string("'") + c.named + "'"), std::string::npos) << shown;
        }
        EXPECT_EQ(f->stream, nullptr);
        EXPECT_EQ(Error_count, 1);
        delete f;
    }
    // Looks one level above the output directory, where the first refused path would have ended
    // up.
    EXPECT_EQ(access((dir.path() + "/../escape.txt").c_str(), F_OK), -1);
    Error_count = 0;
}

TEST_F(Files, InputFilesOpenForReading) {
    Write_file(dir.file("in.txt"), "x\n");
    VHDL_infile* in = new VHDL_infile(Safe_strdup("i"), text, Str("in.txt"));
    EXPECT_EQ(in->mode_token(), Mode_in);
    EXPECT_EQ(in->open(), 1);
    std::string line;
    std::getline(*in->stream, line);
    EXPECT_EQ(line, "x");
    // Re-elaboration closes an input file in the same way as an output file.
    in->initialize(nullptr);
    EXPECT_EQ(in->stream, nullptr);
    VHDL_infile* std_in = new VHDL_infile(Safe_strdup("s"), text, Str("STD_INPUT"));
    EXPECT_EQ(std_in->open(), 1);
    EXPECT_EQ(std_in->stream, &std::cin);
    delete std_in;
    VHDL_infile* none = new VHDL_infile(Safe_strdup("n"), text, Str("none.txt"));
    // The capture keeps the expected error out of the test's output; the failure shows in the
    // return value and in Error_count.
    Messages_of([&] { EXPECT_EQ(none->open(), 0); });
    EXPECT_STREQ(none->resolved_name, "none.txt");  // kept until the next close
    EXPECT_EQ(Error_count, 1);
    delete none;
    delete in;
    Error_count = 0;
}

// Neither file is opened here: the declaration is printed from the name expression, in quotes,
// while print shows the same name without them.
TEST_F(Files, DeclarationsAndPrint) {
    VHDL_outfile* o = out("log", Str("log.txt"));
    VHDL_infile* i = new VHDL_infile(Safe_strdup("src"), text, Str("STD_INPUT"));
    std::ostringstream os;
    o->print_declaration(os);
    i->print_declaration(os);
    EXPECT_EQ(os.str(), "FILE log:text IS OUT \"log.txt\";\nFILE src:text IS IN \"STD_INPUT\";\n");
    std::ostringstream p;
    o->print(p);
    EXPECT_NE(p.str().find("  File name:  log.txt"), std::string::npos) << p.str();
    delete o;
    delete i;
}

// The round trip keeps the file names and nothing of an open stream; damaged
// copies end cleanly.
TEST_F(Files, PersistentFormRoundTrip) {
    VHDL_outfile* o = out("log", Str("log.txt"));
    t.add_symbol(o);
    t.add_symbol(new VHDL_infile(Safe_strdup("src"), text, Str("in.txt")));
    // Opened before it is stored, so that the stored object has a live stream and a resolved name
    // that must not come back.
    o->open();
    std::string path = Temp_name("files.vif");
    Write_root(&t, path);
    // Closed before the restored object writes to the same file, and before the two tables are
    // compared as text.
    o->close();
    Symbol_table* back = Cast_to<Symbol_table>(Read_root(path));
    ASSERT_NE(back, nullptr);
    VHDL_outfile* o2 = Cast_to<VHDL_outfile>(back->lookup("log"));
    VHDL_infile* i2 = Cast_to<VHDL_infile>(back->lookup("src"));
    ASSERT_NE(o2, nullptr);
    ASSERT_NE(i2, nullptr);
    EXPECT_EQ(o2->stream, nullptr);
    EXPECT_EQ(o2->resolved_name, nullptr);
    std::ostringstream mine, theirs;
    t.print(mine);
    back->print(theirs);
    EXPECT_EQ(theirs.str(), mine.str());
    EXPECT_EQ(Write(o2, Int(4)), 1);
    // Deleting the table deletes its files too, which flushes the line so that it can be read from
    // disk.
    delete back;
    EXPECT_EQ(Read_file(dir.file("log.txt")), "4\n");

    std::string damaged = Temp_name("files-damaged.vif");
    // Each round reads a damaged copy, prints whatever table comes out and deletes it. A copy that
    // yields no table is acceptable, hence the test for null; the numbers of the rounds that ended
    // badly are returned.
    std::vector<int> unclean = Unclean_damaged_rounds(path, damaged, 100, 11, [](const std::string& file) {
        Symbol_table* table = Cast_to<Symbol_table>(Read_root(file));
        std::ostringstream os;
        if (table) table->print(os);
        delete table;
    });
    EXPECT_EQ(unclean, std::vector<int>{}) << "rounds whose damaged copy ended otherwise";
}

}  // namespace
