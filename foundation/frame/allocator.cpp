#include "foundation/frame/allocator.h"

#include "foundation/frame/entry.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_msg.h"
#include "platform/os_memory.h"

#include <unistd.h>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

// ---------------------------------------------------------------------------
// Accounting units, shared by both builds.

namespace {

const std::size_t unit_64k = 65536;

// Smallest class whose size is at least t bytes (t >= 1); -1 beyond the last.
int smallest_class_at_least(std::uint64_t t) {
    if (t <= 256) return static_cast<int>((t + 3) / 4);
    int d = 64 - __builtin_clzll(t - 1);  // 2^(d-1) < t <= 2^d
    int c = 2 * d + 48;
    if (t <= (std::uint64_t(3) << (d - 2))) --c;
    return c < Memory_class_count ? c : -1;
}

}  // namespace

std::size_t Memory_class_size(int c) {
    if (c <= 0 || c >= Memory_class_count) return 0;
    if (c <= 64) return 4 * static_cast<std::size_t>(c);
    int k = (c - 51) / 2;
    return (c & 1) ? std::size_t(3) << k : std::size_t(4) << k;
}

int Memory_size_class(std::size_t n) {
    if (n > SIZE_MAX - 4) return -1;
    std::uint64_t t = n + 4;
    if (t < 8) t = 8;
    return smallest_class_at_least(t);
}

std::size_t Memory_chunk_size(int c) { return (Memory_class_size(c) / unit_64k + 1) * unit_64k; }

long Memory_available() { return 2147483647L; }

void* Sort_linked_list(void* first, int (*compare)(void*, void*)) {
    auto next = [](void* e) -> void*& { return *static_cast<void**>(e); };
    long n = 0;
    for (void* e = first; e; e = next(e)) ++n;
    if (n < 2) return first;
    // Split after the first n / 2 elements.
    void* tail = first;
    for (long i = 1; i < n / 2; ++i) tail = next(tail);
    void* second = next(tail);
    next(tail) = nullptr;
    void* a = Sort_linked_list(first, compare);
    void* b = Sort_linked_list(second, compare);
    void* head = nullptr;
    void** end = &head;
    while (a && b) {
        if (compare(a, b) > 0) {
            *end = b;
            b = next(b);
        } else {
            *end = a;
            a = next(a);
        }
        end = &next(*end);
    }
    *end = a ? a : b;
    return head;
}

namespace {
int tracking_counter = 0;
}

int Memory_tracking_on() { return ++tracking_counter > 0; }

int Memory_tracking_off() { return --tracking_counter > 0; }

void Memory_report() {
    int saved = tracking_counter;
    tracking_counter = 0;
    std::fputs("Memory_report:  All memory has been freed.\n", stdout);
    tracking_counter = saved;
}

// ---------------------------------------------------------------------------
// Fatal reports. These are the only places where the allocator talks to the
// message machinery.

namespace {

Text_msg memory_allocation_msg("E22", "Memory allocation:  %s");

void* reserve_block = nullptr;
int fatal_depth = 0;

[[noreturn, maybe_unused]] void allocator_fatal(const char* text) {
    if (++fatal_depth > 1) {
        // Failing again while the first failure is being reported: say it
        // without touching the heap.
        static const char head[] = "Abort:  (E22) Memory allocation:  ";
        ssize_t ignored = write(1, head, sizeof head - 1);
        ignored = write(1, text, std::strlen(text));
        ignored = write(1, "\n", 1);
        (void)ignored;
        _exit(255);
    }
    if (std::strcmp(text, "out of memory") == 0 && reserve_block) {
        // The report itself needs a little memory.
        void* reserve = reserve_block;
        reserve_block = nullptr;
        std::free(reserve);
    }
    Fatal(memory_allocation_msg, "Memory allocation:  %s", text);
}

}  // namespace

std::new_handler Init_memory_reserve() {
    if (!reserve_block) reserve_block = std::malloc(4000);
    return std::set_new_handler(On_out_of_memory);
}

void On_out_of_memory() {
    void* reserve = reserve_block;
    reserve_block = nullptr;
    std::free(reserve);
    Abort_out_of_memory();
}

void* Safe_malloc(std::size_t size) {
    void* p = std::malloc(size < 4 ? 4 : size);
    if (!p) On_out_of_memory();
    return p;
}

void Safe_free(void* block) {
    if (block) std::free(block);
}

void* Safe_realloc(void* block, std::size_t size) {
    void* p = std::realloc(block, size < 4 ? 4 : size);
    if (!p) On_out_of_memory();
    return p;
}

#ifdef ZYRA_SYSTEM_MALLOC

void Memory_statistics(long* blocks, long* chunks, long* bytes_in_use, long* bytes_reserved, long* peak) {
    *blocks = *chunks = *bytes_in_use = *bytes_reserved = *peak = 0;
}

void Print_memory_statistics(std::FILE* stream) {
    Con_fprintf(stream, "# Memory use: %ldK bytes (%ld objects) active", 0L, 0L);
    Con_fprintf(stream, " out of %ldK bytes allocated (%ldK)\n", 0L, 0L);
}

int Is_allocated_block(const void*) { return 0; }

#else

// ---------------------------------------------------------------------------
// The allocator proper.
//
// Every block starts on a 16-byte boundary with a 16-byte header, so that
// every payload is 16-byte aligned. The header holds, in a free block, the
// link to the next free block of its class in its first word; in a block in
// use, the marker 0xA5A5A000 with the class in the low 12 bits in its last
// 32-bit word (the word just before the payload), which is 0 in a free
// block. The class sizes above are the accounting units; the real size of a
// block of class c is its payload (class size - 4) rounded up to 16 bytes
// plus the header.

namespace {

const std::uint32_t in_use_marker = 0xA5A5A000u;
const std::uint32_t marker_mask = 0xFFFFF000u;
// Header of an over-aligned payload inside a normal block: the first word
// holds the payload address of that block.
const std::uint32_t aligned_marker = 0x5A5A5000u;
const std::size_t header_size = 16;

struct Free_block {
    Free_block* next;
    std::uint64_t size;  // only while coalescing; overlaps the header word
};

inline std::uint32_t& header_word(std::uintptr_t block) { return *reinterpret_cast<std::uint32_t*>(block + 12); }

std::size_t real_size(int c) {
    if (c == 1) return header_size;
    return ((Memory_class_size(c) - 4 + 15) & ~std::size_t(15)) + header_size;
}

Free_block* free_lists[Memory_class_count];
unsigned char* chunk_free = nullptr;
std::size_t chunk_left = 0;
std::uintptr_t lowest_address = 0;   // 0: no chunk yet
std::uintptr_t highest_address = 0;  // last byte of the highest chunk
long chunk_count = 0;
std::size_t bytes_reserved = 0;
long blocks_in_use = 0;
std::size_t bytes_in_use = 0;
std::size_t peak_in_use = 0;

// Chunks are separate mappings with gaps between them, so a pointer between
// the lowest and the highest chunk address may still point at no memory of
// ours: the chunk table, sorted by address, tells. Chunks that the system
// placed side by side share one range, since coalescing may merge free
// blocks across their border.
struct Chunk_range {
    std::uintptr_t start, end;
};
Chunk_range* chunk_table = nullptr;
std::size_t chunk_ranges = 0;
std::size_t chunk_table_capacity = 0;
const Chunk_range* last_hit = nullptr;

bool inside_chunks(std::uintptr_t address, std::size_t length) {
    if (lowest_address == 0 || address < lowest_address || address > highest_address) return false;
    const Chunk_range* r = last_hit;
    if (!(r && address >= r->start && address < r->end)) {
        std::size_t lo = 0, hi = chunk_ranges;
        r = nullptr;
        while (lo < hi) {
            std::size_t mid = (lo + hi) / 2;
            if (address < chunk_table[mid].start)
                hi = mid;
            else if (address >= chunk_table[mid].end)
                lo = mid + 1;
            else {
                r = &chunk_table[mid];
                break;
            }
        }
        if (!r) return false;
        last_hit = r;
    }
    return length <= r->end - address;
}

// Records a new chunk; false when the table cannot grow.
bool add_chunk(std::uintptr_t start, std::size_t size) {
    std::uintptr_t end = start + size;
    std::size_t i = 0;
    while (i < chunk_ranges && chunk_table[i].start < start) ++i;
    bool joins_before = i > 0 && chunk_table[i - 1].end == start;
    bool joins_after = i < chunk_ranges && chunk_table[i].start == end;
    if (joins_before && joins_after) {
        chunk_table[i - 1].end = chunk_table[i].end;
        std::memmove(chunk_table + i, chunk_table + i + 1, (chunk_ranges - i - 1) * sizeof(Chunk_range));
        --chunk_ranges;
    } else if (joins_before) {
        chunk_table[i - 1].end = end;
    } else if (joins_after) {
        chunk_table[i].start = start;
    } else {
        if (chunk_ranges == chunk_table_capacity) {
            std::size_t capacity = chunk_table_capacity ? 2 * chunk_table_capacity : 4096 / sizeof(Chunk_range);
            auto* table = static_cast<Chunk_range*>(Os_reserve_commit(capacity * sizeof(Chunk_range)));
            if (!table) return false;
            if (chunk_ranges) std::memcpy(table, chunk_table, chunk_ranges * sizeof(Chunk_range));
            Os_release(chunk_table, chunk_table_capacity * sizeof(Chunk_range));
            chunk_table = table;
            chunk_table_capacity = capacity;
        }
        std::memmove(chunk_table + i + 1, chunk_table + i, (chunk_ranges - i) * sizeof(Chunk_range));
        chunk_table[i] = {start, end};
        ++chunk_ranges;
    }
    last_hit = nullptr;
    ++chunk_count;
    bytes_reserved += size;
    if (lowest_address == 0 || start < lowest_address) lowest_address = start;
    if (end - 1 > highest_address) highest_address = end - 1;
    return true;
}

void push_free(std::uintptr_t block, int c) {
    auto* f = reinterpret_cast<Free_block*>(block);
    header_word(block) = 0;
    f->next = free_lists[c];
    free_lists[c] = f;
}

// Largest class whose real block fits into r bytes.
int largest_class_within(std::size_t r) {
    int lo = 1, hi = Memory_class_count - 1;
    while (lo < hi) {
        int mid = (lo + hi + 1) / 2;
        if (real_size(mid) <= r)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

// Cuts a region (a multiple of 16 bytes) into free blocks, largest first.
void carve(std::uintptr_t start, std::size_t r) {
    while (r >= header_size) {
        int c = largest_class_within(r);
        push_free(start, c);
        start += real_size(c);
        r -= real_size(c);
    }
}

int compare_addresses(void* a, void* b) {
    std::uintptr_t x = reinterpret_cast<std::uintptr_t>(a), y = reinterpret_cast<std::uintptr_t>(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// Merges all free blocks that lie side by side and cuts the regions up again.
void coalesce() {
    Free_block* all = nullptr;
    std::size_t gathered = 0;
    for (int c = 1; c < Memory_class_count; ++c) {
        while (Free_block* f = free_lists[c]) {
            free_lists[c] = f->next;
            f->size = real_size(c);
            gathered += f->size;
            f->next = all;
            all = f;
        }
    }
    if (gathered == 0) return;
    all = static_cast<Free_block*>(Sort_linked_list(all, compare_addresses));
    for (Free_block* f = all; f;) {
        while (f->next && reinterpret_cast<std::uintptr_t>(f) + f->size == reinterpret_cast<std::uintptr_t>(f->next)) {
            f->size += f->next->size;
            f->next = f->next->next;
        }
        Free_block* next = f->next;
        carve(reinterpret_cast<std::uintptr_t>(f), f->size);
        f = next;
    }
}

// The system refused a chunk: a free block of a larger class becomes the
// current chunk, after coalescing if needed.
bool fall_back(int c) {
    for (int pass = 0; pass < 2; ++pass) {
        for (int k = c + 1; k < Memory_class_count; ++k) {
            if (Free_block* f = free_lists[k]) {
                if (!inside_chunks(reinterpret_cast<std::uintptr_t>(f), header_size)) {
                    free_lists[k] = nullptr;
                    allocator_fatal("free list was corrupted somehow ...");
                }
                free_lists[k] = f->next;
                chunk_free = reinterpret_cast<unsigned char*>(f);
                chunk_left = real_size(k);
                return true;
            }
        }
        if (pass == 0) coalesce();
    }
    chunk_free = nullptr;
    chunk_left = 0;
    return false;
}

bool on_a_free_list(std::uintptr_t block) {
    for (int c = 0; c < Memory_class_count; ++c)
        for (Free_block* f = free_lists[c]; f; f = f->next) {
            if (reinterpret_cast<std::uintptr_t>(f) == block) return true;
            if (!inside_chunks(reinterpret_cast<std::uintptr_t>(f), header_size)) break;
        }
    return false;
}

int valid_class(std::uint32_t header) {
    if ((header & marker_mask) != in_use_marker) return 0;
    int c = static_cast<int>(header & ~marker_mask);
    return c >= 1 && c < Memory_class_count ? c : 0;
}

// The block of an over-aligned payload, or 0 when the header is not one.
std::uintptr_t aligned_owner(std::uintptr_t h) {
    if (header_word(h) != aligned_marker) return 0;
    std::uintptr_t owner = *reinterpret_cast<std::uintptr_t*>(h);
    if ((owner & 15) || owner < header_size || !inside_chunks(owner - header_size, header_size)) return 0;
    int c = valid_class(header_word(owner - header_size));
    if (!c || h < owner || h + header_size > owner + Memory_class_size(c) - 4) return 0;
    return owner;
}

void* allocate(std::size_t n) {
    int c = Memory_size_class(n);
    if (c < 0) allocator_fatal("out of memory");
    std::size_t size = Memory_class_size(c);
    std::size_t real = real_size(c);
    std::uintptr_t block;
    if (Free_block* f = free_lists[c]) {
        if (!inside_chunks(reinterpret_cast<std::uintptr_t>(f), real)) {
            free_lists[c] = nullptr;
            allocator_fatal("free list was corrupted somehow ...");
        }
        free_lists[c] = f->next;
        block = reinterpret_cast<std::uintptr_t>(f);
    } else {
        if (chunk_left < real) {
            carve(reinterpret_cast<std::uintptr_t>(chunk_free), chunk_left);
            chunk_free = nullptr;
            chunk_left = 0;
            std::size_t chunk_size = Memory_chunk_size(c);
            void* chunk = Os_reserve_commit(chunk_size);
            if (chunk && !add_chunk(reinterpret_cast<std::uintptr_t>(chunk), chunk_size)) {
                Os_release(chunk, chunk_size);
                chunk = nullptr;
            }
            if (chunk) {
                chunk_free = static_cast<unsigned char*>(chunk);
                chunk_left = chunk_size;
            } else if (!fall_back(c)) {
                allocator_fatal("out of memory");
            }
        }
        block = reinterpret_cast<std::uintptr_t>(chunk_free);
        chunk_free += real;
        chunk_left -= real;
        if (!inside_chunks(block, real)) allocator_fatal("free list was corrupted somehow ...");
    }
    header_word(block) = in_use_marker | static_cast<std::uint32_t>(c);
    ++blocks_in_use;
    bytes_in_use += size;
    if (bytes_in_use > peak_in_use) peak_in_use = bytes_in_use;
    return reinterpret_cast<void*>(block + header_size);
}

void release(void* p) {
    if (!p) return;
    std::uintptr_t h = reinterpret_cast<std::uintptr_t>(p) - header_size;
    if (reinterpret_cast<std::uintptr_t>(p) < header_size || !inside_chunks(h, header_size))
        allocator_fatal("attempt to free() bogus pointer");
    if (int c = valid_class(header_word(h))) {
        --blocks_in_use;
        bytes_in_use -= Memory_class_size(c);
        push_free(h, c);
        return;
    }
    if (std::uintptr_t owner = aligned_owner(h)) {
        header_word(h) = 0;
        release(reinterpret_cast<void*>(owner));
        return;
    }
    if (on_a_free_list(h)) allocator_fatal("attempt to free() pointer which is already free");
    allocator_fatal("attempt to free() corrupt pointer");
}

void* reallocate(void* p, std::size_t n) {
    if (!p) return allocate(n);
    std::uintptr_t h = reinterpret_cast<std::uintptr_t>(p) - header_size;
    if (reinterpret_cast<std::uintptr_t>(p) < header_size || !inside_chunks(h, header_size))
        allocator_fatal("attempt to realloc() bogus pointer");
    std::size_t capacity;
    if (int c = valid_class(header_word(h))) {
        capacity = Memory_class_size(c) - 4;
    } else if (std::uintptr_t owner = aligned_owner(h)) {
        capacity = owner + Memory_class_size(valid_class(header_word(owner - header_size))) - 4 -
                   reinterpret_cast<std::uintptr_t>(p);
    } else if (on_a_free_list(h)) {
        allocator_fatal("attempt to realloc() an already free pointer");
    } else {
        allocator_fatal("attempt to realloc() corrupt pointer");
    }
    // A block never shrinks.
    if (n <= capacity) return p;
    void* q = allocate(n);
    std::memcpy(q, p, capacity);
    release(p);
    return q;
}

// A payload on a boundary above 16 bytes: a normal block large enough to
// hold it, with a header of its own in front that leads back to the block.
void* allocate_aligned(std::size_t alignment, std::size_t n) {
    if (alignment <= header_size) return allocate(n);
    if (n > SIZE_MAX - alignment - header_size) allocator_fatal("out of memory");
    std::uintptr_t owner = reinterpret_cast<std::uintptr_t>(allocate(n + alignment + header_size));
    std::uintptr_t q = (owner + header_size + alignment - 1) & ~(alignment - 1);
    *reinterpret_cast<std::uintptr_t*>(q - header_size) = owner;
    header_word(q - header_size) = aligned_marker;
    return reinterpret_cast<void*>(q);
}

bool valid_alignment(std::size_t alignment) { return alignment != 0 && (alignment & (alignment - 1)) == 0; }

}  // namespace

void Memory_statistics(long* blocks, long* chunks, long* in_use, long* reserved, long* peak) {
    *blocks = blocks_in_use;
    *chunks = chunk_count;
    *in_use = static_cast<long>(bytes_in_use);
    *reserved = static_cast<long>(bytes_reserved);
    *peak = static_cast<long>(peak_in_use);
}

void Print_memory_statistics(std::FILE* stream) {
    Con_fprintf(stream, "# Memory use: %ldK bytes (%ld objects) active", static_cast<long>((bytes_in_use + 512) / 1024),
                blocks_in_use);
    Con_fprintf(stream, " out of %ldK bytes allocated (%ldK)\n", static_cast<long>((bytes_reserved + 512) / 1024),
                static_cast<long>((peak_in_use + 512) / 1024));
}

int Is_allocated_block(const void* block) {
    std::uintptr_t p = reinterpret_cast<std::uintptr_t>(block);
    if (p < header_size || !inside_chunks(p - header_size, header_size)) return 0;
    return valid_class(header_word(p - header_size)) ? 1 : 0;
}

// The C library's entry points. The C library and the C++ run-time call them
// too, so every variant it offers must land here.
extern "C" {

void* malloc(std::size_t n) noexcept { return allocate(n); }

void free(void* p) noexcept { release(p); }

void* realloc(void* p, std::size_t n) noexcept { return reallocate(p, n); }

void* calloc(std::size_t count, std::size_t size) noexcept {
    if (size != 0 && count > SIZE_MAX / size) allocator_fatal("out of memory");
    void* p = allocate(count * size);
    std::memset(p, 0, count * size);
    return p;
}

void* reallocarray(void* p, std::size_t count, std::size_t size) noexcept {
    if (size != 0 && count > SIZE_MAX / size) allocator_fatal("out of memory");
    return reallocate(p, count * size);
}

void* memalign(std::size_t alignment, std::size_t n) noexcept {
    if (!valid_alignment(alignment)) {
        errno = EINVAL;
        return nullptr;
    }
    return allocate_aligned(alignment, n);
}

void* aligned_alloc(std::size_t alignment, std::size_t n) noexcept { return memalign(alignment, n); }

int posix_memalign(void** result, std::size_t alignment, std::size_t n) noexcept {
    if (!valid_alignment(alignment) || alignment % sizeof(void*) != 0) return EINVAL;
    *result = allocate_aligned(alignment, n);
    return 0;
}

void* valloc(std::size_t n) noexcept { return allocate_aligned(static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), n); }

void* pvalloc(std::size_t n) noexcept {
    std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    if (n > SIZE_MAX - page) allocator_fatal("out of memory");
    return allocate_aligned(page, (n + page - 1) & ~(page - 1));
}

std::size_t malloc_usable_size(void* p) noexcept {
    if (!p || reinterpret_cast<std::uintptr_t>(p) < header_size) return 0;
    std::uintptr_t h = reinterpret_cast<std::uintptr_t>(p) - header_size;
    if (!inside_chunks(h, header_size)) return 0;
    if (int c = valid_class(header_word(h))) return Memory_class_size(c) - 4;
    if (std::uintptr_t owner = aligned_owner(h))
        return owner + Memory_class_size(valid_class(header_word(owner - header_size))) - 4 -
               reinterpret_cast<std::uintptr_t>(p);
    return 0;
}

}  // extern "C"

// The global operator new and delete.

namespace {

void* new_block(std::size_t n, std::size_t alignment) {
    if (n == 0) n = 1;
    for (;;) {
        void* p = allocate_aligned(alignment, n);
        if (p) return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

}  // namespace

void* operator new(std::size_t n) { return new_block(n, 0); }
void* operator new[](std::size_t n) { return new_block(n, 0); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n ? n : 1); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n ? n : 1); }
void* operator new(std::size_t n, std::align_val_t a) { return new_block(n, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return new_block(n, static_cast<std::size_t>(a)); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate_aligned(static_cast<std::size_t>(a), n ? n : 1);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate_aligned(static_cast<std::size_t>(a), n ? n : 1);
}
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }

#endif
