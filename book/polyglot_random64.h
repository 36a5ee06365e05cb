#pragma once
#include "board/types.h"

namespace zelmar {

// Key numbers of the Polyglot opening-book format, the common exchange format of
// opening books: the position key is the XOR of the entries that describe it.
constexpr int kPolyglotRandomCount = 781;
constexpr int kPolyglotCastleIndex = 768;      // White short, White long, Black short, Black long
constexpr int kPolyglotEnPassantIndex = 772;   // + file of the pawn that may be taken
constexpr int kPolyglotTurnIndex = 780;        // XORed in when White is to move

extern const u64 kPolyglotRandom64[kPolyglotRandomCount];

}  // namespace zelmar
