// Runs one fuzz target many times on one input, or on the inputs of a
// directory in turn (as a fuzzing run mixes whole and damaged ones), and
// prints the memory the process holds every 100 runs: a target must release
// what each input made, so that a long fuzzing run stays flat
// (fuzz/README.md).
//   fuzz_memory_growth TARGET FILE|DIRECTORY [RUNS]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZYRA_HAS_ASAN 1
#endif
#endif
#ifndef ZYRA_HAS_ASAN
#define ZYRA_HAS_ASAN 0
#endif
#if defined(__SANITIZE_ADDRESS__) || ZYRA_HAS_ASAN
// The sanitizer run-time's figure of the bytes of live blocks.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "foundation/frame/allocator.h"
#include "fuzz/fuzz_target.h"

namespace {

// The resident set in KB, from /proc.
long Resident_kb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * 4;
}

// The bytes of live blocks, in KB: what the runs keep, apart from what the
// allocator holds on to for later blocks of the same size (the program's own
// allocator never gives memory back; with the C library's or a sanitizer's,
// as in sanitizer builds, theirs).
long In_use_kb() {
    long blocks = 0, chunks = 0, in_use = 0, reserved = 0, peak = 0;
    Memory_statistics(&blocks, &chunks, &in_use, &reserved, &peak);
#if defined(__SANITIZE_ADDRESS__) || ZYRA_HAS_ASAN
    if (in_use == 0) in_use = static_cast<long>(__sanitizer_get_current_allocated_bytes());
#endif
    if (in_use == 0) in_use = static_cast<long>(mallinfo2().uordblks);
    return in_use / 1024;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: fuzz_memory_growth TARGET FILE|DIRECTORY [RUNS]\n");
        return 2;
    }
    const std::string name = argv[1];
    std::vector<std::string> files;
    std::error_code error;
    if (std::filesystem::is_directory(argv[2], error)) {
        for (const auto& entry : std::filesystem::directory_iterator(argv[2], error))
            if (entry.is_regular_file()) files.push_back(entry.path().string());
        std::sort(files.begin(), files.end());
    } else {
        files.push_back(argv[2]);
    }
    std::vector<std::vector<char>> inputs;
    bool read = !files.empty();
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        read = read && in;
        inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const int runs = argc > 3 ? std::atoi(argv[3]) : 1000;
    Fuzz_function target = nullptr;
    for (const Fuzz_target_entry& t : Fuzz_targets())
        if (t.name == name) target = t.function;
    if (!target || !read) {
        std::fprintf(stderr, "no target %s or no file %s\n", argv[1], argv[2]);
        return 2;
    }
    // The programs' console output goes to stderr; the figures to stdout.
    FILE* figures = fdopen(dup(1), "w");
    dup2(2, 1);
    for (int i = 1; i <= runs; ++i) {
        const std::vector<char>& bytes = inputs[(i - 1) % inputs.size()];
        target(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        if (i == 1 || i % 100 == 0)
            std::fprintf(figures, "%d runs: %ld KB resident, %ld KB in use\n", i, Resident_kb(), In_use_kb());
        std::fflush(figures);
    }
    return 0;
}
