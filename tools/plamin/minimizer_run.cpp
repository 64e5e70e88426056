/*
 * Runs the minimizer over text held in memory and reduces its outcome to a process exit status.
 * When the run stops early, the same text is parsed a second time, only to name the outputs in the
 * message. The file helpers serve the steps around a run: load the input, point descriptors 1 and
 * 2 at files, then restore them from saved duplicates.
 */
#include "tools/plamin/minimizer_run.h"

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
#include "logic/espresso/runtime.h"

namespace {

// The output names of a PLA text (".ob", across lines up to the ".o" count),
// or its output count when it names none.
std::string output_names(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> names;
    long count = -1;
    bool listing = false;
    for (std::string word; in >> word;) {
        // Any directive or comment word ends the list, which covers a PLA whose .ob comes before
        // its .o.
        if (word[0] == '.' || word[0] == '#') listing = false;
        if (listing) {
            names.push_back(word);
        } else if (word == ".ob") {
            listing = true;
            names.clear();
        } else if (word == ".o" && in >> word) {
            count = std::strtol(word.c_str(), nullptr, 10);
        }
        // With ".o 2 .ob f g 01 1" the list closes after g, so the cube words 01 and 1 are not
        // taken as names.
        if (listing && count >= 0 && static_cast<long>(names.size()) >= count) listing = false;
    }
    std::string text_of_names;
    for (const std::string& n : names) text_of_names += (text_of_names.empty() ? "" : " ") + n;
    if (!text_of_names.empty()) return "the outputs " + text_of_names;
    return count >= 0 ? std::to_string(count) + " unnamed outputs" : "no outputs";
}

}  // namespace

int Minimize(int argc, char** argv, const std::string& input) {
    std::istringstream in(input);
    auto start = std::chrono::steady_clock::now();
    int status;
    try {
        status = Espresso_main(argc, argv, in, std::cout);
        std::cout.flush();
    } catch (const std::bad_alloc&) {
        fflush(stdout);
        fprintf(stderr, "Out of memory.\n");
        return 255;
    }
    if (status == 2) {
        // Status 2 does not tell the two causes apart, so elapsed time decides.
        long long ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        // The limit ends a call only once it has passed; a guard may end it sooner.
        if (ms >= time_limit_state.limit_ms)
            fprintf(stderr, "plamin: the run-time limit of %lld s stopped the minimizer (ESPTIMEOUT), on %s\n",
                    static_cast<long long>(time_limit_state.limit_ms / 1000), output_names(input).c_str());
        else
            fprintf(stderr,
                    "plamin: a size guard stopped the minimizer (a cover or family too large to minimize), on %s\n",
                    output_names(input).c_str());
    }
    // An exit status keeps eight bits; masking here gives in-process callers the same value, so -1
    // becomes 255.
    return status & 0xFF;
}

bool Read_file(const std::string& name, std::string& text) {
    std::ifstream f(name, std::ios::binary);
    if (!f) return false;
    std::ostringstream all;
    // Inserting an empty buffer would set failbit on the string stream; an empty file yields empty
    // text and true.
    if (f.peek() != EOF) all << f.rdbuf();
    text = all.str();
    return true;
}

bool Redirect(int fd, const std::string& file, int saved) {
    // Text still buffered belongs to the old target, so it must leave before the descriptor moves.
    fflush(fd == 1 ? stdout : stderr);
    int to = saved >= 0 ? saved : open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (to < 0) return false;
    bool done = dup2(to, fd) >= 0;
    // Only the descriptor opened here is closed; saved stays open for the caller to reuse.
    if (saved < 0) close(to);
    return done;
}
