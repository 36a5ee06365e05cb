#pragma once
#include <atomic>

namespace zelmar {

// A value the search threads share without a lock: every access is a relaxed
// atomic load or store, so a concurrent update may be lost (the search accepts
// that for statistics and counters) but a value is never torn.
template <typename T>
class Relaxed {
public:
    constexpr Relaxed() = default;
    constexpr Relaxed(T value) : value_(value) {}
    Relaxed(const Relaxed& other) : value_(static_cast<T>(other)) {}
    operator T() const { return value_.load(std::memory_order_relaxed); }
    Relaxed& operator=(T value) {
        value_.store(value, std::memory_order_relaxed);
        return *this;
    }
    Relaxed& operator=(const Relaxed& other) { return *this = static_cast<T>(other); }
    Relaxed& operator+=(T amount) { return *this = static_cast<T>(*this + amount); }
    Relaxed& operator++() { return *this += 1; }

private:
    std::atomic<T> value_{};
};

}  // namespace zelmar
