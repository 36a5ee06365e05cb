#pragma once
#include "board/position.h"

namespace zelmar {

// Play a pseudo-legal move; whether it leaves the mover's king attacked is the
// caller's test (the weights at the king square in the opponent's table).
void make(Position& pos, Move move);
// Take back the move of the current undo entry (not a null move).
void unmake(Position& pos);

// The upper half of the position key after `move`, without making it. Only the
// pieces enter that half (en passant and castling rights go into the lower one),
// and the tables are indexed by it: a search can start loading a child's entries
// from memory before it makes the move, so that making it hides the wait.
u32 keyHighAfter(const Position& pos, Move move);

// Pass the move, and take the pass back.
void makeNull(Position& pos);
void unmakeNull(Position& pos);

}  // namespace zelmar
