#include "board/position.h"

#include <cstring>

#include "board/debug_check.h"
#include "board/root.h"
#include "board/self_check.h"
#include "board/tables.h"

namespace zelmar {

Position positions[kPositionRecords];

namespace {
// Kings always sit in slot 0, so the king's "type mask" is a constant pair.
constexpr u32 kKingSlots[2] = {1, 1};
}  // namespace

int Position::slotOf(int square) const { return lowestSlot(slotBit[square]); }

void bindReferences(Position& pos) {
    pos.ownAttacks = pos.attacks[pos.sideToMove];
    pos.oppAttacks = pos.attacks[pos.sideToMove ^ 1];
    for (int d = 0; d < 16; ++d)
        pos.moversByDirection[d] = d < 4 ? pos.straightSliders : (d < 8 ? pos.diagonalSliders : pos.knights);
    pos.slotsByType[0] = kKingSlots;  // never read: no piece type 0
    pos.slotsByType[Pawn] = pos.pawns;
    pos.slotsByType[Knight] = pos.knights;
    pos.slotsByType[Bishop] = pos.bishops;
    pos.slotsByType[Rook] = pos.rooks;
    pos.slotsByType[Queen] = pos.queens;
    pos.slotsByType[King] = kKingSlots;
    pos.pawnFiles[0] = &pos.pawnFileBits[0][1];
    pos.pawnFiles[1] = &pos.pawnFileBits[1][1];
}

void copyForWorker(Position& worker, const Position& source, int threadIndex) {
    std::memcpy(static_cast<void*>(&worker), &source, kPositionCopyBytes);
    const int top = static_cast<int>(source.undoTop - source.undo);
    worker.undoTop = worker.undo + top;
    bindReferences(worker);
    worker.listStart[top] = worker.moveStack + (source.listStart[top] - source.moveStack);
    worker.threadIndex = threadIndex;
    ZELMAR_DEBUG_ONLY(forgetBoards(worker));
    ZELMAR_DEBUG_ONLY(checkPosition(worker, "copyForWorker after", worker.undoTop->move));
}

}  // namespace zelmar
