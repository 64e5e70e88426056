// Response files: "@file" arguments expanded by the program entry.
//
// Input: the files 0, 1, 2 ... separated by "%%" lines; the command line is
// "program @0 last". The expansion is checked against a count of the words
// it must give.
#include <map>
#include <string>
#include <vector>

#include "foundation/frame/entry.h"
#include "fuzz/fuzz_target.h"

namespace {

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text + ' ') {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            if (!word.empty()) words.push_back(word.c_str());  // a word ends at a NUL as the C string does
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

// The number of words that file `name` expands to; -1 when it names itself.
long long Expanded(const std::map<std::string, std::vector<std::string>>& files, const std::string& name,
                   std::map<std::string, int>& open) {
    auto f = files.find(name);
    if (f == files.end()) return 0;
    if (open[name]) return -1;
    open[name] = 1;
    long long n = 0;
    for (const std::string& w : f->second) {
        long long add = w[0] == '@' ? Expanded(files, w.substr(1), open) : 1;
        if (add < 0) return -1;
        n += add;
        if (n > 2000000) break;
    }
    open[name] = 0;
    return n;
}

}  // namespace

ZYRA_FUZZ_TARGET(response_files) {
    std::vector<std::string> parts = Fuzz_parts(data, size, 8);
    std::map<std::string, std::vector<std::string>> files;
    for (size_t i = 0; i < parts.size(); ++i) {
        // Names lead only to the files of this run.
        if (parts[i].find('/') != std::string::npos) return;
        files[std::to_string(i)] = Words(parts[i]);
    }
    std::map<std::string, int> open;
    const long long expected = Expanded(files, "0", open);
    // An expansion beyond two million words is the user's own request.
    if (expected > 2000000) return;
    Fuzz_work_dir dir(true);
    for (size_t i = 0; i < parts.size(); ++i) dir.write(std::to_string(i), parts[i]);
    std::string a0 = "program", a1 = "@0", a2 = "last";
    char* initial[] = {&a0[0], &a1[0], &a2[0], nullptr};
    int argc = 3;
    char** argv = initial;
    int status = Fuzz_run([&] { Expand_response_files(&argc, &argv, initial); });
    if (status == Fuzz_returned) {
        Fuzz_require(expected >= 0, "a file that names itself was expanded");
        Fuzz_require(argc == expected + 2, "the expansion has the wrong number of words");
        Fuzz_require(argv[argc] == nullptr, "the expanded vector is not null-terminated");
        for (int i = 0; i < argc; ++i) Fuzz_require(argv[i][0] != '@', "a reference was left unexpanded");
    } else {
        Fuzz_require(expected < 0 && Exit_status_code(status) != 0, "the expansion ended the run");
    }
    Release_response_files();
}
