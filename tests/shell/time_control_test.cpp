/*
 * Tests the time manager: how a clock from "go" becomes a target, soft limit, maximum and
 * deadline, and how the search later stretches, shortens or ends that budget. The fixture saves
 * every global the clock code touches and sets a known baseline: one thread, 100000 nodes per
 * second, two root moves whose lines start a2-a3, and ply 1 with White to move. TearDown restores
 * all of it. The allocate helper calls resetSearchLimits, setClockFromGo, startSearchClock and
 * allocateTime in that order. The later checks (iterationGate, rootEvent, periodicCheck,
 * ponderHit) then work from the searchClock that allocate filled, while setElapsed fakes elapsed
 * time by moving the start tick back.
 */
#include "search/time_manager.h"
#include "shell/time_control.h"

#include <gtest/gtest.h>

#include <string_view>

#include "board/game_record.h"
#include "board/node_counter.h"
#include "board/root.h"
#include "core/option_flags.h"
#include "core/search_state.h"
#include "core/settings.h"
#include "search/move_ordering.h"
#include "search/root_moves.h"
#include "search/stop_flags.h"
#include "shell/engine_state.h"
#include "shell/search_reports.h"
#include "system/clock.h"
#include "tests/support/chess_text.h"
#include "tests/support/scoped_settings.h"

namespace zelmar {
namespace {

using testing::sq;

// Every piece of global state the clock reads or writes, put back after each test.
class TimeControl : public ::testing::Test {
protected:
    // Copies are taken before any field below is overwritten; only single fields of the root
    // position are saved, not the whole position.
    void SetUp() override {
        savedEngine = engineState;
        savedClock = clockControl;
        savedSearchClock = searchClock;
        savedRoot = rootState;
        savedRecord = gameRecord;
        savedReports = reportState;
        // Only counter 0 is touched, since one thread is in use.
        savedNodes = nodeCounters[0].nodes;
        savedPrune = searchState.pruneThreshold;
        savedOutOfBook = gameRecord.progress.outOfBookPly;
        savedPrevious = gameRecord.progress.previousSearchScore;
        savedEndgameWeight = rootPosition().endgameWeight;
        savedD5 = rootPosition().pieceType[sq("d5")];

        shellState.inputMode = kInputStartup;
        engineState.threadsInUse = 1;
        // At 100000 nodes per second the countdowns come out round: an eighth of a second is 12500
        // nodes.
        engineState.baselineSpeed = 100000;
        engineState.stopReason = 0;
        settings.speedLimit = 0;
        reportState.linesStarted = false;
        nodeCounters[0].nodes = 0;
        searchClock.averageShare = 16;
        rootState.iterationDepth = 0;
        // Two root moves, each pointing at its own row of lines; slot 1 of each row holds a2-a3
        // and slot 2 ends the line with 0.
        rootState.count = 2;
        rootState.resultFlags = 0;
        rootState.failMark = 0;
        rootState.bestMoveChanges = 0;
        rootState.easyMove = false;
        for (int i = 0; i < 2; ++i) {
            rootState.moves[i] = RootMove{lines[i], 0, 0, 0, 0};
            lines[i][1] = makeMove(sq("a2"), sq("a3"), KindQuiet);
            lines[i][2] = 0;
        }
        startOfGame();
    }

    void TearDown() override {
        engineState = savedEngine;
        clockControl = savedClock;
        searchClock = savedSearchClock;
        rootState = savedRoot;
        gameRecord = savedRecord;
        reportState = savedReports;
        nodeCounters[0].nodes = savedNodes;
        searchState.pruneThreshold = savedPrune;
        gameRecord.progress.outOfBookPly = savedOutOfBook;
        gameRecord.progress.previousSearchScore = savedPrevious;
        rootPosition().endgameWeight = savedEndgameWeight;
        rootPosition().pieceType[sq("d5")] = savedD5;
        clearStopFlags();
    }

    // Ply 1 with White to move: the start of a game as far as the record is concerned.
    static void startOfGame() {
        gameRecord.current = 1;
        gameRecord.plyCount = 1;
        gameRecord.sideToMove = White;
    }

    // A timed search from the start of a game, `bookDistance` plies past the book.
    static void allocate(u32 time, u32 increment, u32 movesToGo, int bookDistance, u32 flags = 0,
                         SearchMode mode = kSearchTimed) {
        settings.searchFlags = flags;
        // With plyCount 1, a distance of 2 puts outOfBookPly at -1 and a distance of 0 puts it at
        // the current ply.
        gameRecord.progress.outOfBookPly = gameRecord.plyCount - bookDistance;
        // Limits are reset before the new clock is read, and the clock is started before the time
        // is allocated from it.
        resetSearchLimits();
        setClockFromGo(time, increment, movesToGo);
        engineState.searchMode = mode;
        startSearchClock();
        allocateTime();
    }

    // Pretends the search started `ms` milliseconds ago.
    static void setElapsed(u32 ms) { searchClock.startTick = tickCount() - ms; }

    // Storage for the two root moves' lines; the RootMove entries point at these rows.
    Move lines[2][kRootLineSize] = {};

private:
    EngineState savedEngine;
    testing::ScopedSettings keptSettings;
    ClockControl savedClock;
    SearchClock savedSearchClock;
    RootState savedRoot;
    GameRecord savedRecord;
    ReportState savedReports;
    u64 savedNodes;
    i32 savedPrune, savedOutOfBook, savedPrevious, savedEndgameWeight;
    u8 savedD5;
};

TEST_F(TimeControl, AllocatesTargetSoftLimitAndMaximumFromTheClock) {
    struct Case {
        const char* what;
        u32 time, increment, movesToGo;
        int bookDistance;
        u32 flags;
        i64 target, softLimit, maximum;
    };
    // In every row the soft limit is three fifths of the target rounded down (2281 gives 1368),
    // and the deadline equals the target. Pondering raises the target by a quarter (2281 to 2851)
    // but not the maximum. A book distance of 0 or 6 gives 1825; nearer the book the target grows
    // by a sixteenth of that per ply: 1939 at five plies, 2281 at two, 2395 at one.
    const Case cases[] = {
        {"first search after the book", 60000, 0, 0, 2, 0, 2281, 1368, 27375},
        {"pondering", 60000, 0, 0, 2, kOptionPonder, 2851, 1710, 27375},
        {"GUI Time Lag holds 6500 ms back", 60000, 0, 0, 2, kOptionGuiTimeLag, 2010, 1206, 24125},
        {"GUI Time Lag ignored with increment", 60000, 1000, 0, 10, kOptionGuiTimeLag, 2731, 1638, 40976},
        {"usable time floor and both caps", 1000, 0, 1, 2, 0, 60, 36, 60},
        // Past the reserve with a small increment the floor is all the engine
        // spends: never more than half of what is left on the clock.
        {"floor of 60 ms at 120 ms left", 120, 0, 1, 2, 0, 60, 36, 60},
        {"floor of half the clock below 120 ms", 100, 0, 1, 2, 0, 50, 30, 50},
        {"floor of 1 ms on an empty clock", 1, 0, 1, 2, 0, 1, 0, 1},
        {"reserve used up, small increment", 1000, 20, 0, 10, 0, 20, 12, 60},
        {"clock nearly empty, small increment", 60, 20, 0, 10, 0, 19, 11, 30},
        {"movestogo", 60000, 0, 10, 10, 0, 5475, 3285, 27375},
        {"increment", 60000, 2000, 0, 10, 0, 3637, 2182, 54562},
        {"movestogo above 30", 60000, 1000, 40, 10, 0, 3044, 1826, 45666},
        {"one ply past the book", 60000, 0, 0, 1, 0, 2395, 1437, 27375},
        {"five plies past the book", 60000, 0, 0, 5, 0, 1939, 1163, 27375},
        {"six plies past the book", 60000, 0, 0, 6, 0, 1825, 1095, 27375},
        {"still in the book", 60000, 0, 0, 0, 0, 1825, 1095, 27375},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        allocate(c.time, c.increment, c.movesToGo, c.bookDistance, c.flags);
        EXPECT_EQ(searchClock.target, c.target);
        EXPECT_EQ(searchClock.softLimit, c.softLimit);
        EXPECT_EQ(searchClock.maximum, c.maximum);
        EXPECT_EQ(searchClock.deadline, c.target);
        // Allocation alone sets no stop reason in any row, even with 1 ms on the clock.
        EXPECT_EQ(engineState.stopReason, 0);
    }
}

TEST_F(TimeControl, WithoutAClockOnlyTheHardCapLimitsTheSearch) {
    resetSearchLimits();
    setMoveTime(1000);
    engineState.searchMode = kSearchTimed;
    startSearchClock();
    allocateTime();
    EXPECT_EQ(timeKind(), kTimeNoClock);
    // With movetime alone, the target and maximum are huge and only the deadline carries the 1000
    // ms cap.
    EXPECT_EQ(searchClock.target, 238000000);
    EXPECT_EQ(searchMaximum(), 1523000000u);
    EXPECT_EQ(searchClock.softLimit, 2000000000);
    EXPECT_EQ(searchClock.deadline, 1000);

    // A clock given with "movetime" is used, and the cap stays in force.
    allocate(600000, 0, 0, 10);
    EXPECT_EQ(timeKind(), kTimeClock);
    resetSearchLimits();
    setMoveTime(1000);
    setClockFromGo(600000, 0, 0);
    allocateTime();
    EXPECT_EQ(searchClock.deadline, 1000);
}

TEST_F(TimeControl, SideClocksWalkThePeriods) {
    constexpr TimePeriod kUnused = {0, 0, 0, kPeriodUnused};
    struct Case {
        const char* what;
        TimePeriod periods[kTimePeriods];
        i64 movesMade, used;
        SideClock expected;
    };
    // First row: 40 moves in 7200000 ms, with 30 made and 5000000 used, leaves 10 moves and
    // 2200000 ms; adding the repeating 20 moves in 3600000 gives 30 and 5800000 after the next
    // control. Each move made adds its increment back: the repeating row has 2 × 600000 − 700000 +
    // 50 × 5000 = 750000 left for 80 − 50 = 30 moves.
    const Case cases[] = {
        {"inside a first control that leads into a repeating one",
         {{7200000, 0, 40, 1}, {3600000, 0, 20, kPeriodRepeating}, kUnused, kUnused},
         30, 5000000, {10, 2200000, 30, 5800000, 0}},
        {"past the first control, time saved there carries over",
         {{7200000, 0, 40, 1}, {3600000, 0, 20, kPeriodRepeating}, kUnused, kUnused},
         45, 7000000, {15, 3800000, 15, 3800000, 0}},
        {"second of two blocks: the next control opens the next period",
         {{7200000, 0, 40, 2}, {3600000, 0, 20, kPeriodRepeating}, kUnused, kUnused},
         50, 9000000, {30, 5400000, 50, 9000000, 0}},
        {"first of two blocks",
         {{7200000, 0, 40, 2}, {3600000, 0, 20, kPeriodRepeating}, kUnused, kUnused},
         20, 3000000, {20, 4200000, 20, 4200000, 0}},
        {"repeating control with increment",
         {kUnused, {600000, 5000, 40, kPeriodRepeating}, kUnused, kUnused},
         50, 700000, {30, 750000, 30, 750000, 5000}},
        {"sudden death with increment",
         {{300000, 2000, 30, kPeriodRestOfGame}, kUnused, kUnused, kUnused},
         10, 100000, {30, 220000, 30, 220000, 2000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SideClock clock = sideClockFor(c.periods, c.movesMade, c.used);
        EXPECT_EQ(clock.movesToGo, c.expected.movesToGo);
        EXPECT_EQ(clock.timeLeft, c.expected.timeLeft);
        EXPECT_EQ(clock.movesToGoAfterNext, c.expected.movesToGoAfterNext);
        EXPECT_EQ(clock.timeLeftAfterNext, c.expected.timeLeftAfterNext);
        EXPECT_EQ(clock.increment, c.expected.increment);
    }
}

// Plies 2.. of a game with each move's mover and cumulative clock.
void playMoves(std::initializer_list<u32> clocks, int firstMover = White) {
    int ply = 1, mover = firstMover;
    for (u32 clock : clocks) {
        GameRecordEntry& entry = gameRecord.entries[++ply];
        entry = GameRecordEntry{};
        entry.mover = static_cast<u8>(mover);
        entry.clock = clock;
        mover ^= 1;
    }
    gameRecord.current = gameRecord.plyCount = ply;
    gameRecord.sideToMove = mover;
}

TEST_F(TimeControl, TheInterfacesClockIsWhatTheSideToMoveSees) {
    // Three moves each: White used 5000 ms, Black 7000 ms.
    playMoves({1000, 2000, 3000, 4500, 5000, 7000});
    setClockFromGo(40000, 500, 0);
    EXPECT_EQ(gameRecord.entries[6].clock, 7000u);
    EXPECT_EQ(gameRecord.entries[7].clock, 7000u);
    for (int side : {White, Black}) {
        SCOPED_TRACE(side);
        // A movestogo of 0 from the interface gives 30 moves to go for both sides, each with the
        // 40000 ms sent.
        EXPECT_EQ(clockControl.sides[side].movesToGo, 30);
        EXPECT_EQ(clockControl.sides[side].timeLeft, 40000);
        EXPECT_EQ(clockControl.sides[side].increment, 500u);
    }
    setClockFromGo(40000, 500, 12);
    EXPECT_EQ(clockControl.sides[White].movesToGo, 12);
    EXPECT_EQ(clockControl.sides[White].timeLeft, 40000);

    // Black to move, one move behind White.
    playMoves({1000, 2000, 3000, 4500, 5000});
    setClockFromGo(30000, 1000, 0);
    EXPECT_EQ(clockControl.sides[Black].timeLeft, 30000);
    // Black, to move, gets the time sent; White is given 1000 ms more.
    EXPECT_EQ(clockControl.sides[White].timeLeft, 31000);
}

TEST_F(TimeControl, ASideThatHasNotMovedYetSeesExactlyItsOwnClock) {
    // The engine thought 3 s about White's first move, then is asked to play Black.
    playMoves({3000});
    setClockFromGo(60000, 0, 0);
    EXPECT_EQ(clockControl.sides[Black].timeLeft, 60000);
    EXPECT_EQ(clockControl.sides[Black].movesToGo, 30);
}

TEST_F(TimeControl, RootEventsStretchOrShortenTheBudget) {
    struct Case {
        const char* what;
        int searchState, bestMoveChanges, score, lastScore, lastChange, failMark;
        u32 resultFlags;
        i64 extensionBefore, extension;
    };
    // Target 13687 ms (a sixteenth is 855), maximum 27375 ms.
    const Case cases[] = {
        {"fail low", kStateFailLow, 0, 0, 0, 0, 0, 0, 0, 8 * 13687},
        {"fail high", kStateFailHigh, 0, 0, 0, 0, 0, 0, 0, 13687},
        {"first move searched", kStateIterationStart, 0, 0, 0, 0, 0, 0, -500, -500},
        {"being mated", kStateIterationStart, 0, -7900, 0, 0, 0, 0, 0, 27375},
        {"already known lost", kStateIterationStart, 0, -7900, 0, 0, 0, kRootBeingMated, 0, 0},
        {"score drops 40", kStateNewBest, 0, 60, 100, 0, 0, 0, 0, 20 * 855},
        {"score drops 40 with a new best move", kStateNewBest, 1, 60, 100, 0, 0, 0, 0, 26 * 855},
        {"score drops 40 after a fail low", kStateNewBest, 0, 60, 100, 0, 1, 0, 0, 42 * 855},
        {"falling two iterations running", kStateNewBest, 0, 60, 100, -16, 0, 0, 0, 32 * 855},
        {"collapse", kStateNewBest, 0, -900, 100, 0, 0, 0, 0, 128 * 855},
        {"drop of 4", kStateNewBest, 0, 96, 100, 0, 0, 0, 0, 2 * 855},
        {"drop of 3 gives the extension back", kStateNewBest, 0, 97, 100, 0, 0, 0, 500, 0},
        {"steady keeps an easy-move saving", kStateNewBest, 0, 100, 100, 0, 0, 0, -500, -500},
        {"a change of mind drops the saving", kStateNewBest, 1, 100, 100, 0, 0, 0, -500, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Four moves to go give the 13687 ms target whose sixteenths the rows use.
        allocate(60000, 0, 4, 10);
        ASSERT_EQ(searchClock.target, 13687);
        rootState.iterationDepth = 5;
        rootState.searchState = c.searchState;
        rootState.moves[0].score = static_cast<i16>(c.score);
        rootState.failMark = c.failMark;
        rootState.resultFlags = c.resultFlags;
        rootState.bestMoveChanges = c.bestMoveChanges;
        searchClock.lastScore = c.lastScore;
        searchClock.lastChange = c.lastChange;
        searchClock.extension = c.extensionBefore;
        rootEvent(0);
        EXPECT_EQ(searchClock.extension, c.extension);
        EXPECT_EQ(searchClock.deadline, std::min<i64>(13687 + c.extension, 27375));
    }
}

TEST_F(TimeControl, IterationGateStopsAtTheMaximumDepth) {
    resetSearchLimits();
    setMaximumDepth(3);
    engineState.searchMode = kSearchTimed;
    startSearchClock();
    allocateTime();
    rootState.iterationDepth = 2;
    // From depth 2 the gate opens iteration 3; at 3 it refuses, leaves the depth alone and records
    // the maximum-depth stop.
    EXPECT_TRUE(iterationGate());
    EXPECT_EQ(rootState.iterationDepth, 3);
    EXPECT_FALSE(iterationGate());
    EXPECT_EQ(rootState.iterationDepth, 3);
    EXPECT_EQ(engineState.stopReason, kStopMaximumDepth);

    // Without "depth" the search's own limit applies, in a ponder search too.
    engineState.stopReason = 0;
    engineState.searchMode = kSearchPonder;
    resetSearchLimits();
    // kMaxIterationDepth is the search's own ceiling, reached here in ponder mode with no depth
    // limit set.
    rootState.iterationDepth = kMaxIterationDepth;
    EXPECT_FALSE(iterationGate());
    EXPECT_EQ(rootState.iterationDepth, kMaxIterationDepth);
    EXPECT_EQ(engineState.stopReason, kStopMaximumDepth);

    // A depth of 0 is raised to 1.
    setMaximumDepth(0);
    EXPECT_EQ(clockControl.maximumDepth, 1);
}

TEST_F(TimeControl, IterationGateRefusesAnIterationThatWouldOverrunTheTarget) {
    struct Case {
        const char* what;
        u32 elapsed;
        u32 bestMoveNodes;   // of 999 nodes in the iteration
        int bestMoveChanges, failMark;
        bool runs;
    };
    // Target 2281 ms, soft limit 1368 ms.
    const Case cases[] = {
        {"early", 1000, 800, 0, 0, true},
        {"past the target", 2400, 100, 1, 0, false},
        {"past the soft limit, best move took most nodes", 1500, 800, 0, 0, false},
        {"past the soft limit, cheap best move", 1500, 100, 0, 0, true},
        {"past the soft limit, best move changed", 1500, 800, 1, 0, true},
        {"past the soft limit after a fail low", 1500, 800, 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        allocate(60000, 0, 0, 2);
        engineState.stopReason = 0;
        searchClock.averageShare = 16;
        ASSERT_TRUE(iterationGate());  // iteration 1 starts with no nodes searched
        nodeCounters[0].nodes = 999;
        rootState.moves[0].nodes = c.bestMoveNodes;
        rootState.bestMoveChanges = c.bestMoveChanges;
        rootState.failMark = c.failMark;
        setElapsed(c.elapsed);
        EXPECT_EQ(iterationGate(), c.runs);
        EXPECT_EQ(rootState.iterationDepth, c.runs ? 2 : 1);
        EXPECT_EQ(engineState.stopReason, c.runs ? 0 : kStopIterationGate);
        nodeCounters[0].nodes = 0;
        // Depth and nodes are reset so each row starts again from iteration 0.
        rootState.iterationDepth = 0;
    }
}

TEST_F(TimeControl, EasyMoveShortensTheTarget) {
    struct Case {
        const char* what;
        u8 capturedByOpponent;   // on d5 with the opponent's last move; we take back with Qxd5
        u32 bestMoveNodes;       // of 99 nodes in iteration 1
        int previousScore;
        bool easyMove;
        int failMark, stableIterations, secondBest;
        i64 extension;           // target 2281
    };
    // Each nonzero extension is minus a quarter, half or three quarters of the 2281 ms target,
    // rounded toward zero: −570, −1140, −1710. There is no reduction at all when any one of these
    // holds: no easy-move mark, a fail low, no stable iteration, or a second best at 204 against
    // the best move's 300.
    const Case cases[] = {
        {"clearly best", NoPiece, 10, 300, true, 0, 1, 100, -1140},
        {"even recapture", Pawn, 10, 300, true, 0, 1, 100, -1710},
        {"uneven recapture", Knight, 10, 300, true, 0, 1, 100, -1140},
        {"best move took most of the effort", NoPiece, 69, 300, true, 0, 1, 100, -1710},
        {"just short of that effort", NoPiece, 68, 300, true, 0, 1, 100, -1140},
        {"score jumped since the last search", NoPiece, 10, 200, true, 0, 1, 100, -570},
        {"everything at once", Pawn, 80, 0, true, 0, 1, 100, -1140},
        {"no easy-move mark", NoPiece, 10, 300, false, 0, 1, 100, 0},
        {"a move failed low", NoPiece, 10, 300, true, 1, 1, 100, 0},
        {"best move changed", NoPiece, 10, 300, true, 0, 0, 100, 0},
        {"second best too close", NoPiece, 10, 300, true, 0, 1, 204, 0},
    };
    const Move recapture = makeMove(sq("d8"), sq("d5"), KindCapture);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Three entries: ply 4 holds White's exd5, and Black is to move.
        playMoves({0, 0, 0});  // ... exd5, Black to move
        gameRecord.entries[4].move = makeMove(sq("e4"), sq("d5"), KindCapture);
        gameRecord.entries[4].capturedType = c.capturedByOpponent;
        // A pawn stands on d5, so the recapture has something to take.
        rootPosition().pieceType[sq("d5")] = Pawn;
        rootPosition().endgameWeight = 1;
        lines[0][1] = recapture;
        gameRecord.progress.previousSearchScore = c.previousScore;
        allocate(60000, 0, 0, 2);

        rootState.iterationDepth = 1;
        nodeCounters[0].nodes = 99;
        rootState.moves[0].nodes = c.bestMoveNodes;
        rootState.moves[0].score = 300;
        rootState.moves[1].score = static_cast<i16>(c.secondBest);
        rootState.easyMove = c.easyMove;
        rootState.failMark = c.failMark;
        rootState.iterationsSinceChange = c.stableIterations;
        EXPECT_TRUE(iterationGate());
        EXPECT_EQ(searchClock.extension, c.extension);
        EXPECT_EQ(searchClock.deadline, 2281 + c.extension);
    }
}

TEST_F(TimeControl, OnlyMoveStopsATimedSearchAfterDepthThreeAnd250Ms) {
    struct Case {
        const char* what;
        SearchMode mode;
        int kind, count, second, third, depth;
        u32 elapsed, lag;
        bool stops;
    };
    // Each row changes one condition from the first. Depth below 3, under 250 ms elapsed, no
    // clock, or a ponder search keeps the search going; 200 ms plus 100 ms of lag counts as 300.
    // With three moves it also stops when the others score -7800 and -8000, but not when one
    // scores -7799.
    const Case cases[] = {
        {"single legal move", kSearchTimed, kTimeClock, 1, 0, 0, 3, 300, 0, true},
        {"too shallow", kSearchTimed, kTimeClock, 1, 0, 0, 2, 300, 0, false},
        {"too early", kSearchTimed, kTimeClock, 1, 0, 0, 3, 200, 0, false},
        {"pondering time counts", kSearchTimed, kTimeClock, 1, 0, 0, 3, 200, 100, true},
        {"no clock", kSearchTimed, kTimeNoClock, 1, 0, 0, 3, 300, 0, false},
        {"pondering", kSearchPonder, kTimeClock, 1, 0, 0, 3, 300, 0, false},
        {"every other move loses", kSearchTimed, kTimeClock, 3, -7800, -8000, 3, 300, 0, true},
        {"one other move survives", kSearchTimed, kTimeClock, 3, -7800, -7799, 3, 300, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engineState.stopReason = 0;
        engineState.searchMode = c.mode;
        clockControl.kind = c.kind;
        rootState.count = c.count;
        rootState.moves[1].score = static_cast<i16>(c.second);
        rootState.moves[2].score = static_cast<i16>(c.third);
        rootState.iterationDepth = c.depth;
        searchClock.lag = c.lag;
        setElapsed(c.elapsed);
        onlyMoveCheck();
        EXPECT_EQ(engineState.stopReason, c.stops ? kStopOnlyMove : 0);
    }
}

TEST_F(TimeControl, PonderhitCountsThePonderingTimeAsSpent) {
    // Ply 4 with Black to move; entries[4] holds White's pondered move.
    playMoves({1000, 0, 0});  // White's second move was the one pondered on
    allocate(60000, 0, 0, 2, kOptionPonder, kSearchPonder);
    // While pondering no real deadline applies: 2000000000 ms.
    EXPECT_EQ(searchClock.deadline, 2000000000);
    rootState.searchState = kStateIterationStart;
    setElapsed(1000);
    ponderHit();
    EXPECT_EQ(engineState.searchMode, kSearchTimed);
    EXPECT_GE(searchLag(), 1000u);
    EXPECT_LT(searchLag(), 1100u);
    EXPECT_EQ(gameRecord.entries[4].clock, 1000 + searchLag());
    // After ponderhit the budget is the pondering target 2851 less the time already spent, and
    // that time is added to the pondered move's clock entry.
    EXPECT_EQ(searchClock.deadline, 2851 - searchLag());
    EXPECT_LT(searchElapsed(), 100u);
    EXPECT_EQ(engineState.stopReason, 0);

    // Pondering longer than the whole target: the move is due at once.
    allocate(60000, 0, 0, 2, kOptionPonder, kSearchPonder);
    // 3000 ms of pondering is more than the 2851 ms target, so the stop comes at once.
    setElapsed(3000);
    ponderHit();
    EXPECT_EQ(engineState.stopReason, kStopDeadline);

    // No ponder search: only the game record learns the time.
    engineState.searchMode = 3;
    setElapsed(500);
    ponderHit();
    EXPECT_EQ(engineState.searchMode, 3);
    EXPECT_GE(gameRecord.entries[4].clock, 1500u);
    EXPECT_LT(gameRecord.entries[4].clock, 1600u);
}

TEST_F(TimeControl, CheckCountdownCoversAnEighthOfASecondOfNodes) {
    struct Case {
        const char* what;
        u32 time;
        u32 flags;
        SearchMode mode;
        i32 countdown;   // baseline 100000 nodes per second
    };
    // 12500 is an eighth of a second at the 100000 baseline, and 3125 is a thirty-second of a
    // second; the ponder rows follow the target, not the deadline.
    const Case cases[] = {
        {"far from the deadline", 120000, 0, kSearchTimed, 12500},
        {"deadline within 2 s", 30000, 0, kSearchTimed, 3125},
        {"short ponder target", 30000, kOptionPonder, kSearchPonder, 3125},
        {"long ponder target", 60000, kOptionPonder, kSearchPonder, 12500},
        // Deadline 12 ms: the first check comes halfway there.
        {"deadline within 1/32 s", 2000, 0, kSearchTimed, 600},
        // Target 15 ms: "ponderhit" and "stop" are seen within a quarter of it.
        {"ponder target within 1/32 s", 2000, kOptionPonder, kSearchPonder, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        allocate(c.time, 0, 0, 10, c.flags, c.mode);
        EXPECT_EQ(searchClock.pollCountdown, c.countdown);
        EXPECT_EQ(reportState.measuredSpeed, 100000u);
    }
}

TEST_F(TimeControl, PeriodicCheckStopsAtAndJustBeforeTheDeadline) {
    struct Case {
        u32 elapsed;
        bool stops;
        i32 countdown;
    };
    // Deadline 2281 ms; at 2250 ms the next check could come too late. At 2230 ms
    // the next check comes halfway to the deadline: 25 ms of nodes at 12,500 a second.
    const Case cases[] = {{2300, true, 0}, {2250, true, 0}, {2230, false, 312}, {2200, false, 12500 / 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsed);
        allocate(60000, 0, 0, 2);
        engineState.stopReason = 0;
        // A countdown of 0 makes the check run on this call.
        searchClock.pollCountdown = 0;
        setElapsed(c.elapsed);
        periodicCheck(false);
        EXPECT_EQ(engineState.stopReason, c.stops ? kStopDeadline : 0);
        if (!c.stops) {
            EXPECT_EQ(searchClock.pollCountdown, c.countdown);
        }
    }
}

// A stop set by command is not overwritten by the deadline stop, even 3000 ms in, past the 2281 ms
// deadline.
TEST_F(TimeControl, AStopFromTheInterfaceKeepsItsReason) {
    allocate(60000, 0, 0, 2);
    engineState.stopReason = kStopByCommand;
    setElapsed(3000);
    periodicCheck(false);
    EXPECT_EQ(engineState.stopReason, kStopByCommand);
}

TEST_F(TimeControl, SpeedLimitHoldsTheSearchBack) {
    settings.speedLimit = 1000;
    allocate(600000, 0, 0, 10);
    // 100 nodes at 1000 per second may not be done before 100 ms.
    nodeCounters[0].nodes = 100;
    searchClock.pollCountdown = 0;
    periodicCheck(false);
    EXPECT_GE(searchElapsed(), 99u);
    // 125 nodes is an eighth of a second at the 1000-per-second limit.
    EXPECT_EQ(searchClock.pollCountdown, 125);
    EXPECT_EQ(engineState.stopReason, 0);

    // Not ahead of the limit: the next node checks again.
    nodeCounters[0].nodes = 0;
    // When the search is not ahead of the limit, a negative countdown is left as it is.
    searchClock.pollCountdown = -3;
    periodicCheck(false);
    EXPECT_EQ(searchClock.pollCountdown, -3);

    // The deadline still ends the wait.
    allocate(600000, 0, 0, 10);
    searchClock.deadline = 40;
    // 1000 nodes would take a full second at the limit, but the 40 ms deadline ends the wait
    // first.
    nodeCounters[0].nodes = 1000;
    searchClock.pollCountdown = 0;
    periodicCheck(false);
    EXPECT_EQ(engineState.stopReason, kStopDeadline);
    EXPECT_LT(searchElapsed(), 500u);
}

// The root's first scores, searched before the time is allocated, are not held
// back (no deadline could end that wait); once the time is allocated their nodes
// count, and at a slow rate (long naps) the deadline still ends the wait on time.
TEST_F(TimeControl, SpeedLimitWaitsOnlyOnceTheTimeIsAllocated) {
    settings.speedLimit = 50;   // 100 nodes: two seconds' worth, slept in naps of 250 ms
    engineState.stopReason = 0;
    // The clock runs but no time is allocated yet, as when the root's first scores are searched.
    beginSearchClock();
    searchClock.deadline = 5000;   // whatever the previous search left
    nodeCounters[0].nodes = 100;
    searchClock.pollCountdown = 0;
    periodicCheck(false);
    // No wait happened, although 100 nodes are two seconds ahead of the limit.
    EXPECT_LT(searchElapsed(), 50u);
    EXPECT_EQ(engineState.stopReason, 0);

    allocate(2000, 20, 0, 10);   // a fast game: about 30 ms for this move
    // Once time is allocated, the nodes counted before are held back, and the short deadline ends
    // that wait with a deadline stop.
    EXPECT_EQ(engineState.stopReason, kStopDeadline);
    EXPECT_LT(searchElapsed(), 100u);
}

}  // namespace
}  // namespace zelmar
