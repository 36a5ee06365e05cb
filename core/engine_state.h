#pragma once
#include "board/node_counter.h"
#include "board/relaxed.h"
#include "board/types.h"

namespace zelmar {

// What kind of search runs: 0..3 idle (recording how the last search ended),
// 4 timed search, 6 ponder search, 7 the benchmark search at start-up.
using SearchMode = i32;
constexpr SearchMode kSearchTimed = 4;
constexpr SearchMode kSearchPonder = 6;
constexpr SearchMode kSearchBenchmark = 7;

// 0 while a search may go on; otherwise why it was told to stop.
using StopReason = u8;
constexpr StopReason kStopByCommand = 64;

// The engine's state as the search sees it: which search runs, why it stops, how
// fast this machine is and how many threads play.
struct EngineState {
    SearchMode searchMode = 0;
    StopReason stopReason = 0;
    u32 baselineSpeed = 100000;     // nodes per second assumed until measured
    i32 coreThreadsMaximum = 1;     // processors, at most kMaxThreads
    Relaxed<i32> threadsInUse{1};   // read by the spinning workers
    u64 nodeTotals[2] = {0, 0};     // nodes searched for each side in this game
    i32 engineColour = White;       // the side the engine plays (the side to move at "go")
};

extern EngineState engineState;

inline bool searchRunning() { return engineState.searchMode >= kSearchTimed; }

}  // namespace zelmar
