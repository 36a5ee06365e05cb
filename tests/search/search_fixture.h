#pragma once
#include <gtest/gtest.h>

#include <string>

#include "board/game_record.h"
#include "board/move_text.h"
#include "board/root.h"
#include "board/tables.h"
#include "core/search_limits.h"
#include "core/settings.h"
#include "endgame/material_class.h"
#include "search/new_game.h"
#include "search/root_moves.h"
#include "search/think.h"
#include "search/transposition_table.h"
#include "tests/board/board_fixture.h"

namespace zelmar::testing {

// No clock, and no iteration beyond `depth`: what "go depth" asks of the search.
inline void limitDepth(int depth) {
    clockControl = ClockControl{};
    clockControl.maximumDepth = depth;
}

// Searches `fen` to `depth` with default options and an empty table; returns the
// stop reason. No events are installed, so the search prints nothing and reads
// no input.
inline void prepareSearchTest() {
    initTables();
    initMaterialClasses();
    resetSettingsToDefaults();
    if (tableSizeKb() == 0) allocateTable(1024);
    setUpNewGame();
    clearTable(false);
    clockControl = ClockControl{};
}

inline StopReason searchToDepth(const std::string& fen, int depth) {
    prepareSearchTest();
    setUpFen(fen);
    limitDepth(depth);
    return think(kSearchTimed);
}

// Searches leave their evaluations in the shared cache; tests that follow must
// not meet them.
class SearchTest : public ::testing::Test {
protected:
    void TearDown() override { clearTable(false); }
};

// Coordinate text of the best root move, without the trailing space.
inline std::string bestMoveText() {
    std::string text = uciMoveText(rootState.moves[0].pv[1]);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace zelmar::testing
