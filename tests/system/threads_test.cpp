#include "system/threads.h"

#include <gtest/gtest.h>

#include <atomic>

#include "system/clock.h"

namespace zelmar {
namespace {

// Starts a thread that waits on `event` once and then raises `released`.
void startWaiter(Thread& thread, AutoResetEvent& event, std::atomic<bool>& released) {
    thread.start([&event, &released] {
        event.wait();
        released = true;
    });
}

TEST(AutoResetEvent, ASignalGivenBeforeTheWaitIsKept) {
    AutoResetEvent event;
    event.set();
    std::atomic<bool> released{false};
    Thread waiter;
    startWaiter(waiter, event, released);
    waiter.join();
    EXPECT_TRUE(released);
}

TEST(AutoResetEvent, EachSignalReleasesOneWaitAndSignalsDoNotAddUp) {
    AutoResetEvent event;
    event.set();
    event.set();
    event.wait();   // takes the one signal; the event is reset again

    std::atomic<bool> released{false};
    Thread waiter;
    startWaiter(waiter, event, released);
    sleepMs(100);
    EXPECT_FALSE(released) << "the second set() must not have been stored";
    event.set();
    waiter.join();
    EXPECT_TRUE(released);
}

// More threads than this machine's two processors: a holder gets descheduled
// while the others wait, which the waiters' yield must get past.
TEST(SpinLock, KeepsConcurrentUpdatesApart) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 200000;
    SpinLock lock;
    long counter = 0;
    Thread threads[kThreads];
    for (Thread& thread : threads) {
        thread.start([&] {
            for (int i = 0; i < kRounds; ++i) {
                lock.lock();
                counter = counter + 1;
                lock.unlock();
            }
        });
    }
    for (Thread& thread : threads) thread.join();
    EXPECT_EQ(counter, long{kThreads} * kRounds);
}

}  // namespace
}  // namespace zelmar
