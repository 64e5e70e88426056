#include "foundation/frame/output_files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/frame/report.h"
#include "platform/close_signals.h"

namespace {

// A replacement under way: the file that takes the text (links followed)
// and the temporary file that holds it until then.
struct Replacement {
    std::string target;
    std::string temporary;
};

std::vector<Replacement>& pending() {
    static std::vector<Replacement>* list = new std::vector<Replacement>;
    return *list;
}

// The replacements held apart, which their owner puts in place or drops.
std::vector<Replacement>& apart() {
    static std::vector<Replacement>* list = new std::vector<Replacement>;
    return *list;
}

// The file that a name stands for after following symbolic links (at most
// 40, as the system does); a name that does not exist stands for itself.
std::string Follow_links(const std::string& name) {
    std::string path = name;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        ssize_t n = readlink(path.c_str(), &link[0], link.size());
        if (n < 0 || static_cast<size_t>(n) >= link.size()) return name;
        link.resize(static_cast<size_t>(n));
        size_t slash = path.rfind('/');
        path = link[0] == '/' || slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
    }
    return name;  // a loop: opening the name reports it
}

// A new file from the pattern, named for removal by a close signal, with
// the signals held back in between so that none can leave it behind; -1
// when none is made.
int Make_temporary(std::string& pattern) {
    Close_signals_blocked guard;
    int fd = mkstemp(&pattern[0]);
    if (fd >= 0 && !Add_close_signal_file(pattern.c_str())) {
        unlink(pattern.c_str());
        close(fd);
        fd = -1;
    }
    return fd;
}

void Remove_temporary(const Replacement& r) {
    Close_signals_blocked guard;
    unlink(r.temporary.c_str());
    Remove_close_signal_file(r.temporary.c_str());
}

// Temporary files are named "<output>.<program>-tmp-<process>-XXXXXX" beside
// the output (".<program>-tmp-<process>-XXXXXX" where the output's name
// leaves no room), so that a later run of the same program recognises the
// ones whose process is gone (ended by SIGKILL or a crash) and removes them.
const char* const Temporary_mark = "-tmp-";

std::string Own_program() {
    const char* name = program_invocation_short_name;
    return name && *name ? name : "zyra";
}

// The process number of a temporary name of this program for the output
// `base` (or of the short form); 0 for any other name.
long Temporary_owner(const std::string& name, const std::string& base, const std::string& program) {
    const std::string tag = program + Temporary_mark;
    size_t at;
    if (name.compare(0, base.size() + 1, base + ".") == 0 && name.compare(base.size() + 1, tag.size(), tag) == 0)
        at = base.size() + 1 + tag.size();
    else if (name.compare(0, tag.size() + 1, "." + tag) == 0)
        at = tag.size() + 1;
    else
        return 0;
    size_t dash = name.find('-', at);
    if (dash == std::string::npos || dash == at || name.size() != dash + 7) return 0;
    if (name.find_first_not_of("0123456789", at) != dash) return 0;
    return std::strtol(name.c_str() + at, nullptr, 10);
}

// Removes the temporary files of dead runs of this program beside the output.
void Remove_dead_temporaries(const std::string& dir, const std::string& base, const std::string& program) {
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (struct dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        long owner = Temporary_owner(name, base, program);
        if (owner <= 0 || owner == static_cast<long>(getpid())) continue;
        if (kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH) continue;
        const std::string path = dir + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid()) unlink(path.c_str());
    }
    closedir(d);
}

}  // namespace

namespace {

// Begins the replacement of a file in the list given (see
// Output_replacement_begin).
std::string Begin_replacement(const std::string& target, std::vector<Replacement>& list) {
    const std::string real = Follow_links(target);
    struct stat old;
    const bool exists = stat(real.c_str(), &old) == 0;
    // A FIFO or a device is not replaced by a file.
    if (exists && !S_ISREG(old.st_mode)) return target;
    size_t slash = real.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : real.substr(0, slash);
    const std::string prefix = slash == std::string::npos ? "" : real.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? real : real.substr(slash + 1);
    const std::string program = Own_program();
    Remove_dead_temporaries(dir, base, program);
    const std::string tag = program + Temporary_mark + std::to_string(static_cast<long>(getpid())) + "-XXXXXX";
    long longest = pathconf(dir.c_str(), _PC_NAME_MAX);
    if (longest <= 0) longest = 255;
    std::string temporary =
        base.size() + 1 + tag.size() <= static_cast<size_t>(longest) ? prefix + base + "." + tag : prefix + "." + tag;
    int fd = Make_temporary(temporary);
    // Where no temporary file can be made (a directory that takes no new
    // file), the output is not written in place, which a close signal or a
    // full disk would leave cut: the replacement is refused, errno says why,
    // and the older file stays whole.
    if (fd < 0) return std::string();
    if (exists) {
        if (old.st_uid != geteuid() || old.st_gid != getegid()) {
            int ignored = fchown(fd, old.st_uid, old.st_gid);  // allowed to root only
            (void)ignored;
        }
        fchmod(fd, old.st_mode & 0777);
    } else {
        // mkstemp makes the file private; a new output gets the usual permissions.
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    close(fd);
    list.push_back({real, temporary});
    return temporary;
}

// The replacement of the list whose temporary file is `name`; null when
// there is none (a file written directly).
Replacement* Find_apart(const std::string& name) {
    for (Replacement& r : apart())
        if (r.temporary == name) return &r;
    return nullptr;
}

void Forget_apart(const Replacement* r) { apart().erase(apart().begin() + (r - apart().data())); }

}  // namespace

std::string Output_replacement_begin(const std::string& target) {
    Output_replacement_abandon(target);
    return Begin_replacement(target, pending());
}

std::string Output_replacement_begin_apart(const std::string& target) { return Begin_replacement(target, apart()); }

bool Output_replacement_commit_apart(const std::string& name) {
    Replacement* r = Find_apart(name);
    if (!r) return true;
    // Held back, so that a close signal finds the file in place or the
    // temporary still named for removal, never both gone.
    Close_signals_blocked guard;
    bool committed = std::rename(r->temporary.c_str(), r->target.c_str()) == 0;
    int cause = errno;
    if (committed)
        Remove_close_signal_file(r->temporary.c_str());
    else
        Remove_temporary(*r);
    Forget_apart(r);
    errno = cause;
    return committed;
}

void Output_replacement_abandon_apart(const std::string& name) {
    if (Replacement* r = Find_apart(name)) {
        Remove_temporary(*r);
        Forget_apart(r);
    }
}

bool Output_replacements_commit(std::string* failed) {
    std::vector<Replacement> list;
    list.swap(pending());
    bool committed = true;
    int cause = 0;
    // A close signal waits until every file is in place: one that came
    // between two renames would leave a mixed set of older and newer files.
    Close_signals_blocked guard;
    for (const Replacement& r : list) {
        if (committed) {
            if (std::rename(r.temporary.c_str(), r.target.c_str()) == 0) {
                Remove_close_signal_file(r.temporary.c_str());
                continue;
            }
            cause = errno;
            committed = false;
            if (failed) *failed = r.target;
        }
        Remove_temporary(r);
    }
    if (!committed) errno = cause;
    return committed;
}

void Output_replacement_abandon(const std::string& target) {
    const std::string real = Follow_links(target);
    std::vector<Replacement>& list = pending();
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].target != real) continue;
        Remove_temporary(list[i]);
        list.erase(list.begin() + static_cast<long>(i));
        return;
    }
}

void Output_replacements_abandon() {
    std::vector<Replacement> list;
    list.swap(pending());
    for (const Replacement& r : list) Remove_temporary(r);
}

int Output_replacements_pending() { return static_cast<int>(pending().size()); }

namespace {

// The absolute name of a file after its links: its directory resolved, then
// its own name; the name as given when the directory does not exist.
std::string Absolute_name(const std::string& name) {
    const std::string real = Follow_links(name);
    size_t slash = real.rfind('/');
    std::string dir = slash == std::string::npos ? "." : real.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? real : real.substr(slash + 1);
    char* resolved = realpath(dir.c_str(), nullptr);
    if (!resolved) return real;
    std::string absolute = std::string(resolved) + "/" + base;
    std::free(resolved);
    return absolute;
}

}  // namespace

bool Output_same_file(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    struct stat sa, sb;
    if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return Absolute_name(a) == Absolute_name(b);
}

void Output_stream_open(std::ofstream& out, const std::string& target, std::ios::openmode mode) {
    if (out.is_open()) out.close();
    out.clear();
    errno = 0;
    const std::string name = Output_replacement_begin(target);
    if (name.empty()) Report_write_error(target.c_str());
    out.open(name, mode);
    if (!out.is_open()) Report_write_error(target.c_str());
}

void Output_stream_check(std::ofstream& out, const std::string& target) {
    // A stream that failed before keeps the cause of that failure in errno.
    if (out.good()) {
        errno = 0;
        out.flush();
        if (out.good()) return;
    }
    if (errno == 0) errno = EIO;
    Report_write_error(target.c_str());
}

void Output_replacements_commit_or_fail() {
    std::string failed;
    if (!Output_replacements_commit(&failed)) Report_write_error(failed.c_str());
}
