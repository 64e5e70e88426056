/*
 * Holds the process-wide index thresholds and hashes names so that those differing only in ASCII
 * case agree.
 */
#include "plamodel/lookup.h"

namespace {

LookupSizes sizes;

}  // namespace

LookupSizes& Lookup() { return sizes; }

void ResetLookupSizes() { sizes = LookupSizes(); }

uint64_t FoldedNameHash(const char* name) {
    // FNV-1a over the folded bytes.
    uint64_t h = 0xcbf29ce484222325ULL;
    // A null name hashes like an empty one.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); p && *p; ++p) {
        unsigned char c = *p >= 'A' && *p <= 'Z' ? static_cast<unsigned char>(*p - 'A' + 'a') : *p;
        h = (h ^ c) * 0x100000001b3ULL;
    }
    return h;
}
