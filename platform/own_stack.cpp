#include "platform/own_stack.h"

#include <pthread.h>

namespace {

struct Call {
    int (*run)(void*);
    void* argument;
    int result;
};

void* Run_call(void* p) {
    Call* call = static_cast<Call*>(p);
    call->result = call->run(call->argument);
    return nullptr;
}

}  // namespace

int Call_on_own_stack(std::size_t bytes, int (*run)(void* argument), void* argument) {
    Call call{run, argument, 0};
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return run(argument);
    pthread_t thread;
    bool made = pthread_attr_setstacksize(&attributes, bytes) == 0 &&
                pthread_create(&thread, &attributes, Run_call, &call) == 0;
    pthread_attr_destroy(&attributes);
    if (!made) return run(argument);
    pthread_join(thread, nullptr);
    return call.result;
}
