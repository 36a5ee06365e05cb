// The built engine with Debian's 3-piece endgame tables on "NalimovPath": its
// searches report table hits and the mate distances the tables give, with one
// search thread and with two. Skipped without the tables (package gaviotatb).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <string>
#include <vector>

#include "board/make_move.h"
#include "board/move_text.h"
#include "board/movegen.h"
#include "core/settings.h"
#include "endgame/tablebase.h"
#include "endgame/tablebase_access.h"
#include "tests/board/board_fixture.h"
#include "tests/shell/run_engine.h"

namespace zelmar {
namespace {

using testing::InputPiece;

const std::string kProgram = ZELMAR_BUILD_DIR "/zelmar12mp";
const std::string kTables = "/usr/share/gaviotatb/gtb4";

// King and rook against king: White mates in 11. King and rook against king and
// knight: only Rxb4 mates in 4, the rest of the way through the table.
struct TableSearch {
    const char* fen;
    int depth;
    int mate;
};
const TableSearch kSearches[] = {
    {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", 6, 11},
    {"8/8/8/8/1n2R3/8/8/k1K5 w - - 0 1", 9, 4},
};

struct Report {
    std::string lastLine;   // the last line with a score
    std::string bestmove;
};

// `text`, sent once `awaited` has come (or after `limitMs`).
InputPiece after(const std::string& awaited, int limitMs, std::string text) {
    InputPiece piece;
    piece.text = std::move(text);
    piece.awaitOutput = awaited;
    piece.awaitLimitMs = limitMs;
    return piece;
}

// One engine session: the tables, the thread count, then the searches one after
// the other. Returns what each search reported.
std::vector<Report> runSearches(int threads) {
    std::vector<InputPiece> pieces = {after("", 0, "uci\n")};
    // "Tablebase Depth" 0: every capture in the tree is probed, not only the root's.
    std::string setUp = "setoption name NalimovPath value " + kTables + "\nsetoption name Core Threads value " +
                        std::to_string(threads) + "\nsetoption name Tablebase Depth value 0\n";
    for (std::size_t i = 0; i < std::size(kSearches); ++i) {
        const std::string search = setUp + "position fen " + kSearches[i].fen + "\ngo depth " +
                                   std::to_string(kSearches[i].depth) + "\n";
        setUp.clear();
        pieces.push_back(i == 0 ? after("uciok", 15000, search) : after("bestmove", 8000, search));
    }
    pieces.push_back(after("bestmove", 8000, "quit\n"));

    testing::TemporaryFolder appData;
    std::filesystem::create_directory(appData.path() + "/ZELMAR Chess");
    testing::RunOptions options;
    options.environment = {{"APPDATA", appData.path()}};
    const testing::ProgramRun run = testing::runProgram(kProgram, pieces, options);

    std::vector<Report> reports(1);
    for (const std::string& line : testing::splitLines(run.output)) {
        const bool scored = line.rfind("info depth ", 0) == 0 && line.find(" score ") != std::string::npos;
        if (scored) reports.back().lastLine = line;
        if (line.rfind("bestmove ", 0) == 0) {
            reports.back().bestmove = line.substr(9, line.find(' ', 9) - 9);
            reports.emplace_back();
        }
    }
    reports.pop_back();
    return reports;
}

// The table value after `move` is played in `fen`, the tables set up in this
// process for the check and dropped again.
int tableValueAfter(const std::string& fen, const std::string& move) {
    const EngineSettings saved = settings;
    std::snprintf(settings.tablebasePath, sizeof settings.tablebasePath, "%s", kTables.c_str());
    setUpTablebases(true);
    Position& pos = testing::setUpFen(fen);
    int value = kTableNoValue;
    const Move m = readMoveText(move, pos);
    if (m) {
        make(pos, findLegalMove(pos, moveFrom(m), moveTo(m), 0));
        if (!probePosition(pos, pos.sideToMove, value)) value = kTableNoValue;
        unmake(pos);
    }
    settings = saved;
    setUpTablebases(true);
    return value;
}

TEST(TablebaseProtocol, SearchesReportTableHitsAndTheTablesMateWithOneAndTwoThreads) {
    if (!std::filesystem::exists(kTables)) GTEST_SKIP() << "no endgame tables in " << kTables;
    auto oneThread = std::async(std::launch::async, runSearches, 1);
    auto twoThreads = std::async(std::launch::async, runSearches, 2);
    const std::vector<Report> sessions[] = {oneThread.get(), twoThreads.get()};

    const std::regex scoreAndHits(".* score mate (-?\\d+) tbhits (\\d+) pv .*");
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE(std::to_string(s + 1) + " thread(s)");
        ASSERT_EQ(sessions[s].size(), std::size(kSearches));
        for (std::size_t i = 0; i < std::size(kSearches); ++i) {
            const TableSearch& c = kSearches[i];
            const Report& report = sessions[s][i];
            SCOPED_TRACE(c.fen);
            std::smatch match;
            ASSERT_TRUE(std::regex_match(report.lastLine, match, scoreAndHits)) << report.lastLine;
            EXPECT_EQ(std::stoi(match[1]), c.mate);
            EXPECT_GT(std::stoul(match[2]), 0u);
            // The move keeps the mate the tables promise: mated in one move fewer.
            EXPECT_EQ(tableValueAfter(c.fen, report.bestmove), kTableMatedBase + c.mate - 1) << report.bestmove;
        }
    }
}

// Files named like tables that are none (zeros, a table cut short, a folder) are
// left out when the tables are registered, each named in an "info string"; the
// sound table beside them still mates, and searches in the endings of the bad
// files simply go on without a table.
TEST(TablebaseProtocol, DamagedTableFilesAreLeftOutAndTheSoundOnesStillMate) {
    if (!std::filesystem::exists(kTables)) GTEST_SKIP() << "no endgame tables in " << kTables;
    testing::TemporaryFolder tables;
    const std::string mixed = tables.path() + "/mixed", zeroed = tables.path() + "/zeroed";
    std::filesystem::create_directories(mixed + "/knk.gtb.cp4");
    std::filesystem::create_directory(zeroed);
    std::filesystem::copy_file(kTables + "/krk.gtb.cp4", mixed + "/krk.gtb.cp4");
    const std::string zeros(64, '\0');
    std::ofstream(mixed + "/kqk.gtb.cp4", std::ios::binary) << zeros;
    std::ofstream(zeroed + "/krk.gtb.cp4", std::ios::binary) << zeros;
    std::ofstream(mixed + "/kbk.gtb.cp4", std::ios::binary)
        << testing::readWholeFile(kTables + "/kbk.gtb.cp4").value().substr(0, 1000);

    const std::string krk = "position fen 4k3/8/8/8/8/8/8/4K2R w - - 0 1\n";
    const std::vector<InputPiece> pieces = {
        after("", 0, "uci\n"),
        after("uciok", 15000, "setoption name NalimovPath value " + mixed + "\n" + krk + "go depth 6\n"),
        after("bestmove", 8000, "position fen 4k3/8/8/8/8/8/8/4KQ2 w - - 0 1\ngo depth 5\n"),
        after("bestmove", 8000, "position fen 4k3/8/8/8/8/8/8/4KB2 w - - 0 1\ngo depth 5\n"),
        after("bestmove", 8000, "setoption name NalimovPath value " + zeroed + "\n" + krk + "go depth 5\n"),
        after("bestmove", 8000, "quit\n"),
    };
    testing::TemporaryFolder appData;
    std::filesystem::create_directory(appData.path() + "/ZELMAR Chess");
    testing::RunOptions options;
    options.environment = {{"APPDATA", appData.path()}};
    const testing::ProgramRun run = testing::runProgram(kProgram, pieces, options);
    EXPECT_EQ(run.exitStatus, 0) << run.output;

    std::vector<std::string> notes, searchEnds;
    std::string firstMateLine;
    for (const std::string& line : testing::splitLines(run.output)) {
        if (line.rfind("info string ", 0) == 0) notes.push_back(line);
        if (line.rfind("bestmove ", 0) == 0) searchEnds.push_back(line);
        if (searchEnds.empty() && line.find(" score mate ") != std::string::npos) firstMateLine = line;
    }
    std::sort(notes.begin(), notes.end());
    const std::vector<std::string> expected = {
        "info string damaged table " + mixed + "/kbk.gtb.cp4 left out",
        "info string damaged table " + mixed + "/knk.gtb.cp4 left out",
        "info string damaged table " + mixed + "/kqk.gtb.cp4 left out",
        "info string damaged table " + zeroed + "/krk.gtb.cp4 left out",
    };
    EXPECT_EQ(notes, expected);
    EXPECT_EQ(searchEnds.size(), 4u) << run.output;
    EXPECT_NE(firstMateLine.find(" score mate 11 "), std::string::npos) << firstMateLine;
}

}  // namespace
}  // namespace zelmar
