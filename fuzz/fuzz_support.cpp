// The registry of fuzz targets and what every target shares.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "design/assoc_list.h"
#include "design/cse.h"
#include "design/device_kind.h"
#include "design/evaluation.h"
#include "design/modgen.h"
#include "design/node_messages.h"
#include "design/node_reading.h"
#include "design/source_position.h"
#include "design/statements.h"
#include "design/sym_entry.h"
#include "design/symbol_table.h"
#include "design/synth_atts.h"
#include "design/variable_symbol.h"
#include "design/vector_forms.h"
#include "foundation/devlib/devices_dat.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/entry.h"
#include "foundation/frame/output_files.h"
#include "foundation/sets/bitset.h"
#include "foundation/store/digraph.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/source_names.h"
#include "foundation/store/vstring.h"
#include "fuzz/fuzz_target.h"
#include "logic/factor.h"

namespace {

std::vector<Fuzz_target_entry>& registry() {
    static std::vector<Fuzz_target_entry> targets;
    return targets;
}

// How Exit_program comes back to Fuzz_run.
struct Run_ended {
    int status;
};

[[noreturn]] void end_by_exception(int status) { throw Run_ended{status}; }

// The process's own directory for the runs, removed when the process ends.
std::string& work_root() {
    static std::string root;
    return root;
}

void remove_work_root() {
    std::error_code ignored;
    if (!work_root().empty()) std::filesystem::remove_all(work_root(), ignored);
}

}  // namespace

Fuzz_registration::Fuzz_registration(const char* name, Fuzz_function function) {
    auto& targets = registry();
    targets.push_back({name, function});
    std::sort(targets.begin(), targets.end(),
              [](const Fuzz_target_entry& a, const Fuzz_target_entry& b) { return a.name < b.name; });
}

const std::vector<Fuzz_target_entry>& Fuzz_targets() { return registry(); }

int Fuzz_run(const std::function<void()>& code) {
    int status = Fuzz_returned;
    Set_exit_trap(end_by_exception);
    try {
        code();
    } catch (const Run_ended& ended) {
        status = ended.status;
    }
    Set_exit_trap(nullptr);
    // A hook the code left for an end that did not come belongs to this run,
    // and so do the outputs it did not put in place.
    Set_exit_hook(nullptr, 0);
    Output_replacements_abandon();
    return status;
}

int Fuzz_report_fd = 2;

void Fuzz_require(bool condition, const char* what) {
    if (condition) return;
    std::string text = std::string("fuzz finding: ") + what + "\n";
    ssize_t ignored = write(Fuzz_report_fd, text.data(), text.size());
    (void)ignored;
    std::abort();
}

std::vector<std::string> Fuzz_parts(const uint8_t* data, size_t size, size_t max_parts) {
    std::vector<std::string> parts(1);
    const char* text = reinterpret_cast<const char*>(data);
    size_t line = 0;
    while (line < size) {
        size_t end = line;
        while (end < size && text[end] != '\n') ++end;
        size_t next = end < size ? end + 1 : end;
        if (end - line == 2 && text[line] == '%' && text[line + 1] == '%' && parts.size() < max_parts) {
            parts.emplace_back();
        } else {
            parts.back().append(text + line, next - line);
        }
        line = next;
    }
    return parts;
}

std::string Fuzz_first_line(const uint8_t* data, size_t size, std::string& rest) {
    const char* text = reinterpret_cast<const char*>(data);
    size_t end = 0;
    while (end < size && text[end] != '\n') ++end;
    rest.assign(text + std::min(end + 1, size), size - std::min(end + 1, size));
    return std::string(text, end);
}

Fuzz_work_dir::Fuzz_work_dir(bool enter) {
    std::string& root = work_root();
    if (root.empty()) {
        // Every run makes and removes files: a file system in memory when
        // there is one, unless TMPDIR says where.
        const char* tmp = std::getenv("TMPDIR");
        std::string base = tmp && *tmp ? tmp : access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = base + "/zyra_fuzz_XXXXXX";
        if (!mkdtemp(&pattern[0])) throw std::runtime_error("cannot make a directory like " + pattern);
        root = pattern;
        static bool registered = false;
        if (!registered) registered = std::atexit(remove_work_root) == 0;
    }
    path_ = root + "/run";
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    std::filesystem::create_directories(path_);
    if (enter) {
        previous_ = std::filesystem::current_path().string();
        std::filesystem::current_path(path_);
    }
}

Fuzz_work_dir::~Fuzz_work_dir() {
    std::error_code ignored;
    if (!previous_.empty()) std::filesystem::current_path(previous_, ignored);
    // Nothing of the run stays behind, however the process ends later (a
    // leak report ends it without the exit handlers).
    remove_work_root();
    work_root().clear();
}

std::string Fuzz_work_dir::write(const std::string& name, const std::string& bytes) const {
    std::string path = path_ + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string Fuzz_work_dir::write(const std::string& name, const uint8_t* data, size_t size) const {
    return write(name, std::string(reinterpret_cast<const char*>(data), size));
}

std::string Fuzz_source_dir() { return ZYRA_FUZZ_SOURCE_DIR; }

std::string Fuzz_devices_dat(const std::vector<std::pair<std::string, std::string>>& sections) {
    std::string index = "seek:", text;
    for (const auto& [name, section] : sections) {
        std::string lines = section;
        if (!lines.empty() && lines.back() != '\n') lines += '\n';
        index += " " + name + ":" + std::to_string(text.size()) + "," + std::to_string(text.size() + lines.size());
        text += lines;
    }
    return index + "\n" + text;
}

std::string Fuzz_source_device_section(const std::string& name) {
    std::ifstream in(Fuzz_source_dir() + "/data/devices.dat");
    std::string line, text;
    bool inside = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string marker, word;
        words >> marker >> word;
        if (word == name && (marker == "#section" || marker == "#end")) {
            if (marker == "#end") return text;
            inside = true;
        } else if (inside) {
            text += line + "\n";
        }
    }
    throw std::runtime_error("no section " + name + " in data/devices.dat");
}

void Fuzz_enter_design_installation(const Fuzz_work_dir& dir) {
    static const std::string devices =
        Fuzz_devices_dat({{"hierarchy_atts", Fuzz_source_device_section("hierarchy_atts")}});
    dir.write("bin/devices.dat", devices);
    // Each input has a new directory: setenv would keep every older text for
    // the rest of the process, so the entry points at a buffer of our own.
    static char entry[4096];
    std::string text = "VANTREL_DIR=" + dir.path();
    if (text.size() < sizeof entry) {
        unsetenv("VANTREL_DIR");
        std::memcpy(entry, text.c_str(), text.size() + 1);
        putenv(entry);
    } else {
        setenv("VANTREL_DIR", dir.path().c_str(), 1);
    }
    Close_shared_device_file();
    Reset_synth_att_names();
}

void Fuzz_leave_design_installation() {
    unsetenv("VANTREL_DIR");
    Close_shared_device_file();
    Reset_synth_att_names();
}

void Fuzz_forget_design() {
    Forget_read_nodes();
    // The source-name table is the run's own (no node points at it).
    delete The_design_sources().names;
    Reset_design_sources();
    Set_primary_symbol_table(nullptr);
    // What the design model keeps for a run, some of it pointers into the
    // design that an input frees with it.
    Reset_statement_state();
    Reset_device_kind();
    Reset_cse_counter();
    Reset_array_element_counter();
    Reset_call_trace();
    Reset_modgen_counter();
    Reset_pin_number_attribute();
    Reset_evaluation_state();
    Reset_assoc_counters();
    Reset_factor_state();
}

void Fuzz_track_design() { Start_object_tracking(); }

namespace {

// Kinds whose destructors give back their own storage and touch no other
// object: they may go whole however the design around them was left.
bool Owns_only_its_storage(const Metaclass* kind) {
    return kind == &Object_array::class_record || kind == &Object_list::class_record || kind == &String::class_record ||
           kind == &Digraph::class_record || kind == &String_array::class_record || kind == &Int_array::class_record ||
           kind == &Set::class_record;
}

}  // namespace

void Fuzz_release_design() {
    Fuzz_forget_design();
    // Texts first, while every object that holds one is there.
    Release_tracked_texts();
    // Members held by value first, while their holders are still there: of
    // a list its links, of the kinds above all they own (the holder's
    // storage goes with the holder).
    for (Object* member : Tracked_member_objects()) {
        if (Owns_only_its_storage(member->metaclass()))
            member->~Object();
        else if (auto* list = Cast_to<Object_list>(member))
            list->slist::clear(0);
    }
    // What these own goes too: containers and texts whose destructors touch
    // no other object go whole; of another list its links; of a symbol entry
    // only its name, as the destructors of its kinds release the nodes they
    // hold.
    for (Object* object : Tracked_objects()) {
        if (Owns_only_its_storage(object->metaclass())) {
            delete object;
        } else if (auto* list = Cast_to<Object_list>(object)) {
            list->slist::clear(0);
        } else if (auto* entry = Cast_to<Sym_named_entry>(object)) {
            Safe_free(entry->name_text);
            entry->name_text = nullptr;
        }
    }
    Release_tracked_objects();
}
