#include "platform/close_signals.h"

#include "platform/shell_link.h"

#include <unistd.h>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

// The file to remove; read by the handler, so a lock-free pointer.
std::atomic<char*> doomed_file{nullptr};

void on_close_signal(int) {
    if (char* path = doomed_file.load()) unlink(path);
    Shell_link_send_abort_status();
    _exit(255);
}

}  // namespace

void Install_close_signals() {
    struct sigaction action = {};
    action.sa_handler = on_close_signal;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaddset(&action.sa_mask, SIGHUP);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

void Set_close_signal_file(const char* path) {
    char* copy = nullptr;
    if (path) {
        size_t n = std::strlen(path) + 1;
        copy = static_cast<char*>(std::malloc(n));
        if (copy) std::memcpy(copy, path, n);
    }
    std::free(doomed_file.exchange(copy));
}

Close_signals_blocked::Close_signals_blocked() {
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGINT);
    sigaddset(&s, SIGTERM);
    sigaddset(&s, SIGHUP);
    sigprocmask(SIG_BLOCK, &s, &old_mask_);
}

Close_signals_blocked::~Close_signals_blocked() { sigprocmask(SIG_SETMASK, &old_mask_, nullptr); }
