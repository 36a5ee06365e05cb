#include "board/quiet_checks.h"

#include "board/tables.h"

namespace zelmar {

namespace {

constexpr int kPawnStep[2] = {8, -8};
constexpr int kPawnBackward[2] = {3, 1};      // direction back towards the pawn's own side
constexpr int kPawnStartRank[2] = {1, 6};
constexpr int kDoubleStepRank[2] = {3, 4};    // where a double step lands
constexpr int kPromotionRank[2] = {7, 0};

inline ScoredMove* push(ScoredMove* out, Move move) {
    *out = ScoredMove{move, 0};
    return out + 1;
}

inline Move checking(Move move) { return static_cast<Move>(move | kCheckBit); }

// Does a pawn of `side` on `square` attack `king`?
inline bool pawnHitsKing(int side, int square, int king) {
    const int d = geometry.directionBetween[king][square];
    return (d == kPawnCaptureDirection[side] || d == kPawnCaptureDirection[side] + 1) &&
           geometry.nextSquare[d][square] == king;
}

// Does a bishop, rook or queen that goes from `from` to `to` see `king` from there?
// The square it leaves counts as empty.
inline bool sliderHitsKing(const Position& pos, int type, int from, int to, int king) {
    const int d = geometry.directionBetween[king][to];
    if (d >= 8 || !(lineMovers(d) & (1u << type))) return false;
    int q = geometry.nextSquare[d][to];
    while (q != king && (q == from || !pos.pieceType[q])) q = geometry.nextSquare[d][q];
    return q == king;
}

// A checking move onto the empty square `to` for every piece of `side` in `movers`.
inline ScoredMove* checksOnto(const Position& pos, int side, u32 movers, int to, ScoredMove* out) {
    while (movers) {
        const int slot = highestSlot(movers);
        movers ^= 1u << slot;
        out = push(out, checking(makeMove(pos.pieceList[side][slot], to, KindQuiet)));
    }
    return out;
}

// Our piece on `blocker` is the first piece on a line from the enemy king. If one of
// our `sliders` stands right behind it on that line and is not itself threatened,
// every quiet move that takes the blocker off the line uncovers a check.
ScoredMove* discoveredChecks(const Position& pos, int side, int king, int blocker, u32 sliders, ScoredMove* out) {
    const int outward = geometry.directionBetween[blocker][king];  // from the king through the blocker
    // A pawn on the king's file only pushes along the file and keeps the line shut.
    if (pos.pieceType[blocker] == Pawn && (outward == 1 || outward == 3)) return out;

    const int towardsKing = oppositeDirection(outward);
    bool uncovers = false;
    for (u32 behind = pos.attacks[side][blocker].attackers & sliders; behind;) {
        const int slot = highestSlot(behind);
        behind ^= 1u << slot;
        const int slider = pos.pieceList[side][slot];
        if (geometry.directionBetween[blocker][slider] == towardsKing) {
            uncovers = pos.hanging[slider] == 0;
            break;
        }
    }
    if (!uncovers) return out;

    // Only a king can step along the line and stay in the way; drop such moves.
    ScoredMove* const end = generatePieceQuiet(pos, blocker, side, king, out);
    for (const ScoredMove* m = out; m != end; ++m)
        if (geometry.directionBetween[moveTo(m->move)][king] != outward) out = push(out, checking(m->move));
    return out;
}

// Walk the king's rays of one line type (`lineType` Bishop for the diagonals, Rook
// for rank and file) up to the first piece: empty squares our `sliders` reach are
// direct checks, our own first piece may be a discovered-check blocker.
ScoredMove* lineChecks(const Position& pos, int side, int king, int lineType, u32 sliders, ScoredMove* out) {
    const AttackRecord* own = pos.attacks[side];
    const Target* t = geometry.targets[lineType][king];
    while (t->square != NoSquare) {
        const int s = t->square;
        if (!pos.pieceType[s]) {
            out = checksOnto(pos, side, own[s].attackers & sliders, s, out);
            ++t;
            continue;
        }
        if (pos.pieceColour[s] == side) out = discoveredChecks(pos, side, king, s, sliders, out);
        t += t->remaining + 1;  // the rest of this ray lies behind the first piece
    }
    return out;
}

}  // namespace

ScoredMove* generatePieceQuiet(const Position& pos, int square, int side, int kingSquare, ScoredMove* out) {
    const int type = pos.pieceType[square];
    const Target* t = geometry.targets[type][square];
    switch (type) {
        case Pawn: {
            const int ahead = square + kPawnStep[side];
            if (pos.pieceType[ahead] || rankOf(ahead) == kPromotionRank[side]) return out;
            if (!pawnHitsKing(side, ahead, kingSquare)) out = push(out, makeMove(square, ahead, KindQuiet));
            const int twoAhead = ahead + kPawnStep[side];
            if (rankOf(square) == kPawnStartRank[side] && !pos.pieceType[twoAhead] &&
                !pawnHitsKing(side, twoAhead, kingSquare))
                out = push(out, makeMove(square, twoAhead, KindQuiet));
            return out;
        }
        case Knight:
            for (; t->square != NoSquare; ++t) {
                const int d = geometry.directionBetween[kingSquare][t->square];
                if (!pos.pieceType[t->square] && (d < 8 || d >= 16))
                    out = push(out, makeMove(square, t->square, KindQuiet));
            }
            return out;
        case King: {
            const AttackRecord* enemy = pos.attacks[side ^ 1];
            for (; t->square != NoSquare; ++t)
                if (!pos.pieceType[t->square] && !enemy[t->square].weights)
                    out = push(out, makeMove(square, t->square, KindQuiet));
            return out;
        }
        case Bishop:
        case Rook:
        case Queen:
            while (t->square != NoSquare) {
                if (pos.pieceType[t->square]) {
                    t += t->remaining + 1;
                    continue;
                }
                if (!sliderHitsKing(pos, type, square, t->square, kingSquare))
                    out = push(out, makeMove(square, t->square, KindQuiet));
                ++t;
            }
            return out;
        default:
            return out;
    }
}

ScoredMove* generateQuietChecks(const Position& pos, int side, int kingSquare, ScoredMove* out) {
    const u32 live = pos.liveSlots[side];
    const AttackRecord* own = pos.attacks[side];

    if (const u32 diagonal = pos.diagonalSliders[side] & live)
        out = lineChecks(pos, side, kingSquare, Bishop, diagonal, out);
    if (const u32 straight = pos.straightSliders[side] & live)
        out = lineChecks(pos, side, kingSquare, Rook, straight, out);

    if (const u32 knights = pos.knights[side] & live) {
        for (const Target* t = geometry.targets[Knight][kingSquare]; t->square != NoSquare; ++t)
            if (!pos.pieceType[t->square]) out = checksOnto(pos, side, own[t->square].attackers & knights, t->square, out);
    }

    if (pos.pawns[side] & live) {
        // The squares from which a pawn of ours would attack the king, pushed onto.
        for (int i = 0; i < 2; ++i) {
            const int to = geometry.nextSquare[oppositeDirection(kPawnCaptureDirection[side] + i)][kingSquare];
            if (to == NoSquare || pos.pieceType[to]) continue;
            int from = geometry.nextSquare[kPawnBackward[side]][to];
            if (from == NoSquare) continue;
            if (!pos.pieceType[from] && rankOf(to) == kDoubleStepRank[side])
                from = geometry.nextSquare[kPawnBackward[side]][from];
            if (pos.pieceType[from] == Pawn && pos.pieceColour[from] == side)
                out = push(out, checking(makeMove(from, to, KindQuiet)));
        }
    }
    return out;
}

}  // namespace zelmar
