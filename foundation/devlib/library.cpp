// Design-library lookup: zyra.rc, library directories, unit keys and the
// search chain behind library "work".
#include "foundation/devlib/library.h"

#include "foundation/devlib/devices_dat.h"
#include "foundation/devlib/keyed_index.h"
#include "foundation/frame/filenames.h"
#include "foundation/frame/options.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_msg.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

namespace {

Text_msg E364_msg("E364", "Can't create library index '%s'.");
Text_msg E365_msg("E365", "Can't open library index '%s'.");
Text_msg E369_msg("E369", "Library '%s' has no index in '%s'.");
Text_msg E370_msg("E370", "Error reading library '%s'");
Text_msg E371_msg("E371", "Can't find '%s' in library '%s' with path '%s'.");

// The name is relative, so the configuration that applies is the one in the current directory of
// the process.
const char* const Config_file = "zyra.rc";

// An empty path is never a directory. stat follows symbolic links, so a link to a directory counts
// as one.
bool is_directory(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

// Accepts a letter followed by letters, digits or underscores; null and the empty string fail the
// first test. The casts matter because the ctype functions are undefined for negative char values.
bool is_identifier(const char* name) {
    if (!name || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
    for (const char* p = name; *p; ++p)
        if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '_') return false;
    return true;
}

// One component of a path below a directory: no separator, no "..".
bool safe_component(const std::string& name) {
    return !name.empty() && name.find_first_of("/\\") == std::string::npos && name.find("..") == std::string::npos;
}

// Yields 0 and 0 when no position hook is installed.
void source_position(int& line, int& column) {
    line = column = 0;
    if (Library_source_position) Library_source_position(&line, &column);
}

// A variable that is set but empty counts as unset, so callers only need to test for null.
const char* vantrel_dir() {
    const char* v = std::getenv("VANTREL_DIR");
    return v && *v ? v : nullptr;
}

// Index_read goes on from the handle's read offset, so call this once, right after the find or
// next that returned the length. The result shrinks to the bytes really read and is empty when the
// read fails.
std::string read_whole_key(int handle, int length) {
    std::string key(size_t(length), '\0');
    int got = Index_read(handle, &key[0], length);
    key.resize(size_t(got > 0 ? got : 0));
    return key;
}

// Cache filled by the first call of Device_library_name and emptied by
// Library_forget_device_library. The separate flag marks it as computed.
std::string device_library;
bool device_library_known = false;

}  // namespace

// Optional hook that supplies the source line and column for error messages; it may stay null.
void (*Library_source_position)(int* line, int* column) = nullptr;

// ---------------------------------------------------------------- keys

int Library_kind_of_token(int token) {
    // These four pairs must mirror the ones in Library_token_of_kind, so that a token survives the
    // trip there and back. 0 means the token names no library unit.
    switch (token) {
        case 389:
            return Key_package;
        case 364:
            return Key_entity;
        case 369:
            return Key_architecture;
        case 365:
            return Key_configuration;
        default:
            return 0;
    }
}

int Library_token_of_kind(int kind) {
    switch (kind) {
        case Key_package:
            return 389;
        case Key_entity:
            return 364;
        case Key_architecture:
            return 369;
        case Key_configuration:
            return 365;
        default:
            return 0;
    }
}

// Builds the start of an index key: the kind as four lower-case hex digits, the unit name, then
// "@". Kind 0x64 with unit "alu" gives "0064alu@". The mask keeps the number at four digits, and
// the "@" stops a search for "alu" from matching "alu2".
std::string Library_unit_prefix(int kind, const std::string& unit) {
    char head[16];
    std::snprintf(head, sizeof head, "%04x", unsigned(kind) & 0xFFFFu);
    return head + unit + "@";
}

std::string Library_signature_prefix(const std::string& entity, const std::vector<long>& values) {
    std::string key = Library_unit_prefix(Key_signature, entity);
    for (long v : values) key += std::to_string(v) + ".";
    return key + "@";
}

// Stricter than safe_component: besides letters and digits only dots and underscores pass, so a
// name with a dash or a space is refused.
int Library_file_name_ok(const std::string& name) {
    if (name.empty() || name.find("..") != std::string::npos) return 0;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_') return 0;
    return 1;
}

// ---------------------------------------------------------------- zyra.rc

Libconfig::Libconfig() {
    // A missing file simply leaves the list empty. Every line is kept, comments and blank ones
    // included, because the destructor rewrites the file from this list.
    std::ifstream in(Config_file, std::ios::binary);
    std::string text;
    while (std::getline(in, text)) {
        Line line;
        // The stream is binary, so a carriage return has to be stripped by hand. Each stored line
        // ends in a plain newline, even if the last line of the file had none.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        line.text = text + "\n";
        if (text.empty() || text[0] != '#') {
            std::istringstream words(text);
            // Only the first two words count; whatever follows, such as the "# Set" stamp written
            // by set(), is ignored.
            if (words >> line.name >> line.directory) {
                line.pair = true;
                line.directory = Path_to_slashes(line.directory);
            }
        }
        // A line with a single word has already filled in the name, which must not look like an
        // entry.
        if (!line.pair) line.name.clear(), line.directory.clear();
        lines_.push_back(std::move(line));
    }
}

Libconfig::~Libconfig() {
    // Only set() marks the object dirty, so an object used just for lookups never touches the
    // file.
    if (!dirty_) return;
    // Written beside the file and renamed over it, so that a failed write
    // never leaves a truncated configuration.
    std::string temp = std::string(Config_file) + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        for (const Line& l : lines_) out << l.text;
        // Closing flushes the buffer, so the stream state has to be tested after it to catch a
        // late write error such as a full disk.
        out.close();
        if (!out) {
            std::remove(temp.c_str());
            return;
        }
    }
    if (std::rename(temp.c_str(), Config_file) != 0) std::remove(temp.c_str());
}

// The first entry wins when a name occurs twice, and the comparison is case-sensitive. The
// returned pointer belongs to this object and must not outlive it or a later set().
const char* Libconfig::find(const char* name, int* line) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].pair && lines_[i].name == name) {
            if (line) *line = int(i);
            return lines_[i].directory.c_str();
        }
    }
    return nullptr;
}

// A null directory removes the entry. The change stays in memory until the destructor writes it
// out.
void Libconfig::set(const char* name, const char* directory) {
    dirty_ = true;
    int at = -1;
    // The old position is remembered in `at`, so the replacement goes back to the same place in
    // the file; `at` stays -1 for a new name, which is appended.
    if (find(name, &at)) lines_.erase(lines_.begin() + at);
    if (!directory) return;
    std::time_t now = std::time(nullptr);
    const char* when = std::ctime(&now);
    // ctime ends its text with a newline, and that newline also ends the configuration line. The
    // fallback and the check below keep this true.
    std::string stamp = when ? when : "\n";
    if (stamp.empty() || stamp.back() != '\n') stamp += '\n';
    Line l;
    l.text = std::string(name) + "\t" + directory + "\t\t# Set " + stamp;
    l.name = name;
    l.directory = Path_to_slashes(std::string(directory));
    l.pair = true;
    if (at >= 0)
        lines_.insert(lines_.begin() + at, std::move(l));
    else
        lines_.push_back(std::move(l));
}

// Returns 1 for comment and blank lines too, with null pointers, so a caller can step i from 0
// until the result is 0.
int Libconfig::get(int i, const char** name, const char** directory) const {
    if (i < 0 || i >= int(lines_.size())) return 0;
    const Line& l = lines_[size_t(i)];
    if (name) *name = l.pair ? l.name.c_str() : nullptr;
    if (directory) *directory = l.pair ? l.directory.c_str() : nullptr;
    return 1;
}

// ---------------------------------------------------------------- directories and indexes

std::string Library_directory(const char* name) {
    {
        // A configured name is taken before the identifier check, so it may have any form. The
        // returned string is copied from dir before config is destroyed and its text freed.
        Libconfig config;
        if (const char* dir = config.find(name)) return dir;
    }
    // Names from design files never lead out of the library tree.
    if (!is_identifier(name)) return std::string();
    // Anything of that name in the current directory takes precedence over the tree under
    // VANTREL_DIR. If neither exists, the name itself is returned, which lets a create call make
    // that directory.
    if (!exists(name)) {
        if (const char* v = vantrel_dir()) {
            std::string dir = Path_join(Path_join(Path_join(v, "lib").c_str(), name).c_str(), "work");
            if (is_directory(dir)) return dir;
        }
    }
    return name;
}

// With a name, the directory is looked up and handed back; with a null name, the directory is
// input and its last component serves as library name in messages. The caller must close the
// returned handle. `quiet` silences only the missing-index message.
int Open_library_index(const char* name, std::string& directory, int create, int quiet, int read_only) {
    std::string library;
    if (name) {
        directory = Library_directory(name);
        library = name;
    } else {
        library = Path_file_name(directory.c_str());
    }
    if (directory.empty()) {
        if (!quiet && !create) Error_at(0, 0, E369_msg, "Library '%s' has no index in '%s'.", library.c_str(), "");
        return 0;
    }
    // The result is ignored because the directory often exists already; if it can't be made,
    // creating the index below fails and is reported. Only the last path component is created.
    if (create) ::mkdir(directory.c_str(), 0755);
    const std::string path = Path_join(directory.c_str(), "index");
    int handle = Index_open(path.c_str(), read_only);
    if (handle) return handle;
    // These codes mean that no index could be reached. Other errors, such as a bad format, fall
    // through to E365, so a damaged index is never replaced by a new one.
    if (errno == ENOENT || errno == EACCES || errno == ENOTDIR || errno == EPERM) {
        if (!create) {
            if (!quiet)
                Error_at(0, 0, E369_msg, "Library '%s' has no index in '%s'.", library.c_str(), directory.c_str());
            return 0;
        }
        handle = Index_create(path.c_str(), File_create_mode, nullptr, 4);
        if (!handle) Error_at(0, 0, E364_msg, "Can't create library index '%s'.", path.c_str());
        return handle;
    }
    Error_at(0, 0, E365_msg, "Can't open library index '%s'.", path.c_str());
    return 0;
}

// ---------------------------------------------------------------- unit search

int Library_dir_find_unit(const char* directory, const char* unit, std::string& result,
                          const std::vector<long>* signature) {
    std::string dir = directory ? directory : "";
    // Opened quietly: a directory without an index just means "not found here", and the search
    // goes on elsewhere.
    int handle = Open_library_index(nullptr, dir, 0, 1, 1);
    if (!handle) return 0;
    std::string name = unit;
    std::string prefix;
    int r;
    if (signature) {
        // A generic-specialised architecture: its key names the specialised unit,
        // which is then looked up as an entity.
        prefix = Library_signature_prefix(name, *signature);
        r = Index_find(handle, prefix.data(), int(prefix.size()));
        if (r > 0) {
            std::string key = read_whole_key(handle, r);
            // The specialised name runs from the end of the prefix to the next "@", or to the end
            // of the key. With "8.16.@" closing the prefix, a remainder "fifo_8@x" yields
            // "fifo_8".
            size_t at = key.find('@', prefix.size());
            name = key.substr(prefix.size(), at == std::string::npos ? std::string::npos : at - prefix.size());
            prefix = Library_unit_prefix(Key_entity, name);
            r = Index_find(handle, prefix.data(), int(prefix.size()));
        } else if (r < 0) {
            r = 0;
        }
    } else {
        prefix = Library_unit_prefix(Key_package, name);
        r = Index_find(handle, prefix.data(), int(prefix.size()));
        // A negative result means that no package has this name but greater keys exist, so the
        // unit is tried as an entity.
        if (r < 0) {
            prefix = Library_unit_prefix(Key_entity, name);
            r = Index_find(handle, prefix.data(), int(prefix.size()));
        }
    }
    int found = r > 0 ? r : 0;
    // Index_find returns 0 both at the end of the index and on an error; errno decides which it
    // was.
    bool failed = !found && errno != 0;
    std::string file;
    if (found) {
        std::string key = read_whole_key(handle, found);
        file = key.size() > prefix.size() ? key.substr(prefix.size()) : std::string();
        if (!safe_component(file)) {
            // A stored file name never leads out of its library.
            failed = true;
            found = 0;
        }
    }
    if (!found && failed) {
        int line, column;
        source_position(line, column);
        Error_at(line, column, E370_msg, "Error reading library '%s'", dir.c_str());
    }
    Index_close(handle);
    // `result` is left untouched on failure, so a caller can pass the same string to several
    // searches.
    if (!found) return 0;
    result = Path_join(dir.c_str(), file.c_str());
    return 1;
}

const std::string& Device_library_name(const char* work_directory) {
    // The first call decides: later calls get the same name, whatever work_directory they pass,
    // until Library_forget_device_library runs.
    if (device_library_known) return device_library;
    device_library_known = true;
    // Drops the first character of the directory. "ab12" becomes "b12" and normally gives "lb12";
    // a "libnames" row "b12 b10" turns that into "lb10". A null or empty directory gives just "l".
    std::string k = work_directory && *work_directory ? std::string(work_directory + 1) : std::string();
    std::string lib = k;
    Device_file f(1);
    if (f.is_open() && f.seek_section("libnames", 1)) {
        std::string line;
        // Lower case serves only for matching the first column; without a match the original
        // spelling is kept.
        std::string lower_k = k;
        for (char& c : lower_k) c = char(std::tolower(static_cast<unsigned char>(c)));
        while (f.next_section_line(line, 0)) {
            std::istringstream words(line);
            std::string device, name;
            if (words >> device >> name && device == lower_k) {
                lib = name;
                break;
            }
        }
    }
    device_library = "l" + lib;
    return device_library;
}

void Library_forget_device_library() {
    device_library.clear();
    device_library_known = false;
}

int Library_chain_find(const char* name, const char* work_directory, int library_flag, const char* unit,
                       std::string& result, const std::vector<long>* signature) {
    // Only "work" searches the tree under VANTREL_DIR. With library_flag the order is device
    // stdlogic, common stdlogic, device work, common work; without it, device work and then common
    // work. The first hit wins.
    if (std::strcmp(name, "work") == 0) {
        if (const char* v = vantrel_dir()) {
            const std::string lib = Path_join(v, "lib");
            const std::string& device = Device_library_name(work_directory);
            const char* variant = library_flag ? "stdlogic" : "work";
            std::vector<std::string> dirs;
            // The device name derives from a directory string and may contain a separator. In that
            // case the device directories are left out and the common ones are still searched.
            const bool device_ok = safe_component(device);
            if (device_ok) dirs.push_back(Path_join(Path_join(lib.c_str(), device.c_str()).c_str(), variant));
            dirs.push_back(Path_join(Path_join(lib.c_str(), "common").c_str(), variant));
            if (library_flag) {
                if (device_ok) dirs.push_back(Path_join(Path_join(lib.c_str(), device.c_str()).c_str(), "work"));
                dirs.push_back(Path_join(Path_join(lib.c_str(), "common").c_str(), "work"));
            }
            for (const std::string& d : dirs)
                if (is_directory(d) && Library_dir_find_unit(d.c_str(), unit, result, signature)) return 1;
        }
    }
    // These paths are searched for any library name, after the tree. The second bound keeps the
    // loop inside the array if the count exceeds its size.
    for (int i = 0; i < Opt_library_path_count && i < Opt_max_library_paths; ++i)
        if (Opt_library_paths[i] && Library_dir_find_unit(Opt_library_paths[i], unit, result, signature)) return 1;
    return 0;
}

int Find_library_unit(const char* library, const char* unit, int library_flag, std::string& result, int quiet,
                      const std::vector<long>* signature) {
    std::string dir = Library_directory(library);
    // The library's own directory goes first. An empty one means the name was refused, yet the
    // chain is still searched.
    if (!dir.empty() && Library_dir_find_unit(dir.c_str(), unit, result, signature)) return 1;
    if (Library_chain_find(library, dir.c_str(), library_flag, unit, result, signature)) return 1;
    // `quiet` suppresses only this message; a read error met during the search has already been
    // reported.
    if (!quiet) {
        int line, column;
        source_position(line, column);
        Error_at(line, column, E371_msg, "Can't find '%s' in library '%s' with path '%s'.", unit, library, dir.c_str());
    }
    return 0;
}

// ---------------------------------------------------------------- file list

Library_files::Library_files(const char* library) { handle_ = Open_library_index(library, directory_, 0, 0, 1); }

// The handle is 0 when the constructor could not open the index.
Library_files::~Library_files() {
    if (handle_) Index_close(handle_);
}

// The first call returns the directory itself with a trailing slash, the second positions the
// index on the first matching key, and later calls step on from there.
int Library_files::next(std::string& path) {
    if (!handle_) return 0;
    // Same four-digit form that Library_unit_prefix puts in front of a key. Keys are ordered, so
    // all entries of this kind lie next to each other.
    const std::string prefix = "0064";
    for (;;) {
        int r;
        if (state_ == 0) {
            state_ = 1;
            path = directory_ + "/";
            return 1;
        }
        if (state_ == 1) {
            state_ = 2;
            r = Index_find(handle_, prefix.data(), int(prefix.size()));
        } else {
            // Index_next returns 0 at the end as well as on an error, so errno is cleared first to
            // keep an old value from looking like a failure.
            errno = 0;
            r = Index_next(handle_);
        }
        if (r <= 0) {
            if (errno != 0 && r == 0) Error_at(0, 0, E370_msg, "Error reading library '%s'", directory_.c_str());
            state_ = 3;
            return 0;
        }
        std::string key = read_whole_key(handle_, r);
        // Stepping on can lead past the last key of this kind into the next one, which ends the
        // list.
        if (key.compare(0, prefix.size(), prefix) != 0) {
            state_ = 3;
            return 0;
        }
        std::string file = key.substr(prefix.size());
        // Unsuitable names are skipped without a message, and the loop moves on to the next key.
        if (file == last_ || !Library_file_name_ok(file)) continue;
        last_ = file;
        path = Path_join(directory_.c_str(), file.c_str());
        return 1;
    }
}

long File_mtime(const char* path) {
    struct stat st;
    if (::stat(path, &st) != 0) return -1;
    long t = long(st.st_mtime);
    // -1 is reserved for a file that can't be examined, so a genuine time of -1 is returned as 0.
    return t == -1 ? 0 : t;
}
