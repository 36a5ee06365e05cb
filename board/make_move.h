#pragma once
#include "board/position.h"

namespace zelmar {

// Play a pseudo-legal move; whether it leaves the mover's king attacked is the
// caller's test (the weights at the king square in the opponent's table).
void make(Position& pos, Move move);
// Take back the move of the current undo entry (not a null move).
void unmake(Position& pos);

// Pass the move, and take the pass back.
void makeNull(Position& pos);
void unmakeNull(Position& pos);

}  // namespace zelmar
