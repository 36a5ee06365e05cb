// Drives the built engine with a fixture book in the folder it starts in.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "tests/book/book_fixture.h"
#include "tests/shell/run_engine.h"

namespace zelmar {
namespace {

using testing::InputPiece;

// Start-up opens the book in the current directory (here the data folder is
// missing, so the engine stays where it was started). A clock search in the
// start position is answered at once with the book move, reported as the result
// of a one-ply search: one line of depth 1 and "cp 1", no move to ponder on. A
// search on a fixed time does not ask the book.
TEST(BookProtocol, BookMoveIsPlayedAtOnceAsAOnePlyResult) {
    testing::TemporaryFolder folder;
    testing::writeFixtureBook(folder.path() + "/Z12MPBook.zbk",
                              std::vector<testing::BookLine>{{"", "e2e4", 7, testing::learningByte(20)}});
    testing::RunOptions options;
    options.workingDirectory = folder.path();
    options.environment = {{"APPDATA", folder.path()}};
    const std::vector<InputPiece> input = {
        {.text = "uci\n", .awaitOutput = ""},
        {.text = "position startpos\ngo wtime 60000 btime 60000\n", .awaitOutput = "uciok", .awaitLimitMs = 15000},
        {.text = "position startpos\ngo movetime 300\n", .awaitOutput = "bestmove", .awaitLimitMs = 8000},
        {.text = "quit\n", .awaitOutput = "bestmove", .awaitLimitMs = 8000},
    };
    const testing::ProgramRun run = testing::runProgram(ZELMAR_BUILD_DIR "/zelmar12mp", input, options);
    ASSERT_EQ(run.exitStatus, 0) << run.output;

    const std::vector<std::string> lines = testing::splitLines(run.output);
    const auto has = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has("option name OwnBook type check default true")) << run.output;
    EXPECT_TRUE(has("option name Book Status type string default Loaded OK")) << run.output;
    EXPECT_TRUE(has("option name Book Positions type combo default 1 var 1")) << run.output;

    // The answer to each "go", up to its "bestmove".
    std::vector<std::vector<std::string>> answers(1);
    for (auto line = std::find(lines.begin(), lines.end(), "uciok") + 1; line < lines.end(); ++line) {
        answers.back().push_back(*line);
        if (line->rfind("bestmove ", 0) == 0) answers.emplace_back();
    }
    answers.pop_back();
    ASSERT_EQ(answers.size(), 2u) << run.output;

    const std::regex variation("info depth 1 seldepth \\d+ time \\d+ nodes \\d+ nps \\d+ score cp 1 pv e2e4 ");
    const std::regex end("info nps \\d+ nodes \\d+ hashfull \\d+ time (\\d+)");
    const std::vector<std::string>& book = answers[0];
    ASSERT_EQ(book.size(), 3u) << run.output;
    EXPECT_TRUE(std::regex_match(book[0], variation)) << book[0];
    std::smatch time;
    ASSERT_TRUE(std::regex_match(book[1], time, end)) << book[1];
    EXPECT_LT(std::stoi(time[1]), 200) << "a book move takes no thinking";
    EXPECT_EQ(book[2], "bestmove e2e4 ");

    const std::vector<std::string>& searched = answers[1];
    ASSERT_GE(searched.size(), 2u) << run.output;
    ASSERT_TRUE(std::regex_match(searched[searched.size() - 2], time, end)) << run.output;
    EXPECT_GE(std::stoi(time[1]), 250) << "the fixed-time search ran its time";
}

}  // namespace
}  // namespace zelmar
