#pragma once
#include "board/position.h"

namespace zelmar {

// The squares around a king are held as an 8-bit mask, one bit per direction from
// the king: east 1, north 2, west 4, south 8, north-west 16, north-east 32,
// south-west 64, south-east 128 (bit 1 << direction).
//
// Two questions are asked about them, by the ordering of checking moves and by the
// king-safety evaluation alike: where could the king still step, and which of
// those squares would a checking piece take away from it.

struct KingSurvey {
    u32 blocked;  // neighbours holding the defender's own pieces or the attacker's pawns,
                  // knights and bishops: pieces that stop a queen's line through them
    u32 flight;   // neighbours without a defender's piece that the attacker does not attack
    u32 reach;    // slot mask of the attacker's pieces bearing on any neighbour, directly or by x-ray
};

// Forgets the previous survey's sole attackers: soleCoverage of each slot in
// soleAttackers, then soleAttackers itself.
void clearSoleAttackers(Position& pos);

// Surveys the neighbours of the king of `attacker ^ 1` on `kingSquare`. A neighbour
// that the attacker reaches with exactly one piece puts that piece into
// pos.soleAttackers and the neighbour's bit into pos.soleCoverage[its slot]: if that
// piece moves away to give check, the square may open up for the king again.
// Clears the previous survey's scratch first.
KingSurvey surveyKingNeighbours(Position& pos, int kingSquare, int attacker);

// ---- Coverage of a checking piece ------------------------------------------
// The king's neighbours, other than the checking square itself, that a piece
// checking from that square attacks, the king's own square counted as empty.
// `d` is the direction from the king to the checking piece.

// A slider further away, or a bishop next to the king: the two neighbours on its
// line through the king. A knight (directions 8..15): the one neighbour it also
// attacks.
inline constexpr u8 kLineCoverage[16] = {5, 10, 5, 10, 144, 96, 96, 144, 128, 16, 64, 32, 16, 128, 32, 64};
constexpr u32 lineCoverage(int d) { return kLineCoverage[d]; }

// A rook on a straight neighbour: its line through the king and the two squares beside it.
inline constexpr u8 kRookContactCoverage[4] = {164, 56, 81, 194};
constexpr u32 rookContactCoverage(int d) { return kRookContactCoverage[d]; }

// A queen two squares away on a rank or file.
inline constexpr u8 kQueenTwoAwayCoverage[4] = {165, 58, 85, 202};
constexpr u32 queenTwoAwayCoverage(int d) { return kQueenTwoAwayCoverage[d]; }

// A queen on any neighbour. On a diagonal neighbour its lines to the far corners run
// through the two straight neighbours it shares with the king; a blocked straight
// neighbour (a survey's `blocked` mask) is still attacked but shields the square
// behind it.
inline constexpr u8 kQueenStraightCoverage[4] = {174, 61, 91, 199};
inline constexpr u8 kQueenDiagonalCoverage[4] = {230, 211, 188, 121};
// Per diagonal direction: the two straight neighbours next to the queen, each with
// the square behind it on the queen's line.
inline constexpr u8 kDiagonalShield[4][2][2] = {
    {{2, 32}, {4, 64}}, {{2, 16}, {1, 128}}, {{8, 128}, {4, 16}}, {{8, 64}, {1, 32}}};

constexpr u32 queenContactCoverage(int d, u32 blocked) {
    if (d < 4) return kQueenStraightCoverage[d];
    u32 cover = kQueenDiagonalCoverage[d - 4];
    for (const auto& shield : kDiagonalShield[d - 4])
        if (blocked & shield[0]) cover &= ~static_cast<u32>(shield[1]);
    return cover;
}

// The coverage that the quiet-check ordering credits to a piece of `type` checking
// from `to`: contact coverage for a rook or queen next to the king, the queen's
// two-away coverage, otherwise the line through the king (knights: their neighbour).
u32 checkCoverage(int type, int kingSquare, int to, u32 blocked);

}  // namespace zelmar
