/*
 * Turns the limits of "go" into the clock control and works out each side's clock from time
 * periods. setClockFromGo puts the game so far into period 0 and the interface's clock into period
 * 1. recomputeClocks then has sideClockFor walk those periods for each side, using the moves
 * counted in the game record. ponderHit adds the pondering time to the current game-record entry
 * before the search becomes timed.
 */
#include "shell/time_control.h"

#include <algorithm>

#include "board/game_record.h"
#include "search/time_manager.h"

namespace zelmar {

namespace {

// Entries 2.. up to the last move played hold the game's moves.
int movesMadeBy(int side) {
    int count = 0;
    for (int i = 2; i <= gameRecord.current; ++i) count += gameRecord.entries[i].mover == side;
    return count;
}

// Searching backwards makes the side's latest entry win; nullptr when that side has no entry yet.
GameRecordEntry* lastEntryOf(int side) {
    for (int i = gameRecord.current; i >= 2; --i)
        if (gameRecord.entries[i].mover == side) return &gameRecord.entries[i];
    return nullptr;
}

void recordPonderTime(u32 pondered) {
    const int current = gameRecord.current;
    if (current < 2) return;
    // The clock field holds a running total: the entry two earlier gives the total before this
    // move. For example, 30000 there plus 4000 pondered stores 34000; before entry 4 the total
    // starts from 0.
    const u32 before = current >= 4 ? gameRecord.entries[current - 2].clock : 0;
    gameRecord.entries[current].clock = before + pondered;
}

}  // namespace

void resetSearchLimits() {
    clockControl.hardCap = kNoTimeLimit;
    clockControl.maximumDepth = kMaxIterationDepth;
}

void setMaximumDepth(int depth) {
    // A depth of 0 or less becomes 1, and one above the limit becomes kMaxIterationDepth.
    clockControl.maximumDepth = std::clamp(depth, 1, kMaxIterationDepth);
    setNoClock();
}

void setMoveTime(u32 milliseconds) {
    clockControl.hardCap = milliseconds;
    setNoClock();
}

void setNoClock() {
    clockControl.kind = kTimeNoClock;
    recomputeClocks();
}

void setClockFromGo(u32 timeLeft, u32 increment, u32 movesToGo) {
    ClockControl& cc = clockControl;
    const int side = gameRecord.sideToMove;
    // Period 0 covers the moves already played with the time already used.
    GameRecordEntry* last[2] = {lastEntryOf(White), lastEntryOf(Black)};
    u32 used = 0;
    for (const GameRecordEntry* entry : last)
        if (entry) used = std::max(used, entry->clock);
    for (GameRecordEntry* entry : last)
        if (entry) entry->clock = used;
    cc.cumulative[White] = cc.cumulative[Black] = used;
    // Period 0 counts the moves of the side to move, applies once and has no increment, so a side
    // that has made those moves has it wholly subtracted.
    cc.periods[0] = {used, 0, static_cast<u16>(std::min(movesMadeBy(side), 0xFFFF)), 1};
    // Period 1: the interface's clock, repeating every "movestogo" moves or to the end.
    const u16 moves = static_cast<u16>(std::min<u32>(movesToGo, 0xFFFF));
    if (moves != 0)
        cc.periods[1] = {timeLeft, increment, moves, kPeriodRepeating};
    else
        cc.periods[1] = {timeLeft, increment, kDefaultMovesToGo, kPeriodRestOfGame};
    cc.periods[2] = {0, 0, 0, kPeriodUnused};
    cc.kind = kTimeClock;
    recomputeClocks();
}

int timeKind() { return clockControl.kind; }

SideClock sideClockFor(const TimePeriod* periods, i64 movesMade, i64 used) {
    i64 m = movesMade, u = used;
    for (int index = 0; index < kTimePeriods; ++index) {
        const TimePeriod& p = periods[index];
        if (p.kind == kPeriodUnused) continue;
        // A period of positive kind applies kind times, and m at or beyond kind × moves means it
        // is used up. Example: kind 1, 20 moves, base 60000, no increment, m 25 and u 70000 leave
        // m 5 and u 10000 for the next period.
        if (p.kind > 0 && m >= static_cast<i64>(p.kind) * p.moves) {
            // This period lies behind the side: take its moves and its time off.
            m -= static_cast<i64>(p.kind) * p.moves;
            u -= p.kind * (p.base + static_cast<i64>(p.increment) * p.moves);
            continue;
        }
        if (p.kind == kPeriodRestOfGame) {
            // Example: base 300000, increment 2000, m 3 and u 20000 give 286000 ms left.
            const i64 left = p.base + static_cast<i64>(p.increment) * m - u;
            return {kDefaultMovesToGo, left, kDefaultMovesToGo, left, p.increment};
        }
        // A repeating period, or inside a period that applies n times.
        const i64 q = m / p.moves, r = m % p.moves;
        SideClock clock;
        clock.movesToGo = static_cast<i32>(p.moves - r);
        // Each started repetition adds the base, and each move made adds the increment. Example:
        // base 60000, increment 1000, 40 moves, m 10 and u 15000 give q 0, 30 moves to go and
        // 55000 ms.
        clock.timeLeft = (q + 1) * p.base + static_cast<i64>(p.increment) * m - u;
        clock.increment = p.increment;
        clock.movesToGoAfterNext = clock.movesToGo;
        clock.timeLeftAfterNext = clock.timeLeft;
        if (index + 1 < kTimePeriods && m >= (p.kind - 1) * static_cast<i64>(p.moves)) {
            // The next control ends this period: the one after lies in the next period.
            clock.movesToGoAfterNext += periods[index + 1].moves;
            clock.timeLeftAfterNext += periods[index + 1].base;
        }
        return clock;
    }
    return {};
}

void recomputeClocks() {
    ClockControl& cc = clockControl;
    if (cc.kind != kTimeClock) return;
    for (int side = White; side <= Black; ++side)
        cc.sides[side] = sideClockFor(cc.periods, movesMadeBy(side), cc.cumulative[side]);
}

void ponderHit() {
    // The elapsed time is read once, so the game record and the timed search get the same value.
    const u32 pondered = searchElapsed();
    recordPonderTime(pondered);
    continueAsTimedSearch(pondered);
}

}  // namespace zelmar
