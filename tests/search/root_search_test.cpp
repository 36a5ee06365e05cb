#include "search/root_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/score.h"
#include "core/option_flags.h"
#include "search/report_state.h"
#include "search/search_events.h"
#include "search/time_manager.h"
#include "tests/search/root_search_fixture.h"
#include "tests/support/scoped_settings.h"

namespace zelmar {
namespace {

using testing::FailLowBeforeDraw;
using testing::rootIndexOf;
using testing::SearchTest;

// The first scores of the root moves: mates in one, stalemates and threefold
// repetitions are decided and never searched; draws take the draw value of the
// side that moves at the root, whichever colour that is.
TEST_F(SearchTest, RootMovesAreScoredAndDecided) {
    struct Case {
        const char* fen;
        std::vector<const char*> gameMoves;
        const char* move;
        u32 decided;  // kind | 0x80, or 0 for a move that is searched
        int score;
    };
    constexpr int kDraw = 64;  // "Zelmar Draw Value" 50
    const std::vector<const char*> shuffle = {"g1f3", "g8f6", "f3g1", "f6g8"};
    std::vector<const char*> shuffleTwice = shuffle;
    shuffleTwice.insert(shuffleTwice.end(), shuffle.begin(), shuffle.end());
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", {}, "d1d8", kKindCheckmate | kRootDecided, 8191},
        {"7k/5Q2/8/6K1/8/8/8/8 w - - 0 1", {}, "g5g6", kKindStalemate | kRootDecided, kDraw},
        {"8/8/8/8/6k1/8/5q2/7K b - - 0 1", {}, "g4g3", kKindStalemate | kRootDecided, kDraw},
        {"4k1n1/8/8/8/8/8/8/4K1NQ w - - 0 1", shuffleTwice, "g1f3", kKindRepetition | kRootDecided, kDraw},
        // Seen once before: scored as a draw but still searched.
        {"4k1n1/8/8/8/8/8/8/4K1NQ w - - 0 1", shuffle, "g1f3", 0, kDraw},
        // The rook is pinned to its king.
        {"4r1k1/8/8/8/8/8/4R3/4K3 w - - 0 1", {}, "e2d2", kRootDecided, -kInfinity},
    };
    for (const Case& c : cases) {
        testing::prepareSearchTest();
        settings.drawValue = -kDraw;
        testing::setUpFen(c.fen);
        testing::playGameMoves(c.gameMoves);
        testing::limitDepth(1);
        think(kSearchBenchmark);
        buildRootMoves(rootPosition());
        scoreRootMoves(rootPosition());

        const int index = rootIndexOf(readMoveText(c.move, rootPosition()));
        ASSERT_GE(index, 0) << c.fen << " " << c.move;
        const RootMove& rm = rootState.moves[index];
        EXPECT_EQ(rm.flags & (kRootKindMask | kRootDecided), c.decided) << c.fen << " " << c.move;
        EXPECT_EQ(rm.score, c.score) << c.fen << " " << c.move;
        if ((c.decided & kRootKindMask) == kKindCheckmate) {
            EXPECT_TRUE(rm.pv[1] & kCheckBit) << c.fen;
        }
    }
    resetSettingsToDefaults();
}

// After iteration 1 the list is in score order; after later iterations the moves
// that kept an exact score stay where they are and every other place takes the
// move that cost the most nodes among it and the places below it.
TEST_F(SearchTest, RootMovesAreReorderedAfterEachIteration) {
    const char* fen = "r1bq1rk1/ppp1bppp/2n2n2/3pp3/2PP4/2N1PN2/PP2BPPP/R1BQK2R w KQ - 0 7";
    testing::searchToDepth(fen, 1);
    for (int i = 0; i < rootState.count; ++i) {
        EXPECT_FALSE(rootState.moves[i].flags & kRootExact) << i;
        if (i > 0) {
            EXPECT_GE(rootState.moves[i - 1].score, rootState.moves[i].score) << i;
        }
    }

    testing::searchToDepth(fen, 4);
    for (int i = 0; i < rootState.count; ++i) {
        if (rootState.moves[i].flags & kRootExact) continue;
        for (int j = i + 1; j < rootState.count; ++j)
            EXPECT_GE(rootState.moves[i].nodes, rootState.moves[j].nodes) << i << " " << j;
    }
}

// The same rules on a list made by hand, where every detail shows.
TEST(RootMoveOrder, ScoreOrderIsStableAndNodeOrderSparesExactMoves) {
    const RootState saved = rootState;
    Move lines[5][kRootLineSize] = {};
    auto set = [&](std::vector<std::pair<int, u32>> entries, u32 exactMask) {
        rootState.count = static_cast<int>(entries.size());
        for (int i = 0; i < rootState.count; ++i) {
            lines[i][1] = static_cast<Move>(i + 1);
            const u32 flags = (exactMask >> i) & 1 ? kRootExact : 0;
            rootState.moves[i] = RootMove{lines[i], entries[i].second, 1, static_cast<i16>(entries[i].first), flags};
        }
    };
    auto order = [] {
        std::vector<int> ids;
        for (int i = 0; i < rootState.count; ++i) ids.push_back(rootState.moves[i].pv[1]);
        return ids;
    };

    // Equal scores keep their order; the exact marks go.
    set({{10, 0}, {30, 0}, {10, 0}, {30, 0}, {20, 0}}, 0b11111);
    sortRootMovesByScore();
    EXPECT_EQ(order(), (std::vector<int>{2, 4, 5, 1, 3}));
    for (int i = 0; i < rootState.count; ++i) EXPECT_FALSE(rootState.moves[i].flags & kRootExact);

    // Moves 1 and 3 kept exact scores: 1 stays first, move 3 is pulled up to the
    // second place by its node count, and the rest follows by nodes.
    set({{0, 5}, {0, 10}, {0, 50}, {0, 20}, {0, 15}}, 0b00101);
    sortRootMovesByNodes();
    EXPECT_EQ(order(), (std::vector<int>{1, 3, 4, 5, 2}));
    rootState = saved;
}

// The best-lines reports a search asked for, with their bound states.
std::vector<int> reportedBounds;
void noteBestLines(int boundState) { reportedBounds.push_back(boundState); }

// Promote, with the reports and the "currmove" index following the move.
class PromoteTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedEngine = engineState;
        savedRoot = rootState;
        savedReports = reportState;
        savedClock = searchClock;
        // The best lines the search reports are noted instead of printed.
        savedEvents = searchEvents;
        searchEvents.bestLines = noteBestLines;
    }
    void TearDown() override {
        searchEvents = savedEvents;
        engineState = savedEngine;
        rootState = savedRoot;
        reportState = savedReports;
        searchClock = savedClock;
    }

    // Five root moves scored 50, 40, 30, 20, 10 in a timed search that reports.
    void arrange() {
        // A search that was told to stop still reports.
        engineState.searchMode = kSearchTimed;
        engineState.stopReason = kStopByCommand;
        settings.searchFlags = kReportLevelMask;
        reportState = {};
        reportState.linesStarted = true;
        rootState.iterationDepth = 5;
        rootState.searchState = kStateNewBest;
        rootState.count = 5;
        const int scores[5] = {50, 40, 30, 20, 10};
        for (int i = 0; i < 5; ++i) {
            lines[i][1] = makeMove(makeSquare(i, 1), makeSquare(i, 2), KindQuiet);
            lines[i][2] = 0;
            rootState.moves[i] = RootMove{lines[i], 0, 5, static_cast<i16>(scores[i]), 0};
        }
    }

    Move lines[5][kRootLineSize];
    testing::ScopedSettings keptSettings;
    EngineState savedEngine;
    RootState savedRoot;
    ReportState savedReports;
    SearchClock savedClock;
    SearchEvents savedEvents;
};

TEST_F(PromoteTest, MovesUpToItsPlaceAndReports) {
    struct Case {
        int multiPv, index, score;
        int place;
        std::vector<int> order;  // original positions, front first
    };
    const Case cases[] = {
        {1, 3, 60, 0, {3, 0, 1, 2, 4}},
        {1, 0, 60, 0, {0, 1, 2, 3, 4}},
        // MultiPV 3: only the first three places are kept in score order.
        {3, 4, 45, 1, {0, 4, 1, 2, 3}},
        {3, 4, 5, 2, {0, 1, 4, 2, 3}},
        {3, 1, 60, 0, {1, 0, 2, 3, 4}},
        {3, 2, 35, 2, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        arrange();
        settings.multiPv = static_cast<u8>(c.multiPv);
        rootState.moves[c.index].score = static_cast<i16>(c.score);
        rootState.bestMoveChanges = 0;
        rootState.iterationsSinceChange = 4;
        reportedBounds.clear();
        const int place = promote(c.index);

        EXPECT_EQ(place, c.place) << c.multiPv << " " << c.index;
        EXPECT_EQ(rootState.currentIndex, c.place) << c.multiPv << " " << c.index;
        for (int i = 0; i < 5; ++i) EXPECT_EQ(rootState.moves[i].pv, lines[c.order[i]]) << c.multiPv << " " << i;
        const bool change = c.index != 0;
        EXPECT_EQ(rootState.bestMoveChanges, change ? 1 : 0);
        EXPECT_EQ(rootState.iterationsSinceChange, change ? 0 : 4);

        // Every promotion is reported once, as a new best line.
        EXPECT_EQ(reportedBounds, std::vector<int>{kStateNewBest}) << c.multiPv << " " << c.index;
    }
}

// A full-window move that fails low is re-searched at once from -7800 and keeps
// the exact score that re-search finds; the draw then takes the lead.
TEST_F(SearchTest, FailLowIsResearchedWithTheWidenedWindow) {
    const FailLowBeforeDraw scene = testing::prepareFailLowBeforeDraw();
    const int best = rootSearch(rootPosition(), 2);
    EXPECT_EQ(best, 0);
    EXPECT_EQ(rootIndexOf(scene.draw), 0);
    const RootMove& failed = rootState.moves[rootIndexOf(scene.failing)];
    EXPECT_TRUE(failed.flags & kRootExact);
    EXPECT_GT(failed.score, -kMateBound);
    EXPECT_LT(failed.score, -100);
    EXPECT_EQ(rootState.failMark, 1);
    testing::endHandDrivenSearch();
}

// A null-window fail high whose re-search fails low is unstable: fail mark 2, and
// it keeps the score it beat the best with. A lower score inside the window is
// taken as it comes.
TEST_F(SearchTest, NullWindowFailHighThenLowKeepsItsScore) {
    testing::expectNullWindowResearches({
        {30, 30, 0},    // a better score inside the window
        {10, 10, 0},    // lower than the null window said, still above the old best
        {-40, 20, 2},   // a fail low
    });
}

}  // namespace
}  // namespace zelmar
