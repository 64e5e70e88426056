// Keyed index files: an ordered set of keys (1 to 255 bytes) kept in a B-tree of
// fixed-size pages inside a file of 256-byte blocks. Design libraries keep one
// such file, named "index", that maps unit keys to design files.
//
// Files are addressed by handles (1301 upward). Every operation returns 0 on
// failure and leaves the reason in errno: the C library's code for a failed
// open, read or write, or one of the codes below.
#pragma once

#include <cstdint>

enum : int {
    Index_err_bad_handle = 6,          // handle never issued or already closed
    Index_err_no_memory = 8,           // the page cache could not make room
    Index_err_key_length = 0xDB07,     // key length 0, 256 or more, or too long for the page
    Index_err_duplicate = 0xDB09,      // inserting a key already present
    Index_err_no_current = 0xDB0A,     // the operation needs a current entry
    Index_err_format = 0xDB0D,         // block 0 is not that of an index file
    Index_err_missing_dirty = 0xDB10,  // a changed page vanished from the cache
    Index_err_bad_page = 0xDB11,       // a damaged page, or a broken parent/child link
    Index_err_table = 0xDB13,          // a character or code outside the character table
};

constexpr int Index_first_handle = 1301;
constexpr long Index_default_budget = 262144;

// Opens an existing index file; 0 on failure.
int Index_open(const char* file_name, int read_only);
// Creates a new index file (page factor outside 1..8 means 4) and opens it
// read-write. `table` is a character table (null-terminated, at most 255
// characters) or null.
int Index_create(const char* file_name, int mode, const char* table, int page_factor);
int Index_close(int handle);
int Index_dup(int handle);
int Index_flush(int handle);
// Split percentage 25..75; other values are ignored. 1 for a valid handle.
int Index_set_split(int handle, int percentage);
// Sets the memory budget of the page cache shared by all handles; returns it.
long Index_set_budget(long bytes);
int Index_set_table(int handle, const char* table);
// In-place translation between characters and character-table codes;
// the number of bytes converted.
int Index_to_codes(int handle, char* key, int n);
int Index_from_codes(int handle, char* codes, int n);

// Finds the first key that begins with `key`: its length when found, minus the
// length of the first greater key when none begins with it, 0 when no key
// follows or on error. The handle is positioned on the key returned.
int Index_find(int handle, const char* key, int k);
int Index_next(int handle);
int Index_previous(int handle);
int Index_key_length(int handle);
// Copies the next bytes of the current key (from the read offset on).
int Index_read(int handle, char* buffer, int n);
int Index_insert(int handle, const char* key, int k);
int Index_delete(int handle);

// The longest key that a file of the given page factor accepts.
int Index_max_key_length(int page_factor);
