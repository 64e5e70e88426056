// Fuzz targets: one function per reader of outside input, which takes bytes
// and runs the real reader on them the way a program does. The same function
// serves libFuzzer (-DZYRA_FUZZ=ON, scripts/fuzz) and the replay test of the
// normal build, which runs every file of fuzz/corpus/<name>/ through it.
//
//     ZYRA_FUZZ_TARGET(devices_dat) {
//         Fuzz_work_dir dir;
//         std::string path = dir.write("devices.dat", data, size);
//         Fuzz_run([&] { ... the reader on path ... });
//     }
//
// A reader's verdict on damaged input is a message and a non-zero status:
// Fuzz_run gives back the status with which the code ended the run, and a
// target checks with Fuzz_require what the program would then do. A crash,
// a hang, a sanitizer report or a failed Fuzz_require is a finding.
//
// The support declared here is defined in fuzz/fuzz_support.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using Fuzz_function = void (*)(const uint8_t* data, size_t size);

struct Fuzz_registration {
    Fuzz_registration(const char* name, Fuzz_function function);
};

#define ZYRA_FUZZ_TARGET(name)                                                    \
    static void name##_fuzz_target(const uint8_t* data, size_t size);             \
    static Fuzz_registration name##_fuzz_registration(#name, name##_fuzz_target); \
    static void name##_fuzz_target(const uint8_t* data, size_t size)

struct Fuzz_target_entry {
    std::string name;
    Fuzz_function function;
};
// The targets linked into this program, in name order.
const std::vector<Fuzz_target_entry>& Fuzz_targets();

// What Fuzz_run returns when the code returned instead of ending the run.
constexpr int Fuzz_returned = -1000;

// Runs the code as the program would run it. When it ends the run through
// Exit_program (a fatal message, an end of the run), the rest of the code is
// skipped and the status comes back; what the run had built is left behind,
// as the ending process would leave it.
int Fuzz_run(const std::function<void()>& code);

// A finding: the condition failed. Writes the text to Fuzz_report_fd (the
// standard error stream unless the replay test moved it) and aborts.
void Fuzz_require(bool condition, const char* what);
extern int Fuzz_report_fd;

// The input cut into parts at every line that holds just "%%" (several files
// of one run; a part ends without that line's newline).
std::vector<std::string> Fuzz_parts(const uint8_t* data, size_t size, size_t max_parts);
// The first line (without its newline) and the rest.
std::string Fuzz_first_line(const uint8_t* data, size_t size, std::string& rest);

// The working directory of the target's runs: a private directory of this
// process, emptied for every run. With `enter` the process works inside it
// for the run (relative names land there) and returns to where it was.
class Fuzz_work_dir {
public:
    explicit Fuzz_work_dir(bool enter = false);
    ~Fuzz_work_dir();
    Fuzz_work_dir(const Fuzz_work_dir&) = delete;
    Fuzz_work_dir& operator=(const Fuzz_work_dir&) = delete;

    const std::string& path() const { return path_; }
    // Writes a file (its directories are made); returns its path.
    std::string write(const std::string& name, const std::string& bytes) const;
    std::string write(const std::string& name, const uint8_t* data, size_t size) const;

private:
    std::string path_;
    std::string previous_;
};

// The source tree (data files such as pld.opt and vhdl.msg).
std::string Fuzz_source_dir();

// devices.dat as installed: the "seek:" index of the sections (name, text),
// then their texts (each ends with a newline).
std::string Fuzz_devices_dat(const std::vector<std::pair<std::string, std::string>>& sections);
// The text of a top-level section of the source tree's data/devices.dat
// (its lines between "#section <name>" and "#end <name>").
std::string Fuzz_source_device_section(const std::string& name);

// An installation in the work directory whose devices.dat holds the source
// tree's "hierarchy_atts" section, from which design nodes take their
// attribute names: VANTREL_DIR points at it and the shared devices.dat and
// attribute names are read afresh. Fuzz_leave_design_installation undoes it.
void Fuzz_enter_design_installation(const Fuzz_work_dir& dir);
void Fuzz_leave_design_installation();

// A design input starts where a new vhsyn process starts: no nodes read
// before, no source names, no primary symbol table, the design model's
// run state (counters, caches of symbols) new.
void Fuzz_forget_design();

// The designs of one input: Fuzz_track_design starts noting every object the
// design-file reader makes; Fuzz_release_design, once the input's readers are
// gone, forgets the run state as Fuzz_forget_design does and frees what is
// left of those objects without their destructors: a design that a fatal
// message ended is half built and nothing of it may be released twice.
void Fuzz_track_design();
void Fuzz_release_design();
