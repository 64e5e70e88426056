// Ending a run from outside: SIGINT, SIGTERM and SIGHUP stand for closing
// the program's window, and every other signal that ends a process by
// default and can be caught (SIGPIPE, SIGQUIT, SIGALRM, ...) ends the run
// the same way, except those that tell of a fault of the program. SIGXFSZ
// is ignored: a write beyond the file-size limit fails instead, and is
// reported as a full disk.
#pragma once

#include <csignal>

// Installs the handlers (and ignores SIGXFSZ): the run ends at once with
// exit status 255 (-1), after the status -1 has been sent on the shell link
// when one is open.
void Install_close_signals();

// Names a file that a close signal removes before the run ends (an output
// still being written under a temporary name); the name is copied. Up to 16
// files are named at a time: false, and nothing named, beyond that.
bool Add_close_signal_file(const char* path);
// Forgets a file named for removal (the same name as given).
void Remove_close_signal_file(const char* path);

// Holds the close signals back while it lives, so that a step the handler
// must see whole (a file made and named for removal, a frame on the link)
// is never cut in the middle; a signal that arrived meanwhile acts at the end.
class Close_signals_blocked {
public:
    Close_signals_blocked();
    ~Close_signals_blocked();
    Close_signals_blocked(const Close_signals_blocked&) = delete;
    Close_signals_blocked& operator=(const Close_signals_blocked&) = delete;

private:
    sigset_t old_mask_;
};
