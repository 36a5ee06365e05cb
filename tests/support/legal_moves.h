#pragma once
#include <string_view>
#include <vector>

#include "board/make_move.h"
#include "board/move_text.h"
#include "board/movegen.h"

// The legal moves of a position, judged with the engine's own move generator.
namespace zelmar::testing {

// The ply of the position's current node: its move list starts at listStart[ply].
inline int currentPly(const Position& pos) { return static_cast<int>(pos.undoTop - pos.undo); }

// The pseudo-legal moves the full generator writes for the side to move.
inline std::vector<ScoredMove> generatedMoves(Position& pos, int mode = kModeFullWidth) {
    const int ply = currentPly(pos);
    const int count = generateAll(pos, pos.sideToMove, ply, mode);
    return {pos.listStart[ply], pos.listStart[ply] + count};
}

// Every legal move of the side to move (check evasions when in check).
inline std::vector<Move> legalMoves(Position& pos) {
    const int ply = currentPly(pos);
    const int count = generateMoves(pos, ply);
    const std::vector<ScoredMove> candidates(pos.listStart[ply], pos.listStart[ply] + count);
    std::vector<Move> legal;
    for (const ScoredMove& candidate : candidates) {
        make(pos, candidate.move);
        if (!leftKingAttacked(pos)) legal.push_back(candidate.move);
        unmake(pos);
    }
    return legal;
}

// The legal move a move text names ("e2e4", "e7e8n", "e1g1", "Nf3"), or 0.
inline Move legalMove(Position& pos, std::string_view text) {
    const Move read = readMoveText(text, pos);
    return read ? findLegalMove(pos, moveFrom(read), moveTo(read), moveKind(read)) : 0;
}

}  // namespace zelmar::testing
