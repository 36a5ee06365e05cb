#include <gtest/gtest.h>

#include <cstring>

#include "board/game_moves.h"
#include "board/movegen.h"
#include "board/repetition.h"
#include "board/score.h"
#include "board/verify.h"
#include "search/time_manager.h"
#include "tests/search/search_fixture.h"

namespace zelmar {
namespace {

using testing::bestMoveText;
using testing::prepareSearchTest;
using testing::searchToDepth;
using testing::SearchTest;

// Forced mates are found, scored by their distance and end the search by themselves.
TEST_F(SearchTest, MatesAreFoundAndStopTheSearch) {
    struct Case {
        const char* fen;
        int score;  // 8193 - 2 x moves to mate
        const char* move;
    };
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 8191, "d1d8"},
        {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", 8189, "d5f6"},
        {"7k/8/8/8/8/8/R7/1R4K1 w - - 0 1", 8189, ""},
    };
    for (const Case& c : cases) {
        const StopReason reason = searchToDepth(c.fen, 12);
        EXPECT_EQ(reason, kStopMateFound) << c.fen;
        EXPECT_EQ(rootState.moves[0].score, c.score) << c.fen;
        if (*c.move) {
            EXPECT_EQ(bestMoveText(), c.move) << c.fen;
        }
    }
}

// Being mated is scored from the other end of the scale.
TEST_F(SearchTest, UnavoidableMateIsScoredAsBeingMated) {
    // Black to move; whatever it does, Rb8 or Ra8 mates next move.
    searchToDepth("6k1/R7/8/8/8/8/8/1R4K1 b - - 0 1", 6);
    EXPECT_EQ(rootState.moves[0].score, 2 - 8192);
}

// No legal move at the root: nothing is searched and the kind is kept.
TEST_F(SearchTest, CheckmatedOrStalematedRoot) {
    struct Case {
        const char* fen;
        u32 kind;
    };
    const Case cases[] = {
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", kKindCheckmate},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", kKindStalemate},
    };
    for (const Case& c : cases) {
        // A game search on a finished game ends at once, with the result in the
        // game record and no stop reason left over for the next search.
        const StopReason reason = searchToDepth(c.fen, 5);
        EXPECT_EQ(reason, 0) << c.fen;
        EXPECT_TRUE(rootState.resultFlags & kRootGameOver) << c.fen;
        EXPECT_EQ(rootState.resultFlags & kRootKindMask, c.kind) << c.fen;
        EXPECT_EQ(gameRecord.entries[gameRecord.current].flags & kRootKindMask, c.kind) << c.fen;
    }
}

// The search leaves the root position and the game record as it found them.
TEST_F(SearchTest, RootPositionAndGameRecordAreUnchanged) {
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    };
    for (const char* fen : fens) {
        testing::setUpFen(fen);
        const Position& root = rootPosition();
        const u32 keyLow = root.keyLow, keyHigh = root.keyHigh;
        searchToDepth(fen, 6);
        EXPECT_EQ(root.keyLow, keyLow) << fen;
        EXPECT_EQ(root.keyHigh, keyHigh) << fen;
        EXPECT_EQ(gameRecord.current, 1) << fen;
        EXPECT_EQ(root.undoTop, root.undo) << fen;
        EXPECT_TRUE(verifyPosition(rootPosition()).empty()) << fen;
    }
}

// "searchmoves": only the listed moves are searched; the others are excluded.
TEST_F(SearchTest, SearchMovesRestrictTheRoot) {
    prepareSearchTest();
    testing::setUpFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    searchMoves.count = 2;
    searchMoves.moves[0] = readMoveText("a2a3", rootPosition());
    searchMoves.moves[1] = readMoveText("h2h3", rootPosition());
    testing::limitDepth(4);
    think(kSearchBenchmark);
    const std::string best = bestMoveText();
    EXPECT_TRUE(best == "a2a3" || best == "h2h3") << best;
    EXPECT_EQ(searchMoves.count, 0);
    for (int i = 2; i < rootState.count; ++i) {
        EXPECT_EQ(rootState.moves[i].score, -kInfinity);
        EXPECT_TRUE(rootState.moves[i].flags & kRootDecided);
    }
}

// With MultiPV 3 the three best moves all carry exact scores of the last
// iteration, in order.
TEST_F(SearchTest, MultiPvKeepsTheBestThreeExact) {
    resetSettingsToDefaults();
    settings.multiPv = 3;
    testing::setUpFen("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    testing::limitDepth(5);
    think(kSearchBenchmark);
    settings.multiPv = 1;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rootState.moves[i].depth, 5) << i;
        if (i > 0) {
            EXPECT_GE(rootState.moves[i - 1].score, rootState.moves[i].score) << i;
        }
    }
}

// A move into a position seen twice before is a decided draw at the root.
TEST_F(SearchTest, ThreefoldRepetitionAtTheRootIsDecided) {
    prepareSearchTest();
    testing::setUpFen("4k1n1/8/8/8/8/8/8/4K1NQ w - - 0 1");
    const char* moves[] = {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"};
    for (const char* text : moves) {
        const Move m = readMoveText(text, rootPosition());
        ASSERT_TRUE(applyGameMove(findLegalMove(rootPosition(), moveFrom(m), moveTo(m), 0))) << text;
    }
    testing::limitDepth(3);
    think(kSearchBenchmark);
    bool found = false;
    for (int i = 0; i < rootState.count; ++i) {
        if ((rootState.moves[i].pv[1] & 0xFFF) != (readMoveText("g1f3", rootPosition()) & 0xFFF)) continue;
        found = true;
        EXPECT_EQ(rootState.moves[i].flags & (kRootKindMask | kRootDecided), kKindRepetition | kRootDecided);
        EXPECT_EQ(rootState.moves[i].score, 0);
    }
    EXPECT_TRUE(found);
    // White is a queen up and does not take the draw.
    EXPECT_NE(bestMoveText(), "g1f3");
}

}  // namespace
}  // namespace zelmar
