#pragma once
#include "board/position.h"

namespace zelmar {

// The pawn term, White's point of view: every pawn's piece-square value plus king
// shelter, centre occupation, protected advance, weak, isolated, backward and
// doubled pawns, pawn storms, passed pawns (sliders behind them, the king race,
// the square of the defending king, blockaders), candidate passed pawns and the
// Hyper-Modern Play correction. Exactly one of whiteToMove and blackToMove is true.
// Fills the per-colour pawn centrality sums (pawnScratch) and may raise
// largestThreat/secondThreat of a colour that faces a pawn about to promote.
int pawnStructure(Position& pos, bool whiteToMove, bool blackToMove);

// How central a square is: 0 in the corners, 12 on d4, e4, d5 and e5; 8 or more
// exactly on the sixteen squares c3..f6.
inline constexpr u8 kCentrality[64] = {
    0, 1, 2, 3,  3,  2, 1, 0,  //
    1, 3, 5, 6,  6,  5, 3, 1,  //
    2, 5, 8, 9,  9,  8, 5, 2,  //
    3, 6, 9, 12, 12, 9, 6, 3,  //
    3, 6, 9, 12, 12, 9, 6, 3,  //
    2, 5, 8, 9,  9,  8, 5, 2,  //
    1, 3, 5, 6,  6,  5, 3, 1,  //
    0, 1, 2, 3,  3,  2, 1, 0,
};

// The centrality that the pawns of `colour` hold on light (dark = 0) or dark
// (dark = 1) squares, as the last pawnStructure call found it: one byte each of
// pawnScratch, White light, White dark, Black light, Black dark from the low end.
inline int pawnCentreSum(const Position& pos, int colour, int dark) {
    return (static_cast<u32>(pos.pawnScratch) >> (8 * (2 * colour + dark))) & 0xFF;
}

}  // namespace zelmar
