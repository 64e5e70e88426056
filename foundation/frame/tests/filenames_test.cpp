// File names and the path search, in their Linux forms.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "foundation/frame/filenames.h"
#include "tests/support/test_support.h"

TEST(Paths, NameAndExtension) {
    struct Case {
        const char *path, *name, *extension;
    } cases[] = {
        {"/a/b.vhd", "b.vhd", ".vhd"}, {"b.vhd", "b.vhd", ".vhd"},      {"a.b/c", "c", nullptr},
        {"dir/", "", nullptr},         {"x.tar.gz", "x.tar.gz", ".gz"}, {"c:file.vhd", "c:file.vhd", ".vhd"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(Path_file_name(c.path), c.name) << c.path;
        EXPECT_STREQ(Path_extension(c.path), c.extension) << c.path;
    }
}

TEST(Paths, ChangeAndDefaultExtension) {
    struct Case {
        const char *path, *extension, *changed, *defaulted;
    } cases[] = {
        {"a.b/c", "rpt", "a.b/c.rpt", "a.b/c.rpt"},
        {"c.vhd", "rpt", "c.rpt", "c.vhd"},
        {"/x/top.vhd", nullptr, "/x/top", "/x/top.vhd"},
        {"top", nullptr, "top", "top"},
        {"../a/top.vif", "pla", "../a/top.pla", "../a/top.vif"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Path_change_extension(c.path, c.extension), c.changed) << c.path;
        EXPECT_EQ(Path_default_extension(c.path, c.extension), c.defaulted) << c.path;
    }
}

TEST(Paths, JoinAndSlashes) {
    EXPECT_EQ(Path_join("/usr/lib", "x"), "/usr/lib/x");
    EXPECT_EQ(Path_join("/usr/lib/", "x"), "/usr/lib/x");
    EXPECT_EQ(Path_join("", "x"), "/x");
    char name[] = "lib\\common\\work";
    EXPECT_STREQ(Path_to_slashes(name), "lib/common/work");
    EXPECT_EQ(Path_to_slashes(std::string("a\\b/c")), "a/b/c");
}

TEST(Paths, Relative) {
    struct Case {
        const char *from, *to, *expected;
    } cases[] = {
        {"/a/b", "/a/c/f.vhd", "../c/f.vhd"},
        {"/a", "/a/b/f.vhd", "b/f.vhd"},
        {"/a/bcd", "/a/bxy", "../bxy"},
        {"/a/b", "/a/b", "."},
        {"/a/b/", "/a/b", "."},
        {"/x", "/y", "../y"},
        {"src", "lib/f.vhd", "lib/f.vhd"},
        {"/a/b/c", "/a/f.vhd", "../../f.vhd"},
    };
    for (const Case& c : cases) EXPECT_EQ(Path_relative(c.from, c.to), c.expected) << c.from << " -> " << c.to;
}

TEST(Paths, Resolve) {
    struct Case {
        const char *base, *name, *expected;
    } cases[] = {
        {"/a/b", "../../x", "/x"},   {"/a/b", ".", "/a/b"},           {"/a/b/", "../x", "/a/x"},
        {"/a/b", "c/d", "/a/b/c/d"}, {"/a/b", "/abs/f", "/abs/f"},    {"/a/b", "..", "/a/"},
        {"/a", "../../../x", "/x"},  {"/a/b", "..x/y", "/a/b/..x/y"},
    };
    for (const Case& c : cases) EXPECT_EQ(Path_resolve(c.base, c.name), c.expected) << c.base << " + " << c.name;
}

TEST(Paths, ExpandVarsAndCwd) {
    setenv("ZYRA_T_DIR", "/opt/z", 1);
    unsetenv("ZYRA_T_UNSET");
    EXPECT_EQ(Path_expand_vars("$ZYRA_T_DIR/bin/$ZYRA_T_UNSET/x$"), "/opt/z/bin/ZYRA_T_UNSET/x$");
    EXPECT_EQ(Path_expand_vars("a$-b"), "a$-b");
    EXPECT_EQ(Path_in_cwd("/abs"), "/abs");
    char* cwd = getcwd(nullptr, 0);
    EXPECT_EQ(Path_in_cwd("f.vhd"), std::string(cwd) + "/f.vhd");
    free(cwd);
}

namespace {
void touch(const std::string& name) { Write_file(name, "x"); }
}  // namespace

TEST(Paths, FindFileOnPath) {
    mkdir("ffp", 0755);
    mkdir("ffp/one", 0755);
    mkdir("ffp/two", 0755);
    mkdir("ffp/dir.msg", 0755);
    touch("ffp/one/data.txt");
    touch("ffp/two/data.txt");
    touch("ffp_local.txt");
    std::string out;
    // Both separators, empty entries skipped.
    setenv("ZYRA_T_PATH", ":ffp/none;ffp/one::ffp/two/;", 1);
    const char* cursor = nullptr;
    ASSERT_EQ(Find_file_on_path("data.txt", out, &cursor, "ZYRA_T_PATH"), 1);
    EXPECT_EQ(out, "ffp/one/data.txt");
    ASSERT_EQ(Find_file_on_path("data.txt", out, &cursor, "ZYRA_T_PATH"), 1);
    EXPECT_EQ(out, "ffp/two/data.txt");
    EXPECT_EQ(Find_file_on_path("data.txt", out, &cursor, "ZYRA_T_PATH"), 0);
    // With a variable named, the bare name itself is not tried.
    EXPECT_EQ(Find_file_on_path("ffp_local.txt", out, nullptr, "ZYRA_T_PATH"), 0);
    EXPECT_EQ(Find_file_on_path("data.txt", out, nullptr, "ZYRA_T_UNSET"), 0);
    // Without one: the name itself first, then PATH.
    ASSERT_EQ(Find_file_on_path("ffp_local.txt", out), 1);
    EXPECT_EQ(out, "ffp_local.txt");
    std::string old_path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", "ffp/two", 1);
    ASSERT_EQ(Find_file_on_path("data.txt", out), 1);
    EXPECT_EQ(out, "ffp/two/data.txt");
    int fd = Open_on_path("data.txt");
    EXPECT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(Open_on_path("absent.txt"), -1);
    // A directory is no data file.
    EXPECT_EQ(Find_file_on_path("ffp/dir.msg", out), 0);
    setenv("PATH", old_path.c_str(), 1);
}

TEST(Files, StandardNamesAndCreateMode) {
    EXPECT_EQ(Open_for_reading("<stdin>"), 0);
    EXPECT_EQ(Create_for_writing("<stdout>"), 1);
    unlink("created.out");
    mode_t old = umask(0);
    int fd = Create_for_writing("created.out");
    umask(old);
    ASSERT_GE(fd, 0);
    close(fd);
    struct stat st;
    ASSERT_EQ(stat("created.out", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(Open_for_reading("no/such/file"), -1);
}
