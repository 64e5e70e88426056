// The libFuzzer entry of a fuzz program, which links exactly one target.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_target.h"

// Leaks are no findings, as scripts/fuzz runs the targets: a run that a
// fatal message ends leaves its memory to the ending process. Replaying an
// input gives the same verdict; ASAN_OPTIONS=detect_leaks=1 shows them.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

// Runs before libFuzzer takes the standard streams away (-close_fd_mask):
// a failed check still reaches the log through a stream of its own.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    int fd = dup(2);
    if (fd >= 0) Fuzz_report_fd = fd;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Fuzz_function target = [] {
        if (Fuzz_targets().size() != 1) {
            std::fprintf(stderr, "a fuzz program links exactly one target\n");
            std::abort();
        }
        return Fuzz_targets().front().function;
    }();
    target(data, size);
    return 0;
}
