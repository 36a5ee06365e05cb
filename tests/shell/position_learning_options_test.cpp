// Position learning through the options that drive it: Clear Hash, a Hash
// change and switching Position Learning off and on.
#include "shell/options.h"
#include "tests/search/position_learning_fixture.h"

namespace zelmar {
namespace {

class PositionLearningOptions : public PositionLearning {};

TEST_F(PositionLearningOptions, ClearHashKeepsLearnedResults) {
    learn({20, 90, 90, 4, kStateNewBest});
    setOption("Clear Hash");
    TableHit hit;
    ASSERT_TRUE(probeTable(rootPosition(), White, 1, hit));
    EXPECT_EQ(hit.flags & (kTableLocked | kBoundMask), kTableLocked | kBoundExact);
    EXPECT_EQ(hit.score, 90);

    saveLearning();
    EXPECT_EQ(learnFileBytes().size(), 4u + 16u);
}

// A new Hash size brings back what the file holds; what was learned since the
// last save goes to the file first, so the file at quit holds what was learned
// before and after the change. Without Position Learning nothing is loaded.
TEST_F(PositionLearningOptions, HashChangeSavesAndReloadsTheFile) {
    const FileRecord saved{21, 0x400, kE2E4, 64, 70, 0x8000 | 4 << 8 | kBoundExact};
    storeRecord(White, saved);
    saveLearning();
    learn({20, 90, 90, 4, kStateNewBest});
    const std::vector<Locked> before = lockedEntries();
    ASSERT_EQ(before.size(), 2u);

    setOption("Hash value 2");
    EXPECT_EQ(settings.hashSizeKb, 2048u);
    EXPECT_EQ(lockedEntries(), before);
    EXPECT_FALSE(learningChanged());

    playPlies(1);
    learn({-20, 90, 90, 4, kStateNewBest});
    ASSERT_TRUE(learningChanged());
    saveLearning();   // as at quit
    clearTable(false);
    loadLearning();
    EXPECT_EQ(lockedEntries().size(), 3u);
    EXPECT_EQ(learnFileBytes().size(), 4u + 3 * 16u);

    setOption("Position Learning value false");
    setOption("Hash value 1");
    EXPECT_EQ(settings.hashSizeKb, 1024u);
    EXPECT_TRUE(lockedEntries().empty());
}

// Switching the option off saves what was learned and keeps it in the table;
// switching it on loads the file, but only when it was off.
TEST_F(PositionLearningOptions, OptionSwitchSavesAndLoads) {
    learn({20, 90, 90, 4, kStateNewBest});
    const std::vector<Locked> learned = lockedEntries();

    setOption("Position Learning value false");
    EXPECT_EQ(learnFileBytes().size(), 4u + 16u);
    EXPECT_EQ(lockedEntries(), learned);
    EXPECT_FALSE(learningChanged());

    clearTable(false);
    setOption("Position Learning value true");
    EXPECT_EQ(lockedEntries(), learned);

    clearTable(false);
    setOption("Position Learning value true");
    EXPECT_TRUE(lockedEntries().empty());
}

}  // namespace
}  // namespace zelmar
