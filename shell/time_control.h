#pragma once
#include "board/types.h"

namespace zelmar {

// Time modes and kinds.
constexpr int kTimeNoClock = 3;   // "depth", "movetime", "infinite", and after start-up
constexpr int kTimeClock = 4;     // "wtime"/"btime" given

// StopReason values of the clock and the search driver.
constexpr u8 kStopBook = 5;
constexpr u8 kStopNoMove = 6;
constexpr u8 kStopContinued = 7;
constexpr u8 kStopAllDecided = 4;
constexpr u8 kStopMateFound = 9;
constexpr u8 kStopOnlyMove = 10;
constexpr u8 kStopMaximumDepth = 11;
constexpr u8 kStopDeadline = 13;
constexpr u8 kStopIterationGate = 14;

// What the "go" command asks of the clock.
void resetSearchLimits();                 // hard cap 2,000,000,000 ms, no depth limit, no clock values
void setMaximumDepth(int depth);          // "depth": also selects the no-clock mode
void setMoveTime(u32 milliseconds);       // "movetime": no-clock mode with a hard cap
void setNoClock();                        // "infinite"
void setClockFromGo(u32 timeLeft, u32 increment, u32 movesToGo);
int timeKind();
// A new game: the time-control periods are no longer in use.
void resetTimeControlPeriods();

// Search start: target, soft limit, maximum, prune threshold, deadline.
void allocateTime();
// Before every iteration: raises the root's iteration depth and answers whether
// the iteration may run (false: stopped, with the reason set).
bool iterationGate();
// The first root move has been searched, or another root move became best (index > 0).
void rootEvent(int index);
// A single sensible move in a timed search: stop once depth 3 ran for 250 ms.
void onlyMoveCheck();
// The search's periodic look at the clock and the input; `start` only from the allocation.
void periodicCheck(bool start);
// "ponderhit": the ponder search becomes a timed search.
void ponderHit();

// Nodes the main thread may search before the next periodic check.
extern i32 pollCountdown;
// Milliseconds since the search (or the timed part after "ponderhit") started.
u32 searchElapsed();
// Time spent pondering before "ponderhit" (0 otherwise).
u32 searchLag();
// The search's hard time limit in ms (read by the Swindle rule: more than 30 ms).
u32 searchMaximum();
// Out-of-book ply: -1 after a position set-up until the first search.
extern i32 outOfBookPly;
extern u32 firstSearchKeyLow, firstSearchKeyHigh;

}  // namespace zelmar
