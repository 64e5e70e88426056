// entrytest: a program that runs through the real program entry, for tests
// of response files, the shell link, exit statuses and allocator misuse.
//
// It prints its arguments as "argc=N" and "argv[i]=word" (i from 1), then
// carries out every argument that begins with '+':
//   +text<N>      N characters (a..z repeated) to standard output, one flush
//   +printf<T>    the text T and a newline through C printf
//   +stderr<T>    the text T and a newline to standard error
//   +hook<N>      installs an exit hook that prints "hook N"
//   +sleep<MS>    sleeps MS milliseconds
//   +exit<N>      Exit_program(N)
//   +status<N>    main returns N (the last one counts; default 0)
//   +misuse<K>    allocator misuse K: double-free, bogus, corrupt,
//                 realloc-free, realloc-bogus, realloc-corrupt, huge,
//                 calloc-overflow, broken-list
//   +stats        prints the allocator statistics
//   +lowmem       frees many small blocks, lets the system refuse every
//                 further chunk, asks for a block that only merged free
//                 blocks can give ("merged yes" when no chunk was added),
//                 then allocates until memory runs out
#include "foundation/frame/allocator.h"
#include "foundation/frame/entry.h"

#include <sys/resource.h>
#include <time.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

// The misuse cases are deliberate.
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
#pragma GCC diagnostic ignored "-Wuse-after-free"

namespace {

void print_hook(int argument) { std::printf("hook %d\n", argument); }

void misuse(const std::string& kind) {
    static char outside_storage[64];
    char* volatile outside = outside_storage;
    if (kind == "double-free") {
        void* volatile p = std::malloc(10);
        std::free(p);
        std::free(p);
    } else if (kind == "bogus") {
        std::free(outside + 16);
    } else if (kind == "corrupt") {
        char* volatile p = static_cast<char*>(std::malloc(100));
        std::memset(p, 0, 100);
        std::free(p + 32);
    } else if (kind == "realloc-free") {
        void* volatile p = std::malloc(10);
        std::free(p);
        p = std::realloc(p, 20);
    } else if (kind == "realloc-bogus") {
        void* p = std::realloc(outside + 16, 20);
        (void)p;
    } else if (kind == "realloc-corrupt") {
        char* volatile p = static_cast<char*>(std::malloc(100));
        std::memset(p, 0, 100);
        void* q = std::realloc(p + 32, 200);
        (void)q;
    } else if (kind == "broken-list") {
        // An underrun into a free block's header breaks its link.
        char* volatile p = static_cast<char*>(std::malloc(10));
        std::free(p);
        std::uintptr_t header = reinterpret_cast<std::uintptr_t>(p) - 16;
        *reinterpret_cast<volatile std::uintptr_t*>(header) = 16;
        void* volatile q = std::malloc(10);
        q = std::malloc(10);
        std::printf("broken list gave %p\n", q);
    } else if (kind == "huge") {
        volatile std::size_t n = SIZE_MAX - 2;
        void* p = std::malloc(n);
        std::printf("huge gave %p\n", p);
    } else if (kind == "calloc-overflow") {
        volatile std::size_t n = SIZE_MAX / 8 + 2;
        void* p = std::calloc(n, 16);
        std::printf("calloc gave %p\n", p);
    } else {
        std::printf("unknown misuse %s\n", kind.c_str());
    }
}

// Address space in use, from /proc.
long address_space_bytes() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    char line[256];
    long kb = 0;
    while (f && std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmSize: %ld", &kb) == 1) break;
    if (f) std::fclose(f);
    return kb * 1024;
}

void low_memory() {
    Init_memory_reserve();
    void* blocks[300];
    for (void*& b : blocks) b = Safe_malloc(1020);
    for (void* b : blocks) Safe_free(b);
    rlim_t limit = static_cast<rlim_t>(address_space_bytes() + 48 * 1024);
    rlimit r = {limit, limit};
    setrlimit(RLIMIT_AS, &r);
    long blocks0, chunks0, used0, reserved0, peak0, chunks1;
    Memory_statistics(&blocks0, &chunks0, &used0, &reserved0, &peak0);
    void* big = Safe_malloc(30000);
    std::memset(big, 1, 30000);
    Memory_statistics(&blocks0, &chunks1, &used0, &reserved0, &peak0);
    std::printf("merged %s\n", chunks1 == chunks0 ? "yes" : "no");
    std::fflush(stdout);
    for (;;) Safe_malloc(8);
}

int entry_main(int argc, char** argv) {
    std::printf("argc=%d\n", argc);
    for (int i = 1; i < argc; ++i) std::printf("argv[%d]=%s\n", i, argv[i]);
    std::fflush(stdout);
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a[0] != '+') continue;
        auto value = [&](const char* key) { return a.substr(std::strlen(key)); };
        if (a.rfind("+text", 0) == 0) {
            long n = std::atol(value("+text").c_str());
            std::string text;
            for (long k = 0; k < n; ++k) text += static_cast<char>('a' + k % 26);
            std::cout << text << std::flush;
        } else if (a.rfind("+printf", 0) == 0) {
            std::printf("%s\n", value("+printf").c_str());
        } else if (a.rfind("+stderr", 0) == 0) {
            std::fprintf(stderr, "%s\n", value("+stderr").c_str());
        } else if (a.rfind("+hook", 0) == 0) {
            Set_exit_hook(print_hook, std::atoi(value("+hook").c_str()));
        } else if (a.rfind("+sleep", 0) == 0) {
            long ms = std::atol(value("+sleep").c_str());
            timespec t = {ms / 1000, (ms % 1000) * 1000000L};
            nanosleep(&t, nullptr);
        } else if (a.rfind("+exit", 0) == 0) {
            Exit_program(std::atoi(value("+exit").c_str()));
        } else if (a.rfind("+status", 0) == 0) {
            status = std::atoi(value("+status").c_str());
        } else if (a.rfind("+misuse", 0) == 0) {
            misuse(value("+misuse"));
        } else if (a == "+lowmem") {
            low_memory();
        } else if (a == "+stats") {
            long blocks, chunks, in_use, reserved, peak;
            Memory_statistics(&blocks, &chunks, &in_use, &reserved, &peak);
            std::printf("blocks=%ld chunks=%ld in_use=%ld reserved=%ld peak=%ld\n", blocks, chunks, in_use, reserved,
                        peak);
        }
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) { return WinMain(argc, argv, entry_main); }
