#include "plamodel/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/frame/output_files.h"
#include "plamodel/frame_link.h"
#include "plamodel/message.h"
#include "plamodel/program.h"

namespace {

std::FILE* output = nullptr;
int output_crlf = 0;
// The output whose replacement was refused last (no temporary file could be
// made beside it): its writer gets an empty name, the message names it with
// the cause.
std::string refused_target;
int refused_cause = 0;

bool DiskFull(int cause) { return cause == ENOSPC || cause == EDQUOT; }

// A file that cannot be made because the disk holds no more (no block or no
// inode left: a directory that takes no new file) is said to be that, not a
// file that cannot be opened.
void CanNotCreate(const char* name, int cause) {
    if (DiskFull(cause))
        MESSAGE::Message(MSG_ERROR, IsDevplace() ? 115 : 36, name, "", "");
    else
        MESSAGE::Message(MSG_ERROR, 0, name, "", "");
}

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
    const bool refused = !name || !*name;
    errno = 0;
    output = refused ? nullptr : std::fopen(name, "wb");
    output_crlf = crlf;
    if (!output) {
        CanNotCreate(refused ? refused_target.c_str() : name, refused ? refused_cause : errno);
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
    std::string name = Output_replacement_begin(target);
    if (name.empty()) {
        refused_target = target;
        refused_cause = errno;
    }
    return name;
}

int CommitOutputReplacements() {
    std::string failed;
    if (Output_replacements_commit(&failed)) return 1;
    // Another run held the file for longer than the wait: that is said, not
    // a file that cannot be opened. That run goes on to replace the report
    // the two share, so under -silent it is said on stderr too.
    if (errno == EWOULDBLOCK)
        MESSAGE::MessageBeyondReport(MSG_ERROR, IsDevplace() ? 114 : 35, failed.c_str(), "", "");
    else
        CanNotCreate(failed.c_str(), errno);
    return 0;
}

void AbandonOutputReplacements() { Output_replacements_abandon(); }
