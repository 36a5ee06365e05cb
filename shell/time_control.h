#pragma once
#include "board/types.h"
#include "core/search_limits.h"

namespace zelmar {

// What "go" asks of the clock.
void resetSearchLimits();                 // hard cap 2,000,000,000 ms, no depth limit, no clock values
void setMaximumDepth(int depth);          // "depth": also selects the no-clock mode
void setMoveTime(u32 milliseconds);       // "movetime": no-clock mode with a hard cap
void setNoClock();                        // "infinite"
void setClockFromGo(u32 timeLeft, u32 increment, u32 movesToGo);
int timeKind();

// Both sides' clocks from the periods and the game record (clock mode only).
void recomputeClocks();
// The clock of a side that has made `movesMade` moves using `used` ms in all.
SideClock sideClockFor(const TimePeriod* periods, i64 movesMade, i64 used);

// "ponderhit": the pondering time goes to the move in the game record, and a
// running ponder search becomes a timed search.
void ponderHit();

}  // namespace zelmar
