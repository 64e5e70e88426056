// A call on a stack of a size the program chooses, whatever the process's
// stack limit (ulimit -s) leaves the main thread.
#pragma once

#include <cstddef>

// Calls run(argument) on a thread of its own whose stack holds `bytes`, the
// calling thread waiting for it (only one of them runs at any time), and
// returns its result.  Meanwhile the calling thread holds every signal
// back, so that a signal sent to the process is taken by the run's thread.
// Where the system makes no such thread (a limit on the address space), run
// is called on the calling thread.
int Call_on_own_stack(std::size_t bytes, int (*run)(void* argument), void* argument);
