#pragma once
#include "board/types.h"

namespace zelmar {

// A time limit that is effectively none, in ms.
constexpr u32 kNoTimeLimit = 2000000000;

// Time modes and kinds.
constexpr int kTimeNoClock = 3;   // "depth", "movetime", "infinite", and after start-up
constexpr int kTimeClock = 4;     // "wtime"/"btime" given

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

// What "go" asked of the clock: written by the protocol, read by the search's
// time manager. The start-up speed measurement saves and restores it whole.
struct ClockControl {
    TimePeriod periods[kTimePeriods] = {{0, 0, 0, kPeriodUnused}, {0, 0, 0, kPeriodUnused},
                                        {0, 0, 0, kPeriodUnused}, {0, 0, 0, kPeriodUnused}};
    SideClock sides[2] = {};
    i64 cumulative[2] = {0, 0};       // each side's thinking time in the moves already played
    int kind = kTimeNoClock;
    u32 hardCap = kNoTimeLimit;       // ms; "movetime" lowers it
    int maximumDepth = kMaxIterationDepth;
};
extern ClockControl clockControl;

// A new game: the time-control periods are no longer in use.
void resetTimeControlPeriods();

// Moves to the next time control assumed when "go" names none.
constexpr int kDefaultMovesToGo = 30;

}  // namespace zelmar
