#pragma once
#include "board/position.h"

namespace zelmar {

// Ordering keys for a freshly generated list. Full width: history and killers for
// quiet moves, material for captures and promotions, losing moves at the bottom.
void scoreFullWidth(Position& pos, int side, int ply, ScoredMove* begin, ScoredMove* end);

// Static exchange ordering for the quiescence search; with bit 1 of `mode` checks
// are marked and the most forcing ones lifted.
void scoreStatic(Position& pos, int side, ScoredMove* begin, ScoredMove* end, int mode);

inline void scoreMoves(Position& pos, int side, int ply, ScoredMove* begin, ScoredMove* end, int mode) {
    if (mode == 0)
        scoreFullWidth(pos, side, ply, begin, end);
    else
        scoreStatic(pos, side, begin, end, mode);
}

}  // namespace zelmar
