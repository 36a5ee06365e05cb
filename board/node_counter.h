#pragma once
#include "board/relaxed.h"
#include "board/types.h"

namespace zelmar {

constexpr int kMaxThreads = 8;

// Per search thread: the nodes it searched (make and makeNull count one node
// each) and the deepest ply its capture search reached. Each thread's counters
// have a cache line of their own so threads do not disturb each other.
struct alignas(64) NodeCounter {
    Relaxed<u64> nodes;
    Relaxed<i32> deepestPly;
};
extern NodeCounter nodeCounters[kMaxThreads];

}  // namespace zelmar
