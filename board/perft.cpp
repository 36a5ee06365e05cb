/*
 * Counts the leaf nodes of the legal move tree by recursion: each generated move is made, kept
 * only when the mover's king is not left attacked, and unmade.
 */
#include "board/perft.h"

#include "board/make_move.h"
#include "board/movegen.h"

namespace zelmar {

u64 perft(Position& pos, int depth) {
    // The tree of depth 0 is the position itself: one leaf.
    if (depth <= 0) return 1;
    const int ply = static_cast<int>(pos.undoTop - pos.undo);
    int info = 0;
    const int count = pos.inCheck() ? generateEvasions(pos, pos.sideToMove, ply, kModeFullWidth, info)
                                    : generateAll(pos, pos.sideToMove, ply, kModeFullWidth);
    const ScoredMove* list = pos.listStart[ply];
    u64 nodes = 0;
    for (int i = 0; i < count; ++i) {
        make(pos, list[i].move);
        // At depth 1 a legal move counts as one leaf without generating another ply.
        if (!leftKingAttacked(pos)) nodes += depth > 1 ? perft(pos, depth - 1) : 1;
        unmake(pos);
    }
    return nodes;
}

}  // namespace zelmar
