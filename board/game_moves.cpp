#include "board/game_moves.h"

#include <algorithm>
#include <cstring>

#include "board/debug_check.h"
#include "board/game_record.h"
#include "board/make_move.h"
#include "board/root.h"
#include "board/self_check.h"
#include "board/tables.h"
#include "board/undo_flags.h"

namespace zelmar {

namespace {

constexpr u16 kHintFile = 0x8;
constexpr u16 kHintRank = 0x10;
constexpr u16 kHintBits = 0x3FF;
constexpr u16 kRecordKeepFlags = kRecordHasEval | kRecordBookMove | kRecordResultMask;
// The record keeps the low half of the undo entry's flags, whose in-check bit it shares.
static_assert(kRecordInCheck == kNodeInCheck);
constexpr int kCompactionPly = 397;

void recordFromUndo(GameRecordEntry& record, const UndoEntry& e) {
    record.move = e.move;
    record.capturedSlot = e.capturedSlot;
    record.capturedType = e.capturedType;
    record.mover = e.mover;
    record.toMovedCount = e.toMovedCount;
    record.enPassantBefore = e.enPassantBefore;
    record.irreversibleBefore = e.irreversibleBefore;
    record.keyLowBefore = e.keyLowBefore;
    record.keyHighBefore = e.keyHighBefore;
    // The engine's annotations of this ply survive a replay; the check mark is the move's own.
    record.flags = static_cast<u16>((record.flags & kRecordKeepFlags) | (e.flags & 0xFFFF));
}

void undoFromRecord(UndoEntry& e, const GameRecordEntry& record) {
    std::memset(&e, 0, sizeof(e));
    e.move = static_cast<Move>(record.move & ~kCheckBit);
    e.capturedSlot = record.capturedSlot;
    e.capturedType = record.capturedType;
    e.mover = record.mover;
    e.toMovedCount = record.toMovedCount;
    e.enPassantBefore = record.enPassantBefore;
    e.irreversibleBefore = record.irreversibleBefore;
    e.keyLowBefore = record.keyLowBefore;
    e.keyHighBefore = record.keyHighBefore;
    e.flags = record.flags;
    e.hangLogLength = kNoHangLog;  // the record keeps no hanging values: unmake works them out afresh
}

// Once the game nears the end of the record, drop everything older than two plies
// before the last capture or pawn move: no repetition can reach back past it. The
// moves dropped from the front go to the store of dropped plies while it has room.
void compactGameRecord(Position& root) {
    const int shift = root.lastIrreversible - 2;
    if (shift <= 0) return;
    DroppedPlies& store = droppedPlies;
    if (store.kept == store.dropped && store.kept + shift <= kDroppedPlyLimit) {
        std::copy_n(gameRecord.entries + 2, shift, store.entries + store.kept);
        store.kept += shift;
    } else {
        store.kept = 0;
    }
    store.dropped += shift;
    for (int i = shift; i <= root.ply; ++i) {
        gameRecord.entries[i - shift] = gameRecord.entries[i];
        gameRecord.entries[i - shift].irreversibleBefore =
            static_cast<u16>(gameRecord.entries[i - shift].irreversibleBefore - shift);
    }
    root.ply -= shift;
    root.lastIrreversible = 2;
    ZELMAR_DEBUG_ONLY(forgetBoards(root));
    gameRecord.current -= shift;
    gameRecord.plyCount -= shift;
    gameRecord.lastIndex -= shift;
}

// Takes the move of record entry `index` back on `pos`, which stands right after it.
void takeBackRecordedMove(Position& pos, int index) {
    const GameRecordEntry& record = gameRecord.entries[index];
    pos.undoTop = pos.undo + 1;
    undoFromRecord(pos.undo[1], record);
    pos.undo[0].move = index > 1 ? gameRecord.entries[index - 1].move & ~kCheckBit : 0;
    if ((record.move & ~kCheckBit) == NullMove)
        unmakeNull(pos);
    else
        unmake(pos);
}

}  // namespace

u16 textHint(Move move) {
    const Position& root = rootPosition();
    const int from = moveFrom(move), to = moveTo(move);
    const int type = root.pieceType[from], side = root.pieceColour[from];
    u16 hint = static_cast<u16>(type);
    if (type == Pawn || type == King || isCastling(move)) return hint;
    u32 rivals = root.attacks[side][to].attackers & root.slotsByType[type][side] & ~root.slotBit[from];
    while (rivals) {
        const int slot = highestSlot(rivals);
        rivals ^= 1u << slot;
        hint |= fileOf(root.pieceList[side][slot]) != fileOf(from) ? kHintFile : kHintRank;
    }
    return hint;
}

bool applyGameMove(Move move) {
    Position& root = rootPosition();
    if (root.ply + 1 >= kGameRecordSize - 1) return false;  // a record with no room left
    const u16 hint = move == NullMove ? 0 : textHint(move);
    const Move previous = root.undo[1].move;
    root.undoTop = root.undo;
    root.undo[0].move = previous;
    if (move == NullMove)
        makeNull(root);
    else
        make(root, move);

    GameRecordEntry& record = gameRecord.entries[root.ply];
    const GameRecordEntry storedEntry = record;
    const int storedLastIndex = gameRecord.lastIndex;
    recordFromUndo(record, *root.undoTop);
    record.textHint = static_cast<u16>((record.textHint & ~kHintBits) | hint);
    if (root.undoTop->flags & kNodeInCheck) record.move |= kCheckBit;
    gameRecord.current = root.ply;
    gameRecord.plyCount = root.ply;
    gameRecord.lastIndex = root.ply;
    gameRecord.sideToMove = root.sideToMove;

    if (move != NullMove && root.attacks[root.sideToMove][root.kingSquare(root.sideToMove ^ 1)].weights) {
        takeBackGameMove();
        gameRecord.entries[root.ply + 1] = storedEntry;
        gameRecord.lastIndex = storedLastIndex;
        return false;
    }
    gameRecord.ended = false;
    if (root.ply > kCompactionPly) compactGameRecord(root);
    return true;
}

void takeBackGameMove() {
    Position& root = rootPosition();
    takeBackRecordedMove(root, gameRecord.current);
    gameRecord.current -= 1;
    gameRecord.plyCount = gameRecord.current;
    gameRecord.sideToMove = root.sideToMove;
}

void positionBeforeRecord(Position& scratch) {
    copyForWorker(scratch, rootPosition(), 0);
    for (int i = gameRecord.current; i >= 2; --i) takeBackRecordedMove(scratch, i);
    // The compaction counts the plies before the record's start as negative, and
    // the 16-bit undo fields hold them modulo 2^16.
    scratch.lastIrreversible = static_cast<i16>(scratch.lastIrreversible);
}

}  // namespace zelmar
