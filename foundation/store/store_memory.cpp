/*
 * Hands the store's heap requests to the Safe_ functions, raising a zero size to one byte.
 */
#include "foundation/store/store_memory.h"

#include "foundation/frame/allocator.h"
#include "foundation/frame/text_utils.h"

void* Store_malloc(size_t n) { return Safe_malloc(n ? n : 1); }

char* Store_strdup(const char* text) { return Safe_strdup(text); }

void Store_free(void* p) { Safe_free(p); }
