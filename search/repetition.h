#pragma once
#include "board/position.h"

namespace zelmar {

// Did the current position occur before since the last capture or pawn move?
// Positions since the root come from the undo stack, earlier ones from the game
// record. A single earlier occurrence counts: the search scores it as a draw.
bool isRepetition(const Position& pos);

}  // namespace zelmar
