/*
 * Wraps the C heap: a failed allocation goes to Store_fatal, a request for 0 bytes takes one, and
 * Store_free releases the blocks.
 */
#include "foundation/store_memory.h"

#include <cstdlib>
#include <cstring>

#include "foundation/store_messages.h"

void* Store_malloc(size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) Store_fatal(Store_E17);
    return p;
}

char* Store_strdup(const char* text) {
    if (!text) return nullptr;
    size_t n = std::strlen(text) + 1;
    char* p = static_cast<char*>(Store_malloc(n));
    std::memcpy(p, text, n);
    return p;
}

void Store_free(void* p) { std::free(p); }
