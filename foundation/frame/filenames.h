// File names and the search of data files along directory lists.
// '/' separates directories; an extension starts at the last '.' of the last
// path component. Directory lists (PATH, VANTREL_DIR, path options) split on
// ':' and on ';'.
#pragma once

#include <string>

// Mode of created files (owner read and write, others read) and of
// read-only files.
const int File_create_mode = 0644;
const int File_read_only_mode = 0444;

// The text after the last '/', or the whole path; a pointer into the path.
const char* Path_file_name(const char* path);
// The last '.' after the last '/', or null.
const char* Path_extension(const char* path);
// The path with its extension replaced by "." + extension, or added when it
// has none; a null extension removes the extension with its '.'.
std::string Path_change_extension(const char* path, const char* extension);
// Path_change_extension when the path has no extension, else the path.
std::string Path_default_extension(const char* path, const char* extension);
// Directory, exactly one '/', name; an empty directory gives "/" + name.
std::string Path_join(const char* directory, const char* name);
// Every '\' becomes '/' in place (names read from files written elsewhere).
char* Path_to_slashes(char* buffer);
std::string Path_to_slashes(const std::string& name);
// The path of 'to' as seen from the directory 'from'; 'to' unchanged when
// the two share no leading directory.
std::string Path_relative(const char* from, const char* to);
// The name taken relative to the base directory, leading ".." steps applied.
std::string Path_resolve(const char* base, const char* name);
// Every '$' followed by letters, digits and '_' is replaced by the value of
// that environment variable, or by the name itself when it is unset.
std::string Path_expand_vars(const char* text);
// An absolute name unchanged; otherwise the working directory joined with it.
std::string Path_in_cwd(const char* name);

// File handles: "<stdin>" is handle 0 and "<stdout>" handle 1.
int Open_for_reading(const char* name);
// Creates (truncates) the file with File_create_mode; -1 on failure.
int Create_for_writing(const char* name);
// Open_for_reading of the name, else of each directory of PATH joined with it.
int Open_on_path(const char* name);

// Looks for a file. With no variable named, first the name itself, then each
// directory of PATH; with a variable named, only its directories. On success
// 'out' holds the path found and 1 is returned. A caller that passes a cursor
// (holding null for a fresh search) can call again to find further hits.
// Empty entries of the directory list are skipped.
int Find_file_on_path(const char* name, std::string& out, const char** cursor = nullptr,
                      const char* variable = nullptr);
