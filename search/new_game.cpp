#include "search/new_game.h"

#include "board/castling.h"
#include "board/fen_reader.h"
#include "board/game_record.h"
#include "board/root.h"
#include "board/setup.h"
#include "core/engine_state.h"
#include "core/option_flags.h"
#include "core/search_limits.h"
#include "core/settings.h"
#include "eval/root_preparation.h"

namespace zelmar {

namespace {

// What a new game resets beyond the board: no minor piece counts as developed,
// the Chess960 option follows the castling set-up, the book phase has not begun
// and no nodes are counted for either side.
void resetGameState() {
    resetDevelopment();
    // Chess960 castling is part of the option word: it follows the castling rules
    // of the position just set up.
    if (castlingSetup.chess960)
        settings.optionFlags |= kOptionChess960;
    else
        settings.optionFlags &= ~kOptionChess960;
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
