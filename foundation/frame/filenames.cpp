/*
 * Handles file names as plain text and opens or finds files by them. The path functions work on
 * characters alone, without asking the file system whether anything exists; only the working
 * directory and environment variables are read from outside. The opening functions return a file
 * descriptor, negative on failure, and map "<stdin>" and "<stdout>" to descriptors 0 and 1. Both
 * searches walk a list variable entry by entry through next_list_entry and build each candidate
 * with Path_join.
 */
#include "foundation/frame/filenames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

const char* Path_file_name(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Looks only behind the last slash, so "dir.d/file" has none. The result points into path at the
// dot itself, or is null; a leading dot counts, so ".rc" is all extension.
const char* Path_extension(const char* path) {
    const char* dot = strrchr(Path_file_name(path), '.');
    return dot;
}

// The extension comes without its dot: "a/b.c" with "o" gives "a/b.o". Null strips the old one,
// while an empty string leaves a bare dot at the end.
std::string Path_change_extension(const char* path, const char* extension) {
    const char* dot = Path_extension(path);
    std::string out(path, dot ? static_cast<size_t>(dot - path) : strlen(path));
    if (extension) {
        out += '.';
        out += extension;
    }
    return out;
}

std::string Path_default_extension(const char* path, const char* extension) {
    if (Path_extension(path)) return path;
    return Path_change_extension(path, extension);
}

std::string Path_join(const char* directory, const char* name) {
    std::string out(directory);
    if (out.empty() || out.back() != '/') out += '/';
    out += name;
    return out;
}

char* Path_to_slashes(char* buffer) {
    for (char* p = buffer; *p; p++)
        if (*p == '\\') *p = '/';
    return buffer;
}

std::string Path_to_slashes(const std::string& name) {
    std::string out(name);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

std::string Path_relative(const char* from, const char* to) {
    // The closing slash makes every component end alike, so that "/a/b" is not taken for a parent
    // of "/a/bc".
    std::string a(from), b(to);
    if (a.empty() || a.back() != '/') a += '/';
    if (b.empty() || b.back() != '/') b += '/';
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) i++;
    if (i < a.size() || i < b.size()) {
        // Back to the start of the component in which they differ.
        while (i > 0 && a[i - 1] != '/') i--;
    }
    // Nothing in common, as with one absolute and one relative path: no way back can be written.
    if (i == 0) return to;
    std::string out;
    // Each slash left in a is one directory to climb. From "/a/bc" to "/a/bd/x" the common part is
    // "/a/", so "bc/" gives one "../" and the result is "../bd/x".
    for (size_t k = i; k < a.size(); k++)
        if (a[k] == '/') out += "../";
    out.append(b, i, std::string::npos);
    if (!out.empty()) out.pop_back();
    if (out.empty()) out = ".";
    return out;
}

std::string Path_resolve(const char* base, const char* name) {
    if (strcmp(name, ".") == 0) return base;
    if (name[0] == '/') return name;
    size_t r = strlen(base);
    if (r > 0 && base[r - 1] == '/') r--;
    // Only leading ".." components are resolved; later ones are copied as they stand. With base
    // "/a/b" and "../c", r drops from 4 to 2 and the result is "/a/c".
    while (name[0] == '.' && name[1] == '.' && (name[2] == '/' || name[2] == '\0')) {
        name += name[2] == '/' ? 3 : 2;
        // Steps off the slash or end that r stands on; otherwise a second ".." would stop at the
        // same slash.
        if (r > 0) r--;
        while (r > 0 && base[r] != '/') r--;
    }
    std::string out(base, r);
    out += '/';
    out += name;
    return out;
}

// The cast matters: isalnum is undefined for negative char values other than EOF.
static bool is_name_char(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string Path_expand_vars(const char* text) {
    std::string out;
    for (const char* p = text; *p;) {
        if (*p == '$' && is_name_char(p[1])) {
            const char* start = ++p;
            while (is_name_char(*p)) p++;
            std::string name(start, p - start);
            const char* value = getenv(name.c_str());
            // An unset variable leaves its name without the '$'. Inserted values are not scanned
            // again.
            out += value ? value : name.c_str();
        } else {
            out += *p++;
        }
    }
    return out;
}

std::string Path_in_cwd(const char* name) {
    if (name[0] == '/') return name;
    std::string cwd;
    if (char* dir = getcwd(nullptr, 0)) {
        cwd = dir;
        free(dir);
    }
    return Path_join(cwd.c_str(), name);
}

int Open_for_reading(const char* name) {
    if (strcmp(name, "<stdin>") == 0) return 0;
    return open(name, O_RDONLY | O_CLOEXEC);
}

int Create_for_writing(const char* name) {
    if (strcmp(name, "<stdout>") == 0) return 1;
    return open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, File_create_mode);
}

static bool is_list_separator(char c) { return c == ':' || c == ';'; }

// The entry of a ':' or ';' separated list that starts at p (empty between
// two separators); p moves on to the start of the next entry.
static std::string next_list_entry(const char*& p) {
    const char* end = p;
    while (*end && !is_list_separator(*end)) end++;
    std::string entry(p, end - p);
    p = *end ? end + 1 : end;
    return entry;
}

int Open_on_path(const char* name) {
    int fd = Open_for_reading(name);
    // Descriptor 0 is a valid result, hence >= 0.
    if (fd >= 0) return fd;
    const char* list = getenv("PATH");
    if (!list) return -1;
    for (const char* p = list; *p;) {
        std::string dir = next_list_entry(p);
        if (!dir.empty()) {
            fd = open(Path_join(dir.c_str(), name).c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) return fd;
        }
    }
    return -1;
}

static bool file_exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// A null *cursor starts a search; a later call with the stored cursor finds the next match. The
// cursor points into the environment's own string, so the variable must not change between calls.
int Find_file_on_path(const char* name, std::string& out, const char** cursor, const char* variable) {
    const char* p = cursor ? *cursor : nullptr;
    if (!p) {
        const char* value = getenv(variable ? variable : "PATH");
        if (!variable && file_exists(name)) {
            out = name;
            // The list itself is still unsearched, so the next call begins at its start; "" makes
            // that call end with 0 instead of starting over.
            if (cursor) *cursor = value ? value : "";
            return 1;
        }
        if (!value) return 0;
        p = value;
    }
    while (*p) {
        std::string dir = next_list_entry(p);
        // An empty entry names no directory; it would otherwise turn into the root.
        if (!dir.empty()) {
            std::string candidate = Path_join(dir.c_str(), name);
            if (file_exists(candidate)) {
                out = candidate;
                if (cursor) *cursor = p;
                return 1;
            }
        }
    }
    // Left at the terminating null, so that a further call returns 0 again.
    if (cursor) *cursor = p;
    return 0;
}
