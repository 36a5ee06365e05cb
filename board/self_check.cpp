/*
 * Checks make and unmake in the debug build, for the records of positions[] only. rememberBoard
 * snapshots the board into the trail slot of the undo entry that the coming make will fill, and
 * marks that slot pending. After unmake the undo top is one below that entry again, so
 * checkBoardRestored finds the same index, compares the boards and clears the mark. forgetBoards
 * clears every mark when the undo stack was rebuilt by other means.
 */
#include "board/self_check.h"

#ifdef ZELMAR_DEBUG

#include <functional>
#include <string>

#include "board/board_snapshot.h"
#include "board/debug_check.h"
#include "board/root.h"
#include "board/verify.h"

namespace zelmar {

namespace {

// Per record of positions[] and undo entry, the board before the make that filled
// that entry; bit n of `pending` says that boardBefore[n] is waiting for its unmake.
struct BoardTrail {
    BoardSnapshot boardBefore[kUndoStackSize];
    u64 pending;
};
BoardTrail trails[kPositionRecords];

BoardTrail* trailOf(const Position& pos) {
    const std::less<const Position*> before;
    // std::less orders any two pointers, including ones outside the array, so a record that is not
    // in positions[] yields null and is never tracked.
    if (before(&pos, positions) || !before(&pos, positions + kPositionRecords)) return nullptr;
    return &trails[&pos - positions];
}

std::string moveText(Move move) {
    if (move == NullMove) return "null move";
    std::string text;
    for (int square : {moveFrom(move), moveTo(move)}) {
        text += static_cast<char>('a' + fileOf(square));
        text += static_cast<char>('1' + rankOf(square));
    }
    return text + " (kind " + std::to_string(moveKind(move)) + ")";
}

}  // namespace

void checkPosition(const Position& pos, const char* event, Move move) {
    const std::string differences = verifyPosition(pos);
    ZELMAR_ASSERT_MSG(differences.empty(), std::string(event) + " " + moveText(move) + " at ply " +
                                               std::to_string(pos.ply) + " left the position inconsistent:\n" +
                                               differences);
}

void rememberBoard(const Position& pos) {
    // One above the current top is the entry the coming make fills; the 64 entries fit the 64 bits
    // of pending.
    const int entry = static_cast<int>(pos.undoTop - pos.undo) + 1;
    ZELMAR_ASSERT_MSG(entry < kUndoStackSize, "undo stack full at ply " + std::to_string(pos.ply));
    BoardTrail* trail = trailOf(pos);
    if (!trail) return;
    takeBoardSnapshot(trail->boardBefore[entry], pos);
    trail->pending |= u64{1} << entry;
}

void checkBoardRestored(const Position& pos, const char* event) {
    const int entry = static_cast<int>(pos.undoTop - pos.undo) + 1;
    BoardTrail* trail = trailOf(pos);
    // An entry without a pending mark, such as one filled before forgetBoards, is not compared.
    if (!trail || !(trail->pending & (u64{1} << entry))) return;
    trail->pending &= ~(u64{1} << entry);
    // One reused buffer per thread, because threads check their own records at the same time.
    static thread_local BoardSnapshot now;
    takeBoardSnapshot(now, pos);
    const std::string differences = boardDifferences(trail->boardBefore[entry], now);
    ZELMAR_ASSERT_MSG(differences.empty(), std::string(event) + " " + moveText(pos.undo[entry].move) + " at ply " +
                                               std::to_string(pos.ply) +
                                               " did not restore the board as it was before the move:\n" +
                                               differences);
}

void forgetBoards(const Position& pos) {
    if (BoardTrail* trail = trailOf(pos)) trail->pending = 0;
}

}  // namespace zelmar

#endif
