#pragma once
#include "board/types.h"

namespace zelmar {

// 64-bit piece-square keys, stored as low and high halves, indexed by
// ((type - 1) * 2 + colour) * 64 + square.
struct KeyHalves {
    u32 low;
    u32 high;
};
extern KeyHalves pieceSquareKeys[768];

// 32-bit square keys, XORed into the low half only: the en passant square, and a
// castling rook square while its castling right is absent. Position set-up may
// copy the corner keys onto the castling rook squares of a Chess960 game.
extern u32 squareKeys[64];

inline const KeyHalves& pieceKey(int colour, int type, int square) {
    return pieceSquareKeys[((type - 1) * 2 + colour) * 64 + square];
}

void initKeys();

}  // namespace zelmar
