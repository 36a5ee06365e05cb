#pragma once
#include "board/relaxed.h"
#include "board/types.h"

namespace zelmar {

constexpr int kMaxThreads = 8;

// Nodes searched per thread; make and makeNull count one node each. Each counter
// has a cache line of its own so threads do not disturb each other.
struct alignas(64) NodeCounter {
    Relaxed<u64> nodes;
};
extern NodeCounter nodeCounters[kMaxThreads];

}  // namespace zelmar
