#include <gtest/gtest.h>

#include "eval/general_evaluation.h"
#include "eval/king_safety.h"
#include "eval/material_fields.h"
#include "eval/pawn_structure.h"
#include "eval/pieces.h"
#include "eval/root_preparation.h"
#include "eval/style.h"
#include "eval/threats.h"
#include "tests/board/board_fixture.h"
#include "tests/support/prepared_position.h"

namespace zelmar {
namespace {

using testing::preparedPosition;

// Bishops of opposite colours: the positional score is halved and only part of
// the material lead counts (m added to the score cancels the whole lead).
TEST(MaterialCorrection, OppositeColouredBishops) {
    struct Case {
        const char* name;
        const char* fen;
        int score;
        int corrected;
    };
    const Case cases[] = {
        // One pawn up: the lead of 128 counts 1/8, i.e. the correction takes back 112.
        {"bishops only, one pawn up", "4k3/6p1/8/4b3/8/3B4/5PP1/4K3 w - - 0 1", 100, 50 - 112},
        {"bishops only, two pawns up", "4k3/8/8/4b3/8/3B4/5PP1/4K3 w - - 0 1", 100, 50 - 192},
        {"bishops only, three pawns up", "4k3/8/8/4b3/8/3B4/4PPP1/4K3 w - - 0 1", 100, 50 - 192},
        {"with rooks, one pawn up", "r3k3/6p1/8/4b3/8/3B4/5PP1/R3K3 w - - 0 1", 100, 50 - 64},
        {"with rooks, two pawns up", "r3k3/8/8/4b3/8/3B4/5PP1/R3K3 w - - 0 1", 100, 75 - 64},
        {"with rooks, three pawns up", "r3k3/8/8/4b3/8/3B4/4PPP1/R3K3 w - - 0 1", 100, 100},
        {"same-coloured bishops", "4k3/6p1/8/5b2/8/3B4/5PP1/4K3 w - - 0 1", 100, 100},
        // Halving is a shift: -101 becomes -51, then the lead of 128 counts 1/8.
        {"negative odd score", "4k3/6p1/8/4b3/8/3B4/5PP1/4K3 w - - 0 1", -101, -51 - 112},
        // Black a pawn up: m = +128 takes back Black's lead from White's view.
        {"black a pawn up", "4k3/5pp1/3b4/8/4B3/8/6P1/4K3 w - - 0 1", 100, 50 + 112},
        {"black a pawn up, with rooks", "r3k3/5pp1/3b4/8/4B3/8/6P1/R3K3 w - - 0 1", 100, 50 + 64},
    };
    for (const Case& c : cases) {
        const Position& pos = preparedPosition(c.fen);
        const int stronger = pos.valueSum[White] >= pos.valueSum[Black] ? White : Black;
        EXPECT_EQ(materialCorrection(pos, c.score, stronger, kGeneralClass), c.corrected) << c.name;
    }
}

// Against a king without pawns and at least a queen behind, the lone king is
// driven to the edge and the stronger king comes close.
TEST(MaterialCorrection, MopUpGrowsTowardsTheCornerAndTheKings) {
    const int centre = materialCorrection(preparedPosition("8/8/8/3k4/8/8/8/1RQ1K1r1 w - - 0 1"), 0, White, kGeneralClass);
    const int edge = materialCorrection(preparedPosition("3k4/8/8/8/8/8/8/1RQ1K1r1 w - - 0 1"), 0, White, kGeneralClass);
    const int corner = materialCorrection(preparedPosition("k7/8/8/8/8/8/8/1RQ1K1r1 w - - 0 1"), 0, White, kGeneralClass);
    const int near = materialCorrection(preparedPosition("k7/8/1K6/8/8/8/8/1RQ3r1 w - - 0 1"), 0, White, kGeneralClass);
    EXPECT_LT(centre, edge);
    EXPECT_LT(edge, corner);
    EXPECT_LT(corner, near);
    // Black as the stronger side gets the mirror image.
    EXPECT_EQ(materialCorrection(preparedPosition("1rq1k1R1/8/8/8/8/8/8/K7 b - - 0 1"), 0, Black, kGeneralClass), -corner);
}

TEST(MaterialCorrection, RookAndTwoPawnsAgainstRook) {
    const Position& pos = preparedPosition("4k3/8/8/8/8/2r5/5PP1/4K2R w - - 0 1");
    EXPECT_EQ(materialCorrection(pos, 10, White, 4), 10 - 64);
    EXPECT_EQ(materialCorrection(pos, 10, White, 3), 10);
    // Black with the pawns: the correction goes the other way in White's view.
    const Position& black = preparedPosition("4k2r/5pp1/2R5/8/8/8/8/4K3 b - - 0 1");
    EXPECT_EQ(materialCorrection(black, 10, Black, 4), 10 + 64);
}

// The four terms, the second threats against each colour (a flat 24 and the threat
// divided by that colour's threat shift) and the material correction, turned to
// the side to move's point of view.
TEST(GeneralEvaluation, ComposesTheTermsForTheSideToMove) {
    // The queens attack each other, backed by knights: threats against both sides.
    Position& pos = preparedPosition("r3k2r/ppp2ppp/2n5/3q4/3Q4/2N5/PPP2PPP/R3K2R w - - 0 1");
    setEvalStyle(kStyleAggressive, White);  // White's threat shift 7, Black's 6
    for (int side = White; side <= Black; ++side) {
        pos.largestThreat[White] = pos.largestThreat[Black] = 0;
        pos.secondThreat[White] = pos.secondThreat[Black] = 0;
        int expected = kingSafety(pos);
        expected += threats(pos);
        expected += pawnStructure(pos, side == White, side == Black);
        expected += pieces(pos);
        ASSERT_GT(pos.secondThreat[White], 0);
        ASSERT_GT(pos.secondThreat[Black], 0);
        ASSERT_NE(pos.secondThreat[White] >> 7, pos.secondThreat[White] >> 6);
        expected += -24 + 24 + (pos.secondThreat[Black] >> 6) - (pos.secondThreat[White] >> 7);
        expected = materialCorrection(pos, expected, White, kGeneralClass);
        if (side == Black) expected = -expected;

        pos.ownAttacks = pos.attacks[side ^ 1];
        EXPECT_EQ(generalEvaluation(pos, side, White, kGeneralClass), expected) << side;
        EXPECT_EQ(pos.ownAttacks, pos.attacks[side]) << side;
        EXPECT_EQ(pos.oppAttacks, pos.attacks[side ^ 1]) << side;

        // The printer's parts, White's view, add up to the same score.
        EvaluationTerms terms;
        pos.ownAttacks = pos.attacks[side ^ 1];
        EXPECT_EQ(generalEvaluationTerms(pos, side, White, kGeneralClass, terms), expected) << side;
        const int sum = terms.kingSafety + terms.threats + terms.pawns + terms.pieces + terms.secondThreats +
                        terms.correction;
        EXPECT_EQ(side == White ? sum : -sum, expected) << side;
        EXPECT_EQ(terms.secondThreats, (pos.secondThreat[Black] >> 6) - (pos.secondThreat[White] >> 7)) << side;
    }
    setEvalStyle(kStyleActive, White);
}

// Each side to move keeps its own margins; a result beyond them widens them, one
// inside leaves them.
TEST(GeneralEvaluation, MarginsWidenOutwardPerSideToMove) {
    // A pawn about to queen: a large positional score for White.
    Position& pos = preparedPosition("4k3/1P6/8/8/8/8/8/R3K3 w - - 0 1");
    resetEvaluationMargins(pos);
    const int white = generalEvaluation(pos, White, White, kGeneralClass);
    ASSERT_GT(white, 100);
    EXPECT_EQ(pos.evalUpper[White], white);
    EXPECT_EQ(pos.evalLower[White], -100);
    EXPECT_EQ(pos.evalUpper[Black], 100);
    EXPECT_EQ(pos.evalLower[Black], -100);

    const int black = generalEvaluation(pos, Black, White, kGeneralClass);
    ASSERT_LT(black, -100);
    EXPECT_EQ(pos.evalLower[Black], black);
    EXPECT_EQ(pos.evalUpper[Black], 100);
    EXPECT_EQ(pos.evalUpper[White], white);

    // Already wider: nothing changes.
    pos.evalUpper[White] = white + 1;
    generalEvaluation(pos, White, White, kGeneralClass);
    EXPECT_EQ(pos.evalUpper[White], white + 1);
    EXPECT_EQ(pos.evalLower[White], -100);

    // A quiet position stays inside +-100.
    Position& quiet = preparedPosition("4k3/8/8/3n4/8/8/8/R3K3 w - - 0 1");
    resetEvaluationMargins(quiet);
    const int small = generalEvaluation(quiet, White, White, kGeneralClass);
    ASSERT_LT(small, 100);
    ASSERT_GT(small, -100);
    EXPECT_EQ(quiet.evalUpper[White], 100);
    EXPECT_EQ(quiet.evalLower[White], -100);
}

}  // namespace
}  // namespace zelmar
