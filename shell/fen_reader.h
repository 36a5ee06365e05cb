#pragma once
#include "board/setup.h"

namespace zelmar {

// What a FEN text describes, before any acceptance test.
struct FenPosition {
    Placement placement;
    int side;          // 0 White, 1 Black
    u32 setupFlags;    // castling and en passant word for the position set-up
    int fullMove;      // full-move number, at least 1
};

// Reads the FEN fields of `text` (comments in braces are ignored; text after the
// thirteenth field, such as a "moves" list, is not looked at). Fails for fewer than
// eleven fields, a character that is no piece letter in the board fields, or a
// missing king.
bool parseFen(const char* text, FenPosition& fen);

// Accepts a parsed position when each side has one king, no pawn stands on the
// first or last rank and the material could arise in a game (promotions counted);
// then it replaces the root position and starts a game record from it. On failure
// the previous position stays in force.
bool setUpFenPosition(const FenPosition& fen);

// parseFen and setUpFenPosition together.
bool readFen(const char* text);

}  // namespace zelmar
