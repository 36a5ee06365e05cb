#include <gtest/gtest.h>

#include "editions/edition.h"
#include "eval/general_evaluation.h"
#include "eval/king_safety.h"
#include "eval/material_fields.h"
#include "eval/root_preparation.h"
#include "tests/board/board_fixture.h"

namespace zelmar {
namespace {

TEST(SecondEdition, NamesAndFiles) {
    EXPECT_STREQ(currentEdition().engineName, "ZELMAR Vessland 2007 MP");
    EXPECT_STREQ(currentEdition().pgnFileName, "ZelmarMPVS07.pgn");
    EXPECT_FALSE(currentEdition().hasSharpenPv);
}

// Queens count for more in an attack on the king in this edition.
TEST(SecondEdition, QueenUnitsOfTheKingAttack) {
    EXPECT_EQ(currentEdition().kingAttackQueenUnits, 6);
    Position& pos = testing::setUpFen("6k1/5ppp/8/7Q/7N/8/8/6K1 w - - 0 1");
    updateMaterialFields(pos);
    prepareRoot(pos);
    EXPECT_EQ(kingZone(pos, Black, currentEdition().kingAttackQueenUnits), -87);
}

// This edition only damps the positional score with opposite-coloured bishops
// and lets a share of the material lead count directly.
TEST(SecondEdition, OppositeColouredBishops) {
    struct Case {
        const char* fen;
        int corrected;
    };
    const Case cases[] = {
        {"4k3/6p1/8/4b3/8/3B4/5PP1/4K3 w - - 0 1", 50 - 64},
        {"4k3/8/8/4b3/8/3B4/5PP1/4K3 w - - 0 1", 50 - 64},
        {"4k3/8/8/4b3/8/3B4/4PPP1/4K3 w - - 0 1", 50},
        {"r3k3/6p1/8/4b3/8/3B4/5PP1/R3K3 w - - 0 1", 50},
        {"r3k3/8/8/4b3/8/3B4/5PP1/R3K3 w - - 0 1", 75},
        {"r3k3/8/8/4b3/8/3B4/4PPP1/R3K3 w - - 0 1", 100},
        // Black a pawn up: half of Black's lead is taken back in White's view.
        {"4k3/5pp1/3b4/8/4B3/8/6P1/4K3 w - - 0 1", 50 + 64},
        {"r3k3/5pp1/3b4/8/4B3/8/6P1/R3K3 w - - 0 1", 50},
    };
    for (const Case& c : cases) {
        Position& pos = testing::setUpFen(c.fen);
        updateMaterialFields(pos);
        prepareRoot(pos);
        const int stronger = pos.valueSum[White] >= pos.valueSum[Black] ? White : Black;
        EXPECT_EQ(materialCorrection(pos, 100, stronger, kGeneralClass), c.corrected) << c.fen;
    }
}

}  // namespace
}  // namespace zelmar
