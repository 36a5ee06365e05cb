#include "board/move_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "board/fen_reader.h"
#include "board/game_moves.h"
#include "board/make_move.h"
#include "board/movegen.h"
#include "board/root.h"
#include "board/tables.h"
#include "search/new_game.h"
#include "tests/support/chess_text.h"
#include "tests/support/legal_moves.h"

namespace zelmar {
namespace {

using testing::sq;
using testing::legalMove;
using testing::legalMoves;

// "e2e4" -> origin and destination, with a move kind.
Move coordinates(std::string_view text, int kind = 0) {
    return text.empty() ? 0 : makeMove(sq(text.substr(0, 2)), sq(text.substr(2, 2)), kind);
}

// The root position for a test: the start position for an empty FEN.
void setUpRoot(const char* fen) {
    setUpNewGame();
    if (*fen) {
        ASSERT_TRUE(readFen(fen)) << fen;
    }
}

class MoveText : public ::testing::Test {
protected:
    void SetUp() override { initTables(); }
};

constexpr const char* kAfterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
constexpr const char* kPromotion = "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1";
constexpr const char* kBlackPromotion = "4k3/8/8/8/8/8/1p6/4K3 b - - 0 1";
// 1.d4 Nf6 2.c4 e6 3.Nc3 d5: both black knights reach d7.
constexpr const char* kTwoKnights = "rnbqkb1r/ppp2ppp/4pn2/3p4/2PP4/2N5/PP2PPPP/R1BQKBNR b KQkq - 1 4";
// 1.e4 d5: the e-pawn can take on d5.
constexpr const char* kScandinavian = "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2";
constexpr const char* kEnPassant = "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2";
constexpr const char* kPawnOnE7 = "k7/4P3/8/8/8/8/8/4K3 w - - 0 1";

TEST_F(MoveText, ReadsCoordinateAndShortAlgebraicText) {
    struct Case {
        const char* fen;
        const char* text;
        Move expected;
    };
    const Case cases[] = {
        // Coordinates are taken as written; files must be lower case.
        {"", "e2e4", coordinates("e2e4")},
        {"", "E2E4", 0},
        {"", "e2E4", 0},
        {"", "e2-e4", coordinates("e2e4")},
        {"", "e1g1", coordinates("e1g1")},
        {"", "e2e4+", coordinates("e2e4")},
        {"", "e2e4!?", coordinates("e2e4")},
        {"", "i2i4", 0},
        {"", "e2e9", 0},
        {"", "", 0},
        {"", "O-O", 0},
        // Pawn pushes: the origin is the pawn right behind, else two squares behind.
        {"", "e4", coordinates("e2e4")},
        {"", "e3", coordinates("e2e3")},
        {"", "e4+", coordinates("e2e4")},
        {kAfterE4, "e5", coordinates("e7e5")},
        {kAfterE4, "c6", coordinates("c7c6")},
        {kPawnOnE7, "e8", coordinates("e7e8")},
        {kPawnOnE7, "e8=Q", coordinates("e7e8", KindPromoQueen)},
        // Pieces: the one of that type attacking the destination.
        {"", "Nf3", coordinates("g1f3")},
        {"", "nf3", coordinates("g1f3")},
        {"", "Nc3", coordinates("b1c3")},
        {"", "Ng1f3", coordinates("g1f3")},
        {"", "Ne2e4", 0},
        {"", "Qf3", 0},
        {"", "Xf3", 0},
        {kTwoKnights, "Nbd7", coordinates("b8d7")},
        {kTwoKnights, "Nfd7", coordinates("f6d7")},
        {kTwoKnights, "N8d7", coordinates("b8d7")},
        {kTwoKnights, "N6d7", coordinates("f6d7")},
        {kTwoKnights, "Ncd7", 0},
        {kTwoKnights, "Bd6", coordinates("f8d6")},
        {kTwoKnights, "Bb4", coordinates("f8b4")},
        {kTwoKnights, "Bxc4", 0},
        // Captures.
        {kScandinavian, "exd5", coordinates("e4d5")},
        {kScandinavian, "cxd5", 0},
        {kScandinavian, "Qxd5", 0},
        {kEnPassant, "exd6", coordinates("e5d6")},
        {kEnPassant, "d6", coordinates("e5d6")},
        // Promotions, with or without "=", in either letter case.
        {kPromotion, "b7b8q", coordinates("b7b8", KindPromoQueen)},
        {kPromotion, "b7b8=Q", coordinates("b7b8", KindPromoQueen)},
        {kPromotion, "b7b8N", coordinates("b7b8", KindPromoKnight)},
        {kPromotion, "b7b8r", coordinates("b7b8", KindPromoRook)},
        {kPromotion, "b7b8B", coordinates("b7b8", KindPromoBishop)},
        {kPromotion, "b7b8", coordinates("b7b8")},
        {kPromotion, "bxa8=R+", coordinates("b7a8", KindPromoRook)},
        {kPromotion, "b8Q#", coordinates("b7b8", KindPromoQueen)},
        {kBlackPromotion, "b1n", coordinates("b2b1", KindPromoKnight)},
        {kBlackPromotion, "b2b1N", coordinates("b2b1", KindPromoKnight)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " / " + c.text);
        setUpRoot(c.fen);
        EXPECT_EQ(readMoveText(c.text, rootPosition()), c.expected);
    }
}

// The legality check completes what the text leaves open: the capture and
// castling kinds, and a queen for a pawn that reaches the last rank unnamed.
TEST_F(MoveText, LegalityCheckCompletesTheMove) {
    struct Case {
        const char* fen;
        const char* text;
        Move expected;
    };
    const Case cases[] = {
        {kPawnOnE7, "e7e8", coordinates("e7e8", KindPromoQueen)},
        {kPawnOnE7, "e7e8n", coordinates("e7e8", KindPromoKnight)},
        {kPromotion, "b7a8", coordinates("b7a8", KindPromoQueen)},
        {kScandinavian, "e4d5", coordinates("e4d5", KindCapture)},
        {kEnPassant, "e5d6", coordinates("e5d6", KindEnPassant)},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", coordinates("e1g1", KindCastle)},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", coordinates("e8c8", KindCastle)},
        {"r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", "e1h1", coordinates("e1h1", KindCastle)},
        {"", "e2e5", 0},
        {"", "e1e2", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " / " + c.text);
        setUpRoot(c.fen);
        EXPECT_EQ(legalMove(rootPosition(), c.text), c.expected);
    }
}

TEST_F(MoveText, WritesCoordinateText) {
    struct Case {
        const char* fen;
        const char* move;
        const char* text;
    };
    const Case cases[] = {
        {"", "e2e4", "e2e4 "},
        {"", "g1f3", "g1f3 "},
        {kBlackPromotion, "b2b1n", "b2b1N "},
        {kPawnOnE7, "e7e8", "e7e8Q "},
        {kPromotion, "b7a8r", "b7a8R "},
        {kPromotion, "b7b8b", "b7b8B "},
        {kEnPassant, "e5d6", "e5d6 "},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "e1g1 "},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "e8c8 "},
        {"r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", "e1h1", "e1h1 "},
        {"r3k2r/8/8/8/8/8/8/R3K2R b HAha - 0 1", "e8a8", "e8a8 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " / " + c.move);
        setUpRoot(c.fen);
        const Move move = legalMove(rootPosition(), c.move);
        ASSERT_NE(move, 0);
        EXPECT_STREQ(uciMoveText(move), c.text);
        // The check mark is not part of the coordinate text.
        EXPECT_STREQ(uciMoveText(static_cast<Move>(move | kCheckBit)), c.text);
    }
    EXPECT_STREQ(uciMoveText(0), "        ");
}

// Whatever the engine writes for the interface reads back as the same move, in
// positions with castling both ways, promotions, captures and en passant.
TEST_F(MoveText, EveryLegalMoveReadsBackFromItsCoordinateText) {
    for (const char* fen : {"", kPromotion, kBlackPromotion, kEnPassant, kTwoKnights,
                            "r3k2r/1P4P1/8/2pP4/8/8/8/R3K2R w KQkq c6 0 1",
                            "r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R b HAha - 0 1"}) {
        SCOPED_TRACE(fen);
        setUpRoot(fen);
        const std::vector<Move> moves = legalMoves(rootPosition());
        EXPECT_FALSE(moves.empty());
        for (Move move : moves) {
            const std::string text = uciMoveText(move);
            ASSERT_EQ(text.back(), ' ');
            EXPECT_EQ(legalMove(rootPosition(), std::string_view(text).substr(0, text.size() - 1)), move) << text;
        }
    }
}

// Short algebraic text of moves played into the game record.
TEST_F(MoveText, WritesShortAlgebraicTextOfGameMoves) {
    struct Case {
        const char* fen;
        const char* move;
        const char* text;
    };
    const Case cases[] = {
        {"", "e2e4", "e4"},
        {"", "g1f3", "Nf3"},
        {kTwoKnights, "b8d7", "Nbd7"},
        {kTwoKnights, "f6d7", "Nfd7"},
        {kTwoKnights, "f8b4", "Bb4"},
        {kTwoKnights, "d5c4", "dxc4"},
        {kTwoKnights, "c8d7", "Bd7"},
        {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a1a3", "R1a3"},
        {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a5a3", "R5a3"},
        {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a1b1", "Rb1"},
        // Knights on b1, b3 and f3 all reach d2.
        {"4k3/8/8/8/8/1N3N2/8/1N2K3 w - - 0 1", "b1d2", "Nb1d2"},
        {"4k3/8/8/8/8/1N3N2/8/1N2K3 w - - 0 1", "b3d2", "Nb3d2"},
        {"4k3/8/8/8/8/1N3N2/8/1N2K3 w - - 0 1", "f3d2", "Nfd2"},
        {kScandinavian, "e4d5", "exd5"},
        {kEnPassant, "e5d6", "exd6"},
        {kPawnOnE7, "e7e8", "e8Q+"},
        {kPawnOnE7, "e7e8n", "e8N"},
        {kPromotion, "b7a8r", "bxa8R+"},
        {kPromotion, "b7b8n", "b8N"},
        {kBlackPromotion, "b2b1q", "b1Q+"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "O-O"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "O-O-O"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", "e1h1", "O-O"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", "e1a1", "O-O-O"},
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", "O-O+"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " / " + c.move);
        setUpRoot(c.fen);
        const Move move = legalMove(rootPosition(), c.move);
        ASSERT_NE(move, 0);
        ASSERT_TRUE(applyGameMove(move));
        EXPECT_STREQ(shortMoveText(gameRecord.entries[gameRecord.current]), c.text);
    }
}

// The writer takes the piece and the disambiguation from the hint, the capture
// from its caller and the check from the move; the depth kept in the hint's high
// bits does not show.
TEST_F(MoveText, ShortAlgebraicTextFollowsItsInputs) {
    struct Case {
        Move move;
        u16 hint;
        bool captures;
        const char* text;
    };
    const Case cases[] = {
        {coordinates("d1h5"), Queen, false, "Qh5"},
        {coordinates("d1h5"), Queen | 0x8, true, "Qdxh5"},
        {coordinates("d1h5"), Queen | 0x10, false, "Q1h5"},
        {coordinates("d1h5"), Queen | 0x18 | (17 << 10), false, "Qd1h5"},
        {static_cast<Move>(coordinates("d1h5") | kCheckBit), King, false, "Kh5+"},
        {coordinates("c7b8", KindPromoBishop), Pawn, true, "cxb8B"},
        {coordinates("g2g1", KindPromoRook), Pawn, false, "g1R"},
        {coordinates("e8g8", KindCastle), King, false, "O-O"},
        {coordinates("f8b8", KindCastle), King, false, "O-O-O"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_STREQ(shortMoveText(c.move, c.hint, c.captures), c.text);
    }
}

}  // namespace
}  // namespace zelmar
