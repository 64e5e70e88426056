// Response files, window options and exit statuses of the program entry.
#include "foundation/frame/entry.h"
#include "platform/shell_link.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> expand(std::vector<std::string> args) {
    std::vector<char*> v;
    for (auto& a : args) v.push_back(&a[0]);
    v.push_back(nullptr);
    int argc = static_cast<int>(args.size());
    char** argv = v.data();
    Expand_response_files(&argc, &argv, v.data());
    std::vector<std::string> out(argv, argv + argc);
    EXPECT_EQ(argv[argc], nullptr);
    return out;
}

TEST(ResponseFiles, NestedFilesExpandInOrder) {
    Temp_dir d;
    std::string b = d.write("b", "b1\n  b2\t@" + d.path() + "/c\n");
    d.write("c", "c1 c2");
    std::string a = d.write("a", "a1 @" + b + " a2\r\n");
    auto out = expand({"prog", "x", "@" + a, "y", "@", "@" + d.path() + "/missing", "z"});
    std::vector<std::string> want = {"prog", "x", "a1", "b1", "b2", "c1", "c2", "a2", "y", "z"};
    EXPECT_EQ(out, want);
    // The same file twice is no recursion.
    out = expand({"prog", "@" + d.path() + "/c", "@" + d.path() + "/c"});
    want = {"prog", "c1", "c2", "c1", "c2"};
    EXPECT_EQ(out, want);
}

TEST(ResponseFiles, LongWordsStayWhole) {
    Temp_dir d;
    std::string word(300, 'w');
    auto out = expand({"prog", "@" + d.write("long", word + "\n")});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1], word);
}

// A million references, each to a file that yields nothing or one word: the
// expansion looks at each word once (splicing every file into the command
// line in turn took time in the product of the references and the words
// after them, hours for this list).
TEST(ResponseFiles, AMillionReferencesExpandInOnePass) {
    Temp_dir d;
    const int count = 1000000;
    std::string refs;
    refs.reserve(size_t(count) * 4);
    for (int i = 0; i < count; ++i) refs += i % 1000 == 0 ? "@o " : "@n ";
    d.write("list", refs);
    d.write("o", "one");
    char* previous = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(d.path().c_str()), 0);
    auto out = [] {
        Cpu_limit limit(120);  // ends the test run rather than hanging it
        return expand({"prog", "@list", "last"});
    }();
    EXPECT_EQ(chdir(previous), 0);
    free(previous);
    ASSERT_EQ(out.size(), size_t(2 + count / 1000));
    EXPECT_EQ(out.front(), "prog");
    EXPECT_EQ(out[1], "one");
    EXPECT_EQ(out.back(), "last");
    Release_response_files();
}

TEST(ResponseFilesDeathTest, FileThatNamesItselfStops) {
    Temp_dir d;
    std::string self = d.path() + "/self";
    d.write("self", "a @" + self + " @" + self);
    EXPECT_EXIT(expand({"prog", "@" + self}), testing::ExitedWithCode(255), "refers to itself");
    std::string one = d.path() + "/one";
    std::string two = d.write("two", "t @" + one);
    d.write("one", "o @" + two);
    EXPECT_EXIT(expand({"prog", "@" + one}), testing::ExitedWithCode(255), "refers to itself");
}

TEST(WindowOptions, PipeArgumentsAreRemovedAndTheOthersStay) {
    struct Case {
        std::vector<std::string> args;
        long pipe;
        bool log_off, close;
        std::vector<std::string> rest;
    } cases[] = {
        {{"p", "-%wpipe7", "in"}, 7, false, false, {"p", "in"}},
        {{"p", "-%wpipe"}, 0, false, false, {"p"}},
        {{"p", "-%wpipex12"}, 0, false, false, {"p"}},
        {{"p", "-%wpipe3", "-%wpipe45", "-%wexit", "-%wclose"}, 45, true, true, {"p", "-%wexit", "-%wclose"}},
        {{"p", "-%WEXIT", "-%wexitx", "-%wclose2"}, 0, false, false, {"p", "-%WEXIT", "-%wexitx", "-%wclose2"}},
        {{"p", "-%wpipe99999999999"}, 0, false, false, {"p"}},
        {{"-%wpipe5"}, 0, false, false, {"-%wpipe5"}},
    };
    for (Case& c : cases) {
        std::vector<char*> v;
        for (auto& a : c.args) v.push_back(&a[0]);
        v.push_back(nullptr);
        int argc = static_cast<int>(c.args.size());
        Window_options o = Scan_window_options(&argc, v.data());
        EXPECT_EQ(o.pipe_number, c.pipe) << c.args[1 % c.args.size()];
        EXPECT_EQ(o.log_off, c.log_off);
        EXPECT_EQ(o.close, c.close);
        EXPECT_EQ(std::vector<std::string>(v.data(), v.data() + argc), c.rest);
        EXPECT_EQ(v[argc], nullptr);
    }
}

TEST(ExitStatus, EightBitsWithAbortAndCountsApart) {
    const int cases[][2] = {{0, 0},        {1, 1},    {254, 254}, {255, 254}, {256, 254},
                            {100000, 254}, {-1, 255}, {-2, 254},  {-256, 255}};
    for (auto& c : cases) EXPECT_EQ(Exit_status_code(c[0]), c[1]) << c[0];
}

void say_hook(int n) { std::fprintf(stderr, "hook ran with %d\n", n); }

TEST(ExitProgramDeathTest, RunsTheHookAndEndsWithTheStatus) {
    EXPECT_EQ(Set_exit_hook(say_hook, 42), 42);
    EXPECT_EXIT(Exit_program(3), testing::ExitedWithCode(3), "hook ran with 42");
    EXPECT_EXIT(Exit_program(-1), testing::ExitedWithCode(255), "");
    EXPECT_EXIT(Exit_program(1000), testing::ExitedWithCode(254), "");
    Set_exit_hook(nullptr, 0);
}

TEST(ShellLinkDirectory, OnlyAPrivateDirectoryOfTheUserIsUsable) {
    Temp_dir d;
    ASSERT_EQ(chmod(d.path().c_str(), 0700), 0);
    EXPECT_TRUE(Shell_link_directory_usable(d.path().c_str()));
    ASSERT_EQ(chmod(d.path().c_str(), 0750), 0);
    EXPECT_FALSE(Shell_link_directory_usable(d.path().c_str()));
    ASSERT_EQ(chmod(d.path().c_str(), 0701), 0);
    EXPECT_FALSE(Shell_link_directory_usable(d.path().c_str()));
    ASSERT_EQ(chmod(d.path().c_str(), 0700), 0);
    std::string link = d.path() + "/link";
    ASSERT_EQ(mkdir((d.path() + "/inner").c_str(), 0700), 0);
    ASSERT_EQ(symlink((d.path() + "/inner").c_str(), link.c_str()), 0);
    EXPECT_FALSE(Shell_link_directory_usable(link.c_str()));
    EXPECT_FALSE(Shell_link_directory_usable(d.write("plain", "x").c_str()));
    EXPECT_FALSE(Shell_link_directory_usable((d.path() + "/none").c_str()));
    if (geteuid() == 0) {
        // A directory of another user is refused even when it is private.
        ASSERT_EQ(chown((d.path() + "/inner").c_str(), 12345, 12345), 0);
        EXPECT_FALSE(Shell_link_directory_usable((d.path() + "/inner").c_str()));
    }
}

TEST(ShellLinkDirectory, RuntimeDirectoryComesFromTheEnvironment) {
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    std::string keep = saved ? saved : "";
    setenv("XDG_RUNTIME_DIR", "/run/user/77", 1);
    EXPECT_EQ(Shell_link_directory(), "/run/user/77");
    EXPECT_EQ(Shell_link_socket_name(Shell_link_directory(), 7), "/run/user/77/DDE_zyramsg_7");
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(Shell_link_directory(), "/tmp/zyra-" + std::to_string(geteuid()));
    if (saved) setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
}

}  // namespace
