#pragma once
#include "board/position.h"

namespace zelmar {

// Generator modes of the quiescence search.
constexpr int kQuiesceCaptures = 1;   // captures, en passant, queen promotions
constexpr int kQuiesceChecks = 2;     // ... and quiet checking moves
constexpr int kQuiescePushes = 6;     // ... and safe pawn pushes to the seventh rank

// The quiescence moves of `side` into the list of `ply` (listStart[ply + 1] gets
// the end), scored by expected gain; returns the count. Checking moves earn the
// position's checkBonus.
int generateQuiescence(Position& pos, int side, int ply, int mode);

}  // namespace zelmar
