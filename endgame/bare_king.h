#pragma once
#include "board/position.h"
#include "endgame/endgame_verdict.h"

namespace zelmar {

// A lone bishop with rook pawns whose promotion square it does not control: the
// defending king in the corner holds the draw.
void wrongBishopRule(const Position& pos, int side, int stronger, EndgameVerdict& verdict);

// One side has only its king: drive it to the edge, or run the pawns home.
// Returns the side to move's point of view.
int bareKingEvaluation(const Position& pos, int side, int stronger);

// King distance: the larger of the file and rank distances.
int kingDistance(int a, int b);

}  // namespace zelmar
