#include "plamodel/read_file.h"

#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "plamodel/frame_link.h"
#include "plamodel/message.h"
#include "plamodel/program.h"
#include "plamodel/str_list.h"

const char* const DataFileRevision = "(V3.22)";

namespace {

struct ReaderState {
    std::FILE* file = nullptr;
    std::string name;           // the open file's name, for messages
    std::string line;           // the current line, without its line end
    size_t wordPos = 0;         // next character to scan in line
    int64_t lineOffset = 0;     // file offset of the current line's start
    int64_t continuation = -1;  // where the rest of a split line starts, or -1
    // The physical line being cut into lines of at most MaxLineLength: held
    // whole, so that each piece is taken from it rather than read again from
    // the file: reading a line of megabytes stays linear in its length.
    std::string physical;
    size_t physicalAt = 0;       // where the next piece starts in it
    int64_t physicalOffset = 0;  // its file offset
    // The last line number counted (LineNumber) and its line's offset: a
    // count goes on from there rather than from the start of the file.
    int64_t countedOffset = 0;
    int countedLine = 1;
    int echo = 0;
    int echoCount = 0;  // message count after the last echoed line
    ReadFpos position;  // the place of the last GetPosition
    bool dataPathKnown = false;
    std::string dataPath;
    std::string savedLine;
    size_t savedPos = 0;
};

ReaderState reader;
// Counted for the whole run (ReadFile::BadNumbers).
int bad_numbers = 0;

bool IsSep(int c) { return c == 0 || c == 9 || c == 10 || c == 13 || c == 26 || c == 32; }

void EchoLine() {
    std::string text = reader.line;
    while (!text.empty() && IsSep(static_cast<unsigned char>(text.back()))) text.pop_back();
    if (MESSAGE::GetMessageCount() != reader.echoCount) MESSAGE::Message(MSG_REPORT, 0, "\n", "", "");
    if (!text.empty()) MESSAGE::Message(MSG_REPORT, 0, text.c_str(), "\n", "");
    reader.echoCount = MESSAGE::GetMessageCount();
}

// Reads one physical line from the current file position; false at the end
// of the file. The line end (LF, or CR LF) is not kept.
bool ReadPhysicalLine(std::string& out) {
    out.clear();
    int c;
    bool any = false;
    while ((c = std::getc(reader.file)) != EOF) {
        any = true;
        if (c == '\n') break;
        out.push_back(static_cast<char>(c));
    }
    if (!any) return false;
    if (c == '\n' && !out.empty() && out.back() == '\r') out.pop_back();
    return true;
}

}  // namespace

bool ReadFile::IsSeparator(int c) { return IsSep(c); }

void ReadFile::StripExtension(std::string& name) {
    size_t slash = name.rfind('/');
    size_t base = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = name.find('.', base);
    if (dot != std::string::npos) name.erase(dot);
}

int ReadFile::FileExists(const char* name) {
    if (!name || !*name) return 0;
    struct stat st;
    if (stat(name, &st) != 0 || S_ISDIR(st.st_mode)) return 0;
    std::FILE* f = std::fopen(name, "rb");
    if (!f) return 0;
    std::fclose(f);
    return 1;
}

std::string ReadFile::FindDataPath(const char* fileName) {
    MESSAGE::Trace("ReadFile::FindDataPath");
    if (!reader.dataPathKnown) {
        reader.dataPathKnown = true;
        reader.dataPath.clear();
        const char* path = std::getenv("PATH");
        if (!FileExists(fileName) && path && *path) {
            std::string list = path;
            size_t start = 0;
            while (start <= list.size()) {
                size_t end = list.find_first_of(":;", start);
                if (end == std::string::npos) end = list.size();
                std::string dir = list.substr(start, end - start);
                // Blanks around an entry are typing slips, not part of the name.
                size_t first = dir.find_first_not_of(" \t");
                size_t last = dir.find_last_not_of(" \t");
                dir = first == std::string::npos ? std::string() : dir.substr(first, last - first + 1);
                if (!dir.empty()) {
                    if (dir.back() != '/') dir += '/';
                    if (FileExists((dir + (fileName ? fileName : "")).c_str())) {
                        reader.dataPath = dir;
                        break;
                    }
                }
                start = end + 1;
            }
        }
    }
    std::string prefix = reader.dataPath;
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    return prefix;
}

void ReadFile::SetDataPath(const char* directory) {
    if (directory && *directory) {
        reader.dataPathKnown = true;
        reader.dataPath = directory;
    } else {
        reader.dataPathKnown = false;
        reader.dataPath.clear();
    }
}

int ReadFile::Open(const char* name, int echo) {
    MESSAGE::Trace("ReadFile::Open");
    Close();
    if (!name) name = "";
    struct stat st;
    std::FILE* f = nullptr;
    if (stat(name, &st) == 0 && !S_ISDIR(st.st_mode)) f = std::fopen(name, "rb");
    if (!f) {
        MESSAGE::Message(MSG_ERROR, 0, name, "", "");
        return 0;
    }
    reader.file = f;
    reader.name = name;
    reader.echo = echo;
    reader.echoCount = MESSAGE::GetMessageCount();
    return ReadLine() ? 1 : -1;
}

void ReadFile::Close() {
    if (reader.file) std::fclose(reader.file);
    reader.file = nullptr;
    reader.line.clear();
    reader.wordPos = 0;
    reader.lineOffset = 0;
    reader.continuation = -1;
    reader.physical.clear();
    reader.physical.shrink_to_fit();
    reader.physicalAt = 0;
    reader.countedOffset = 0;
    reader.countedLine = 1;
    reader.position = ReadFpos();
}

int ReadFile::IsOpen() { return reader.file ? 1 : 0; }

int ReadFile::ReadLine() {
    if (!reader.file) return 0;
    reader.wordPos = 0;
    if (reader.continuation >= 0) {
        // The rest of a physical line that was cut: the file stands behind it.
        reader.continuation = -1;
    } else {
        reader.physicalAt = 0;
        reader.physicalOffset = static_cast<int64_t>(ftello(reader.file));
        if (!ReadPhysicalLine(reader.physical)) {
            reader.lineOffset = reader.physicalOffset;
            reader.line.clear();
            return 0;
        }
    }
    const std::string& physical = reader.physical;
    const size_t at = reader.physicalAt;
    const size_t rest = physical.size() - at;
    reader.lineOffset = reader.physicalOffset + static_cast<int64_t>(at);
    size_t j = rest;
    if (rest > static_cast<size_t>(MaxLineLength)) {
        // Cut after the last complete word: back over trailing separators, back
        // over the last word; the rest of the physical line, from that word on,
        // comes as the next line. A line that starts with a word longer than the
        // limit keeps that word whole (words, like lines, are never split) and is
        // cut behind it.
        j = static_cast<size_t>(MaxLineLength);
        while (j > 0 && IsSep(static_cast<unsigned char>(physical[at + j - 1]))) --j;
        while (j > 0 && !IsSep(static_cast<unsigned char>(physical[at + j - 1]))) --j;
        if (j == 0) {
            j = static_cast<size_t>(MaxLineLength);
            while (j < rest && !IsSep(static_cast<unsigned char>(physical[at + j]))) ++j;
        }
        if (j < rest) reader.continuation = reader.lineOffset + static_cast<int64_t>(j);
    }
    reader.line.assign(physical, at, j);
    reader.physicalAt = at + j;
    if (reader.echo) EchoLine();
    return 1;
}

const std::string& ReadFile::GetLine() { return reader.line; }

int ReadFile::LineContains(const char* text) {
    if (!text) return 0;
    return reader.line.find(text) != std::string::npos ? 1 : 0;
}

int ReadFile::CheckRevision(const char* fileName) {
    if (LineContains(DataFileRevision)) return 1;
    MESSAGE::Message(MSG_WARNING, IsDevplace() ? 8 : 6, DataFileRevision, fileName ? fileName : "", "");
    return 0;
}

int ReadFile::GetEcho() { return reader.echo; }
void ReadFile::SetEcho(int flag) { reader.echo = flag; }
int ReadFile::ToggleEcho() {
    reader.echo = reader.echo ? 0 : 1;
    return reader.echo;
}

ReadFpos ReadFile::GetPosition() {
    reader.position.offset = reader.lineOffset;
    reader.position.wordPos = static_cast<int32_t>(reader.wordPos);
    return reader.position;
}

void ReadFile::SetPosition(const ReadFpos& position) {
    reader.position = position;
    SetPosition();
}

void ReadFile::SetPosition() {
    if (!reader.file) return;
    std::clearerr(reader.file);
    if (fseeko(reader.file, static_cast<off_t>(reader.position.offset), SEEK_SET) != 0) return;
    // The line is read again from the place: a piece of a cut line gives the
    // rest of its physical line.
    reader.continuation = -1;
    int echo = reader.echo;
    reader.echo = 0;  // the line was echoed when it was first read
    ReadLine();
    reader.echo = echo;
    size_t pos = reader.position.wordPos < 0 ? 0 : static_cast<size_t>(reader.position.wordPos);
    reader.wordPos = pos > reader.line.size() ? reader.line.size() : pos;
}

void ReadFile::SetLineText(const char* text) {
    reader.line = text ? text : "";
    reader.wordPos = 0;
}

void ReadFile::SaveLine() {
    reader.savedLine = reader.line;
    reader.savedPos = reader.wordPos;
}

void ReadFile::RestoreLine() {
    reader.line = reader.savedLine;
    reader.wordPos = reader.savedPos > reader.line.size() ? reader.line.size() : reader.savedPos;
}

int ReadFile::SkipWhiteSpace() {
    for (;;) {
        while (reader.wordPos < reader.line.size() && IsSep(static_cast<unsigned char>(reader.line[reader.wordPos])))
            ++reader.wordPos;
        if (reader.wordPos < reader.line.size()) return 0;
        if (!ReadLine()) return -1;
    }
}

int ReadFile::GetWord(std::string& word) {
    if (SkipWhiteSpace() < 0) return 0;
    size_t start = reader.wordPos;
    while (reader.wordPos < reader.line.size() && !IsSep(static_cast<unsigned char>(reader.line[reader.wordPos])))
        ++reader.wordPos;
    word.assign(reader.line, start, reader.wordPos - start);
    return 1;
}

int ReadFile::GetChar() {
    if (reader.wordPos < reader.line.size()) return static_cast<unsigned char>(reader.line[reader.wordPos++]);
    if (!ReadLine()) return -1;
    return 0;
}

int ReadFile::SkipTo(int c, int offset) {
    if (c == 0) {
        reader.wordPos = reader.line.size();
    } else {
        for (;;) {
            size_t at = reader.wordPos < reader.line.size() ? reader.line.find(static_cast<char>(c), reader.wordPos)
                                                            : std::string::npos;
            if (at != std::string::npos) {
                reader.wordPos = at;
                break;
            }
            if (!ReadLine()) return -1;
        }
    }
    long long pos = static_cast<long long>(reader.wordPos) + offset;
    if (pos < 0) pos = 0;
    if (pos > static_cast<long long>(reader.line.size())) pos = static_cast<long long>(reader.line.size());
    reader.wordPos = static_cast<size_t>(pos);
    return 0;
}

std::string ReadFile::GetRestOfLine() {
    size_t start = reader.wordPos;
    size_t end = reader.line.size();
    while (start < end && IsSep(static_cast<unsigned char>(reader.line[start]))) ++start;
    while (end > start && IsSep(static_cast<unsigned char>(reader.line[end - 1]))) --end;
    reader.wordPos = reader.line.size();
    return reader.line.substr(start, end - start);
}

int ReadFile::LineNumber() {
    if (!reader.file) return 0;
    // Counted only for a message, so counted afresh: the reader seeks back
    // and forth, and a line split for its length is still one line.
    // From the last count when the line lies beyond it, so that many
    // messages about one long file do not count it from its start each time.
    const off_t here = ftello(reader.file);
    int64_t from = reader.countedOffset <= reader.lineOffset ? reader.countedOffset : 0;
    int line = from ? reader.countedLine : 1;
    if (here < 0 || fseeko(reader.file, static_cast<off_t>(from), SEEK_SET) != 0) return 0;
    int64_t at = from;
    for (; at < reader.lineOffset; ++at) {
        int c = std::getc(reader.file);
        if (c == EOF) break;
        if (c == '\n') ++line;
    }
    reader.countedOffset = at;
    reader.countedLine = line;
    std::clearerr(reader.file);
    fseeko(reader.file, here, SEEK_SET);
    return line;
}

namespace {

// 1 with the value of a decimal number from low to high; else the message of
// the given kind and number, naming the word, the open file with its line
// and the keyword, and 0 (value 0).
int ReadNumber(const std::string& word, const char* keyword, int& value, long long low, long long high, int kind,
               int number) {
    value = 0;
    size_t i = word.size() > 1 && (word[0] == '-' || word[0] == '+') ? 1 : 0;
    bool digits = i < word.size();
    // Past this magnitude a number is out of range whatever digits follow.
    const long long limit = (high > -low ? high : -low) + 1;
    long long v = 0;
    for (; i < word.size() && digits; ++i) {
        if (word[i] < '0' || word[i] > '9')
            digits = false;
        else if (v <= limit)
            v = v * 10 + (word[i] - '0');
    }
    if (word[0] == '-') v = -v;
    if (digits && v >= low && v <= high) {
        value = static_cast<int>(v);
        return 1;
    }
    std::string where = reader.name + " line " + std::to_string(ReadFile::LineNumber());
    MESSAGE::Message(kind, number, word.c_str(), where.c_str(), keyword ? keyword : "");
    ++bad_numbers;
    return 0;
}

}  // namespace

int ReadFile::Number(const std::string& word, const char* keyword, int& value, long long low, long long high) {
    return ReadNumber(word, keyword, value, low, high, MSG_INTERNAL_ERROR, 7);
}

int ReadFile::UserNumber(const std::string& word, const char* keyword, int& value, long long low, long long high) {
    return ReadNumber(word, keyword, value, low, high, MSG_ERROR, IsDevplace() ? 116 : 37);
}

int ReadFile::BadNumbers() { return bad_numbers; }

int ReadFile::FindSection(const char* name) {
    MESSAGE::Trace("ReadFile::FindSection");
    std::string word, section;
    for (;;) {
        if (SkipTo('$', 0) < 0 || !GetWord(word) || !GetWord(section)) return 0;
        if (section == "!EOF!") return 0;
        if (name && strcasecmp(section.c_str(), name) == 0) return 1;
    }
}

int ReadFile::CopyTextFile(const char* source, const char* destination) {
    MESSAGE::Trace("ReadFile::CopyTextFile");
    std::FILE* in = std::fopen(source ? source : "", "rb");
    if (!in) {
        MESSAGE::Message(MSG_ERROR, 0, source ? source : "", "", "");
        return 0;
    }
    std::FILE* out = std::fopen(destination ? destination : "", "w");
    if (!out) {
        std::fclose(in);
        MESSAGE::Message(MSG_ERROR, 0, destination ? destination : "", "", "");
        return 0;
    }
    std::string text;
    bool ok = true;
    for (;;) {
        text.clear();
        int c;
        bool any = false;
        while ((c = std::getc(in)) != EOF) {
            any = true;
            if (c == '\n') break;
            text.push_back(static_cast<char>(c));
        }
        if (!any) break;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (text.empty()) break;
        text.push_back('\n');
        if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) {
            ok = false;
            break;
        }
    }
    std::fclose(in);
    if (std::fclose(out) != 0) ok = false;
    if (!ok) {
        plamodel_frame::ConsoleWrite("Error: Disk Full\n");
        plamodel_frame::ExitRun(1);
    }
    return 1;
}

ReaderBookmark ReadFile::SuspendFile() {
    ReaderBookmark bookmark;
    if (!reader.file) return bookmark;
    bookmark.open = 1;
    bookmark.position = GetPosition();
    bookmark.echo = reader.echo;
    bookmark.echoCount = reader.echoCount;
    Close();
    return bookmark;
}

void ReadFile::ResumeFile(const ReaderBookmark& bookmark, const char* name) {
    if (!bookmark.open) return;
    if (Open(name, 0) == 0) return;
    SetPosition(bookmark.position);
    reader.echo = bookmark.echo;
    // Messages written while the other file was open still count as written
    // since the last echoed line.
    reader.echoCount = bookmark.echoCount;
}

void ReadFile::ResetState() {
    Close();
    reader = ReaderState();
    bad_numbers = 0;
}

bool SameText(const std::string& word, const char* keyword) { return strcasecmp(word.c_str(), keyword) == 0; }

int* CopyIntList(int strict, const char* keyword) {
    MESSAGE::Trace("CopyIntList");
    std::vector<int> values;
    std::string word;
    int count = 0;
    bool sound = true;
    if (ReadFile::GetWord(word)) {
        sound = ReadFile::Number(word, keyword, count) != 0;
        if (count < 0) count = 0;
        // The values are gathered first, so that a count larger than the words
        // that follow allocates nothing beyond them.
        // A comment word (a double quote first) inside a list reads as a
        // value, 0, as the data files have it.
        for (int i = 0; i < count && ReadFile::GetWord(word); ++i) {
            int v = 0;
            if (word[0] != '"') ReadFile::Number(word, keyword, v);
            values.push_back(v);
        }
    }
    if (strict) {
        // After a bad count the rest of the list is its own, refused with it.
        while (ReadFile::GetWord(word) && word != ";")
            if (sound) MESSAGE::Message(MSG_INTERNAL_ERROR, 0, word.c_str(), "READFILE::CopyIntList", "");
    }
    int* list = new int[values.size() + 1];
    list[0] = static_cast<int>(values.size());
    for (size_t i = 0; i < values.size(); ++i) list[i + 1] = values[i];
    return list;
}

STR_LIST* CopyWordList() {
    MESSAGE::Trace("CopyWordList");
    STR_LIST* list = new STR_LIST;
    std::string word;
    while (ReadFile::GetWord(word) && word != ";") list->AddString(word.c_str());
    return list;
}

namespace {

// Reads an optional '-' and a run of digits at text[i]; false when there is
// no digit (for the caller to report), or when the value is beyond the int
// range, which ReadFile::Number has refused, naming the keyword.
bool ParseSignalNumber(const char* text, size_t& i, long long& value, const char* keyword, bool& reported) {
    size_t j = text[i] == '-' ? i + 1 : i;
    if (text[j] < '0' || text[j] > '9') return false;
    while (text[j] >= '0' && text[j] <= '9') ++j;
    int v = 0;
    reported = !ReadFile::Number(std::string(text + i, j - i), keyword, v);
    if (reported) return false;
    value = v;
    i = j;
    return true;
}

}  // namespace

int* GetSignalList(const char* text, int size, const char* keyword) {
    MESSAGE::Trace("GetSignalList");
    if (size < 0) size = 0;
    int* list = new int[size > 0 ? size : 1]();
    if (!text) return list;
    int filled = 0;
    bool full = false;
    auto add = [&](long long v) {
        if (filled >= size) {
            if (!full) MESSAGE::Message(MSG_INTERNAL_ERROR, 0, "GetSignalList", text, "");
            full = true;
            return false;
        }
        list[filled++] = static_cast<int>(v);
        return true;
    };
    size_t i = 0;
    while (text[i] && !full) {
        long long first;
        bool reported = false;
        if (!ParseSignalNumber(text, i, first, keyword, reported)) {
            if (!reported) MESSAGE::Message(MSG_INTERNAL_ERROR, 0, "GetSignalList", text, "");
            break;
        }
        long long last = first;
        bool range = false;
        if (text[i] == '.' && text[i + 1] == '.' && first != 0) {
            size_t k = i + 2;
            if (!ParseSignalNumber(text, k, last, keyword, reported)) {
                if (!reported) MESSAGE::Message(MSG_INTERNAL_ERROR, 0, "GetSignalList", text, "");
                break;
            }
            i = k;
            range = true;
        }
        if (range) {
            long long step = last >= first ? 1 : -1;
            for (long long v = first;; v += step) {
                if (!add(v) || v == last) break;
            }
        } else {
            add(first);
        }
        if (full) break;
        if (text[i] == ',') {
            ++i;
        } else if (text[i] == '.' && text[i + 1] == '.' && first == 0) {
            i += 2;  // "0.." is no range: the two points only separate
        } else if (text[i]) {
            MESSAGE::Message(MSG_INTERNAL_ERROR, 0, "GetSignalList", text, "");
            break;
        }
    }
    return list;
}
