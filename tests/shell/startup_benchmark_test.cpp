/*
 * Checks the start-up speed measurement run by runStartupBenchmark and the strength range
 * setEloRange derives from it. The fixture builds what start-up has ready before measuring:
 * tables, material classes, default settings, a hash table and a new game. It saves the engine and
 * clock state first so that TearDown can put them back. The first test gives settings and clock
 * limits unusual values, snapshots the root position, game record, settings and clock, runs a 300
 * ms measurement with stdout captured, and compares everything afterwards. The second test feeds
 * chosen speeds and thread counts straight to setEloRange.
 */
#include "shell/startup_benchmark.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "board/game_record.h"
#include "board/node_counter.h"
#include "board/root.h"
#include "board/tables.h"
#include "core/option_flags.h"
#include "core/settings.h"
#include "endgame/material_class.h"
#include "search/new_game.h"
#include "search/transposition_table.h"
#include "shell/engine_state.h"
#include "shell/time_control.h"
#include "tests/support/scoped_settings.h"

namespace zelmar {
namespace {

// What a game sees of the root position.
struct Board {
    // The root's hash key in two halves, compared like every other field by the defaulted
    // operator==.
    u32 keyLow, keyHigh;
    i32 sideToMove, ply, lastIrreversible, enPassant;
    // Per-square piece type, colour and moved count, copied byte for byte from the position's
    // 64-entry arrays.
    std::array<u8, 64> types, colours, moved;
    std::array<u32, 2> material;
    std::array<i32, 2> valueSum;
    // The raw bytes of the position's attack array, held as a string so one == compares all of
    // them.
    std::string attacks;
    bool operator==(const Board&) const = default;
};

// The three square arrays are left empty in the initializer and filled by memcpy below; everything
// else is copied field by field.
Board boardOf(const Position& pos) {
    Board board{pos.keyLow, pos.keyHigh, pos.sideToMove, pos.ply, pos.lastIrreversible, pos.enPassant,
                {}, {}, {}, {pos.material[0], pos.material[1]}, {pos.valueSum[0], pos.valueSum[1]},
                std::string(reinterpret_cast<const char*>(pos.attacks), sizeof pos.attacks)};
    std::memcpy(board.types.data(), pos.pieceType, 64);
    std::memcpy(board.colours.data(), pos.pieceColour, 64);
    std::memcpy(board.moved.data(), pos.movedCount, 64);
    return board;
}

// The record as raw bytes, so a change in any byte, even in fields this test never names, fails
// the comparison.
std::string bytesOf(const GameRecord& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// The engine as start-up leaves it just before the measurement: a new game, a
// table, input not yet looked at. The shell's state is put back afterwards.
class StartupBenchmark : public ::testing::Test {
protected:
    // Saving comes first, because the steps that follow write to the engine and clock state that
    // TearDown restores from these copies.
    void SetUp() override {
        savedEngine = engineState;
        savedClock = clockControl;
        initTables();
        initMaterialClasses();
        resetSettingsToDefaults();
        // A table left allocated by an earlier test is kept; only an empty one gets 1024.
        if (tableSizeKb() == 0) allocateTable(1024);
        // Input mode stays at start-up, as it is before any command has been read.
        shellState.inputMode = kInputStartup;
        setUpNewGame();
    }
    // Only the engine and clock state are reassigned here, and the table is cleared.
    void TearDown() override {
        engineState = savedEngine;
        clockControl = savedClock;
        clearTable(false);
    }

    EngineState savedEngine;
    testing::ScopedSettings keptSettings;
    ClockControl savedClock;
};

TEST_F(StartupBenchmark, MeasuresSilentlyAndLeavesGameClockAndOptionsAsTheyWere) {
    // Settings and clock limits the measurement must not run with nor lose.
    settings.multiPv = 3;
    settings.drawValue = -64;
    settings.threatDepth = -2;
    settings.optionFlags ^= kOptionOptimisticSearch;
    // Depth 5 and 1234 ms are the limits checked unchanged at the end; the measurement must run
    // without them yet leave them in place.
    setMaximumDepth(5);
    setMoveTime(1234);
    // Three allowed threads against one in use: afterwards threadsInUse must equal the maximum.
    engineState.coreThreadsMaximum = 3;
    engineState.threadsInUse = 1;
    engineState.baselineSpeed = 1;   // anything measured is far above this

    // Snapshots taken before the run, compared field by field or byte by byte afterwards.
    const Board board = boardOf(rootPosition());
    const std::string record = bytesOf(gameRecord);
    const EngineSettings options = settings;
    const ClockControl clock = clockControl;

    ::testing::internal::CaptureStdout();
    // Capture starts before the call, so any text the measurement prints ends up in the captured
    // string.
    const auto start = std::chrono::steady_clock::now();
    runStartupBenchmark(300);
    const auto took = std::chrono::steady_clock::now() - start;
    // Flushed before the capture is read, so buffered output cannot slip past the empty-string
    // check.
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

    // The measurement ends at its cap.
    EXPECT_GE(took, std::chrono::milliseconds(250));
    // The lower bound shows the run was not cut well short of its 300 ms cap; the upper one leaves
    // room for set-up on a slow machine.
    EXPECT_LT(took, std::chrono::milliseconds(1500));
    // The placeholder speed of 1 must have been replaced by a measured one inside these bounds.
    EXPECT_GT(engineState.baselineSpeed, 1000u);
    EXPECT_LT(engineState.baselineSpeed, 100000000u);
    EXPECT_EQ(engineState.threadsInUse, 3);
    // The nodes the measurement searched are not left in any counter.
    for (const NodeCounter& counter : nodeCounters) EXPECT_EQ(counter.nodes, 0u);

    EXPECT_TRUE(boardOf(rootPosition()) == board);
    EXPECT_EQ(bytesOf(gameRecord), record);
    EXPECT_EQ(engineState.nodeTotals[White], 0u);

    EXPECT_EQ(clockControl.kind, clock.kind);
    EXPECT_EQ(clockControl.hardCap, 1234u);
    EXPECT_EQ(clockControl.maximumDepth, 5);
    EXPECT_EQ(std::memcmp(clockControl.periods, clock.periods, sizeof clock.periods), 0);

    EXPECT_EQ(settings.optionFlags, options.optionFlags);
    EXPECT_EQ(settings.searchFlags, options.searchFlags);
    EXPECT_EQ(settings.multiPv, 3);
    EXPECT_EQ(settings.drawValue, -64);
    EXPECT_EQ(settings.threatDepth, -2);

    // The fixed ends match the second test, and the top stays at or below 3110, the ceiling that
    // test shows for huge speeds.
    EXPECT_EQ(settings.eloMinimum, 1250);
    EXPECT_EQ(settings.eloValue, 2285);
    EXPECT_GT(settings.eloMaximum, settings.eloValue);
    EXPECT_LE(settings.eloMaximum, 3110);
}

// The weakest and default strengths are fixed; the strongest is the measured
// one-thread speed scaled by what the further threads add, up to the table's top.
TEST_F(StartupBenchmark, EloRangeFollowsSpeedAndThreads) {
    struct Case {
        u32 nodesPerSecond;
        int threads;
        int maximum;
    };
    // The first and last rows sit at the two ends: a speed of 16 gives the fixed minimum, and a
    // huge speed with eight threads stops at 3110.
    const Case cases[] = {
        {16, 1, 1250},                 // rate 16
        {16384, 2, 2686},              // 1024 x 28 = 28672: 2630 + 75 x 12288 / 16384
        {1048576, 1, 2985},            // 2^20
        {1048576, 8, 3079},            // 65536 x 79: 3070 + 40 x 983040 / 4194304
        {4000000000u, 8, 3110},        // beyond the table
    };
    for (const Case& c : cases) {
        // Both values are traced so that a failing row can be told apart.
        SCOPED_TRACE(c.nodesPerSecond);
        SCOPED_TRACE(c.threads);
        setEloRange(c.nodesPerSecond, c.threads);
        EXPECT_EQ(settings.eloMinimum, 1250);
        EXPECT_EQ(settings.eloValue, 2285);
        EXPECT_EQ(settings.eloMaximum, c.maximum);
    }
}

}  // namespace
}  // namespace zelmar
