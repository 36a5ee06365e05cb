#pragma once
#include "board/relaxed.h"
#include "board/types.h"

namespace zelmar {

constexpr int kMaxThreads = 8;

// Per search thread: the nodes it searched (make and makeNull count one node
// each), the deepest ply its capture search reached and its endgame-table probes
// that found a value. Each thread's counters have a cache line of their own so
// threads do not disturb each other.
struct alignas(64) NodeCounter {
    Relaxed<u64> nodes;
    Relaxed<i32> deepestPly;
    Relaxed<u32> tablebaseHits;
};
extern NodeCounter nodeCounters[kMaxThreads];

}  // namespace zelmar
