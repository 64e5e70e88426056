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
// made beside it): its writer gets an empty name, the message names it.
std::string refused_target;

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
        const char* shown = name && *name ? name : refused_target.c_str();
        MESSAGE::Message(MSG_ERROR, 0, shown, "", "");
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
    if (name.empty()) refused_target = target;
    return name;
}

int CommitOutputReplacements() {
    std::string failed;
    if (Output_replacements_commit(&failed)) return 1;
    // Another run held the file for longer than the wait: that is said, not
    // a file that cannot be opened.
    if (errno == EWOULDBLOCK)
        MESSAGE::Message(MSG_ERROR, IsDevplace() ? 114 : 35, failed.c_str(), "", "");
    else
        MESSAGE::Message(MSG_ERROR, 0, failed.c_str(), "", "");
    return 0;
}

void AbandonOutputReplacements() { Output_replacements_abandon(); }
