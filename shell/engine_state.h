#pragma once
#include <string>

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

constexpr i32 kProtocolUci = 2;      // protocol state once "uci" has been answered

constexpr i32 kInputStartup = 0;     // input mode while starting: input is not looked at
constexpr i32 kInputConsole = 1;     // standard input is a terminal
constexpr i32 kInputPipe = 2;        // standard input is a pipe or a file

// The shell's process-wide state.
struct EngineState {
    i32 protocolState = 0;
    i32 inputMode = kInputStartup;
    u16 quitFlag = 0;
    SearchMode searchMode = 0;
    StopReason stopReason = 0;
    u32 randomState = 0;
    u32 baselineSpeed = 100000;     // nodes per second assumed until measured
    i32 coreThreadsMaximum = 1;     // processors, at most kMaxThreads
    Relaxed<i32> threadsInUse{1};   // read by the spinning workers
    std::string dataFolder;
    std::string engineFolder;
    std::string engineFileName;
    u64 nodeTotals[2] = {0, 0};     // nodes searched for each side in this game
    i32 engineColour = White;       // the side the engine plays (the side to move at "go")
};

extern EngineState engineState;

inline bool searchRunning() { return engineState.searchMode >= kSearchTimed; }

// Tells the running search, if there is one, to stop for `reason`.
void stopRunningSearch(StopReason reason);

// Advances the pseudo-random generator and returns its new state; callers use
// the low bits.
u32 nextRandom();

}  // namespace zelmar
