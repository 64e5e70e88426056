// Heap blocks of the object store (texts and arrays read from design files).
#ifndef ZYRA_FOUNDATION_STORE_MEMORY_H
#define ZYRA_FOUNDATION_STORE_MEMORY_H

#include <cstddef>

void* Store_malloc(size_t n);
char* Store_strdup(const char* text);
void Store_free(void* p);

#endif
