// Keyed index files: a library's "index" opened as the lookups open it, its
// keys walked both ways and searched, then changed as libbuild changes it.
#include <string>

#include "foundation/devlib/keyed_index.h"
#include "foundation/frame/entry.h"
#include "fuzz/fuzz_target.h"

namespace {

void read_current(int handle) {
    int length = Index_key_length(handle);
    // Key lengths from 1 to 255 are read, so the 256-byte buffer has at least one byte to spare.
    if (length <= 0 || length > 255) return;
    char key[256];
    Index_read(handle, key, length);
}

void walk(int handle) {
    for (const char* prefix : {"0", "0002", "0064", "a", "~"}) {
        int found = Index_find(handle, prefix, int(std::string(prefix).size()));
        if (found == 0) continue;
        read_current(handle);
        // The cap of 40 steps ends the walk even if a damaged index leads round in a circle. The
        // backward walk starts where this one stopped, not at the key found.
        for (int n = 0; n < 40 && Index_next(handle); ++n) read_current(handle);
        for (int n = 0; n < 40 && Index_previous(handle); ++n) read_current(handle);
    }
}

void change(int handle) {
    // A limit of zero or less gives a key of one 'k'; a negative one cast to size_t would ask for
    // a huge string.
    const std::string long_key(std::size_t(Index_max_key_length(4) > 0 ? Index_max_key_length(4) : 1), 'k');
    for (const std::string& key : {std::string("0002top@top.vif"), std::string("0064top.vif"), long_key}) {
        Index_insert(handle, key.data(), int(key.size()));
    }
    for (const char* prefix : {"0002", "0064", "k"}) {
        // Index_delete takes no key, so the search must come first to set the handle's position.
        if (Index_find(handle, prefix, int(std::string(prefix).size())) > 0) Index_delete(handle);
    }
    Index_flush(handle);
}

}  // namespace

ZYRA_FUZZ_TARGET(keyed_index) {
    Fuzz_work_dir dir;
    const std::string path = dir.write("index", data, size);
    int status = Fuzz_run([&] {
        // The index is walked as the input gave it before the second opening changes it.
        if (int handle = Index_open(path.c_str(), 1)) {
            walk(handle);
            Index_close(handle);
        }
        if (int handle = Index_open(path.c_str(), 0)) {
            change(handle);
            walk(handle);
            Index_close(handle);
        }
    });
    Fuzz_require(status == Fuzz_returned || Exit_status_code(status) != 0, "index run ended with status 0");
}
