// Reader of devices.dat, the text database of target devices.
//
// The first line is a "seek:" index of the top-level sections (name:start,end,
// byte positions counted from the first byte after the index line; a section's
// end is the position just after its last newline). Inside a section, nested
// sections run from a line "begin <name>" to a line "end <name>". Lines hold at
// most 511 characters and are delivered in lower case unless asked otherwise.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

// A table of keywords and 32-bit values, looked up by the longest keyword that
// begins the text at a cursor (without regard to case).
class keyword_table {
public:
    struct Entry {
        std::string text;
        int32_t value;
    };
    static constexpr int Capacity = 50;  // pairs, the closing null pair included

    keyword_table() = default;
    keyword_table(std::initializer_list<std::pair<const char*, int32_t>> entries);
    virtual ~keyword_table() = default;
    virtual void unused() {}

    // Index of the longest keyword at the cursor, which moves past it. No match:
    // "couldn't find keyword <text>" on stderr and the run ends with status 1.
    int index(const char*& cursor) const;
    int32_t value(const char*& cursor) const;
    // Appends a keyword while the table has room; false when it is full.
    bool append(const std::string& text, int32_t value);
    int count() const { return int(entries_.size()); }
    const Entry& entry(int i) const { return entries_[size_t(i)]; }

protected:
    std::vector<Entry> entries_;
};

// Command numbers of the set-up and globals sections.
enum Device_command : int32_t {
    Cmd_begin_setup = 1,
    Cmd_from = 2,
    Cmd_on = 3,
    Cmd_count = 4,
    Cmd_end_attributes = 5,
    Cmd_end_chip = 6,
    Cmd_end_file = 7,
    Cmd_define_component = 8,
    Cmd_end_setup = 9,
    Cmd_global = 10,
    Cmd_global_ty = 11,
    Cmd_global_pr_ty = 12,
    Cmd_begin_globals = 13,
    Cmd_end_globals = 14,
    Cmd_clk_width = 15,
};

extern keyword_table Device_commands;      // "begin setup" 1 ... "clk_width" 15
extern keyword_table Device_primitives;    // "null" 1 ... "oebuf" 8388608, then defined components
extern keyword_table Device_directions;    // "in" 1, "out" 2, "in_out" 3, "none" 4
extern keyword_table Device_pin_keywords;  // "qi" 1 ... "ari" 26 (bit numbers)

// One package pin as the set-up section describes it; four 32-bit words.
struct Device_pin_record {
    int32_t direction = 0;        // 0 for a pin that no line describes
    uint32_t attribute_mask = 0;  // bit n: pin keyword of value n
    uint32_t primitive_mask = 0;  // OR of primitive values
    int32_t spare = 0;
};

constexpr uint32_t Default_pin_mask = 0x100003C;  // pin, q, cmo, cmi, di
constexpr int Max_device_pins = 4096;
constexpr int Max_device_line = 511;
constexpr int Max_section_depth = 20;

class Device_file : public std::ifstream {
public:
    // Opens VANTREL_DIR/bin/devices.dat when VANTREL_DIR is set, otherwise
    // devices.dat in the current directory or along PATH. A missing file is
    // fatal (E1804) unless `tolerant`.
    explicit Device_file(int tolerant = 0);
    // Opens the named file (tests and tools).
    Device_file(const std::string& path, int tolerant);

    // Positions at a top-level section; 0 when the index lacks it and `optional`,
    // fatal E1803 otherwise.
    int seek_section(const char* name, int optional = 0);
    // Opens a nested section of the current one ("begin name" ... "end name").
    int enter_section(const char* name, int optional = 0);
    int leave_section(int quiet = 0);
    int at_section_end();
    // The next line of the open section (or of the file when none is open);
    // 0 at the section's end.
    int next_section_line(std::string& line, int keep_case = 0);
    // The first index name that begins with 'k' or 'K'.
    int first_device_section(std::string& name, int keep_case = 0);

    int level() const { return level_; }
    const std::string& path() const { return path_; }

private:
    struct Range {
        long long start = 0, end = 0;
    };
    void open_path(const std::string& path, int tolerant);
    void require_seek_word();
    std::vector<std::string> read_index_words();
    bool read_line(std::string& line, long long& after);
    void push(long long start, long long end, const std::string& line);

    Range stack_[Max_section_depth];
    int level_ = -1;
    std::string path_;
};

// The shared reader, created on first use (a missing file is fatal).
Device_file& Shared_device_file();
// Closes the shared reader; the next use opens devices.dat again (tests).
void Close_shared_device_file();
// Positions the shared reader at a top-level section; 0 when not listed.
int Open_device_section(const char* name);

// Set when a set-up or globals section reached its "end setup", "end chip",
// "end file" or "end globals" line.
extern int Device_setup_complete;

uint32_t Parse_primitive_mask(const char* text);
uint32_t Parse_pin_negations(const char* text);
int32_t Parse_pin_keyword(const char*& cursor);
// Reads the "setup" section of the current device section (of the shared
// reader, or of the given one).
int Read_pin_flags(int& count, std::vector<Device_pin_record>& pins);
int Read_pin_flags(Device_file& file, int& count, std::vector<Device_pin_record>& pins);

// Output stream that wraps long lines with a backslash-newline between words.
class wrap_stream : public std::ofstream {
public:
    explicit wrap_stream(const std::string& path, int width = 80);
    void write_word(const std::string& text);
    void end_line();

private:
    int width_;
    int column_ = 0;
    bool last_blank_ = false;
};

// Names of top-level sections with their positions, relative to a base.
class seek_index : public keyword_table {
public:
    explicit seek_index(long long base = 0) : base_(base) {}
    // Absolute start and end positions (end: just after the section's last newline).
    void add(const std::string& name, long long start, long long end);
    long long start(int i) const { return entry(i).value; }
    long long end(int i) const { return ends_[size_t(i)]; }

private:
    long long base_;
    std::vector<long long> ends_;
};

// Writes "seek: name:start,end ..." and ends the line.
void Write_seek_index(wrap_stream& out, const seek_index& index);
