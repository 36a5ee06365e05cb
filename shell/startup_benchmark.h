#pragma once
#include "board/types.h"

namespace zelmar {

// How long the start-up search measures the machine's speed, in ms.
constexpr u32 kBenchmarkMs = 2000;

// Measures how many nodes per second this machine searches: a silent one-thread
// search of the start position with default settings, stopped after `capMs`.
// The clock control and the settings come back as they were; the measured speed
// becomes the baseline speed, all processors are put to use, the "UCI_Elo"
// range follows from the speed, and a new game starts on an empty table.
void runStartupBenchmark(u32 capMs = kBenchmarkMs);

// The "UCI_Elo" range for a machine that searches `nodesPerSecond` on one thread
// and may use `threads` threads: the weakest setting, the default, and the
// strength of the full machine.
void setEloRange(u32 nodesPerSecond, int threads);

}  // namespace zelmar
