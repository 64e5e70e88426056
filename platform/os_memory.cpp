/*
 * Maps private anonymous pages for a caller and unmaps them, with null standing for both refusal
 * and size zero.
 */
#include "platform/os_memory.h"

#include <sys/mman.h>

void* Os_reserve_commit(std::size_t size) {
    if (size == 0) return nullptr;
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

void Os_release(void* address, std::size_t size) {
    if (address) munmap(address, size);
}
