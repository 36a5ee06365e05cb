#pragma once
#include "board/position.h"

namespace zelmar {

// Absolute rank of the relative `rank` (0-based, from the colour's own side).
constexpr int absoluteRank(int colour, int rank) { return colour == White ? rank : 7 - rank; }

// Does `colour` have a pawn on its 6th or 7th rank?
inline bool hasAdvancedPawn(const Position& pos, int colour) {
    const u32 live = pos.liveSlots[colour];
    return ((pos.pawnsOnRank[colour][absoluteRank(colour, 5)] | pos.pawnsOnRank[colour][absoluteRank(colour, 6)]) &
            live) != 0;
}

// Does `colour` have a pawn on its 7th rank?
inline bool hasPawnOnSeventh(const Position& pos, int colour) {
    return (pos.pawnsOnRank[colour][absoluteRank(colour, 6)] & pos.liveSlots[colour]) != 0;
}

// A pawn move to the mover's 6th or 7th rank with no pawn standing in front of it.
inline bool pawnRunsFree(const Position& pos, int side, int from, int to) {
    if (pos.pieceType[from] != Pawn) return false;
    const int rank = side == White ? rankOf(to) : 7 - rankOf(to);
    if (rank != 5 && rank != 6) return false;
    return pos.pieceType[to + (side == White ? 8 : -8)] != Pawn;
}

// Deep lines stop before the undo stack or the move stack could run out: the
// node is then scored by its static evaluation.
constexpr int kDeepestPly = kMaxPly - 2;
constexpr int kMoveStackReserve = 256;
inline bool nearStackLimit(const Position& pos, int ply) {
    return ply >= kDeepestPly || pos.listStart[ply] + kMoveStackReserve > pos.moveStack + kMoveStackSize;
}

}  // namespace zelmar
