// Runs the staged eqtune over a written PLA file: the first reader of what
// the writer writes.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/test_support.h"

namespace eqtune {

struct Result {
    int status = -1;
    std::string report;
    std::string output;  // the rewritten PLA file
};

// Writes the text as in.pla in the directory and runs eqtune on it with the
// source tree's data files.
inline Result Run(const Temp_dir& dir, const std::string& text) {
    Result r;
    Write_file(dir.file("in.pla"), text);
    std::remove(dir.file("out.pla").c_str());
    std::remove(dir.file("in.rpt").c_str());
    // eqtune ends without freeing its design; a sanitizer build must not
    // call that a leak.
    std::string command = "cd " + dir.path() + " && ASAN_OPTIONS=detect_leaks=0 " + Stage_dir() +
                          "/bin/eqtune in.pla -out out.pla -path " + Source_dir() +
                          "/data -rpt in.rpt -silent >/dev/null 2>&1";
    int status = std::system(command.c_str());
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.report = Read_file(dir.file("in.rpt"));
    r.output = Read_file(dir.file("out.pla"));
    return r;
}

// eqtune reads the file without an error.
inline void Expect_reads(const std::string& text) {
    ASSERT_FALSE(Stage_dir().empty());
    Temp_dir dir("pld2pla");
    Result r = Run(dir, text);
    EXPECT_EQ(r.status, 0) << r.report << text;
    EXPECT_NE(r.report.find("Error Count = 0 "), std::string::npos) << r.report;
    EXPECT_EQ(r.report.find("Error:"), std::string::npos) << r.report << text;
}

}  // namespace eqtune
