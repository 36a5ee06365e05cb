/*
 * Checks that each colour's material signature in a Position matches the pieces on its board.
 * countedOnBoard counts the letters of a FEN placement for one colour, and expectSignatureMatches
 * holds every accessor, including the derived totals, against those counts. The tests cover
 * several positions, one position read field by field, the limits of onlyPawnsAtMost, and a
 * capturing promotion followed by unmake.
 */
#include <gtest/gtest.h>

#include <string>

#include "board/make_move.h"
#include "board/material.h"
#include "tests/board/board_fixture.h"

namespace zelmar {
namespace {

using testing::setUpFen;

// Counts of one colour's pawns and pieces; kings are not counted.
struct Counts {
    int pawns, knights, bishops, rooks, queens;
};

// The pieces of one colour as the placement of a FEN names them.
Counts countedOnBoard(const std::string& fen, int colour) {
    Counts n{};
    for (const char ch : fen.substr(0, fen.find(' '))) {
        const bool white = ch >= 'A' && ch <= 'Z';
        // Uppercase letters count for White and lowercase for Black; digits and slashes pass
        // neither test and are skipped.
        if (!((white && colour == White) || (!white && ch >= 'a' && ch <= 'z' && colour == Black))) continue;
        // Setting bit 0x20 lowercases an ASCII letter, so one switch serves both colours; kings
        // and any other letter fall to the default.
        switch (ch | 0x20) {
            case 'p': ++n.pawns; break;
            case 'n': ++n.knights; break;
            case 'b': ++n.bishops; break;
            case 'r': ++n.rooks; break;
            case 'q': ++n.queens; break;
            default: break;
        }
    }
    return n;
}

void expectSignatureMatches(u32 signature, const Counts& n, const std::string& where) {
    EXPECT_EQ(pawnCount(signature), n.pawns) << where;
    EXPECT_EQ(knightCount(signature), n.knights) << where;
    EXPECT_EQ(bishopCount(signature), n.bishops) << where;
    EXPECT_EQ(rookCount(signature), n.rooks) << where;
    EXPECT_EQ(queenCount(signature), n.queens) << where;
    EXPECT_EQ(nonPawnPieces(signature), n.knights + n.bishops + n.rooks + n.queens) << where;
    // Minor pieces weigh 3, rooks 5 and queens 10: White in the second position gives 3 * (2 + 1)
    // + 5 * 2 + 10 = 29.
    EXPECT_EQ(nonPawnPoints(signature), 3 * (n.knights + n.bishops) + 5 * n.rooks + 10 * n.queens) << where;
}

TEST(MaterialSignature, AccessorsCountThePiecesOnTheBoard) {
    const std::string fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "1n2k1r1/pppppbbp/8/8/8/8/PPPPP3/RNBQKN1R w - - 0 1",
        "8/2k5/8/3q4/8/8/1P3PP1/4K3 b - - 0 1",
        "4k3/8/8/8/8/8/8/4K3 w - - 0 1",
    };
    for (const std::string& fen : fens) {
        const Position& pos = setUpFen(fen);
        for (int c = White; c <= Black; ++c)
            expectSignatureMatches(pos.material[c], countedOnBoard(fen, c), fen + (c == White ? " white" : " black"));
    }
}

// The second position above, read field by field: a wrong shift or width in any
// accessor shows here even where the board counting would agree by chance.
TEST(MaterialSignature, KnownPositionFieldByField) {
    const Position& pos = setUpFen("1n2k1r1/pppppbbp/8/8/8/8/PPPPP3/RNBQKN1R w - - 0 1");
    const u32 white = pos.material[White], black = pos.material[Black];
    // A signature is the sum of one increment per piece of each type.
    EXPECT_EQ(white, 5 * kSignatureIncrement[Pawn] + 2 * kSignatureIncrement[Knight] + kSignatureIncrement[Bishop] +
                         2 * kSignatureIncrement[Rook] + kSignatureIncrement[Queen]);
    EXPECT_EQ(pawnCount(white), 5);
    EXPECT_EQ(knightCount(white), 2);
    EXPECT_EQ(bishopCount(white), 1);
    EXPECT_EQ(rookCount(white), 2);
    EXPECT_EQ(queenCount(white), 1);
    EXPECT_EQ(nonPawnPieces(white), 6);
    EXPECT_EQ(nonPawnPoints(white), 29);
    EXPECT_EQ(pawnCount(black), 6);
    EXPECT_EQ(knightCount(black), 1);
    EXPECT_EQ(bishopCount(black), 2);
    EXPECT_EQ(rookCount(black), 1);
    EXPECT_EQ(queenCount(black), 0);
    EXPECT_EQ(nonPawnPieces(black), 4);
    EXPECT_EQ(nonPawnPoints(black), 14);
    EXPECT_NE(white & kQueensField, 0u);
    EXPECT_EQ(black & kQueensField, 0u);
    // Black has only six pawns, but it also has pieces, so the test fails even with a limit of
    // six.
    EXPECT_FALSE(onlyPawnsAtMost(black, 6));
}

TEST(MaterialSignature, OnlyPawnsAtMost) {
    const u32 fivePawns = 5 * kSignatureIncrement[Pawn];
    // An empty signature passes a limit of zero; five pawns pass any limit from five up; a single
    // knight, bishop, rook or queen fails whatever the limit.
    EXPECT_TRUE(onlyPawnsAtMost(0, 0));
    EXPECT_TRUE(onlyPawnsAtMost(fivePawns, 5));
    EXPECT_FALSE(onlyPawnsAtMost(fivePawns, 4));
    EXPECT_TRUE(onlyPawnsAtMost(fivePawns, 15));
    for (int type = Knight; type <= Queen; ++type) {
        EXPECT_FALSE(onlyPawnsAtMost(kSignatureIncrement[type], 5)) << type;
        EXPECT_FALSE(onlyPawnsAtMost(kSignatureIncrement[type], 15)) << type;
    }
}

// A pawn that captures a rook and becomes a knight moves every field at once;
// unmake puts them back.
TEST(MaterialSignature, CapturePromotionAndBack) {
    Position& pos = setUpFen("r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    const u32 white = pos.material[White], black = pos.material[Black];
    // b7 takes the rook on a8: White trades its only pawn for a knight and Black loses its only
    // rook, leaving both sides' pawn and rook fields at zero.
    make(pos, makeMove(makeSquare(1, 6), makeSquare(0, 7), KindPromoKnight));
    expectSignatureMatches(pos.material[White], {0, 1, 0, 0, 0}, "after bxa8=N, white");
    expectSignatureMatches(pos.material[Black], {0, 0, 0, 0, 0}, "after bxa8=N, black");
    // Unmake must restore both signatures bit for bit, not just give equal counts.
    unmake(pos);
    EXPECT_EQ(pos.material[White], white);
    EXPECT_EQ(pos.material[Black], black);
}

}  // namespace
}  // namespace zelmar
