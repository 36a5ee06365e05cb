#pragma once
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace zelmar {

// A thread of the engine: started once, joined once.
class Thread {
public:
    void start(std::function<void()> body) { thread_ = std::thread(std::move(body)); }
    void join() {
        if (thread_.joinable()) thread_.join();
    }

private:
    std::thread thread_;
};

// Mutual exclusion lock for the parallel search's shared records.
class Mutex {
public:
    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }

private:
    std::mutex mutex_;
};

// An event that releases one wait per signal and then resets itself. Signals that
// arrive while nobody waits are not counted: the event is either signalled or not.
class AutoResetEvent {
public:
    void set();
    void wait();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool signalled_ = false;
};

}  // namespace zelmar
