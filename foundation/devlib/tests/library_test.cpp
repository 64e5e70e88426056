// Design-library lookup: zyra.rc, library directories, the unit search and its
// chain, on libraries made by tools/libbuild.
#include "foundation/devlib/library.h"

#include "foundation/devlib/keyed_index.h"
#include "foundation/frame/options.h"
#include "foundation/frame/report.h"
#include "tests/support/msg_file_check.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Builds the path one piece at a time, so "a/b" makes "a/" and then "a/b/". The result of mkdir is
// ignored, since leading directories usually exist already; a real failure shows up only when
// something later uses the directory.
void make_dirs(const std::string& path) {
    std::string part;
    std::stringstream s(path);
    std::string piece;
    // Splitting "/x/y" gives an empty first piece, which the loop skips, so the leading slash has
    // to be put back here or an absolute path would turn relative.
    if (!path.empty() && path[0] == '/') part = "/";
    while (std::getline(s, piece, '/')) {
        if (piece.empty()) continue;
        part += piece + "/";
        ::mkdir(part.c_str(), 0755);
    }
}

// The search restarts one character after a hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Each test runs in a fresh working directory with a fresh environment.
class Library : public ::testing::Test {
protected:
    std::unique_ptr<Temp_dir> temp;
    std::string home, old_cwd, libbuild;

    // The device library name is kept between lookups in the same process, so it is forgotten here
    // along with the options; otherwise a test could see the name formed by an earlier one. The
    // relative paths used by the tests depend on the chdir into the temporary directory.
    void SetUp() override {
        char buf[PATH_MAX];
        old_cwd = getcwd(buf, sizeof buf) ? buf : ".";
        temp.reset(new Temp_dir("devlib_library"));
        home = temp->path();
        ASSERT_EQ(chdir(home.c_str()), 0);
        libbuild = Build_dir() + "/tools/bin/libbuild";
        unsetenv("VANTREL_DIR");
        Opt_library_path_count = 0;
        Error_limit = 0;
        Library_forget_device_library();
    }

    // Leaves the temporary directory before deleting it, so the process is not left in a removed
    // directory. Opt_library_paths may still hold pointers into strings local to the finished
    // test, and the zero count marks those entries as not in use.
    void TearDown() override {
        ASSERT_EQ(chdir(old_cwd.c_str()), 0);
        temp.reset();
        unsetenv("VANTREL_DIR");
        Opt_library_path_count = 0;
    }

    // A library made by libbuild; design files hold their own name as text.
    void build(const std::string& dir, const std::string& args) {
        make_dirs(dir);
        // The directory is quoted but args is passed raw, so the shell splits it into words. A
        // failed assertion here leaves only this helper; the calling test runs on.
        std::string cmd = libbuild + " '" + dir + "' " + args;
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }

    // Returns an absolute path, so the result can be put straight after -f.
    std::string design(const std::string& name) {
        Write_file(home + "/" + name, name);
        return home + "/" + name;
    }
};

TEST_F(Library, ConfigurationFile) {
    Write_file("zyra.rc",
               "mylib c:\\libs\\my\r\n"
               "# commented words here\n"
               "single\n"
               "other /abs/dir\textra words\n"
               "mylib /second\n");
    {
        // The block ends this object's life before the file is read back, so a write made as late
        // as its destructor would be noticed.
        Libconfig config;
        int line = -1;
        // Lines count from 0 and the first of the two "mylib" lines wins. Backslashes come back as
        // slashes and the carriage return is dropped.
        EXPECT_STREQ(config.find("mylib", &line), "c:/libs/my");
        EXPECT_EQ(line, 0);
        // The value stops at the tab; the words after it are not part of the directory.
        EXPECT_STREQ(config.find("other"), "/abs/dir");
        EXPECT_EQ(config.find("#"), nullptr);
        EXPECT_EQ(config.find("single"), nullptr);
        EXPECT_EQ(config.find("MYLIB"), nullptr);
        const char *name, *dir;
        ASSERT_EQ(config.get(1, &name, &dir), 1);
        EXPECT_EQ(name, nullptr);
        EXPECT_EQ(dir, nullptr);
        ASSERT_EQ(config.get(3, &name, &dir), 1);
        EXPECT_STREQ(name, "other");
        EXPECT_EQ(config.get(5, &name, &dir), 0);
    }
    EXPECT_EQ(Read_file("zyra.rc").find("# Set"), std::string::npos);  // unchanged: not rewritten
    {
        Libconfig config;
        // Setting a known name rewrites its line in place, a null directory removes the line, and
        // an unknown name is appended at the end.
        config.set("mylib", "/new/place");
        config.set("other", nullptr);
        config.set("added", "/added");
    }
    std::string text = Read_file("zyra.rc");
    // rfind with position 0 tests for a prefix. What follows "# Set " is left unchecked.
    EXPECT_EQ(text.rfind("mylib\t/new/place\t\t# Set ", 0), 0u) << text;
    EXPECT_EQ(text.find("other"), std::string::npos);
    // The second "mylib" line survives, as set changes only the first match; it now follows
    // "single" directly because the "other" line between them is gone.
    EXPECT_NE(text.find("# commented words here\nsingle\nmylib /second\nadded\t/added\t\t# Set "), std::string::npos)
        << text;
    EXPECT_EQ(text.back(), '\n');
    Libconfig again;
    EXPECT_STREQ(again.find("added"), "/added");
}

// The steps add sources in rising order of precedence: the bare name, the directory under
// VANTREL_DIR, an existing path in the working directory, and last the zyra.rc entry. Reordering
// them would hide the weaker ones.
TEST_F(Library, LibraryDirectories) {
    const std::string vantrel = home + "/inst";
    make_dirs(vantrel + "/lib/ieee/work");
    EXPECT_EQ(Library_directory("ieee"), "ieee");  // no VANTREL_DIR
    setenv("VANTREL_DIR", vantrel.c_str(), 1);
    EXPECT_EQ(Library_directory("ieee"), vantrel + "/lib/ieee/work");
    EXPECT_EQ(Library_directory("absent"), "absent");
    make_dirs("ieee");  // an existing path is taken as it is
    EXPECT_EQ(Library_directory("ieee"), "ieee");
    Write_file("zyra.rc", "ieee /configured\nodd ../up\n");
    EXPECT_EQ(Library_directory("ieee"), "/configured");
    EXPECT_EQ(Library_directory("odd"), "../up");  // the user's own configuration
    // A name that is no identifier never becomes a path.
    EXPECT_EQ(Library_directory("../../etc"), "");
    EXPECT_EQ(Library_directory("a/b"), "");
}

TEST_F(Library, UnitsFoundThroughZyraRcVantrelAndSearchPaths) {
    const std::string lib = home + "/libs/mine";
    // The keys after a -f belong to that file until the next -f. In the generic key, "1.2" is the
    // signature that the lookup below passes as {1, 2}.
    build(lib, "-f " + design("top.vif") + " entity:top architecture:top -f " + design("pkg.vif") +
                   " package:both entity:both -f " + design("top_1_2.vif") + " entity:top_1_2 generic:top:1.2:top_1_2");
    std::string found;

    // Through zyra.rc.
    Write_file("zyra.rc", "mine " + lib + "\n");
    // The fifth argument is the quiet flag: with 0 a failed search is reported, with 1 it only
    // returns 0.
    ASSERT_EQ(Find_library_unit("mine", "top", 0, found, 0, nullptr), 1);
    EXPECT_EQ(found, lib + "/top.vif");
    EXPECT_EQ(Read_file(found), "top.vif");  // libbuild copied the file
    ASSERT_EQ(Find_library_unit("mine", "both", 0, found, 0, nullptr), 1);
    EXPECT_EQ(found, lib + "/pkg.vif");  // the package key wins
    std::vector<long> sig = {1, 2};
    ASSERT_EQ(Find_library_unit("mine", "top", 0, found, 0, &sig), 1);
    EXPECT_EQ(found, lib + "/top_1_2.vif");
    std::vector<long> other_sig = {1, 3};
    // A signature with no matching entry fails, rather than falling back to the plain "top" that
    // the same library holds.
    EXPECT_EQ(Find_library_unit("mine", "top", 0, found, 1, &other_sig), 0);

    // Through VANTREL_DIR/lib: the library's own name, and the device and common
    // libraries behind "work".
    std::remove("zyra.rc");
    const std::string vantrel = home + "/inst";
    make_dirs(vantrel + "/bin");
    Write_file(vantrel + "/bin/devices.dat", Read_file(Stage_dir() + "/bin/devices.dat"));
    build(vantrel + "/lib/mine/work", "-f " + design("ip.vif") + " entity:ip");
    build(vantrel + "/lib/lk82x/work", "-f " + design("cell.vif") + " entity:cell");
    build(vantrel + "/lib/lk82x/stdlogic", "-f " + design("cell_std.vif") + " entity:cell");
    build(vantrel + "/lib/common/work", "-f " + design("rtlpkg.vif") + " package:rtlpkg");
    build(home + "/wk826", "-f " + design("mytop.vif") + " entity:mytop");
    setenv("VANTREL_DIR", vantrel.c_str(), 1);
    ASSERT_EQ(Find_library_unit("mine", "ip", 0, found, 0, nullptr), 1);
    EXPECT_EQ(found, vantrel + "/lib/mine/work/ip.vif");
    Write_file("zyra.rc", "work wk826\n");  // work's directory text names device k826
    ASSERT_EQ(Find_library_unit("work", "mytop", 0, found, 0, nullptr), 1);
    // The path is relative because zyra.rc gives a relative directory, which is used as written.
    EXPECT_EQ(found, "wk826/mytop.vif");
    // "cell" is not in wk826, so the chain moves on: "wk826" without its first character is
    // "k826", which gives lk82x, and its work directory holds the unit.
    ASSERT_EQ(Find_library_unit("work", "cell", 0, found, 0, nullptr), 1);
    EXPECT_EQ(found, vantrel + "/lib/lk82x/work/cell.vif");
    // Null is enough here because the search above has already formed the name.
    EXPECT_EQ(Device_library_name(nullptr), "lk82x");
    // The name is formed once per run from work's directory text without its
    // first character: "libnames" matches it without regard to case, and a
    // text without an entry is taken as it is.
    const std::pair<const char*, const char*> device_names[] = {
        {"wk826", "lk82x"}, {"WK826", "lk82x"}, {"xk16v8d", "lpld"}, {"wnodevice", "lnodevice"}};
    for (const auto& c : device_names) {
        Library_forget_device_library();
        EXPECT_EQ(Device_library_name(c.first), c.second) << c.first;
        // A different text is passed on purpose: the answer must still be the name formed by the
        // call before.
        EXPECT_EQ(Device_library_name("wk826"), c.second) << c.first;
    }
    // The loop ends with "lnodevice" remembered, which would send the next searches to a library
    // that was never built.
    Library_forget_device_library();
    // With the third argument 1, the same unit comes from stdlogic instead of the device library's
    // work directory.
    ASSERT_EQ(Find_library_unit("work", "cell", 1, found, 0, nullptr), 1);
    EXPECT_EQ(found, vantrel + "/lib/lk82x/stdlogic/cell_std.vif");
    ASSERT_EQ(Find_library_unit("work", "rtlpkg", 1, found, 0, nullptr), 1);
    EXPECT_EQ(found, vantrel + "/lib/common/work/rtlpkg.vif");
    EXPECT_EQ(Find_library_unit("mine", "cell", 0, found, 1, nullptr), 0);  // only "work" has the chain

    // Through -i.
    unsetenv("VANTREL_DIR");
    const std::string extra = home + "/extra";
    build(extra, "-f " + design("far.vif") + " configuration:far_cfg entity:far");
    // The first path does not exist and must be passed over without ending the search. The array
    // keeps bare pointers, so extra has to outlive the lookups.
    Opt_library_paths[0] = "/nonexistent/lib";
    Opt_library_paths[1] = extra.c_str();
    Opt_library_path_count = 2;
    ASSERT_EQ(Find_library_unit("anything", "far", 0, found, 0, nullptr), 1);
    EXPECT_EQ(found, extra + "/far.vif");

    // Nowhere: E371 with the unit, the library and its directory.
    int errors = Error_count;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(Find_library_unit("work", "foo", 0, found, 0, nullptr), 0);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("(E371) Can't find 'foo' in library 'work' with path 'wk826'."), std::string::npos) << out;
    EXPECT_EQ(Error_count, errors + 1);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(Find_library_unit("work", "foo", 0, found, 1, nullptr), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    // At the source position that the elaboration has set.
    Library_source_position = [](int* line, int* column) { *line = 7, *column = 3; };
    Set_source_name("top.vhd");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(Find_library_unit("work", "foo", 0, found, 0, nullptr), 0);
    out = ::testing::internal::GetCapturedStdout();
    // The fixture does not reset the source name or the position hook, so both are cleared here to
    // keep them out of later tests.
    Set_source_name(nullptr);
    Library_source_position = nullptr;
    EXPECT_EQ(out, "top.vhd (line 7, col 3):  (E371) Can't find 'foo' in library 'work' with path 'wk826'.\n");
}

TEST_F(Library, CorruptIndexReportedOnceAndSearchGoesOn) {
    const std::string work = home + "/work";
    build(work, "-f " + design("mine.vif") + " entity:cpu entity:alu");
    const std::string extra = home + "/extra";
    build(extra, "-f " + design("good.vif") + " entity:cpu");
    // Damage the root leaf: a trailing length byte that disagrees with its leading one.
    std::string index = Read_file(work + "/index");
    // The index is made of 256-byte blocks and the root is block 2, so it starts at byte 512.
    const size_t root = 2 * 256;
    // Stops the test if the root is not a leaf, since the offset computed next would then hit
    // something else.
    ASSERT_EQ(index[root + 2] & 1, 1);
    // With a leading length of 10, the changed byte is 512 + 4 + 2 + 10 = 528. Flipping one bit
    // guarantees a mismatch, and the uint8_t cast keeps a length above 127 from turning negative.
    index[root + 4 + 2 + size_t(uint8_t(index[root + 4]))] ^= 0x40;
    Write_file(work + "/index", index);
    Opt_library_paths[0] = extra.c_str();
    Opt_library_path_count = 1;
    int errors = Error_count;
    std::string found;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(Find_library_unit("work", "cpu", 0, found, 0, nullptr), 1);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(count_of(out, "(E370) Error reading library 'work'"), 1) << out;
    // The wider pattern shows that E370 is the only E3xx message: since the unit is found further
    // on, no E371 may follow.
    EXPECT_EQ(count_of(out, "(E3"), 1) << out;
    EXPECT_EQ(Error_count, errors + 1);
    EXPECT_EQ(found, extra + "/good.vif");
    EXPECT_EQ(Read_file(work + "/index"), index);  // the damaged index is left as it was
}

TEST_F(Library, StoredNamesStayInsideTheLibrary) {
    const std::string lib = home + "/lib";
    build(lib, "-f " + design("ok.vif") + " entity:ok");
    std::string dir = lib;
    int h = Open_library_index(nullptr, dir, 0, 0, 0);
    ASSERT_NE(h, 0);
    // The keys go straight into the index, because libbuild would not store such names. They try a
    // parent directory, a slash and a backslash after the "@".
    for (std::string key : {"0002evil@../outside.vif", "0002slash@sub/x.vif", "0002back@..\\x.vif"})
        ASSERT_EQ(Index_insert(h, key.data(), int(key.size())), 1);
    // Closed before the lookups below, which open the library by its directory and must find the
    // new keys there.
    ASSERT_EQ(Index_close(h), 1);
    std::string found;
    for (const char* unit : {"evil", "slash", "back"}) {
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(Library_dir_find_unit(lib.c_str(), unit, found, nullptr), 0) << unit;
        EXPECT_NE(::testing::internal::GetCapturedStdout().find("(E370)"), std::string::npos) << unit;
    }
    // The bad entries do not spoil the rest: a proper unit in the same index is still found.
    EXPECT_EQ(Library_dir_find_unit(lib.c_str(), "ok", found, nullptr), 1);
    // libbuild refuses file names that could not be stored.
    make_dirs(home + "/bad name");
    Write_file(home + "/bad name/x-y.vif", "x");
    // The path is quoted because of its space, so the non-zero status cannot come from the shell
    // splitting it into two words.
    EXPECT_NE(
        std::system((libbuild + " '" + lib + "' -f '" + home + "/bad name/x-y.vif' entity:xy 2>/dev/null").c_str()), 0);
}

TEST_F(Library, OpeningIndexes) {
    std::string dir = home + "/nolib";
    ::testing::internal::CaptureStdout();
    // A return of 0 means no index was opened; real handles are non-zero.
    EXPECT_EQ(Open_library_index(nullptr, dir, 0, 0, 1), 0);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("(E369)"), std::string::npos) << out;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(Open_library_index(nullptr, dir, 0, 1, 1), 0);  // quiet
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    // The third argument asks for creation, which makes the missing directory as well as the index
    // in it.
    int h = Open_library_index(nullptr, dir, 1, 0, 0);  // created
    ASSERT_NE(h, 0);
    Index_close(h);
    // A new, empty index already has seven 256-byte blocks, 1792 bytes in all.
    EXPECT_EQ(Read_file(dir + "/index").size(), size_t(7 * 256));
    Write_file(dir + "/index", std::string(512, 'x'));
    ::testing::internal::CaptureStdout();
    // Quiet silences the message for a missing library but not the one for a file that is no valid
    // index.
    EXPECT_EQ(Open_library_index(nullptr, dir, 0, 1, 1), 0);
    out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("(E365)"), std::string::npos) << out;
}

TEST_F(Library, FileList) {
    const std::string lib = home + "/mine";
    build(lib, "-f " + design("b.vif") + " entity:b -f " + design("a.vif") + " entity:a package:p");
    Write_file("zyra.rc", "mine " + lib + "\n");
    Library_files files("mine");
    std::vector<std::string> seen;
    std::string path;
    while (files.next(path)) seen.push_back(path);
    // The directory itself comes first, with a trailing slash, then the design files by name and
    // not in the order they were built. a.vif is listed once although two units are stored in it.
    EXPECT_EQ(seen, (std::vector<std::string>{lib + "/", lib + "/a.vif", lib + "/b.vif"}));
    EXPECT_GE(File_mtime((lib + "/a.vif").c_str()), 0);
    // -1 stands for a file that does not exist, so callers must test for it before comparing
    // times.
    EXPECT_EQ(File_mtime((lib + "/none").c_str()), -1);
}

// Every message of devices.dat and the libraries has its text in vhdl.msg.
TEST(Library_messages, MessageFileHasTheirTexts) {
    // The problems are joined into one text so that a failure shows the whole list at once.
    std::vector<std::string> problems = Msg_file_problems(Msg_file_path());
    std::string all;
    for (auto& p : problems) all += p + "\n";
    EXPECT_TRUE(problems.empty()) << all;
    for (const char* code : {"E364", "E365", "E369", "E370", "E371", "E1800", "E1801", "E1803", "E1804", "E1805",
                             "E1806", "E1807", "E1808", "E1809", "E1810", "E1811"})
        EXPECT_NE(Find_text_msg(code), nullptr) << code;
}

}  // namespace
