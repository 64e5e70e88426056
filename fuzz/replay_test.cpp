// Every file of fuzz/corpus/<target>/ through its target, in the normal
// build: the seeds and every input that ever exposed a defect. A crash, a
// hang or a failed check of the target fails the test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

fs::path Corpus() { return fs::path(Source_dir()) / "fuzz" / "corpus"; }

std::vector<std::string> Target_names() {
    std::vector<std::string> names;
    for (const Fuzz_target_entry& t : Fuzz_targets()) names.push_back(t.name);
    return names;
}

// The programs' console output goes nowhere while a corpus file runs; the
// name of the file goes to the test's log first.
class Quiet_console {
public:
    Quiet_console() {
        std::fflush(nullptr);
        std::cout.flush();
        saved_out_ = dup(1);
        saved_err_ = dup(2);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        close(null);
        Fuzz_report_fd = saved_err_;
    }
    ~Quiet_console() {
        std::fflush(nullptr);
        std::cout.flush();
        std::cerr.flush();
        Fuzz_report_fd = 2;
        dup2(saved_out_, 1);
        dup2(saved_err_, 2);
        close(saved_out_);
        close(saved_err_);
        std::cout.clear();
        std::cerr.clear();
    }

private:
    int saved_out_, saved_err_;
};

TEST(FuzzCorpus, EveryTargetHasSeedsAndEveryFolderATarget) {
    std::set<std::string> folders;
    for (const auto& entry : fs::directory_iterator(Corpus()))
        if (entry.is_directory()) folders.insert(entry.path().filename().string());
    std::vector<std::string> names = Target_names();
    EXPECT_EQ(folders, std::set<std::string>(names.begin(), names.end()));
    for (const std::string& name : names) EXPECT_FALSE(fs::is_empty(Corpus() / name)) << name;
}

class FuzzReplay : public testing::TestWithParam<std::string> {};

TEST_P(FuzzReplay, EveryCorpusFileEndsCleanly) {
    Fuzz_function target = nullptr;
    for (const Fuzz_target_entry& t : Fuzz_targets())
        if (t.name == GetParam()) target = t.function;
    ASSERT_NE(target, nullptr);
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(Corpus() / GetParam()))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        std::cerr << "replay " << GetParam() << "/" << file.filename().string() << std::endl;
        std::vector<uint8_t> bytes = Read_bytes(file.string());
        Quiet_console quiet;
        target(bytes.data(), bytes.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, testing::ValuesIn(Target_names()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

// A fuzzing process reads input after input: a design refused because its
// symbol table leads back into itself is refused the same way every time.
// The bound of that walk used to fall with each refusal, until the walk
// overflowed the stack (after some hundreds of runs).
TEST(FuzzProcess, ARefusedWalkKeepsItsBoundAcrossInputs) {
    Fuzz_function target = nullptr;
    for (const Fuzz_target_entry& t : Fuzz_targets())
        if (t.name == "design_file") target = t.function;
    ASSERT_NE(target, nullptr);
    std::vector<uint8_t> bytes = Read_bytes((Corpus() / "design_file" / "defect-walk-depth-repeated").string());
    Quiet_console quiet;
    for (int run = 0; run < 3000; ++run) target(bytes.data(), bytes.size());
}

}  // namespace

// A run that a fatal message ends leaves what it built to the ending
// process; here the process goes on, so a leak check at exit would list it.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }
