#include "shell/new_game.h"

#include "board/game_record.h"
#include "board/root.h"
#include "board/fen_reader.h"
#include "board/setup.h"
#include "eval/root_preparation.h"
#include "shell/engine_state.h"
#include "shell/options.h"
#include "shell/time_control.h"

namespace zelmar {

namespace {

// What a new game resets beyond the board: no minor piece counts as developed,
// the Chess960 option follows the castling set-up, the book phase has not begun
// and no nodes are counted for either side.
void resetGameState() {
    resetDevelopment();
    mirrorChess960Option();
    gameRecord.progress.outOfBookPly = -1;
    engineState.nodeTotals[White] = 0;
    engineState.nodeTotals[Black] = 0;
}

}  // namespace

void setUpNewGame() {
    setupPosition(rootPosition(), standardPlacement(), kStandardStart, kSetupAllRights);
    resetGameState();
    resetTimeControlPeriods();
    gameRecord.plyCount = 1;
    gameRecord.sideToMove = White;
    gameRecord.moveNumberOffset = 0;
    gameRecord.setUpPosition = false;
}

FenVerdict setUpFenGame(const char* text) {
    const FenVerdict verdict = readFen(text);
    if (verdict) resetGameState();
    return verdict;
}

}  // namespace zelmar
