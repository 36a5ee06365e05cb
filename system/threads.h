#pragma once
#include <atomic>
#include <functional>
#include <memory>

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#include <emmintrin.h>
#endif

namespace zelmar {

// Each object below that needs the system keeps its state in a record that only
// the platform's threads.cpp knows, so no system header reaches the code that
// uses them. The spin lock needs only an atomic word and the processor's pause
// hint, and is the same on every platform.

// A thread of the engine: started once, joined once.
class Thread {
public:
    Thread();
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    void start(std::function<void()> body);
    void join();

    struct Native;

private:
    std::unique_ptr<Native> native_;
};

// Gives the rest of the calling thread's time slice to another ready thread.
void yieldThread();

// Tells the processor that the thread is waiting in a spin loop: the core slows
// the loop down, leaves its resources to the other hardware thread and does not
// pay for a mis-speculated memory order when the awaited write arrives.
inline void spinPause() {
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
    _mm_pause();
#elif defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
}

// Mutual exclusion lock for the parallel search's shared records, whose critical
// sections last a fraction of a microsecond: a sleep in the kernel and the wake-up
// would cost a hundred times more. A waiter reads the word until it sees the lock
// free (the line stays in its cache meanwhile, so the holder is not disturbed) and
// only then tries to take it. After a while it gives its time slice away: the
// holder may have been descheduled, and spinning cannot bring it back.
class SpinLock {
public:
    void lock() {
        while (locked_.exchange(true, std::memory_order_acquire)) {
            for (int spins = 0; locked_.load(std::memory_order_relaxed);) {
                if (++spins < kSpinsBeforeYield) {
                    spinPause();
                } else {
                    yieldThread();
                    spins = 0;
                }
            }
        }
    }
    void unlock() { locked_.store(false, std::memory_order_release); }

private:
    static constexpr int kSpinsBeforeYield = 512;
    std::atomic<bool> locked_{false};
};

// An event that releases one wait per signal and then resets itself. Signals that
// arrive while nobody waits are not counted: the event is either signalled or not.
class AutoResetEvent {
public:
    AutoResetEvent();
    ~AutoResetEvent();
    AutoResetEvent(const AutoResetEvent&) = delete;
    AutoResetEvent& operator=(const AutoResetEvent&) = delete;

    void set();
    void wait();

    struct Native;

private:
    std::unique_ptr<Native> native_;
};

}  // namespace zelmar
