#pragma once
#include "board/position.h"

namespace zelmar {

// Attack queries that the move ordering, the search and the evaluation ask of a
// position. All of them read the attack records and the hanging values; none
// plays a move or allocates.

// Exchange threshold of `move` for `side`, in exchange-value units: what the moving
// piece may be worth on its destination without losing material there. Attackers
// are the other side's pieces bearing on the destination, defenders the side's
// own pieces there minus the mover itself. For a queen promotion the rooks, bishops
// and queens of either side standing behind the pawn on its line of travel join in,
// because they see the destination once the pawn has left; with
// `everyPromotionAsQueen` the under-promotions are treated the same way (the static
// ordering of quiescence lists wants that). Callers value a promoting pawn as a queen.
int exchangeThreshold(const Position& pos, Move move, int side, bool everyPromotionAsQueen = false);

// True when `from` and `to` share a rank, file or diagonal and every square strictly
// between them is empty.
bool lineOfSight(const Position& pos, int from, int to);

// True when lifting the piece on `square` would open a line from a rook, bishop or
// queen of `colour` to the enemy king: the pin test (colour = the opponent of the
// piece on `square`) and the discovered-check test (colour = its owner).
bool uncoversAttack(const Position& pos, int colour, int square);

// Loss that remains for the piece of `side` on `square`, threatened by `threat`,
// after its best escape; 0 when it has a safe move.
int escapeLoss(const Position& pos, int square, int side, int threat);

// True when `side` is under a material threat larger than `margin`: two pieces
// hang, or the most threatened one cannot get away, or moving it would expose a
// piece behind it.
bool hasThreat(const Position& pos, int side, int margin);

// The promotion threat of the opponent's advanced pawns against `side` when it
// exceeds `margin` (first such pawn, highest slot first), else 0. Pawns that have
// just reached the sixth rank count too in the late middle game (game stage 1)
// when `depth` is positive.
int promotionThreat(const Position& pos, int side, int margin, int depth);

// Pins and skewers through `square` (a piece of `side`): the largest material the
// opponent could win behind it along a line (at most 1248). Lowers `score` by a
// penalty for every such line.
int pinThreat(const Position& pos, int side, int square, int& score);

// Standard castling check for a stored move: the squares between king and rook are
// empty, the rook is the side's unmoved rook, and neither the king's square nor the
// two squares it crosses is attacked.
bool castlingPathFree(const Position& pos, int side, int kingSquare, int cross1, int cross2, int rookSquare);

}  // namespace zelmar
