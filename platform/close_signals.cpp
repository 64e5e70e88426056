#include "platform/close_signals.h"

#include "platform/shell_link.h"

#include <csignal>
#include <unistd.h>

namespace {

void on_close_signal(int)
{
    Shell_link_send_abort_status();
    _exit(255);
}

} // namespace

void Install_close_signals()
{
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
