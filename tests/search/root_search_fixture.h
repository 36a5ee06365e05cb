#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "board/game_moves.h"
#include "board/movegen.h"
#include "core/engine_state.h"
#include "core/search_state.h"
#include "search/pv.h"
#include "search/root_moves.h"
#include "search/root_search.h"
#include "search/stop_flags.h"
#include "tests/search/search_fixture.h"

namespace zelmar::testing {

// Where a root move stands in the list now, found by its squares; -1 when absent.
inline int rootIndexOf(Move move) {
    for (int i = 0; i < rootState.count; ++i)
        if ((rootState.moves[i].pv[1] & 0xFFF) == (move & 0xFFF)) return i;
    return -1;
}

// Plays game moves given in coordinate text on the root.
inline void playGameMoves(const std::vector<const char*>& texts) {
    for (const char* text : texts) {
        const Move m = readMoveText(text, rootPosition());
        ASSERT_TRUE(applyGameMove(findLegalMove(rootPosition(), moveFrom(m), moveTo(m), 0))) << text;
    }
}

// After a first iteration run by think(), the search state as at the start of
// iteration 2 with the aspiration window (lower, upper); the caller then runs
// that iteration's root search by hand.
inline void resumeAtIterationTwo(int lower, int upper) {
    clearStopFlags();
    engineState.stopReason = 0;
    engineState.searchMode = kSearchBenchmark;
    rootState.iterationDepth = 2;
    searchState.iterationDepth = 2;
    rootState.searchState = kStateIterationStart;
    rootState.failMark = 0;
    rootState.windowLower = lower;
    rootState.windowUpper = upper;
}

// White is a queen down and can only hold the game by repeating the position a
// third time with Ng1-f3, a decided draw scored 0. After the first iteration the
// list is rearranged for the second: a losing move first, searched with the
// window (-100, 100) that it must fail low against, another losing move next and
// the draw third. The caller then runs the second iteration's root search.
struct FailLowBeforeDraw {
    Move failing, following, draw;
};

inline FailLowBeforeDraw prepareFailLowBeforeDraw() {
    prepareSearchTest();
    setUpFen("4k1nq/8/8/8/8/8/8/4K1N1 w - - 0 1");
    playGameMoves({"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"});
    testing::limitDepth(1);
    think(kSearchBenchmark);

    // After iteration 1 the draw leads the losing moves.
    RootMove* list = rootState.moves;
    EXPECT_EQ(list[0].flags & (kRootKindMask | kRootDecided), kKindRepetition | kRootDecided);
    std::rotate(list, list + 1, list + 3);
    FailLowBeforeDraw scene{static_cast<Move>(list[0].pv[1] & 0x7FFF), static_cast<Move>(list[1].pv[1] & 0x7FFF),
                            static_cast<Move>(list[2].pv[1] & 0x7FFF)};

    resumeAtIterationTwo(-100, 100);
    return scene;
}

// The searches below the root moves follow a script: call k returns script[k].
// Past the script a null window fails low and a wider window takes its middle,
// so every later move is settled at once.
struct RootScript {
    std::vector<int> scores;
    int calls = 0;
};
inline RootScript rootScript;

inline int scriptedRootMoveSearch(Position&, int, int lower, int upper, int) {
    pvLine(0, 2)[0] = 0;
    const int call = rootScript.calls++;
    if (call < static_cast<int>(rootScript.scores.size())) return rootScript.scores[call];
    return upper == lower + 1 ? lower : (lower + upper) / 2;
}

// A second iteration over the start position's moves with the window (-50, 50)
// whose searches follow `scores`; returns the iteration's best score. The root
// moves keep their order from the first iteration.
inline int scriptedSecondIteration(const std::vector<int>& scores) {
    prepareSearchTest();
    setUpFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    limitDepth(1);
    think(kSearchBenchmark);
    resumeAtIterationTwo(-50, 50);
    rootScript = RootScript{scores};
    const RootMoveSearch plainSearch = rootMoveSearch;
    rootMoveSearch = scriptedRootMoveSearch;
    const int best = rootSearch(rootPosition(), 2);
    rootMoveSearch = plainSearch;
    return best;
}

// Back to an idle engine after a hand-driven root search.
inline void endHandDrivenSearch() {
    engineState.searchMode = 0;
    rootState.iterationDepth = 0;
    searchState.iterationDepth = 0;
}

// The first move scores 0 inside the window (-50, 50); the second beats it on the
// null window (0, 1) with 20 and is re-searched with (20, 50), which brings
// `research`. Whatever it brings, the move in front never scores below the one it
// displaced, no fail low is reported, and no move is searched a third time.
struct NullWindowResearch {
    int research;   // what the re-search brings
    int score;      // the move's score after it, in front
    int failMark;
};

inline void expectNullWindowResearches(const std::vector<NullWindowResearch>& cases) {
    for (const NullWindowResearch& c : cases) {
        const int best = scriptedSecondIteration({0, 20, c.research});
        const RootMove* list = rootState.moves;
        EXPECT_EQ(list[0].score, c.score) << c.research;
        EXPECT_EQ(best, c.score) << c.research;
        EXPECT_EQ(list[1].score, 0) << c.research;
        EXPECT_EQ(rootState.failMark, c.failMark) << c.research;
        EXPECT_NE(rootState.searchState, kStateFailLow) << c.research;
        EXPECT_EQ(rootScript.calls, rootState.count + 1) << c.research;
        endHandDrivenSearch();
    }
}

}  // namespace zelmar::testing
