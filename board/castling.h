#pragma once
#include "board/types.h"

namespace zelmar {

// Castling set-up of the current game: where each side's castling rooks start and
// whether Chess960 castling (king "captures" its rook) is in force. Written by the
// position set-up only, read by make, unmake and move generation.
struct CastlingSetup {
    u8 rookSquare[2][2];   // [colour][0 king side, 1 queen side]
    bool chess960;
};

extern CastlingSetup castlingSetup;

}  // namespace zelmar
