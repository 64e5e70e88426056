// The program's own allocator: the only heap of each program. malloc, free,
// realloc, calloc and the global operator new and delete all come here.
// Blocks come from size classes kept on per-class free lists; memory is taken
// from the system in chunks of whole 64 KiB units and never given back; every
// released or resized pointer is checked, and every misuse is fatal
// ("Abort:  (E22) Memory allocation:  ...", exit status 255).
//
// Built with ZYRA_SYSTEM_MALLOC (or ZYRA_SANITIZE) everything goes to the C
// library's allocator instead and the statistics stay zero.
#pragma once

#include <cstddef>
#include <cstdio>
#include <new>

// At least 4 bytes; never null (no memory: On_out_of_memory).
void* Safe_malloc(std::size_t size);
// Null is ignored.
void Safe_free(void* block);
// At least 4 bytes; never null.
void* Safe_realloc(void* block, std::size_t size);

// The free-memory figure of the log lines: always 2147483647.
long Memory_available();

// Blocks in use, chunk count, bytes in use (by class size), bytes reserved
// in all chunks, peak of bytes in use.
void Memory_statistics(long* blocks, long* chunks, long* bytes_in_use, long* bytes_reserved, long* peak);

// "# Memory use: %ldK bytes (%ld objects) active out of %ldK bytes allocated (%ldK)\n"
void Print_memory_statistics(std::FILE* stream);

// 1 when the block's header lies inside the allocator's memory and carries
// the in-use marker and a valid class; else 0.
int Is_allocated_block(const void* block);

// Stable merge sort of a null-terminated singly linked list whose link is
// the first word of each element. An element of the second half goes first
// only when compare(first-half element, second-half element) > 0.
void* Sort_linked_list(void* first, int (*compare)(void*, void*));

// Allocates the 4000-byte emergency reserve and installs On_out_of_memory as
// the new-handler; returns the previous handler. Called once per run.
std::new_handler Init_memory_reserve();
// Releases the reserve and ends the run with "Out of memory." (status 255).
[[noreturn]] void On_out_of_memory();

// Raise or lower the tracking counter; 1 when it is above 0 afterwards.
int Memory_tracking_on();
int Memory_tracking_off();
// Writes "Memory_report:  All memory has been freed.\n" to standard output.
void Memory_report();

// The accounting units. Class c has the size Memory_class_size(c) in bytes,
// header included: 4c up to class 64, then 3*2^k (odd c) and 4*2^k (even c)
// with k = (c - 51) / 2. A request of n bytes takes the smallest class of at
// least n + 4 bytes (8 at least); -1 when no class is large enough. A chunk
// made for class c holds Memory_chunk_size(c) bytes, the smallest multiple
// of 64 KiB above the class size.
const int Memory_class_count = 129;
int Memory_size_class(std::size_t request);
std::size_t Memory_class_size(int size_class);
std::size_t Memory_chunk_size(int size_class);
