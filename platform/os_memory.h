// Memory straight from the operating system, for the allocator's chunks.
#pragma once

#include <cstddef>

// Reserves and commits a read-write region of the given size (a multiple of
// the page size); null when the system refuses. The region is zero-filled.
void* Os_reserve_commit(std::size_t size);

// Gives a region obtained from Os_reserve_commit back to the system.
void Os_release(void* address, std::size_t size);
