/*
 * Thread and AutoResetEvent built on std::thread, std::mutex and std::condition_variable.
 */
#include "system/threads.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace zelmar {

struct Thread::Native {
    std::thread thread;
};

Thread::Thread() : native_(std::make_unique<Native>()) {}
Thread::~Thread() = default;

void Thread::start(std::function<void()> body) { native_->thread = std::thread(std::move(body)); }

void Thread::join() {
    // Testing joinable lets join be called on a thread that was never started or is already
    // joined.
    if (native_->thread.joinable()) native_->thread.join();
}

void yieldThread() { std::this_thread::yield(); }

struct AutoResetEvent::Native {
    std::mutex mutex;
    std::condition_variable changed;
    bool signalled = false;
};

AutoResetEvent::AutoResetEvent() : native_(std::make_unique<Native>()) {}
AutoResetEvent::~AutoResetEvent() = default;

void AutoResetEvent::set() {
    {
        std::lock_guard<std::mutex> guard(native_->mutex);
        native_->signalled = true;
    }
    // Because the flag is set under the lock, a waiter cannot test it and then miss this notify.
    native_->changed.notify_one();
}

void AutoResetEvent::wait() {
    std::unique_lock<std::mutex> guard(native_->mutex);
    native_->changed.wait(guard, [this] { return native_->signalled; });
    // Clearing the flag as the wait returns is what resets the event, so one wait is released per
    // set.
    native_->signalled = false;
}

}  // namespace zelmar
