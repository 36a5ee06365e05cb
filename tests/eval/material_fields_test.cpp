#include <gtest/gtest.h>

#include "eval/material_fields.h"
#include "tests/board/board_fixture.h"

namespace zelmar {
namespace {

TEST(MaterialFields, StageWeightsAndTradeBonus) {
    struct Case {
        const char* fen;
        int stage;
        int tradeBonus;
    };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 16, 0},
        {"4k3/pppp4/8/8/8/8/4PPPP/4K3 w - - 0 1", 1, 0},
        // A knight up with four pawns each: 4 * 416 * 1024 / (1440 * 5) = 236, held to half the knight.
        {"4k3/pppp4/8/8/8/8/4PPPP/4K1N1 w - - 0 1", 1, 208},
        {"4k1n1/pppp4/8/8/8/8/4PPPP/4K3 w - - 0 1", 1, -208},
        // Pawns beyond four on the side ahead cancel pawns of the other side:
        // 6 v 7 pawns count as 4 v 5, giving 4 * 416 * 1024 / (1440 * 6) = 197.
        {"4k3/ppppppp1/8/8/8/8/2PPPPPP/4K1N1 w - - 0 1", 1, 197},
        // Rooks and queens on both sides, equal: only the rook pairs, which cancel.
        {"r2qk2r/pppppppp/8/8/8/8/PPPPPPPP/R2QK2R w - - 0 1", (2 * 2528 - 1858) / 384, 0},
        // A rook up with eight pawns each (4 v 4 after the cut): 4 * 640 * 1024 / (5440 * 5) = 96,
        // less 42 for White's pair of rooks.
        {"r2qk3/pppppppp/8/8/8/8/PPPPPPPP/R2QK2R w - - 0 1", (2528 + 1888 - 1858) / 384, 96 - 42},
    };
    for (const Case& c : cases) {
        Position& pos = testing::setUpFen(c.fen);
        updateMaterialFields(pos);
        EXPECT_EQ(pos.gameStage, c.stage) << c.fen;
        EXPECT_EQ(pos.endgameWeight, 17 - c.stage) << c.fen;
        EXPECT_EQ(pos.halfStage, c.stage / 2) << c.fen;
        EXPECT_EQ(pos.tradeBonus, c.tradeBonus) << c.fen;
    }
}

TEST(MaterialFields, RecomputedOnlyWhenMaterialChanges) {
    Position& pos = testing::setUpFen("4k3/pppp4/8/8/8/8/4PPPP/4K1N1 w - - 0 1");
    updateMaterialFields(pos);
    pos.tradeBonus = 12345;  // a stale value survives while the value sums stay the same
    updateMaterialFields(pos);
    EXPECT_EQ(pos.tradeBonus, 12345);
    pos.phaseKey[White] = -1;
    updateMaterialFields(pos);
    EXPECT_EQ(pos.tradeBonus, 208);
}

}  // namespace
}  // namespace zelmar
