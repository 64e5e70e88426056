// plamin: runs the two-level minimizer on a PLA file or standard input.
// Usage: plamin [minimizer options] [file [file]]
//        plamin --batch JOBS
// Every option goes to the minimizer unchanged; the named files are read
// one after the other as one input (the comparing subcommands take two).
//
// With --batch, each line of JOBS is one minimizer run, its fields separated
// by tabs: the input file, the file that takes the standard output, the file
// that takes the standard error, then the options. Each run starts from the
// minimizer's state of a new process and writes what a plamin process of its
// own would write; its status goes to standard output, one line per run. The
// batch stops after the first run whose status is not 0; the status of
// plamin is then that one (2 for a damaged job file).
//
// When the minimizer stops at a size guard or at its run-time limit (status
// 2; the minimizer itself says nothing), plamin says which and names the
// outputs of the PLA it was given.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "logic/espresso/espresso.h"
#include "tools/plamin/minimizer_run.h"

namespace {

// Options whose argument may stand in the next word.
bool takes_argument(char letter) { return strchr("DSeorv", letter) != nullptr; }

int batch(const char* jobs) {
    std::ifstream list(jobs);
    if (!list) {
        fprintf(stderr, "plamin: cannot open %s\n", jobs);
        return 2;
    }
    int out = dup(1), err = dup(2);
    int status = 0;
    for (std::string line; status == 0 && std::getline(list, line);) {
        if (line.empty()) continue;
        std::vector<std::string> fields;
        for (size_t at = 0;;) {
            size_t tab = line.find('\t', at);
            fields.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
            if (tab == std::string::npos) break;
            at = tab + 1;
        }
        std::string input;
        if (fields.size() < 3 || !Read_file(fields[0], input)) {
            fprintf(stderr, "plamin: %s: a job needs a readable input, an output and an error file\n", jobs);
            status = 2;
            break;
        }
        // What a new plamin process would be given: its name and the options.
        std::vector<char*> argv = {const_cast<char*>("plamin")};
        for (size_t k = 3; k < fields.size(); ++k) argv.push_back(const_cast<char*>(fields[k].c_str()));
        argv.push_back(nullptr);
        if (!Redirect(1, fields[1], -1) || !Redirect(2, fields[2], -1)) {
            Redirect(1, "", out);
            Redirect(2, "", err);
            fprintf(stderr, "plamin: cannot write %s or %s\n", fields[1].c_str(), fields[2].c_str());
            status = 2;
            break;
        }
        Espresso_fresh_start();
        status = Minimize(static_cast<int>(argv.size()) - 1, argv.data(), input);
        Redirect(1, "", out);
        Redirect(2, "", err);
        printf("%d\n", status);
        fflush(stdout);
    }
    close(out);
    close(err);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "--batch") == 0) return batch(argv[2]);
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

    std::string input;
    if (files.empty()) {
        std::ostringstream all;
        if (std::cin.peek() != EOF) all << std::cin.rdbuf();
        input = all.str();
    } else {
        for (auto& name : files) {
            std::string text;
            if (!Read_file(name, text)) {
                fprintf(stderr, "plamin: cannot open %s\n", name.c_str());
                return 1;
            }
            input += text;
        }
    }
    return Minimize(argc, argv, input);
}
