// devices.dat reader, its keyword tables, the set-up section parser and the
// writer of the "seek:" index.
#include "foundation/devlib/devices_dat.h"

#include "foundation/frame/entry.h"
#include "foundation/frame/filenames.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_msg.h"
#include "foundation/frame/text_utils.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Structural faults of the file are fatal.
Text_msg E1800_msg("E1800", "devices.dat does not begin with 'seek:'.");
Text_msg E1801_msg("E1801", "Section '%s' is listed twice in the devices.dat index.");
Text_msg E1803_msg("E1803", "Can't find section '%s' in devices.dat.");
Text_msg E1804_msg("E1804", "Could not find 'devices.dat'.");
// The 511 is plain text, while next_section_line tests against Max_device_line; a change of the
// limit has to be made here too. The same goes for the 20 in E1810 and Max_section_depth.
Text_msg E1805_msg("E1805", "Line longer than 511 characters in devices.dat: %s");
Text_msg E1806_msg("E1806", "Leaving a devices.dat section when none is open.");
Text_msg E1807_msg("E1807", "No line 'end %s' in devices.dat.");
Text_msg E1808_msg("E1808", "devices.dat index entry without ',': %s");
Text_msg E1809_msg("E1809", "Pin number or count out of range in devices.dat line: %s");
Text_msg E1810_msg("E1810", "Sections nested more than 20 deep in devices.dat at line: %s");
Text_msg E1811_msg("E1811", "Section '%s' has a position outside the file or inside a line in the index of %s.");

// For messages with a single %s, since just one argument is passed on. Callers count on it not
// returning: seek_section, for one, goes on to use the comma it has just found missing.
[[noreturn]] void devices_fatal(Text_msg& msg, const std::string& argument) {
    Fatal(msg, msg.builtin(), argument.c_str());
}

// The cast matters: tolower is undefined for a negative char, which a byte above 127 can be.
std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool starts_with_nocase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

}  // namespace

// ---------------------------------------------------------------- keyword tables

keyword_table::keyword_table(std::initializer_list<std::pair<const char*, int32_t>> entries) {
    // The order is kept, because index() reports the place of an entry in this list.
    for (auto& e : entries) entries_.push_back(Entry{e.first, e.second});
}

// Finds the longest entry that the text at the cursor begins with, ignoring case, and moves the
// cursor past it. At "global_ty 3" both "global" and "global_ty" fit, and the 9 characters win
// over the 6. The match need not end at a blank, so the cursor may be left inside a word.
int keyword_table::index(const char*& cursor) const {
    int best = -1;
    size_t best_len = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const std::string& k = entries_[i].text;
        // With the strict comparison the first of two equal entries wins, so an appended duplicate
        // does not replace a built-in keyword. An empty entry cannot match.
        if (k.size() > best_len && strncasecmp(cursor, k.c_str(), k.size()) == 0) {
            best = int(i);
            best_len = k.size();
        }
    }
    // value() uses the result as an index, so a text without a keyword has to end the program here
    // instead of returning -1.
    if (best < 0) {
        Con_fprintf(stderr, "couldn't find keyword %s\n", cursor);
        Exit_program(1);
    }
    cursor += best_len;
    return best;
}

int32_t keyword_table::value(const char*& cursor) const { return entries_[size_t(index(cursor))].value; }

// Refuses with false, leaving the table as it was, once Capacity - 1 entries are present.
bool keyword_table::append(const std::string& text, int32_t value) {
    if (int(entries_.size()) >= Capacity - 1) return false;
    entries_.push_back(Entry{text, value});
    return true;
}

// The numbers must agree with the Cmd_ constants that Read_pin_flags switches on. Keywords of two
// words match with exactly one blank between them.
keyword_table Device_commands{{"begin setup", 1},      {"from", 2},         {"on", 3},         {"count", 4},
                              {"end attributes", 5},   {"end setup", 9},    {"end chip", 6},   {"end file", 7},
                              {"define component", 8}, {"global", 10},      {"global_ty", 11}, {"global_pr_ty", 12},
                              {"begin globals", 13},   {"end globals", 14}, {"clk_width", 15}};

// Each value is a bit of its own, so several primitives can be joined in one mask: dff and jkff
// give 4 + 16 = 20. A new entry needs a free bit.
keyword_table Device_primitives{{"null", 1},         {"dltch", 2},       {"dff", 4},          {"xdff", 8},
                                {"jkff", 16},        {"buf", 32},        {"bufoe", 64},       {"srl", 128},
                                {"srff", 256},       {"dsrff", 512},     {"tff", 1024},       {"mc_77q65", 2048},
                                {"mc_871", 4096},    {"br_885", 8192},   {"iomc_885", 16384}, {"ir_885", 32768},
                                {"mc_895", 65536},   {"mc_888", 131072}, {"br_880", 262144},  {"iomc_880", 524288},
                                {"ir_880", 1048576}, {"idff", 2097152},  {"xbuf", 4194304},   {"oebuf", 8388608}};

// "in" is also the beginning of "in_out"; the longest match in index() keeps the two apart.
keyword_table Device_directions{{"in", 1}, {"out", 2}, {"in_out", 3}, {"none", 4}};

// These values are bit numbers and not masks: Parse_pin_negations shifts 1 by them, so they have
// to stay below 32.
keyword_table Device_pin_keywords{{"qi", 1},  {"pin", 2}, {"q", 3},   {"cmo", 4},  {"cmi", 5}, {"d.x1", 6}, {"d.x2", 7},
                                  {"x1", 8},  {"x2", 9},  {"ci", 10}, {"lh", 11},  {"c", 12},  {"ap", 13},  {"ar", 14},
                                  {"sp", 15}, {"sr", 16}, {"d", 17},  {"j", 18},   {"k", 19},  {"s", 20},   {"t", 21},
                                  {"r", 22},  {"oe", 23}, {"di", 24}, {"api", 25}, {"ari", 26}};

int Device_setup_complete = 0;

// ---------------------------------------------------------------- the reader

Device_file::Device_file(int tolerant) {
    std::string path;
    // When the variable is set, no other place is tried. Otherwise the search path is used, and at
    // last the bare name, which means the current directory.
    if (const char* dir = std::getenv("VANTREL_DIR")) {
        path = std::string(dir) + "/bin/devices.dat";
    } else {
        if (!Find_file_on_path("devices.dat", path)) path = "devices.dat";
    }
    open_path(path, tolerant);
}

Device_file::Device_file(const std::string& path, int tolerant) { open_path(path, tolerant); }

void Device_file::open_path(const std::string& path, int tolerant) {
    path_ = path;
    // Binary mode, because sections are found by byte positions, which a translation of line ends
    // would shift. A tolerant caller gets an unopened stream and has to test for it.
    open(path, std::ios::in | std::ios::binary);
    if (!is_open() && !tolerant) Fatal(E1804_msg, "Could not find 'devices.dat'.");
}

// Rewinds the file and forgets any open section, so callers start from level -1. Afterwards the
// stream stands right behind the colon, where read_index_words begins.
void Device_file::require_seek_word() {
    // The flags must be cleared first, since seekg does not move a stream that has failed.
    clear();
    seekg(0);
    level_ = -1;
    int c;
    while ((c = get()) == ' ' || c == '\t') {}
    char word[5] = {char(c), 0, 0, 0, 0};
    for (int i = 1; i < 5 && c != EOF; ++i) word[i] = char(c = get());
    if (c == EOF || strncasecmp(word, "seek:", 5) != 0) Fatal(E1800_msg, "devices.dat does not begin with 'seek:'.");
}

// Words of the index line, from after "seek:" to the newline that is not
// preceded by a backslash; the stream is left after that newline.
std::vector<std::string> Device_file::read_index_words() {
    std::vector<std::string> words;
    std::string word;
    for (;;) {
        int c = get();
        // A backslash before a line end, with or without a carriage return, continues the index on
        // the next line and also ends the current word. An entry can therefore not be split across
        // two lines.
        if (c == '\\') {
            int d = peek();
            if (d == '\r') {
                get();
                d = peek();
            }
            if (d == '\n') {
                get();
                if (!word.empty()) words.push_back(word), word.clear();
                continue;
            }
        }
        if (c == EOF || c == '\n' || c == ' ' || c == '\t' || c == '\r') {
            if (!word.empty()) words.push_back(word), word.clear();
            if (c == EOF || c == '\n') break;
            continue;
        }
        word += char(c);
    }
    // Reaching the end of the file sets flags that would make the caller's tellg return -1, so
    // they are taken back.
    clear(rdstate() & ~std::ios::failbit & ~std::ios::eofbit);
    return words;
}

// level_ is the index of the innermost open section, -1 when there is none. The line is needed
// just for the message.
void Device_file::push(long long start, long long end, const std::string& line) {
    if (level_ + 1 >= Max_section_depth) devices_fatal(E1810_msg, line);
    ++level_;
    stack_[level_].start = start;
    stack_[level_].end = end;
}

// Looks up "name:start,end" in the index and makes that section the one open section. The colon
// belongs to the key, so K82 does not find K826. When an optional section is missing the result is
// 0, and sections that were open before are closed anyway.
int Device_file::seek_section(const char* name, int optional) {
    require_seek_word();
    const std::string key = std::string(name) + ":";
    bool found = false;
    long long start = 0, end = 0;
    for (const std::string& w : read_index_words()) {
        if (!starts_with_nocase(w, key)) continue;
        // The search goes on after a hit so that a second entry of the same name is noticed.
        if (found) devices_fatal(E1801_msg, name);
        found = true;
        const char* numbers = w.c_str() + key.size();
        start = std::strtoll(numbers, nullptr, 10);
        const char* comma = std::strchr(numbers, ',');
        if (!comma) devices_fatal(E1808_msg, numbers);
        end = std::strtoll(comma + 1, nullptr, 10);
    }
    if (!found) {
        if (optional) return 0;
        devices_fatal(E1803_msg, name);
    }
    // Index positions count from the first byte after the index line, which is where the stream
    // stands now; this has to be taken before the seek to the end.
    long long base = tellg();
    // A damaged index must not place the section outside the file (a huge
    // position would overflow, a negative or past-the-end one read as an
    // empty section) nor inside a line.
    clear();
    seekg(0, std::ios::end);
    const long long size = (long long)tellg() - base;
    bool placed = start >= 0 && start <= end && end <= size;
    // The byte before a section must be a newline. With base 40 and the entry 100,300 the section
    // covers bytes 140 to 339, and byte 139 is tested. A start of 0 needs no test, as it follows
    // the index line directly.
    if (placed && start > 0) {
        seekg(base + start - 1);
        placed = get() == '\n';
    }
    if (!placed) Fatal(E1811_msg, E1811_msg.builtin(), name, path_.c_str());
    level_ = 0;
    stack_[0].start = base + start;
    stack_[0].end = base + end;
    clear();
    seekg(stack_[0].start);
    return 1;
}

// Reads one line; `after` is the stream position after it.
bool Device_file::read_line(std::string& line, long long& after) {
    line.clear();
    long long before = tellg();
    if (before < 0 || !good()) return false;
    std::getline(*this, line);
    if (fail() && line.empty()) return false;
    // getline drops the newline, so 1 is added unless the file ended without one: 7 characters
    // read at 100 give 108. This has to come before the carriage return is removed, which counts
    // as a byte too.
    after = before + (long long)line.size() + (eof() ? 0 : 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // After a last line without a newline the end flag is cleared, so that tellg still works; the
    // next call then finds nothing and returns false.
    if (eof()) clear(rdstate() & ~std::ios::eofbit & ~std::ios::failbit), seekg(after);
    return true;
}

// Gives 0 at the end of the file or of the open section. By then the line beyond the section has
// been consumed, so the stream stands behind it. With no section open just the end of the file
// stops the reading.
int Device_file::next_section_line(std::string& line, int keep_case) {
    long long after = 0;
    if (!read_line(line, after)) return 0;
    if (level_ >= 0 && after > stack_[level_].end) return 0;
    // Tested after the section's end, so that a long line outside the section is no error here.
    if (line.size() > size_t(Max_device_line)) devices_fatal(E1805_msg, line);
    if (!keep_case) line = lower(line);
    return 1;
}

int Device_file::at_section_end() {
    long long pos = tellg();
    if (pos < 0 || peek() == EOF) {
        // peek at the end of the file sets the end flag; it is cleared so that the stream can
        // still be positioned.
        clear(rdstate() & ~std::ios::eofbit & ~std::ios::failbit);
        return 1;
    }
    return level_ >= 0 && pos >= stack_[level_].end;
}

namespace {
// A line "<keyword> <name...>" after blanks, the name compared as a prefix.
bool is_marker(const std::string& line, const char* keyword, const std::string& name) {
    // The comparison heeds case: the line and the name must both be in lower case already, as
    // enter_section provides them.
    const char* s = Skip_blanks(line.c_str());
    size_t k = std::strlen(keyword);
    if (std::strncmp(s, keyword, k) != 0) return false;
    s += k;
    // Without a blank after the keyword, a line such as "beginning" would pass for "begin".
    if (*s != ' ' && *s != '\t') return false;
    s = Skip_blanks(s);
    return std::strncmp(s, name.c_str(), name.size()) == 0;
}
}  // namespace

// With no section open the index is used; otherwise the lines of the open section are searched for
// the pair of "begin" and "end" markers. The search starts at the section's first line, so inner
// sections can be entered in any order.
int Device_file::enter_section(const char* name, int optional) {
    if (level_ < 0) return seek_section(name, optional);
    const std::string key = lower(name);
    clear();
    seekg(stack_[level_].start);
    std::string line;
    bool found = false;
    while (next_section_line(line, 0)) {
        if (is_marker(line, "begin", key)) {
            found = true;
            break;
        }
    }
    if (!found) {
        if (optional) return 0;
        devices_fatal(E1803_msg, name);
    }
    const std::string begin_line = line;
    long long start = tellg();
    long long end = -1;
    for (;;) {
        // The position is taken before the line is read, so the section ends where its "end" line
        // starts and that line is not part of it. The first matching "end" closes the section.
        long long at = tellg();
        if (!next_section_line(line, 0)) break;
        if (is_marker(line, "end", key)) {
            end = at;
            break;
        }
    }
    if (end < 0) devices_fatal(E1807_msg, name);
    // Pushed after the search, which thereby stays within the bounds of the outer section. The
    // stream is then put back to the first line of the body.
    push(start, end, begin_line);
    clear();
    seekg(start);
    return 1;
}

// The outer section is current again, but the stream is not moved: next_section_line goes on from
// where the reading stopped, while enter_section rewinds by itself.
int Device_file::leave_section(int quiet) {
    if (level_ < 0) {
        if (quiet) return 0;
        Fatal(E1806_msg, "Leaving a devices.dat section when none is open.");
    }
    --level_;
    return 1;
}

// Gives the first index entry whose name begins with k in either case, or 0 if there is none. It
// rewinds the file, so any open section is closed.
int Device_file::first_device_section(std::string& name, int keep_case) {
    require_seek_word();
    for (const std::string& w : read_index_words()) {
        if (w.empty() || (w[0] != 'k' && w[0] != 'K')) continue;
        size_t colon = w.find(':');
        name = w.substr(0, colon);
        if (!keep_case) name = lower(name);
        return 1;
    }
    return 0;
}

namespace {
// One reader with one position and one stack of sections, shared by Open_device_section and the
// shorter Read_pin_flags.
std::unique_ptr<Device_file> shared_file;
}

Device_file& Shared_device_file() {
    if (!shared_file) shared_file = std::make_unique<Device_file>(0);
    return *shared_file;
}

// References obtained from Shared_device_file are invalid after this; the next call there opens
// the file anew.
void Close_shared_device_file() { shared_file.reset(); }

// An unknown device gives 0, but a damaged index still ends the program.
int Open_device_section(const char* name) { return Shared_device_file().seek_section(name, 1); }

// ---------------------------------------------------------------- set-up section

uint32_t Parse_primitive_mask(const char* text) {
    uint32_t mask = 0;
    const char* s = Skip_blanks(text);
    while (*s) {
        // Words that do not begin with a letter are passed over, since negations such as "!ar"
        // stand on the same line. "dff !ar buf" gives 4 + 32 = 36.
        if (std::isalpha(static_cast<unsigned char>(*s))) {
            const char* cursor = s;
            // A copy of the pointer is moved by the lookup, so that the loop can step over the
            // whole word afterwards.
            mask |= uint32_t(Device_primitives.value(cursor));
        }
        s = Skip_blanks(Skip_word(s));
    }
    return mask;
}

uint32_t Parse_pin_negations(const char* text) {
    // Starts with all bits set and clears one for each negated keyword: "!ar" is bit 14 and leaves
    // 0xFFFFBFFF.
    uint32_t mask = 0xFFFFFFFFu;
    const char* s = Skip_blanks(text);
    while (*s) {
        if (*s == '!') {
            const char* cursor = s + 1;
            int32_t bit = Device_pin_keywords.value(cursor);
            mask &= ~(uint32_t(1) << bit);
        }
        s = Skip_blanks(Skip_word(s));
    }
    return mask;
}

int32_t Parse_pin_keyword(const char*& cursor) { return Device_pin_keywords.value(cursor); }

namespace {

// Arguments start after the keyword, past an optional colon and blanks.
const char* arguments(const char* after_keyword) {
    const char* s = Skip_blanks(after_keyword);
    if (*s == ':') s = Skip_blanks(s + 1);
    return s;
}

// A pin number of a set-up line, checked against the pin count.
long pin_number(const char*& s, int count, const std::string& line) {
    s = Skip_blanks(s);
    char* end = nullptr;
    long n = std::strtol(s, &end, 10);
    // Text without digits leaves end at s. As the count is 0 until a "count" line is read, that
    // line has to come before any "on" or "from".
    if (end == s || n < 1 || n > count) devices_fatal(E1809_msg, line);
    s = end;
    return n;
}

void apply_flags(const char* s, Device_pin_record& pin) {
    s = Skip_blanks(s);
    // The direction must come first: its lookup moves s past the word, which Parse_primitive_mask
    // would otherwise refuse. Both masks are then read from the same rest of the line.
    pin.direction = Device_directions.value(s);
    pin.attribute_mask = Default_pin_mask & Parse_pin_negations(s);
    pin.primitive_mask = Parse_primitive_mask(s);
}

}  // namespace

int Read_pin_flags(int& count, std::vector<Device_pin_record>& pins) {
    return Read_pin_flags(Shared_device_file(), count, pins);
}

int Read_pin_flags(Device_file& f, int& count, std::vector<Device_pin_record>& pins) {
    f.enter_section("setup", 0);
    count = 0;
    pins.clear();
    std::string line;
    while (f.next_section_line(line, 0)) {
        const char* s = Skip_blanks(line.c_str());
        // The lookup moves s behind the keyword, which is where the arguments begin.
        const int32_t command = Device_commands.value(s);
        const char* args = arguments(s);
        bool done = false;
        switch (command) {
            case Cmd_count: {
                char* end = nullptr;
                long n = std::strtol(args, &end, 10);
                if (end == args || n < 0 || n > Max_device_pins) devices_fatal(E1809_msg, line);
                count = int(n);
                // Gives each pin a fresh record, so a second "count" line discards the flags read
                // before it.
                pins.assign(size_t(count), Device_pin_record());
                break;
            }
            case Cmd_on: {
                const char* p = args;
                long n = pin_number(p, count, line);
                apply_flags(p, pins[size_t(n - 1)]);
                break;
            }
            case Cmd_from: {
                const char* p = args;
                long a = pin_number(p, count, line);
                long b = pin_number(p, count, line);
                if (b < a) devices_fatal(E1809_msg, line);
                Device_pin_record flags;
                apply_flags(p, flags);
                // The flags are parsed once and copied to the whole range, both ends included:
                // "from 3 5 in dff" fills elements 2 to 4 and replaces what an earlier line put
                // there.
                for (long n = a; n <= b; ++n) pins[size_t(n - 1)] = flags;
                break;
            }
            case Cmd_define_component: {
                const char* name_end = Skip_word(args);
                std::string name(args, name_end);
                // The new name stands for the joined bits of the primitives after it. It goes into
                // the shared table, so it can be used by lines that follow, including those of a
                // device read later.
                Device_primitives.append(name, int32_t(Parse_primitive_mask(name_end)));
                break;
            }
            case Cmd_clk_width:
                break;
            case Cmd_end_setup:
            case Cmd_end_chip:
            case Cmd_end_file:
                Device_setup_complete = 1;
                done = true;
                break;
            case Cmd_global:
            case Cmd_global_ty:
            case Cmd_global_pr_ty:
            case Cmd_begin_globals:
                Con_fprintf(stderr, "inappropriate command for this section\nsaw: %s\n", line.c_str());
                break;
            // Reached by keywords that the table knows but this section has no use for, such as
            // "end attributes"; unknown words have already ended the program in value().
            default:
                Con_fprintf(stderr, "didn't understand pin_flag command: %s\n", line.c_str());
                Exit_program(1);
        }
        // A break inside the switch leaves just the switch, hence the flag.
        if (done) break;
    }
    f.leave_section(0);
    return count;
}

// ---------------------------------------------------------------- index writer

wrap_stream::wrap_stream(const std::string& path, int width)
    : std::ofstream(path, std::ios::out | std::ios::binary | std::ios::trunc), width_(width) {}

void wrap_stream::write_word(const std::string& text) {
    if (text.empty()) return;
    // Lines are broken where a blank separates two words, because the reader takes a continued
    // line as the end of a word. With a width of 80 this happens from column 70 on; a long word
    // may still run past the width.
    if ((text[0] == ' ' || last_blank_) && column_ >= width_ - 10) {
        *this << "\\\n";
        column_ = 0;
    }
    *this << text;
    column_ += int(text.size());
    last_blank_ = text.back() == ' ';
}

void wrap_stream::end_line() {
    if (column_ != 0) *this << '\n';
    column_ = 0;
    last_blank_ = false;
}

// Positions are stored relative to base_, in line with the reader, which counts from the end of
// the index. entries_ and ends_ grow together and share their index.
void seek_index::add(const std::string& name, long long start, long long end) {
    entries_.push_back(Entry{name, int32_t(start - base_)});
    ends_.push_back(end - base_);
}

void Write_seek_index(wrap_stream& out, const seek_index& index) {
    out.write_word("seek: ");
    for (int i = 0; i < index.count(); ++i) {
        out.write_word(index.entry(i).text);
        out.write_word(":");
        // Two numbers of up to 20 characters, the comma, the blank and the terminator need 43
        // bytes.
        char numbers[48];
        std::snprintf(numbers, sizeof numbers, "%lld,%lld ", index.start(i), index.end(i));
        // The trailing blank separates the entries and lets write_word break the line before the
        // next name; name, colon and numbers stay together.
        out.write_word(numbers);
    }
    // Writes the newline that ends the index for the reader. The first section must follow
    // directly, since positions count from there.
    out.end_line();
}
