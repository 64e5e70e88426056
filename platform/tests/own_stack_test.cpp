// The run on a stack of its own: its result, and which thread takes a
// signal sent to the process while the run goes on.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <ctime>

#include "platform/own_stack.h"

namespace {

std::atomic<int> taken{0};
pthread_t taker;

void take(int) {
    taker = pthread_self();
    ++taken;
}

bool Blocked(int signal) {
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, signal) == 1;
}

struct Held_run {
    pthread_t thread;
    bool taken_while_held = false;
    bool usr1_blocked = true, usr2_blocked = false;
};

// The run holds SIGUSR1 back and sends it to the process: no thread may take
// it meanwhile (the waiting one took it, and a handler then acted in the
// middle of a step the run had shielded); it acts on the run's thread once
// the run lets it go.
int Held_signal_run(void* p) {
    Held_run* run = static_cast<Held_run*>(p);
    run->thread = pthread_self();
    run->usr1_blocked = Blocked(SIGUSR1);
    run->usr2_blocked = Blocked(SIGUSR2);
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &usr1, nullptr);
    kill(getpid(), SIGUSR1);
    // Time for another thread to take it, were one let to.
    for (int i = 0; i < 200 && taken == 0; ++i) {
        struct timespec pause = {0, 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    run->taken_while_held = taken != 0;
    pthread_sigmask(SIG_UNBLOCK, &usr1, nullptr);
    return 7;
}

TEST(OwnStack, ASignalToTheProcessIsTheRunsAndWaitsWhileTheRunHoldsItBack) {
    struct sigaction action = {}, old1, old2;
    action.sa_handler = take;
    sigaction(SIGUSR1, &action, &old1);
    sigaction(SIGUSR2, &action, &old2);
    // The caller's mask: SIGUSR2 held, SIGUSR1 not; the run starts with it.
    sigset_t usr2, before, after;
    sigemptyset(&usr2);
    sigaddset(&usr2, SIGUSR2);
    pthread_sigmask(SIG_BLOCK, &usr2, &before);
    Held_run run;
    EXPECT_EQ(7, Call_on_own_stack(1 << 20, Held_signal_run, &run));
    pthread_sigmask(SIG_BLOCK, nullptr, &after);
    EXPECT_FALSE(run.usr1_blocked);
    EXPECT_TRUE(run.usr2_blocked);
    EXPECT_FALSE(run.taken_while_held);
    EXPECT_EQ(1, taken.load());
    EXPECT_TRUE(taken == 1 && pthread_equal(taker, run.thread));
    // The caller's mask is its own again.
    EXPECT_TRUE(sigismember(&after, SIGUSR2));
    EXPECT_FALSE(sigismember(&after, SIGUSR1));
    EXPECT_FALSE(sigismember(&after, SIGTERM));
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    sigaction(SIGUSR1, &old1, nullptr);
    sigaction(SIGUSR2, &old2, nullptr);
}

}  // namespace
