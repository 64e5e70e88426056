#include "platform/own_stack.h"

#include <pthread.h>
#include <csignal>

namespace {

struct Call {
    int (*run)(void*);
    void* argument;
    int result;
    sigset_t mask;  // the caller's, which the run starts with
};

void* Run_call(void* p) {
    Call* call = static_cast<Call*>(p);
    pthread_sigmask(SIG_SETMASK, &call->mask, nullptr);
    call->result = call->run(call->argument);
    return nullptr;
}

}  // namespace

int Call_on_own_stack(std::size_t bytes, int (*run)(void* argument), void* argument) {
    Call call{run, argument, 0, {}};
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return run(argument);
    // The waiting thread takes no signal while the run goes on: a signal
    // sent to the process reaches the run's thread, whose handlers act where
    // the run stands, and waits where the run holds signals back (a handler
    // taken on the waiting thread ended the process in the middle of a step
    // the run had shielded, its temporary files and locks left behind).
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &call.mask);
    pthread_t thread;
    bool made = pthread_attr_setstacksize(&attributes, bytes) == 0 &&
                pthread_create(&thread, &attributes, Run_call, &call) == 0;
    pthread_attr_destroy(&attributes);
    if (made) pthread_join(thread, nullptr);
    pthread_sigmask(SIG_SETMASK, &call.mask, nullptr);
    return made ? call.result : run(argument);
}
