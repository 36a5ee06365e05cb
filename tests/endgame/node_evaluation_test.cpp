#include <gtest/gtest.h>

#include "board/make_move.h"
#include "endgame/bare_king.h"
#include "endgame/node_evaluation.h"
#include "eval/material_fields.h"
#include "eval/root_preparation.h"
#include "eval/general_evaluation.h"
#include "search/search_state.h"
#include "tests/board/board_fixture.h"

namespace zelmar {
namespace {

// The root of a search: tables prepared, margins reset, default draw value.
Position& searchRoot(const char* fen) {
    Position& pos = testing::setUpFen(fen);
    updateMaterialFields(pos);
    prepareRoot(pos);
    resetEvaluationMargins(pos);
    searchState = SearchState{{0, 0}, {pos.valueSum[White], pos.valueSum[Black]}, 1};
    return pos;
}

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

}  // namespace
}  // namespace zelmar
