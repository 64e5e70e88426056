#include "plamodel/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plamodel/frame_link.h"
#include "plamodel/message.h"

namespace {

std::FILE* output = nullptr;
int output_crlf = 0;

// The replacement under way: the file that takes the text and the
// temporary file that holds it until then (empty when written directly),
// which every end of the run removes, a close signal included.
struct Replacement {
    std::string target;
    std::string temporary;
};
Replacement replacement;

// The file that a name stands for after following symbolic links (at most
// 40, as the system does); a name that does not exist stands for itself.
std::string FollowLinks(const std::string& name) {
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

void RemoveTemporaryAtEnd(int) { AbandonOutputReplacement(); }

[[noreturn]] void WriteFailed() {
    if (output) std::fclose(output);
    output = nullptr;
    MESSAGE::ForceMessage(MSG_ERROR, 3, "", "", "");
    plamodel_frame::ExitRun(1);
}

}  // namespace

int OpenOutputFile(const char* name, int crlf) {
    MESSAGE::Trace("OpenOutputFile");
    if (output) std::fclose(output);
    output = std::fopen(name ? name : "", "wb");
    output_crlf = crlf;
    if (!output) {
        MESSAGE::Message(MSG_ERROR, 0, name ? name : "", "", "");
        return 0;
    }
    return 1;
}

void WriteOutputLine(const char* text) {
    if (!output || !text) return;
    size_t n = std::strlen(text);
    if (!output_crlf) {
        if (std::fwrite(text, 1, n, output) != n || std::ferror(output)) WriteFailed();
        return;
    }
    std::string converted;
    converted.reserve(n + n / 16 + 2);
    for (size_t i = 0; i < n; ++i) {
        if (text[i] == '\n') converted += '\r';
        converted += text[i];
    }
    if (std::fwrite(converted.data(), 1, converted.size(), output) != converted.size() || std::ferror(output))
        WriteFailed();
}

void CloseOutputFile() {
    MESSAGE::Trace("CloseOutputFile");
    if (!output) return;
    std::FILE* f = output;
    output = nullptr;
    if (std::fclose(f) != 0) {
        MESSAGE::ForceMessage(MSG_ERROR, 3, "", "", "");
        plamodel_frame::ExitRun(1);
    }
}

std::string BeginOutputReplacement(const std::string& target) {
    AbandonOutputReplacement();
    replacement.target = FollowLinks(target);
    struct stat old;
    const bool exists = stat(replacement.target.c_str(), &old) == 0;
    // A FIFO or a device is not replaced by a file.
    if (exists && !S_ISREG(old.st_mode)) return target;
    std::string pattern = replacement.target + ".XXXXXX";
    int fd = plamodel_frame::MakeFileRemovedOnCloseSignal(pattern);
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
    replacement.temporary = pattern;
    plamodel_frame::OnEndOfRun(RemoveTemporaryAtEnd);
    return replacement.temporary;
}

int CommitOutputReplacement() {
    if (replacement.temporary.empty()) return 1;
    if (std::rename(replacement.temporary.c_str(), replacement.target.c_str()) != 0) {
        MESSAGE::Message(MSG_ERROR, 0, replacement.target.c_str(), "", "");
        AbandonOutputReplacement();
        return 0;
    }
    replacement.temporary.clear();
    plamodel_frame::KeepOnCloseSignal();
    return 1;
}

void AbandonOutputReplacement() {
    if (!replacement.temporary.empty()) unlink(replacement.temporary.c_str());
    replacement.temporary.clear();
    plamodel_frame::KeepOnCloseSignal();
}
