#include "board/tables.h"
#include "board/undo_flags.h"
#include "search/search.h"

namespace zelmar {

namespace {

// Sum of the hanging values of `colour`'s threatened pieces that the piece on `to` attacks.
int newlyAttackedHanging(const Position& pos, int colour, int to) {
    const u32 attacker = pos.slotBit[to];
    const int mover = colour ^ 1;
    int sum = 0;
    for (u32 mask = pos.threatened[colour]; mask;) {
        const int slot = lowestSlot(mask);
        mask ^= 1u << slot;
        const int square = pos.pieceList[colour][slot];
        if (pos.attacks[mover][square].attackers & attacker) sum += pos.hanging[square];
    }
    return sum;
}

// A pawn that no pawn can stop any more: nothing on its file ahead of the square in
// front of it from its own side, nothing of the enemy on its file or the files beside it.
bool passedBeyondFront(const Position& pos, int mover, int to) {
    const int file = fileOf(to), rank = rankOf(to);
    const u32 beyond = mover == White ? (0xFFu << (rank + 2)) & 0xFF : (1u << (rank - 1)) - 1;
    const int other = mover ^ 1;
    if (pos.pawnFiles[mover][file] & beyond) return false;
    return ((pos.pawnFiles[other][file - 1] | pos.pawnFiles[other][file] | pos.pawnFiles[other][file + 1]) & beyond) == 0;
}

}  // namespace

void classify(Position& pos, int mover, int to, int alpha, int nullWindow) {
    const int other = mover ^ 1;
    UndoEntry& child = *pos.undoTop;
    const UndoEntry& parent = pos.undoTop[-1];
    pos.hangBalanceChange =
        (child.hangSumBefore[mover] - pos.hangSum[mover]) - (child.hangSumBefore[other] - pos.hangSum[other]);
    const int g = pos.lastGain;
    const int t = pos.hangBalanceChange + g;
    const int b = g - pos.hanging[to];

    if ((b < 0 || g == 0 || t < 0) && t < 1)
        pos.tacticalSwing = t < -191 ? -16 : (t < 0 ? -8 : 0);
    else
        pos.tacticalSwing = t <= 128 ? 8 : 16;
    child.moveBalance = static_cast<i16>(b);

    // Tactically promising: the swing is positive and the gain can matter for the window.
    if (pos.tacticalSwing > 0) {
        bool promising;
        if (nullWindow == 0 || (child.flags & kNodeHashOrResearch)) {
            promising = true;
        } else {
            const int e = parent.staticEval;
            if (alpha < e - 32 || e + g + pos.hangBalanceChange <= alpha || pos.hangSum[other] + g + e <= alpha)
                promising = false;
            else if (b >= 0)
                promising = true;
            else
                promising = g - pos.hanging[to] - newlyAttackedHanging(pos, other, to) + pos.hangSum[other] + e > alpha;
        }
        if (promising) child.flags |= kNodeTactical;
    }

    // Passed-pawn pushes.
    if (pos.pieceType[to] == Pawn) {
        const int toPromotion = mover == White ? 7 - rankOf(to) : rankOf(to);
        const int front = to + (mover == White ? 8 : -8);
        if (toPromotion >= 1 && toPromotion <= 4 &&
            (nullWindow == 0 || pos.hanging[to] == 0 || (child.flags & kNodeHashOrResearch)) &&
            pos.pieceType[front] != Pawn && passedBeyondFront(pos, mover, to)) {
            child.flags |= kNodePasserPush;
            if (toPromotion < 3) child.flags |= kNodeAdvancedPasser;
        }
    }
}

}  // namespace zelmar
