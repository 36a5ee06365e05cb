#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "board/root.h"
#include "board/setup.h"
#include "board/tables.h"
#include "board/undo_flags.h"
#include "core/search_state.h"
#include "endgame/kpk.h"
#include "endgame/material_class.h"
#include "endgame/node_evaluation.h"
#include "tests/board/board_fixture.h"
#include "tests/support/chess_text.h"

namespace zelmar {
namespace {

using testing::sq;

// King, pawn and king on an otherwise empty board, set up directly (no FEN text).
Position& kpkPosition(int pawnKing, int pawn, int loneKing, int side, int pawnColour = White) {
    initTables();
    initMaterialClasses();
    Placement placement;
    for (int s = 0; s < 64; ++s) {
        placement.type[s] = NoPiece;
        placement.colour[s] = NoColour;
    }
    placement.type[pawnKing] = King;
    placement.colour[pawnKing] = static_cast<u8>(pawnColour);
    placement.type[pawn] = Pawn;
    placement.colour[pawn] = static_cast<u8>(pawnColour);
    placement.type[loneKing] = King;
    placement.colour[loneKing] = static_cast<u8>(pawnColour ^ 1);
    Position& pos = rootPosition();
    if (!setupPosition(pos, placement, side, 0)) throw std::string("illegal placement");
    return pos;
}

struct Evaluated {
    int value;
    u32 kind;
};

Evaluated evaluate(const Position& pos) {
    EndgameVerdict verdict{{16, 16}, 0};
    const int value = kpkEvaluation(pos, pos.sideToMove, verdict);
    return {value, verdict.resultKind};
}

class Kpk : public ::testing::Test {
protected:
    void SetUp() override {
        initTables();
        initMaterialClasses();
        saved_ = searchState;
        searchState = SearchState{{0, 0}, {128, 0}, 1};
    }
    void TearDown() override { searchState = saved_; }

private:
    SearchState saved_{};
};

// ---------------------------------------------------------------------------
// An exact solution of the ending to measure the rules against.

int fileAt(int s) { return s & 7; }
int rankAt(int s) { return s >> 3; }
int distance(int a, int b) {
    const int df = std::abs(fileAt(a) - fileAt(b)), dr = std::abs(rankAt(a) - rankAt(b));
    return df > dr ? df : dr;
}
// Does a White pawn on p attack s?
bool pawnHits(int p, int s) { return rankAt(s) == rankAt(p) + 1 && std::abs(fileAt(s) - fileAt(p)) == 1; }

// All placements of the White king, a White pawn on ranks 2-7 and the Black king,
// either side to move, solved backwards: a position is won for White when White
// has a move into a won position (or a promotion that keeps the new piece and does
// not stalemate), or when every Black move leads into one (or Black is mated).
class KpkSolver {
public:
    KpkSolver() : legal_(kSize, 0), won_(kSize, 0) {
        for (int wk = 0; wk < 64; ++wk)
            for (int wp = 8; wp < 56; ++wp)
                for (int bk = 0; bk < 64; ++bk)
                    for (int stm = 0; stm < 2; ++stm)
                        legal_[index(wk, wp, bk, stm)] =
                            wk != wp && bk != wp && distance(wk, bk) > 1 && !(stm == White && pawnHits(wp, bk));
        for (bool changed = true; changed;) {
            changed = false;
            for (int wk = 0; wk < 64; ++wk)
                for (int wp = 8; wp < 56; ++wp)
                    for (int bk = 0; bk < 64; ++bk)
                        for (int stm = 0; stm < 2; ++stm) {
                            const int i = index(wk, wp, bk, stm);
                            if (!legal_[i] || won_[i]) continue;
                            if (stm == White ? whiteWinsByMove(wk, wp, bk) : blackIsLost(wk, wp, bk)) {
                                won_[i] = 1;
                                changed = true;
                            }
                        }
        }
    }
    bool legal(int wk, int wp, int bk, int stm) const { return legal_[index(wk, wp, bk, stm)]; }
    bool whiteWins(int wk, int wp, int bk, int stm) const { return won_[index(wk, wp, bk, stm)]; }

private:
    static constexpr int kSize = 64 * 64 * 64 * 2;
    static int index(int wk, int wp, int bk, int stm) { return ((wk * 64 + wp) * 64 + bk) * 2 + stm; }

    template <class Visit>
    static bool anyStep(int from, Visit visit) {
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = fileAt(from) + df, r = rankAt(from) + dr;
                if ((df || dr) && f >= 0 && f < 8 && r >= 0 && r < 8 && visit(r * 8 + f)) return true;
            }
        return false;
    }

    // A new queen or rook on q, Black to move: won unless Black takes it or is stalemated.
    static bool promotionWins(int wk, int q, int bk, bool queen) {
        auto attacked = [&](int s) {
            if (distance(s, wk) <= 1) return true;
            const int df = fileAt(s) - fileAt(q), dr = rankAt(s) - rankAt(q);
            if (s == q || !(df == 0 || dr == 0 || (queen && std::abs(df) == std::abs(dr)))) return false;
            const int step = (dr > 0 ? 8 : dr < 0 ? -8 : 0) + (df > 0 ? 1 : df < 0 ? -1 : 0);
            for (int t = q + step; t != s; t += step)
                if (t == wk) return false;
            return true;
        };
        bool takes = false, moves = false;
        anyStep(bk, [&](int s) {
            if (s == q)
                takes = takes || distance(q, wk) > 1;
            else if (!attacked(s))
                moves = true;
            return false;
        });
        if (takes) return false;
        return moves || attacked(bk);
    }

    bool whiteWinsByMove(int wk, int wp, int bk) const {
        if (anyStep(wk, [&](int s) { return s != wp && distance(s, bk) > 1 && won_[index(s, wp, bk, Black)]; }))
            return true;
        const int push = wp + 8;
        if (push == wk || push == bk) return false;
        if (rankAt(push) == 7) return promotionWins(wk, push, bk, true) || promotionWins(wk, push, bk, false);
        if (won_[index(wk, push, bk, Black)]) return true;
        const int jump = wp + 16;
        return rankAt(wp) == 1 && jump != wk && jump != bk && won_[index(wk, jump, bk, Black)];
    }

    bool blackIsLost(int wk, int wp, int bk) const {
        bool moves = false;
        const bool escapes = anyStep(bk, [&](int s) {
            if (distance(s, wk) <= 1 || pawnHits(wp, s)) return false;
            moves = true;
            return s == wp || !won_[index(wk, wp, s, White)];
        });
        if (escapes) return false;
        return moves || pawnHits(wp, bk);
    }

    std::vector<u8> legal_;
    std::vector<u8> won_;
};

// One solution for all tests that compare with it.
const KpkSolver& exactSolution() {
    static const KpkSolver solver;
    return solver;
}

std::string fenOf(int wk, int wp, int bk, int stm) {
    std::string board;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const int s = rank * 8 + file;
            const char piece = s == wk ? 'K' : s == wp ? 'P' : s == bk ? 'k' : 0;
            if (!piece) {
                ++empty;
                continue;
            }
            if (empty) board += static_cast<char>('0' + empty);
            empty = 0;
            board += piece;
        }
        if (empty) board += static_cast<char>('0' + empty);
        if (rank) board += '/';
    }
    return board + (stm == White ? " w - - 0 1" : " b - - 0 1");
}

// ---------------------------------------------------------------------------
// The rules one by one, the pawn's side to move.

TEST_F(Kpk, RulesDecideHandWorkedPlacements) {
    struct Case {
        const char* name;
        int stronger;
        const char* strongKing;
        const char* loneKing;
        const char* pawn;
        bool win;
        int rule;
    };
    const Case cases[] = {
        // Rook pawns.
        {"own king shut in on a8 by the defender on c7", White, "a8", "c7", "a7", false, 1},
        {"own king shut in on a8 by the defender on c8", White, "a8", "c8", "a7", false, 1},
        {"a6 pawn with the king on b6 outruns the king on c8", White, "b6", "c8", "a6", true, 1},
        {"defender on the rook pawn's file in front of it", White, "e2", "a6", "a4", false, 2},
        {"rook pawn on the seventh, defender on c8", White, "b6", "c8", "a7", true, 3},
        {"defender reaches the corner of the a2 pawn", White, "e1", "c5", "a2", false, 4},
        {"king on a3 beside its a2 pawn shoulders the defender on d3", White, "a3", "d3", "a2", true, 15},
        {"own king in front of the rook pawn, defender level on the c-file", White, "a5", "c5", "a4", false, 4},
        // The pawn's square; the second-rank pawn counts as standing on the third.
        {"a4 pawn outruns the king on h5", White, "h1", "h5", "a4", true, 5},
        {"b2 pawn steps twice and outruns the king on h4", White, "h1", "h4", "b2", true, 5},
        // The defender close to the pawn, the attacker far away.
        {"defender in front of the unguarded pawn", White, "h1", "d5", "d4", false, 6},
        // Opposition: with the attacker to move the defender keeps it.
        {"kings in opposition in front of the pawn, attacker to move", White, "d5", "d7", "d4", false, 30},
        // The attacker on a key square, on the sixth in front of its pawn.
        {"king on e6 in front of the e4 pawn", White, "e6", "e8", "e4", true, 21},
        // Knight pawn on the sixth with the defender in the corner: b7+ or Kc7 stalemates.
        {"b6 pawn, king on c6, defender on a8", White, "c6", "a8", "b6", false, 8},
        {"b6 pawn, king on d8, defender on a8", White, "d8", "a8", "b6", false, 8},
        // Pawn on the sixth, the defender beside it on the sixth: c7 Kb7 holds.
        {"c6 pawn, king on a4, defender on a6", White, "a4", "a6", "c6", false, 30},
        // Pawn on the seventh.
        {"g7 pawn, defender on the queening square, king on e6", White, "e6", "g8", "g7", true, 9},
        {"g7 pawn, defender beside it on h7, king on e6", White, "e6", "h7", "g7", true, 9},
        {"g7 pawn guarded from f6, defender on g8: stalemate draws", White, "f6", "g8", "g7", false, 30},
        // The target square beside the pawn never leaves the board: above the eighth
        // rank it stays on the eighth, below the first on the first.
        {"king on c8 above its c2 pawn, defender on a8", White, "c8", "a8", "c2", true, 16},
        {"g2 pawn, king on a5 far from it, defender on c6", White, "a5", "c6", "g2", false, 30},
        // Black pawns see the same rules upside down.
        {"black a5 pawn outruns the king on h4", Black, "h8", "h4", "a5", true, 5},
        {"black pawn, kings in opposition in front of it", Black, "d4", "d2", "d5", false, 30},
        {"black king on e3 in front of the e5 pawn", Black, "e3", "e1", "e5", true, 21},
    };
    for (const Case& c : cases) {
        const KpkRuling ruling = kpkRules(c.stronger, sq(c.strongKing), sq(c.loneKing), sq(c.pawn));
        EXPECT_EQ(ruling.resultKind, c.win ? kResultWin : kResultTablebaseDraw) << c.name;
        EXPECT_EQ(ruling.rule, c.rule) << c.name;
        // Each verdict is also the true result (Black's placements seen with colours exchanged).
        const int flip = c.stronger == White ? 0 : 56;
        EXPECT_EQ(exactSolution().whiteWins(sq(c.strongKing) ^ flip, sq(c.pawn) ^ flip, sq(c.loneKing) ^ flip, White),
                  c.win)
            << c.name;
    }
}

TEST_F(Kpk, WinScoreGrowsWithThePawnAndTheKings) {
    struct Case {
        const char* name;
        int stronger;
        const char* strongKing;
        const char* loneKing;
        const char* pawn;
        int score;
    };
    // bonus[pawn rank] + 2|7 - 2 sF| + 16 sR - 8|pF - sF| + (|wF - pF| - |sF - pF|) - |sR - tR| + |wR - tR|,
    // tR two ranks ahead of the pawn (the eighth for a pawn on the seventh).
    const Case cases[] = {
        // 1200 + 14 + 0 - 56 + 0 - 5 + 1
        {"a4 pawn racing, kings on h1 and h5", White, "h1", "h5", "a4", 1154},
        {"the same with colours exchanged", Black, "h8", "h4", "a5", 1154},
        // e-file mirrored to the d-file: 1200 + 2 + 80 - 0 + 0 - 0 + 2
        {"king on e6 in front of the e4 pawn", White, "e6", "e8", "e4", 1284},
        // g-file mirrored to the b-file: 1320 + 2 + 80 - 16 + (0 - 2) - 2 + 0
        {"g7 pawn, king e6, defender g8", White, "e6", "g8", "g7", 1382},
        // 1320 + 10 + 80 - 8 + (2 - 1) - 2 + 0
        {"a7 pawn, king b6, defender c8", White, "b6", "c8", "a7", 1401},
    };
    for (const Case& c : cases) {
        const KpkRuling ruling = kpkRules(c.stronger, sq(c.strongKing), sq(c.loneKing), sq(c.pawn));
        ASSERT_EQ(ruling.resultKind, kResultWin) << c.name;
        EXPECT_EQ(ruling.score, c.score) << c.name;
    }
}

TEST_F(Kpk, DrawScoresTheDrawOfThePawnsSide) {
    searchState.drawScore[White] = 20;
    searchState.drawScore[Black] = -20;
    EXPECT_EQ(kpkRules(White, sq("d5"), sq("d7"), sq("d4")).score, 20);
    EXPECT_EQ(kpkRules(Black, sq("d4"), sq("d2"), sq("d5")).score, -20);
}

// ---------------------------------------------------------------------------
// The whole evaluation, either side to move.

TEST_F(Kpk, PawnsSideToMoveTakesTheRulesVerdict) {
    const Evaluated race = evaluate(kpkPosition(sq("h1"), sq("a4"), sq("h5"), White));
    EXPECT_EQ(race.value, 1154);
    EXPECT_EQ(race.kind, kResultWin);

    const Evaluated blackRace = evaluate(kpkPosition(sq("h8"), sq("a5"), sq("h4"), Black, Black));
    EXPECT_EQ(blackRace.value, 1154);
    EXPECT_EQ(blackRace.kind, kResultWin);

    const Evaluated opposition = evaluate(kpkPosition(sq("d5"), sq("d4"), sq("d7"), White));
    EXPECT_EQ(opposition.value, 0);
    EXPECT_EQ(opposition.kind, kResultTablebaseDraw);
}

TEST_F(Kpk, LoneKingToMoveLosesWhenEveryStepLoses) {
    // Kd5, d4 against Kd7 with Black to move: c8, d8, e8, c7 and e7 all lose; the
    // best for Black is the smallest win score, 1265 + |wF - 3| + |wR - 5| = 1267.
    const Evaluated lost = evaluate(kpkPosition(sq("d5"), sq("d4"), sq("d7"), Black));
    EXPECT_EQ(lost.kind, kResultLoss);
    EXPECT_EQ(lost.value, -1267);
}

// The lone king draws by taking an unguarded pawn or by being stalemated; the
// draw is worth the draw score to the side to move.
TEST_F(Kpk, LoneKingTakesTheUnguardedPawnOrIsStalemated) {
    searchState.drawScore[White] = 20;
    searchState.drawScore[Black] = -20;
    struct Case {
        const char* name;
        const char* pawnKing;
        const char* pawn;
        const char* loneKing;
        int side;
        int pawnColour;
        int value;
    };
    const Case cases[] = {
        // Kg8 and Kh7 lose (Kf6/Kf7), Kxg7 draws.
        {"Ke6, g7 against Kh8", "e6", "g7", "h8", Black, White, -20},
        {"the same from Black's side of the board", "e3", "g2", "h1", White, Black, 20},
        // With the pawn guarded from f6 only Kg8 holds (Kh7 loses to Kf7).
        {"Kf6, g7 against Kh8", "f6", "g7", "h8", Black, White, -20},
        // a7 guarded, b7 by the king, b8 by the pawn.
        {"Kb6, a7 against Ka8 stalemated", "b6", "a7", "a8", Black, White, -20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Evaluated drawn = evaluate(kpkPosition(sq(c.pawnKing), sq(c.pawn), sq(c.loneKing), c.side, c.pawnColour));
        EXPECT_EQ(drawn.kind, kResultTablebaseDraw);
        EXPECT_EQ(drawn.value, c.value);
    }
}

TEST_F(Kpk, ColourReversedPositionsAgree) {
    const char* fens[] = {
        "8/3k4/8/3K4/3P4/8/8/8 w - - 0 1", "8/3k4/8/3K4/3P4/8/8/8 b - - 0 1",
        "7k/6P1/4K3/8/8/8/8/8 b - - 0 1",  "8/8/8/7k/P7/8/8/7K w - - 0 1",
        "8/8/8/7k/P7/8/8/7K b - - 0 1",    "2k5/8/1K6/P7/8/8/8/8 w - - 0 1",
        "8/8/8/8/8/1k6/1P6/4K3 w - - 0 1", "8/8/8/8/8/1k6/1P6/4K3 b - - 0 1",
    };
    for (const char* fen : fens) {
        const Evaluated original = evaluate(testing::setUpFen(fen));
        const Evaluated reversed = evaluate(testing::setUpFen(testing::colourFlipped(fen)));
        EXPECT_EQ(original.value, reversed.value) << fen;
        EXPECT_EQ(original.kind, reversed.kind) << fen;
    }
}

// ---------------------------------------------------------------------------
// Measurement against the exact solution.

// Share of all legal placements (both sides to move) on which the rules give the
// exact result, in tenths of a percent, as measured: 331148 of 331352 (99.94%).
constexpr long kMeasuredPermille = 999;
// The same measurement in placements: most slips in a single rule cost a few dozen
// placements, far less than a tenth of a percent.
constexpr long kMeasuredAgreement = 331148;
constexpr long kLegalPlacements = 331352;

TEST_F(Kpk, SolverKnowsTheTextbookPositions) {
    const KpkSolver& solver = exactSolution();
    // Opposition: whoever must give way loses it.
    EXPECT_FALSE(solver.whiteWins(sq("d5"), sq("d4"), sq("d7"), White));
    EXPECT_TRUE(solver.whiteWins(sq("d5"), sq("d4"), sq("d7"), Black));
    // The king on the sixth in front of its pawn wins whoever is to move.
    EXPECT_TRUE(solver.whiteWins(sq("e6"), sq("e4"), sq("e8"), White));
    EXPECT_TRUE(solver.whiteWins(sq("e6"), sq("e4"), sq("e8"), Black));
    // Rook pawn with the defender in front; stalemate; the unguarded pawn taken.
    EXPECT_FALSE(solver.whiteWins(sq("e2"), sq("a4"), sq("a6"), White));
    EXPECT_FALSE(solver.whiteWins(sq("b6"), sq("a7"), sq("a8"), Black));
    EXPECT_FALSE(solver.whiteWins(sq("e6"), sq("g7"), sq("h8"), Black));
    EXPECT_FALSE(solver.whiteWins(sq("f6"), sq("g7"), sq("g8"), White));
    // The pawn's square, with the double step.
    EXPECT_TRUE(solver.whiteWins(sq("h1"), sq("b2"), sq("h4"), White));
    EXPECT_FALSE(solver.whiteWins(sq("h1"), sq("b3"), sq("h4"), Black));
    // Illegal: Black in check with White to move; kings side by side.
    EXPECT_FALSE(solver.legal(sq("a1"), sq("d4"), sq("e5"), White));
    EXPECT_TRUE(solver.legal(sq("a1"), sq("d4"), sq("e5"), Black));
    EXPECT_FALSE(solver.legal(sq("a1"), sq("d4"), sq("b2"), Black));
}

TEST_F(Kpk, RulesAgreeWithTheExactSolution) {
    const KpkSolver& solver = exactSolution();
    long total = 0, agree = 0, wins = 0;
    for (int wk = 0; wk < 64; ++wk)
        for (int wp = 8; wp < 56; ++wp)
            for (int bk = 0; bk < 64; ++bk)
                for (int stm = 0; stm < 2; ++stm) {
                    if (!solver.legal(wk, wp, bk, stm)) continue;
                    const Evaluated e = evaluate(kpkPosition(wk, wp, bk, stm));
                    // The kind speaks for the side to move: never the wrong one.
                    ASSERT_NE(e.kind, stm == White ? kResultLoss : kResultWin) << fenOf(wk, wp, bk, stm);
                    const bool rulesWin = e.kind == (stm == White ? kResultWin : kResultLoss);
                    const bool exactWin = solver.whiteWins(wk, wp, bk, stm);
                    ++total;
                    wins += exactWin;
                    agree += rulesWin == exactWin;
                }
    // Every legal placement is counted, and both results occur in quantity.
    EXPECT_EQ(total, kLegalPlacements);
    EXPECT_GT(wins, total / 2);
    EXPECT_LT(wins, total);
    const long permille = agree * 1000 / total;
    RecordProperty("agreement_permille", static_cast<int>(permille));
    EXPECT_GE(permille, kMeasuredPermille) << agree << " of " << total;
    EXPECT_GE(agree, kMeasuredAgreement) << agree << " of " << total;
}

TEST_F(Kpk, PawnsOnTheKingsSideMirrorTheQueensSide) {
    // Every placement with the pawn on files e-h gets the verdict, score and rule of
    // its mirror image with the pawn on files d-a.
    int compared = 0;
    for (int s = 0; s < 64; ++s)
        for (int p = 8; p < 56; ++p)
            for (int w = 0; w < 64; ++w) {
                if (fileAt(p) < 4 || s == p || w == p || distance(s, w) <= 1) continue;
                const KpkRuling kingside = kpkRules(White, s, w, p);
                const KpkRuling queenside = kpkRules(White, s ^ 7, w ^ 7, p ^ 7);
                ASSERT_EQ(kingside.resultKind, queenside.resultKind);
                ASSERT_EQ(kingside.score, queenside.score);
                ASSERT_EQ(kingside.rule, queenside.rule);
                ++compared;
            }
    EXPECT_GT(compared, 80000);
}

TEST_F(Kpk, BlackPawnsMirrorWhitePawns) {
    // A spread of placements, each set up from the colour-reversed text.
    const KpkSolver& solver = exactSolution();
    int compared = 0, step = 0;
    for (int wk = 0; wk < 64; ++wk)
        for (int wp = 8; wp < 56; ++wp)
            for (int bk = 0; bk < 64; ++bk)
                for (int stm = 0; stm < 2; ++stm) {
                    if (!solver.legal(wk, wp, bk, stm) || ++step % 211) continue;
                    const Evaluated white = evaluate(kpkPosition(wk, wp, bk, stm));
                    const std::string fen = testing::colourFlipped(fenOf(wk, wp, bk, stm));
                    const Evaluated black = evaluate(testing::setUpFen(fen));
                    EXPECT_EQ(black.value, white.value) << fen;
                    EXPECT_EQ(black.kind, white.kind) << fen;
                    ++compared;
                }
    EXPECT_GT(compared, 1000);
}

}  // namespace
}  // namespace zelmar
