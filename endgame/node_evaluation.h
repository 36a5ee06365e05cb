#pragma once
#include "board/position.h"

namespace zelmar {

// Depth value that asks for root mode (the root move scoring).
constexpr int kRootMode = 128;

// What having the move is worth.
constexpr int kTempo = 12;

// The static score of the position for the side to move `side`: material, tempo,
// hanging pieces, endgame knowledge and (unless the window makes it pointless) the
// positional evaluation. Writes staticEval, evalMargin and the node flags into the
// current undo entry.
int nodeEvaluation(Position& pos, int side, int ply, int depth, int alpha, int beta);

}  // namespace zelmar
