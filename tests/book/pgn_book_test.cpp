/*
 * Checks the PGN side of the book builder: readPgnGames hands each main-line game (move texts,
 * result, optional FEN) to a callback, and readGameMove turns one move text into a legal move.
 * tallyGame counts moves per position up to a ply limit, and pgnCandidates plus assembleBook turn
 * that tally into book entries, which positionEntries reads back by position key and check byte.
 * initTables and initMaterialClasses run before any tally. Each run's PgnTally keeps counters of
 * games read, stopped and rejected.
 */
#include "book/pgn_book.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "board/make_move.h"
#include "board/move_text.h"
#include "board/movegen.h"
#include "book/book_dump.h"
#include "book/pgn_games.h"
#include "endgame/material_class.h"
#include "tests/board/board_fixture.h"
#include "tests/support/chess_text.h"

namespace zelmar {
namespace {

using testing::joined;

// Start position; both the move-reading cases and the book listing use it as their root.
constexpr const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Games are kept in the order the reader passes them to the callback.
std::vector<PgnGame> readGames(const std::string& text) {
    std::istringstream in(text);
    std::vector<PgnGame> games;
    readPgnGames(in, [&](const PgnGame& game) { games.push_back(game); });
    return games;
}

// Comments, NAGs, variations, escape lines and "12..." move numbers are dropped. A suffix such as
// "!?" stays on the move text, and "0-0-0" is kept as a move, not a result.
TEST(PgnGames, ReadsTheMainLineOnly) {
    const std::vector<PgnGame> games = readGames(
        "% an escape line: 1. h4 h5\n"
        "[Event \"Club [night]\"]\n[Result \"0-1\"]\n\n"
        "1. e4 {best by test; (really)} e5 $1 2.Nf3 (2. f4 exf4 (2... d5) 3. Nf3) Nc6!?\n"
        "3. Bb5 ; a comment to the end of the line 3... a6\n"
        "3... a6 4. O-O 0-1\n"
        "[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n"
        "1. e4 Kd7 2. e5 *\n"
        "[Result \"1/2-1/2\"]\n"
        "1.d4 d5 12...Nf6 0-0-0\n"
        "[Event \"next\"]\n1. c4 1-0\n");
    // The moves are joined by single spaces; fen is "" when the game has no FEN tag.
    struct Expected {
        const char* moves;
        GameResult result;
        const char* fen;
    };
    const Expected expected[] = {
        {"e4 e5 Nf3 Nc6!? Bb5 a6 O-O", kResultBlackWins, ""},
        {"e4 Kd7 e5", kResultUnknown, "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"},
        {"d4 d5 Nf6 0-0-0", kResultDraw, ""},   // no marker: the Result tag holds
        {"c4", kResultWhiteWins, ""},
    };
    // The sizes are compared first, so indexing expected in the loop stays in range.
    ASSERT_EQ(games.size(), std::size(expected));
    for (std::size_t i = 0; i < games.size(); ++i) {
        EXPECT_EQ(joined(games[i].moves), expected[i].moves) << i;
        EXPECT_EQ(games[i].result, expected[i].result) << i;
        EXPECT_EQ(games[i].fen, expected[i].fen) << i;
    }
}

// A null move gives "", which makes a failed read comparable with a "" case.
std::string coordinates(Move move) {
    if (!move) return "";
    const int from = moveFrom(move), to = moveTo(move);
    return {char('a' + fileOf(from)), char('1' + rankOf(from)), char('a' + fileOf(to)), char('1' + rankOf(to))};
}

// "e5" from the start (the pawn cannot reach it), "e1e3" and a blocked "O-O" all read as no move.
// Castling written with zeros and a check sign is still accepted.
TEST(PgnGameMoves, ReadsGameScoreText) {
    // The d2 knight is pinned by the a5 bishop; the g5 knight can go to f3.
    constexpr const char* kPinned = "4k3/8/8/b5N1/8/8/3N4/4K3 w - - 0 1";
    constexpr const char* kCastling = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQkq - 0 1";
    struct Case {
        const char* fen;
        const char* text;
        const char* expected;   // "" when the text gives no legal move
    };
    const Case cases[] = {
        {kStart, "Nf3", "g1f3"},       {kStart, "e4!?", "e2e4"},      {kStart, "g1f3", "g1f3"},
        {kStart, "e5", ""},            {kStart, "e1e3", ""},          {kStart, "O-O", ""},
        {kCastling, "O-O", "e8g8"},    {kCastling, "0-0-0+", "e8c8"},
        {kPinned, "Nf3", "g5f3"},      {kPinned, "Nxf3", "g5f3"},
        {kPinned, "Ndf3", ""},         // written with the pinned knight's file: illegal
    };
    for (const Case& c : cases) {
        Position& pos = testing::setUpFen(c.fen);
        EXPECT_EQ(coordinates(readGameMove(pos, c.text)), c.expected) << c.fen << " " << c.text;
    }
    // The reader alone picks the pinned knight: what the second look is for.
    Position& pos = testing::setUpFen(kPinned);
    const Move read = readMoveText("Nf3", pos);
    // The raw read's squares give no legal move, yet readGameMove returned g5f3 above, so it must
    // look past the first knight it finds.
    EXPECT_EQ(findLegalMove(pos, moveFrom(read), moveTo(read), 0), 0);
}

// The book moves of the start position, after 1.e4 and after 1.e4 e5, as
// "move:weight" lists separated by " | ".
std::string openingMoves(const std::string& pgn, int maxPly, int minGames, PgnTally& tally) {
    initTables();
    initMaterialClasses();
    std::istringstream in(pgn);
    readPgnGames(in, [&](const PgnGame& game) { tallyGame(tally, game, maxPly); });
    // Candidates seen in fewer than minGames games are dropped. With minGames 2, 1.d4, 1.c4 and
    // 1...c5 go (one game each); with 5 every entry goes, because even 1.e4 has only 4 games.
    const std::vector<BookEntry> book = assembleBook(pgnCandidates(tally, minGames));
    std::string listing;
    for (const char* line : {"", "e4", "e4 e5"}) {
        Position& pos = testing::setUpFen(kStart);
        std::istringstream moves(line);
        for (std::string m; moves >> m;) make(pos, readGameMove(pos, m));
        if (*line) listing += " |";
        // Each entry is shown as its from and to squares (the other moveWord bits masked off) with
        // its static weight.
        for (const BookEntry& e : positionEntries(book, bookKey(pos.keyLow, pos.sideToMove), bookCheckByte(pos.keyHigh)))
            listing += " " + coordinates(e.moveWord & kBookSquaresMask) + ":" + std::to_string(bookStaticWeight(e.moveWord));
    }
    return listing;
}

TEST(PgnBook, WeightsFollowGamesAndScores) {
    const std::string pgn =
        "[Result \"1-0\"]\n1. e4 e5 2. Nf3 {main} (2. Bc4) Nc6 1-0\n"
        "1. e4 c5 0-1\n"
        "1. e4 e5 2. Nf3 $2 Nf6 1-0\n"
        "1. d4 d5 1/2-1/2\n"
        "1. c4 *\n"
        "1. e4 e5 2. Ke3 Nf6 0-1\n";   // an illegal second move ends the game there
    // 1.e4: 4 games, 4 half points; 1.d4 and 1.c4 (no result: a draw) 1 each.
    // 1...e5: 3 games, 2 half points; 1...c5: 1 game, 2 half points. 2.Nf3: 2 games.
    struct Case {
        // maxPly bounds the plies tallied. With maxPly 1, only the start position gets moves.
        int maxPly, minGames;
        const char* moves;
    };
    const Case cases[] = {
        {3, 1, " e2e4:7 c2c4:2 d2d4:2 | e7e5:7 c7c5:7 | g1f3:7"},
        {1, 1, " e2e4:7 c2c4:2 d2d4:2 | |"},
        {3, 2, " e2e4:7 | e7e5:7 | g1f3:7"},
        {3, 5, " | |"},
    };
    for (const Case& c : cases) {
        PgnTally tally;
        EXPECT_EQ(openingMoves(pgn, c.maxPly, c.minGames, tally), c.moves) << c.maxPly << " " << c.minGames;
        // Every game is counted, whatever the limits.
        EXPECT_EQ(tally.games, 6);
        // The Ke3 game stops at ply 3, which is reached only when maxPly is at least 3.
        EXPECT_EQ(tally.stoppedGames, c.maxPly >= 3 ? 1 : 0);
    }
}

TEST(PgnBook, GameFromItsFenTag) {
    const std::string pgn =
        "[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n1. e4 Kd7 1/2-1/2\n"
        "[FEN \"4k3/8/8/8/8/8/8/4K3 w - - 0 1 extra\"]\n1. Kd2 *\n"
        "[FEN \"8/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n1. e4 *\n";   // no black king
    initTables();
    initMaterialClasses();
    PgnTally tally;
    std::istringstream in(pgn);
    readPgnGames(in, [&](const PgnGame& game) { tallyGame(tally, game, 10); });
    EXPECT_EQ(tally.rejectedGames, 1);
    const std::vector<BookEntry> book = assembleBook(pgnCandidates(tally, 1));
    // The count of 3 is two positions from the first game (before e4 and before Kd7) plus one from
    // the second (before Kd2). The game without a black king is the rejected one, and the trailing
    // "extra" in the second FEN is accepted.
    EXPECT_EQ(bookSize(book).positions, 3);
    Position& pos = testing::setUpFen("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    // The position has White to move, so its key is built for White.
    const std::vector<BookEntry> moves = positionEntries(book, bookKey(pos.keyLow, White), bookCheckByte(pos.keyHigh));
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(coordinates(moves[0].moveWord & kBookSquaresMask), "e2e4");
}

}  // namespace
}  // namespace zelmar
