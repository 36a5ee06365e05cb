// Position learning across engine runs: a search whose score swings writes the
// learning file when the engine quits, and the next run of the engine loads it
// and already knows the result in its first iterations.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/shell/run_engine.h"

namespace zelmar {
namespace {

using testing::InputPiece;

const std::string kProgram = ZELMAR_BUILD_DIR "/zelmar12mp";

// White mates in four starting with the queen sacrifice Qxg7+; a shallow search
// does not see it and prefers a quiet rook move.
const std::string kSacrificeFen = "r3r1k1/pp1q1pp1/4b1p1/3p2B1/3Q1R2/8/PPP3PP/4R1K1 w - - 0 1";
const std::string kSacrifice = "d4g7";

// Runs one engine session in `folder` (which is also its data folder's parent, so
// the files land in `folder`) and returns the "bestmove" lines.
std::vector<std::string> searchInFolder(const std::string& folder, const std::vector<std::string>& commands) {
    std::vector<InputPiece> pieces(2);
    pieces[0].text = "uci\n";
    pieces[1].text = "setoption name Position Learning value true\n";
    pieces[1].awaitOutput = "uciok";
    pieces[1].awaitLimitMs = 15000;
    for (const std::string& command : commands) {
        InputPiece piece;
        piece.text = command + "\n";
        if (command.rfind("position", 0) == 0 && pieces.back().text.rfind("go", 0) == 0) {
            piece.awaitOutput = "bestmove";
            piece.awaitLimitMs = 20000;
        }
        pieces.push_back(piece);
    }
    InputPiece quit;
    quit.text = "quit\n";
    quit.awaitOutput = "bestmove";
    quit.awaitLimitMs = 20000;
    pieces.push_back(quit);
    testing::RunOptions options;
    options.environment = {{"APPDATA", folder}};   // no "ZELMAR Chess" in it: files stay in the folder
    options.workingDirectory = folder;
    options.timeLimitMs = 60000;
    const testing::ProgramRun run = testing::runProgram(kProgram, pieces, options);
    EXPECT_EQ(run.exitStatus, 0);
    std::vector<std::string> bestMoves;
    for (const std::string& line : testing::splitLines(run.output))
        if (line.rfind("bestmove", 0) == 0) bestMoves.push_back(line);
    return bestMoves;
}

bool playsSacrifice(const std::string& bestMoveLine) { return bestMoveLine.rfind("bestmove " + kSacrifice, 0) == 0; }

TEST(PositionLearningProcess, LearnedSwingWrittenAtQuitSteersTheNextRun) {
    testing::TemporaryFolder learner, control;

    // First run: after the sacrifice the defender's search swings from a small
    // disadvantage to being mated; that result is learned and saved at "quit".
    searchInFolder(learner.path(), {"position fen " + kSacrificeFen + " moves " + kSacrifice, "go depth 10"});
    const auto file = testing::readWholeFile(learner.path() + "/ZELMAR12MP.lrn");
    ASSERT_TRUE(file.has_value()) << "no learning file written at quit";
    ASSERT_GE(file->size(), 4u + 16u);
    EXPECT_EQ((file->size() - 4) % 16, 0u);

    // Second run, a new process: a one-ply search of the position before the
    // sacrifice meets the learned entry and plays the sacrifice at once ...
    const std::vector<std::string> learned = searchInFolder(
        learner.path(), {"position fen " + kSacrificeFen, "go depth 1", "position fen " + kSacrificeFen, "go depth 2"});
    ASSERT_EQ(learned.size(), 2u);
    EXPECT_TRUE(playsSacrifice(learned[0])) << learned[0];
    EXPECT_TRUE(playsSacrifice(learned[1])) << learned[1];

    // ... while the same searches without the file do not find it.
    const std::vector<std::string> unlearned = searchInFolder(
        control.path(), {"position fen " + kSacrificeFen, "go depth 1", "position fen " + kSacrificeFen, "go depth 2"});
    ASSERT_EQ(unlearned.size(), 2u);
    EXPECT_FALSE(playsSacrifice(unlearned[0])) << unlearned[0];
    EXPECT_FALSE(playsSacrifice(unlearned[1])) << unlearned[1];
    EXPECT_FALSE(std::filesystem::exists(control.path() + "/ZELMAR12MP.lrn"));
}

}  // namespace
}  // namespace zelmar
