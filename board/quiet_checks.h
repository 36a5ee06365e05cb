#pragma once
#include "board/position.h"

namespace zelmar {

// Quiet moves of `side` that check the enemy king on `kingSquare`, appended at
// `out`; returns the new end. Direct checks: bishops and queens onto the king's
// diagonals, rooks and queens onto its rank and file, knights onto its jump squares,
// pawn single and double pushes onto the squares from which a pawn hits the king.
// Discovered checks: the quiet moves that take a blocker of ours off a line between
// the king and one of our unthreatened bishops, rooks or queens. Every move carries
// the check bit (kCheckBit) and score 0. Castling checks are not looked for.
// The side is expected not to be in check; moves of pinned pieces are pseudo-legal.
ScoredMove* generateQuietChecks(const Position& pos, int side, int kingSquare, ScoredMove* out);

// Non-capturing moves of the piece of `side` on `square`, appended at `out` with
// score 0 and no check bit; returns the new end. Moves whose destination would
// check the enemy king on `kingSquare` directly are left out. Pawns: single and
// double pushes (a push onto the last rank is a promotion, not a quiet move);
// king: steps onto squares the other side does not attack, no castling.
ScoredMove* generatePieceQuiet(const Position& pos, int square, int side, int kingSquare, ScoredMove* out);

}  // namespace zelmar
