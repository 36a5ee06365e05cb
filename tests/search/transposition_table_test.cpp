/*
 * Tests the transposition table and the evaluation cache that shares its memory budget. Pure
 * sizing arithmetic is checked with plain tests: the split between cache and table, how a key is
 * folded into a bucket start, and which smaller sizes are tried when memory is short. The fixture
 * gives the whole suite a small table, so a handful of keys is enough to fill a four-slot bucket.
 * Before each test it clears Retain Hash and the root result flags, clears the table, opens a new
 * search generation and sets up the start position. Tests then steer entries into chosen buckets
 * by overwriting that position's key with keyed().
 */
#include <gtest/gtest.h>

#include <vector>

#include "board/undo_flags.h"
#include "core/option_flags.h"
#include "core/search_state.h"
#include "core/settings.h"
#include "endgame/eval_cache.h"
#include "endgame/node_evaluation.h"
#include "eval/general_evaluation.h"
#include "eval/material_fields.h"
#include "eval/root_preparation.h"
#include "search/root_moves.h"
#include "search/transposition_table.h"
#include "tests/board/board_fixture.h"
#include "tests/support/scoped_settings.h"

namespace zelmar {
namespace {

constexpr u32 kSmallTableKb = 64;   // 32 KB of table: 1024 entries per side, 256 buckets
// Squares count from a1 = 0 along the ranks, so e2 is 4 + 8 = 12 and e4 is 28; these moves stay
// legal on the start position whatever key keyed() gives it.
constexpr Move kE2E4 = makeMove(12, 28, KindQuiet);
constexpr Move kD2D4 = makeMove(11, 27, KindQuiet);
constexpr Move kG1F3 = makeMove(6, 21, KindQuiet);

class TranspositionTable : public ::testing::Test {
protected:
    // The ASSERT_EQ relies on allocateTable returning the size it actually obtained; with less,
    // the bucket arithmetic these tests depend on would not hold.
    static void SetUpTestSuite() {
        previousSizeKb = tableSizeKb();
        ASSERT_EQ(allocateTable(kSmallTableKb), kSmallTableKb);
    }
    // Puts back the caller's size, so search tests that only allocate when tableSizeKb() is zero
    // still find the table they expect.
    static void TearDownTestSuite() { allocateTable(previousSizeKb); }

    void SetUp() override {
        // probeTable reads kRootMateSeen from these flags when it reports mate depths, so each
        // test starts from zero and the value is restored afterwards.
        savedResultFlags = rootState.resultFlags;
        settings.searchFlags &= ~kOptionRetainHash;
        rootState.resultFlags = 0;
        clearTable(false);
        newTableSearch();
        start = &testing::setUpFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    }
    void TearDown() override {
        rootState.resultFlags = savedResultFlags;
    }

    // The start position under a chosen key: the moves stay valid, the bucket is ours to pick.
    Position& keyed(u32 keyHigh, u32 keyLow) {
        // Only the key changes; the pieces stay where they were, so stored moves are still checked
        // against the start position.
        start->keyHigh = keyHigh;
        start->keyLow = keyLow;
        return *start;
    }
    static void retainHash(bool on) {
        settings.searchFlags = on ? settings.searchFlags | kOptionRetainHash : settings.searchFlags & ~kOptionRetainHash;
    }
    // Looks at the bucket without probing (a probe may re-stamp the entry).
    TTEntry* entryOf(const Position& pos, int side = White) {
        // Slots are compared directly because a probe may re-stamp the entry; a slot whose wordA
        // is zero counts as empty.
        TTEntry* bucket = tableBucket(pos, side);
        for (int i = 0; i < 4; ++i)
            if (holdsKey(bucket[i], pos.keyHigh, pos.keyLow) && bucket[i].wordA) return &bucket[i];
        return nullptr;
    }

    static inline u32 previousSizeKb = 0;
    testing::ScopedSettings keptSettings;
    u32 savedResultFlags = 0;
    Position* start = nullptr;
};

TEST(TableSizing, BudgetSplitAndIndexRange) {
    struct Case {
        u32 kilobytes, cacheKb, tableKb, entries, range;
    };
    const Case cases[] = {
        {16384, 8192, 8192, 262144, 262144},
        {24576, 8192, 16384, 524288, 524288},
        {3072, 1024, 2048, 65536, 65536},
        {5120, 2048, 3072, 98304, 131072},
        {1024, 512, 512, 16384, 16384},
        {1, 0, 1, 32, 64},
        {0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // In every case the cache gets the largest power of two not above half the budget and the
        // table gets the rest, at 32 entries per kilobyte: for 5120 KB, half is 2560, so the cache
        // takes 2048 and the table 3072, which gives 98304 entries indexed within 131072.
        const TableGeometry g = tableGeometry(c.kilobytes);
        EXPECT_EQ(g.cacheKb, c.cacheKb) << c.kilobytes;
        EXPECT_EQ(g.tableKb, c.tableKb) << c.kilobytes;
        EXPECT_EQ(g.entries, c.entries) << c.kilobytes;
        EXPECT_EQ(g.range, c.range) << c.kilobytes;
    }
}

TEST(TableSizing, BucketStartIsFoldedIntoTheArray) {
    // The expected values fit masking the key to the range, taking off half the range when the
    // result reaches past the entries, and rounding down to a multiple of four: 100000 is in
    // [98304, 131072), so 65536 comes off and 34464 is left.
    EXPECT_EQ(bucketStart(100000, 98304, 131072), 34464u);
    EXPECT_EQ(bucketStart(0xFFFF0000u | 90000, 98304, 131072), 90000u);   // below the array end: kept
    EXPECT_EQ(bucketStart(0x12345677u, 98304, 131072) % 4, 0u);
    // Starting below entries - 3 leaves room for all four slots of a bucket inside the array.
    for (u32 key = 0; key < 0x40000; key += 0x1003) EXPECT_LT(bucketStart(key, 98304, 131072), 98304u - 3) << key;
    // A one-kilobyte table: 32 entries indexed within 64.
    EXPECT_EQ(bucketStart(63, 32, 64), 28u);
}

TEST(TableSizing, SizesTriedWhenMemoryIsShort) {
    std::vector<u32> tried;
    // Each step goes down to the next size of the form 2^k or 3 x 2^k; a result of zero ends the
    // loop, which is why 3 gives 3, 2, 1.
    for (u32 size = 5120; size > 0 && tried.size() < 8; size = nextTableSize(size)) tried.push_back(size);
    EXPECT_EQ(tried, (std::vector<u32>{5120, 4096, 3072, 2048, 1536, 1024, 768, 512}));
    tried.clear();
    for (u32 size = 3; size > 0; size = nextTableSize(size)) tried.push_back(size);
    EXPECT_EQ(tried, (std::vector<u32>{3, 2, 1}));
}

TEST_F(TranspositionTable, StoredResultComesBackForItsSideOnly) {
    Position& pos = keyed(0x1234, 0xABCD);
    // The score 37 is not a mate score, so probing at ply 9 instead of ply 3 gives it back
    // unchanged.
    storeTable(pos, White, currentGeneration() | kBoundExact | kTableExtend, 37, 0, 7, 3, kE2E4);
    TableHit hit{};
    ASSERT_TRUE(probeTable(pos, White, 9, hit));
    EXPECT_EQ(hit.move, kE2E4);
    EXPECT_EQ(hit.flags, currentGeneration() | kBoundExact | kTableExtend);
    EXPECT_EQ(hit.depth, 7);
    EXPECT_EQ(hit.score, 37);
    EXPECT_FALSE(probeTable(pos, Black, 9, hit));
    // A single bit of difference in keyLow is enough for a miss.
    EXPECT_FALSE(probeTable(keyed(0x1234, 0xABCE), White, 9, hit));
}

TEST_F(TranspositionTable, MoveThatDoesNotFitThePositionIsAMiss) {
    Position& pos = keyed(0x40, 1);
    // A stored move that does not fit the board turns the whole entry into a miss, not just an
    // entry without a move.
    storeTable(pos, White, currentGeneration() | kBoundLower, 10, 0, 4, 2, makeMove(12, 36, KindQuiet));  // e2e5
    TableHit hit{};
    EXPECT_FALSE(probeTable(pos, White, 2, hit));
    // The kind is completed on the way out: a queen takes on d8.
    Position& capture = testing::setUpFen("3qk3/8/8/8/8/8/8/3QK3 w - - 0 1");
    storeTable(capture, White, currentGeneration() | kBoundLower, 10, 0, 4, 2, makeMove(3, 59, KindQuiet));
    ASSERT_TRUE(probeTable(capture, White, 2, hit));
    EXPECT_EQ(hit.move, makeMove(3, 59, KindCapture));
}

TEST_F(TranspositionTable, TornEntryIsAMiss) {
    Position& pos = keyed(0x80, 2);
    storeTable(pos, White, currentGeneration() | kBoundExact, 5, 0, 3, 1, kE2E4);
    TTEntry* entry = entryOf(pos);
    ASSERT_NE(entry, nullptr);
    // Only the move word is overwritten, so the entry no longer matches its check word.
    entry->wordB = kD2D4;   // a second writer's move arrived, its check word not yet
    TableHit hit{};
    EXPECT_FALSE(probeTable(pos, White, 1, hit));
}

TEST_F(TranspositionTable, ReplacementTakesStaleEntriesFirstThenTheLeastValuable) {
    // Every step uses the same keyHigh, so all twelve keys compete for one four-slot bucket.
    const u32 bucketKey = 0x300;
    auto present = [&](u32 keyLow) { return entryOf(keyed(bucketKey, keyLow)) != nullptr; };
    struct Step {
        bool newSearch;
        u32 keyLow, bound;
        int depth;
        u32 evicted;   // 0: an empty slot was used
        const char* why;
    };
    const Step steps[] = {
        {false, 1, kBoundExact, 9, 0, "empty slot"},
        {false, 2, kBoundExact, 2, 0, "empty slot"},
        {true, 3, kBoundUpper, 1, 0, "an empty slot is stale too"},
        {false, 4, kBoundUpper, 0, 0, "empty slot"},
        {false, 5, kBoundExact, 5, 2, "the shallower of two stale entries"},
        {false, 6, kBoundExact, 5, 1, "a deep stale entry before shallow current ones"},
        {false, 7, kBoundLower, 3, 4, "no stale entry: the lowest flags word"},
        {false, 8, kBoundLower, 5, 3, "the lowest flags word"},
        {false, 9, kBoundLower, 3, 7, "the lowest flags word"},
        {false, 10, kBoundLower, 6, 9, "the lowest flags word"},
        {false, 11, kBoundLower, 6, 8, "the lowest flags word"},
        {false, 12, kBoundLower, 6, 6, "equal flags words: the earlier slot"},
    };
    // Trace: the new search at step 3 makes keys 1 and 2 stale. The flags word has the depth above
    // the bound bits (depth << 8 in lockedWordA below), so depth decides first and the bound only
    // breaks ties. At step 11, key 8 (depth 5, lower) goes before keys 5 and 6 (depth 5, exact).
    // At step 12, key 6 loses to key 5 because it sits in slot 0, where key 1 was.
    for (const Step& s : steps) {
        if (s.newSearch) newTableSearch();
        storeTable(keyed(bucketKey, s.keyLow), White, currentGeneration() | s.bound, 0, 0, s.depth, 1, 0);
        EXPECT_TRUE(present(s.keyLow)) << s.keyLow;
        if (s.evicted) {
            EXPECT_FALSE(present(s.evicted)) << s.keyLow << ": " << s.why;
        }
    }
    EXPECT_TRUE(present(5) && present(10) && present(11) && present(12));
}

TEST_F(TranspositionTable, SamePositionKeepsTheDeeperResultButTakesNewerMoves) {
    Position& pos = keyed(0x500, 77);
    const u32 g = currentGeneration();
    struct Step {
        u32 bound;
        int score, depth;
        Move move;
        Move expectMove;
        int expectScore, expectDepth;
        u32 expectBound;
    };
    const Step steps[] = {
        {kBoundExact, 100, 8, 0, 0, 100, 8, kBoundExact},
        {kBoundLower, 50, 3, kE2E4, kE2E4, 100, 8, kBoundExact},   // move depth was 0
        {kBoundLower, 60, 2, kD2D4, kE2E4, 100, 8, kBoundExact},   // shallower than the move's store
        {kBoundLower, 70, 3, kG1F3, kG1F3, 100, 8, kBoundExact},   // as deep as the move's store
        {kBoundUpper, 20, 10, 0, kG1F3, 20, 10, kBoundUpper},      // deeper: new score, move kept
        {kBoundLower, 30, 10, 0, kG1F3, 30, 10, kBoundLower},      // same depth, stronger bound
    };
    for (const Step& s : steps) {
        // A new move is taken when the store is at least as deep as the store that set the current
        // move; a new score when the store is deeper, or equally deep with a stronger bound. Each
        // condition is checked on its own, as steps 2 and 5 show.
        storeTable(pos, White, g | s.bound, s.score, 0, s.depth, 1, s.move);
        TableHit hit{};
        ASSERT_TRUE(probeTable(pos, White, 1, hit)) << s.score;
        EXPECT_EQ(hit.move, s.expectMove) << s.score;
        EXPECT_EQ(hit.score, s.expectScore) << s.score;
        EXPECT_EQ(hit.depth, s.expectDepth) << s.score;
        EXPECT_EQ(hit.flags & kBoundMask, s.expectBound) << s.score;
    }
    int entries = 0;
    // Every store for the same key went into the one slot that already held it.
    for (TTEntry* e = tableBucket(pos, White); e < tableBucket(pos, White) + 4; ++e) entries += e->wordA != 0;
    EXPECT_EQ(entries, 1);
}

TEST_F(TranspositionTable, MateScoresMoveWithThePly) {
    struct Case {
        int score, storePly, stored, probePly, read;
    };
    const Case cases[] = {
        {8183, 5, 8187, 7, 8181},
        {-8183, 5, -8187, 7, -8181},
        {7800, 5, 7800, 7, 7800},   // not a mate score
    };
    // Each case moves keyHigh by 4, so every case starts from a fresh entry.
    u32 key = 0x600;
    for (const Case& c : cases) {
        Position& pos = keyed(key += 4, 1);
        // Mate scores are stored relative to the node: 8183 at ply 5 is stored as 8183 + 4 = 8187,
        // and read at ply 7 as 8187 - 6 = 8181. Scores below the mate range pass through
        // unchanged.
        storeTable(pos, White, currentGeneration() | kBoundExact, c.score, 0, 12, c.storePly, 0);
        const TTEntry* entry = entryOf(pos);
        ASSERT_NE(entry, nullptr);
        // The score lives in the top 16 bits of wordA with a bias of 16384, so subtracting the
        // bias gives back the signed value.
        EXPECT_EQ(static_cast<int>(entry->wordA >> 16) - 16384, c.stored) << c.score;
        EXPECT_EQ((entry->wordA & kTableMate) != 0, c.stored != c.score) << c.score;

        TableHit hit{};
        rootState.resultFlags = 0;
        ASSERT_TRUE(probeTable(pos, White, c.probePly, hit));
        EXPECT_EQ(hit.score, c.read) << c.score;
        // Until the root has seen a mate, a mate entry reports depth 62 instead of its stored
        // depth, 12.
        EXPECT_EQ(hit.depth, c.stored != c.score ? 62 : 12) << "before the root has seen a mate";
        rootState.resultFlags = kRootMateSeen;
        ASSERT_TRUE(probeTable(pos, White, c.probePly, hit));
        EXPECT_EQ(hit.depth, 12) << "after the root has seen a mate";
    }
}

TEST_F(TranspositionTable, EarlierSearchesAreSeenOnlyUnderRetainHash) {
    Position& pos = keyed(0x700, 5);
    // The store is made in the generation that newTableSearch then ends; without Retain Hash,
    // neither probe accepts an entry from an earlier generation.
    storeTable(pos, White, currentGeneration() | kBoundLower, 8190, 0, 6, 1, kE2E4);   // a mate, too
    newTableSearch();
    TableHit hit{};
    EXPECT_FALSE(probeTable(pos, White, 1, hit));
    EXPECT_FALSE(probeForPv(pos, White, 1, hit));

    retainHash(true);
    // With Retain Hash on, the hit is re-stamped with the current generation, which is why the
    // later probeForPv finds it with the option off again.
    ASSERT_TRUE(probeTable(pos, White, 1, hit));
    EXPECT_EQ(hit.flags & kGenerationMask, currentGeneration());
    EXPECT_EQ(hit.score, 8190);
    // Re-stamped: found again without Retain Hash.
    EXPECT_EQ(entryOf(pos)->wordA & kGenerationMask, currentGeneration());
    retainHash(false);
    EXPECT_TRUE(probeForPv(pos, White, 1, hit));
}

TEST_F(TranspositionTable, EmptySlotIsNeverAHit) {
    retainHash(true);   // even an entry of no generation would be usable
    TableHit hit{};
    EXPECT_FALSE(probeTable(keyed(0, 0), White, 1, hit));
}

TEST_F(TranspositionTable, GenerationsCycleFromOneToSeven) {
    std::vector<u32> seen;
    for (int i = 0; i < 9; ++i) {
        seen.push_back(currentGeneration());
        newTableSearch();
    }
    for (size_t i = 1; i < seen.size(); ++i) {
        EXPECT_GE(seen[i], 1u);
        EXPECT_LE(seen[i], 7u);
        // Generation 0 is never produced: after 7 the count goes back to 1.
        EXPECT_EQ(seen[i], seen[i - 1] == 7 ? 1 : seen[i - 1] + 1);
    }
}

TEST_F(TranspositionTable, LockedEntriesOutliveClearHashAndReplacement) {
    // A locked entry carries no generation; the 3 here is stored as a learning age in the high
    // half of wordB.
    storeTable(keyed(0x900, 11), Black, kTableLocked | kBoundExact, -250, 3, 9, 1, kE2E4);   // learning age 3
    // Eight ordinary stores are more than the bucket's four slots can hold, yet the locked entry
    // must survive their replacement.
    for (u32 k = 1; k <= 8; ++k)   // a full bucket of ordinary results around it
        storeTable(keyed(0x900, 100 + k), Black, currentGeneration() | kBoundUpper, 0, 0, 1, 1, 0);
    // -250 + 16384 = 16134 fills the upper half; the lower half holds the locked bit, depth 9
    // shifted by 8, and the bound.
    const u32 lockedWordA = static_cast<u32>(-250 + 16384) << 16 | kTableLocked | 9 << 8 | kBoundExact;
    const u32 lockedWordB = 3u << 16 | kE2E4;

    std::vector<LockedEntry> locked;
    forEachLockedEntry([&](int side, const LockedEntry& e) {
        EXPECT_EQ(side, Black);
        locked.push_back(e);
    });
    ASSERT_EQ(locked.size(), 1u);
    EXPECT_EQ(locked[0].keyHigh, 0x900u);
    EXPECT_EQ(locked[0].keyLow, 11u);
    EXPECT_EQ(locked[0].wordA, lockedWordA);
    EXPECT_EQ(locked[0].wordB, lockedWordB);

    // An ordinary result for the learned position changes neither its score nor its move.
    storeTable(keyed(0x900, 11), Black, currentGeneration() | kBoundExact, 0, 0, 20, 1, kD2D4);
    // clearTable(true) removes ordinary entries and keeps locked ones; clearTable(false) below
    // removes locked ones as well.
    clearTable(true);
    EXPECT_EQ(entryOf(keyed(0x900, 108), Black), nullptr);
    const TTEntry* kept = entryOf(keyed(0x900, 11), Black);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->wordA, lockedWordA);
    EXPECT_EQ(kept->wordB, lockedWordB);

    clearTable(false);
    EXPECT_EQ(entryOf(keyed(0x900, 11), Black), nullptr);
}

TEST_F(TranspositionTable, LockedEntryIsUsableFromAnyGeneration) {
    Position& pos = keyed(0xA00, 12);
    storeTable(pos, White, kTableLocked | kBoundLower, 90, 1, 7, 1, kG1F3);
    newTableSearch();
    TableHit hit{};
    ASSERT_TRUE(probeTable(pos, White, 1, hit));
    // The probe reports the locked entry's flags together with the generation of the current
    // search.
    EXPECT_EQ(hit.flags, kTableLocked | kBoundLower | currentGeneration());
    EXPECT_EQ(hit.move, kG1F3);
}

TEST_F(TranspositionTable, HashfullCountsSlotsClaimedInThisSearch) {
    // 32 KB of table: 2048 entries in both arrays; the count starts at 31.
    EXPECT_EQ(hashfull(), 31u * 1000 / 2048);
    // Every thread's claims count, a helper's as well as the main thread's.
    for (u32 k = 0; k < 200; ++k) {
        // Alternating threadIndex between 0 and 1 shows that stores from a helper thread count
        // toward hashfull as well.
        start->threadIndex = k % 3 == 0 ? 1 : 0;
        storeTable(keyed(k * 4, k + 1), k % 2, currentGeneration() | kBoundLower, 0, 0, 2, 1, 0);
    }
    start->threadIndex = 0;
    // 31 + 200 new keys gives 231, and 231 x 1000 / 2048 = 112 per mille.
    EXPECT_EQ(hashfull(), 231u * 1000 / 2048);
    // Overwriting this search's entries claims nothing new.
    for (u32 k = 0; k < 200; ++k)
        storeTable(keyed(k * 4, k + 1), k % 2, currentGeneration() | kBoundExact, 0, 0, 3, 1, 0);
    EXPECT_EQ(hashfull(), 231u * 1000 / 2048);
    // Next search: the count starts again for every thread; a same-key overwrite
    // and a re-stamp each claim the slot again.
    newTableSearch();
    retainHash(true);
    TableHit hit{};
    storeTable(keyed(0, 1), White, currentGeneration() | kBoundExact, 0, 0, 4, 1, 0);
    // keyed(4, 2) with Black is the entry stored for k = 1. Re-stamping it and writing key 1 again
    // gives 31 + 2 = 33 claims.
    ASSERT_TRUE(probeTable(keyed(4, 2), Black, 1, hit));
    EXPECT_EQ(hashfull(), 33u * 1000 / 2048);
}

TEST_F(TranspositionTable, NoTableMeansNoHitsAndNoStores) {
    // With no table, stores are dropped, probes miss, hashfull is zero, there is no cache slot,
    // and clearing does nothing harmful.
    ASSERT_EQ(allocateTable(0), 0u);
    EXPECT_EQ(tableSizeKb(), 0u);
    Position& pos = keyed(0x40, 1);
    storeTable(pos, White, currentGeneration() | kBoundExact, 5, 0, 3, 1, kE2E4);
    TableHit hit{};
    EXPECT_FALSE(probeTable(pos, White, 1, hit));
    EXPECT_EQ(hashfull(), 0u);
    EXPECT_EQ(evalCacheSlot(pos, White), nullptr);
    clearTable(true);
    // Later tests in the suite need the small table back; TearDownTestSuite only restores the size
    // at the end.
    ASSERT_EQ(allocateTable(kSmallTableKb), kSmallTableKb);
}

// The evaluation cache as the node evaluation uses it.
TEST_F(TranspositionTable, NodeEvaluationReusesAFullEvaluation) {
    Position& pos = testing::setUpFen("rnb1kbnr/pppp1ppp/8/4p3/3PP2q/8/PPP2PPP/RNBQKBNR w KQkq - 0 1");
    updateMaterialFields(pos);
    // These calls set up the material fields, root data, margins and search state that
    // nodeEvaluation reads, so that the first call can do a full evaluation.
    prepareRoot(pos);
    resetEvaluationMargins(pos);
    searchState = SearchState{};
    searchState.rootValueSum[White] = pos.valueSum[White];
    searchState.rootValueSum[Black] = pos.valueSum[Black];
    searchState.iterationDepth = 1;

    UndoEntry& node = *pos.undoTop;
    node.flags = 0;
    node.suggestedMove = kD2D4;   // whatever the node holds after a full evaluation is kept with it
    // The open window -16384..16384 forces a full evaluation, and only that result is written to
    // the cache.
    const int full = nodeEvaluation(pos, White, 1, 1, -16384, 16384);
    ASSERT_TRUE(node.flags & kNodeFullEvaluation);
    const UndoEntry first = node;
    ASSERT_NE(first.evalMargin, 0) << "the queen's threats leave a margin worth carrying";
    EvalCacheEntry* slot = evalCacheSlot(pos, White);
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(holdsKey(*slot, pos.keyHigh, pos.keyLow));
    // The cache is kept per side; Black's slot for the same key stays empty.
    EXPECT_FALSE(holdsKey(*evalCacheSlot(pos, Black), pos.keyHigh, pos.keyLow));

    // A window far above the score would make a fresh evaluation lazy; the cached
    // full evaluation is taken instead.
    node.flags = 0;
    node.staticEval = node.evalMargin = 0;
    node.suggestedMove = 0;
    EXPECT_EQ(nodeEvaluation(pos, White, 1, 0, 16000, 16001), full);
    EXPECT_EQ(node.staticEval, first.staticEval);
    EXPECT_EQ(node.evalMargin, first.evalMargin);
    EXPECT_EQ(node.suggestedMove, first.suggestedMove);
    // The cache restores only the low twelve bits of the node flags.
    EXPECT_EQ(node.flags, first.flags & 0xFFF);

    // clearTable(false) also empties the evaluation cache, so the same narrow-window call has
    // nothing to reuse.
    clearTable(false);
    EXPECT_FALSE(holdsKey(*slot, pos.keyHigh, pos.keyLow));
    node.flags = 0;
    nodeEvaluation(pos, White, 1, 0, 16000, 16001);
    EXPECT_FALSE(node.flags & kNodeFullEvaluation) << "without the cache the same call is lazy";
    EXPECT_FALSE(holdsKey(*slot, pos.keyHigh, pos.keyLow)) << "and a lazy result is not kept";
}

}  // namespace
}  // namespace zelmar
