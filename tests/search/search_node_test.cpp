#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "board/make_move.h"
#include "board/movegen.h"
#include "board/node_counter.h"
#include "board/score.h"
#include "board/undo_flags.h"
#include "core/option_flags.h"
#include "core/search_state.h"
#include "endgame/node_evaluation.h"
#include "search/move_ordering.h"
#include "search/node_helpers.h"
#include "search/pv.h"
#include "search/search.h"
#include "search/search_events.h"
#include "search/stop_flags.h"
#include "search/time_manager.h"
#include "tests/search/search_fixture.h"
#include "tests/support/chess_text.h"

namespace zelmar {
namespace {

// Single nodes of the main and the quiescence search, called directly on the
// position reached by a few moves from a set-up position.
class SearchNode : public testing::SearchTest {
protected:
    // Prepares a search of `fen` (option snapshot, draw scores, evaluation tables),
    // plays `moves` on the root position as the search would have reached them and
    // leaves the node after the last move ready for a call at `ply`: empty table,
    // no stop, no clock poll.
    Position& enterNode(const char* fen, std::initializer_list<const char*> moves, int ply) {
        testing::searchToDepth(fen, 1);
        clearStopFlags();
        clearTable(false);
        newTableSearch();
        searchClock.pollCountdown = INT_MAX;
        searchState.iterationDepth = 10;
        Position& pos = rootPosition();
        pos.checkHistory[White] = pos.checkHistory[Black] = 0;
        nodeEvaluation(pos, pos.sideToMove, 1, 1, -kInfinity, kInfinity);
        int count = 0;
        for (const char* text : moves) {
            const Move typed = readMoveText(text, pos);
            const Move move = findLegalMove(pos, moveFrom(typed), moveTo(typed), 0);
            EXPECT_NE(move, 0) << text;
            const int mover = pos.sideToMove;
            make(pos, move);
            classify(pos, mover, moveTo(move), -kInfinity, 1);
            // Every node on the way has been evaluated, except the one to be searched.
            if (++count < static_cast<int>(moves.size()))
                nodeEvaluation(pos, pos.sideToMove, count + 1, 1, -kInfinity, kInfinity);
        }
        pos.tacticalSwing = 0;
        pos.listStart[ply] = pos.moveStack;
        return pos;
    }

    void setSelectivity(int value) {
        settings.searchFlags = (settings.searchFlags & ~(7u << kSelectivityShift)) | (u32(value) << kSelectivityShift);
    }

    void TearDown() override {
        Position& pos = rootPosition();
        while (pos.undoTop != pos.undo) unmake(pos);
        searchState.pruneThreshold = 0;
        searchClock.pollCountdown = 0;
        searchState.iterationDepth = 0;
        testing::SearchTest::TearDown();
    }
};

// The side to move at ply 5 is checkmated: -8188 there, and the node at ply 4
// that has the mate sees 8192 - 4, with the mating move at the head of its line.
TEST_F(SearchNode, CheckmateIsScoredByItsPly) {
    Position& pos = enterNode("7k/5ppp/8/8/8/8/5PPP/3R2K1 b - - 0 1", {"h8g8"}, 4);
    const Move mate = findLegalMove(pos, 3, 59, 0);
    EXPECT_EQ(search(pos, 4, 1, 0, -kInfinity, kInfinity, 0, 0), 8188);
    EXPECT_EQ(pvLine(0, 4)[0], mate | kCheckBit);

    make(pos, mate);
    pos.listStart[5] = pos.moveStack;
    EXPECT_EQ(search(pos, 5, 3, 0, -kInfinity, kInfinity, 0, 1), -8188);
    EXPECT_EQ(quiescence(pos, 5, 0, -kInfinity, kInfinity, 0), -8188);
}

// After 100 plies without a capture or pawn move the node is a draw before the
// table is asked; after 99 the table's exact score still counts.
TEST_F(SearchNode, FiftyMoveRuleComesBeforeTheTable) {
    for (const int quietPlies : {99, 100}) {
        Position& pos = enterNode("4k3/8/3q4/8/8/3Q4/8/4K3 b - - 0 1", {"e8d8"}, 2);
        searchState.drawScore[White] = 77;
        searchState.drawScore[Black] = -77;
        storeTable(pos, White, currentGeneration() | kBoundExact, 1234, 0, 10, 2, 0);
        pos.lastIrreversible = pos.ply - quietPlies;
        EXPECT_EQ(search(pos, 2, 1, 0, -1000, 1000, 0, 1), quietPlies == 100 ? 77 : 1234) << quietPlies;
        EXPECT_EQ(quiescence(pos, 2, 0, -1000, 1000, 0), quietPlies == 100 ? 77 : 1234) << quietPlies;
    }
}

TEST(NullMoveReduction, SelectivityBitsSmartSearchAndDepth) {
    struct Case {
        int selectivity;
        bool smart;
        int depth, nonPawnPoints;
        bool previousWasNull;
        int reduction;
    };
    const Case cases[] = {
        {1, true, 9, 20, false, 1},  {3, false, 9, 20, false, 1}, {5, false, 2, 5, false, 2},
        {5, true, 2, 8, false, 1},   {5, true, 3, 8, false, 2},   {5, true, 2, 9, false, 2},
        {7, true, 7, 10, false, 3},  {7, true, 7, 8, false, 2},   {7, true, 8, 8, false, 3},
        {7, false, 2, 4, false, 3},  {7, true, 2, 8, false, 2},   {7, true, 7, 10, true, 2},
        {7, true, 2, 8, true, 1},    {7, false, 9, 20, true, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nullMoveReduction(c.selectivity, c.smart, c.depth, c.nonPawnPoints, c.previousWasNull), c.reduction)
            << "selectivity " << c.selectivity << " smart " << c.smart << " depth " << c.depth << " points "
            << c.nonPawnPoints << " after null " << c.previousWasNull;
}

// White, a rook and a queen up, stands far above beta at depth 1. Even
// Selectivity values never pass; 1 passes even at depth 1 and stores the null
// move's bound without a move; 3, 5 and 7 trust the surplus and return the
// static evaluation without storing anything.
TEST_F(SearchNode, SelectivityDecidesTheNullMove) {
    for (int selectivity = 0; selectivity < 8; ++selectivity) {
        Position& pos = enterNode("6k1/5ppp/8/8/8/8/5PPP/R2Q2K1 b - - 0 1", {"g8h8"}, 2);
        setSelectivity(selectivity);
        const int v = search(pos, 2, 1, 0, 99, 100, 0, 1);
        TableHit hit;
        const bool stored = probeTable(pos, White, 2, hit);
        if (selectivity % 2 == 0) {
            ASSERT_TRUE(stored) << selectivity;
            EXPECT_NE(hit.move, 0) << selectivity;
        } else if (selectivity == 1) {
            ASSERT_TRUE(stored);
            EXPECT_EQ(hit.move, 0);
            EXPECT_EQ(hit.flags & kBoundMask, kBoundLower);
            EXPECT_EQ(hit.score, v);
        } else {
            EXPECT_FALSE(stored) << selectivity;
            EXPECT_EQ(v, pos.undoTop->staticEval) << selectivity;
        }
        EXPECT_GE(v, 100) << selectivity;
    }
}

// White, a queen down, can only make quiet moves that neither check nor push a
// pawn far. At depth 1 far below alpha the futility rule skips every move whose
// success ratio is not above the threshold; one point above, the moves are made.
TEST_F(SearchNode, FutilityPrunesUpToTheThreshold) {
    for (const int threshold : {40, 39}) {
        Position& pos = enterNode("8/pk6/1p6/4q3/8/8/P7/1N5K b - - 0 1", {"b7c7"}, 2);
        for (MoveStatistics& stats : moveStatistics[White]) stats.ratio = 40;
        searchState.pruneThreshold = threshold;
        const u64 before = nodeCounters[0].nodes;
        const int v = search(pos, 2, 1, 0, 0, 1, 0, 1);
        if (threshold == 40) {
            EXPECT_EQ(nodeCounters[0].nodes, before);
            EXPECT_EQ(v, pos.undoTop->staticEval + 128);
        } else {
            EXPECT_GT(nodeCounters[0].nodes, before);
        }
    }
}

// The same position at depth 3 (no null moves): the first three moves are always
// searched to depth 2; later quiet moves are reduced to depth 1 only when their
// success ratio is strictly below the threshold. The replies' table entries show
// the depth each move got.
TEST_F(SearchNode, LateQuietMovesAreReducedOnlyBelowTheThreshold) {
    for (const int threshold : {40, 41}) {
        Position& pos = enterNode("8/pk6/1p6/4q3/8/8/P7/1N5K b - - 0 1", {"b7c7"}, 2);
        setSelectivity(0);
        for (MoveStatistics& stats : moveStatistics[White]) stats.ratio = 40;
        searchState.pruneThreshold = threshold;
        search(pos, 2, 3, 0, 0, 1, 0, 1);

        std::vector<int> depths;
        const int n = generateAll(pos, White, 2, kModeFullWidth);
        for (int i = 0; i < n; ++i) {
            make(pos, pos.listStart[2][i].move);
            if (!leftKingAttacked(pos)) {
                TableHit hit;
                depths.push_back(probeTable(pos, Black, 3, hit) ? hit.depth : -1);
            }
            unmake(pos);
        }
        ASSERT_GE(depths.size(), 5u);
        const int reduced = static_cast<int>(std::count(depths.begin(), depths.end(), 1));
        const int full = static_cast<int>(std::count(depths.begin(), depths.end(), 2));
        if (threshold == 40) {
            EXPECT_EQ(full, static_cast<int>(depths.size()));
        } else {
            EXPECT_EQ(full, 3);
            EXPECT_EQ(reduced, static_cast<int>(depths.size()) - 3);
        }
    }
}

// Stands in for another thread that merges a better move at a split point while
// this thread still searches its own: the first node that polls the clock raises
// the split point's alpha.
Relaxed<int>* alphaToRaise = nullptr;
constexpr int kRaisedAlpha = 999;
void raiseAlphaOnce(u32) {
    if (alphaToRaise) *alphaToRaise = kRaisedAlpha;
    alphaToRaise = nullptr;
}

// A late quiet move of a split point (window -1000..1000) is searched while the
// split point's alpha is raised to 999 from inside its first child search. The
// decisions on that child's value read the split point's alpha as it is then: a
// reduced search that beat -1000 but not 999 ends the move (no search at full
// depth: no re-search mark), and a null-window value between them is not searched
// again with the full window (the child never becomes a principal node). Without
// the raise, both go on.
TEST_F(SearchNode, SplitMoveDecidesOnTheSplitPointsCurrentAlpha) {
    struct Case {
        int movesSearched;   // 3: a reduced search comes first
        bool raise;
        u32 childMark;       // what the child's entry shows when the move went on
        bool wentOn;
    };
    const Case cases[] = {
        {1, false, kNodePrincipal, true},      {1, true, kNodePrincipal, false},
        {3, false, kNodeHashOrResearch, true}, {3, true, kNodeHashOrResearch, false},
    };
    const SearchEvents events = searchEvents;
    searchEvents.whileSearching = raiseAlphaOnce;
    for (const Case& c : cases) {
        Position& pos = enterNode("rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2", {"b8c6"}, 2);
        searchClock.deadline = INT64_MAX / 2;
        searchState.pruneThreshold = 128;
        for (MoveStatistics& stats : moveStatistics[White]) stats.ratio = 0;
        generateAll(pos, White, 2, kModeFullWidth);   // the split node's list, as its owner made it
        const ScoredMove entry{findLegalMove(pos, testing::sq("a2"), testing::sq("a3"), 0), 0};
        ASSERT_NE(entry.move, 0);
        const int movedType = pos.pieceType[moveFrom(entry.move)];
        Relaxed<int> alpha = -1000;
        alphaToRaise = c.raise ? &alpha : nullptr;
        make(pos, entry.move);
        searchClock.pollCountdown = 1;   // the first node below polls
        const int v = searchSplitMove(pos, 2, 4, 0, alpha, 1000, 0, 1, c.movesSearched, false, entry, movedType);
        EXPECT_EQ((pos.undoTop->flags & c.childMark) != 0, c.wentOn) << c.movesSearched << " " << c.raise;
        EXPECT_GT(v, -1000) << c.movesSearched << " " << c.raise;
        if (c.raise) {
            EXPECT_LE(v, kRaisedAlpha) << c.movesSearched;
        }
        unmake(pos);
    }
    searchEvents = events;
}

// White, a queen up, answers the knight check Ng3+. When White has been in check
// at each of its last ten nodes the result is halved and not stored; one gap in
// that history and the full score counts and is stored.
TEST_F(SearchNode, PerpetualCheckHalvesTheScore) {
    constexpr int kPly = 21;  // history bit (ply - 1) / 2 = 10
    int result[2];
    for (const bool everyNode : {true, false}) {
        Position& pos = enterNode("6k1/ppp5/8/5n2/8/2Q5/PP6/7K b - - 0 1", {"f5g3"}, kPly);
        // In check at the nine nodes before (bits 1-9), or with bit 5 missing.
        pos.checkHistory[White] = 0x3FEu & (everyNode ? ~0u : ~(1u << 5));
        result[everyNode] = quiescence(pos, kPly, 0, -kInfinity, kInfinity, 0);
        TableHit hit;
        EXPECT_EQ(probeTable(pos, White, kPly, hit), !everyNode);
    }
    EXPECT_GT(result[false], 256);
    EXPECT_EQ(result[true], result[false] / 2);
}

// White, hopelessly behind, is in check by the queen on the first rank and has
// the single evasion Kh2, too poor to be searched on its merits. When Kh2 brings
// back the position after White's Kh2 three plies earlier it is searched for the
// draw and scores White's draw value; after a different queen check it is not.
TEST_F(SearchNode, QuiescenceSearchesAQuietMoveThatRepeats) {
    struct Case {
        const char* lastCheck;
        bool repeats;
    };
    for (const Case c : {Case{"f2f1", true}, Case{"f2e1", false}}) {
        Position& pos = enterNode("k7/pp6/8/8/8/8/PP6/5q1K w - - 0 1", {"h1h2", "f1f2", "h2h1", c.lastCheck}, 5);
        searchState.drawScore[White] = 50;
        searchState.drawScore[Black] = -50;
        const int v = quiescence(pos, 5, 0, 0, 100, 0);
        if (c.repeats)
            EXPECT_EQ(v, 50);
        else
            EXPECT_LE(v, 0);
    }
}

// A lower bound above beta ends the first two quiescence levels at once; from the
// third level on the table is not consulted.
TEST_F(SearchNode, QuiescenceReadsTheTableInItsFirstTwoLevels) {
    for (const int qdepth : {0, -1, -2}) {
        Position& pos = enterNode("4k3/pp3ppp/8/8/8/8/PP3PPP/4K3 b - - 0 1", {"e8d8"}, 2);
        storeTable(pos, White, currentGeneration() | kBoundLower, 3000, 0, 0, 2, 0);
        const int v = quiescence(pos, 2, qdepth, 0, 100, 0);
        if (qdepth >= -1)
            EXPECT_EQ(v, 3000) << qdepth;
        else
            EXPECT_LT(v, 3000) << qdepth;
    }
}

// White, far behind, can take Black's last piece while queening: b7xa8=Q. The
// gain cannot lift White to alpha, but taking the only piece may leave a won
// pawn ending, so the move is made; the plain queening b8=Q is not.
TEST_F(SearchNode, QuiescenceTakesTheLastPieceEvenWhilePromoting) {
    Position& pos = enterNode("r7/1Ppppppp/7k/8/8/8/8/6K1 b - - 0 1", {"h6h5"}, 2);
    const u64 before = nodeCounters[0].nodes;
    quiescence(pos, 2, 0, 1000, 1001, 0);
    EXPECT_EQ(nodeCounters[0].nodes - before, 1u);
    EXPECT_LT(pos.undoTop->staticEval, 0);
}

// Internal iterative deepening keeps the node's parity and repeats a pass that
// failed low once with an open window.
TEST(SharpenPv, PassesUpToTheFullDepth) {
    struct Case {
        int fullDepth;
        bool alwaysFailsLow;
        std::vector<int> depths;  // negative: a repeat with an open window
    };
    const Case cases[] = {
        {7, false, {1, 3, 5, 7}},
        {6, false, {2, 4, 6}},
        {3, false, {1, 3}},
        {4, false, {2, 4}},
        {7, true, {1, -1, 3, -3, 5, -5, 7}},
        {4, true, {2, -2, 4}},
    };
    for (const Case& c : cases) {
        std::vector<int> depths;
        DeepeningPass pass{firstDeepeningDepth(c.fullDepth), false, false};
        for (;;) {
            depths.push_back(pass.openWindow ? -pass.depth : pass.depth);
            if (pass.last || depths.size() > 20) break;
            pass = nextDeepeningPass(pass.depth, c.fullDepth, c.alwaysFailsLow, pass.openWindow);
        }
        EXPECT_EQ(depths, c.depths) << c.fullDepth << " " << c.alwaysFailsLow;
    }
}

// Credit of a passed-pawn push in a node whose value is in doubt: the flat 24 of
// a PV node replaces only the PV values; other nodes still need the 6th or 7th rank.
TEST(PassedPawnExtension, CreditByRankNodeAndRule) {
    struct Case {
        u32 flags;
        bool principal, frontHeld, flatPvCredit;
        int credit;
    };
    constexpr u32 sixthOrSeventh = kNodePasserPush | kNodeAdvancedPasser;
    constexpr u32 fourthOrFifth = kNodePasserPush;
    const Case cases[] = {
        {sixthOrSeventh, true, false, false, 32}, {fourthOrFifth, true, true, false, 16},
        {sixthOrSeventh, false, false, false, 16}, {sixthOrSeventh, false, true, false, 24},
        {fourthOrFifth, false, true, false, 0},   {sixthOrSeventh, true, false, true, 24},
        {fourthOrFifth, true, false, true, 24},   {sixthOrSeventh, false, false, true, 16},
        {sixthOrSeventh, false, true, true, 24},  {fourthOrFifth, false, true, true, 0},
        {kNodeAdvancedPasser, true, true, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(passedPawnCredit(c.flags, c.principal, c.frontHeld, c.flatPvCredit), c.credit)
            << std::hex << c.flags << std::dec << " pv " << c.principal << " held " << c.frontHeld << " flat "
            << c.flatPvCredit;
}

}  // namespace
}  // namespace zelmar
