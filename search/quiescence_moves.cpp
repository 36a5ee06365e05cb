#include "search/quiescence_moves.h"

#include "board/move_scoring.h"
#include "board/movegen.h"
#include "board/quiet_checks.h"
#include "board/tables.h"

namespace zelmar {

namespace {

constexpr int kPawnStep[2] = {8, -8};
constexpr int kSeventhRank[2] = {6, 1};
constexpr int kSixthRank[2] = {5, 2};
constexpr int kPromotionRank[2] = {7, 0};

// A queen is worth 1120 more than the pawn it replaces.
constexpr int kQueenPromotionScore = 1120;
// Pushing a pawn onto its seventh rank is almost as forcing as promoting.
constexpr int kSeventhRankPushScore = 1056;
constexpr int kRecaptureBonus = 100;
// Taking a pawn that is one step from queening also removes the promotion threat.
constexpr int kAdvancedPawnVictimBonus = 256;
constexpr int kEnPassantScore = 128;

inline ScoredMove* push(ScoredMove* out, Move move, int score) {
    *out = ScoredMove{move, static_cast<i16>(score)};
    return out + 1;
}

// Is a push of our pawn to `to` (its seventh rank) worth looking at in the quiescence
// search? The pawn must have the queening square free or attack a piece on the last rank,
// and a checking push is left to the quiet checks.
bool seventhRankPushWorthwhile(const Position& pos, int side, int from, int to) {
    const int beyond = to + kPawnStep[side];
    bool threatens = !pos.pieceType[beyond];
    for (int d = kPawnCaptureDirection[side]; d <= kPawnCaptureDirection[side] + 1 && !threatens; ++d) {
        const int target = geometry.nextSquare[d][to];
        threatens = target != NoSquare && pos.pieceColour[target] == (side ^ 1);
    }
    return threatens && !givesCheck(pos, makeMove(from, to, KindQuiet), side);
}

// Queen promotions by a push, then (with pushes enabled) pawn pushes to the seventh rank.
ScoredMove* advancedPawnMoves(const Position& pos, int side, int mode, ScoredMove* out) {
    const u32 live = pos.liveSlots[side];
    const int step = kPawnStep[side];
    for (u32 pawns = pos.pawnsOnRank[side][kSeventhRank[side]] & live; pawns;) {
        const int slot = highestSlot(pawns);
        pawns ^= 1u << slot;
        const int from = pos.pieceList[side][slot];
        if (!pos.pieceType[from + step])
            out = push(out, makeMove(from, from + step, KindPromoQueen), kQueenPromotionScore);
    }
    if (!(mode & 4)) return out;
    for (u32 pawns = pos.pawnsOnRank[side][kSixthRank[side]] & live; pawns;) {
        const int slot = highestSlot(pawns);
        pawns ^= 1u << slot;
        const int from = pos.pieceList[side][slot];
        const int to = from + step;
        if (!pos.pieceType[to] && seventhRankPushWorthwhile(pos, side, from, to))
            out = push(out, makeMove(from, to, KindQuiet), kSeventhRankPushScore);
    }
    return out;
}

// Captures, most valuable victim first (lowest slot up), cheapest attacker first
// (highest slot down). The king takes only undefended pieces.
ScoredMove* captures(const Position& pos, int side, ScoredMove* out) {
    const int them = side ^ 1;
    const AttackRecord* own = pos.attacks[side];
    const AttackRecord* enemy = pos.attacks[them];
    // Most enemy pieces are not attacked at all, and which ones are is hard to
    // predict: a first pass marks the attacked ones without a branch, and only
    // those are scored.
    u32 attacked = 0;
    for (u32 victims = pos.liveSlots[them] & ~1u; victims;) {
        const int victimSlot = lowestSlot(victims);
        victims ^= 1u << victimSlot;
        attacked |= static_cast<u32>(own[pos.pieceList[them][victimSlot]].attackers != 0) << victimSlot;
    }
    while (attacked) {
        const int victimSlot = lowestSlot(attacked);
        attacked ^= 1u << victimSlot;
        const int to = pos.pieceList[them][victimSlot];
        u32 attackers = captureTakers(own[to], enemy[to]);
        // The king alone cannot take a defended piece.
        if (!attackers) continue;
        const int victim = pos.pieceType[to];
        const int recapture = to == pos.lastTo ? kRecaptureBonus : 0;
        const int value = kExchangeValue[victim] + recapture;
        const int advancedPawn = victim == Pawn && rankOf(to) == kSeventhRank[them] ? kAdvancedPawnVictimBonus : 0;
        do {
            const int a = highestSlot(attackers);
            attackers ^= 1u << a;
            const int from = pos.pieceList[side][a];
            if (pos.pieceType[from] == Pawn && rankOf(to) == kPromotionRank[side])
                out = push(out, makeMove(from, to, KindPromoQueen), value + kQueenPromotionScore);
            else
                out = push(out, makeMove(from, to, KindCapture), value + advancedPawn);
        } while (attackers);
    }
    return out;
}

ScoredMove* enPassantCaptures(const Position& pos, int side, ScoredMove* out) {
    if (!pos.enPassant) return out;
    for (u32 takers = pos.attacks[side][pos.enPassant].attackers & pos.pawns[side]; takers;) {
        const int a = highestSlot(takers);
        takers ^= 1u << a;
        out = push(out, makeMove(pos.pieceList[side][a], pos.enPassant, KindEnPassant), kEnPassantScore);
    }
    return out;
}

}  // namespace

int generateQuiescence(Position& pos, int side, int ply, int mode) {
    ScoredMove* const start = pos.listStart[ply];
    ScoredMove* out = advancedPawnMoves(pos, side, mode, start);
    out = captures(pos, side, out);
    out = enPassantCaptures(pos, side, out);
    if (mode & 2) out = generateQuietChecks(pos, side, pos.kingSquare(side ^ 1), out);
    pos.listStart[ply + 1] = out;
    scoreStatic(pos, side, start, out, mode);
    return static_cast<int>(out - start);
}

}  // namespace zelmar
