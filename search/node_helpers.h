#pragma once
#include "board/debug_check.h"
#include "board/position.h"
#include "board/undo_flags.h"
#include "endgame/eval_cache.h"
#include "search/search.h"
#include "search/transposition_table.h"

namespace zelmar {

// Starts loading the evaluation cache slot of the position with upper key half
// `keyHigh` and `side` to move, and its table bucket when that node will ask the
// table: both usually come from main memory, and the node reads them only after
// its entry steps (or, for a child, after make), which hide most of the wait.
inline void prefetchNodeEntries(u32 keyHigh, int side, bool asksTable) {
    if (asksTable) prefetchTableBucket(keyHigh, side);
    prefetchEvalCacheSlot(keyHigh, side);
}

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
    return ply >= kDeepestPly || pos.moveStack + kMoveStackSize - pos.listStart[ply] < kMoveStackReserve;
}

#ifdef ZELMAR_DEBUG
// Debug build, on entry to search() and quiescence(): an open window (its bounds
// may lie beyond the score range: the root widens a depth-1 window by 192), a ply
// below the root and within the stacks, the undo entry and the move list of that
// ply inside their arrays.
inline void checkNodeEntry(const Position& pos, const char* node, int ply, int alpha, int beta) {
    const auto where = [&] {
        return std::string(node) + " at ply " + std::to_string(ply) + ", window " + std::to_string(alpha) + " .. " +
               std::to_string(beta) + ", undo entry " + std::to_string(pos.undoTop - pos.undo);
    };
    ZELMAR_ASSERT_MSG(alpha < beta, where());
    ZELMAR_ASSERT_MSG(ply > 1 && ply <= kDeepestPly, where());
    ZELMAR_ASSERT_MSG(pos.undoTop > pos.undo && pos.undoTop - pos.undo < kUndoStackSize - 1, where());
    ZELMAR_ASSERT_MSG(pos.listStart[ply] >= pos.moveStack && pos.listStart[ply] <= pos.moveStack + kMoveStackSize,
                      where());
}
#endif

// How many plies the null move saves. `selectivity` is the option value (0..7):
// bit 2 asks for the deeper reduction, which Smart Search softens near the horizon
// when few pieces are left; bits 1 and 2 together allow three plies unless the
// move before was a null move too.
constexpr int nullMoveReduction(int selectivity, bool smartSearch, int depth, int nonPawnPoints,
                                bool previousWasNull) {
    if (!(selectivity & 4)) return 1;
    if ((selectivity & 2) && !previousWasNull) {
        const bool deep = depth >= 8 || (depth >= 6 && nonPawnPoints > 8);
        return deep || !smartSearch ? 3 : 2;
    }
    return smartSearch && depth < 3 && nonPawnPoints <= 8 ? 1 : 2;
}

// Extension credit (1/32 ply) of a passed-pawn push into a node whose value is in
// doubt. `frontHeld`: the pawn's side covers the square in front of it at least as
// strongly as the defender; `flatPvCredit`: a PV node earns 24 whatever the rank.
constexpr int passedPawnCredit(u32 nodeFlags, bool principal, bool frontHeld, bool flatPvCredit) {
    if (!(nodeFlags & kNodePasserPush)) return 0;
    const bool advanced = (nodeFlags & kNodeAdvancedPasser) != 0;
    if (principal) return flatPvCredit ? 24 : (advanced ? 32 : 16);
    if (!advanced) return 0;
    return frontHeld ? 24 : 16;
}

// Internal iterative deepening of a PV node without a table move: passes at the
// node's parity (1, 3, 5 ... or 2, 4 ...) up to the full depth. A pass that fails
// low is repeated once with an open window before going two plies deeper.
struct DeepeningPass {
    int depth;
    bool openWindow;  // a repeat of the same depth with alpha at -infinity
    bool last;        // the pass at the node's full depth
};
constexpr int firstDeepeningDepth(int fullDepth) { return 2 - fullDepth % 2; }
constexpr DeepeningPass nextDeepeningPass(int depth, int fullDepth, bool failedLow, bool repeated) {
    DeepeningPass next = failedLow && !repeated ? DeepeningPass{depth, true, false}
                                                : DeepeningPass{depth + 2, false, false};
    if (next.depth + 1 >= fullDepth) {
        next.depth = fullDepth;
        next.last = true;
    }
    return next;
}

}  // namespace zelmar
