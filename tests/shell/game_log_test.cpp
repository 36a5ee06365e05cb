#include "shell/game_log.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board/game_moves.h"
#include "board/game_record.h"
#include "board/make_move.h"
#include "board/move_text.h"
#include "board/movegen.h"
#include "board/root.h"
#include "board/tables.h"
#include "core/option_flags.h"
#include "core/settings.h"
#include "endgame/material_class.h"
#include "search/new_game.h"
#include "search/search_events.h"
#include "search/transposition_table.h"
#include "shell/dispatcher.h"
#include "shell/engine_state.h"
#include "shell/position_command.h"
#include "shell/protocol_events.h"
#include "tests/shell/run_engine.h"

namespace zelmar {
namespace {

constexpr u16 kBook = kRecordHasEval | kRecordBookMove;
constexpr u16 kMates = kRecordHasEval | 0x0500;

// The engine's data folder is a fresh temporary directory, so the game file and
// "debug.txt" land there; the options are the defaults as after start-up, and
// the game record is empty.
class GameLog : public ::testing::Test {
protected:
    void SetUp() override {
        initTables();
        initMaterialClasses();
        savedSettings = settings;
        savedEngine = engineState;
        resetSettingsToDefaults();
        settings.searchFlags = settings.optionFlags;
        settings.hashSizeKb = 16384;
        settings.eloValue = 2285;
        settings.eloMaximum = 2900;
        engineState = EngineState{};
        shellState.protocolState = kProtocolUci;
        shellState.dataFolder = "/home/player/.local/share/ZELMAR Chess";
        shellState.engineFolder = "/opt/zelmar";
        shellState.engineFileName = "zelmar12mp";
        savedDirectory = std::filesystem::current_path();
        std::filesystem::current_path(folder.path());
        std::memset(static_cast<void*>(gameRecord.entries), 0, sizeof gameRecord.entries);
        setUpNewGame();
    }
    void TearDown() override {
        std::filesystem::current_path(savedDirectory);
        settings = savedSettings;
        engineState = savedEngine;
        setUpNewGame();
    }

    std::string gameFile() const { return testing::readWholeFile(folder.path() + "/Z12MP.pgn").value_or(""); }

    // The engine's evaluation and search depth for the move in entry `index`.
    static void evaluate(int index, int score, int depth, u16 flags = kRecordHasEval) {
        GameRecordEntry& entry = gameRecord.entries[index];
        entry.score = static_cast<i16>(score);
        entry.textHint = static_cast<u16>((entry.textHint & 0x3FF) | depth << 10);
        entry.flags |= flags;
    }

    testing::TemporaryFolder folder;

private:
    EngineSettings savedSettings{};
    EngineState savedEngine{};
    std::filesystem::path savedDirectory;
};

int countOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Everything after the settings comment: the movetext and the result.
std::string movetextOf(const std::string& game) {
    const std::size_t end = game.find("swdl=on}\n");
    return end == std::string::npos ? "" : game.substr(end + 9);
}

std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm date{};
    localtime_r(&now, &date);
    char text[16];
    std::strftime(text, sizeof text, "%Y.%m.%d", &date);
    return text;
}

// A game the engine won as White: every tag, the settings it played with, one
// book move, time comments in seconds, minutes and hours, evaluations in pawns
// and as a mate, the mating move marked "#", and a line break once a line of
// movetext passes 60 characters.
TEST_F(GameLog, WritesTheWholeGameInItsLayout) {
    positionCommand("startpos moves e2e4 e7e5 d1h5 b8c6 f1c4 g8f6 h5f7");
    evaluate(2, 2, 1, kBook);
    evaluate(4, -50, 7);
    evaluate(6, 320, 9);
    evaluate(8, 8191, 1, kMates);
    const u32 clocks[] = {0, 0, 0, 5000, 75000, 5000, 3800000, 64999, 3800000};
    for (int i = 2; i <= 8; ++i) gameRecord.entries[i].clock = clocks[i];

    endGame();
    std::string game = gameFile();
    const std::regex round("\\[Round \"\\d+\"\\]");
    ASSERT_TRUE(std::regex_search(game, round)) << game;
    game = std::regex_replace(game, round, "[Round \"R\"]");
    EXPECT_EQ(game,
              "[Event \"Z12MP.pgn\"]\n"
              "[Site \"\"]\n"
              "[Date \"" + today() + "\"]\n"
              "[Round \"R\"]\n"
              "[White \"ZELMAR 12 MP\"]\n"
              "[Black \"Player\"]\n"
              "[Result \"1-0\"]\n"
              "{CT=1 Hash=16Mb, Retain=on, PosLrn=on Tbs=0/1Mb/d=4 draw=0 mpv=1\n"
              "Paths tbs=<>\n"
              "data=</home/player/.local/share/ZELMAR Chess>\n"
              "eng=</opt/zelmar> name=<zelmar12mp>\n"
              "Z12MPBook.zbk Book=off/Tournament Pos=0 BkLrn=on 100 Elo=off/2285/2900\n"
              "L=off Sel=7 Fut=on Os=on fp=10 td=5 smart=on comb=off Active HM=on swdl=on}\n"
              "1.e4 {0 0.01/1} e5 {5} 2.Qh5 {1:15 -0.39/7} Nc6 {0} 3.Bc4 {1:02:05 2.50/9} \n"
              "Nf6 {59} 4.Qxf7# {0 +M1/1} \n"
              "1-0\n\n");
}

// The settings comment shows the options of the last search, not the ones set since.
TEST_F(GameLog, SettingsCommentFollowsTheLastSearchAndTheNumericOptions) {
    positionCommand("startpos moves e2e4 e7e5");
    // Retain Hash off; Selectivity 3, "Solid" play, the "Wild" book; GUI Time Lag, OwnBook and Combinations on.
    const u32 changed = kOptionRetainHash | 7u << kSelectivityShift | kOptionPlayingStyleMask | kOptionBookStyleMask;
    settings.searchFlags = (settings.optionFlags & ~changed) | 3u << kSelectivityShift | 2u << 8 | 1u << 5 |
                           kOptionGuiTimeLag | kOptionOwnBook | kOptionCombinations;
    settings.optionFlags = 0;
    engineState.threadsInUse = 4;
    settings.hashSizeKb = 131072;
    settings.tablebaseCacheSize = 32 * 1024 * 1024;
    settings.tablebaseDepth = 2;
    settings.drawValue = -64;
    settings.multiPv = 3;
    settings.forwardPruning = 48;
    settings.threatDepth = -2;
    std::strcpy(settings.tablebasePath, "/tb/a;/tb/b");
    std::strcpy(settings.bookFileName, "other.zbk");

    endGame();
    const std::string game = gameFile();
    EXPECT_NE(game.find("{CT=4 Hash=128Mb, Retain=off, PosLrn=on Tbs=0/32Mb/d=2 draw=64 mpv=3\n"
                        "Paths tbs=</tb/a;/tb/b>\n"),
              std::string::npos)
        << game;
    EXPECT_NE(game.find("other.zbk Book=on/Wild Pos=0 BkLrn=on 100 Elo=off/2285/2900\n"
                        "L=on Sel=3 Fut=on Os=on fp=3 td=2 smart=on comb=on Solid HM=on swdl=on}\n"),
              std::string::npos)
        << game;
}

// The outcome comes from the engine's evaluation of the last move played or, when
// that has none, of the move before it, turned to White's side: more than 256
// wins, less than 96 either way draws, anything between stays open.
TEST(GameOutcome, JudgesTheGameFromTheEngineLastEvaluation) {
    struct Case {
        const char* name;
        int back;    // evaluated move: 0 the last one played (White's), 1 the one before (Black's), -1 none
        int score;   // from the mover's side
        int colour;
        GameResult result;
    };
    const Case cases[] = {
        {"two and a half pawns up", 0, 320, White, kResultWhiteWins},
        {"one pawn up", 0, 128, White, kResultUnknown},
        {"half a pawn up", 0, 64, White, kResultDraw},
        {"two pawns exactly", 0, 256, White, kResultUnknown},
        {"just over two pawns", 0, 257, White, kResultWhiteWins},
        {"just under the draw margin", 0, -95, White, kResultDraw},
        {"at the draw margin", 0, -96, White, kResultUnknown},
        {"Black well ahead", 1, 320, Black, kResultBlackWins},
        {"Black well behind", 1, -320, Black, kResultWhiteWins},
        {"Black being mated", 1, -8190, Black, kResultWhiteWins},
        {"no evaluation", -1, 0, kNoEngineColour, kResultUnknown},
    };
    initTables();
    initMaterialClasses();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(static_cast<void*>(gameRecord.entries), 0, sizeof gameRecord.entries);
        positionCommand("startpos moves e2e4 e7e5 g1f3");
        if (c.back >= 0) {
            GameRecordEntry& entry = gameRecord.entries[gameRecord.current - c.back];
            entry.score = static_cast<i16>(c.score);
            entry.flags |= kRecordHasEval;
        }
        const GameOutcome outcome = guessOutcome();
        EXPECT_EQ(outcome.engineColour, c.colour);
        EXPECT_EQ(outcome.result, c.result);
    }
    // With both moves evaluated the last one decides.
    gameRecord.entries[gameRecord.current - 1].flags |= kRecordHasEval;
    gameRecord.entries[gameRecord.current - 1].score = 500;
    gameRecord.entries[gameRecord.current].flags |= kRecordHasEval;
    gameRecord.entries[gameRecord.current].score = 10;
    EXPECT_EQ(guessOutcome().engineColour, White);
    EXPECT_EQ(guessOutcome().result, kResultDraw);
    setUpNewGame();
}

// Checkmate or stalemate in the last position of the record, reached by the
// engine's own last move even when that has been taken back after "bestmove",
// gives the result of the rules, whatever the evaluations said.
TEST(GameOutcome, MateOrStalemateOnTheBoardDecides) {
    struct Case {
        const char* name;
        const char* position;
        bool takenBack;   // the last move is the engine's, taken back after its search
        int score;        // the engine's evaluation of the last move, from its side
        GameResult result;
    };
    const Case cases[] = {
        {"Black mates", "startpos moves f2f3 e7e5 g2g4 d8h4", false, 0, kResultBlackWins},
        {"Black's mating move taken back", "startpos moves f2f3 e7e5 g2g4 d8h4", true, 30, kResultBlackWins},
        {"White mates", "fen 7k/8/6K1/8/8/8/8/R7 w - - 0 1 moves a1a8", true, -500, kResultWhiteWins},
        {"stalemate", "fen 7k/8/6K1/8/8/8/8/5Q2 w - - 0 1 moves f1f7", false, 900, kResultDraw},
        {"stalemate by the engine's move", "fen 7k/8/6K1/8/8/8/8/5Q2 w - - 0 1 moves f1f7", true, 900, kResultDraw},
        {"no end on the board", "fen 7k/8/6K1/8/8/8/8/5Q2 w - - 0 1 moves f1f6", true, 900, kResultUnknown},
    };
    initTables();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(static_cast<void*>(gameRecord.entries), 0, sizeof gameRecord.entries);
        positionCommand(c.position);
        GameRecordEntry& last = gameRecord.entries[gameRecord.current];
        last.score = static_cast<i16>(c.score);
        last.flags |= kRecordHasEval;
        if (c.takenBack) takeBackGameMove();
        EXPECT_EQ(guessOutcome().result, c.result);
    }
    setUpNewGame();
}

// The engine's name goes to the colour it played (Black when it has none), with
// its Elo beside it while its strength is limited.
TEST_F(GameLog, NamesThePlayersByTheEngineColour) {
    struct Case {
        const char* name;
        int evaluatedEntry;  // 0: none
        u32 speedLimit;
        const char* players;
    };
    const Case cases[] = {
        {"engine White", 2, 0, "[White \"ZELMAR 12 MP\"]\n[Black \"Player\"]\n[Result \"1/2-1/2\"]\n"},
        {"engine Black", 3, 0, "[White \"Player\"]\n[Black \"ZELMAR 12 MP\"]\n[Result \"1/2-1/2\"]\n"},
        {"no evaluation", 0, 0, "[White \"Player\"]\n[Black \"ZELMAR 12 MP\"]\n[Result \"*\"]\n"},
        {"engine White, limited", 2, 4000,
         "[White \"ZELMAR 12 MP\"]\n[Black \"Player\"]\n[WhiteElo \"2285\"]\n[Result \"1/2-1/2\"]\n"},
        {"engine Black, limited", 3, 4000,
         "[White \"Player\"]\n[Black \"ZELMAR 12 MP\"]\n[BlackElo \"2285\"]\n[Result \"1/2-1/2\"]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(folder.path() + "/Z12MP.pgn");
        setUpNewGame();
        positionCommand("startpos moves e2e4 e7e5");
        if (c.evaluatedEntry) evaluate(c.evaluatedEntry, 10, 5);
        settings.speedLimit = c.speedLimit;
        endGame();
        EXPECT_NE(gameFile().find(c.players), std::string::npos) << gameFile();
    }
}

// The engine's evaluation from White's side in pawns, truncated towards zero, or
// a mate in moves, then the depth.
TEST_F(GameLog, WritesEvaluationsFromWhiteSide) {
    struct Case {
        int mover;
        int score;
        int depth;
        const char* comment;
    };
    const Case cases[] = {
        {White, 2, 1, "{0 0.01/1}"},        {White, 128, 12, "{0 1.00/12}"},     {Black, -320, 9, "{0 2.50/9}"},
        {Black, 50, 7, "{0 -0.39/7}"},      {White, -1, 3, "{0 0.00/3}"},        {White, -2, 3, "{0 -0.01/3}"},
        {White, -7799, 4, "{0 -60.92/4}"},  {White, 7800, 20, "{0 MATE N/20}"},  {Black, -7800, 20, "{0 MATE N/20}"},
        {White, 8191, 1, "{0 +M1/1}"},      {Black, -8188, 6, "{0 +M2/6}"},      {Black, 8190, 5, "{0 -M1/5}"},
        {White, -8189, 4, "{0 -M1/4}"},     {White, 7801, 63, "{0 +M196/63}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comment);
        std::filesystem::remove(folder.path() + "/Z12MP.pgn");
        setUpNewGame();
        positionCommand("startpos moves e2e4 e7e5");
        const int index = c.mover == White ? 2 : 3;
        evaluate(index, c.score, c.depth);
        endGame();
        const std::string expected = c.mover == White ? std::string("1.e4 ") + c.comment + " e5 {0} \n"
                                                      : std::string("1.e4 {0} e5 ") + c.comment + " \n";
        EXPECT_EQ(movetextOf(gameFile()).substr(0, expected.size()), expected);
    }
}

// A move's time is its mover's clock minus the clock two plies earlier, in whole
// seconds, minutes and seconds, or hours, minutes and seconds.
TEST_F(GameLog, WritesEachMoveTime) {
    struct Case {
        u32 before, after;
        const char* comment;
    };
    const Case cases[] = {
        {0, 999, "{0}"},          {1000, 60999, "{59}"},        {0, 60000, "{1:00}"},
        {20000, 95000, "{1:15}"}, {0, 3599999, "{59:59}"},      {5000, 3605000, "{1:00:00}"},
        {0, 3725000, "{1:02:05}"}, {0, 36000000, "{10:00:00}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comment);
        std::filesystem::remove(folder.path() + "/Z12MP.pgn");
        setUpNewGame();
        positionCommand("startpos moves e2e4 e7e5 g1f3");
        gameRecord.entries[2].clock = c.before;
        gameRecord.entries[4].clock = c.after;
        endGame();
        const std::string expected = std::string("2.Nf3 ") + c.comment + " \n";
        EXPECT_NE(movetextOf(gameFile()).find(expected), std::string::npos) << gameFile();
    }
}

// A game set up from a FEN carries the set-up tags with the FEN text as given and
// numbers its moves from the FEN's move number, with "20..." before Black's first.
TEST_F(GameLog, SetUpGameNamesItsStartAndMoveNumbers) {
    const std::string fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 2 20";
    positionCommand(("fen " + fen + "  moves g8f6 f1c4 f8c5").c_str());
    endGame();
    const std::string game = gameFile();
    EXPECT_NE(game.find("[Result \"*\"]\n[SetUp \"1\"]\n[FEN \"" + fen + "\"]\n{CT="), std::string::npos) << game;
    EXPECT_EQ(movetextOf(game), "20...Nf6 {0} 21.Bc4 {0} Bc5 {0} \n*\n\n");

    std::filesystem::remove(folder.path() + "/Z12MP.pgn");
    positionCommand("fen 4k3/8/8/8/8/8/8/4K2R w K - 0 20 moves e1g1 e8d7");
    endGame();
    EXPECT_NE(gameFile().find("[FEN \"4k3/8/8/8/8/8/8/4K2R w K - 0 20\"]\n"), std::string::npos) << gameFile();
    EXPECT_EQ(movetextOf(gameFile()), "20.O-O {0} Kd7 {0} \n*\n\n");

    // A game from the start position after it names no FEN.
    std::filesystem::remove(folder.path() + "/Z12MP.pgn");
    positionCommand("startpos moves e2e4 e7e5");
    endGame();
    EXPECT_EQ(gameFile().find("[SetUp"), std::string::npos) << gameFile();
}

// A game is saved once: ended again with nothing set up or played since (for
// example "ucinewgame" followed by "quit") it is not written again, and the
// next game written is the next round.
TEST_F(GameLog, SavesAGameOnlyOnce) {
    positionCommand("startpos moves e2e4 e7e5 g1f3");
    evaluate(2, 2, 1, kBook);
    evaluate(4, 400, 11);
    endGame();
    endGame();
    const std::string once = gameFile();
    EXPECT_EQ(countOf(once, "[Event "), 1) << once;
    EXPECT_EQ(movetextOf(once), "1.e4 {0 0.01/1} e5 {0} 2.Nf3 {0 3.12/11} \n1-0\n\n");

    positionCommand("startpos moves d2d4 d7d5");
    endGame();
    const std::string file = gameFile();
    ASSERT_EQ(file.rfind(once, 0), 0u);
    const std::string next = file.substr(once.size());
    EXPECT_EQ(movetextOf(next), "1.d4 {0} d5 {0} \n*\n\n");
    std::smatch first, second;
    const std::regex round("\\[Round \"(\\d+)\"\\]");
    ASSERT_TRUE(std::regex_search(once, first, round));
    ASSERT_TRUE(std::regex_search(next, second, round));
    EXPECT_EQ(std::stoi(second[1]), std::stoi(first[1]) + 1);
}

// Nothing is written for a game of fewer than two moves, nor with "AutoSave PGN"
// off. A game of two moves or more counts as a round whether it is written or
// not; a shorter one does not count.
TEST_F(GameLog, SavesOnlyGamesOfTwoMovesWithAutoSaveOn) {
    struct Case {
        const char* moves;
        bool autoSave;
        bool written;
    };
    const Case cases[] = {
        {"startpos", true, false},
        {"startpos moves e2e4", true, false},
        {"startpos moves e2e4 e7e5", false, false},
        {"startpos moves e2e4 e7e5", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.moves) + (c.autoSave ? ", saving" : ", not saving"));
        std::filesystem::remove(folder.path() + "/Z12MP.pgn");
        positionCommand(c.moves);
        settings.fileFlags = c.autoSave ? kFileAutoSavePgn : 0;
        endGame();
        EXPECT_EQ(!gameFile().empty(), c.written) << gameFile();
    }

    // The round of the last game in the file.
    auto lastRound = [this] {
        const std::string file = gameFile();
        std::smatch match;
        const std::string last = file.substr(file.rfind("[Event"));
        return std::regex_search(last, match, std::regex("\\[Round \"(\\d+)\"\\]")) ? std::stoi(match[1]) : -1;
    };
    const int before = lastRound();
    settings.fileFlags = 0;
    positionCommand("startpos moves d2d4 d7d5");
    endGame();
    settings.fileFlags = kFileAutoSavePgn;
    positionCommand("startpos moves e2e4");
    endGame();
    positionCommand("startpos moves e2e4 e7e5");
    endGame();
    EXPECT_EQ(lastRound(), before + 2);
}

// A game is judged once: after its end, saved or not, the same game ended again
// (for example "ucinewgame" followed by "quit") has no evaluation left to learn from.
TEST_F(GameLog, AnEndedGameIsNotJudgedAgain) {
    for (const bool autoSave : {true, false}) {
        SCOPED_TRACE(autoSave ? "saving" : "not saving");
        positionCommand("startpos moves e2e4 e7e5 g1f3");
        evaluate(4, 400, 11);
        settings.fileFlags = autoSave ? kFileAutoSavePgn : 0;
        ASSERT_EQ(guessOutcome().engineColour, White);
        endGame();
        EXPECT_EQ(guessOutcome().engineColour, kNoEngineColour);
        EXPECT_EQ(guessOutcome().result, kResultUnknown);
    }
}

// "quit", "ucinewgame" and a "position" that begins another game each end the
// game; a "position" that goes on with it and a second "quit" do not.
TEST_F(GameLog, CommandsThatEndTheGame) {
    struct Case {
        const char* name;
        std::vector<const char*> commands;
        int games;
    };
    const Case cases[] = {
        {"game goes on, then quit",
         {"position startpos moves e2e4 e7e5", "position startpos moves e2e4 e7e5 g1f3 b8c6", "quit", "quit"},
         1},
        {"another game begins",
         {"position startpos moves e2e4 e7e5", "position startpos moves d2d4", "position startpos moves d2d4 d7d5"},
         1},
        {"ucinewgame between games, then quit",
         {"position startpos moves e2e4 e7e5", "ucinewgame", "position startpos moves d2d4 d7d5", "quit"},
         2},
        {"ucinewgame after one move", {"position startpos moves e2e4", "ucinewgame"}, 0},
        {"ucinewgame, then quit", {"position startpos moves e2e4 e7e5", "ucinewgame", "quit"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(folder.path() + "/Z12MP.pgn");
        setUpNewGame();
        shellState.quitFlag = 0;
        ::testing::internal::CaptureStdout();
        for (const char* command : c.commands) dispatchCommand(command);
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(countOf(gameFile(), "[Event "), c.games) << gameFile();
    }
    // The game that "another game begins" saved is the one before the new position.
    std::filesystem::remove(folder.path() + "/Z12MP.pgn");
    dispatchCommand("position startpos moves e2e4 e7e5 g1f3");
    dispatchCommand("position startpos moves d2d4");
    EXPECT_EQ(movetextOf(gameFile()), "1.e4 {0} e5 {0} 2.Nf3 {0} \n*\n\n");
    shellState.quitFlag = 0;
}

// Ends the game in a process whose files cannot grow past `bytes`, as on a
// disk that is full, then exits.
[[noreturn]] void endGameWithFilesUpTo(rlim_t bytes) {
    const rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_IGN);
    dup2(2, 1);   // what the engine tells the interface, where the death test reads
    endGame();
    std::fflush(stdout);
    std::exit(0);
}

// A disk that takes only part of a game (here a file size limit, with the
// signal it raises ignored) leaves the game file as it was, says so, and the
// next game that fits is appended whole.
TEST_F(GameLog, AFullDiskLeavesTheFileWithWholeGamesOnly) {
    const std::string path = folder.path() + "/Z12MP.pgn";
    const std::string old = "[Event \"Z12MP.pgn\"]\n\n1.e4 {0} \n*\n\n";
    std::ofstream(path, std::ios::binary) << old;
    positionCommand("startpos moves e2e4 e7e5 g1f3");
    EXPECT_EXIT(endGameWithFilesUpTo(old.size() + 100), ::testing::ExitedWithCode(0),
                "Z12MP.pgn could not be written whole");
    EXPECT_EQ(gameFile(), old);

    endGame();
    const std::string file = gameFile();
    ASSERT_EQ(file.rfind(old, 0), 0u);
    EXPECT_EQ(countOf(file, "[Event "), 2);
    EXPECT_EQ(movetextOf(file.substr(old.size())), "1.e4 {0} e5 {0} 2.Nf3 {0} \n*\n\n");
}

// A random legal game of `plies` plies from the start position, played on the
// game record from a fixed seed: quiet moves that can be taken back, and a pawn
// move or a capture once `quietRun` plies have passed without one. No move
// promotes, mates or stalemates, so the game can go on.
void playRandomGame(int plies, int quietRun) {
    setUpNewGame();
    Position& root = rootPosition();
    u32 seed = 12345;
    int sinceIrreversible = 0;
    for (int ply = 0; ply < plies; ++ply) {
        std::vector<Move> quiet, irreversible;
        const int at = static_cast<int>(root.undoTop - root.undo);
        const int count = generateAll(root, root.sideToMove, at, kModeFullWidth);
        const std::vector<ScoredMove> list(root.listStart[at], root.listStart[at] + count);
        for (const ScoredMove& scored : list) {
            const Move move = scored.move;
            if (isPromotion(move)) continue;
            const bool resets = root.pieceType[moveFrom(move)] == Pawn || root.pieceType[moveTo(move)] != NoPiece;
            make(root, move);
            const bool playable = !leftKingAttacked(root) && !noLegalMove(root);
            unmake(root);
            if (playable) (resets ? irreversible : quiet).push_back(move);
        }
        const bool reset = !irreversible.empty() && (quiet.empty() || sinceIrreversible >= quietRun);
        const std::vector<Move>& choice = reset ? irreversible : quiet;
        ASSERT_FALSE(choice.empty()) << "no move at ply " << ply;
        seed = seed * 1664525u + 1013904223u;
        ASSERT_TRUE(applyGameMove(choice[(seed >> 8) % choice.size()])) << "ply " << ply;
        sinceIrreversible = reset ? 0 : sinceIrreversible + 1;
    }
}

// A game far longer than the game record: the record drops its opening moves as
// it goes, and the game file still holds a game that replays move by move with
// every move legal (checked by the team's PGN checker). While the dropped moves
// fit their store the whole game is written from the start position; a game
// beyond that starts at the first position the record holds, named in FEN with
// the move number the movetext goes on with.
TEST_F(GameLog, ALongGameIsWrittenSoThatItReplays) {
    struct Case {
        int plies;
        int quietRun;
        bool fromStart;
    };
    const Case cases[] = {{700, 40, true}, {kDroppedPlyLimit + 600, 150, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plies);
        std::filesystem::remove(folder.path() + "/Z12MP.pgn");
        playRandomGame(c.plies, c.quietRun);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_GT(droppedPlies.dropped, 0);
        endGame();
        const std::string game = gameFile();
        const std::string moves = movetextOf(game);
        const std::size_t fen = game.find("[SetUp \"1\"]\n[FEN \"");
        if (c.fromStart) {
            EXPECT_EQ(fen, std::string::npos) << game.substr(0, 400);
            EXPECT_EQ(moves.rfind("1.", 0), 0u) << moves.substr(0, 200);
            EXPECT_EQ(countOf(moves, "."), c.plies / 2) << "a move number for every White move";
        } else {
            ASSERT_NE(fen, std::string::npos) << game.substr(0, 400);
            const std::string fenText = game.substr(fen + 18, game.find('"', fen + 18) - fen - 18);
            const std::string fullMove = fenText.substr(fenText.rfind(' ') + 1);
            const bool blackToMove = fenText.find(" b ") != std::string::npos;
            EXPECT_EQ(moves.rfind(fullMove + (blackToMove ? "..." : "."), 0), 0u) << fenText << "\n" << moves;
            EXPECT_EQ(std::stoi(fullMove), (droppedPlies.dropped + 2) / 2);
        }
        testing::RunOptions options;
        options.arguments = {"python3", ZELMAR_SHARED_DIR "/tools/match/pgncheck.py", folder.path() + "/Z12MP.pgn"};
        const testing::ProgramRun check = testing::runProgram("/usr/bin/env", "", options);
        EXPECT_EQ(check.exitStatus, 0) << check.output;
        EXPECT_NE(check.output.find("1 games, 0 faulty"), std::string::npos) << check.output;
    }
}

// A fatal error leaves its messages in "debug.txt" and in the game file, saves the
// game after the message and ends the program with status 1. The search reaches
// it through its fatal event, as when its worker records run out.
TEST_F(GameLog, FatalErrorReportsSavesTheGameAndExits) {
    positionCommand("startpos moves e2e4 e7e5");
    installProtocolEvents();
    EXPECT_EXIT(searchEvents.fatal("info string INSTANCES EXCEEDED 72\n", "Game at instance failure 72\n"),
                ::testing::ExitedWithCode(1), "");
    searchEvents = silentSearchEvents();
    EXPECT_EQ(testing::readWholeFile(folder.path() + "/debug.txt").value_or(""), "info string INSTANCES EXCEEDED 72\n");
    const std::string file = gameFile();
    EXPECT_EQ(file.rfind("Game at instance failure 72\n[Event \"Z12MP.pgn\"]\n", 0), 0u) << file;
    EXPECT_EQ(movetextOf(file), "1.e4 {0} e5 {0} \n*\n\n");
}

// A real game: the engine plays both sides with "go depth 2", each move replayed
// by the next "position" as an interface does. The saved game replays move by
// move, every move carries the engine's evaluation at depth 2, and the engine's
// thinking time runs on from its clock two plies earlier.
TEST_F(GameLog, SavesAGameTheEnginePlayed) {
    if (tableSizeKb() == 0) allocateTable(1024);
    clearTable(false);
    std::vector<std::string> played;
    std::string position = "position startpos moves";
    ::testing::internal::CaptureStdout();
    dispatchCommand("ucinewgame");
    for (int ply = 0; ply < 8; ++ply) {
        dispatchCommand(position.c_str());
        // The engine's clock so far, two plies before its coming move.
        if (ply == 7) gameRecord.entries[gameRecord.current - 1].clock = 50000;
        dispatchCommand("go depth 2");
        const GameRecordEntry& reply = gameRecord.entries[gameRecord.current + 1];
        ASSERT_EQ(gameRecord.lastIndex, gameRecord.current + 1);
        if (ply == 7) {
            EXPECT_GE(reply.clock, 50000u);
            EXPECT_LT(reply.clock, 55000u);
        }
        std::string move = uciMoveText(static_cast<Move>(reply.move & ~kCheckBit));
        move.pop_back();
        played.push_back(move);
        position += " " + move;
    }
    dispatchCommand(position.c_str());
    dispatchCommand("ucinewgame");
    ::testing::internal::GetCapturedStdout();
    clearTable(false);

    const std::string game = gameFile();
    std::istringstream movetext(movetextOf(game));
    std::string token;
    std::vector<std::string> moves;
    int evaluations = 0;
    while (movetext >> token) {
        if (token.find('/') != std::string::npos) evaluations += token.ends_with("/2}");
        const bool result = token == "1-0" || token == "0-1" || token == "1/2-1/2" || token == "*";
        if (result || token[0] == '{' || token.back() == '}') continue;
        const std::size_t dot = token.find_last_of('.');
        moves.push_back(dot == std::string::npos ? token : token.substr(dot + 1));
    }
    EXPECT_EQ(evaluations, 8) << game;
    ASSERT_EQ(moves.size(), played.size()) << game;
    setUpNewGame();
    for (std::size_t i = 0; i < moves.size(); ++i) {
        SCOPED_TRACE(moves[i]);
        const Move read = readMoveText(moves[i], rootPosition());
        const Move legal = findLegalMove(rootPosition(), moveFrom(read), moveTo(read), moveKind(read));
        ASSERT_NE(legal, 0);
        EXPECT_EQ(std::string(uciMoveText(legal)), played[i] + " ");
        ASSERT_TRUE(applyGameMove(legal));
    }
}

// A session of the built engine: an empty "game" before the first
// "ucinewgame", then a game the engine ends with its mating move, which it takes
// back after "bestmove" and which no "position" replays; then "ucinewgame" and
// "quit". The file holds that one game, as round 1, won by the mating side.
TEST(GameLogSession, TheEngineMatingMoveWinsAndTheGameIsSavedOnce) {
    testing::TemporaryFolder appData;
    const std::string data = appData.path() + "/ZELMAR Chess";
    std::filesystem::create_directory(data);
    std::vector<testing::InputPiece> pieces(3);
    pieces[0].text = "uci\nucinewgame\nposition fen 7k/8/6K1/8/8/8/8/R7 w - - 0 1 moves a1b1 h8g8 b1a1 g8h8\n"
                     "go wtime 10000 btime 10000\n";
    pieces[1].text = "ucinewgame\nquit\n";
    pieces[1].awaitOutput = "bestmove";
    pieces[1].awaitLimitMs = 15000;
    testing::RunOptions options;
    options.environment = {{"APPDATA", appData.path()}};
    const testing::ProgramRun run = testing::runProgram(ZELMAR_BUILD_DIR "/zelmar12mp", pieces, options);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_NE(run.output.find("bestmove a1a8"), std::string::npos) << run.output;

    const std::string file = testing::readWholeFile(data + "/Z12MP.pgn").value_or("");
    EXPECT_EQ(countOf(file, "[Event "), 1) << file;
    EXPECT_NE(file.find("[Round \"1\"]\n"), std::string::npos) << file;
    EXPECT_NE(file.find("[Result \"1-0\"]\n"), std::string::npos) << file;
    EXPECT_NE(file.find("3.Ra8# "), std::string::npos) << file;
    EXPECT_TRUE(file.ends_with("\n1-0\n\n")) << file;
}

}  // namespace
}  // namespace zelmar
