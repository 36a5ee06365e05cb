#pragma once
#include "board/position.h"

namespace zelmar {

// Did a position with this key stand `firstBack`, firstBack + 2, ... plies ago,
// back to the last irreversible move? Positions since the root come from the
// undo stack, earlier ones from the game record.
bool keyOccurred(const Position& pos, u32 keyLow, u32 keyHigh, int firstBack);

// Did the current position occur before since the last capture or pawn move?
// A single earlier occurrence counts: the search scores it as a draw.
inline bool isRepetition(const Position& pos) { return keyOccurred(pos, pos.keyLow, pos.keyHigh, 4); }

// How often the current position occurred before in the game history, back to
// the last irreversible move (the root move scoring's threefold test).
int countEarlier(const Position& pos);

}  // namespace zelmar
