// Run-time services of the two-level minimizer: the non-local failure exit
// of a minimizer call, call-scoped storage and the run-time limit.
//
// The minimizer runs in-process like a command.  A fatal error or the time
// limit anywhere inside it throws Minimizer_abort, which Espresso_main
// catches.  Every block taken with minimizer_alloc belongs to the current
// call: the entry frees whatever is still allocated when the call ends, on
// the failure path and on the normal one, so code that keeps a process-wide
// pointer into such a block must register a reset function with
// minimizer_at_release.
#pragma once

#include <cstddef>
#include <cstdint>

// Thrown by minimizer_abort; carries the status the entry returns.
struct Minimizer_abort {
    int status;
};

// Ends the current minimizer call with the given status.
[[noreturn]] void minimizer_abort(int status);

// Writes "espresso: <message>" to the error stream and ends the call with status 1.
[[noreturn]] void minimizer_fatal(const char* message);

// Call-scoped storage.  A failed allocation is the fatal "out of memory"
// of the program (std::bad_alloc propagates to the program's handler).
void* minimizer_alloc(size_t bytes);
void* minimizer_realloc(void* block, size_t bytes);  // null block allocates
void minimizer_free(void* block);                    // null is ignored
template <class T>
inline T* minimizer_new_array(size_t n) {
    return static_cast<T*>(minimizer_alloc(n * sizeof(T)));
}

// Frees every call-scoped block still allocated and then runs the reset
// functions registered with minimizer_at_release.
void minimizer_release_all();
// Number of call-scoped blocks currently allocated (tests use it).
size_t minimizer_live_blocks();
// Registers a function that clears process-wide pointers into call-scoped
// storage; it runs after every minimizer_release_all.  Registering the
// same function twice has no further effect.
void minimizer_at_release(void (*reset)());

// Run-time limit (process-wide, persists between calls).
struct Time_limit_state {
    int64_t limit_ms = 120000;  // ESPTIMEOUT may replace it once
    int calls = 0;              // checked calls since the last clock reading
    int64_t start_ms = 0;       // start of the current call, 0 before the first
};
extern Time_limit_state time_limit_state;

// Counts one checked call; on every 100th it reads the clock and ends the
// call with status 2 when the limit is exceeded.
void check_time_limit();
