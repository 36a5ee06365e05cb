#include "endgame/kpk.h"

#include "board/repetition.h"
#include "board/tables.h"
#include "board/undo_flags.h"
#include "core/search_state.h"
#include "endgame/node_evaluation.h"

namespace zelmar {

namespace {

// A point by file and rank; points beyond the board edge are allowed, the distance
// is taken from the coordinates all the same.
struct Point {
    int f;
    int r;
};

inline int absolute(int x) { return x < 0 ? -x : x; }
inline int dist(Point x, Point y) {
    const int df = absolute(x.f - y.f), dr = absolute(x.r - y.r);
    return df > dr ? df : dr;
}
inline bool same(Point x, Point y) { return x.f == y.f && x.r == y.r; }
inline int clampRank(int r) { return r < 0 ? 0 : (r > 7 ? 7 : r); }

// The win score grows with the pawn's rank.
constexpr int kRankBonus[7] = {0, 1120, 1160, 1200, 1240, 1280, 1320};

// The rule list, for a White pawn on files a to d with White to move. Returns the
// number of the deciding rule, positive for a win, negative for a draw.
int decide(const Point S, const Point W, const Point P) {
    const int sF = S.f, sR = S.r, wF = W.f, wR = W.r, pF = P.f, pR = P.r;
    const Point Q{pF, 7};
    // A pawn on its second rank may step twice: it counts as standing on the third.
    const int pR2 = pR == 1 ? 2 : pR;
    const Point P2{pF, pR2};
    const int a = dist(S, P2), b = dist(W, P2);
    const bool rookPawn = pF == 0;

    // 1. Rook pawn on the seventh: the own king stuck in the corner draws; the pawn
    // on the sixth with the king beside it outruns a defender on c8.
    if (rookPawn && pR == 6) {
        if (sF == 0 && sR == 7 && wF == 2 && wR >= 6) return -1;
    } else if (rookPawn && pR == 5 && sF <= 2 && sR == 5 && wF == 2 && wR == 7) {
        return 1;
    }
    // 2. The defender in front of a rook pawn.
    if (rookPawn && wF == 0 && pR < wR) return -2;
    // 3. Rook pawn on the seventh, defender two files away: it promotes.
    if (rookPawn && pR == 6 && wF >= 2) return 3;
    // 4. The defender reaches the corner in front of the rook pawn.
    if (rookPawn) {
        if (wF <= 2 && wR - pR2 >= 2) return -4;
        if (sF == 0 && wF == 2 && sR - pR == 1 && wR - pR == 1) return -4;
    }
    // 5. The defender is outside the pawn's square.
    if (dist(P2, Q) < dist(W, Q)) return 5;
    // 6. The defender is much nearer the pawn than the attacker.
    if (b - a <= -2 && wR - pR != absolute(wF - pF)) return -6;
    // 7. Rook pawn far back, the attacking king on the eighth beside the corner.
    if (rookPawn && pR <= 2 && sF <= 1 && sR == 7 && wF == 3 && wR >= 6) return 7;
    // 8. Knight pawn on the sixth with the defender in the corner: stalemate tricks.
    if (pF == 1 && pR == 5 && wF == 0 && wR == 7) {
        if (sR == 5 && sF <= 2) return -8;
        if (sF == 3 && sR == 7) return -8;
    }
    // 9. Pawn on the seventh (or sixth) with the attacking king close.
    if (pR == 6) {
        if (sR <= 6 && a == 2 && same(W, Q)) return 9;
        if (sR >= 5) {
            if (sR == 5 && sF == pF && same(W, Q)) return 9;
            if (a <= 2 && !same(W, Q)) return 9;
        }
    } else if (pR == 5 && dist(S, Point{pF + 1, pR}) < dist(W, Point{pF + 1, pR + 2}) &&
               dist(W, Point{pF + 1, pR}) >= 2) {
        return 9;
    }
    // 10. Pawn on the sixth, not a rook pawn: the attacking king beside it or
    // taking the opposition.
    bool toRule11 = false;
    if (pF >= 1 && pR == 5) {
        if (dist(S, Point{pF - 1, pR}) < dist(W, Point{pF - 1, pR + 2})) return 10;
        if (wR == 7) {
            if (absolute(wF - pF) == 1 && dist(S, Point{wF, wR - 2}) == 1) return 10;
        } else if (wR <= 5) {
            toRule11 = true;
        }
        if (!toRule11 && absolute(wF - pF) == 2 && dist(S, Point{wF, 4}) <= 1) return 10;
    }
    // 11. Rook pawn on the sixth, the own king shut in on a8.
    if (rookPawn && pR == 5 && sF == 0 && sR == 7 && wF == 1 && wR == 5) return -11;
    // 12. Attacking king beside the pawn two files off, the defender facing it.
    if (pR >= 4 && sR == pR && wR - pR == 2 && absolute(sF - pF) == 2 && wF == sF) return 12;
    // 13. Pawn on the fifth: the attacking king on a key square.
    if (pF >= 1 && pR == 4) {
        if (sR == 5 && absolute(sF - pF) <= 1) return 13;
        if (dist(S, Point{pF + 1, pR + 1}) == 1 && dist(W, Point{pF + 1, pR + 1}) >= 2) return 13;
        if (sR >= 3 && wR >= 6 && absolute(wF - pF) == 3 && wF == sF) return 13;
        if (dist(S, Point{pF - 1, pR + 1}) == 1 && dist(W, Point{pF - 1, pR + 1}) >= 2) return 13;
    } else if (pR == 1 && wR == 2 && absolute(wF - pF) >= 2 && dist(S, Point{wF, wR + 2}) <= 1) {
        return 13;
    }
    // 14. Attacking king two ranks ahead but off to the side where the defender stands.
    const int d = sR - pR, e = sR - wR;
    if (d == 2 && wR == pR && absolute(sF - pF) >= 2 && absolute(wF - pF) == 1 &&
        (sF - pF > 0) == (wF - pF > 0))
        return -14;
    // 15. Rook pawn: the attacking king on the a-file shoulders the defender off.
    if (rookPawn && sF == 0 && wF >= 3 && sR == wR) return 15;
    // 16. The attacking king reaches the square beside and ahead of the pawn first.
    {
        const int tf = pF <= sF ? pF + 1 : pF - 1;
        const int tr = clampRank(sF == pF && wR < sR ? sR - 1 : sR - absolute(sF - pF) + 1);
        const Point T{tf, tr};
        if (e >= -1 && b - dist(S, T) - tr + pR2 >= -1 && absolute(sF - wF) < d && dist(S, T) < dist(W, T))
            return 16;
    }
    // 17. Rook pawn: the defender gets to the c-file in time to shut the king in.
    if (rookPawn && wF >= 3) {
        const int u = sR <= wR + 1 ? clampRank(wF - 2 + wR) : wR;
        const Point C{2, u};
        if (dist(W, C) - dist(S, C) <= -2 && pR2 < u) return -17;
        if (dist(W, C) <= dist(S, C) && pR2 < u && wF <= sF) return -17;
    }
    // 18-22. The attacking king gets in front of the pawn, on either side, first.
    const Point R1{pF + 1, pR + 1};
    if (dist(S, R1) < dist(W, R1) && dist(S, R1) < dist(W, Point{pF + 1, pR + 3}) && pR - sR != pF - sF) return 18;
    if (same(W, Point{pF + 1, pR + 3}) && dist(S, R1) == 1) return 19;
    if (pF >= 1) {
        const Point L1{pF - 1, pR + 1};
        if (dist(S, L1) < dist(W, L1) && dist(S, L1) < dist(W, Point{pF - 1, pR + 3}) && pR - sR != sF - pF)
            return 20;
        if (same(W, Point{pF - 1, pR + 3}) && dist(S, L1) == 1) return 20;
    }
    if (dist(S, Point{pF + 1, pR + 2}) < dist(W, Point{pF + 1, pR + 2})) return 21;
    if (pF >= 1 && dist(S, Point{pF - 1, pR + 2}) < dist(W, Point{pF - 1, pR + 2})) return 22;
    // 23. Attacking king just behind, the defender level with the pawn.
    if (d == -1 && wR == pR && absolute(sF - pF) <= 2 && absolute(wF - pF) != 2) return 23;
    // 24-25. The defender level with the pawn, the attacking king cuts it off.
    if (wR == pR && wF - pF >= 2 && dist(S, Point{wF - 1, wR + 2}) <= 1) return 24;
    if (wR == pR && wF - pF <= -2 && dist(S, Point{wF + 1, wR + 2}) <= 1) return 25;
    // 26. Not a rook pawn: the attacking king ahead of or level with the defender.
    if (pF >= 1) {
        if (wR == pR && absolute(wF - pF) >= 2 && dist(S, Point{pF, pR - 1}) <= 1) return 26;
        if (wR - pR >= 3 && dist(S, Point{wF, wR - 2}) == 1) return 26;
        if (d >= 2 && e < 0 && absolute(sF - pF) <= absolute(wF - pF)) return 26;
        if (d >= 3 && e <= 1 && absolute(sF - pF) <= 2 && wF != pF) return 26;
        if (d >= 0 && wR - pR >= 5 && absolute(wF - pF) >= 3 && pR2 == 2 &&
            absolute(wF - pF) - absolute(sF - pF) >= -1)
            return 26;
        if (pR == 1 && wR == 7 && absolute(wF - pF) - absolute(sF - pF) >= -1) return 26;
    }
    // 27. The defender level with the (counted) pawn rank, two files off and cut off.
    {
        const int w1f = pF < wF ? wF - 1 : wF + 1;
        if (absolute(wF - pF) >= 2 && wR == pR2 && dist(S, Point{w1f, wR + 2}) <= 1) return 27;
    }
    // 28-29. The defender level with the pawn two files away, the king behind it.
    if (wR == pR && wF - pF == -2 && dist(S, Point{pF + 2, pR - 1}) <= 1) return 28;
    if (pF >= 2 && wR == pR && wF - pF == 2 && dist(S, Point{pF - 2, pR - 1}) <= 1) return 29;
    // 30. Nothing wins.
    return -30;
}

int winScore(const Point S, const Point W, const Point P) {
    const int tR = P.r <= 5 ? P.r + 2 : 7;
    return kRankBonus[P.r] + 2 * absolute(7 - 2 * S.f) + 16 * S.r - 8 * absolute(P.f - S.f) +
           (absolute(W.f - P.f) - absolute(S.f - P.f)) - absolute(S.r - tR) + absolute(W.r - tR);
}

}  // namespace

KpkRuling kpkRules(int stronger, int strongKing, int weakKing, int pawn) {
    // Seen from the pawn's side, the pawn on the a- to d-file running up the board.
    if (stronger == Black) {
        strongKing = 63 - strongKing;
        weakKing = 63 - weakKing;
        pawn = 63 - pawn;
    }
    if (fileOf(pawn) >= 4) {
        strongKing ^= 7;
        weakKing ^= 7;
        pawn ^= 7;
    }
    const Point S{fileOf(strongKing), rankOf(strongKing)};
    const Point W{fileOf(weakKing), rankOf(weakKing)};
    const Point P{fileOf(pawn), rankOf(pawn)};
    const int rule = decide(S, W, P);
    if (rule < 0) return {kResultTablebaseDraw, searchState.drawScore[stronger], -rule};
    return {kResultWin, winScore(S, W, P), rule};
}

namespace {

// The verdict of the rules for the side to move; the lone king to move tries each
// of its steps.
int judgeKingAndPawn(const Position& pos, int side, EndgameVerdict& verdict) {
    // Captured pawns keep their bits in the type masks: only live slots count.
    const int stronger = (pos.pawns[White] & pos.liveSlots[White]) ? White : Black;
    const int strongKing = pos.kingSquare(stronger), weakKing = pos.kingSquare(stronger ^ 1);
    const int pawn = pos.pieceList[stronger][lowestSlot(pos.pawns[stronger] & pos.liveSlots[stronger])];

    if (side == stronger) {
        const KpkRuling ruling = kpkRules(stronger, strongKing, weakKing, pawn);
        verdict.resultKind = ruling.resultKind;
        return ruling.score;
    }

    // The lone king to move: judge each of its safe steps, taking the pawn when it
    // is left unguarded, and keep the best for it.
    const AttackRecord* guarded = pos.attacks[stronger];
    bool moved = false;
    int best = -10000;
    u32 bestKind = kResultTablebaseDraw;
    for (const Target* t = geometry.targets[King][weakKing]; t->square != NoSquare; ++t) {
        if (guarded[t->square].weights) continue;
        int v;
        u32 kind;
        if (t->square == pawn) {
            v = searchState.drawScore[side];
            kind = kResultTablebaseDraw;
        } else {
            const KpkRuling ruling = kpkRules(stronger, strongKing, t->square, pawn);
            v = -ruling.score;
            kind = ruling.resultKind == kResultWin ? kResultLoss : kResultTablebaseDraw;
        }
        moved = true;
        if (v > best) {
            best = v;
            bestKind = kind;
        }
    }
    if (!moved) {
        // No step at all: the lone king is stalemated.
        best = searchState.drawScore[side];
        bestKind = kResultTablebaseDraw;
    }
    verdict.resultKind = bestKind;
    return best;
}

}  // namespace

// Never inlined: rare in the search, it stays out of the node evaluation's hot code.
[[gnu::noinline]] int kpkEvaluation(const Position& pos, int side, EndgameVerdict& verdict) {
    int value = judgeKingAndPawn(pos, side, verdict);
    // In the first iteration a position that repeats has made no progress: half the value.
    if (searchState.iterationDepth <= 1 && pos.ply - pos.lastIrreversible > 3 && isRepetition(pos)) value >>= 1;
    return value;
}

}  // namespace zelmar
