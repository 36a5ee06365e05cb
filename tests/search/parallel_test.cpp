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

}  // namespace
}  // namespace zelmar
