#include <gtest/gtest.h>

#include <cstring>

#include "board/make_move.h"
#include "board/movegen.h"
#include "board/material.h"
#include "board/undo_flags.h"
#include "core/option_flags.h"
#include "core/search_state.h"
#include "core/settings.h"
#include "endgame/bare_king.h"
#include "endgame/material_class.h"
#include "endgame/node_evaluation.h"
#include "endgame/one_pawn_endings.h"
#include "endgame/pawn_endings.h"
#include "eval/general_evaluation.h"
#include "eval/material_fields.h"
#include "eval/root_preparation.h"
#include "tests/board/board_fixture.h"
#include "tests/endgame/endgame_fixture.h"
#include "tests/support/chess_text.h"
#include "tests/support/scoped_settings.h"

namespace zelmar {
namespace {

using testing::searchRoot;
using testing::sq;

int evaluate(Position& pos, int depth = 1) {
    return nodeEvaluation(pos, pos.sideToMove, 1, depth, -16384, 16384);
}

u32 resultKind(const Position& pos) { return pos.undoTop->flags & kResultMask; }

TEST(NodeEvaluation, DrawnEndingsScoreTheDrawPlusMaterial) {
    struct Case {
        const char* name;
        const char* fen;
        int value;
        u32 kind;
    };
    const Case cases[] = {
        {"knight against bare king", "4k3/8/8/8/8/8/8/4KN2 w - - 0 1", 416 >> 7, kResultDrawnEnding},
        {"knight against bare king, weaker side to move", "4k3/8/8/8/8/8/8/4KN2 b - - 0 1", -416 >> 7,
         kResultDrawnEnding},
        {"bishop against knight, defending king in a corner", "7k/8/8/4n3/8/8/8/3BK3 w - - 0 1", 0, 0},
        {"bishop against knight, defending king in the open", "8/3k4/8/4n3/8/8/8/3BK3 w - - 0 1", 0,
         kResultDrawnEnding},
        {"two knights against a bare king in the open", "8/8/3k4/8/8/8/8/2NNK3 w - - 0 1", 832 >> 7,
         kResultDrawnEnding},
        {"two knights against a bare king in the corner", "k7/8/8/8/8/8/8/2NNK3 w - - 0 1", 0, 0},
        {"bare kings", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, kResultDrawnEnding},
    };
    for (const Case& c : cases) {
        Position& pos = searchRoot(c.fen);
        EXPECT_EQ(evaluate(pos), c.value) << c.name;
        EXPECT_EQ(pos.undoTop->staticEval, c.value) << c.name;
        EXPECT_EQ(resultKind(pos), c.kind) << c.name;
    }
}

TEST(NodeEvaluation, WrongBishopHoldsTheRookPawn) {
    // h-pawn with a light-squared bishop: the promotion square h8 is dark.
    Position& wrong = searchRoot("6k1/8/8/7P/8/8/8/4KB2 w - - 0 1");
    evaluate(wrong);
    EXPECT_EQ(resultKind(wrong), kResultTablebaseDraw);

    // A dark-squared bishop controls h8: the rule does nothing.
    Position& right = searchRoot("6k1/8/8/7P/8/8/8/2B1K3 w - - 0 1");
    EndgameVerdict verdict{{16, 16}, 0};
    wrongBishopRule(right, White, White, verdict);
    EXPECT_EQ(verdict.scale[White], 16);
    EXPECT_EQ(verdict.resultKind, 0u);
    EXPECT_GT(evaluate(right), 300);

    // The defending king two steps from the corner, the pawn far back: it gets there.
    Position& race = searchRoot("8/5k2/8/8/8/8/7P/4KB2 b - - 0 1");
    EndgameVerdict raceVerdict{{16, 16}, 0};
    wrongBishopRule(race, Black, White, raceVerdict);
    EXPECT_LT(raceVerdict.scale[White], 16);
}

TEST(NodeEvaluation, LoneMinorPieceCannotWin) {
    // White: knight and pawn; Black: a lone knight. Whatever Black's positional
    // chances, its score is cut to 0 when it would favour Black.
    Position& pos = searchRoot("4k3/8/8/3n4/8/8/4P3/4KN2 b - - 0 1");
    EXPECT_LE(evaluate(pos), 0);
}

TEST(NodeEvaluation, RootModeAddsWhatTheOpponentLeavesHanging) {
    // Black's knight on d5 is attacked by the e4 pawn and defended by nothing.
    Position& pos = searchRoot("4k3/8/8/3n4/4P3/8/8/R3K3 w - - 0 1");
    ASSERT_GT(pos.hangSum[Black], 0);
    const int value = evaluate(pos, kRootMode);
    EXPECT_EQ(value, pos.undoTop->staticEval + pos.hangSum[Black]);
    EXPECT_TRUE(pos.undoTop->flags & kNodeResolved);
}

TEST(NodeEvaluation, InCheckAtTheHorizonIsLazy) {
    Position& pos = searchRoot("4k3/8/8/8/8/8/3PPP2/r3K3 w - - 0 1");
    ASSERT_TRUE(pos.inCheck());
    pos.undoTop->flags = 0;
    nodeEvaluation(pos, White, 3, 0, -16384, 16384);
    EXPECT_FALSE(pos.undoTop->flags & kNodeFullEvaluation);
    pos.undoTop->flags = 0;
    nodeEvaluation(pos, White, 3, 1, -16384, 16384);
    EXPECT_TRUE(pos.undoTop->flags & kNodeFullEvaluation);
}

TEST(NodeEvaluation, StalematedKingWithBlockedPawns) {
    Position& pos = searchRoot("7k/5Q2/8/p7/P7/8/8/6K1 b - - 0 1");
    EXPECT_EQ(evaluate(pos), 0);
    EXPECT_EQ(resultKind(pos), kResultStalemate);
}

TEST(NodeEvaluation, BareKingIsDrivenToTheEdge) {
    // King and rook against king: the lone king on the edge is better for the
    // rook's side than in the centre, and better still with the kings close.
    Position& centre = searchRoot("8/8/8/4k3/8/8/8/R3K3 w - - 0 1");
    const int inCentre = evaluate(centre);
    Position& edge = searchRoot("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    const int onEdge = evaluate(edge);
    Position& close = searchRoot("4k3/8/4K3/8/8/8/8/R7 w - - 0 1");
    const int kingsClose = evaluate(close);
    EXPECT_LT(inCentre, onEdge);
    EXPECT_LT(onEdge, kingsClose);
    EXPECT_GT(inCentre, 1000);
}


// King and rook against king, worked out by hand with the default centralisation
// table. White to move: the mating-attack term is 1460 + 220 (a rook) - kc(e8) 24
// - 48 (the best flight square the rook side does not cover, d7 or e7) - 16 x 7
// ranks between the kings = 1496; material and tempo 640 + 12; the mop-up term
// 100 - 16 x 7 - kc(e8) 24 = -36. Black to move: the lead survives even though the
// rook side is not to move, so the same 1496 counts against Black, and material,
// tempo and mop-up turn round: -1496 - 640 + 12 + 36.
TEST(NodeEvaluation, RookAgainstBareKingByHand) {
    Position& white = searchRoot("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    EXPECT_EQ(bareKingEvaluation(white, White, White), 1496);
    EXPECT_EQ(evaluate(white), 1496 + 652 - 36);
    EXPECT_EQ(white.undoTop->staticEval, 2112);
    EXPECT_TRUE(white.undoTop->flags & kNodeFullEvaluation);

    Position& black = searchRoot("4k3/8/8/8/8/8/8/R3K3 b - - 0 1");
    EXPECT_EQ(bareKingEvaluation(black, Black, White), -1496);
    EXPECT_EQ(evaluate(black), -1496 - 628 + 36);
}

// A mate against the bare king is declared only at or beyond the iteration depth,
// deeper than ply 5, and only when the rook lead was not there at the root.
TEST(NodeEvaluation, BareKingWinIsDeclaredDeepAndOnlyWhenNew) {
    const struct {
        const char* name;
        const char* fen;
        int ply, iterationDepth, rootBlack;
        u32 kind;
    } cases[] = {
        {"deep, lead won in the search", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 6, 6, 640, kResultWin},
        {"the losing side to move", "4k3/8/8/8/8/8/8/R3K3 b - - 0 1", 6, 6, 640, kResultLoss},
        {"ply 5 is too shallow", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 5, 5, 640, 0},
        {"inside the iteration", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 6, 7, 640, 0},
        {"ahead by the rook at the root", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 6, 6, 0, 0},
    };
    for (const auto& c : cases) {
        Position& pos = searchRoot(c.fen);
        searchState.rootValueSum[Black] = c.rootBlack;
        searchState.iterationDepth = c.iterationDepth;
        const int value = nodeEvaluation(pos, pos.sideToMove, c.ply, 1, -16384, 16384);
        EXPECT_EQ(resultKind(pos), c.kind) << c.name;
        EXPECT_EQ(value, pos.sideToMove == White ? 2112 : -2088) << c.name;
    }
}

// Wrong bishop, light-squared on d1 with the h-pawn on h2; the black king on e4 is
// four steps from h8, the pawn six ranks from promotion.
TEST(NodeEvaluation, WrongBishopScaleFollowsTheKingRace) {
    const struct {
        const char* name;
        const char* fen;
        int scale;
    } cases[] = {
        // e = 4 - dist(a1, h8) 7 = -3: 2e + 9 = 3.
        {"white to move", "8/8/8/8/4k3/8/7P/K2B4 w - - 0 1", 3},
        // The defender to move is a step nearer: e = -4, below -3, gives 1.
        {"black to move", "8/8/8/8/4k3/8/7P/K2B4 b - - 0 1", 1},
        // The white king is nearer the corner than the black one: no change.
        {"white king ahead", "8/8/7K/8/4k3/8/7P/3B4 w - - 0 1", 16},
        // The pawn on h6 promotes in two: the black king (four away) is too slow.
        {"pawn too far on", "8/8/7P/8/4k3/8/8/K2B4 w - - 0 1", 16},
        // The black king on f6 is two away, the pawn on h6 two ranks from h8:
        // e = 2 - 7 = -5 gives 1.
        {"king just in time", "8/8/5k1P/8/8/8/8/K2B4 w - - 0 1", 1},
    };
    for (const auto& c : cases) {
        Position& pos = searchRoot(c.fen);
        EndgameVerdict verdict{{16, 16}, 0};
        wrongBishopRule(pos, pos.sideToMove, White, verdict);
        EXPECT_EQ(verdict.scale[White], c.scale) << c.name;
        EXPECT_EQ(verdict.scale[Black], 16) << c.name;
        EXPECT_EQ(verdict.resultKind, 0u) << c.name;
    }
}

// Outside the window at the horizon the score comes from the parent's: 16 minus
// the parent's static score minus the material just won, and the winning-chance
// factors still apply to it.
TEST(NodeEvaluation, LazyValueComesFromTheParentAndIsScaled) {
    const struct {
        int parentEval;
        int alpha, beta;
        int value;
        bool full;
    } cases[] = {
        // 16 - 40 = -24 favours White, whose lone knight cannot win: cut to 0.
        {40, 1000, 1001, 0, false},
        // 16 + 100 = 116 favours Black, which keeps its full chances.
        {-100, 1000, 1001, 116, false},
        {-100, -1001, -1000, 116, false},
        // A window the score can reach asks for the full evaluation.
        {-100, -16384, 16384, 0, true},
    };
    for (const auto& c : cases) {
        Position& pos = searchRoot("4k2r/4p3/8/8/8/8/8/1N2K3 w - - 0 1");
        pos.undoTop->staticEval = static_cast<i16>(c.parentEval);
        make(pos, makeMove(sq("b1"), sq("c3"), KindQuiet));
        ASSERT_EQ(pos.lastGain, 0);
        pos.undoTop->flags = 0;
        const int value = nodeEvaluation(pos, Black, 2, 0, c.alpha, c.beta);
        EXPECT_EQ(static_cast<bool>(pos.undoTop->flags & kNodeFullEvaluation), c.full) << c.parentEval;
        if (!c.full) {
            // Only full evaluations widen the margins.
            EXPECT_EQ(pos.evalUpper[Black], 100);
            EXPECT_EQ(pos.evalLower[Black], -100);
            EXPECT_EQ(value, c.value) << c.parentEval;
            EXPECT_EQ(pos.undoTop->staticEval, c.value) << c.parentEval;
        }
        unmake(pos);
    }
}

// Below a null move the lazy score is the parent's turned round: passing wins no
// material, whatever the move before it won.
TEST(NodeEvaluation, LazyValueBelowANullMoveCountsNoGain) {
    const struct {
        const char* move;
        int gain;   // what that move won
    } cases[] = {{"c3b1", 0}, {"c3d5", 416}, {"e1g1", 64}};
    for (const auto& c : cases) {
        Position& pos = searchRoot("r3k2r/pppp1ppp/8/3n4/8/2N5/PPPP1PPP/R3K2R w KQkq - 0 1");
        const Move move = findLegalMove(pos, sq(c.move), sq(c.move + 2), 0);
        ASSERT_NE(move, 0) << c.move;
        make(pos, move);
        ASSERT_EQ(pos.lastGain, c.gain) << c.move;
        pos.undoTop->staticEval = 40;
        makeNull(pos);
        pos.undoTop->flags = 0;
        const int value = nodeEvaluation(pos, White, 3, 0, 1000, 1001);
        EXPECT_FALSE(pos.undoTop->flags & kNodeFullEvaluation) << c.move;
        EXPECT_EQ(value, 16 - 40) << c.move;
        unmakeNull(pos);
        unmake(pos);
    }
}

// Rook against knight without pawns is drawish: both winning chances go to 0 and
// the score is the draw plus the material in pawns, unless the knight hangs or the
// Swindle option keeps the game alive in the root's material or on the main line.
TEST(NodeEvaluation, DrawishMaterialAndTheSwindleOption) {
    const testing::ScopedSettings keptSettings;
    const u32 flags = settings.searchFlags;

    settings.searchFlags = flags & ~kOptionSwindle;
    Position& plain = searchRoot("4k3/8/8/3n4/8/8/8/R3K3 w - - 0 1");
    EXPECT_EQ(evaluate(plain), 224 >> 7);
    EXPECT_TRUE(plain.undoTop->flags & kNodeDrawishMaterial);
    EXPECT_FALSE(plain.undoTop->flags & kNodeFullEvaluation);
    plain.undoTop->flags = 0;
    EXPECT_EQ(evaluate(plain, 0), 224 >> 7);
    EXPECT_FALSE(plain.undoTop->flags & kNodeDrawishMaterial);

    // The knight hangs to the rook: no dead draw.
    Position& hanging = searchRoot("4k3/8/8/3n4/8/8/8/3RK3 w - - 0 1");
    ASSERT_GT(hanging.hangSum[Black], 0);
    evaluate(hanging);
    EXPECT_FALSE(hanging.undoTop->flags & kNodeDrawishMaterial);
    EXPECT_TRUE(hanging.undoTop->flags & kNodeFullEvaluation);

    settings.searchFlags = flags | kOptionSwindle;
    // The material of the root: keep playing.
    Position& atRoot = searchRoot("4k3/8/8/3n4/8/8/8/R3K3 w - - 0 1");
    evaluate(atRoot);
    EXPECT_FALSE(atRoot.undoTop->flags & kNodeDrawishMaterial);
    EXPECT_TRUE(atRoot.undoTop->flags & kNodeFullEvaluation);
    // Material changed since the root, parent off the main line: the draw stands.
    // Black to move: the draw plus (416 - 640) >> 7 = -2.
    Position& changed = searchRoot("4k3/8/8/3n4/8/8/8/R3K3 w - - 0 1");
    searchState.rootValueSum[Black] = 832;
    make(changed, makeMove(sq("a1"), sq("a2"), KindQuiet));
    changed.undoTop->flags = 0;
    EXPECT_EQ(nodeEvaluation(changed, Black, 2, 1, -16384, 16384), -2);
    EXPECT_TRUE(changed.undoTop->flags & kNodeDrawishMaterial);
    unmake(changed);
    // The same below a principal-variation node: keep playing.
    changed.undoTop->flags |= kNodePrincipal;
    make(changed, makeMove(sq("a1"), sq("a2"), KindQuiet));
    changed.undoTop->flags = 0;
    nodeEvaluation(changed, Black, 2, 1, -16384, 16384);
    EXPECT_FALSE(changed.undoTop->flags & kNodeDrawishMaterial);
    EXPECT_TRUE(changed.undoTop->flags & kNodeFullEvaluation);
    unmake(changed);

}

// A checking slider also covers the square behind the king on its line while the
// positional evaluation runs; the attack records are whole again afterwards.
TEST(NodeEvaluation, CheckingSliderCoversTheSquareBehindTheKing) {
    // The rook on e8 checks the king on e4; the square behind it is e3.
    Position& pos = searchRoot("3qr1k1/8/8/8/4K3/8/8/R2Q3R w - - 0 1");
    ASSERT_TRUE(pos.inCheck());
    ASSERT_GT(pos.valueSum[White], 1888);  // no endgame classification
    AttackRecord before[2][64];
    std::memcpy(before, pos.attacks, sizeof before);

    const int stronger = White;
    const int plainTerm = generalEvaluation(pos, White, stronger, kGeneralClass);
    AttackRecord& behind = pos.attacks[Black][sq("e3")];
    const u16 rookBit = pos.attacks[Black][sq("e4")].attackers;
    behind.weights += kAttackWeight[Rook];
    behind.attackers |= rookBit;
    behind.count += 1;
    const int lentTerm = generalEvaluation(pos, White, stronger, kGeneralClass);
    std::memcpy(pos.attacks, before, sizeof before);
    ASSERT_NE(plainTerm, lentTerm);

    resetEvaluationMargins(pos);
    const int score = pos.valueSum[White] - pos.valueSum[Black] + 12 + (pos.hangSum[Black] >> 6) -
                      (pos.hangSum[White] >> 6);
    EXPECT_EQ(evaluate(pos), lentTerm + score);
    EXPECT_EQ(std::memcmp(before, pos.attacks, sizeof before), 0);
}

// Endings whose own evaluators are not in place add nothing of their own: the node
// value is the general evaluation, told the ending's class (the rook-and-two-pawns
// class carries its own correction), plus material, tempo and hanging pieces.
// Pawn endings and king and pawn against king take the general class.
TEST(NodeEvaluation, SpecialEndingsAddTheirRuleToTheGeneralEvaluation) {
    enum Rule { None, RookPawn, QueenPawn, BishopPawn };
    const struct {
        const char* name;
        const char* fen;
        int ending;
        Rule rule;
    } cases[] = {
        {"bishop and pawn against pawn", "4k3/4p3/8/8/8/8/3P4/2B1K3 w - - 0 1", EndingBishopPawnsVsPawns, None},
        {"rook and two pawns against rook", "4k3/r7/8/8/8/8/4PP2/4K2R w - - 0 1", EndingRookTwoPawnsVsRook, None},
        {"queen against pawn", "4k3/8/8/8/8/8/1p6/4K2Q w - - 0 1", EndingQueenVsPawn, QueenPawn},
        {"rook and pawn against rook, third-rank defence", "3k4/8/r7/3P4/3K4/8/8/7R w - - 0 1",
         EndingRookPawnVsRook, RookPawn},
        {"rook and pawn against rook, defender to move", "3k4/8/r7/3P4/3K4/8/8/7R b - - 0 1",
         EndingRookPawnVsRook, RookPawn},
        {"bishop and pawn against knight", "4k3/8/8/3n4/8/8/4P3/2B1K3 w - - 0 1", EndingBishopPawnVsMinor,
         BishopPawn},
    };
    for (const auto& c : cases) {
        Position& pos = searchRoot(c.fen);
        const int side = pos.sideToMove, other = side ^ 1;
        const u8 code = materialClass(pos.material[side], pos.material[other]);
        ASSERT_TRUE(isSpecialEnding(code)) << c.name;
        ASSERT_EQ(specialEnding(code), c.ending) << c.name;
        const int stronger = pos.valueSum[White] >= pos.valueSum[Black] ? White : Black;
        EndgameVerdict verdict{{16, 16}, 0};
        for (int colour = 0; colour < 2; ++colour)
            if (pawnCount(pos.material[colour]) == 0 && pos.valueSum[colour] <= 416) verdict.scale[colour] = 0;
        int v = 0;
        if (c.rule == RookPawn) v = rookPawnVsRook(pos, side, verdict);
        if (c.rule == QueenPawn) v = queenVsPawn(pos, side, stronger, verdict);
        if (c.rule == BishopPawn) v = bishopPawnVsMinor(pos, stronger, verdict);
        ASSERT_EQ(verdict.resultKind, 0u) << c.name;
        const int score = pos.valueSum[side] - pos.valueSum[other] + 12 + (pos.hangSum[other] >> 6) -
                          (pos.hangSum[side] >> 6) + (side == stronger ? v : -v);
        int expected = generalEvaluation(pos, side, stronger, c.ending) + score;
        expected = (expected * verdict.scale[expected > 0 ? side : other]) >> 4;
        if (verdict.scale[White] == 0 && verdict.scale[Black] == 0)
            expected = (pos.valueSum[side] - pos.valueSum[other]) >> 7;
        EXPECT_EQ(evaluate(pos), expected) << c.name;
        EXPECT_EQ(resultKind(pos), 0u) << c.name;
    }
    // The class of rook and two pawns against rook matters: half a pawn less than
    // the general case when the pawns stand on their own files.
    Position& rook = searchRoot("4k3/r7/8/8/8/8/4PP2/4K2R w - - 0 1");
    EXPECT_EQ(generalEvaluation(rook, White, White, 4), generalEvaluation(rook, White, White, kGeneralClass) - 64);
}

// Pawn endings and king and pawn against king have their own evaluators, which
// return the whole value (king and pawn against king also its verdict).
TEST(NodeEvaluation, PawnEndingsUseTheirOwnRules) {
    Position& pawns = searchRoot("4k3/4p3/8/8/8/8/4PP2/4K3 w - - 0 1");
    const int score = pawns.valueSum[White] - pawns.valueSum[Black] + 12;
    EndgameVerdict verdict{{16, 16}, 0};
    const int expected = pawnEndingEvaluation(pawns, White, score, White, Black, verdict);
    EXPECT_EQ(evaluate(pawns), expected);

    // Key square reached: a win for the pawn's side, a loss for the lone king to move.
    Position& win = searchRoot("4k3/8/4K3/8/4P3/8/8/8 w - - 0 1");
    EXPECT_GT(evaluate(win), 1000);
    EXPECT_EQ(resultKind(win), kResultWin);
    Position& loss = searchRoot("4k3/8/4K3/8/4P3/8/8/8 b - - 0 1");
    EXPECT_LT(evaluate(loss), -1000);
    EXPECT_EQ(resultKind(loss), kResultLoss);
    // A rook pawn with the defender in the corner is a draw: the material draw score.
    Position& draw = searchRoot("k7/8/8/8/8/8/P7/K7 w - - 0 1");
    EXPECT_EQ(evaluate(draw), 128 >> 7);
    EXPECT_EQ(resultKind(draw), kResultTablebaseDraw);
}

// Captured pawns keep their bits in the type masks: a king and pawn ending
// reached by capturing the other side's last pawn must still find the right pawn.
TEST(NodeEvaluation, KingAndPawnAfterACaptureFindsTheLivePawn) {
    Position& played = searchRoot("8/8/8/4p3/3Pk3/8/8/7K b - - 0 1");
    make(played, makeMove(28, 27, KindCapture));  // Kxd4: Black keeps the e-pawn and wins
    const int afterCapture = evaluate(played);
    const u32 kindAfterCapture = resultKind(played);
    EXPECT_EQ(kindAfterCapture, kResultLoss);
    Position& fresh = searchRoot("8/8/8/4p3/3k4/8/8/7K w - - 0 1");
    EXPECT_EQ(afterCapture, evaluate(fresh));
    EXPECT_EQ(kindAfterCapture, resultKind(fresh));
}

// In the first iteration a king and pawn win that only repeats is worth half.
TEST(NodeEvaluation, RepeatedKingAndPawnWinIsHalvedEarly) {
    Position& pos = searchRoot("8/8/3k4/8/8/3KP3/8/8 w - - 0 1");
    const int firstVisit = evaluate(pos);
    ASSERT_EQ(resultKind(pos), kResultWin);
    const int kf = 19, kt = 27, bf = 43, bt = 51;  // Kd3-d4, Kd6-d7, Kd4-d3, Kd7-d6
    make(pos, makeMove(kf, kt, KindQuiet));
    make(pos, makeMove(bf, bt, KindQuiet));
    make(pos, makeMove(kt, kf, KindQuiet));
    make(pos, makeMove(bt, bf, KindQuiet));
    pos.undoTop->flags = 0;
    searchState.iterationDepth = 1;
    EXPECT_EQ(evaluate(pos), firstVisit >> 1);
    pos.undoTop->flags = 0;
    searchState.iterationDepth = 2;
    EXPECT_EQ(evaluate(pos), firstVisit);
}

// Root mode in check: only half of what the opponent leaves hanging is added.
TEST(NodeEvaluation, RootModeInCheckAddsHalfOfTheHangingTotal) {
    // The rook on h1 checks; the knight on d5 hangs to the e4 pawn.
    Position& pos = searchRoot("6k1/8/8/3n4/4P3/8/8/4K2r w - - 0 1");
    ASSERT_TRUE(pos.inCheck());
    ASSERT_GT(pos.hangSum[Black], 1);
    const int value = evaluate(pos, kRootMode);
    EXPECT_EQ(resultKind(pos), 0u);
    EXPECT_EQ(value, pos.undoTop->staticEval + pos.hangSum[Black] / 2);
}

}  // namespace
}  // namespace zelmar
