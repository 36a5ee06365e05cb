#include "tests/search/position_learning_fixture.h"

namespace zelmar {
namespace {

TEST_F(PositionLearning, OnlyAStrongSwingOfTheScoreIsLearned) {
    constexpr u32 both = kOptionPositionLearning | kOptionRetainHash;
    struct Case {
        const char* name;
        RootResult result;
        u32 options;
        bool learned;
        u32 bound;
    };
    const Case cases[] = {
        {"20, 30, 90 at depths 2 to 4", {20, 90, 90, 4, kStateNewBest}, both, true, kBoundExact},
        {"400 after 520: 120 beyond a quarter", {400, 520, 400, 6, kStateFailLow}, both, true, kBoundUpper},
        {"800 after 980: 180 within a quarter", {800, 980, 800, 6, kStateNewBest}, both, false, 0},
        {"-400 after -300: 100 is only a quarter", {-400, -300, -400, 6, kStateNewBest}, both, false, 0},
        {"a fall of 49", {0, 49, 0, 5, kStateFailHigh}, both, true, kBoundLower},
        {"a fall of 48", {0, 48, 0, 5, kStateNewBest}, both, false, 0},
        {"unchanged bound state", {-50, 10, 10, 3, kStateIterationStart}, both, true, kBoundExact},
        {"two iterations only", {20, 90, 90, 2, kStateNewBest}, both, false, 0},
        {"Retain Hash alone", {20, 90, 90, 4, kStateNewBest}, kOptionRetainHash, true, kBoundExact},
        {"Position Learning alone", {20, 90, 90, 4, kStateNewBest}, kOptionPositionLearning, true, kBoundExact},
        {"neither option", {20, 90, 90, 4, kStateNewBest}, 0, false, 0},
    };
    const Position& root = rootPosition();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forget();
        settings.searchFlags = (settings.optionFlags & ~both) | c.options;
        learn(c.result);
        EXPECT_EQ(learningChanged(), c.learned);
        const std::vector<Locked> locked = lockedEntries();
        if (!c.learned) {
            EXPECT_TRUE(locked.empty());
            continue;
        }
        ASSERT_EQ(locked.size(), 1u);
        const int depth = c.result.depth;
        const u32 age = root.ply - depth + 64;
        const Locked expected{White, root.keyHigh, root.keyLow,
                              wordAOf(c.result.score, kTableLocked | depth << 8 | c.bound), age << 16 | kE2E4};
        EXPECT_EQ(locked[0], expected);
    }
}

TEST_F(PositionLearning, LearningEndsFiftyPliesAfterTheBook) {
    struct Case {
        int plies;         // played before the search: root ply = plies + 1
        int outOfBookPly;
        bool learned;
    };
    const Case cases[] = {{29, 2, true}, {59, 5, false}, {51, 3, true}, {51, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plies);
        forget();
        setUpNewGame();
        playPlies(c.plies);
        gameRecord.progress.outOfBookPly = c.outOfBookPly;
        learn({20, 90, 90, 4, kStateNewBest});
        EXPECT_EQ(lockedEntries().size(), c.learned ? 1u : 0u);
    }
}

// Later, shallower and set-up-game results are worth less: their age is higher.
TEST_F(PositionLearning, AgeCountsPlyDepthAndSetUpGames) {
    struct Case {
        bool setUp;
        u32 age;
    };
    for (const Case& c : {Case{false, 71}, Case{true, 151}}) {
        SCOPED_TRACE(c.setUp);
        forget();
        if (c.setUp)
            testing::setUpFen(kStartFen);
        else
            setUpNewGame();
        playPlies(20);
        learn({20, 90, 90, 14, kStateNewBest});
        const std::vector<Locked> locked = lockedEntries();
        ASSERT_EQ(locked.size(), 1u);
        EXPECT_EQ(locked[0].wordB >> 16, c.age);
    }
}

TEST_F(PositionLearning, FileHoldsMagicNumberAndLittleEndianRecords) {
    // A learned Black-to-move result, and an ordinary entry that is not saved.
    storeRecord(Black, {0x01234567, 0x89ABCDEF, kG1F3, -250, 3, 0x8000 | 9 << 8 | kBoundExact});
    storeTable(rootPosition(), White, currentGeneration() | kBoundExact, 10, 0, 5, 1, kE2E4);
    saveLearning();

    const unsigned char expected[] = {
        0x54, 0xF3, 0x85, 0x4A,                                   // magic number
        0x67, 0x45, 0x23, 0x01, 0xEF, 0xCD, 0xAB, 0x89,           // keyLow, keyHigh
        kG1F3 & 0xFF, kG1F3 >> 8, 0x06, 0xFF, 0x03, 0x00,         // move, score -250, age 3
        0xC0, 0xC9};                                              // locked, Black to move, depth 9, exact
    EXPECT_EQ(learnFileBytes(), std::string(std::begin(expected), std::end(expected)));
    EXPECT_FALSE(learningChanged());
}

// What one run saves, the next run's table allocation brings back unchanged:
// side, key, score (mate scores included), bound, depth, generation, age, move.
TEST_F(PositionLearning, SavedEntriesReturnWithTheNextAllocation) {
    storeRecord(White, {11, 0x100, kE2E4, 35, 60, 0x8000 | 7 << 8 | kBoundExact});
    storeRecord(Black, {12, 0x200, kG1F3, 8000, 90, 0x8000 | 12 << 8 | kBoundLower | kTableMate});
    storeRecord(White, {13, 0x300, 0, -120, 200, 0x8000 | 5 << 8 | kBoundUpper | 3});
    learn({20, 90, 90, 4, kStateNewBest});
    const std::vector<Locked> before = lockedEntries();
    ASSERT_EQ(before.size(), 4u);
    saveLearning();

    clearTable(false);
    ASSERT_TRUE(lockedEntries().empty());
    allocateTable(1024);
    EXPECT_EQ(lockedEntries(), before);
    EXPECT_FALSE(learningChanged());
}

// A full file of 4096 records: a known position is updated in place; a new one
// takes the place of the first of the oldest records unless it is older still.
// A longer file keeps its first 4096 records.
TEST_F(PositionLearning, FullFileReplacesTheOldestRecord) {
    std::vector<FileRecord> records;
    for (u32 i = 0; i < kLearnCapacity; ++i)
        records.push_back({i, 0x1000 + i, 0, static_cast<i16>(i % 100), 80, 0x8000 | 5 << 8 | kBoundExact});
    records[10].age = 100;
    records[1000].age = 120;
    records[3000].age = 120;
    std::string full = kMagicBytes;
    for (const FileRecord& r : records) full += bytesOf(r);

    struct Case {
        const char* name;
        u32 keyLow, keyHigh;
        u16 age;
        int replaced;   // index of the record it replaces, -1 when dropped
    };
    const Case cases[] = {
        {"older than every record", 0xFFFF, 0xFFFF, 121, -1},
        {"as old as the oldest", 0xFFFF, 0xFFFF, 120, 1000},
        {"younger than most", 0xFFFF, 0xFFFF, 60, 1000},
        {"a position of the file", 5, 0x1005, 200, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(learnFile(), full);
        clearTable(false);
        const FileRecord learned{c.keyLow, c.keyHigh, kE2E4, 77, c.age, 0x8000 | 6 << 8 | kBoundLower};
        storeRecord(White, learned);
        saveLearning();

        std::string expected = full;
        if (c.replaced >= 0) expected.replace(4 + 16 * c.replaced, 16, bytesOf(learned));
        EXPECT_TRUE(learnFileBytes() == expected);
    }

    writeFile(learnFile(), full + bytesOf({0xEEEE, 0xEEEE, 0, 1, 1, 0x8000 | kBoundExact}));
    clearTable(false);
    saveLearning();
    EXPECT_TRUE(learnFileBytes() == full);
}

// Damaged files load what they hold in whole records; the next save writes a
// sound file in their place. A file that does not start with the magic number
// is nobody's learning file the engine can read: before the new file takes its
// name it is kept, byte for byte, under "<name>.bad" (the next free ".badN"
// when that is taken).
TEST_F(PositionLearning, DamagedFilesLoadWholeRecordsOnly) {
    const FileRecord a{31, 0x500, kE2E4, 50, 70, 0x8000 | 4 << 8 | kBoundExact};
    const FileRecord b{32, 0x600, kG1F3, -30, 99, kRecordBlack | 0x8000 | 8 << 8 | kBoundLower};
    const FileRecord added{33, 0x700, 0, 12, 66, 0x8000 | 3 << 8 | kBoundUpper};
    struct Case {
        const char* name;
        std::string content;
        size_t loaded;
        std::string saved;
        const char* aside;   // where the old content is kept, or nullptr
    };
    const std::string bad = learnFile() + ".bad";
    const Case cases[] = {
        {"shorter than the magic number", kMagicBytes.substr(0, 2), 0, kMagicBytes + bytesOf(added), ".bad"},
        {"a foreign magic number", littleEndian(0x12345678, 4) + bytesOf(a), 0, kMagicBytes + bytesOf(added),
         ".bad2"},
        {"one flipped bit in the magic number", littleEndian(0x4A85F356, 4) + bytesOf(a) + bytesOf(b), 0,
         kMagicBytes + bytesOf(added), ".bad3"},
        {"a partial last record", kMagicBytes + bytesOf(a) + bytesOf(b) + "\x01\x02\x03\x04\x05\x06\x07", 2,
         kMagicBytes + bytesOf(a) + bytesOf(b) + bytesOf(added), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(learnFile(), c.content);
        clearTable(false);
        loadLearning();
        EXPECT_EQ(lockedEntries().size(), c.loaded);

        storeRecord(White, added);
        ::testing::internal::CaptureStdout();
        saveLearning();
        const std::string said = ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(learnFileBytes() == c.saved);
        if (c.aside) {
            EXPECT_EQ(readWholeFile(learnFile() + c.aside), c.content);
            EXPECT_EQ(said, "info string learning file " + learnFile() + " cannot be read: kept as " + learnFile() +
                                c.aside + ", a new one is started\n");
        } else {
            EXPECT_EQ(said, "");
        }
    }
    for (const char* aside : {".bad", ".bad2", ".bad3"}) std::filesystem::remove(learnFile() + aside);
}

// With no locked entry and no record there is nothing to write: a missing file
// stays missing and a foreign one is left as it is.
TEST_F(PositionLearning, SaveWithNothingToWriteTouchesNoFile) {
    saveLearning();
    EXPECT_FALSE(std::filesystem::exists(learnFile()));

    const std::string foreign = littleEndian(0x12345678, 4) + "other data";
    writeFile(learnFile(), foreign);
    saveLearning();
    EXPECT_EQ(learnFileBytes(), foreign);
}

// The new file is complete before it replaces the old one: a full disk leaves
// the old file as it was, and the next save succeeds.
TEST_F(PositionLearning, FailedWriteKeepsTheOldFile) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no full device to write to";
    const FileRecord old{41, 0x800, kE2E4, 5, 70, 0x8000 | 4 << 8 | kBoundExact};
    const std::string oldFile = kMagicBytes + bytesOf(old);
    writeFile(learnFile(), oldFile);
    std::filesystem::create_symlink("/dev/full", learningScratchFileName());
    const FileRecord added{42, 0x900, 0, 6, 71, 0x8000 | 4 << 8 | kBoundExact};
    storeRecord(White, added);

    saveLearning();
    EXPECT_EQ(learnFileBytes(), oldFile);
    EXPECT_FALSE(std::filesystem::is_symlink(std::filesystem::symlink_status(learningScratchFileName())));

    saveLearning();
    EXPECT_EQ(learnFileBytes(), oldFile + bytesOf(added));
    EXPECT_FALSE(std::filesystem::exists(learningScratchFileName()));
}

// Searches run without clearing the table, as in one run of the engine.
void searchKeepingTable(const char* fen, int depth) {
    resetSettingsToDefaults();
    setUpNewGame();
    testing::setUpFen(fen);
    testing::limitDepth(depth);
    think(kSearchBenchmark);
}

int rootScoreOf(const char* moveText) {
    const int index = testing::rootIndexOf(readMoveText(moveText, rootPosition()));
    return index < 0 ? -kInfinity : rootState.moves[index].score;
}

// Black to move has a queen to win with Bxd1, which allows a mate in two. The
// search of that position sees its score move by more than 48 from depth 2 on,
// so the result is learned and saved. In the next run the learned result tells
// the very first iteration of the position before it that White's Nf3-e5 does
// not simply lose the queen.
TEST_F(PositionLearning, SwingingSearchSteersTheNextRun) {
    constexpr const char* kLearned = "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP1b1/3P4/PPP2PPP/R2QK2R b KQkq - 0 1";
    constexpr const char* kBefore = "r2qkb1r/pp2nppp/3p4/2pN2B1/2BnP1b1/3P1N2/PPP2PPP/R2QK2R w KQkq - 0 1";

    searchKeepingTable(kBefore, 1);
    const int unlearnedScore = rootScoreOf("f3e5");

    clearTable(false);
    searchKeepingTable(kLearned, 4);
    ASSERT_TRUE(learningChanged()) << "the search of the learned position no longer swings";
    const int learnedScore = rootState.score;
    saveLearning();

    // The next run: a new table, loaded at its allocation.
    clearTable(false);
    allocateTable(1024);
    searchKeepingTable(kBefore, 1);
    EXPECT_EQ(rootScoreOf("f3e5"), -learnedScore);
    EXPECT_LT(unlearnedScore, -learnedScore - 200);
}

}  // namespace
}  // namespace zelmar
