#pragma once
#include "board/fen_reader.h"

namespace zelmar {

// Starts a new game: the standard start position on the root position, an empty
// game record with White to move from move 1, no nodes counted for either side.
void setUpNewGame();

// Starts a new game from a FEN: the position as readFen sets it up, and the same
// fresh game state as setUpNewGame. A rejected FEN changes nothing.
FenVerdict setUpFenGame(const char* text);

}  // namespace zelmar
