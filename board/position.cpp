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

// The copy below takes the undo stack apart from the fields around it.
static_assert(offsetof(Position, evalUpper) == offsetof(Position, undo) + sizeof(Position::undo));

void copyForWorker(Position& worker, const Position& source, int threadIndex) {
    // The copy is made under the split lock, so it takes only what the worker
    // reads: of the undo stack the live entries, from the root's entry (the
    // repetition test and the nodes' looks at their parent reach down to it) to
    // the node's own; the entries above are written by make before anyone reads them.
    const int top = static_cast<int>(source.undoTop - source.undo);
    std::memcpy(static_cast<void*>(&worker), &source, offsetof(Position, undo));
    std::memcpy(static_cast<void*>(worker.undo), source.undo, (top + 1) * sizeof(UndoEntry));
    std::memcpy(static_cast<void*>(&worker.evalUpper), &source.evalUpper,
                kPositionCopyBytes - offsetof(Position, evalUpper));
    worker.undoTop = worker.undo + top;
    bindReferences(worker);
    worker.listStart[top] = worker.moveStack + (source.listStart[top] - source.moveStack);
    worker.threadIndex = threadIndex;
    ZELMAR_DEBUG_ONLY(forgetBoards(worker));
    ZELMAR_DEBUG_ONLY(checkPosition(worker, "copyForWorker after", worker.undoTop->move));
}

}  // namespace zelmar
