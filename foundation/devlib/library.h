// Design libraries: directories holding design files and a keyed "index" file
// whose keys map unit names to those files. Library names become directories
// through zyra.rc in the working directory, the installation's lib directory
// ($VANTREL_DIR/lib/<name>/work), or the name itself.
//
// Keys (kind as four lower-case hex digits):
//   kind 1..4  "%04x<unit>@<file>"            package, entity, architecture, configuration
//   kind 5     "0005<entity>@<v1>.<v2>.@<specialised unit>@"  generic-specialised architecture
//   kind 100   "0064<file>"                   one per file held by the library
#pragma once

#include <string>
#include <vector>

enum Library_key_kind {
    Key_package = 1,
    Key_entity = 2,
    Key_architecture = 3,
    Key_configuration = 4,
    Key_signature = 5,
    Key_file = 100,
};

// VHDL token codes of the unit kinds 1 to 4, both ways; 0 when there is none.
int Library_kind_of_token(int token);
int Library_token_of_kind(int kind);

// The prefix "%04x<unit>@" of a unit key.
std::string Library_unit_prefix(int kind, const std::string& unit);
// The prefix of a kind-5 key: entity, the values each followed by '.', then '@'.
std::string Library_signature_prefix(const std::string& entity, const std::vector<long>& values);
// 1 when the name can be stored as a library file name: characters 0-9, a-z,
// A-Z, '.' and '_', and no "..".
int Library_file_name_ok(const std::string& name);

// The library configuration file "zyra.rc" of the working directory.
class Libconfig {
public:
    Libconfig();   // a missing file gives an empty configuration
    ~Libconfig();  // rewrites zyra.rc when changed

    // The directory of the first line naming the library (exact comparison) and
    // its line index (0-based, as for get); null when there is none.
    const char* find(const char* name, int* line = nullptr) const;
    // Replaces (or with a null directory removes) the library's line.
    void set(const char* name, const char* directory);
    // The i-th line's pair (nulls for a comment line); 0 when i is out of range.
    int get(int i, const char** name, const char** directory) const;
    int line_count() const { return int(lines_.size()); }

private:
    struct Line {
        std::string text;  // with its newline
        std::string name, directory;
        bool pair = false;
    };
    std::vector<Line> lines_;
    bool dirty_ = false;
};

// The directory of a library. A name that zyra.rc does not configure must be
// an identifier; otherwise the result is empty (no directory).
std::string Library_directory(const char* name);

// Opens the index of a library (by name) or of the directory in `directory`
// (name null). With `create` the directory and a missing index are created.
// Returns the handle or 0 (E364, E365, E369 unless quiet).
int Open_library_index(const char* name, std::string& directory, int create, int quiet, int read_only);

// Searches one library directory for a unit; 1 with the design file's path.
int Library_dir_find_unit(const char* directory, const char* unit, std::string& result,
                          const std::vector<long>* signature);
// Searches the libraries behind `name`: for "work" the device and common
// libraries of the installation, then for every library the -i paths.
int Library_chain_find(const char* name, const char* work_directory, int library_flag, const char* unit,
                       std::string& result, const std::vector<long>* signature);
// The whole search; E371 when nothing is found and not quiet.
int Find_library_unit(const char* library, const char* unit, int library_flag, std::string& result, int quiet,
                      const std::vector<long>* signature);

// The device library's name as the search of "work" forms it ('l' followed by
// the "libnames" entry of the work directory's text without its first
// character, or that text itself); computed once per run.
const std::string& Device_library_name(const char* work_directory);
// Forgets the device library's name (tests).
void Library_forget_device_library();

// Where E370 and E371 are reported: the elaboration supplies the current
// source position; without it they carry none.
extern void (*Library_source_position)(int* line, int* column);

// Iterator over a library's files: first the directory followed by '/', then
// the path of each distinct file of the kind-100 keys, in key order.
class Library_files {
public:
    explicit Library_files(const char* library);
    ~Library_files();
    int next(std::string& path);  // 0 after the last

private:
    std::string directory_;
    std::string last_;
    int handle_ = 0;
    int state_ = 0;
};

// The modification time of a file; -1 when it cannot be examined.
long File_mtime(const char* path);
