// Heap blocks of the object store (texts and arrays read from design files).
#pragma once

#include <cstddef>

void* Store_malloc(size_t n);
char* Store_strdup(const char* text);
void Store_free(void* p);
