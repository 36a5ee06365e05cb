#include <gtest/gtest.h>

#include "board/movegen.h"
#include "board/score.h"
#include "board/verify.h"
#include "search/parallel.h"
#include "search/time_manager.h"
#include "system/environment.h"
#include "tests/search/search_fixture.h"

namespace zelmar {
namespace {

// Two search threads: the helper really takes moves at split points, the root
// comes back untouched with a legal best move, a forced mate is still scored
// exactly, and with one thread in use the helper never joins. Threads are started
// once per process, so one test covers the whole life cycle.
TEST(ParallelSearch, TwoThreadsShareSplitPointsAndOneThreadNeverSplits) {
    if (processorCount() < 2) GTEST_SKIP() << "needs two processors";
    testing::prepareSearchTest();
    engineState.coreThreadsMaximum = 2;
    engineState.threadsInUse = 2;
    startThreads();

    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r1bq1rk1/ppp1bppp/2n2n2/3pp3/2PP4/2N1PN2/PP2BPPP/R1BQK2R w KQ - 0 7",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    };
    u64 helperNodes = 0;
    for (const char* fen : fens) {
        testing::setUpFen(fen);
        const u32 keyLow = rootPosition().keyLow, keyHigh = rootPosition().keyHigh;
        clearTable(false);
        testing::limitDepth(8);
        think(kSearchBenchmark);
        helperNodes += nodeCounters[1].nodes;
        const Move best = rootState.moves[0].pv[1];
        const int promotion = isPromotion(best) ? moveKind(best) : 0;
        EXPECT_NE(findLegalMove(rootPosition(), moveFrom(best), moveTo(best), promotion), 0) << fen;
        EXPECT_EQ(rootPosition().keyLow, keyLow) << fen;
        EXPECT_EQ(rootPosition().keyHigh, keyHigh) << fen;
        EXPECT_TRUE(verifyPosition(rootPosition()).empty()) << fen;
    }
    EXPECT_GT(helperNodes, 0u);

    testing::setUpFen("r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1");
    clearTable(false);
    testing::limitDepth(8);
    EXPECT_EQ(think(kSearchBenchmark), kStopMateFound);
    EXPECT_EQ(rootState.moves[0].score, 8189);

    engineState.threadsInUse = 1;
    nodeCounters[1].nodes = 0;
    testing::setUpFen(fens[0]);
    clearTable(false);
    testing::limitDepth(8);
    think(kSearchBenchmark);
    EXPECT_EQ(nodeCounters[1].nodes, 0u);

    shutDownThreads();
    clearTable(false);
}

// A thread leaving its split point keeps its stop flag when a split point up the
// chain it works for has had its cutoff: the parent, or the parent's parent. Its
// own split point's cutoff does not count (that is the node's result).
TEST(SplitPointChain, ACutoffAboveKeepsTheStop) {
    struct Case {
        const char* name;
        int cutAt;   // index into the chain (0: the split point being left), -1: none
        bool kept;
    };
    const Case cases[] = {
        {"no cutoff", -1, false},
        {"own cutoff", 0, false},
        {"parent", 1, true},
        {"grandparent", 2, true},
    };
    for (const Case& c : cases) {
        SplitPoint chain[3]{};
        for (int i = 0; i < 3; ++i) {
            chain[i].parent = i < 2 ? &chain[i + 1] : nullptr;
            chain[i].alpha = 10;
            chain[i].beta = i == c.cutAt ? 10 : 50;
        }
        EXPECT_EQ(cutoffAbove(chain[0]), c.kept) << c.name;
    }
}

// Three and four search threads on any machine (the processor cap is a setting
// of the engine, not of the search): threads wait at their own split points and
// are lent only to the threads working for those, so split points nest. Cutoffs
// deep in such chains must not let half-searched nodes through: tactical
// positions keep their known best moves and exact mate scores.
TEST(ParallelSearch, ThreeAndFourThreadsFindTheTactics) {
    struct Case {
        const char* fen;
        const char* best;
        int score;   // a mate score is exact; otherwise the least expected
        bool mate;
    };
    const Case cases[] = {
        {"5rk1/1ppb3p/p1pb4/6q1/3P1p1r/2P1R2P/PP1BQ1P1/5RKN w - - 0 1", "e3g3", 200, false},
        {"r4q1k/p2bR1rp/2p2Q1N/5p2/5p2/2P5/PP3PPP/R5K1 w - - 0 1", "e7f7", 1000, false},
        {"2br2k1/2q3rn/p2NppQ1/2p1P3/Pp5R/4P3/1P3PPP/3R2K1 w - - 0 1", "h4h7", 200, false},
        {"3q1rk1/p4pp1/2pb3p/3p4/6Pr/1PNQ4/P1PB1PP1/4RRK1 b - - 0 1", "d6h2", 8192 - 9, true},
        {"1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - - 0 1", "d6d1", 8192 - 5, true},
    };
    testing::prepareSearchTest();
    engineState.coreThreadsMaximum = 4;
    startThreads();
    for (const int threads : {3, 4}) {
        engineState.threadsInUse = threads;
        for (const Case& c : cases) {
            testing::setUpFen(c.fen);
            clearTable(false);
            testing::limitDepth(9);
            think(kSearchBenchmark);
            EXPECT_EQ(testing::bestMoveText(), c.best) << threads << " threads: " << c.fen;
            if (c.mate)
                EXPECT_EQ(rootState.moves[0].score, c.score) << threads << " threads: " << c.fen;
            else
                EXPECT_GE(rootState.moves[0].score, c.score) << threads << " threads: " << c.fen;
            EXPECT_TRUE(verifyPosition(rootPosition()).empty()) << c.fen;
        }
    }
    shutDownThreads();
    engineState.threadsInUse = 1;
    engineState.coreThreadsMaximum = 1;
    clearTable(false);
}

}  // namespace
}  // namespace zelmar
