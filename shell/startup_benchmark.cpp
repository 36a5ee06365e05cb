#include "shell/startup_benchmark.h"

#include <algorithm>

#include "board/game_record.h"
#include "board/node_counter.h"
#include "core/settings.h"
#include "search/new_game.h"
#include "search/strength.h"
#include "search/think.h"
#include "search/transposition_table.h"
#include "shell/engine_state.h"
#include "shell/search_reports.h"
#include "shell/time_control.h"

namespace zelmar {

namespace {

// Option bits the measurement takes over from the last search's snapshot
// (reporting, interface time lag, book, strength limit, Chess960 castling and
// the like); every bit that shapes the tree takes its default, so the speed of
// every machine is measured on the same search.
constexpr u32 kKeptSearchFlags = 0x04DB000C;

// Node rates of the weakest and of the default "UCI_Elo" setting.
constexpr u64 kWeakestRate = 16;
constexpr u64 kDefaultRate = 1024;

}  // namespace

void setEloRange(u32 nodesPerSecond, int threads) {
    settings.eloMinimum = eloForRate(kWeakestRate);
    settings.eloValue = eloForRate(kDefaultRate);
    // The full machine: one thread's rate scaled by what the further threads add.
    settings.eloMaximum = eloForRate(u64{nodesPerSecond / 16} * kThreadSpeedup[threads - 1]);
}

void runStartupBenchmark(u32 capMs) {
    const ClockControl savedClock = clockControl;
    const EngineSettings savedSettings = settings;
    // The measurement is no move of the game: what the search driver notes about
    // the game's progress is put back afterwards.
    const GameProgress savedProgress = gameRecord.progress;

    resetSettingsToDefaults();
    settings.optionFlags |= savedSettings.searchFlags & kKeptSearchFlags;
    resetSearchLimits();
    setMoveTime(capMs);
    engineState.threadsInUse = 1;
    setUpNewGame();
    think(kSearchBenchmark);

    clockControl = savedClock;
    settings = savedSettings;
    engineState.baselineSpeed = reportState.measuredSpeed;
    engineState.threadsInUse = std::min(engineState.coreThreadsMaximum, kMaxThreads);
    setEloRange(engineState.baselineSpeed, engineState.threadsInUse);

    // The games start from an empty table; learned positions stay in it.
    clearTable(true);
    for (NodeCounter& counter : nodeCounters) counter.nodes = 0;
    setUpNewGame();
    gameRecord.progress = savedProgress;
}

}  // namespace zelmar
