#pragma once
#include <string>

#include "board/position.h"

namespace zelmar {

// The FEN text of `pos`, with `fullMove` as its full-move number: placement, side
// to move, castling rights ("KQkq" style, or the rooks' files in Chess960), the en
// passant square and the plies since the last capture or pawn move.
std::string fenText(const Position& pos, int fullMove);

}  // namespace zelmar
