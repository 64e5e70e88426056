// The libFuzzer entry of a fuzz program, which links exactly one target.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_target.h"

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
