#pragma once
#include <atomic>

#include "board/node_counter.h"

namespace zelmar {

// One stop flag per search thread. The clock, "stop" and a split point whose
// move failed high raise them; every node looks at its own thread's flag after
// each child and unwinds at once when it is set.
extern std::atomic<bool> stopFlags[kMaxThreads];

inline bool stopRequested(int threadIndex) { return stopFlags[threadIndex].load(std::memory_order_relaxed); }
void raiseStopFlags();
void clearStopFlags();

}  // namespace zelmar
