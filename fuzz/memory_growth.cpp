// Runs one fuzz target many times on one input and prints the memory the
// process holds every 100 runs: a target must release what each input made,
// so that a long fuzzing run stays flat (fuzz/README.md).
//   fuzz_memory_growth TARGET FILE [RUNS]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"

namespace {

// The resident set in KB, from /proc.
long Resident_kb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * 4;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: fuzz_memory_growth TARGET FILE [RUNS]\n");
        return 2;
    }
    const std::string name = argv[1];
    std::ifstream in(argv[2], std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const int runs = argc > 3 ? std::atoi(argv[3]) : 1000;
    Fuzz_function target = nullptr;
    for (const Fuzz_target_entry& t : Fuzz_targets())
        if (t.name == name) target = t.function;
    if (!target || !in) {
        std::fprintf(stderr, "no target %s or no file %s\n", argv[1], argv[2]);
        return 2;
    }
    // The programs' console output goes to stderr; the figures to stdout.
    for (int i = 1; i <= runs; ++i) {
        target(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        if (i == 1 || i % 100 == 0) std::printf("%d runs: %ld KB resident\n", i, Resident_kb());
        std::fflush(stdout);
    }
    return 0;
}
