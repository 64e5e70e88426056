// Runs the minimizer's entry in-process and captures what it writes.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "logic/espresso/espresso.h"
#include "logic/espresso/runtime.h"

struct Run_result {
    int status;
    std::string out;  // the output stream given to the entry
    std::string stdout_text;
    std::string stderr_text;
};

inline Run_result run_minimizer(std::vector<std::string> args, const std::string& input) {
    args.insert(args.begin(), "espresso");
    std::vector<char*> argv;
    // The pointers refer into the strings of args, so they are taken after the insert, which may
    // move them, and args must stay unchanged until the entry returns.
    for (auto& a : args) argv.push_back(&a[0]);
    // The terminating null follows the convention of main and is not counted in the size passed
    // below.
    argv.push_back(nullptr);
    std::istringstream in(input);
    std::ostringstream out;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = Espresso_main(int(args.size()), argv.data(), in, out);
    Run_result r{status, out.str(), testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
    return r;
}
