#include "shell/position_command.h"

#include <cstring>

#include "board/game_record.h"
#include "shell/keywords.h"
#include "shell/new_game.h"

namespace zelmar {

namespace {

constexpr int kPositionTextSize = 4096;

bool newGameAnnounced = false;
char previousText[kPositionTextSize] = "";

}  // namespace

void noteNewGame() { newGameAnnounced = true; }

bool beginsAnotherGame(const char* text) {
    if (newGameAnnounced || gameRecord.lastIndex < 3) return false;
    std::size_t common = 0;
    while (previousText[common] != '\0' && previousText[common] == text[common]) ++common;
    return common * 3 / 2 < std::strlen(previousText);
}

void positionCommand(const char* text) {
    newGameAnnounced = false;
    std::strncpy(previousText, text, kPositionTextSize - 1);
    previousText[kPositionTextSize - 1] = '\0';

    // Any other text leaves the root position as it is.
    const char* cursor = text;
    if (matchKeyword(cursor, "startpos")) setUpNewGame();
}

}  // namespace zelmar
