/*
 * AutoResetEvent's set and wait over a mutex, a condition variable and a signalled flag that each
 * released wait clears.
 */
#include "system/threads.h"

namespace zelmar {

void AutoResetEvent::set() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        signalled_ = true;
    }
    changed_.notify_one();
}

void AutoResetEvent::wait() {
    std::unique_lock<std::mutex> guard(mutex_);
    changed_.wait(guard, [this] { return signalled_; });
    signalled_ = false;
}

}  // namespace zelmar
