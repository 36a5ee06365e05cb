#include <gtest/gtest.h>

#include "eval/general_evaluation.h"
#include "eval/material_fields.h"
#include "eval/root_preparation.h"
#include "tests/board/board_fixture.h"

namespace zelmar {
namespace {

Position& prepared(const char* fen) {
    Position& pos = testing::setUpFen(fen);
    updateMaterialFields(pos);
    prepareRoot(pos);
    return pos;
}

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
    };
    for (const Case& c : cases) {
        const Position& pos = prepared(c.fen);
        EXPECT_EQ(materialCorrection(pos, c.score, White, kGeneralClass), c.corrected) << c.name;
    }
}

// Against a king without pawns and at least a queen behind, the lone king is
// driven to the edge and the stronger king comes close.
TEST(MaterialCorrection, MopUpGrowsTowardsTheCornerAndTheKings) {
    const int centre = materialCorrection(prepared("8/8/8/3k4/8/8/8/1RQ1K1r1 w - - 0 1"), 0, White, kGeneralClass);
    const int edge = materialCorrection(prepared("3k4/8/8/8/8/8/8/1RQ1K1r1 w - - 0 1"), 0, White, kGeneralClass);
    const int corner = materialCorrection(prepared("k7/8/8/8/8/8/8/1RQ1K1r1 w - - 0 1"), 0, White, kGeneralClass);
    const int near = materialCorrection(prepared("k7/8/1K6/8/8/8/8/1RQ3r1 w - - 0 1"), 0, White, kGeneralClass);
    EXPECT_LT(centre, edge);
    EXPECT_LT(edge, corner);
    EXPECT_LT(corner, near);
    // Black as the stronger side gets the mirror image.
    EXPECT_EQ(materialCorrection(prepared("1rq1k1R1/8/8/8/8/8/8/K7 b - - 0 1"), 0, Black, kGeneralClass), -corner);
}

TEST(MaterialCorrection, RookAndTwoPawnsAgainstRook) {
    const Position& pos = prepared("4k3/8/8/8/8/2r5/5PP1/4K2R w - - 0 1");
    EXPECT_EQ(materialCorrection(pos, 10, White, 4), 10 - 64);
    EXPECT_EQ(materialCorrection(pos, 10, White, 3), 10);
}

}  // namespace
}  // namespace zelmar
