#include "search/time_manager.h"

#include <algorithm>

#include "board/game_record.h"
#include "board/node_counter.h"
#include "board/root.h"
#include "board/score.h"
#include "core/option_flags.h"
#include "core/settings.h"
#include "search/move_ordering.h"
#include "search/parallel.h"
#include "search/report_state.h"
#include "search/root_moves.h"
#include "search/search_events.h"
#include "system/clock.h"

namespace zelmar {

SearchClock searchClock;

namespace {

constexpr i64 kNoClockTarget = 238000000;
constexpr i64 kNoClockMaximum = 1523000000;
constexpr i64 kReserve = 1500;                    // ms always kept back from the clock
constexpr i64 kGuiLagReserve = 6500;              // more for an interface that loses time without increment
constexpr i64 kMinimumUsable = 60;
constexpr u32 kSpeedRefresh = 250;                // ms between speed measurements
constexpr u32 kStatisticsInterval = 2000;
constexpr i64 kNearDeadline = 2000;
constexpr i64 kOnlyMoveTime = 250;
constexpr int kEasyMargin = 96;                   // best move this far ahead after iteration 1
constexpr int kMinimumShare = 16;
constexpr i64 kLongestNap = 10;                   // ms between looks at the input while held back

// Extension after a dropping score at the root, in sixteenths of the target, by
// (8 x best-move changes - drop) / 8: the more the score falls, the longer we think.
constexpr i16 kDropFactor[64] = {
    2,   5,   8,   11,  15,  20,  26,  32,  37,  42,  47,  52,  56,  60,  64,  68,
    72,  75,  78,  81,  84,  87,  90,  93,  96,  99,  101, 103, 105, 107, 108, 109,
    110, 111, 112, 113, 114, 115, 115, 116, 116, 117, 117, 118, 118, 119, 119, 120,
    120, 121, 121, 122, 122, 123, 123, 124, 124, 125, 125, 126, 126, 127, 127, 128};
// The first reason to stop a search is the one that counts: a later rule of the
// clock must not turn a "stop" from the interface into a stop of its own.
void stopSearch(StopReason reason) {
    if (engineState.stopReason == 0) stopRunningSearch(reason);
}

bool optionOn(u32 flag) { return (settings.searchFlags & flag) != 0; }

// Sets the deadline from the budget and the search mode, then looks at the clock.
void computeDeadline(bool start) {
    SearchClock& c = searchClock;
    if (engineState.searchMode == kSearchTimed) {
        if (rootState.iterationDepth > clockControl.maximumDepth) stopSearch(kStopMaximumDepth);
        c.deadline = std::min({c.target + c.extension - c.lag, c.maximum, static_cast<i64>(clockControl.hardCap)});
    } else if (engineState.searchMode == kSearchBenchmark) {
        c.deadline = clockControl.hardCap;
    } else {
        c.deadline = kNoTimeLimit;  // pondering has no time limit
    }
    periodicCheck(start);
}

i32 clampCountdown(u64 nodes) { return static_cast<i32>(std::min<u64>(nodes, 0x7FFFFFFF)); }

// Nodes the main thread searches in `ms` milliseconds at most, by the slower of
// the measured and the baseline speed (a speed measured over a millisecond or two
// can be far too high), and at least one millisecond's worth.
u64 nodesWithin(u64 speed, i64 ms) {
    const u64 paced = std::min<u64>(speed, engineState.baselineSpeed);
    return std::max<u64>(paced * static_cast<u64>(std::max<i64>(ms, 0)) / 1000, paced / 1000);
}

// Strength limitation: hold the search back until its node count is no longer
// ahead of the allowed rate, still listening to the interface while waiting.
void waitForSpeedLimit(u32 elapsed, u32 limit) {
    SearchClock& c = searchClock;
    // The root's first scores come before this search's time is known: holding
    // them back then could not be cut short by the deadline. Their nodes still
    // count against the limit once the clock runs.
    if (!c.budgetSet) return;
    const i64 wait = static_cast<i64>(nodeCounters[0].nodes * 1000 / limit) - c.lag - elapsed - 1;
    if (wait <= 0) return;  // not ahead: the countdown stays spent, so the next node checks again
    const i64 until = elapsed + wait;
    while (engineState.stopReason == 0 && elapsed < until) {
        if (searchEvents.inputWaiting()) searchEvents.readInput();
        // A slow rate makes long naps: none may run past the deadline, and none
        // is longer than a short slice, so "stop" is answered at once.
        const i64 nap = std::min<i64>(std::max<i64>(wait / 8, 1), kLongestNap);
        sleepMs(static_cast<u32>(std::clamp<i64>(c.deadline - elapsed, 1, nap)));
        elapsed = searchElapsed();
        if (elapsed >= c.deadline) stopSearch(kStopDeadline);
    }
    searchClock.pollCountdown = static_cast<i32>(limit / 8);
    if (elapsed >= reportState.lastStatistics + kStatisticsInterval) searchEvents.statistics();
}

// Easy move: a clearly best move that stayed best may be played in less time.
void applyEasyMove(int depth, int score, int share) {
    const RootState& r = rootState;
    if (!r.easyMove || r.failMark != 0 || r.iterationsSinceChange < depth - 1) return;
    if (score - searchClock.firstSecondBest <= kEasyMargin) return;
    const i64 t = searchClock.target;
    i64 extension = -t / 2;
    // An even recapture on the square the opponent just captured on is the most natural move.
    const Move best = static_cast<Move>(r.moves[0].pv[1] & ~kCheckBit);
    const GameRecordEntry& last = gameRecord.entries[gameRecord.current];
    const int victim = rootPosition().pieceType[moveTo(best)];
    if (gameRecord.current >= 2 && last.capturedType != NoPiece && victim != NoPiece &&
        moveTo(best) == moveTo(last.move) && kExchangeValue[victim] == kExchangeValue[last.capturedType])
        extension = -t / 2 - t / 4;
    // A best move that took most of the effort is the clear choice; more so in the endgame.
    if (share >= 68 + rootPosition().endgameWeight) extension -= t / 4;
    // A score well above the previous search's may be a tactic that deserves a closer look.
    if (score > gameRecord.progress.previousSearchScore + 64) extension /= 2;
    searchClock.extension = extension;
}

// The target stretched by how the score dropped in this iteration.
i64 dropExtension(int score) {
    const SearchClock& c = searchClock;
    int drop = score - c.lastScore;
    if (c.lastChange < 0) drop += c.lastChange;
    if (drop > -4) {
        // Holding its own: give back any extension, or any easy-move saving after a change of mind.
        return (c.extension > 0 || rootState.bestMoveChanges > 0) ? 0 : c.extension;
    }
    drop -= 32 * rootState.failMark;
    const int index = std::min((8 * rootState.bestMoveChanges - drop) >> 3, 63);
    return kDropFactor[index] * (c.target / 16);
}

}  // namespace

void startSearchClock() { searchClock.startTick = tickCount(); }

void beginSearchClock() {
    // Until this search's time is allocated, nothing the previous search left
    // (its deadline, its countdown) may stop or pace it.
    searchClock.budgetSet = false;
    searchClock.deadline = kNoTimeLimit;
    searchClock.pollCountdown = 0;
    startSearchClock();
}

u32 searchElapsed() { return elapsedSince(searchClock.startTick); }

u32 searchLag() { return searchClock.lag; }

u32 searchMaximum() { return static_cast<u32>(std::clamp<i64>(searchClock.maximum, 0, 0xFFFFFFFF)); }

void allocateTime() {
    SearchClock& c = searchClock;
    c.extension = 0;
    c.lag = 0;
    c.softLimit = kNoTimeLimit;
    c.lastSpeedRefresh = 0;
    c.iterationStartNodes = 0;
    searchClock.pollCountdown = 0;
    c.budgetSet = true;

    if (clockControl.kind == kTimeClock) {
        const SideClock& side = clockControl.sides[gameRecord.sideToMove];
        const i64 timeLeft = side.timeLeft, increment = side.increment;
        i64 movesToGo = side.movesToGo;
        i64 usable = timeLeft - timeLeft / 16 - kReserve;
        if (increment == 0 && optionOn(kOptionGuiTimeLag)) usable -= kGuiLagReserve;
        // A floor of usable time once the reserve is reached, but never more than
        // half of what the clock still holds.
        usable = std::max(usable, std::min(kMinimumUsable, std::max<i64>(timeLeft / 2, 1)));
        const i64 total = (movesToGo - 1) * (increment - increment / 16) + usable;
        movesToGo = std::min<i64>(movesToGo, kDefaultMovesToGo);
        i64 target = total / movesToGo;
        // The first searches after the book get up to 5/16 more.
        const int outOfBook = gameRecord.plyCount - gameRecord.progress.outOfBookPly;
        if (outOfBook >= 1 && outOfBook <= 5) target += ((6 - outOfBook) * target) / 16;
        // Pondering wins time back on the opponent's clock.
        if (optionOn(kOptionPonder)) target += target / 4;
        target = std::min(target, usable);
        c.target = target;
        c.softLimit = target * 6 / 10;
        c.maximum = std::min(std::max(total / 2, target), usable);
    } else {
        c.target = kNoClockTarget;
        c.maximum = kNoClockMaximum;
    }
    setPruneThreshold(static_cast<u32>(std::min<i64>(c.target, 0xFFFFFFFF)));
    computeDeadline(true);
}

void periodicCheck(bool start) {
    SearchClock& c = searchClock;
    const u32 elapsed = searchElapsed();
    if (elapsed >= c.deadline) {
        stopSearch(kStopDeadline);
        return;
    }
    if (searchClock.pollCountdown > 0 && !reportState.linesStarted) return;
    if (engineState.stopReason == 0 && searchEvents.inputWaiting()) {
        searchEvents.readInput();
        if (engineState.stopReason != 0) return;
    }

    const u32 limit = settings.speedLimit;
    const u64 sinceStart = static_cast<u64>(c.lag) + elapsed + 1;
    u64 speed;
    if (start) {
        speed = engineState.baselineSpeed;
        reportState.measuredSpeed = engineState.baselineSpeed;
        reportState.lastStatistics = elapsed;
    } else {
        speed = nodeCounters[0].nodes * 1000 / sinceStart;
        if (limit == 0) speed = std::max<u64>(speed, engineState.baselineSpeed / 8);
        if (elapsed >= c.lastSpeedRefresh + kSpeedRefresh) {
            c.lastSpeedRefresh = elapsed;
            reportState.measuredSpeed = static_cast<u32>(std::min<u64>(countNodes() * 1000 / sinceStart, 0xFFFFFFFF));
        }
    }

    if (limit != 0) {
        waitForSpeedLimit(elapsed, limit);
        return;
    }
    if (c.deadline - elapsed < kNearDeadline) {
        // Close to the deadline: stop a little early rather than overrun it.
        if (elapsed + (static_cast<i64>(c.lag) + elapsed) / 64 >= c.deadline) {
            stopSearch(kStopDeadline);
            return;
        }
        // The next check must not fall past the deadline, even if another program
        // halves our speed meanwhile: it comes at most halfway there.
        searchClock.pollCountdown = clampCountdown(std::min(speed / 32, nodesWithin(speed, (c.deadline - elapsed) / 2)));
        return;
    }
    // A short ponder search must take "ponderhit" or "stop" well inside its target,
    // which is all the time the move may take once the opponent has played it.
    const bool quickPonder = engineState.searchMode == kSearchPonder && c.target < 2000;
    searchClock.pollCountdown = clampCountdown(quickPonder ? std::min(speed / 32, nodesWithin(speed, c.target / 4)) : speed / 8);
    if (optionOn(kOptionVerboseUci) && elapsed >= reportState.lastStatistics + kStatisticsInterval)
        searchEvents.statistics();
}

// ---- Decisions during the search ----------------------------------------------

bool iterationGate() {
    SearchClock& c = searchClock;
    RootState& r = rootState;
    const u64 nodes = countNodes();
    int share = static_cast<int>(static_cast<u64>(r.moves[0].nodes) * 100 / (nodes - c.iterationStartNodes + 1));

    const int depth = ++r.iterationDepth;
    if (depth > clockControl.maximumDepth) {
        --r.iterationDepth;
        stopSearch(kStopMaximumDepth);
        return false;
    }
    const int score = r.moves[0].score;
    if (depth == 1) {
        c.lastScore = score;
        c.lastChange = 0;
        r.bestMoveChanges = 0;
        c.iterationStartNodes = nodes;
        return true;
    }
    if (depth == 2) c.firstSecondBest = r.count > 1 ? r.moves[1].score : -kInfinity;
    applyEasyMove(depth, score, share);

    const i64 spent = static_cast<i64>(searchElapsed()) + c.lag;
    share = std::max(share, kMinimumShare);
    c.averageShare = (c.averageShare + share) / 2;
    c.lastChange = score - c.lastScore;
    c.lastScore = score;

    bool refuse = engineState.stopReason != 0;
    if (!refuse && engineState.searchMode == kSearchTimed) {
        const i64 budget = c.target + c.extension;
        refuse = spent > budget;
        // Past 60% of the target a quiet search stops when the next iteration
        // would probably not finish in time.
        if (!refuse && spent > c.softLimit && r.bestMoveChanges == 0 && r.failMark == 0)
            refuse = c.averageShare * 2 * spent / 100 + spent > budget;
    }
    if (refuse) {
        --r.iterationDepth;
        stopSearch(kStopIterationGate);
        return false;
    }
    computeDeadline(false);
    r.bestMoveChanges = 0;
    c.iterationStartNodes = nodes;
    return true;
}

void rootEvent(int) {
    SearchClock& c = searchClock;
    const RootState& r = rootState;
    const int score = r.moves[0].score;
    // Being mated: use all the time there is to find a defence.
    if (score <= -kMateBound && !(r.resultFlags & kRootBeingMated)) c.extension = c.maximum;
    if (r.searchState <= kStateFailLow)
        c.extension = 8 * c.target;
    else if (r.searchState >= kStateFailHigh)
        c.extension = c.target;
    else if (r.searchState != kStateIterationStart)
        c.extension = dropExtension(score);
    computeDeadline(false);
    searchEvents.bestLines(r.searchState);
}

void onlyMoveCheck() {
    const RootState& r = rootState;
    if (engineState.searchMode != kSearchTimed || clockControl.kind == kTimeNoClock) return;
    for (int i = 1; i < r.count; ++i)
        if (r.moves[i].score > -kMateBound) return;
    if (r.iterationDepth >= 3 && static_cast<i64>(searchElapsed()) + searchClock.lag > kOnlyMoveTime)
        stopSearch(kStopOnlyMove);
}

void continueAsTimedSearch(u32 pondered) {
    if (engineState.searchMode != kSearchPonder) return;
    engineState.searchMode = kSearchTimed;
    searchClock.lag = pondered;
    onlyMoveCheck();
    startSearchClock();
    rootEvent(0);
}

}  // namespace zelmar
