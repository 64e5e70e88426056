// The allocator's accounting units, its blocks and its statistics.
#include "foundation/frame/allocator.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

#ifndef ZYRA_SYSTEM_MALLOC
// The header word just before the payload.
std::uint32_t header_of(const void* p) {
    // The address is stepped back four bytes as an integer and the word copied out with memcpy, so
    // no typed pointer into the block is needed. p must be the start of a payload.
    std::uint32_t word;
    std::memcpy(&word, reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(p) - 4), 4);
    return word;
}
#endif

// A class must hold the request plus the 4-byte header. A request of 252 needs 256 bytes and just
// fits class 64; 253 needs 257 and moves on to class 65 with 384 bytes.
TEST(AllocatorClasses, RequestSizesPickTheSmallestClassThatHoldsThem) {
    struct Case {
        std::size_t request;
        int size_class;
        std::size_t class_size;
    } cases[] = {
        {0, 2, 8},        {1, 2, 8},        {2, 2, 8},          {3, 2, 8},          {4, 2, 8},      {5, 3, 12},
        {252, 64, 256},   {253, 65, 384},   {380, 65, 384},     {381, 66, 512},     {508, 66, 512}, {509, 67, 768},
        {1020, 68, 1024}, {1532, 69, 1536}, {65532, 80, 65536}, {70000, 81, 98304},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Memory_size_class(c.request), c.size_class) << c.request;
        EXPECT_EQ(Memory_class_size(c.size_class), c.class_size) << c.request;
    }
    // Every class is the smallest one of at least request + 4 bytes.
    for (int c = 2; c < Memory_class_count - 1; ++c) {
        std::size_t s = Memory_class_size(c);
        EXPECT_LT(s, Memory_class_size(c + 1));
        // With c = 64, s is 256: a request of 252 fills the class exactly and 253 is the first to
        // need class 65. The loop stops before the last class because it also looks at c + 1.
        EXPECT_EQ(Memory_size_class(s - 4), c);
        EXPECT_EQ(Memory_size_class(s - 3), c + 1);
    }
    EXPECT_EQ(Memory_class_size(128), std::size_t(1) << 40);
}

// SIZE_MAX - 3 plus the 4-byte header wraps to 0, so an unchecked sum would pick the smallest
// class. The last two lines test the limit without wrapping: 2^40 - 4 exactly fills class 128, and
// one byte more has no class.
TEST(AllocatorClasses, SizesThatOverflowHaveNoClass) {
    EXPECT_EQ(Memory_size_class(SIZE_MAX), -1);
    EXPECT_EQ(Memory_size_class(SIZE_MAX - 3), -1);
    EXPECT_EQ(Memory_size_class((std::size_t(1) << 40) - 3), -1);
    EXPECT_EQ(Memory_size_class((std::size_t(1) << 40) - 4), 128);
}

// A chunk is the next multiple of 65536 strictly above the class size. Class size 49152 fits in
// one unit, but a request of 65532 has class size 65536, itself a whole unit, and so takes two.
TEST(AllocatorClasses, ChunksAreWholeUnitsAboveTheClassSize) {
    EXPECT_EQ(Memory_chunk_size(Memory_size_class(1)), 65536u);
    EXPECT_EQ(Memory_chunk_size(Memory_size_class(49148)), 65536u);
    EXPECT_EQ(Memory_chunk_size(Memory_size_class(65532)), 131072u);
    EXPECT_EQ(Memory_chunk_size(Memory_size_class(70000)), 131072u);
    EXPECT_EQ(Memory_chunk_size(Memory_size_class(131068)), 196608u);
}

TEST(AllocatorClasses, MemoryAvailableIsTheFixedFigure) { EXPECT_EQ(Memory_available(), 2147483647L); }

// The sort is given only the head and a comparison, with no offset for the link, so keep next as
// the first member. The field order holds the original position, which by_key ignores.
struct Node {
    Node* next;
    int key;
    int order;
};

int by_key(void* a, void* b) { return static_cast<Node*>(a)->key - static_cast<Node*>(b)->key; }

TEST(AllocatorSort, MergeSortIsStable) {
    const int keys[] = {5, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5};
    const int n = sizeof keys / sizeof keys[0];
    Node nodes[n];
    for (int i = 0; i < n; ++i) nodes[i] = {i + 1 < n ? &nodes[i + 1] : nullptr, keys[i], i};
    Node* head = static_cast<Node*>(Sort_linked_list(&nodes[0], by_key));
    int count = 0;
    for (Node* p = head; p; p = p->next, ++count) {
        // The last node has no successor to compare with; continue still runs ++count, so it is
        // counted.
        if (!p->next) continue;
        EXPECT_LE(p->key, p->next->key);
        if (p->key == p->next->key) {
            // Equal keys must keep their input order: the four 5s come out with order 0, 4, 8, 10.
            EXPECT_LT(p->order, p->next->order);
        }
    }
    EXPECT_EQ(count, n);
    EXPECT_EQ(Sort_linked_list(nullptr, by_key), nullptr);
}

TEST(AllocatorFigures, StatisticsLineAndTracking) {
    // The file is opened before the figures are taken, so memory that opening it uses is already
    // in both sets of figures.
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    long blocks, chunks, used, reserved, peak;
    Memory_statistics(&blocks, &chunks, &used, &reserved, &peak);
    Print_memory_statistics(f);
    std::rewind(f);
    long k_used, objects, k_reserved, k_peak;
    char end = 0;
    ASSERT_EQ(std::fscanf(f, "# Memory use: %ldK bytes (%ld objects) active out of %ldK bytes allocated (%ldK)%c",
                          &k_used, &objects, &k_reserved, &k_peak, &end),
              5);
    std::fclose(f);
    EXPECT_EQ(end, '\n');
    // The line prints K rounded to the nearest: 1535 bytes give 1, 1536 give 2.
    EXPECT_EQ(k_used, (used + 512) / 1024);
    EXPECT_EQ(objects, blocks);
    EXPECT_EQ(k_reserved, (reserved + 512) / 1024);
    // Printing may itself raise the peak.
    EXPECT_GE(k_peak, (peak + 512) / 1024);

    EXPECT_EQ(Memory_tracking_on(), 1);
    EXPECT_EQ(Memory_tracking_on(), 1);
    EXPECT_EQ(Memory_tracking_off(), 1);
    EXPECT_EQ(Memory_tracking_off(), 0);
    testing::internal::CaptureStdout();
    Memory_report();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Memory_report:  All memory has been freed.\n");
}

#ifndef ZYRA_SYSTEM_MALLOC

TEST(AllocatorBlocks, HeaderCarriesMarkerAndClass) {
    for (std::size_t n : {0, 4, 5, 252, 253, 381, 70000}) {
        void* p = std::malloc(n);
        // The upper 20 bits are the marker and the lower 12 the class: n = 5 has class 3, giving
        // 0xA5A5A003.
        EXPECT_EQ(header_of(p), 0xA5A5A000u | static_cast<std::uint32_t>(Memory_size_class(n))) << n;
        EXPECT_EQ(Is_allocated_block(p), 1);
        // The address is kept as an integer because p may not be used after free; volatile makes
        // the compiler reload it instead of tracing it back to the freed block.
        volatile std::uintptr_t address = reinterpret_cast<std::uintptr_t>(p);
        std::free(p);
        EXPECT_EQ(Is_allocated_block(reinterpret_cast<void*>(address)), 0);
    }
}

TEST(AllocatorBlocks, PayloadsAre16ByteAligned) {
    void* blocks[200];
    for (int i = 0; i < 200; ++i) {
        // The sizes jump between 0 and 999, so many classes take part, and the blocks stay live
        // together until the loop below frees them.
        blocks[i] = std::malloc(static_cast<std::size_t>(i * 37 % 1000));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(blocks[i]) % 16, 0u) << i;
    }
    for (void* p : blocks) std::free(p);
    auto* d = new long double[3];
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(d) % 16, 0u);
    delete[] d;
    struct alignas(64) Wide {
        char c[64];
    };
    // An alignment of 64 exceeds the default for new, so this goes through the aligned form of
    // operator new.
    auto* w = new Wide;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(w) % 64, 0u);
    delete w;
    void* page = nullptr;
    ASSERT_EQ(posix_memalign(&page, 4096, 100), 0);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(page) % 4096, 0u);
    std::memset(page, 1, 100);
    // Realloc must also accept a block from posix_memalign. Byte 99 is the last one written; the
    // 4096 alignment is not expected to survive.
    page = std::realloc(page, 10000);
    EXPECT_EQ(static_cast<unsigned char*>(page)[99], 1);
    std::free(page);
}

// Requests of 3 and 1 need 7 and 5 bytes with the header, so both belong to class 2. Nothing may
// allocate from that class between the free and the second malloc.
TEST(AllocatorBlocks, FreedBlockIsReusedByTheNextRequestOfItsClass) {
    void* p = std::malloc(3);
    auto address = reinterpret_cast<std::uintptr_t>(p);
    std::free(p);
    void* q = std::malloc(1);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(q), address);
    std::free(q);
}

TEST(AllocatorBlocks, ReallocKeepsTheBlockWhileItFitsAndThePayloadWhenItGrows) {
    auto* p = static_cast<unsigned char*>(std::malloc(10));
    for (int i = 0; i < 10; ++i) p[i] = static_cast<unsigned char>(i + 1);
    auto address = reinterpret_cast<std::uintptr_t>(p);
    p = static_cast<unsigned char*>(std::realloc(p, 12));  // class 4 holds 12 bytes
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p), address);
    p = static_cast<unsigned char*>(std::realloc(p, 2));  // a block never shrinks
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p), address);
    auto* q = static_cast<unsigned char*>(std::realloc(p, 1000));
    EXPECT_NE(reinterpret_cast<std::uintptr_t>(q), address);
    // All ten bytes must survive although the previous realloc asked for only 2: the block had
    // kept its size, so the move has to copy more than the last requested length.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(q[i], i + 1);
    std::free(q);
    auto* z = static_cast<unsigned char*>(std::calloc(50, 3));
    for (int i = 0; i < 150; ++i) ASSERT_EQ(z[i], 0);
    std::free(z);
}

// Use is counted in class sizes, so a request of 65532 adds 65536. The differences are exact, so
// nothing else may change the live blocks between two snapshots.
TEST(AllocatorBlocks, StatisticsCountClassSizesAndChunks) {
    long blocks0, chunks0, used0, reserved0, peak0;
    Memory_statistics(&blocks0, &chunks0, &used0, &reserved0, &peak0);
    void* a = Safe_malloc(65532);
    long blocks1, chunks1, used1, reserved1, peak1;
    Memory_statistics(&blocks1, &chunks1, &used1, &reserved1, &peak1);
    EXPECT_EQ(blocks1, blocks0 + 1);
    EXPECT_EQ(used1, used0 + 65536);
    EXPECT_GE(peak1, used1);
    // The first block may still fit into what is left of a chunk; after it
    // the current chunk holds less than 65536 bytes, so the second needs a
    // chunk of its own.
    void* b = Safe_malloc(65532);
    long blocks2, chunks2, used2, reserved2, peak2;
    Memory_statistics(&blocks2, &chunks2, &used2, &reserved2, &peak2);
    EXPECT_EQ(chunks2, chunks1 + 1);
    EXPECT_EQ(reserved2, reserved1 + 131072);
    Safe_free(a);
    Safe_free(b);
    long blocks3, chunks3, used3, reserved3, peak3;
    Memory_statistics(&blocks3, &chunks3, &used3, &reserved3, &peak3);
    EXPECT_EQ(blocks3, blocks0);
    EXPECT_EQ(used3, used0);
    // The peak is a high-water mark: freeing brings blocks and used back to their start but leaves
    // it alone.
    EXPECT_EQ(peak3, peak2);
}

// The fatal report goes to the console; death tests read standard error.
void console_to_stderr() {
    // Flushing first sends text already buffered to the old standard output; after dup2 it would
    // land in the stderr that the death test matches.
    std::fflush(stdout);
    dup2(2, 1);
}

// Exit status -1 reaches the parent as 255. The printf after each call runs only if the call
// returns, and then the child does not exit as expected and the test fails. Here SIZE_MAX - 2 plus
// the header wraps to 1.
TEST(AllocatorBlocksDeathTest, SizesThatOverflowAreOutOfMemory) {
    const char* message = "Abort:  \\(E22\\) Memory allocation:  out of memory";
    EXPECT_EXIT(
        {
            console_to_stderr();
            void* p = std::malloc(10);
            volatile std::size_t n = SIZE_MAX - 2;
            p = std::realloc(p, n);
            std::printf("realloc gave %p\n", p);
        },
        testing::ExitedWithCode(255), message);
    // SIZE_MAX - 20 plus the header does not wrap, so this size must be refused for being above
    // the largest class.
    EXPECT_EXIT(
        {
            console_to_stderr();
            void* p = Safe_malloc(10);
            volatile std::size_t n = SIZE_MAX - 20;
            p = Safe_realloc(p, n);
            std::printf("Safe_realloc gave %p\n", p);
        },
        testing::ExitedWithCode(255), message);
    // Here the product of count and element size overflows, before any header is added.
    EXPECT_EXIT(
        {
            console_to_stderr();
            volatile std::size_t n = SIZE_MAX / 4;
            void* p = reallocarray(nullptr, n, 8);
            std::printf("reallocarray gave %p\n", p);
        },
        testing::ExitedWithCode(255), message);
}

TEST(AllocatorBlocks, SafeWrappersGiveAtLeastFourBytes) {
    void* p = Safe_malloc(0);
    // The mask drops the marker and leaves class 2: 8 bytes, of which 4 are payload.
    EXPECT_EQ(header_of(p) & 0xFFF, 2u);
    p = Safe_realloc(p, 0);
    Safe_free(p);
    Safe_free(nullptr);
}

#endif

}  // namespace
