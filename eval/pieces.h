#pragma once
#include "board/position.h"

namespace zelmar {

// Knights, bishops, rooks and queens, White's view: piece-square values, outposts,
// pawn-count adjustments, the bishop pair, open files, rooks near the enemy king and
// mobility, plus the trade bonus of the material fields. Reads the pawn term's
// per-colour pawn centrality (pawnScratch), so it runs after the pawn term.
// Switches ownAttacks/oppAttacks while it works; the caller resets them.
int pieces(Position& pos);

// Mobility and blocking score of the bishop of `colour` on `square`: open diagonals,
// free squares, own pawns in its way, enemy pawn chains, pieces it hits through an
// own piece, and a penalty for a bishop with no way forward.
int bishopMobility(const Position& pos, int square, int colour);

}  // namespace zelmar
