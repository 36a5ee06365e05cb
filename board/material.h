#pragma once
#include "board/types.h"

namespace zelmar {

// The material signature of a colour (Position::material[c]): the sum over its
// pieces, king excluded, of kSignatureIncrement[type]. Bits 0-7 hold the non-pawn
// material in points (knight and bishop 3, rook 5, queen 10), bits 8-15 the
// number of non-pawn pieces, bits 16-19 the pawns, then two bits each for the
// knights (20-21), bishops (22-23), rooks (24-25) and queens (26-27). Move
// generation keeps the two-bit counts from overflowing. This header is the only
// place that knows the layout.

constexpr u32 kPawnsField = 0x000F0000;
constexpr u32 kKnightsField = 0x00300000;
constexpr u32 kBishopsField = 0x00C00000;
constexpr u32 kRooksField = 0x03000000;
constexpr u32 kQueensField = 0x0C000000;

// Increment by type.
inline constexpr u32 kSignatureIncrement[7] = {0, 0x10000, 0x100103, 0x400103, 0x1000105, 0x400010A, 0};

constexpr int nonPawnPoints(u32 signature) { return static_cast<int>(signature & 0xFF); }
constexpr int nonPawnPieces(u32 signature) { return static_cast<int>((signature >> 8) & 0xFF); }
constexpr int pawnCount(u32 signature) { return static_cast<int>((signature >> 16) & 15); }
constexpr int knightCount(u32 signature) { return static_cast<int>((signature >> 20) & 3); }
constexpr int bishopCount(u32 signature) { return static_cast<int>((signature >> 22) & 3); }
constexpr int rookCount(u32 signature) { return static_cast<int>((signature >> 24) & 3); }
constexpr int queenCount(u32 signature) { return static_cast<int>((signature >> 26) & 3); }
// No piece besides the king and at most `pawns` pawns: every piece sets a count
// above the pawns' field, so one comparison of the whole word decides.
constexpr bool onlyPawnsAtMost(u32 signature, int pawns) {
    return signature < static_cast<u32>(pawns + 1) * kSignatureIncrement[Pawn];
}

// Each count reads exactly its field, and each increment adds one to its type's
// count and, for a piece, one piece and its points.
static_assert(pawnCount(kPawnsField) == 15 && pawnCount(~kPawnsField) == 0);
static_assert(knightCount(kKnightsField) == 3 && knightCount(~kKnightsField) == 0);
static_assert(bishopCount(kBishopsField) == 3 && bishopCount(~kBishopsField) == 0);
static_assert(rookCount(kRooksField) == 3 && rookCount(~kRooksField) == 0);
static_assert(queenCount(kQueensField) == 3 && queenCount(~kQueensField) == 0);
static_assert(pawnCount(kSignatureIncrement[Pawn]) == 1 && (kSignatureIncrement[Pawn] & ~kPawnsField) == 0);
static_assert(knightCount(kSignatureIncrement[Knight]) == 1 && (kSignatureIncrement[Knight] & ~kKnightsField) == 0x103);
static_assert(bishopCount(kSignatureIncrement[Bishop]) == 1 && (kSignatureIncrement[Bishop] & ~kBishopsField) == 0x103);
static_assert(rookCount(kSignatureIncrement[Rook]) == 1 && (kSignatureIncrement[Rook] & ~kRooksField) == 0x105);
static_assert(queenCount(kSignatureIncrement[Queen]) == 1 && (kSignatureIncrement[Queen] & ~kQueensField) == 0x10A);

}  // namespace zelmar
