/*
 * Tests the engine's search reports: score text, the "info" lines for best lines, iteration starts
 * and statistics, the "currmove" lines, and the end-of-search text with "bestmove". The fixture
 * saves the global engine, node-counter, root and report state, sets up a known search, and
 * restores that state in TearDown. Each test calls a report function through `printed`, which
 * captures stdout and replaces the clock reading so the text can be compared exactly. Root moves
 * point into the fixture's own `lines` buffers, so a test can edit a line after SetUp and the
 * reports see the change.
 */
#include "shell/search_reports.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "board/node_counter.h"
#include "board/tables.h"
#include "core/option_flags.h"
#include "core/settings.h"
#include "endgame/material_class.h"
#include "endgame/tablebase.h"
#include "search/transposition_table.h"
#include "shell/engine_state.h"
#include "tests/support/chess_text.h"
#include "tests/support/scoped_settings.h"

namespace zelmar {
namespace {

using testing::sq;

// Builds a move from coordinate text: the first two characters give the origin square and the next
// two the destination. A promotion kind adds its piece letter when printed, as in "b7b8N".
constexpr Move move(std::string_view text, int kind = KindQuiet) {
    return makeMove(sq(text.substr(0, 2)), sq(text.substr(2, 2)), kind);
}


// A search in progress as the reports see it: three root moves with their
// lines, nodes on two threads, no tablebase hits yet.
class SearchReports : public ::testing::Test {
protected:
    // The tables and material classes are set up before any state is saved or changed.
    void SetUp() override {
        initTables();
        initMaterialClasses();
        savedEngine = engineState;
        for (int thread = 0; thread < kMaxThreads; ++thread) savedCounters[thread] = nodeCounters[thread].nodes;
        savedRoot = rootState;
        savedReports = reportState;

        // Sets the report level to its maximum so that timed searches print.
        settings.searchFlags = kReportLevelMask;
        settings.multiPv = 1;
        engineState.searchMode = kSearchTimed;
        shellState.inputMode = kInputPipe;
        engineState.threadsInUse = 2;
        // Only threads below `threadsInUse` count, so the reported total is 5000000000 + 7 =
        // 5000000007, and thread 2's 1000 is left out.
        nodeCounters[0].nodes = 5000000000ull;  // beyond 32 bits
        nodeCounters[1].nodes = 7;
        nodeCounters[2].nodes = 1000;           // a thread not in use
        reportState = {};
        // Zero hits keep "tbhits" out of every expected line until a test sets some.
        for (NodeCounter& counter : nodeCounters) counter.tablebaseHits = 0;
        reportState.linesStarted = true;
        // Printed as "nps 250000".
        reportState.measuredSpeed = 250000;

        rootState.count = 3;
        rootState.iterationDepth = 9;
        // Seldepth is the deepest ply of the threads in use.
        nodeCounters[0].deepestPly = 12;
        // Seldepth 17 is the larger of 12 and 17; thread 2's 30 is ignored.
        nodeCounters[1].deepestPly = 17;
        nodeCounters[2].deepestPly = 30;         // a thread not in use
        rootState.searchState = kStateNewBest;
        rootState.resultFlags = 0;
        rootState.currentIndex = 0;
        // A score of 32 prints as "cp 25", because 32 × 100 / 128 = 25. The check bit on e2e4 does
        // not appear in the text.
        setRootMove(0, {move("e2e4") | kCheckBit, move("e7e5"), move("g1f3")}, 32, 9);
        setRootMove(1, {move("d2d4"), move("d7d5")}, -128, 8);
        // 8189 prints as "mate 2".
        setRootMove(2, {move("b7b8", KindPromoKnight)}, 8189, 9);
    }

    void TearDown() override {
        engineState = savedEngine;
        for (int thread = 0; thread < kMaxThreads; ++thread) nodeCounters[thread].nodes = savedCounters[thread];
        rootState = savedRoot;
        reportState = savedReports;
    }

    // Clears the whole buffer and then writes the line from index 1, so slot 0 stays zero. The
    // first zero move after the line ends it.
    void setRootMove(int index, std::vector<Move> line, int score, int depth) {
        Move* pv = lines[index];
        for (int ply = 0; ply < kRootLineSize; ++ply) pv[ply] = 0;
        for (size_t ply = 0; ply < line.size(); ++ply) pv[ply + 1] = line[ply];
        // Depth and score are narrowed to i16 to fit the RootMove fields.
        rootState.moves[index] = RootMove{pv, 0, static_cast<i16>(depth), static_cast<i16>(score), 0};
    }

    // What `print` writes, with the clock's reading replaced by "T".
    template <typename Print>
    static std::string printed(Print print) {
        ::testing::internal::CaptureStdout();
        print();
        // Elapsed time varies from run to run, so every "time <digits>" becomes "time T".
        return std::regex_replace(::testing::internal::GetCapturedStdout(), std::regex("time [0-9]+"), "time T");
    }

    // Hashfull is read from the table at call time instead of being fixed in the test.
    static std::string statistics() {
        return "nodes 5000000007 nps 250000 hashfull " + std::to_string(hashfull());
    }

    Move lines[3][kRootLineSize];
    testing::ScopedSettings keptSettings;
    EngineState savedEngine;
    // Only the node counts are saved for each thread.
    u64 savedCounters[kMaxThreads];
    RootState savedRoot;
    ReportState savedReports;
};

// Centipawn scores scale by 100/128 and truncate: −300 gives −234, and 7799 gives 6092. From ±7800
// onwards the score prints as a mate distance. Bound state 2 adds "upperbound " and 6 adds
// "lowerbound ", each with a trailing space; states 3, 4 and 5 add nothing.
TEST(SearchReportScore, CentipawnsAndMateDistances) {
    struct Case {
        int score, boundState;
        const char* text;
    } const cases[] = {
        {8191, 3, "mate 1"},          {8190, 3, "mate 1"},
        {8189, 4, "mate 2"},          {7800, 3, "mate 196"},
        {8190, 6, "mate 1"},          // mates carry no bound
        {-8190, 3, "mate -1"},        {-8187, 2, "mate -2"},
        {-7800, 3, "mate -196"},      {7799, 5, "cp 6092"},
        {-128, 3, "cp -100"},         {-1, 4, "cp 0"},
        {-300, 3, "cp -234"},         // towards zero, not towards minus infinity
        {12, 2, "cp 9 upperbound "},  {-64, 6, "cp -50 lowerbound "},
        {0, 3, "cp 0"},
    };
    for (const Case& c : cases) {
        char text[48];
        // formatScore returns the length without the terminating NUL, which the next check
        // confirms is written.
        const int length = formatScore(text, c.score, c.boundState);
        EXPECT_EQ(std::string(text, length), c.text) << c.score << " bound " << c.boundState;
        EXPECT_EQ(text[length], '\0');
    }
}

TEST_F(SearchReports, BestLineShowsBoundNodesOfThreadsInUseAndWholeLine) {
    // A fail-high adds "lowerbound ", which leaves two spaces before "pv". The printed node total
    // is also stored as `lastNodeCount`.
    EXPECT_EQ(printed([] { reportBestLines(kStateFailHigh); }),
              "info depth 9 seldepth 17 time T nodes 5000000007 nps 250000 score cp 25 lowerbound  pv e2e4 e7e5 g1f3 \n");
    EXPECT_EQ(reportState.lastNodeCount, 5000000007ull);

    nodeCounters[0].tablebaseHits = 40;
    nodeCounters[1].tablebaseHits = 1;
    // Copying the mate root move into slot 0 makes it the line that is printed.
    rootState.moves[0] = rootState.moves[2];
    // Tablebase hits are summed over the threads in use (40 + 1 = 41) and appear after the score
    // once they are nonzero.
    EXPECT_EQ(printed([] { reportBestLines(kStateNewBest); }),
              "info depth 9 seldepth 17 time T nodes 5000000007 nps 250000 score mate 2 tbhits 41 pv b7b8N \n");
}

TEST_F(SearchReports, FullLengthLineIsWrittenWhole) {
    // Fills every slot after slot 0, so the buffer holds no zero to end the line; all the moves
    // must still be printed.
    for (int ply = 1; ply < kRootLineSize; ++ply) lines[0][ply] = move(ply % 2 ? "g1f3" : "g8f6");
    const std::string text = printed([] { reportBestLines(kStateNewBest); });
    std::string moves;
    for (int ply = 1; ply < kRootLineSize; ++ply) moves += ply % 2 ? "g1f3 " : "g8f6 ";
    EXPECT_EQ(text, "info depth 9 seldepth 17 time T nodes 5000000007 nps 250000 score cp 25 pv " + moves + "\n");
}

// MultiPV 3 with two root moves: two lines numbered 1 and 2, each an exact
// score at its own stored depth, whatever bound the search reported.
TEST_F(SearchReports, MultiPvPrintsOneLinePerRootMoveAtItsOwnDepth) {
    // Only `rootState.count` lines print, even though `multiPv` allows three. In this mode
    // seldepth equals each move's own depth (9, then 8).
    settings.multiPv = 3;
    rootState.count = 2;
    EXPECT_EQ(printed([] { reportBestLines(kStateFailLow); }),
              "info multipv 1 depth 9 seldepth 9 time T nodes 5000000007 nps 250000 score cp 25 pv e2e4 e7e5 g1f3 \n"
              "info multipv 2 depth 8 seldepth 8 time T nodes 5000000007 nps 250000 score cp -100 pv d2d4 d7d5 \n");

    // In the first iteration the stored depths are not yet meaningful.
    rootState.iterationDepth = 1;
    // With depth 0 stored, both lines show the iteration depth 1 and the thread seldepth 17.
    rootState.moves[1].depth = 0;
    const std::string first = printed([] { reportBestLines(kStateNewBest); });
    EXPECT_NE(first.find("info multipv 1 depth 1 seldepth 17 "), std::string::npos) << first;
    EXPECT_NE(first.find("info multipv 2 depth 1 seldepth 17 "), std::string::npos) << first;
}

// Cases as listed: a timed search prints at level 1 but not at level 0. Pondering prints at level
// 3 on the console but not at level 2 on the pipe. The benchmark and start-up input never print,
// and mode 3 is not a search.
TEST_F(SearchReports, ReportLevelDecidesWhichSearchesPrint) {
    struct Case {
        SearchMode mode;
        u32 level;
        i32 inputMode;
        bool prints;
    } const cases[] = {
        {kSearchTimed, 1, kInputPipe, true},       {kSearchTimed, 0, kInputPipe, false},
        {kSearchPonder, 3, kInputConsole, true},   {kSearchPonder, 2, kInputPipe, false},
        {kSearchBenchmark, 3, kInputPipe, false},  {kSearchTimed, 3, kInputStartup, false},
        {3, 3, kInputPipe, false},  // no search running
    };
    for (const Case& c : cases) {
        engineState.searchMode = c.mode;
        shellState.inputMode = c.inputMode;
        settings.searchFlags = c.level;
        EXPECT_EQ(reportsAllowed(), c.prints) << c.mode << " level " << c.level;
        // reportBestLines prints exactly when reportsAllowed returns true.
        EXPECT_EQ(!printed([] { reportBestLines(kStateNewBest); }).empty(), c.prints) << c.mode << " level " << c.level;
    }
}

// Until `linesStarted` is set, neither best lines nor iteration starts are printed.
TEST_F(SearchReports, NoBestLinesBeforeTheFirstLine) {
    reportState.linesStarted = false;
    EXPECT_EQ(printed([] { reportBestLines(kStateNewBest); }), "");
    EXPECT_EQ(printed([] { reportIterationStart(10); }), "");
}

TEST_F(SearchReports, LinesStartAtOnceOnlyWithSeveralVariations) {
    reportState.newRootMove = true;
    // With a single variation, resetReports clears both `linesStarted` and `newRootMove`.
    resetReports();
    EXPECT_FALSE(reportState.linesStarted);
    EXPECT_FALSE(reportState.newRootMove);

    settings.multiPv = 2;
    resetReports();
    EXPECT_TRUE(reportState.linesStarted);
}

// The first line waits for 500 ms and then comes once, with the bound of the
// moment; later checks only add "currmove" lines.
TEST_F(SearchReports, FirstLineAfterHalfASecond) {
    reportState.linesStarted = false;
    rootState.searchState = kStateFailLow;
    // Exactly 500 ms is not enough; only 501 prints.
    EXPECT_EQ(printed([] { reportWhileSearching(500); }), "");
    EXPECT_FALSE(reportState.linesStarted);

    // A fail-low state gives "upperbound ".
    EXPECT_EQ(printed([] { reportWhileSearching(501); }),
              "info depth 9 seldepth 17 time T nodes 5000000007 nps 250000 score cp 25 upperbound  pv e2e4 e7e5 g1f3 \n");
    EXPECT_TRUE(reportState.linesStarted);
    // `newRootMove` is clear after the fixture reset, so a later check prints nothing.
    EXPECT_EQ(printed([] { reportWhileSearching(800); }), "");

    engineState.searchMode = kSearchBenchmark;
    reportState.linesStarted = false;
    // A benchmark never prints the first line, even when none has been printed yet.
    EXPECT_EQ(printed([] { reportWhileSearching(900); }), "");
}

// Cases as listed: verbose output prints "currmove" by 1500 ms but not at 400 ms. Without verbose
// output, nothing prints until after 2000 ms.
TEST_F(SearchReports, CurrentMoveOncePerRootMove) {
    struct Case {
        u32 elapsed;
        bool verbose;
        bool prints;
    } const cases[] = {
        {400, true, false}, {1500, false, false}, {1500, true, true}, {2000, false, false}, {2001, false, true},
    };
    rootState.currentIndex = 2;
    for (const Case& c : cases) {
        settings.searchFlags = kReportLevelMask | (c.verbose ? kOptionVerboseUci : 0);
        reportState.newRootMove = true;
        const std::string text = printed([&] { reportWhileSearching(c.elapsed); });
        // The move number is `currentIndex` + 1 = 3.
        EXPECT_EQ(text, c.prints ? "info currmovenumber 3 currmove b7b8N \n" : "") << c.elapsed << " " << c.verbose;
        // Printing clears `newRootMove`; when nothing prints, the flag stays set for a later
        // check.
        EXPECT_EQ(reportState.newRootMove, !c.prints) << c.elapsed;
        // A repeated check for the same root move prints nothing.
        EXPECT_EQ(printed([&] { reportWhileSearching(c.elapsed); }), "") << c.elapsed;
    }
}

TEST_F(SearchReports, IterationStartAndStatistics) {
    EXPECT_EQ(printed([] { reportIterationStart(10); }), "info depth 10 seldepth 17\n");
    // Statistics give the node total, speed and hashfull, but no time.
    EXPECT_EQ(printed(reportStatistics), "info " + statistics() + "\n");
}

// A search that printed nothing yet owes one exact line for its best move; a
// book move reads as depth 1, cp 1.
TEST_F(SearchReports, FirstLineAtTheEndWhenNoneWasPrinted) {
    reportState.linesStarted = false;
    rootState.searchState = kStateFailHigh;
    rootState.iterationDepth = 1;
    nodeCounters[0].deepestPly = 0;
    nodeCounters[1].deepestPly = 0;
    // Depth 0 with score 2 reads as depth 1, cp 1; no "lowerbound " is added despite the fail-high
    // state.
    setRootMove(0, {move("e2e4")}, 2, 0);
    EXPECT_EQ(printed(reportFirstLineIfNone),
              "info depth 1 seldepth 0 time T nodes 5000000007 nps 250000 score cp 1 pv e2e4 \n");
    // The first call sets `linesStarted`, so a second call prints nothing.
    EXPECT_EQ(printed(reportFirstLineIfNone), "");

    reportState.linesStarted = false;
    rootState.resultFlags = kRootGameOver | kKindCheckmate;
    // A finished game with checkmate has no line to report.
    EXPECT_EQ(printed(reportFirstLineIfNone), "");
}

TEST_F(SearchReports, EndOfSearchTextWithAndWithoutPonderMove) {
    char text[kReportTextSize];
    // Prints nps before nodes, then the time passed in. The check bit leaves two spaces before
    // "ponder", and the queen promotion prints as "e7e8Q".
    int length = formatEndOfSearch(text, 1234, move("e2e4") | kCheckBit, move("e7e8", KindPromoQueen));
    const std::string head = "info nps 250000 nodes 5000000007 hashfull " + std::to_string(hashfull()) + " time 1234\n";
    EXPECT_EQ(std::string(text, length), head + "bestmove e2e4  ponder e7e8Q \n");

    // A zero ponder move leaves out "ponder"; castling prints as a plain king move.
    length = formatEndOfSearch(text, 1234, move("e1g1", KindCastle), 0);
    EXPECT_EQ(std::string(text, length), head + "bestmove e1g1 \n");
}

TEST_F(SearchReports, EndOfSearchOffersTheBestLinesSecondMove) {
    const std::regex shape("info nps 250000 nodes 5000000007 hashfull [0-9]+ time T\nbestmove ");
    EXPECT_TRUE(std::regex_search(printed(reportEndOfSearch), shape));
    // The ponder move is the best line's second move, found at index 2 of the buffer.
    EXPECT_NE(printed(reportEndOfSearch).find("\nbestmove e2e4  ponder e7e5 \n"), std::string::npos);

    // Zeroing that slot ends the line after e2e4, so no ponder move is offered.
    lines[0][2] = 0;
    EXPECT_NE(printed(reportEndOfSearch).find("\nbestmove e2e4 \n"), std::string::npos);

    // Pondering prints it too; the benchmark and start-up do not.
    engineState.searchMode = kSearchPonder;
    // Report level 0 does not stop the end-of-search text while pondering.
    settings.searchFlags = 0;
    EXPECT_FALSE(printed(reportEndOfSearch).empty());
    engineState.searchMode = kSearchBenchmark;
    EXPECT_EQ(printed(reportEndOfSearch), "");
    engineState.searchMode = kSearchTimed;
    shellState.inputMode = kInputStartup;
    EXPECT_EQ(printed(reportEndOfSearch), "");
}

}  // namespace
}  // namespace zelmar
