#include "shell/new_game.h"

#include "board/game_record.h"
#include "board/root.h"
#include "board/setup.h"
#include "eval/root_preparation.h"
#include "shell/engine_state.h"
#include "shell/options.h"
#include "shell/time_control.h"

namespace zelmar {

void setUpNewGame() {
    setupPosition(rootPosition(), standardPlacement(), kStandardStart, kSetupAllRights);
    resetDevelopment();
    mirrorChess960Option();
    resetTimeControlPeriods();
    outOfBookPly = -1;
    gameRecord.plyCount = 1;
    gameRecord.sideToMove = White;
    gameRecord.moveNumberOffset = 0;
    gameRecord.setUpPosition = false;
    engineState.nodeTotals[White] = 0;
    engineState.nodeTotals[Black] = 0;
}

}  // namespace zelmar
