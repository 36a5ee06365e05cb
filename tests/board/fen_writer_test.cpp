#include "board/fen_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "board/fen_reader.h"
#include "board/game_moves.h"
#include "board/movegen.h"
#include "board/root.h"
#include "board/tables.h"
#include "search/new_game.h"

namespace zelmar {
namespace {

// A position set up from a FEN is written back as the same text: pieces of both
// colours and runs of empty squares, the side to move, castling rights in both
// spellings, the en passant square and the move number.
TEST(FenWriter, WritesBackTheFenAPositionWasSetUpFrom) {
    initTables();
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/8/8/8/8/8/8/R3K2R b Kq - 0 12",
        "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3",
        "8/8/4k3/8/8/2K5/8/8 w - - 0 60",
        "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 0 9",
    };
    for (const char* fen : fens) {
        ASSERT_TRUE(readFen(fen)) << fen;
        const std::string text = fen;
        EXPECT_EQ(fenText(rootPosition(), std::stoi(text.substr(text.rfind(' ') + 1))), text);
    }
    setUpNewGame();
}

// Moves played since the last capture or pawn move count as plies in the text;
// castling rights go with the king's or the rook's first move, and a double step
// that a pawn can take en passant names the square it passed.
TEST(FenWriter, FollowsTheMovesPlayed) {
    initTables();
    ASSERT_TRUE(readFen("r3k2r/p7/8/1P6/8/8/8/R3K2R w KQkq - 0 1"));
    for (const auto& [from, to] : {std::pair{0, 1}, std::pair{60, 59}})   // Rb1, Kd8
        ASSERT_TRUE(applyGameMove(findLegalMove(rootPosition(), from, to, 0)));
    EXPECT_EQ(fenText(rootPosition(), 2), "r2k3r/p7/8/1P6/8/8/8/1R2K2R w K - 2 2");
    for (const auto& [from, to] : {std::pair{1, 9}, std::pair{48, 32}})   // Rb2, a5
        ASSERT_TRUE(applyGameMove(findLegalMove(rootPosition(), from, to, 0)));
    EXPECT_EQ(fenText(rootPosition(), 3), "r2k3r/8/8/pP6/8/8/1R6/4K2R w K a6 0 3");
    setUpNewGame();
}

}  // namespace
}  // namespace zelmar
