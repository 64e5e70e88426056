// plamin: runs the two-level minimizer on a PLA file or standard input.
// Usage: plamin [minimizer options] [file [file]]
// Every option goes to the minimizer unchanged; the named files are read
// one after the other as one input (the comparing subcommands take two).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "logic/espresso/espresso.h"

namespace {
// Options whose argument may stand in the next word.
bool takes_argument(char letter) { return strchr("DSeorv", letter) != nullptr; }
}  // namespace

int main(int argc, char** argv) {
    // The file names are the words after the options, as the minimizer's
    // scanner sees them.
    std::vector<std::string> files;
    int i = 1;
    while (i < argc) {
        const char* w = argv[i];
        if (strcmp(w, "-do") == 0 || strcmp(w, "-out") == 0) {
            i += 2;
            continue;
        }
        if (w[0] != '-' || w[1] == '\0') break;
        if (strcmp(w, "--") == 0) {
            i++;
            break;
        }
        // Scan the grouped letters: the first one that takes an argument ends the word.
        bool next_is_argument = false;
        for (const char* p = w + 1; *p; p++)
            if (takes_argument(*p)) {
                next_is_argument = p[1] == '\0';
                break;
            }
        i += next_is_argument ? 2 : 1;
    }
    for (; i < argc; i++) files.push_back(argv[i]);

    std::stringstream input;
    if (files.empty()) {
        if (std::cin.peek() != EOF) input << std::cin.rdbuf();
    } else {
        for (auto& name : files) {
            std::ifstream f(name, std::ios::binary);
            if (!f) {
                fprintf(stderr, "plamin: cannot open %s\n", name.c_str());
                return 1;
            }
            if (f.peek() != EOF) input << f.rdbuf();
        }
    }
    try {
        int status = Espresso_main(argc, argv, input, std::cout);
        std::cout.flush();
        return status & 0xFF;
    } catch (const std::bad_alloc&) {
        fflush(stdout);
        fprintf(stderr, "Out of memory.\n");
        return 255;
    }
}
