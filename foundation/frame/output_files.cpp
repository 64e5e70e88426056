#include "foundation/frame/output_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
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

// A file's name in parts: its directory, the directory with its '/' (empty
// for the working directory), and its own name.
struct Name_parts {
    std::string dir, prefix, base;
};

Name_parts Split_name(const std::string& name) {
    size_t slash = name.rfind('/');
    if (slash == std::string::npos) return {".", "", name};
    return {slash == 0 ? "/" : name.substr(0, slash), name.substr(0, slash + 1), name.substr(slash + 1)};
}

// The longest name that the directory takes.
size_t Longest_name(const std::string& dir) {
    long longest = pathconf(dir.c_str(), _PC_NAME_MAX);
    return longest > 0 ? static_cast<size_t>(longest) : 255;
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
    const Name_parts name = Split_name(real);
    const std::string program = Own_program();
    Remove_dead_temporaries(name.dir, name.base, program);
    const std::string tag = program + Temporary_mark + std::to_string(static_cast<long>(getpid())) + "-XXXXXX";
    std::string temporary = name.base.size() + 1 + tag.size() <= Longest_name(name.dir)
                                ? name.prefix + name.base + "." + tag
                                : name.prefix + "." + tag;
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

bool Output_replacement_copy_older(const std::string& target, const std::string& name) {
    int from = open(target.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) return errno == ENOENT;
    int to = open(name.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    bool copied = to >= 0;
    char buffer[8192];
    while (copied) {
        ssize_t n = read(from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            copied = n == 0;
            break;
        }
        for (ssize_t done = 0; copied && done < n;) {
            ssize_t w = write(to, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            copied = w > 0;
            done += w > 0 ? w : 0;
        }
    }
    int cause = errno;
    close(from);
    if (to >= 0 && close(to) != 0 && copied) {
        cause = errno;
        copied = false;
    }
    errno = cause;
    return copied;
}

void Output_replacement_abandon_apart(const std::string& name) {
    if (Replacement* r = Find_apart(name)) {
        Remove_temporary(*r);
        Forget_apart(r);
    }
}

namespace {

// Two runs that replace the same files at once must not interleave their
// renames, or the directory is left with a mixed set of files, each whole
// but from different runs. Around its renames a run holds an advisory lock
// (flock) on a lock file beside each output, "<output>.zyra-lock", the same
// name for every program. The lock dies with the process that holds it, so
// a lock file that a killed run left never blocks; the holder removes the
// file before it lets go, and a run that then finds its lock on a file no
// longer at that name takes the new one instead.
const char* const Lock_mark = ".zyra-lock";
int Commit_wait_ms = 10000;

// The lock file of an output (links followed): "<output>.zyra-lock" beside
// it, or, where the output's name leaves no room, ".zyra-lock-<hash>" of
// its name.
std::string Lock_name(const std::string& real) {
    const Name_parts name = Split_name(real);
    const std::string mark = Lock_mark;
    if (name.base.size() + mark.size() <= Longest_name(name.dir)) return name.prefix + name.base + mark;
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : name.base) h = (h ^ c) * 1099511628211ull;
    char hex[20];
    std::snprintf(hex, sizeof hex, "-%016llx", static_cast<unsigned long long>(h));
    return name.prefix + mark + hex;
}

struct Held_lock {
    std::string path;
    int fd;
};

// Takes the lock of one lock file without waiting: 1 taken (its descriptor
// in fd), 0 held by another run, -1 on an error (errno says which).
int Try_lock(const std::string& path, int& fd) {
    for (int tries = 0; tries < 8; ++tries) {
        // Never through a link, and never waiting for a writer where a FIFO has the name.
        const int how = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
        fd = open(path.c_str(), O_RDWR | O_CREAT | how, 0666);
        // Another user's lock file may be read-only to us; reading is enough to lock.
        if (fd < 0 && errno == EACCES) fd = open(path.c_str(), O_RDONLY | how);
        if (fd < 0) return -1;
        // Something else that has the name (a FIFO, a device) is no lock of ours.
        struct stat held;
        int cause = fstat(fd, &held) != 0 ? errno : S_ISREG(held.st_mode) ? 0 : EEXIST;
        if (cause != 0) {
            close(fd);
            errno = cause;
            return -1;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            cause = errno;
            close(fd);
            if (cause == EWOULDBLOCK || cause == EINTR) return 0;
            errno = cause;
            return -1;
        }
        // The run that held it before may have removed the file as it let
        // go: a lock on a file that no longer has the name excludes nobody.
        struct stat named;
        if (lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) return 1;
        close(fd);
    }
    return 0;
}

// Lets go of the locks, each file removed while it is still held, so that
// no run can take a lock on it after it is gone.
void Release_locks(std::vector<Held_lock>& held) {
    int cause = errno;
    for (auto i = held.rbegin(); i != held.rend(); ++i) {
        unlink(i->path.c_str());
        close(i->fd);
    }
    held.clear();
    errno = cause;
}

// Takes every lock of the list, or none: 1 all taken, 0 one is held by
// another run, -1 on an error; `stopped` is the index of the lock that was
// not taken.
int Try_locks(const std::vector<std::string>& paths, std::vector<Held_lock>& held, size_t& stopped) {
    for (size_t k = 0; k < paths.size(); ++k) {
        int fd = -1;
        int taken = Try_lock(paths[k], fd);
        if (taken <= 0) {
            Release_locks(held);
            stopped = k;
            return taken;
        }
        held.push_back({paths[k], fd});
    }
    return 1;
}

}  // namespace

void Output_commit_wait(int milliseconds) { Commit_wait_ms = milliseconds < 0 ? 0 : milliseconds; }

bool Output_replacements_commit(std::string* failed) {
    std::vector<Replacement> list;
    list.swap(pending());
    if (list.empty()) return true;
    // The locks, one per file, in one order for every run; each lock file
    // with the output it stands for.
    std::vector<std::pair<std::string, std::string>> locks;
    for (const Replacement& r : list) locks.push_back({Lock_name(r.target), r.target});
    std::sort(locks.begin(), locks.end());
    locks.erase(
        std::unique(locks.begin(), locks.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
        locks.end());
    std::vector<std::string> paths;
    for (const auto& l : locks) paths.push_back(l.first);

    bool committed = true;
    int cause = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Commit_wait_ms);
    for (;;) {
        int taken;
        size_t stopped = 0;
        {
            // Each try is held back from close signals, and so are the
            // renames once the locks are taken: a close signal that came
            // between two renames would leave a mixed set of older and newer
            // files. Between tries a close signal ends the run as usual.
            Close_signals_blocked guard;
            std::vector<Held_lock> held;
            taken = Try_locks(paths, held, stopped);
            if (taken > 0) {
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
                Release_locks(held);
                break;
            }
        }
        // Another run is putting the same files in place. A run that holds
        // them much longer than a few renames take is stopped or hung: this
        // one fails rather than wait for ever.
        if (taken == 0 && std::chrono::steady_clock::now() < deadline) {
            struct timespec pause = {0, 10 * 1000 * 1000};
            nanosleep(&pause, nullptr);
            continue;
        }
        cause = taken == 0 ? EWOULDBLOCK : errno;
        committed = false;
        // A lock held too long is the output's; a lock file that cannot be
        // made or opened is named itself, or the message would send the user
        // to an output that is fine.
        if (failed) *failed = taken == 0 ? locks[stopped].second : locks[stopped].first;
        for (const Replacement& r : list) Remove_temporary(r);
        break;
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
