#include "foundation/frame/text_msg.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/frame/allocator.h"
#include "foundation/frame/filenames.h"
#include "foundation/frame/hash.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_utils.h"

// The registry is created by the first registration, which runs while the
// program's static objects are being constructed.
static ptrghsearch<Text_msg>* registry = nullptr;
// The message file stays open: pending texts are read from it on first use.
static std::ifstream* message_file = nullptr;

Text_msg::Text_msg(const char* code, const char* builtin) : code_(code), builtin_(builtin) {
    if (!code) return;
    if (!registry) registry = new ptrghsearch<Text_msg>(371, 1);
    // A code registered twice keeps its first record; this one never gets a
    // text from the file.
    registered_ = registry->insert(code, this) == nullptr;
    const char* p = code;
    while (*p && !isdigit(static_cast<unsigned char>(*p))) p++;
    if (*p) {
        long n = 0;
        while (isdigit(static_cast<unsigned char>(*p)) && n <= 32767) n = n * 10 + (*p++ - '0');
        number_ = static_cast<int16_t>(n > 32767 ? 32767 : n);
    }
}

// A text from the file replaces the one in use only when it takes the same
// arguments as the text of record.
void Text_msg::take_file_text(const char* file_text) {
    if (!Msg_conversions_match(file_text, builtin_ ? builtin_ : "")) return;
    Memory_tracking_off();
    text_ = Safe_strdup(file_text);
    Memory_tracking_on();
}

const char* Text_msg::load_text() {
    if (!(flags_ & pending_flag)) return text_;
    flags_ &= ~pending_flag;
    if (!message_file) return nullptr;
    message_file->clear();
    message_file->seekg(offset_);
    std::string line;
    if (!std::getline(*message_file, line) && line.empty()) return nullptr;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    take_file_text(line.c_str());
    return text_;
}

Text_msg& Text_msg::resolve(const char* default_text) {
    if (!builtin_) builtin_ = default_text;
    if (flags_ & pending_flag) load_text();
    if (!text_) text_ = default_text ? default_text : builtin_;
    return *this;
}

int Strip_carriage_return(char* text) {
    int n = static_cast<int>(strlen(text));
    if (n > 0 && text[n - 1] == '\r') text[n - 1] = '\0';
    return n;
}

int Read_text_msgs(const char* name) {
    std::string path;
    if (!Find_file_on_path(name, path)) return 0;
    std::ifstream* file = new std::ifstream(path, std::ios::in | std::ios::binary);
    if (!*file) {
        delete file;
        return 0;
    }
    delete message_file;
    message_file = file;

    // A damaged line is reported once the whole file is read: reporting
    // loads the text of the warning's prefix from this same file, which
    // moves its position.
    std::vector<std::pair<const char*, std::string>> damaged;  // (format, key), in file order
    std::string key, rest;
    for (;;) {
        if (!(*file >> key)) break;
        std::streamoff after_key = file->tellg();
        std::getline(*file, rest);
        if (key.compare(0, 2, "//") == 0) continue;
        size_t skipped = 0;
        while (skipped < rest.size() && static_cast<unsigned char>(rest[skipped]) <= ' ') skipped++;
        if (skipped >= rest.size() || rest[skipped] != ':') {
            damaged.emplace_back("Read_text_msgs:  Missing ':' in message %s.", key);
            continue;
        }
        Text_msg* msg = registry ? registry->find(key.c_str()) : nullptr;
        if (!msg) continue;
        if (msg->flags_ & Text_msg::found_flag) {
            damaged.emplace_back("Read_text_msgs:  2 versions of msg. %s.", key);
        } else if (msg->text_) {
            std::string text = rest.substr(skipped + 1);
            if (!text.empty() && text.back() == '\r') text.pop_back();
            msg->take_file_text(text.c_str());
        } else {
            msg->offset_ = static_cast<long>(after_key) + static_cast<long>(skipped) + 1;
            msg->flags_ |= Text_msg::pending_flag;
        }
        msg->flags_ |= Text_msg::found_flag;
    }
    for (const auto& [format, k] : damaged) {
        Text_msg w(nullptr);
        Warning(w, format, k.c_str());
    }
    return 1;
}

void Check_text_msgs() {
    For_each_text_msg(
        [](Text_msg& msg, void*) {
            if (!msg.found()) {
                Text_msg w(nullptr);
                Warning(w, "Check_text_msgs:  Message '%s' not read.", msg.code());
            }
        },
        nullptr);
}

Text_msg* Find_text_msg(const char* code) { return registry ? registry->find(code) : nullptr; }

void For_each_text_msg(void (*f)(Text_msg& msg, void* data), void* data) {
    if (!registry) return;
    hash_iterator it(*registry);
    const char* code;
    void* value;
    while (it.next(&code, &value)) f(*static_cast<Text_msg*>(value), data);
}

void Forget_text_msgs() {
    delete message_file;
    message_file = nullptr;
    For_each_text_msg([](Text_msg& msg, void*) { msg.flags_ = 0; }, nullptr);
}

// ---------------------------------------------------------------- conversions

// Passes a field width or precision: a '*' takes an int argument, digits none.
static const char* skip_count(const char* p, std::vector<std::string>& args) {
    if (*p == '*') {
        args.push_back("i");
        return p + 1;
    }
    while (isdigit(static_cast<unsigned char>(*p))) p++;
    return p;
}

// The argument classes that a printf format takes, in order. False for a
// format whose arguments cannot be told safely.
static bool format_arguments(const char* format, std::vector<std::string>& args) {
    for (const char* p = format; *p; p++) {
        if (*p != '%') continue;
        p++;
        if (*p == '%') continue;
        // Positional arguments ("%1$s") are not used by the system's texts.
        const char* q = p;
        while (isdigit(static_cast<unsigned char>(*q))) q++;
        if (*q == '$') return false;
        while (*p && strchr("-+ #0'", *p)) p++;
        p = skip_count(p, args);                     // the field width
        if (*p == '.') p = skip_count(p + 1, args);  // the precision
        std::string length;
        while (*p && strchr("hlLqjzt", *p)) length += *p++;
        if (length == "h" || length == "hh") length.clear();  // promoted to int
        switch (*p) {
            case 'd':
            case 'i':
            case 'u':
            case 'o':
            case 'x':
            case 'X':
                args.push_back("i" + length);
                break;
            case 'e':
            case 'E':
            case 'f':
            case 'F':
            case 'g':
            case 'G':
            case 'a':
            case 'A':
                if (!length.empty() && length != "L" && length != "l") return false;
                args.push_back(length == "L" ? "L" : "f");
                break;
            case 'c':
            case 's':
            case 'p':  // no length; a character travels as an int
                if (!length.empty()) return false;
                args.push_back(*p == 'c' ? "i" : std::string(1, *p));
                break;
            default:  // "%n", an unknown conversion, or a '%' at the end
                return false;
        }
    }
    return true;
}

int Msg_conversions_match(const char* text, const char* reference) {
    std::vector<std::string> a, b;
    if (!text || !reference || !format_arguments(text, a) || !format_arguments(reference, b)) return 0;
    return a == b;
}
