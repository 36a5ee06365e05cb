/*
 * Checks a position's incrementally kept state by rebuilding it. verifyPosition first compares the
 * slot lists with the mailbox, then rebuilds masks, attack records and hanging values on a copy
 * and compares them field by field, and last rebuilds the hash key. One Report collects every
 * mismatch as text.
 */
#include "board/verify.h"

#include <cstring>
#include <memory>
#include <sstream>

#include "board/attacks.h"
#include "board/castling.h"
#include "board/exchange.h"
#include "board/keys.h"
#include "board/setup.h"
#include "board/tables.h"

namespace zelmar {

namespace {

// Gathers mismatches as text lines; expect casts the wanted value to the actual value's type
// before comparing, so a bool test can be given true.
class Report {
public:
    template <typename T, typename U>
    void expect(const char* what, int index, const T& actual, const U& expected) {
        if (actual == static_cast<T>(expected)) return;
        // Only the first twelve failures are written; later ones are counted and dropped.
        if (++failures_ > 12) return;
        text_ << what;
        if (index >= 0) text_ << '[' << index << ']';
        text_ << ": have " << static_cast<long long>(actual) << ", want " << static_cast<long long>(expected) << '\n';
    }
    std::string str() const { return text_.str(); }

private:
    int failures_ = 0;
    std::ostringstream text_;
};

// Checks slots and mailbox both ways: each live slot must name an on-board square of its colour
// whose slotBit is that slot, the king only in slot 0, and each occupied square must sit in a live
// slot that points back.
void checkSlots(const Position& pos, Report& r) {
    for (int c = 0; c < 2; ++c) {
        r.expect("king slot live", c, (pos.liveSlots[c] & 1u) != 0, true);
        for (int slot = 0; slot < 16; ++slot) {
            bool live = pos.liveSlots[c] & (1u << slot);
            if (!live) continue;
            int sq = pos.pieceList[c][slot];
            r.expect("pieceList on board", c * 16 + slot, sq < 64, true);
            // An off-board square would index the mailbox out of range.
            if (sq >= 64) continue;
            r.expect("pieceColour", sq, pos.pieceColour[sq], c);
            r.expect("slotBit", sq, pos.slotBit[sq], 1u << slot);
            r.expect("king in slot 0", sq, pos.pieceType[sq] == King, slot == 0);
        }
    }
    int pieces = 0;
    for (int sq = 0; sq < 64; ++sq) {
        if (!pos.pieceType[sq]) {
            r.expect("empty square colour", sq, pos.pieceColour[sq], NoColour);
            continue;
        }
        ++pieces;
        int c = pos.pieceColour[sq];
        r.expect("occupied square in a live slot", sq, (pos.liveSlots[c] & pos.slotBit[sq]) != 0, true);
        r.expect("slot points back", sq, pos.pieceList[c][pos.slotOf(sq)], sq);
    }
    r.expect("piece count", -1, pieces, slotCount(pos.liveSlots[0]) + slotCount(pos.liveSlots[1]));
}

// Stored masks are compared after masking with the live slots, so stale bits in dead slots are
// allowed; file bits, material and value sums must match exactly.
void checkMasks(const Position& pos, const Position& fresh, Report& r) {
    for (int c = 0; c < 2; ++c) {
        u32 live = pos.liveSlots[c];
        r.expect("pawns", c, pos.pawns[c] & live, fresh.pawns[c]);
        r.expect("knights", c, pos.knights[c] & live, fresh.knights[c]);
        r.expect("bishops", c, pos.bishops[c] & live, fresh.bishops[c]);
        r.expect("rooks", c, pos.rooks[c] & live, fresh.rooks[c]);
        r.expect("queens", c, pos.queens[c] & live, fresh.queens[c]);
        r.expect("diagonalSliders", c, pos.diagonalSliders[c] & live, fresh.diagonalSliders[c]);
        r.expect("straightSliders", c, pos.straightSliders[c] & live, fresh.straightSliders[c]);
        r.expect("sliders", c, pos.sliders[c] & live, fresh.sliders[c]);
        for (int rank = 0; rank < 8; ++rank)
            r.expect("pawnsOnRank", c * 8 + rank, pos.pawnsOnRank[c][rank] & live, fresh.pawnsOnRank[c][rank]);
        for (int f = 0; f < 10; ++f) r.expect("pawnFileBits", c * 10 + f, pos.pawnFileBits[c][f], fresh.pawnFileBits[c][f]);
        r.expect("material", c, pos.material[c], fresh.material[c]);
        r.expect("valueSum", c, pos.valueSum[c], fresh.valueSum[c]);
    }
}

void checkAttacks(const Position& pos, const Position& fresh, Report& r) {
    for (int c = 0; c < 2; ++c)
        for (int sq = 0; sq < 64; ++sq) {
            const AttackRecord& a = pos.attacks[c][sq];
            const AttackRecord& b = fresh.attacks[c][sq];
            int index = c * 64 + sq;
            r.expect("attack weights", index, a.weights, b.weights);
            r.expect("attackers", index, a.attackers, b.attackers);
            r.expect("xrayWeight", index, a.xrayWeight, b.xrayWeight);
            r.expect("attack count", index, a.count, b.count);
            r.expect("xrayAttackers", index, a.xrayAttackers, b.xrayAttackers);
        }
    r.expect("ownAttacks", -1, pos.ownAttacks == pos.attacks[pos.sideToMove], true);
    r.expect("oppAttacks", -1, pos.oppAttacks == pos.attacks[pos.sideToMove ^ 1], true);
}

// Dirty slots still await their update, so their hanging values are skipped; a colour's sums are
// compared only when no non-king slot is dirty, ~1u masking out king slot 0.
void checkHanging(const Position& pos, const Position& fresh, Report& r) {
    for (int c = 0; c < 2; ++c) {
        for (int sq = 0; sq < 64; ++sq) {
            if (pos.pieceColour[sq] != c) continue;
            if (pos.dirty[c] & pos.slotBit[sq]) continue;  // not yet brought up to date
            r.expect("hanging", sq, pos.hanging[sq], fresh.hanging[sq]);
        }
        if (pos.dirty[c] & pos.liveSlots[c] & ~1u) continue;
        r.expect("hangSum", c, pos.hangSum[c], fresh.hangSum[c]);
        r.expect("threatened", c, pos.threatened[c] & pos.liveSlots[c], fresh.threatened[c]);
    }
}

// Rebuilds the key by XOR of the piece keys and, when enPassant is non-zero, that square's key.
// The high half must match exactly; the rest of the low half must equal the XOR of some subset of
// the four castling rook square keys, subset 0 meaning no rights.
void checkKey(const Position& pos, Report& r) {
    u32 low = 0, high = 0;
    for (int sq = 0; sq < 64; ++sq) {
        if (!pos.pieceType[sq]) continue;
        const KeyHalves& key = pieceKey(pos.pieceColour[sq], pos.pieceType[sq], sq);
        low ^= key.low;
        high ^= key.high;
    }
    if (pos.enPassant) low ^= squareKeys[pos.enPassant];
    r.expect("key high", -1, pos.keyHigh, high);
    // What remains of the low half must be a set of castling rook square keys.
    u32 rest = pos.keyLow ^ low;
    bool castlingPart = false;
    for (int subset = 0; subset < 16 && !castlingPart; ++subset) {
        u32 k = 0;
        for (int i = 0; i < 4; ++i)
            if (subset & (1 << i)) k ^= squareKeys[castlingSetup.rookSquare[i >> 1][i & 1]];
        castlingPart = k == rest;
    }
    r.expect("key low (beyond castling rights)", -1, castlingPart, true);
}

}  // namespace

std::string verifyPosition(const Position& pos) {
    Report report;
    checkSlots(pos, report);
    // Copies the first kPositionCopyBytes of the position into a fresh one, then rebuilds masks,
    // attack records and hanging values on the copy from its mailbox and slots.
    auto fresh = std::make_unique<Position>();
    std::memcpy(static_cast<void*>(fresh.get()), &pos, kPositionCopyBytes);
    bindReferences(*fresh);
    deriveSlotMasks(*fresh);
    buildAttackRecords(*fresh);
    rebuildHanging(*fresh);
    checkMasks(pos, *fresh, report);
    checkAttacks(pos, *fresh, report);
    checkHanging(pos, *fresh, report);
    checkKey(pos, report);
    return report.str();
}

}  // namespace zelmar
