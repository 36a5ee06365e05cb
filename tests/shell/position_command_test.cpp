#include "shell/position_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "board/fen_reader.h"
#include "board/game_moves.h"
#include "board/game_record.h"
#include "board/movegen.h"
#include "board/root.h"
#include "board/tables.h"
#include "endgame/material_class.h"
#include "tests/shell/run_engine.h"
#include "tests/support/chess_text.h"

namespace zelmar {
namespace {

using testing::sq;

// The board, side to move and key of the root position.
struct Board {
    u32 keyLow, keyHigh;
    int side;
    u8 pieceType[64], pieceColour[64];

    static Board ofRoot() {
        const Position& root = rootPosition();
        Board b{root.keyLow, root.keyHigh, root.sideToMove, {}, {}};
        std::memcpy(b.pieceType, root.pieceType, 64);
        std::memcpy(b.pieceColour, root.pieceColour, 64);
        return b;
    }
    // The position a FEN sets up directly.
    static Board ofFen(const char* fen) {
        EXPECT_TRUE(readFen(fen)) << fen;
        return ofRoot();
    }
    bool operator==(const Board& o) const {
        return keyLow == o.keyLow && keyHigh == o.keyHigh && side == o.side &&
               !std::memcmp(pieceType, o.pieceType, 64) && !std::memcmp(pieceColour, o.pieceColour, 64);
    }
};

class PositionCommand : public ::testing::Test {
protected:
    void SetUp() override { initTables(); }
};

constexpr const char* kAfterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
constexpr const char* kAfterE4E5 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2";

TEST_F(PositionCommand, StartposSetsUpANewGameInAnyLetterCase) {
    for (const char* text : {"startpos", "StartPos", "STARTPOS"}) {
        SCOPED_TRACE(text);
        gameRecord.plyCount = 9;
        gameRecord.lastIndex = 9;
        gameRecord.sideToMove = Black;
        gameRecord.moveNumberOffset = 17;
        gameRecord.setUpPosition = true;
        positionCommand(text);
        EXPECT_EQ(gameRecord.plyCount, 1);
        EXPECT_EQ(gameRecord.lastIndex, 1);
        EXPECT_EQ(gameRecord.sideToMove, White);
        EXPECT_EQ(gameRecord.moveNumberOffset, 0);
        EXPECT_FALSE(gameRecord.setUpPosition);
        EXPECT_EQ(rootPosition().sideToMove, White);
        EXPECT_EQ(rootPosition().pieceType[4], King);
        EXPECT_EQ(rootPosition().pieceType[59], Queen);
    }
}

TEST_F(PositionCommand, OtherTextLeavesThePositionAlone) {
    positionCommand("startpos");
    gameRecord.plyCount = 5;
    for (const char* text : {"startposition", "", "moves"}) {
        SCOPED_TRACE(text);
        positionCommand(text);
        EXPECT_EQ(gameRecord.plyCount, 5);
    }
}

// A command that repeats less than two thirds of the previous text begins another
// game, once the game in the record has at least two moves and no "ucinewgame"
// announced the new game already.
TEST_F(PositionCommand, RecognisesACommandThatBeginsAnotherGame) {
    struct Case {
        const char* name;
        const char* previous;
        const char* text;
        int lastIndex;
        bool announced;
        bool another;
    };
    const Case cases[] = {
        {"game goes on", "startpos moves e2e4 e7e5", "startpos moves e2e4 e7e5 g1f3 b8c6", 3, false, false},
        {"same text resent", "startpos moves e2e4 e7e5", "startpos moves e2e4 e7e5", 3, false, false},
        // 15 common characters: 15 * 3 / 2 = 22 < 24
        {"different moves", "startpos moves e2e4 e7e5", "startpos moves d2d4", 3, false, true},
        // 16 common characters of 24: 16 * 3 / 2 = 24, not less
        {"exactly two thirds repeated", "startpos moves e2e4 e7e5", "startpos moves e3e4", 3, false, false},
        {"fewer than two moves in the record", "startpos moves e2e4 e7e5", "startpos moves d2d4", 2, false, false},
        {"ucinewgame came first", "startpos moves e2e4 e7e5", "startpos moves d2d4", 3, true, false},
        {"case counts", "startpos moves e2e4 e7e5", "STARTPOS moves e2e4 e7e5", 3, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        positionCommand(c.previous);
        if (c.announced) noteNewGame();
        gameRecord.lastIndex = c.lastIndex;
        EXPECT_EQ(beginsAnotherGame(c.text), c.another);
    }
}

TEST_F(PositionCommand, PositionClearsTheAnnouncedNewGame) {
    positionCommand("startpos moves e2e4 e7e5");
    noteNewGame();
    positionCommand("startpos moves e2e4 e7e5");
    gameRecord.lastIndex = 3;
    EXPECT_TRUE(beginsAnotherGame("startpos moves d2d4"));
}

// Each case runs `before`, then `text`, and must end in the position of `expected`.
TEST_F(PositionCommand, SetsUpThePositionAndPlaysTheMoves) {
    struct Case {
        const char* name;
        const char* before;
        const char* text;
        const char* expected;
        int plyCount;
    };
    const Case cases[] = {
        {"illegal repetition skipped", "startpos", "startpos moves e2e4 e2e4 e7e5", kAfterE4E5, 3},
        {"unreadable tokens skipped", "startpos", "startpos moves e2e4 e9 E7E5 zz e7e5 e1g1", kAfterE4E5, 3},
        {"any letter case", "startpos", "StartPos MOVES e2e4 e7e5", kAfterE4E5, 3},
        {"short algebraic", "startpos", "startpos moves e4 e5", kAfterE4E5, 3},
        {"fen then moves", "startpos", "fen rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1 moves e7e5",
         kAfterE4E5, 2},
        {"eleven-field fen then moves", "startpos",
         "FEN rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - Moves e7e5", kAfterE4E5, 2},
        {"fen with a comment", "startpos",
         "fen rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR {1.e4} b KQkq - 0 1 moves e7e5", kAfterE4E5, 2},
        {"fen without moves", "startpos moves d2d4", "fen rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
         kAfterE4, 1},
        {"rejected fen: moves go on from the previous position", "startpos moves e2e4",
         "fen rnbq1bnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQ - 0 1 moves e7e5", kAfterE4E5, 3},
        {"no set-up: moves go on from the current position", "startpos moves e2e4", "moves e7e5", kAfterE4E5, 3},
        {"moves glued to another word are no moves", "startpos moves e2e4", "movese7e5 e7e5", kAfterE4, 2},
        {"castling", "startpos", "startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1",
         "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 5 4", 8},
        {"castling by taking the rook", "startpos", "fen r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1 moves e1g1 e1h1",
         "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 1", 2},
        {"promotions", "startpos", "fen 4k3/1P6/8/8/8/8/6p1/4K3 w - - 0 1 moves b7b8n g2g1 e1e2",
         "1N2k3/8/8/8/8/8/4K3/6q1 b - - 1 2", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Board expected = Board::ofFen(c.expected);
        positionCommand(c.before);
        positionCommand(c.text);
        EXPECT_TRUE(Board::ofRoot() == expected);
        EXPECT_EQ(gameRecord.plyCount, c.plyCount);
        EXPECT_EQ(gameRecord.lastIndex, c.plyCount);
        EXPECT_EQ(gameRecord.sideToMove, expected.side);
    }
}

// The interface sends the whole game with every position. The engine's own move,
// recorded with its score, depth and clock and taken back after "bestmove", keeps
// those annotations when the interface plays it; a different move wipes them.
class ReplayedMoves : public PositionCommand {
protected:
    // Plays 1.e4 e5 2.Nf3 with annotations on the black and white second moves,
    // then goes back to the position after 1.e4, as after a search.
    void SetUp() override {
        PositionCommand::SetUp();
        positionCommand("startpos moves e2e4 e7e5 g1f3");
        annotate(gameRecord.entries[3], 37, 12, 4100);
        annotate(gameRecord.entries[4], -15, 9, 5200);
        takeBackGameMove();
        takeBackGameMove();
    }
    static void annotate(GameRecordEntry& entry, i16 score, int depth, u32 clock) {
        entry.score = score;
        entry.flags |= kRecordHasEval;
        entry.textHint = static_cast<u16>((entry.textHint & 0x3FF) | depth << 10);
        entry.clock = clock;
    }
    static void expectAnnotation(const GameRecordEntry& entry, i16 score, int depth, u32 clock) {
        EXPECT_EQ(entry.score, score);
        EXPECT_NE(entry.flags & kRecordHasEval, 0);
        EXPECT_EQ(entry.textHint >> 10, depth);
        EXPECT_EQ(entry.clock, clock);
    }
    static void expectWiped(const GameRecordEntry& entry) {
        EXPECT_EQ(entry.score, 0);
        EXPECT_EQ(entry.flags & kRecordHasEval, 0);
        EXPECT_EQ(entry.textHint >> 10, 0);
        EXPECT_EQ(entry.clock, 0u);
    }
};

TEST_F(ReplayedMoves, KeepTheEnginesAnnotations) {
    positionCommand("startpos moves e2e4 e7e5 g1f3");
    expectAnnotation(gameRecord.entries[3], 37, 12, 4100);
    expectAnnotation(gameRecord.entries[4], -15, 9, 5200);
    EXPECT_EQ(gameRecord.entries[3].textHint & 7, Pawn);
    EXPECT_EQ(gameRecord.entries[4].textHint & 7, Knight);
}

TEST_F(ReplayedMoves, ADifferentMoveWipesTheStoredAnnotations) {
    positionCommand("startpos moves e2e4 c7c5");
    const GameRecordEntry& entry = gameRecord.entries[3];
    expectWiped(entry);
    EXPECT_EQ(entry.move, makeMove(sq("c7"), sq("c5"), KindQuiet));
    EXPECT_EQ(entry.textHint, Pawn);
    EXPECT_EQ(entry.flags, 0);
}

// The check compares origin and destination of the same ply: the stored moves of
// other plies are neither kept for nor wiped by it.
TEST_F(ReplayedMoves, ComparesEachMoveWithTheStoredMoveOfItsPly) {
    positionCommand("startpos moves e2e4 g1f3");   // not a move for Black
    expectWiped(gameRecord.entries[3]);
    expectAnnotation(gameRecord.entries[4], -15, 9, 5200);
    EXPECT_EQ(gameRecord.plyCount, 2);
}

// Once the line has left the recorded game, later moves are not compared.
TEST_F(ReplayedMoves, StopAtTheFirstDifference) {
    positionCommand("startpos moves e2e4 e7e6 d2d4");
    expectWiped(gameRecord.entries[3]);
    expectAnnotation(gameRecord.entries[4], -15, 9, 5200);
    EXPECT_EQ(gameRecord.entries[4].move, makeMove(sq("d2"), sq("d4"), KindQuiet));
}

// A game longer than the record holds: once it nears the end, the plies before
// the last pawn move are dropped and play goes on.
TEST_F(PositionCommand, PlaysAGameLongerThanTheRecord) {
    std::string text = "startpos moves";
    const char* pawnMoves[][2] = {{"a2a3", "a7a6"}, {"b2b3", "b7b6"}, {"c2c3", "c7c6"}, {"d2d3", "d7d6"}, {"h2h3", "h7h6"}};
    for (const auto& pair : pawnMoves) {
        for (int i = 0; i < 24; ++i) text += " g1f3 g8f6 f3g1 f6g8";
        text = text + " " + pair[0] + " " + pair[1];
    }
    const Board expected = Board::ofFen("rnbqkbnr/4ppp1/pppp3p/8/8/PPPP3P/4PPP1/RNBQKBNR w KQkq - 0 246");
    positionCommand(text.c_str());
    EXPECT_TRUE(Board::ofRoot() == expected);
    EXPECT_LT(gameRecord.plyCount, kGameRecordSize);
    EXPECT_EQ(gameRecord.entries[gameRecord.current].move, makeMove(sq("h7"), sq("h6"), KindQuiet));
}

// The generator never promotes to a fourth knight, but the rules allow it: the
// interface's move is played, and the engine then moves for the other side.
TEST_F(PositionCommand, PlaysAPromotionToAFourthKnight) {
    positionCommand("fen n1n5/PPPk4/1n6/8/8/8/4Kppp/5N1N b - - 0 1 moves g2g1n");
    const Position& root = rootPosition();
    EXPECT_EQ(root.sideToMove, White);
    EXPECT_EQ(root.pieceType[sq("g1")], Knight);
    EXPECT_EQ(root.pieceColour[sq("g1")], Black);
    EXPECT_EQ(root.pieceType[sq("g2")], NoPiece);
    EXPECT_EQ(gameRecord.plyCount, 2);
}

// Through the program: position commands of every kind answer nothing but the
// reason a FEN is rejected, and leave the engine responsive.
TEST(PositionProtocol, PositionCommandsAreSilent) {
    const std::string input =
        "uci\n"
        "position startpos moves e2e4 e2e4 zz e7e5\n"
        "Position StartPos MOVES e2e4\n"
        "position fen 8/8/8/8/8/8/8/4K3 w - - 0 1 moves e7e5\n"
        "position fen rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1 moves e7e5 g1f3\n"
        "position moves b8c6\n"
        "isready\n"
        "quit\n";
    // The game the second command ends is saved in the engine's own data folder.
    testing::TemporaryFolder appData;
    std::filesystem::create_directory(appData.path() + "/ZELMAR Chess");
    testing::RunOptions options;
    options.environment = {{"APPDATA", appData.path()}};
    const testing::ProgramRun run = testing::runProgram(ZELMAR_BUILD_DIR "/zelmar12mp", input, options);
    EXPECT_EQ(run.exitStatus, 0);
    const std::vector<std::string> lines = testing::splitLines(run.output);
    ASSERT_GE(lines.size(), 3u) << run.output;
    const std::vector<std::string> answers(std::find(lines.begin(), lines.end(), "uciok"), lines.end());
    EXPECT_EQ(answers, (std::vector<std::string>{"uciok", "info string FEN rejected: a king is missing", "readyok"}))
        << run.output;
}

}  // namespace
}  // namespace zelmar
