#pragma once
#include <atomic>

#include "board/node_counter.h"

namespace zelmar {

// One stop flag per search thread. The clock, "stop" and a split point whose
// move failed high raise them; every node looks at its own thread's flag after
// each child and unwinds at once when it is set. Each flag has a cache line of
// its own: every node reads it, and a write to one thread's flag (at every split
// and every cutoff at a split point) must not take the line from the others.
struct alignas(64) StopFlag {
    std::atomic<bool> raised{false};
};
extern StopFlag stopFlags[kMaxThreads];

inline bool stopRequested(int threadIndex) { return stopFlags[threadIndex].raised.load(std::memory_order_relaxed); }
inline void setStopFlag(int threadIndex, bool raised) {
    stopFlags[threadIndex].raised.store(raised, std::memory_order_relaxed);
}
void raiseStopFlags();
void clearStopFlags();

}  // namespace zelmar
