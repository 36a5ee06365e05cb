#pragma once
#include "board/types.h"
#include "core/engine_state.h"
#include "core/search_limits.h"

namespace zelmar {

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

// The running search's time budget and what the clock learnt about it.
struct SearchClock {
    u32 startTick;             // restarted at "ponderhit"
    i64 target;
    i64 softLimit;             // no new iteration past it unless the last one looks cheap
    i64 maximum;               // upper bound for target plus extension
    i64 extension;             // ms added to (or taken from) the target by the root's progress
    u32 lag;                   // pondering time before "ponderhit"
    i64 deadline;              // elapsed ms at which the search is stopped
    u32 lastSpeedRefresh;      // elapsed ms of the last speed measurement
    i32 lastScore;             // score after the previous iteration
    i32 lastChange;            // and how much it moved from the one before
    i32 averageShare = 16;     // running % of an iteration's nodes spent on its best move; kept across searches
    i32 firstSecondBest;       // second-best score of iteration 1 (easy-move test)
    u64 iterationStartNodes;   // all threads' nodes when the current iteration began
    bool budgetSet;            // this search's time has been allocated
    i32 pollCountdown;         // nodes the main thread may search before the next periodic check
};
extern SearchClock searchClock;


// Search start: the elapsed time counts from here.
void startSearchClock();
// A new search: the clock starts and the time is not allocated yet.
void beginSearchClock();
// Search start: target, soft limit, maximum, prune threshold, deadline.
void allocateTime();
// Before every iteration: raises the root's iteration depth and answers whether
// the iteration may run (false: stopped, with the reason set). A "true" answer
// marks the start of the iteration for the node share of its best move.
bool iterationGate();
// The first root move has been searched, or another root move became best; the
// caller has already moved it to `index` and counted the best-move change. The
// deadline follows the new state, and the best lines are reported.
void rootEvent(int index);
// A single sensible move in a timed search: stop once depth 3 ran for 250 ms.
void onlyMoveCheck();
// The search's periodic look at the clock and the input; `start` only from the allocation.
void periodicCheck(bool start);
// "ponderhit" after `pondered` ms: the ponder search goes on as a timed search
// whose budget counts the pondering as used.
void continueAsTimedSearch(u32 pondered);

// Milliseconds since the search (or the timed part after "ponderhit") started.
u32 searchElapsed();
// Time spent pondering before "ponderhit" (0 otherwise).
u32 searchLag();
// The search's hard time limit in ms (read by the Swindle rule: more than 30 ms).
u32 searchMaximum();

}  // namespace zelmar
