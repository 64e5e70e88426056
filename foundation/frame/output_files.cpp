#include "foundation/frame/output_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

}  // namespace

std::string Output_replacement_begin(const std::string& target) {
    const std::string real = Follow_links(target);
    Output_replacement_abandon(real);
    struct stat old;
    const bool exists = stat(real.c_str(), &old) == 0;
    // A FIFO or a device is not replaced by a file.
    if (exists && !S_ISREG(old.st_mode)) return target;
    std::string temporary = real + ".XXXXXX";
    int fd = Make_temporary(temporary);
    // A directory that takes no new file: the file is written in place.
    if (fd < 0) return target;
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
    pending().push_back({real, temporary});
    return temporary;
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
    out.open(Output_replacement_begin(target), mode);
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
