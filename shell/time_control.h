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

// Deepest iteration any search runs.
constexpr int kMaxIterationDepth = 62;

// One period of a time control: `base` ms for `moves` moves plus `increment` per move.
// kind: 0 the rest of the game, -1 repeats after every `moves` moves, -2 not in use,
// n > 0 applies n times.
constexpr i16 kPeriodRestOfGame = 0;
constexpr i16 kPeriodRepeating = -1;
constexpr i16 kPeriodUnused = -2;
constexpr int kTimePeriods = 4;

struct TimePeriod {
    u32 base;
    u32 increment;
    u16 moves;
    i16 kind;
};

// One side's view of the time control: moves and ms until its next control, the
// same to the control after that, and the increment of the period in force.
struct SideClock {
    i32 movesToGo;
    i64 timeLeft;
    i32 movesToGoAfterNext;
    i64 timeLeftAfterNext;
    u32 increment;
};

// What "go" asked of the clock. The start-up speed measurement saves and restores it whole.
struct ClockControl {
    TimePeriod periods[kTimePeriods] = {{0, 0, 0, kPeriodUnused}, {0, 0, 0, kPeriodUnused},
                                        {0, 0, 0, kPeriodUnused}, {0, 0, 0, kPeriodUnused}};
    SideClock sides[2] = {};
    i64 cumulative[2] = {0, 0};       // each side's thinking time in the moves already played
    int kind = kTimeNoClock;
    u32 hardCap = 2000000000;         // ms; "movetime" lowers it
    int maximumDepth = kMaxIterationDepth;
};
extern ClockControl clockControl;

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
};
extern SearchClock searchClock;

// What "go" asks of the clock.
void resetSearchLimits();                 // hard cap 2,000,000,000 ms, no depth limit, no clock values
void setMaximumDepth(int depth);          // "depth": also selects the no-clock mode
void setMoveTime(u32 milliseconds);       // "movetime": no-clock mode with a hard cap
void setNoClock();                        // "infinite"
void setClockFromGo(u32 timeLeft, u32 increment, u32 movesToGo);
int timeKind();
// A new game: the time-control periods are no longer in use.
void resetTimeControlPeriods();

// Both sides' clocks from the periods and the game record (clock mode only).
void recomputeClocks();
// The clock of a side that has made `movesMade` moves using `used` ms in all.
SideClock sideClockFor(const TimePeriod* periods, i64 movesMade, i64 used);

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

}  // namespace zelmar
