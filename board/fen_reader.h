#pragma once
#include "board/setup.h"

namespace zelmar {

// What a FEN text describes, before any acceptance test.
struct FenPosition {
    Placement placement;
    int side;          // 0 White, 1 Black
    u32 setupFlags;    // castling and en passant word for the position set-up
    int halfMoveClock; // plies since the last capture or pawn move, 0..100
    int fullMove;      // full-move number, at least 1
};

// Whether a FEN was taken and, if not, why: a short text for the interface.
struct FenVerdict {
    const char* rejection = nullptr;
    explicit operator bool() const { return rejection == nullptr; }
};

// Reads the FEN fields of `text` (comments in braces are ignored; text after the
// thirteenth field, such as a "moves" list, is not looked at). Fails for fewer than
// eleven fields, a board that is not eight ranks, a character that is no piece
// letter in the board fields, a missing king, or a side to move other than "w"
// or "b".
FenVerdict parseFen(const char* text, FenPosition& fen);

// Accepts a parsed position when each side has one king, no pawn stands on the
// first or last rank, the material could arise in a game (promotions counted) and
// the side not to move is not in check; then it replaces the root position and
// starts a game record from it, with the FEN's half-move clock counting towards
// the fifty-move rule. On failure the previous position stays in force. The
// engine's state beyond the board is the caller's (see setUpFenGame).
FenVerdict setUpFenPosition(const FenPosition& fen);

// parseFen and setUpFenPosition together.
FenVerdict readFen(const char* text);

}  // namespace zelmar
