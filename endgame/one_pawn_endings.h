#pragma once
#include "board/position.h"
#include "endgame/endgame_verdict.h"

namespace zelmar {

// Endings in which one side has a single pawn and a piece. Each evaluator knows the
// drawing patterns of its ending and acts through the stronger side's scale factor
// or the result kind in `verdict`; the small value it returns is from the stronger
// side's point of view. The positional evaluation still runs afterwards.

// King, rook and pawn against king and rook. `side` is the side to move. Halves or
// quarters the winning chances when the defending king stands in front of the pawn
// (with the Philidor rook placements and their follow-ups), when a rook pawn's
// queening square is blocked by the attacker's own king or rook, and when the
// defending king shelters beside a seventh-rank pawn whose rook stands in front of
// it; never lets the scale factor fall below 1.
int rookPawnVsRook(const Position& pos, int side, EndgameVerdict& verdict);

// King and queen against king and one pawn; `stronger` has the queen. A pawn on its
// seventh rank with its king at hand is a draw (tablebase draw kind) when it is a
// rook or bishop pawn and the attacking king is too far away to help in time.
int queenVsPawn(const Position& pos, int side, int stronger, EndgameVerdict& verdict);

// King, bishop and pawn against king and knight or king and bishop; `stronger` has
// the pawn. Zeroes the stronger side's scale factor when the defending king blocks
// the pawn's file, or when opposite-coloured bishops hold the pawn. Returns 0.
int bishopPawnVsMinor(const Position& pos, int stronger, EndgameVerdict& verdict);

}  // namespace zelmar
