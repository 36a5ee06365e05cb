#pragma once
#include <functional>
#include <memory>

namespace zelmar {

// Each object below keeps its system state in a record that only the platform's
// threads.cpp knows, so no system header reaches the code that uses them.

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

// Mutual exclusion lock for the parallel search's shared records.
class Mutex {
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock();
    void unlock();

    struct Native;

private:
    std::unique_ptr<Native> native_;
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
