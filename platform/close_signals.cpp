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
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGINT);
    sigaddset(&s, SIGTERM);
    sigaddset(&s, SIGHUP);
    sigprocmask(SIG_BLOCK, &s, &old_mask_);
}

Close_signals_blocked::~Close_signals_blocked() { sigprocmask(SIG_SETMASK, &old_mask_, nullptr); }
