/*
 * Runs a function on a new Windows thread and offers an auto-reset event for signalling between
 * threads. A Thread keeps the body and the handle in a heap-held Native, and the new thread
 * receives that Native's address. join waits for the thread, then closes and clears the handle.
 */
#include "system/threads.h"

#include <windows.h>

namespace zelmar {

struct Thread::Native {
    HANDLE handle = nullptr;
    std::function<void()> body;
};

Thread::Thread() : native_(std::make_unique<Native>()) {}
Thread::~Thread() = default;

namespace {

DWORD WINAPI runBody(void* parameter) {
    static_cast<Thread::Native*>(parameter)->body();
    return 0;
}

}  // namespace

void Thread::start(std::function<void()> body) {
    native_->body = std::move(body);
    // A failed CreateThread leaves a null handle, which join skips.
    native_->handle = CreateThread(nullptr, 0, runBody, native_.get(), 0, nullptr);
}

void Thread::join() {
    if (native_->handle == nullptr) return;
    WaitForSingleObject(native_->handle, INFINITE);
    CloseHandle(native_->handle);
    // Cleared so that a repeated join returns at once.
    native_->handle = nullptr;
}

void yieldThread() { SwitchToThread(); }

struct AutoResetEvent::Native {
    HANDLE handle;
};

// Auto-reset, not signalled at first.
AutoResetEvent::AutoResetEvent() : native_(std::make_unique<Native>(CreateEventA(nullptr, FALSE, FALSE, nullptr))) {}
AutoResetEvent::~AutoResetEvent() { CloseHandle(native_->handle); }

void AutoResetEvent::set() { SetEvent(native_->handle); }
void AutoResetEvent::wait() { WaitForSingleObject(native_->handle, INFINITE); }

}  // namespace zelmar
