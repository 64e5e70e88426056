// Non-local failure exit, call-scoped storage and the run-time limit.
#include "logic/espresso/runtime.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "logic/espresso/streams.h"

// Ends a minimizer call early by throwing Minimizer_abort, with status 1 for fatal errors and 2
// for the time limit, and keeps the call's storage on one list. Allocation links each block into
// that list, so minimizer_release_all can free whatever an early exit left behind and then run the
// registered reset functions.
void minimizer_abort(int status) { throw Minimizer_abort{status}; }

void minimizer_fatal(const char* message) {
    fflush(stdout);
    fprintf(stderr, "espresso: %s\n", message);
    fflush(stderr);
    minimizer_abort(1);
}

// Every call-scoped block carries a 16-byte link header (keeping the payload
// 16-byte aligned) so that the whole call's storage can be released at once.
namespace {
struct Block_link {
    Block_link* prev;
    Block_link* next;
};
static_assert(sizeof(Block_link) == 16, "block header keeps 16-byte alignment");

// The list is circular around this sentinel and points to itself when empty, so linking and
// unlinking need no null checks.
Block_link live_blocks = {&live_blocks, &live_blocks};
size_t live_count = 0;
std::vector<void (*)()>& reset_functions() {
    static std::vector<void (*)()> v;
    return v;
}

inline void link_block(Block_link* b) {
    b->next = live_blocks.next;
    b->prev = &live_blocks;
    live_blocks.next->prev = b;
    live_blocks.next = b;
    live_count++;
}
inline void unlink_block(Block_link* b) {
    b->prev->next = b->next;
    b->next->prev = b->prev;
    live_count--;
}
}  // namespace

void* minimizer_alloc(size_t bytes) {
    // Keeps the header addition below from wrapping around.
    if (bytes > SIZE_MAX - sizeof(Block_link)) throw std::bad_alloc();
    auto* b = static_cast<Block_link*>(malloc(sizeof(Block_link) + (bytes ? bytes : 1)));
    if (!b) throw std::bad_alloc();
    link_block(b);
    return b + 1;
}

void* minimizer_realloc(void* block, size_t bytes) {
    if (!block) return minimizer_alloc(bytes);
    if (bytes > SIZE_MAX - sizeof(Block_link)) throw std::bad_alloc();
    Block_link* old = static_cast<Block_link*>(block) - 1;
    // Unlinked first because realloc may move the block and leave its neighbours pointing at the
    // old address. On failure the old block is still valid and is linked again.
    unlink_block(old);
    auto* b = static_cast<Block_link*>(realloc(old, sizeof(Block_link) + (bytes ? bytes : 1)));
    if (!b) {
        link_block(old);
        throw std::bad_alloc();
    }
    link_block(b);
    return b + 1;
}

void minimizer_free(void* block) {
    if (!block) return;
    Block_link* b = static_cast<Block_link*>(block) - 1;
    unlink_block(b);
    free(b);
}

void minimizer_release_all() {
    Block_link* b = live_blocks.next;
    while (b != &live_blocks) {
        Block_link* next = b->next;
        free(b);
        b = next;
    }
    // The list is emptied before the reset functions run, so they find no stale links.
    live_blocks.next = live_blocks.prev = &live_blocks;
    live_count = 0;
    for (auto fn : reset_functions()) fn();
}

size_t minimizer_live_blocks() { return live_count; }

void minimizer_at_release(void (*reset)()) {
    // Registering the same function twice has no effect.
    for (auto fn : reset_functions())
        if (fn == reset) return;
    reset_functions().push_back(reset);
}

Time_limit_state time_limit_state;

void check_time_limit() {
    // The clock is read only on every hundredth call, which keeps frequent checks cheap.
    if (++time_limit_state.calls % 100 != 0) return;
    time_limit_state.calls = 0;
    if (Clock_ms() - time_limit_state.start_ms > time_limit_state.limit_ms) minimizer_abort(2);
}
