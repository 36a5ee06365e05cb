#include "search/strength.h"

#include <gtest/gtest.h>

#include "editions/edition.h"

namespace zelmar {
namespace {

TEST(Strength, EloOfANodeRate) {
    struct Case {
        u64 rate;
        i32 elo;
    };
    const Case cases[] = {
        {0, 850},         // no rate plays like the slowest
        {1, 850},
        {2, 950},
        {3, 1000},        // halfway between 2 and 4 nodes per second
        {16, 1250},       // the weakest "UCI_Elo"
        {100, 1860},      // 1765 + 170 x 36 / 64
        {1024, 2285},     // the default "UCI_Elo"
        {100000, 2799},   // 2765 + 65 x 34464 / 65536
        {1u << 23, 3110},
        {u64{1} << 40, 3110},
    };
    for (const Case& c : cases) EXPECT_EQ(eloForRate(c.rate), c.elo) << c.rate;
}

TEST(Strength, NodeRateOfAnElo) {
    struct Case {
        i32 elo;
        u32 rate;
    };
    const Case cases[] = {
        {2000, 189},   // 128 + 65 x 128 / 135
        {1000, 3},
        {1250, 16},
        {2285, 1024},
        {850, 1},
        {600, 1},
        {3110, 1u << 23},
        {3500, 1u << 23},
    };
    for (const Case& c : cases) EXPECT_EQ(rateForElo(c.elo), c.rate) << c.elo;
}

// Both conversions meet exactly at every point of the table.
TEST(Strength, ConversionsAreInverseAtTheTablePoints) {
    for (int c = 0; c < kEloPoints; ++c) {
        EXPECT_EQ(eloForRate(u64{1} << c), currentEdition().eloTable[c]) << c;
        EXPECT_EQ(rateForElo(currentEdition().eloTable[c]), 1u << c) << c;
    }
}

}  // namespace
}  // namespace zelmar
