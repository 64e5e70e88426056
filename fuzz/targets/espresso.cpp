// The minimizer's PLA reader with its one- and two-PLA subcommands, as
// plamin runs the minimizer on files.
//
// Input: the first line holds the minimizer's options (for example
// "-Dunion" or "-Dpair -S1"); the rest is its input stream, which holds the
// PLA or, for the subcommands that compare or combine two, both PLAs one
// after the other.
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "logic/espresso/espresso.h"
#include "logic/espresso/runtime.h"
#include "logic/espresso/settings.h"

ZYRA_FUZZ_TARGET(espresso) {
    std::string stream;
    std::istringstream words(Fuzz_first_line(data, size, stream));
    std::vector<std::string> args = {"espresso"};
    for (std::string w; args.size() < 12 && words >> w;) args.push_back(w);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    // The input type persists between calls of one process; every input
    // starts from the first call's.
    static const int input_type = esp_settings.input_type;
    esp_settings.input_type = input_type;
    // A hard problem ends the call with status 2 instead of the fuzzer's
    // time-out.
    time_limit_state.limit_ms = 1000;
    // Some subcommands write listing files into the working directory.
    Fuzz_work_dir dir(true);
    std::istringstream in(stream);
    std::ostringstream out;
    int status = Fuzz_run([&] { Espresso_main(int(args.size()), argv.data(), in, out); });
    Fuzz_require(status == Fuzz_returned, "the minimizer ended the program");
}
