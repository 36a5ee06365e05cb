/*
 * Sets up a Position from a piece placement, a side to move and a word of set-up flags, then
 * resets the shared game state to match. Each piece gets a slot chosen by its type. The slot
 * masks, material and value sums are derived from the finished slots, the references are bound,
 * and the attack records and hanging values are built. The castling set-up, rook square keys,
 * castling rights, en passant and game record are committed only when the side to move cannot
 * capture the enemy king.
 */
#include "board/setup.h"

#include <cstring>

#include "board/attacks.h"
#include "board/castling.h"
#include "board/debug_check.h"
#include "board/exchange.h"
#include "board/game_record.h"
#include "board/keys.h"
#include "board/material.h"
#include "board/self_check.h"
#include "board/tables.h"
#include "board/undo_flags.h"

namespace zelmar {

// Indexed by colour, then short (0) and long (1) castling. Each accepted set-up overwrites it.
CastlingSetup castlingSetup{{{7, 0}, {63, 56}}, false};
GameRecord gameRecord;
DroppedPlies droppedPlies;

const Placement& standardPlacement() {
    // Built once, on first use. Squares 0..7 hold White's back rank with the king on file 4,
    // squares 8..15 hold White's pawns, and squares 48..63 hold Black's mirror image.
    static const Placement placement = [] {
        Placement p{};
        static constexpr u8 backRank[8] = {Rook, Knight, Bishop, Queen, King, Bishop, Knight, Rook};
        for (int sq = 0; sq < 64; ++sq) {
            p.type[sq] = NoPiece;
            p.colour[sq] = NoColour;
        }
        for (int file = 0; file < 8; ++file) {
            p.type[file] = backRank[file];
            p.colour[file] = White;
            p.type[8 + file] = Pawn;
            p.colour[8 + file] = White;
            p.type[48 + file] = Pawn;
            p.colour[48 + file] = Black;
            p.type[56 + file] = backRank[file];
            p.colour[56 + file] = Black;
        }
        return p;
    }();
    return placement;
}

namespace {

bool slotFree(const Position& pos, int colour, int slot) { return pos.pieceList[colour][slot] == NoSquare; }

// Slot of a newly placed piece: king 0, queen 1, rooks 2/3, light bishop 4, dark
// bishop 5, knights 6/7, pawns from 15 down; others the lowest free slot from 8 up.
int chooseSlot(const Position& pos, int colour, int type, int square) {
    int first = -1, second = -1;
    switch (type) {
        case King: first = second = 0; break;
        case Queen: first = second = 1; break;
        case Rook: first = 2; second = 3; break;
        // Two bishops on the same square colour want the same slot, so the second one falls
        // through to the free slots.
        case Bishop: first = second = geometry.squareIsDark[square] ? 5 : 4; break;
        case Knight: first = 6; second = 7; break;
        case Pawn:
            for (int slot = 15; slot > 0; --slot)
                if (slotFree(pos, colour, slot)) return slot;
            return -1;
    }
    if (slotFree(pos, colour, first)) return first;
    if (slotFree(pos, colour, second)) return second;
    for (int slot = 8; slot < 16; ++slot)
        if (slotFree(pos, colour, slot)) return slot;
    // Slots 1..7 are the last resort. For example, a third knight beside eight pawns in slots
    // 15..8 finds 6, 7 and 8..15 taken and gets the lowest free slot of 1..7. -1 means all sixteen
    // slots are in use.
    for (int slot = 1; slot < 8; ++slot)
        if (slotFree(pos, colour, slot)) return slot;
    return -1;
}

void clearScratch(Position& pos) {
    pos.lastGain = 0;
    pos.phaseKey[0] = pos.phaseKey[1] = -1;  // material fields not computed yet
    pos.largestThreat[0] = pos.largestThreat[1] = 0;
    pos.secondThreat[0] = pos.secondThreat[1] = 0;
    pos.pawnScratch = 0;
    pos.soleAttackers = 0;
    std::memset(pos.soleCoverage, 0, sizeof(pos.soleCoverage));
    pos.kingAttackers[0] = pos.kingAttackers[1] = 0;
    pos.checkBonus = 0;
    pos.checkHistory[0] = pos.checkHistory[1] = 0;
    pos.hangBalanceChange = 0;
    pos.tacticalSwing = 0;
    // Every ply's move list starts empty at the base of the move stack.
    for (ScoredMove*& start : pos.listStart) start = pos.moveStack;
}

// Castling rights: a present right keeps its rook square's moved counter at 0, an
// absent one sets it to 1 and puts the square's key into the position key.
void applyCastlingRights(Position& pos, int colour, u32 flags, u32 shortBit, u32 longBit) {
    // Either right on its own makes the king count as unmoved, even when placement set its counter
    // to 1 because it stands off its standard square.
    if (flags & (shortBit | longBit)) pos.movedCount[pos.kingSquare(colour)] = 0;
    const u32 rights[2] = {shortBit, longBit};
    for (int side = 0; side < 2; ++side) {
        int rookSquare = castlingSetup.rookSquare[colour][side];
        if (flags & rights[side]) {
            pos.movedCount[rookSquare] = 0;
        } else {
            pos.movedCount[rookSquare] = 1;
            // Positions that differ only in castling rights get different keys, and only keyLow
            // carries them.
            pos.keyLow ^= squareKeys[rookSquare];
        }
    }
}

}  // namespace

// Rebuilds every per-type mask and the pawn rank and file tables from liveSlots and pieceList
// alone. Slot 0, the king's, is skipped, so kings add neither material nor value sum.
void deriveSlotMasks(Position& pos) {
    for (int c = 0; c < 2; ++c) {
        pos.pawns[c] = pos.knights[c] = pos.bishops[c] = pos.rooks[c] = pos.queens[c] = 0;
        pos.diagonalSliders[c] = pos.straightSliders[c] = pos.sliders[c] = 0;
        std::memset(pos.pawnsOnRank[c], 0, sizeof(pos.pawnsOnRank[c]));
        std::memset(pos.pawnFileBits[c], 0, sizeof(pos.pawnFileBits[c]));
        pos.material[c] = 0;
        pos.valueSum[c] = 0;
        for (u32 mask = pos.liveSlots[c] & ~1u; mask;) {
            int slot = highestSlot(mask);
            u32 bit = 1u << slot;
            mask ^= bit;
            int square = pos.pieceList[c][slot];
            int type = pos.pieceType[square];
            pos.material[c] += kSignatureIncrement[type];
            pos.valueSum[c] += kExchangeValue[type];
            switch (type) {
                case Pawn:
                    pos.pawns[c] |= bit;
                    pos.pawnsOnRank[c][rankOf(square)] |= bit;
                    // File f goes to index f + 1, so indexes 0 and 9 stay empty as the outer
                    // neighbours of the edge files. Bit r marks a pawn on rank r: a pawn on square
                    // 12 sets bit 1 of index 5.
                    pos.pawnFileBits[c][fileOf(square) + 1] |= static_cast<u8>(1u << rankOf(square));
                    break;
                case Knight: pos.knights[c] |= bit; break;
                case Bishop: pos.bishops[c] |= bit; pos.diagonalSliders[c] |= bit; break;
                case Rook: pos.rooks[c] |= bit; pos.straightSliders[c] |= bit; break;
                case Queen:
                    pos.queens[c] |= bit;
                    pos.diagonalSliders[c] |= bit;
                    pos.straightSliders[c] |= bit;
                    break;
            }
        }
        pos.sliders[c] = pos.diagonalSliders[c] | pos.straightSliders[c];
    }
}

int setupPosition(Position& pos, const Placement& given, int side, u32 flags) {
    clearScratch(pos);
    // kStandardStart as the side selects the standard placement with White to move, and `given` is
    // ignored.
    const Placement& placement = side == kStandardStart ? standardPlacement() : given;
    if (side == kStandardStart) side = White;

    // Castling rooks start in the corners unless the set-up names their files.
    CastlingSetup castling{{{7, 0}, {63, 56}}, false};
    // Any of the upper 16 bits switches to named rook files. Three-bit fields at bits 16 and 20
    // give Black's short and long file, and those at 24 and 28 give White's; each field is used
    // only when its own flag bit is set. A field of 5 gives square 5 for White and square 61 for
    // Black.
    if (flags >> 16) {
        castling.chess960 = true;
        if (flags & kSetupWhiteShortFile) castling.rookSquare[White][0] = static_cast<u8>((flags >> 24) & 7);
        if (flags & kSetupWhiteLongFile) castling.rookSquare[White][1] = static_cast<u8>((flags >> 28) & 7);
        if (flags & kSetupBlackShortFile) castling.rookSquare[Black][0] = static_cast<u8>(56 + ((flags >> 16) & 7));
        if (flags & kSetupBlackLongFile) castling.rookSquare[Black][1] = static_cast<u8>(56 + ((flags >> 20) & 7));
    }

    pos.enPassant = 0;
    pos.keyLow = pos.keyHigh = 0;
    pos.liveSlots[0] = pos.liveSlots[1] = 0;
    std::memset(pos.pieceList, NoSquare, sizeof(pos.pieceList));
    const Placement& start = standardPlacement();
    for (int sq = 0; sq < 64; ++sq) {
        pos.movedCount[sq] = 0;
        pos.slotBit[sq] = 0;
        pos.pieceType[sq] = placement.type[sq];
        pos.pieceColour[sq] = placement.type[sq] ? placement.colour[sq] : NoColour;
        if (!placement.type[sq]) continue;
        int colour = placement.colour[sq], type = placement.type[sq];
        // A piece that differs from the standard start's piece on its square counts as moved. The
        // castling rights below set the king and rook counters back to 0 where a right allows it.
        if (type != start.type[sq] || colour != start.colour[sq]) pos.movedCount[sq] = 1;
        int slot = chooseSlot(pos, colour, type, sq);
        pos.pieceList[colour][slot] = static_cast<u8>(sq);
        pos.slotBit[sq] = 1u << slot;
        pos.liveSlots[colour] |= 1u << slot;
        const KeyHalves& key = pieceKey(colour, type, sq);
        pos.keyLow ^= key.low;
        pos.keyHigh ^= key.high;
    }

    // The masks need the finished slots, and the references are bound to this record before the
    // attack records and hanging values are built from it.
    deriveSlotMasks(pos);
    pos.sideToMove = side;
    bindReferences(pos);
    buildAttackRecords(pos);
    rebuildHanging(pos);
    pos.ply = 1;
    pos.lastIrreversible = 1;
    pos.fiftyCarry = 0;
    pos.lastTo = 0;
    pos.undoTop = pos.undo;
    // The root's undo entry holds no move. Zeroing it clears its flags, mover and hang log length
    // before the fields set below.
    std::memset(&pos.undo[0], 0, sizeof(UndoEntry));
    ZELMAR_DEBUG_ONLY(forgetBoards(pos));

    // A side that could capture the enemy king: not a position. The game state
    // (castling set-up, square keys, game record) is left untouched.
    if (pos.attackedBy(side, pos.kingSquare(side ^ 1))) return 0;

    // By now pos has already been rewritten even when 0 is returned. castlingSetup is committed
    // before the rights are applied because applyCastlingRights reads the rook squares from it.
    castlingSetup = castling;
    // Each named rook square takes its corner square's key, so an absent right hashes the same as
    // in the standard set-up. squareKeys itself is changed.
    if (flags & kSetupRooksByFile) {
        static constexpr int corner[2][2] = {{7, 0}, {63, 56}};
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < 2; ++s) squareKeys[castling.rookSquare[c][s]] = squareKeys[corner[c][s]];
    }
    applyCastlingRights(pos, White, flags, kSetupWhiteShort, kSetupWhiteLong);
    applyCastlingRights(pos, Black, flags, kSetupBlackShort, kSetupBlackLong);

    if (flags & kSetupHasEnPassant) {
        int square = static_cast<int>(flags & kSetupEnPassantMask);
        // The square is kept only if a pawn of the side to move attacks it. Otherwise enPassant
        // stays 0 and the key is unchanged, so a capture that cannot be made does not split the
        // key.
        if (square < 64 && (pos.attacks[side][square].weights & kPawnAttackMask)) {
            pos.enPassant = square;
            pos.keyLow ^= squareKeys[square];
        }
    }

    // Entry 1 holds the root's key. keyBack reads it as entries[ply - back + 1] once the undo
    // stack no longer reaches back far enough.
    std::memset(&gameRecord.entries[0], 0, 2 * sizeof(GameRecordEntry));
    gameRecord.current = 1;
    gameRecord.plyCount = 1;
    gameRecord.lastIndex = 1;
    gameRecord.ended = false;
    gameRecord.sideToMove = side;
    droppedPlies.kept = 0;
    droppedPlies.dropped = 0;
    GameRecordEntry& record = gameRecord.entries[1];
    record.keyLowBefore = pos.keyLow;
    record.keyHighBefore = pos.keyHigh;
    // The root's landing entry reads like the move that led here: made by the other
    // side, giving check when the side to move is in check.
    pos.undo[0].mover = static_cast<u8>(side ^ 1);
    if (pos.inCheck()) {
        record.flags |= kRecordInCheck;
        pos.undo[0].flags = kNodeInCheck;
    }
    // 1 means the position was accepted and the game state now follows it.
    return 1;
}

}  // namespace zelmar
