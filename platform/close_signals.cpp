#include "platform/close_signals.h"

#include "platform/shell_link.h"

#include <unistd.h>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

// The files to remove; read by the handler, so lock-free pointers in a
// fixed table.
const int Doomed_slots = 16;
std::atomic<char*> doomed_files[Doomed_slots];

void on_close_signal(int) {
    for (std::atomic<char*>& slot : doomed_files)
        if (char* path = slot.load()) unlink(path);
    Shell_link_send_abort_status();
    _exit(255);
}

// Every signal that ends a process by default and can be caught, but those
// that tell of a fault of the program itself (SIGSEGV, SIGBUS, SIGILL,
// SIGFPE, SIGTRAP, SIGSYS, SIGABRT), which keep their core dump and the
// sanitizers' reports: a temporary file that such an end leaves is removed
// by the next run (output_files.h).
sigset_t Ending_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF,
                  SIGIO, SIGPWR, SIGSTKFLT})
        sigaddset(&set, s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaddset(&set, s);
    return set;
}

}  // namespace

void Install_close_signals() {
    // A write beyond the file-size limit fails (EFBIG) when SIGXFSZ is
    // ignored, and its writer reports it as a full disk, with the older
    // file whole; the signal would end the run without a word.
    signal(SIGXFSZ, SIG_IGN);
    struct sigaction action = {};
    action.sa_handler = on_close_signal;
    action.sa_mask = Ending_signals();
    for (int s = 1; s < NSIG; ++s) {
        if (!sigismember(&action.sa_mask, s)) continue;
        // The three that close the window always end the run, as they did;
        // another one that the run was started to ignore stays ignored (a
        // SIGPIPE ignored makes a write fail instead, which is reported).
        struct sigaction was;
        bool closes = s == SIGINT || s == SIGTERM || s == SIGHUP;
        if (!closes && sigaction(s, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) continue;
        sigaction(s, &action, nullptr);
    }
}

bool Add_close_signal_file(const char* path) {
    if (!path) return false;
    size_t n = std::strlen(path) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (!copy) return false;
    std::memcpy(copy, path, n);
    for (std::atomic<char*>& slot : doomed_files) {
        char* empty = nullptr;
        if (slot.compare_exchange_strong(empty, copy)) return true;
    }
    std::free(copy);
    return false;
}

void Remove_close_signal_file(const char* path) {
    if (!path) return;
    for (std::atomic<char*>& slot : doomed_files) {
        char* named = slot.load();
        if (named && std::strcmp(named, path) == 0 && slot.compare_exchange_strong(named, nullptr)) {
            std::free(named);
            return;
        }
    }
}

Close_signals_blocked::Close_signals_blocked() {
    sigset_t s = Ending_signals();
    sigprocmask(SIG_BLOCK, &s, &old_mask_);
}

Close_signals_blocked::~Close_signals_blocked() { sigprocmask(SIG_SETMASK, &old_mask_, nullptr); }
