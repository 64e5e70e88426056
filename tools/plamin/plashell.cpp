// plashell: runs the two-level minimizer over eqtune output files as the
// suite's shell does between two eqtune passes.
//
//     plashell IN.pla OUT.pla [IN2.pla OUT2.pla ...] [--minimizer PROGRAM]
//
// Every section (.type ... .e) goes through the minimizer on its own, with
// the options of the "ESPRESSO 1 <options>" COMMAND line written before it;
// a section of a block whose logic optimization is off ("-Dcheck"), or whose
// outputs are all constant 0 (written as one row of '?'), is kept as written.
// The phase the minimizer chose, which it notes as the comment "#.phase",
// becomes the section's .phase. The "#" header lines are copied unchanged.
//
// The minimizer runs in this process, each section from the minimizer's
// state of a new process, so that the result is what a plamin process per
// section gives. --minimizer runs PROGRAM once per section instead (the
// section on its standard input, the result on its standard output).
//
// Where a size guard stops the minimizer (status 2), the section's cover is
// kept as it was and a warning names the file, the section and its outputs.
// Exit status 0, or 1 when the minimizer fails otherwise (the run-time
// limit included): the file and the section are named on stderr with what
// the minimizer said. The files before the failing one are written; it and
// those after it are not. Each file is put in place whole.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "logic/espresso/espresso.h"
#include "tools/plamin/minimizer_run.h"
#include "tools/plamin/sections.h"

extern char** environ;

namespace {

const char* Usage =
    "usage: plashell IN.pla OUT.pla [IN2.pla OUT2.pla ...] [--minimizer PROGRAM]\n"
    "  minimizes every section of each IN into OUT, as the suite's shell does between eqtune passes\n";

struct Result {
    int status = 0;
    std::string out, err;
};

// A scratch directory for what the minimizer writes on its two streams.
struct Scratch {
    std::string dir;
    Scratch() {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/plashellXXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data())) dir = name.data();
    }
    ~Scratch() {
        if (dir.empty()) return;
        for (const char* f : {"/in", "/out", "/err"}) unlink((dir + f).c_str());
        rmdir(dir.c_str());
    }
    std::string file(const char* name) const { return dir + "/" + name; }
};

bool Write_whole(const std::string& name, const std::string& text) {
    FILE* f = fopen(name.c_str(), "wb");
    if (!f) return false;
    bool done = fwrite(text.data(), 1, text.size(), f) == text.size();
    return fclose(f) == 0 && done;
}

// The section through the minimizer of this process, its two streams caught
// in files as a process of its own would write them.
Result Run_here(const Scratch& scratch, const std::vector<std::string>& options, const std::string& input) {
    Result r;
    std::vector<std::string> args = {"plamin"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    int out = dup(1), err = dup(2);
    if (out < 0 || err < 0 || !Redirect(1, scratch.file("out"), -1) || !Redirect(2, scratch.file("err"), -1)) {
        if (out >= 0) Redirect(1, "", out);
        if (err >= 0) Redirect(2, "", err);
        r.status = 1;
        r.err = "plashell: cannot write in " + scratch.dir + "\n";
    } else {
        Espresso_fresh_start();
        r.status = Minimize(static_cast<int>(argv.size()) - 1, argv.data(), input);
        Redirect(1, "", out);
        Redirect(2, "", err);
        Read_file(scratch.file("out"), r.out);
        Read_file(scratch.file("err"), r.err);
    }
    if (out >= 0) close(out);
    if (err >= 0) close(err);
    return r;
}

// The section through PROGRAM, a process of its own.
Result Run_program(const Scratch& scratch, const std::string& program, const std::vector<std::string>& options,
                   const std::string& input) {
    Result r;
    if (!Write_whole(scratch.file("in"), input)) {
        r.status = 1;
        r.err = "plashell: cannot write in " + scratch.dir + "\n";
        return r;
    }
    std::vector<std::string> args = {program};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, scratch.file("in").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, scratch.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, scratch.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    int failed = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) {
        r.status = 1;
        r.err = "plashell: cannot run " + program + ": " + strerror(failed) + "\n";
        return r;
    }
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0)
        if (errno != EINTR) break;
    // A process ended by a signal reads as the signal's number, negated.
    r.status = WIFSIGNALED(wstatus) ? -WTERMSIG(wstatus) : WEXITSTATUS(wstatus);
    Read_file(scratch.file("out"), r.out);
    Read_file(scratch.file("err"), r.err);
    return r;
}

// The text without blanks at either end.
std::string Trim(const std::string& text) {
    size_t first = 0, last = text.size();
    auto blank = [&](size_t k) { return Shell_words(text.substr(k, 1)).empty(); };
    while (first < last && blank(first)) ++first;
    while (last > first && blank(last - 1)) --last;
    return text.substr(first, last - first);
}

// The target replaced whole, through a file beside it; a symbolic link is
// followed. The bytes go out as they came in (the script this replaces
// wrote bytes above 0x7F in another encoding).
bool Put_in_place(const std::string& target, const std::string& text) {
    std::string path = target;
    char real[PATH_MAX];
    struct stat st;
    if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && realpath(target.c_str(), real)) path = real;
    std::vector<char> temp(path.begin(), path.end());
    const char* suffix = ".plashellXXXXXX";
    temp.insert(temp.end(), suffix, suffix + strlen(suffix) + 1);
    int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    mode_t mask = umask(0);
    umask(mask);
    bool done = fchmod(fd, 0666 & ~mask) == 0;
    for (size_t at = 0; done && at < text.size();) {
        ssize_t n = write(fd, text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR) continue;
        done = n > 0;
        if (done) at += static_cast<size_t>(n);
    }
    done = close(fd) == 0 && done;
    if (done && rename(temp.data(), path.c_str()) == 0) return true;
    unlink(temp.data());
    return false;
}

// One file: 0 when written, 1 at a failure (reported).
int Shell(const std::string& source, const std::string& target, const std::string& program, const Scratch& scratch) {
    std::string text, why;
    std::vector<Shell_piece> pieces;
    if (!Read_file(source, text)) {
        fprintf(stderr, "plashell: cannot read %s\n", source.c_str());
        return 1;
    }
    if (!Shell_split(text, pieces, why)) {
        fprintf(stderr, "plashell: %s: %s\n", source.c_str(), why.c_str());
        return 1;
    }
    std::vector<std::string> out;
    int number = 0;
    for (const Shell_piece& p : pieces) {
        if (!p.minimize) {
            out.push_back(p.line);
            continue;
        }
        ++number;
        std::string input;
        for (const std::string& l : p.section) input += l + "\n";
        Result r =
            program.empty() ? Run_here(scratch, p.options, input) : Run_program(scratch, program, p.options, input);
        if (r.status == 0) {
            Shell_take_result(r.out, out);
            continue;
        }
        std::string said = Trim(r.err);
        if (said.empty()) said = "the minimizer failed with status " + std::to_string(r.status);
        bool guard = r.status == 2 && said.find("a size guard stopped the minimizer") != std::string::npos;
        for (const std::string& l : Shell_lines(said))
            fprintf(stderr, "plashell: %s, section %d: %s%s\n", source.c_str(), number, guard ? "warning: " : "",
                    l.c_str());
        if (!guard) return 1;
        // Too large to minimize is no failure of the design: the cover
        // stands as eqtune wrote it.
        fprintf(stderr, "plashell: %s, section %d: warning: the section's cover is kept as it was\n", source.c_str(),
                number);
        out.insert(out.end(), p.section.begin(), p.section.end());
    }
    std::string whole;
    for (const std::string& l : out) whole += l + "\n";
    if (out.empty()) whole = "\n";
    if (!Put_in_place(target, whole)) {
        fprintf(stderr, "plashell: cannot write %s\n", target.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string program;
    for (size_t k = 0; k < args.size(); ++k)
        if (args[k] == "--minimizer") {
            if (k + 1 >= args.size()) break;
            program = args[k + 1];
            args.erase(args.begin() + static_cast<long>(k), args.begin() + static_cast<long>(k) + 2);
            break;
        }
    bool dangling = !args.empty() && args.back() == "--minimizer" && program.empty();
    if (args.empty() || args.size() % 2 || dangling) {
        fputs(Usage, stderr);
        return 2;
    }
    Scratch scratch;
    if (scratch.dir.empty()) {
        fprintf(stderr, "plashell: cannot make a scratch directory\n");
        return 1;
    }
    for (size_t k = 0; k < args.size(); k += 2)
        if (Shell(args[k], args[k + 1], program, scratch)) return 1;
    return 0;
}
