#pragma once
#include <gtest/gtest.h>

#include <string>

#include "board/game_record.h"
#include "board/root.h"
#include "board/tables.h"
#include "search/root_moves.h"
#include "search/think.h"
#include "search/transposition_table.h"
#include "board/move_text.h"
#include "shell/new_game.h"
#include "core/settings.h"
#include "shell/time_control.h"
#include "tests/board/board_fixture.h"
#include "endgame/material_class.h"

namespace zelmar::testing {

// Searches `fen` silently (the start-up benchmark's mode prints nothing) to `depth`
// with default options and an empty table; returns the stop reason.
inline void prepareSearchTest() {
    initTables();
    initMaterialClasses();
    resetSettingsToDefaults();
    if (tableSizeKb() == 0) allocateTable(1024);
    setUpNewGame();
    clearTable(false);
    resetSearchLimits();
}

inline StopReason searchToDepth(const std::string& fen, int depth) {
    prepareSearchTest();
    setUpFen(fen);
    setMaximumDepth(depth);
    return think(kSearchBenchmark);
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
