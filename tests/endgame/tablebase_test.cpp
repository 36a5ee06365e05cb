// Endgame tables through the engine: values of known positions and their
// scores, the probe gate of the node evaluation, path and cache set-up, the
// per-material bits and the root's check of the tables. Needs Debian's 3-piece
// tables (package gaviotatb); skipped without them.
#include "board/undo_flags.h"
#include "endgame/tablebase.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "board/make_move.h"
#include "board/score.h"
#include "core/option_flags.h"
#include "core/search_state.h"
#include "core/settings.h"
#include "endgame/node_evaluation.h"
#include "endgame/tablebase_access.h"
#include "eval/general_evaluation.h"
#include "eval/material_fields.h"
#include "eval/root_preparation.h"
#include "search/report_state.h"
#include "search/root_moves.h"
#include "tests/endgame/endgame_fixture.h"
#include "tests/search/root_search_fixture.h"
#include "tests/shell/run_engine.h"
#include "tests/support/chess_text.h"

namespace zelmar {
namespace {

using testing::sq;

namespace fs = std::filesystem;

const std::string kTableRoot = "/usr/share/gaviotatb";
const std::string kTables = kTableRoot + "/gtb4";   // cp4 compression
constexpr i32 kMegabyte = 1024 * 1024;

// Tables on `path` with a 1 MB cache, ready for a search; returns the piece limit.
int useTables(const std::string& path) {
    std::snprintf(settings.tablebasePath, sizeof settings.tablebasePath, "%s", path.c_str());
    settings.tablebaseCacheSize = kMegabyte;
    setUpTablebases(true);
    startTablebaseSearch();
    return tablebasePieceLimit();
}

using testing::searchRoot;

class Tablebases : public ::testing::Test {
protected:
    void SetUp() override {
        saved = settings;
        if (!fs::exists(kTables)) GTEST_SKIP() << "no endgame tables in " << kTableRoot;
        resetSettingsToDefaults();
        settings.searchFlags = settings.optionFlags;
        ASSERT_EQ(useTables(kTables), 3);
    }
    // Later tests find the engine without tables, as after start-up.
    void TearDown() override {
        settings = saved;
        settings.tablebasePath[0] = '\0';
        setUpTablebases(true);
        startTablebaseSearch();
    }

    EngineSettings saved;
};

// The table value of a position from its text, or kTableNoValue.
int valueOf(const std::string& fen) {
    Position& pos = testing::setUpFen(fen);
    int value = 0;
    return probePosition(pos, pos.sideToMove, value) ? value : kTableNoValue;
}

// Distances checked by hand or by exhaustive search; every position is also
// asked with the colours exchanged, which the tables store only one way round.
TEST_F(Tablebases, KnownDistancesGiveTheirScoresAtTheirPly) {
    constexpr int kDraw = 5;   // a draw score that no mate score can be mistaken for
    struct Case {
        const char* name;
        const char* fen;
        int value;
        int ply;
        int score;
        u32 kind;
    };
    const Case cases[] = {
        {"queen mates at once", "7k/Q7/6K1/8/8/8/8/8 w - - 0 1", 32766, 3, 8189, kResultWin},
        {"lone king is mated after its move", "7k/Q7/6K1/8/8/8/8/8 b - - 0 1", -32765, 6, -8185, kResultLoss},
        {"queen mates in seven", "4k3/8/8/3Q4/8/8/8/3K4 w - - 0 1", 32760, 1, 8179, kResultWin},
        {"rook mates in two", "7k/8/5K2/8/8/8/8/6R1 w - - 0 1", 32765, 5, 8185, kResultWin},
        {"lone king mated in two", "6k1/8/5K2/8/8/8/8/R7 b - - 0 1", -32764, 6, -8183, kResultLoss},
        {"lone king checkmated already", "R6k/8/6K1/8/8/8/8/8 b - - 0 1", -32766, 4, matedAt(4), kResultLoss},
        {"rook mates in eleven", "4k3/8/8/8/8/8/8/4K2R w - - 0 1", 32756, 1, 8171, kResultWin},
        {"pawn promotes with mate", "k7/2P5/1K6/8/8/8/8/8 w - - 0 1", 32766, 2, 8190, kResultWin},
        {"pawn mates in four", "8/k1P5/8/1K6/8/8/8/8 w - - 0 1", 32763, 1, 8185, kResultWin},
        {"king in front of the pawn holds", "8/8/8/8/8/4k3/4P3/4K3 w - - 0 1", 0, 3, kDraw, kResultTablebaseDraw},
        {"king and bishop cannot mate", "8/8/8/4k3/8/8/8/2B1K3 w - - 0 1", 0, 2, kDraw, kResultTablebaseDraw},
        {"king and knight cannot mate", "8/8/8/4k3/8/8/8/1N2K3 b - - 0 1", 0, 2, kDraw, kResultTablebaseDraw},
        // The tables know nothing of castling, nor of material they do not hold.
        {"castling still possible", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", kTableNoValue, 1, 0, 0},
        {"two rooks: no table", "4k3/8/8/8/8/8/8/R3K2R w - - 0 1", kTableNoValue, 1, 0, 0},
    };
    for (const Case& c : cases) {
        for (const std::string& fen : {std::string(c.fen), testing::colourFlipped(c.fen)}) {
            SCOPED_TRACE(std::string(c.name) + ": " + fen);
            const int value = valueOf(fen);
            EXPECT_EQ(value, c.value);
            if (value == kTableNoValue) continue;
            const TablebaseVerdict verdict = tablebaseVerdict(value, c.ply, kDraw);
            EXPECT_EQ(verdict.score, c.score);
            EXPECT_EQ(verdict.resultKind, c.kind);
        }
    }
}

TEST(TablebaseMaterial, CodeCountsWhiteThenBlackPiecesByType) {
    struct Case {
        const char* fen;
        int code;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 23},
        {"3rk3/8/8/8/8/8/8/3QK3 b - - 0 1", 348},
        {"3rk3/8/8/8/8/8/4P3/R3K3 w - - 0 1", 2038},
        {"4k3/8/8/8/8/8/8/1NN1K3 b - - 0 1", 311},
        {"1n2k3/7p/8/8/8/8/8/2B1K3 w - - 0 1", 2256},
    };
    for (const Case& c : cases) {
        Position& pos = testing::setUpFen(c.fen);
        EXPECT_EQ(materialCode(pos, pos.sideToMove), c.code) << c.fen;
    }
}

// When the node evaluation asks the tables: the root and its children always,
// below them only after captures and promotions at "Tablebase Depth" or deeper.
TEST_F(Tablebases, NodeEvaluationProbesOnlyThroughItsGate) {
    struct Case {
        const char* name;
        const char* fen;
        const char* from;
        const char* to;
        int kind;
        int ply;
        int depth;
        int tablebaseDepth;
        bool probed;
    };
    // Rook takes knight, or the rook steps aside: King and rook against king,
    // Black to move and lost.
    const char* kCapture = "8/8/8/8/1n2R3/8/8/k1K5 w - - 0 1";
    const char* kQuiet = "7k/8/5K2/8/8/8/8/6R1 w - - 0 1";
    const Case cases[] = {
        {"capture at Tablebase Depth", kCapture, "e4", "b4", KindCapture, 3, 4, 4, true},
        {"capture at the deepest setting", kCapture, "e4", "b4", KindCapture, 5, 7, 7, true},
        {"capture one ply short", kCapture, "e4", "b4", KindCapture, 5, 6, 7, false},
        {"quiet move deep enough", kQuiet, "g1", "g2", KindQuiet, 3, 7, 0, false},
        {"after a root move, quiet and shallow", kQuiet, "g1", "g2", KindQuiet, 2, kRootMode, 7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Position& pos = searchRoot(c.fen);
        settings.tablebaseDepth = c.tablebaseDepth;
        startTablebaseSearch();
        make(pos, makeMove(sq(c.from), sq(c.to), c.kind));
        int value = 0;
        ASSERT_TRUE(probePosition(pos, Black, value));
        for (NodeCounter& counter : nodeCounters) counter.tablebaseHits = 0;
        const int score = nodeEvaluation(pos, Black, c.ply, c.depth, -kInfinity, kInfinity);
        EXPECT_EQ(countTablebaseHits(), c.probed ? 1u : 0u);
        if (c.probed) {
            EXPECT_EQ(score, tablebaseVerdict(value, c.ply, 0).score);
            EXPECT_EQ(pos.undoTop->flags & (kNodeFullEvaluation | kNodeResolved | kResultMask),
                      kNodeFullEvaluation | kNodeResolved | kResultLoss);
        }
        unmake(pos);
    }
}

// "Use Tablebases" off, or the tables switched off for the search: not asked.
// Swindle mode plays a table draw on: asked, but the draw does not end the node.
TEST_F(Tablebases, NodeEvaluationLeavesTablesAloneWhenTheSearchSaysSo) {
    struct Case {
        const char* name;
        const char* fen;
        const char* from;
        const char* to;
        bool useTablebases;
        bool tablesInForce;
        bool swindle;
        u32 hits;
        u32 kind;
    };
    const char* kRookTakes = "8/8/8/8/1n2R3/8/8/k1K5 w - - 0 1";
    const char* kBishopTakes = "4k3/8/8/8/8/8/1n6/2B1K3 w - - 0 1";
    const Case cases[] = {
        {"option off", kRookTakes, "e4", "b4", false, true, false, 0, 0},
        {"tables switched off at the root", kRookTakes, "e4", "b4", true, false, false, 0, 0},
        {"table draw", kBishopTakes, "c1", "b2", true, true, false, 1, kResultTablebaseDraw},
        {"table draw while swindling", kBishopTakes, "c1", "b2", true, true, true, 1, kResultDrawnEnding},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Position& pos = searchRoot(c.fen);
        settings.searchFlags = c.useTablebases ? settings.optionFlags : settings.optionFlags & ~kOptionUseTablebases;
        startTablebaseSearch();
        if (!c.tablesInForce) searchState.tablebasePieces = 0;
        searchState.swindleMode = c.swindle;
        make(pos, makeMove(sq(c.from), sq(c.to), KindCapture));
        const int score = nodeEvaluation(pos, Black, 3, 4, -kInfinity, kInfinity);
        EXPECT_EQ(countTablebaseHits(), c.hits);
        if (c.kind) {
            EXPECT_EQ(pos.undoTop->flags & kResultMask, c.kind);
        } else {
            EXPECT_FALSE(pos.undoTop->flags & kNodeResolved);
        }
        // Black, a bishop down, draws: the draw score less the material in pawns.
        if (c.kind == kResultTablebaseDraw) {
            EXPECT_EQ(score, -416 >> 7);
        }
        unmake(pos);
    }
}

TEST_F(Tablebases, PathListsFindTheirTables) {
    testing::TemporaryFolder empty;
    // Five tables in the first scheme, two in the last: the first scheme is read.
    testing::TemporaryFolder mixed;
    for (const fs::directory_entry& file : fs::directory_iterator(kTableRoot + "/gtb1"))
        fs::copy_file(file.path(), fs::path(mixed.path()) / file.path().filename());
    for (const char* name : {"krk.gtb.cp4", "kqk.gtb.cp4"})
        fs::copy_file(kTables + "/" + name, mixed.path() + "/" + name);

    struct Case {
        std::string path;
        int limit;
    };
    const Case cases[] = {
        {"", 0},
        {"/no/such/folder", 0},
        {empty.path(), 0},
        {"/no/such/folder;" + kTables, 3},
        {empty.path() + "," + kTableRoot + "/gtb2", 3},
        {mixed.path(), 3},
    };
    const char* kPawnEnding = "8/k1P5/8/1K6/8/8/8/8 w - - 0 1";
    for (const Case& c : cases) {
        SCOPED_TRACE("path [" + c.path + "]");
        EXPECT_EQ(useTables(c.path), c.limit);
        EXPECT_EQ(searchState.tablebasePieces, c.limit);
        EXPECT_EQ(valueOf(kPawnEnding), c.limit ? 32763 : kTableNoValue);
        EXPECT_EQ(countTablebaseHits(), c.limit ? 1u : 0u);   // counted from the search start

        // The root's own evaluation asks the tables only when there are some.
        Position& pos = searchRoot(kPawnEnding);
        nodeEvaluation(pos, White, 1, kRootMode, -kInfinity, kInfinity);
        EXPECT_EQ(countTablebaseHits(), c.limit ? 2u : 0u);
    }

    // A new cache size keeps the tables of the path.
    ASSERT_EQ(useTables(kTables), 3);
    settings.tablebaseCacheSize = 8 * kMegabyte;
    EXPECT_TRUE(setUpTablebases(false));
    EXPECT_EQ(tablebasePieceLimit(), 3);
    EXPECT_EQ(valueOf(kPawnEnding), 32763);
}

// A material whose probe comes back without a value (here from a file cut
// short after the tables were registered) is not asked again with that side to
// move until the next set-up; the same material with the other side to move,
// and with the colours exchanged, keep their own bits.
TEST_F(Tablebases, MaterialWithoutValueIsClosedForItsSideToMove) {
    testing::TemporaryFolder cut;
    fs::copy_file(kTables + "/krk.gtb.cp4", cut.path() + "/krk.gtb.cp4");
    fs::copy_file(kTables + "/kqk.gtb.cp4", cut.path() + "/kqk.gtb.cp4");
    ASSERT_EQ(useTables(cut.path()), 3);
    fs::resize_file(fs::path(cut.path()) / "kqk.gtb.cp4", 3000);

    struct Case {
        const char* fen;
        int code;
    };
    const Case queenAgainstKing[] = {
        {"7k/8/8/8/8/2K5/8/Q7 b - - 0 1", 34},
        {"7k/8/8/8/8/2K5/8/Q7 w - - 0 1", 24},
        {"q7/8/2k5/8/8/8/8/7K w - - 0 1", 29},
        {"q7/8/2k5/8/8/8/8/7K b - - 0 1", 39},
    };
    for (const Case& closing : queenAgainstKing) {
        EXPECT_EQ(valueOf(closing.fen), kTableNoValue) << closing.fen;
        for (const Case& c : queenAgainstKing) {
            const bool closed = &c <= &closing;
            EXPECT_EQ(materialMayHaveTable(c.code), !closed) << "after " << closing.fen << ": code " << c.code;
        }
    }
    EXPECT_EQ(valueOf("7k/8/5K2/8/8/8/8/6R1 w - - 0 1"), 32765);   // another table
    EXPECT_TRUE(materialMayHaveTable(23));

    // A new set-up opens every material again.
    settings.tablebaseCacheSize = 2 * kMegabyte;
    ASSERT_TRUE(setUpTablebases(false));
    EXPECT_TRUE(materialMayHaveTable(34));
}

// The cache size the tables settle for when 256 MB are asked for with about
// 100 MB of address space to spare; 0 when they cannot be used at all.
int cacheMegabytesWithLittleMemory() {
    long pages = 0;
    if (std::FILE* status = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(status, "%ld", &pages) != 1) pages = 0;
        std::fclose(status);
    }
    const rlim_t room = static_cast<rlim_t>(pages) * 4096 + 100 * static_cast<rlim_t>(kMegabyte);
    const rlimit limit{room, room};
    setrlimit(RLIMIT_AS, &limit);
    settings.tablebaseCacheSize = 256 * kMegabyte;
    const bool usable = setUpTablebases(false);
    return usable && tablebasePieceLimit() == 3 ? settings.tablebaseCacheSize / kMegabyte : 0;
}

// The table cache is halved while the memory cannot be had: 256, 128, 64.
TEST_F(Tablebases, CacheIsHalvedUntilItFits) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers need the address space this test takes away";
#endif
    EXPECT_EXIT(std::exit(cacheMegabytesWithLittleMemory()), ::testing::ExitedWithCode(64), "");
}

// The root trusts the tables unless its best move falls short of their promise.
// Here the one move that keeps the mate in 7 (Ra3-a2) repeats a position for the
// third time: the tables are switched off for the search and the moves scored
// afresh without them, "searchmoves" still in force.
TEST_F(Tablebases, RootSwitchesTablesOffWhenItsBestMoveFallsShort) {
    const char* kRepeated = "8/8/8/8/8/8/R7/1K1k4 b - - 0 1";
    const std::vector<const char*> kHistory = {"d1e1", "a2a3", "e1d1", "a3a2", "d1e1", "a2a3", "e1d1"};
    const char* kRoot = "8/8/8/8/8/R7/8/1K1k4 w - - 0 1";
    struct Case {
        const char* name;
        bool repeated;
        std::vector<const char*> searchMoves;
        int limit;   // piece limit left for the search
    };
    const Case cases[] = {
        {"mate in 7 kept", false, {}, 3},
        {"mating move repeats", true, {}, 0},
        {"mating move repeats, two moves searched", true, {"a3a2", "b1b2"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::prepareSearchTest();
        testing::setUpFen(c.repeated ? kRepeated : kRoot);
        if (c.repeated) testing::playGameMoves(kHistory);
        searchMoves.count = 0;
        for (const char* text : c.searchMoves)
            searchMoves.moves[searchMoves.count++] = readMoveText(text, rootPosition());
        testing::limitDepth(2);
        think(kSearchBenchmark);
        EXPECT_EQ(searchState.tablebasePieces, c.limit);
        if (c.limit) {
            EXPECT_EQ(testing::bestMoveText(), "a3a2");
            EXPECT_EQ(rootState.moves[0].score, 8179);
        } else {
            EXPECT_NE(testing::bestMoveText(), "a3a2");
            EXPECT_LT(rootState.moves[0].score, kMateBound);
        }
        if (!c.searchMoves.empty()) {
            EXPECT_EQ(testing::bestMoveText(), "b1b2");
            for (int i = 2; i < rootState.count; ++i) EXPECT_EQ(rootState.moves[i].score, -kInfinity) << i;
        }
    }
    clearTable(false);
}

}  // namespace
}  // namespace zelmar
