/*
 * Plays and takes back moves on a Position by incremental updates instead of rebuilding it: piece
 * and slot arrays, slot masks, attack tables and their x-ray lines, material signature, value
 * sums, pawn file bits, both halves of the position key, and hanging values. make pushes an
 * UndoEntry onto pos.undoTop. The entry holds what cannot be worked out backwards: the captured
 * type and slot, the destination's moved count, the prior keys and en passant square, and a log of
 * overwritten hanging values. unmake runs make's board steps in mirror order with marking off,
 * then restores the saved scalars and the hanging log. Each move or pass swaps ownAttacks and
 * oppAttacks, and makeNull/unmakeNull change only the side, en passant and bookkeeping fields.
 */
#include "board/make_move.h"

#include <utility>

#include "board/attacks.h"
#include "board/castling.h"
#include "board/debug_check.h"
#include "board/exchange.h"
#include "board/keys.h"
#include "board/material.h"
#include "board/node_counter.h"
#include "board/self_check.h"
#include "board/tables.h"
#include "board/undo_flags.h"

namespace zelmar {

// One counter per search thread, chosen by pos.threadIndex; both make and makeNull count a node.
NodeCounter nodeCounters[kMaxThreads];

namespace {

// XOR is its own inverse, so the same call puts a piece into the key or takes it out.
inline void xorPieceKey(Position& pos, int colour, int type, int square) {
    const KeyHalves& key = pieceKey(colour, type, square);
    pos.keyLow ^= key.low;
    pos.keyHigh ^= key.high;
}

// Called while the piece still stands on `square`; writeHanging logs the old value in `e` for
// restoreHanging to put back.
inline void dropHanging(Position& pos, UndoEntry& e, int colour, int square) {
    // Most pieces hang by nothing: their threatened bit is clear already and there is
    // no sum to take away, so make logs nothing and unmake has nothing to put back.
    if (pos.hanging[square] == 0) return;
    pos.hangSum[colour] -= pos.hanging[square];
    writeHanging(pos, e, square, 0);
    pos.threatened[colour] &= ~pos.slotBit[square];
}

// A piece that the other side attacks must have its hanging value recomputed.
inline void markIfAttacked(Position& pos, int colour, int square) {
    // Dirty slots are the only ones finishMove recomputes, so a piece left unmarked keeps the
    // hanging value it has now.
    if (pos.attacks[colour ^ 1][square].weights) pos.dirty[colour] |= pos.slotBit[square];
}

// Each colour keeps one byte per file, with bit r set while a pawn of that colour stands on rank r
// of that file.
inline void setPawnFileBit(Position& pos, int colour, int square, bool present) {
    u8& bits = pos.pawnFiles[colour][fileOf(square)];
    const u8 bit = static_cast<u8>(1u << rankOf(square));
    bits = present ? static_cast<u8>(bits | bit) : static_cast<u8>(bits & ~bit);
}

// Slot masks that a promotion piece joins (the type mask and the slider masks).
// Never inlined: promotions, castling and en passant are rare; inlined they would
// spread make and unmake over more of the instruction cache.
[[gnu::noinline]] void changePromotionMasks(Position& pos, int colour, int type, u32 slotBit, bool join) {
    auto update = [&](u32& mask) { mask = join ? (mask | slotBit) : (mask & ~slotBit); };
    // Only the piece masks are touched; the caller clears or sets the pawn mask itself.
    switch (type) {
        case Knight: update(pos.knights[colour]); break;
        case Bishop:
            update(pos.bishops[colour]);
            update(pos.diagonalSliders[colour]);
            update(pos.sliders[colour]);
            break;
        case Rook:
            update(pos.rooks[colour]);
            update(pos.straightSliders[colour]);
            update(pos.sliders[colour]);
            break;
        case Queen:
            update(pos.queens[colour]);
            update(pos.diagonalSliders[colour]);
            update(pos.straightSliders[colour]);
            update(pos.sliders[colour]);
            break;
    }
}

// Take a piece off its square, opening the lines through it.
template <bool Mark>
inline void liftPiece(Position& pos, int square) {
    // The x-ray class must be read before the type is cleared.
    const u8 cls = kXrayClass[pos.pieceType[square]];
    pos.pieceType[square] = NoPiece;
    pos.pieceColour[square] = NoColour;
    openLinesBoth<Mark>(pos, square, cls);
}

// Put a piece on an empty square, closing the lines through it.
template <bool Mark>
inline void placePiece(Position& pos, int colour, int type, int slot, int square) {
    closeLinesBoth<Mark>(pos, square, kXrayClass[type]);
    pos.pieceType[square] = static_cast<u8>(type);
    pos.pieceColour[square] = static_cast<u8>(colour);
    // slotBit and pieceList are kept as inverse maps: pieceList[colour][slot] is the square and
    // slotBit[square] is 1 << slot.
    pos.slotBit[square] = 1u << slot;
    pos.pieceList[colour][slot] = static_cast<u8>(square);
}

struct CastlingSquares {
    int kingFrom, kingTo, rookFrom, rookTo;
};

// Never inlined (rare move kind, see changePromotionMasks).
[[gnu::noinline]] CastlingSquares castlingSquares(Move move) {
    const int from = moveFrom(move), to = moveTo(move);
    if (!castlingSetup.chess960) {
        bool kingSide = to > from;
        return {from, to, kingSide ? from + 3 : from - 4, kingSide ? to - 1 : to + 1};
    }
    // The move names the castling rook's square; king and rook end on the g/f or c/d files.
    const int base = from & 56;
    bool kingSide = to > from;
    return {from, base + (kingSide ? 6 : 2), to, base + (kingSide ? 5 : 3)};
}

// King and rook change places. Both are lifted before either is put down, so
// Chess960 set-ups where origin and destination squares overlap need no special case.
// Forward (make) marks the pieces whose hanging values may change; backward (unmake)
// needs no marks.
// Never inlined (rare move kind, see changePromotionMasks).
template <bool Forward>
[[gnu::noinline]] void castle(Position& pos, int colour, const CastlingSquares& sq) {
    // Backward swaps each origin with its destination, so the same steps undo the castling.
    const int kingFrom = Forward ? sq.kingFrom : sq.kingTo, kingTo = Forward ? sq.kingTo : sq.kingFrom;
    const int rookFrom = Forward ? sq.rookFrom : sq.rookTo, rookTo = Forward ? sq.rookTo : sq.rookFrom;
    // The rook keeps its slot, read before it is lifted; the king is always put back in slot 0.
    const int rookSlot = pos.slotOf(rookFrom);
    // Attacks are removed while both pieces still stand on their origins, and added back only
    // after both are placed.
    removeAttacks<Forward>(pos, colour, King, kingFrom);
    removeAttacks<Forward>(pos, colour, Rook, rookFrom);
    liftPiece<Forward>(pos, kingFrom);
    liftPiece<Forward>(pos, rookFrom);
    placePiece<Forward>(pos, colour, King, 0, kingTo);
    placePiece<Forward>(pos, colour, Rook, rookSlot, rookTo);
    // Only make changes the key; unmake restores both halves from the undo entry.
    if (Forward) {
        xorPieceKey(pos, colour, King, kingFrom);
        xorPieceKey(pos, colour, King, kingTo);
        xorPieceKey(pos, colour, Rook, rookFrom);
        xorPieceKey(pos, colour, Rook, rookTo);
    }
    addAttacks<Forward>(pos, colour, King, kingTo);
    addAttacks<Forward>(pos, colour, Rook, rookTo);
    if (Forward) {
        // Unmake writes 0 rather than a saved count, which matches the earlier counts only when
        // both were unmoved at castling.
        pos.movedCount[kingTo] = pos.movedCount[rookTo] = 1;
    } else {
        pos.movedCount[kingTo] = pos.movedCount[rookTo] = 0;
    }
}

// The captured pawn stands one rank behind the destination from the mover's side: White taking on
// 43 removes the pawn on 35.
inline int enPassantVictim(int colour, int to) { return colour == White ? to - 8 : to + 8; }

// Never inlined (rare move kind, see changePromotionMasks).
[[gnu::noinline]] void captureEnPassant(Position& pos, int colour, int to, UndoEntry& e) {
    const int them = colour ^ 1, square = enPassantVictim(colour, to);
    dropHanging(pos, e, them, square);
    removeAttacks<true>(pos, them, Pawn, square);
    pos.liveSlots[them] ^= pos.slotBit[square];
    e.capturedSlot = static_cast<u16>(pos.slotBit[square]);
    liftPiece<true>(pos, square);
    pos.valueSum[them] -= kExchangeValue[Pawn];
    pos.material[them] -= kSignatureIncrement[Pawn];
    setPawnFileBit(pos, them, square, false);
    xorPieceKey(pos, them, Pawn, square);
}

// Never inlined (rare move kind, see changePromotionMasks).
[[gnu::noinline]] void restoreEnPassant(Position& pos, int colour, int to, const UndoEntry& e) {
    const int them = colour ^ 1, square = enPassantVictim(colour, to);
    placePiece<false>(pos, them, Pawn, lowestSlot(e.capturedSlot), square);
    pos.liveSlots[them] |= e.capturedSlot;
    addAttacks<false>(pos, them, Pawn, square);
    pos.valueSum[them] += kExchangeValue[Pawn];
    pos.material[them] += kSignatureIncrement[Pawn];
    setPawnFileBit(pos, them, square, true);
}

// Castling rights lapse on the first move of the king or of a castling rook; an
// absent right is the rook square's key in the position key.
void dropCastlingRights(Position& pos, int colour, int from) {
    if (pos.movedCount[from] != 0) return;
    const int type = pos.pieceType[from];
    if (type == King) {
        for (int side = 0; side < 2; ++side) {
            int rookSquare = castlingSetup.rookSquare[colour][side];
            if (pos.pieceType[rookSquare] == Rook && pos.pieceColour[rookSquare] == colour &&
                pos.movedCount[rookSquare] == 0)
                pos.keyLow ^= squareKeys[rookSquare];
        }
    } else if (type == Rook && pos.movedCount[pos.kingSquare(colour)] == 0) {
        pos.keyLow ^= squareKeys[from];
    }
}

// After the swap, ownAttacks refers to the table of the new side to move.
inline void finishMove(Position& pos, UndoEntry& e, int colour) {
    if (pos.dirty[0] | pos.dirty[1]) recomputeHanging(pos, e);
    pos.sideToMove = colour;
    std::swap(pos.ownAttacks, pos.oppAttacks);
}

// Put back the hanging values, sums and threatened masks that make overwrote,
// newest first so that a square written twice ends with its value from before the
// move. Unmake's attack updates mark nothing; the marks make left are settled.
inline void restoreHanging(Position& pos, const UndoEntry& e) {
    if (e.hangLogLength == kNoHangLog) {
        rebuildHanging(pos);
        return;
    }
    for (int i = e.hangLogLength; i-- > 0;) pos.hanging[e.hangLogSquare[i]] = e.hangLogValue[i] << 3;
    for (int c = 0; c < 2; ++c) {
        pos.hangSum[c] = e.hangSumBefore[c];
        pos.threatened[c] = e.threatenedBefore[c];
    }
    // Unmake's updates add no marks, so any marks still set are left over from make and would
    // trigger a needless recompute.
    pos.dirty[0] = pos.dirty[1] = 0;
}

}  // namespace

// Repeats make's piece XORs on the high half only. Castling swaps four keys; a promotion takes out
// the pawn's key and puts in the new piece's key; a capture also takes out the victim's key, on
// `to` or behind it for en passant.
u32 keyHighAfter(const Position& pos, Move move) {
    const int c = pos.sideToMove, o = c ^ 1;
    const int from = moveFrom(move), to = moveTo(move), kind = moveKind(move);
    if (kind == KindCastle) {
        const CastlingSquares sq = castlingSquares(move);
        return pos.keyHigh ^ pieceKey(c, King, sq.kingFrom).high ^ pieceKey(c, King, sq.kingTo).high ^
               pieceKey(c, Rook, sq.rookFrom).high ^ pieceKey(c, Rook, sq.rookTo).high;
    }
    const int moving = pos.pieceType[from];
    const int newType = isPromotion(move) ? kPromotionType[kind] : moving;
    u32 key = pos.keyHigh ^ pieceKey(c, moving, from).high ^ pieceKey(c, newType, to).high;
    if (pos.pieceType[to]) key ^= pieceKey(o, pos.pieceType[to], to).high;
    if (kind == KindEnPassant) key ^= pieceKey(o, Pawn, enPassantVictim(c, to)).high;
    return key;
}

void make(Position& pos, Move move) {
    const int c = pos.sideToMove, o = c ^ 1;
    const int from = moveFrom(move), to = moveTo(move), kind = moveKind(move);

    ZELMAR_DEBUG_ONLY(rememberBoard(pos));
    ++nodeCounters[pos.threadIndex].nodes;
    // ply and undoTop advance together, so each ply owns one entry.
    ++pos.ply;
    UndoEntry& e = *++pos.undoTop;
    e.tacticalSwingBefore = static_cast<u8>(pos.tacticalSwing);
    e.enPassantBefore = static_cast<u8>(pos.enPassant);
    e.mover = static_cast<u8>(c);
    // movedCount[to] is overwritten below, and for a capture it still holds the victim's count.
    e.toMovedCount = pos.movedCount[to];
    e.irreversibleBefore = static_cast<u16>(pos.lastIrreversible);
    e.keyLowBefore = pos.keyLow;
    e.keyHighBefore = pos.keyHigh;
    pos.lastTo = to;
    // The previous en passant square's key leaves on every move. A new one enters only after a
    // double push that an enemy pawn could take.
    if (pos.enPassant) {
        pos.keyLow ^= squareKeys[pos.enPassant];
        pos.enPassant = 0;
    }
    dropCastlingRights(pos, c, from);
    e.move = move;
    e.capturedSlot = 0;
    e.capturedType = 0;
    // The hanging sums and threatened masks are snapshot now, before any dropHanging or recompute
    // changes them.
    pos.dirty[0] = pos.dirty[1] = 0;
    e.hangLogLength = 0;
    for (int side = 0; side < 2; ++side) {
        e.hangSumBefore[side] = pos.hangSum[side];
        e.threatenedBefore[side] = static_cast<u16>(pos.threatened[side]);
    }

    // Only the rook has its hanging value dropped before moving and is marked afterwards.
    if (kind == KindCastle) {
        const CastlingSquares sq = castlingSquares(move);
        dropHanging(pos, e, c, sq.rookFrom);
        castle<true>(pos, c, sq);
        markIfAttacked(pos, c, sq.rookTo);
        pos.lastGain = 64;
    } else {
        // The mover's hanging value drops to 0 and is recomputed only if markIfAttacked below
        // flags its new square.
        dropHanging(pos, e, c, from);
        const int captured = pos.pieceType[to];
        const int moving = pos.pieceType[from];
        const int newType = isPromotion(move) ? kPromotionType[kind] : moving;
        // A slider moving without capture keeps most of its own line (see offLineAttacks).
        const int line = !captured && kXrayClass[moving] ? geometry.directionBetween[to][from] : NoDirection;
        if (line != NoDirection) {
            offLineAttacks<false, true>(pos, c, moving, from, line);
            lineEndAttack<false>(pos, c, moving, to, pos.slotBit[from]);
        } else {
            removeAttacks<true>(pos, c, moving, from);
        }
        e.capturedType = static_cast<u8>(captured);
        // The victim's hanging value and attacks go while it still stands on `to`.
        if (captured) {
            dropHanging(pos, e, o, to);
            removeAttacks<true>(pos, o, captured, to);
            // Only a change of x-ray class moves x-rays through the square: a pawn or
            // knight taking a knight or pawn, or a rook taking a rook, changes nothing.
            if (kXrayClass[captured] != kXrayClass[newType])
                changeClassBoth<true>(pos, to, kXrayClass[captured], kXrayClass[newType]);
            // Saved before slotBit[to] is overwritten with the mover's slot below.
            e.capturedSlot = static_cast<u16>(pos.slotBit[to]);
            pos.liveSlots[o] ^= pos.slotBit[to];
            // Captures and pawn moves both reset the last irreversible ply.
            pos.lastIrreversible = pos.ply;
            if (captured == Pawn) setPawnFileBit(pos, o, to, false);
            pos.lastGain = kExchangeValue[captured];
            pos.valueSum[o] -= kExchangeValue[captured];
            pos.material[o] -= kSignatureIncrement[captured];
            xorPieceKey(pos, o, captured, to);
        } else {
            pos.lastGain = 0;
            // The destination was empty, so lines through it now stop at the new piece's class.
            closeLinesBoth<true>(pos, to, kXrayClass[newType]);
        }

        pos.pieceColour[to] = static_cast<u8>(c);
        pos.pieceType[to] = static_cast<u8>(newType);
        const u32 s = pos.slotBit[from];
        if (kind == KindEnPassant) {
            captureEnPassant(pos, c, to, e);
            pos.lastGain = 128;
        }
        // The slot moves with the piece: the slot bit goes to `to` and pieceList points the slot
        // at `to`.
        pos.slotBit[to] = s;
        pos.pieceList[c][lowestSlot(s)] = static_cast<u8>(to);
        pos.pieceColour[from] = NoColour;
        pos.pieceType[from] = NoPiece;

        if (moving == Pawn) {
            pos.lastIrreversible = pos.ply;
            // pawnsOnRank holds slot masks, and the pawn's bit is certainly set on its origin
            // rank, so XOR clears it.
            pos.pawnsOnRank[c][rankOf(from)] ^= s;
            setPawnFileBit(pos, c, from, false);
            // On promotion the pawn leaves the pawn mask and joins its new type's masks. The
            // signature trades one pawn increment for the new piece's, and no file bit is set on
            // `to`.
            if (isPromotion(move)) {
                pos.valueSum[c] += kPromotionGain[newType];
                pos.material[c] += kSignatureIncrement[newType] - kSignatureIncrement[Pawn];
                changePromotionMasks(pos, c, newType, s, true);
                pos.pawns[c] &= ~s;
                if (newType == Queen) pos.lastGain += 1120;
            } else {
                pos.pawnsOnRank[c][rankOf(to)] |= s;
                setPawnFileBit(pos, c, to, true);
                // The passed square is the midpoint: from 12 to 28 gives 20.
                if (to - from == 16 || from - to == 16) {
                    const int passed = (from + to) / 2;
                    if (pos.attacks[o][passed].weights & kPawnAttackMask) {
                        pos.enPassant = passed;
                        pos.keyLow ^= squareKeys[passed];
                    }
                }
            }
        }

        xorPieceKey(pos, c, moving, from);
        xorPieceKey(pos, c, newType, to);
        // The origin's lines are opened only after `to` is filled, with the class of the piece
        // that left.
        openLinesBoth<true>(pos, from, kXrayClass[moving]);
        if (line != NoDirection) {
            offLineAttacks<true, true>(pos, c, newType, to, line);
            lineEndAttack<true>(pos, c, newType, from, s);
        } else {
            addAttacks<true>(pos, c, newType, to);
        }
        // The mover's own mark is cleared and set again only if the enemy attacks its new square.
        pos.dirty[c] &= ~s;
        markIfAttacked(pos, c, to);
        // Unmake recovers the origin's count as this value minus one.
        pos.movedCount[to] = static_cast<u8>(pos.movedCount[from] + 1);
    }

    // The side that moved attacks the opponent's king square exactly when this move gives check.
    e.flags = pos.attacks[c][pos.kingSquare(o)].weights ? kNodeInCheck : 0u;
    finishMove(pos, e, o);
    ZELMAR_DEBUG_ONLY(checkPosition(pos, "make", move));
}

// unmake swaps the tables back first, so both tables mean what they meant before make's final
// swap.
void unmake(Position& pos) {
    std::swap(pos.ownAttacks, pos.oppAttacks);
    const UndoEntry& e = *pos.undoTop;
    const Move move = e.move;
    // sideToMove is still the opponent, so the mover is its other colour.
    const int o = pos.sideToMove, c = o ^ 1;
    const int from = moveFrom(move), to = moveTo(move), kind = moveKind(move);

    if (kind == KindCastle) {
        castle<false>(pos, c, castlingSquares(move));
    } else {
        // This must come before movedCount[to] is overwritten with the saved value.
        pos.movedCount[from] = static_cast<u8>(pos.movedCount[to] - 1);
        pos.movedCount[to] = e.toMovedCount;
        const int newType = pos.pieceType[to];
        const int oldType = isPromotion(move) ? Pawn : newType;
        // The slider's own line, as in make.
        const int line = !e.capturedType && oldType == newType && kXrayClass[newType]
                             ? geometry.directionBetween[to][from]
                             : NoDirection;
        if (line != NoDirection) {
            offLineAttacks<false, false>(pos, c, newType, to, line);
            lineEndAttack<false>(pos, c, newType, from, pos.slotBit[to]);
        } else {
            removeAttacks<false>(pos, c, newType, to);
        }
        // The origin's lines are closed with the piece's pre-move class before the square is
        // refilled, as placePiece does.
        closeLinesBoth<false>(pos, from, kXrayClass[oldType]);

        pos.pieceColour[from] = static_cast<u8>(c);
        pos.pieceType[from] = static_cast<u8>(oldType);
        const u32 s = pos.slotBit[to];
        if (kind == KindEnPassant) restoreEnPassant(pos, c, to, e);
        pos.slotBit[from] = s;
        pos.pieceList[c][lowestSlot(s)] = static_cast<u8>(from);
        // capturedType is 0 for a quiet move, so the destination ends up empty.
        pos.pieceType[to] = e.capturedType;

        if (oldType == Pawn) {
            pos.pawnsOnRank[c][rankOf(from)] |= s;
            setPawnFileBit(pos, c, from, true);
            if (isPromotion(move)) {
                pos.pawns[c] |= s;
                changePromotionMasks(pos, c, newType, s, false);
                pos.valueSum[c] -= kPromotionGain[newType];
                pos.material[c] -= kSignatureIncrement[newType] - kSignatureIncrement[Pawn];
            } else {
                pos.pawnsOnRank[c][rankOf(to)] ^= s;
                setPawnFileBit(pos, c, to, false);
            }
        }

        // The victim comes back as make removed it: its slot and live bit first, then the class
        // change in reverse, and its attacks last.
        const int captured = e.capturedType;
        if (captured) {
            pos.pieceColour[to] = static_cast<u8>(o);
            pos.slotBit[to] = e.capturedSlot;
            pos.liveSlots[o] |= e.capturedSlot;
            if (captured == Pawn) setPawnFileBit(pos, o, to, true);
            pos.valueSum[o] += kExchangeValue[captured];
            pos.material[o] += kSignatureIncrement[captured];
            if (kXrayClass[captured] != kXrayClass[newType])  // as in make
                changeClassBoth<false>(pos, to, kXrayClass[newType], kXrayClass[captured]);
            addAttacks<false>(pos, o, captured, to);
        } else {
            pos.pieceColour[to] = NoColour;
            // With no victim the destination empties, so its lines reopen for the class the piece
            // had there.
            openLinesBoth<false>(pos, to, kXrayClass[newType]);
        }
        if (line != NoDirection) {
            offLineAttacks<true, false>(pos, c, oldType, from, line);
            lineEndAttack<true>(pos, c, oldType, to, s);
        } else {
            addAttacks<false>(pos, c, oldType, from);
        }
    }

    // En passant, the irreversible ply, keys and swing come back from the entry. This also undoes
    // the castling-right and en passant key changes that make applied step by step.
    pos.enPassant = e.enPassantBefore;
    pos.lastIrreversible = e.irreversibleBefore;
    pos.keyLow = e.keyLowBefore;
    pos.keyHigh = e.keyHighBefore;
    pos.tacticalSwing = static_cast<i8>(e.tacticalSwingBefore);
    --pos.ply;
    --pos.undoTop;
    // Reads the entry below the one just popped, so the stack needs a base entry under the first
    // move.
    pos.lastTo = moveTo(pos.undoTop->move);
    // The hanging values come back only once the board is fully restored, because rebuildHanging
    // reads it.
    restoreHanging(pos, e);
    pos.sideToMove = c;
    ZELMAR_DEBUG_ONLY(checkPosition(pos, "unmake", move));
    ZELMAR_DEBUG_ONLY(checkBoardRestored(pos, "unmake"));
}

// A pass leaves the board untouched. Only en passant, the side, the swing and the attack-table
// roles change, and the entry records enough to undo them.
void makeNull(Position& pos) {
    ZELMAR_DEBUG_ONLY(rememberBoard(pos));
    ++nodeCounters[pos.threadIndex].nodes;
    ++pos.ply;
    UndoEntry& e = *++pos.undoTop;
    e.tacticalSwingBefore = static_cast<u8>(pos.tacticalSwing);
    e.irreversibleBefore = static_cast<u16>(pos.lastIrreversible);
    e.enPassantBefore = static_cast<u8>(pos.enPassant);
    e.mover = static_cast<u8>(pos.sideToMove);
    e.keyLowBefore = pos.keyLow;
    e.keyHighBefore = pos.keyHigh;
    e.move = NullMove;
    e.capturedType = 0;
    e.capturedSlot = 0;
    e.moveBalance = 0;
    e.flags = 0;
    // After a pass, no destination square is recorded.
    pos.lastTo = 0;
    // Passing wins no material. The lazy score below the null move is the parent's
    // score minus this gain; left alone it would still hold the gain of the move
    // before, made by the other side.
    pos.lastGain = 0;
    if (pos.enPassant) {
        pos.keyLow ^= squareKeys[pos.enPassant];
        pos.enPassant = 0;
    }
    // The swing is cleared for the child and restored from the entry by unmakeNull.
    pos.tacticalSwing = 0;
    std::swap(pos.ownAttacks, pos.oppAttacks);
    pos.sideToMove ^= 1;
    ZELMAR_DEBUG_ONLY(checkPosition(pos, "makeNull", NullMove));
}

// Only keyLow is restored, because a pass changes only the en passant term, which lives in the low
// half.
void unmakeNull(Position& pos) {
    const UndoEntry& e = *pos.undoTop;
    --pos.ply;
    pos.sideToMove ^= 1;
    std::swap(pos.ownAttacks, pos.oppAttacks);
    pos.enPassant = e.enPassantBefore;
    pos.tacticalSwing = static_cast<i8>(e.tacticalSwingBefore);
    pos.lastIrreversible = e.irreversibleBefore;
    pos.keyLow = e.keyLowBefore;
    --pos.undoTop;
    pos.lastTo = moveTo(pos.undoTop->move);
    ZELMAR_DEBUG_ONLY(checkPosition(pos, "unmakeNull", NullMove));
    ZELMAR_DEBUG_ONLY(checkBoardRestored(pos, "unmakeNull"));
}

}  // namespace zelmar
