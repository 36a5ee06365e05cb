/*
 * Checks that with Retain Hash set, entries stored during an earlier search are still found by
 * both probes. Mate-range scores are the exception unless the entry was stored locked. The table
 * size and settings are put back afterwards.
 */
#include <gtest/gtest.h>

#include "core/option_flags.h"
#include "core/settings.h"
#include "search/transposition_table.h"
#include "tests/board/board_fixture.h"
#include "tests/support/scoped_settings.h"

namespace zelmar {
namespace {

// Under Retain Hash this edition takes over results of an earlier search, but
// not their mate scores unless the entry was learned.
TEST(SecondEditionTable, OldMateScoresAreNotRetained) {
    // The old size is saved so the table can be reallocated to it at the end; ScopedSettings
    // restores the settings themselves.
    const u32 previousSizeKb = tableSizeKb();
    const testing::ScopedSettings keptSettings;
    ASSERT_EQ(allocateTable(64), 64u);
    Position& pos = testing::setUpFen("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
    struct Case {
        u32 keyLow, locked;
        int score;
        bool usable;
    };
    // ±8100 are not usable when unlocked, while 7800 and a locked 8100 are.
    const Case cases[] = {
        {1, 0, 8100, false},
        {2, 0, -8100, false},
        {3, 0, 7800, true},
        {4, kTableLocked, 8100, true},
    };
    // The stores happen in one search and the probes in the next, so every entry is from an older
    // generation.
    newTableSearch();
    for (const Case& c : cases) {
        // A distinct keyLow for each case keeps the four entries apart.
        pos.keyLow = c.keyLow;
        storeTable(pos, White, c.locked | currentGeneration() | kBoundExact, c.score, 0, 5, 1, 0);
    }
    newTableSearch();
    settings.searchFlags |= kOptionRetainHash;
    for (const Case& c : cases) {
        pos.keyLow = c.keyLow;
        TableHit hit{};
        EXPECT_EQ(probeTable(pos, White, 1, hit), c.usable) << c.score;
        EXPECT_EQ(probeForPv(pos, White, 1, hit), c.usable) << c.score;
    }
    allocateTable(previousSizeKb);
}

}  // namespace
}  // namespace zelmar
