#include "board/fen_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

#include "board/castling.h"
#include "board/game_record.h"
#include "board/movegen.h"
#include "board/root.h"
#include "board/tables.h"
#include "search/new_game.h"
#include "tests/support/chess_text.h"

namespace zelmar {
namespace {

using testing::sq;

constexpr const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// What identifies the root position and the game that starts from it.
struct RootState {
    u32 keyLow, keyHigh;
    int side, enPassant, ply, lastIrreversible;
    u8 pieceType[64], pieceColour[64];
    int plyCount, lastIndex, moveNumberOffset;
    bool setUpPosition;

    static RootState now() {
        const Position& root = rootPosition();
        RootState s{};
        s.keyLow = root.keyLow;
        s.keyHigh = root.keyHigh;
        s.side = root.sideToMove;
        s.enPassant = root.enPassant;
        s.ply = root.ply;
        s.lastIrreversible = root.lastIrreversible;
        std::memcpy(s.pieceType, root.pieceType, 64);
        std::memcpy(s.pieceColour, root.pieceColour, 64);
        s.plyCount = gameRecord.plyCount;
        s.lastIndex = gameRecord.lastIndex;
        s.moveNumberOffset = gameRecord.moveNumberOffset;
        s.setUpPosition = gameRecord.setUpPosition;
        return s;
    }
    bool operator==(const RootState& o) const {
        return keyLow == o.keyLow && keyHigh == o.keyHigh && side == o.side && enPassant == o.enPassant &&
               ply == o.ply && lastIrreversible == o.lastIrreversible && !std::memcmp(pieceType, o.pieceType, 64) &&
               !std::memcmp(pieceColour, o.pieceColour, 64) && plyCount == o.plyCount && lastIndex == o.lastIndex &&
               moveNumberOffset == o.moveNumberOffset && setUpPosition == o.setUpPosition;
    }
};

class FenReader : public ::testing::Test {
protected:
    void SetUp() override {
        initTables();
        setUpNewGame();
    }
};

TEST_F(FenReader, SetsUpTheBoardSideAndGame) {
    ASSERT_TRUE(readFen("R3k3/8/8/8/8/3q4/8/4K3 b - - 3 30"));
    const Position& root = rootPosition();
    EXPECT_EQ(root.sideToMove, Black);
    EXPECT_EQ(root.pieceType[sq("e8")], King);
    EXPECT_EQ(root.pieceColour[sq("e8")], Black);
    EXPECT_EQ(root.pieceType[sq("d3")], Queen);
    EXPECT_EQ(root.pieceColour[sq("d3")], Black);
    EXPECT_EQ(root.pieceType[sq("a8")], Rook);
    EXPECT_EQ(root.pieceColour[sq("a8")], White);
    EXPECT_EQ(root.pieceType[sq("e1")], King);
    EXPECT_EQ(root.pieceType[sq("e4")], NoPiece);
    EXPECT_TRUE(root.inCheck());
    EXPECT_EQ(gameRecord.moveNumberOffset, 2 * 30 - 2 + 1);
    EXPECT_EQ(gameRecord.plyCount, 1);
    EXPECT_EQ(gameRecord.lastIndex, 1);
    EXPECT_EQ(gameRecord.sideToMove, Black);
    EXPECT_TRUE(gameRecord.setUpPosition);
    // The half-move clock counts on towards the fifty-move rule.
    EXPECT_EQ(root.fiftyMovePlies(), 3);
}

// A comment is cut out wherever it stands, even inside a field, and one that is
// never closed runs to the end of the text.
TEST_F(FenReader, ReadsTextWithCommentsAsIfTheyWereNotThere) {
    const char* plain = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
    ASSERT_TRUE(readFen(plain));
    const RootState expected = RootState::now();
    for (const char* text : {
             "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR {after 1.e4} b KQkq - 0 1",
             "rnbqkbnr/pppp{two pawns, 7/7}pppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
             "{opening} rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1 {never closed w 3",
         }) {
        SCOPED_TRACE(text);
        setUpNewGame();
        ASSERT_TRUE(readFen(text));
        EXPECT_TRUE(RootState::now() == expected);
    }
}

// The side, castling and en passant fields are required; the half-move clock and
// the full-move number are optional, and reading stops at the first field that is
// out of place.
TEST_F(FenReader, ReadsTheMoveNumberFromTheFieldsPresent) {
    struct Case {
        const char* text;
        int moveNumberOffset;
        int fiftyMovePlies;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - -", 0, 0},
        {"4k3/8/8/8/8/8/8/4K3 b - -", 1, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0", 0, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 20", 38, 0},
        {"4k3/8/8/8/8/8/8/4K3 b - - 37 20", 39, 37},
        {"4k3/8/8/8/8/8/8/4K3 w - - 99999999999999999999 300", 508, 100},  // both saturate
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 0", 0, 0},            // at least move 1
        {"4k3/8/8/8/8/8/8/4K3 w - - x 20", 0, 0},           // no half-move clock: stop
        {"4k3/8/8/8/8/8/8/4K3 b - - 12 x", 1, 12},          // no number: move 1
        {"4k3/8/8/8/8/8/8/4K3 w - - moves e1e2", 0, 0},     // a move list after the fields
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        setUpNewGame();
        ASSERT_TRUE(readFen(c.text));
        EXPECT_EQ(gameRecord.moveNumberOffset, c.moveNumberOffset);
        EXPECT_EQ(rootPosition().lastIrreversible, rootPosition().ply);
        EXPECT_EQ(rootPosition().fiftyMovePlies(), c.fiftyMovePlies);
    }
}

// An en passant square counts only on the rank the last double step passed over;
// any other square ends the reading, so the move number that follows is lost too.
// On that rank it also needs the enemy pawn that passed it and must be empty:
// otherwise the capture would take a pawn that is not there.
TEST_F(FenReader, TakesTheEnPassantSquareOnlyFromTheRightRank) {
    struct Case {
        const char* text;
        int enPassant;
        int moveNumberOffset;
    };
    const Case cases[] = {
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 7", sq("d6"), 12},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - e3 0 7", 0, 0},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d3 0 7", 0, 0},
        {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 7", sq("d3"), 13},
        {"4k3/8/8/8/3Pp3/8/8/4K3 b - d6 0 7", 0, 1},
        {"4k3/8/8/8/3Pp3/8/8/4K3 b - - 0 7", 0, 13},
        {"4k3/8/8/4P3/8/8/8/4K3 w - d6 0 7", 0, 12},
        {"4k3/8/3n4/3pP3/8/8/8/4K3 w - d6 0 7", 0, 12},
        {"4k3/8/8/8/3p4/8/8/4K3 b - e3 0 7", 0, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        setUpNewGame();
        ASSERT_TRUE(readFen(c.text));
        EXPECT_EQ(rootPosition().enPassant, c.enPassant);
        EXPECT_EQ(gameRecord.moveNumberOffset, c.moveNumberOffset);
    }
}

// Material is accepted when it could come about in a game: every knight, bishop
// or rook beyond the second and every queen beyond the first costs a pawn.
TEST_F(FenReader, AcceptsOnlyPositionsAGameCanReach) {
    struct Case {
        const char* name;
        const char* text;
        std::string_view rejection;  // empty: accepted
    };
    const Case cases[] = {
        {"three knights, seven pawns", "4k3/8/8/8/8/8/1PPPPPPP/1NN1KN2 w - - 0 1", ""},
        {"three knights, eight pawns", "4k3/8/8/8/8/8/PPPPPPPP/1NN1KN2 w - - 0 1",
         "more promoted pieces than pawns could have made"},
        {"two queens, seven black pawns", "3qkq2/1ppppppp/8/8/8/8/8/4K3 b - - 0 1", ""},
        {"two queens, eight black pawns", "3qkq2/pppppppp/8/8/8/8/8/4K3 b - - 0 1",
         "more promoted pieces than pawns could have made"},
        {"nine pawns", "4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1", "more pieces of a kind than a game can have"},
        {"four rooks", "4k3/8/8/8/8/8/8/RR2K1RR w - - 0 1", "more pieces of a kind than a game can have"},
        {"pawn on the last rank", "3Pk3/8/8/8/8/8/8/4K3 w - - 0 1", "a pawn on the first or last rank"},
        {"no black king", "8/8/8/8/8/8/8/4K3 w - - 0 1", "a king is missing"},
        {"two white kings", "4k3/8/8/8/8/8/8/3KK3 w - - 0 1", "a side without exactly one king"},
        {"side not to move in check", "4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", "the side not to move is in check"},
        {"not a piece letter", "4k3/8/8/8/8/8/8/4K2X w - - 0 1", "a character in the board that is no piece letter"},
        {"ten fields", "4k3/8/8/8/8/8/8/4K3 w -", "fewer than the board, side, castling and en passant fields"},
        {"field longer than 31 characters", "4k3/8/8/8/8/8/8/11111111111111111111111111111111K w - - 0 1",
         "a field too long or a character outside any field"},
        {"character of no field", "4k3/8/8/8/8/8/8/4K3 w K=Q - 0 1",
         "a field too long or a character outside any field"},
        // A rank short: the side letter would stand on the board as a piece.
        {"seven ranks", "4k3/8/8/8/8/8/4K3 b - - 0 1", "the board is not eight ranks"},
        {"nine ranks", "4k3/8/8/8/8/8/8/8/4K3 w - - 0 1", "the board is not eight ranks"},
        {"side in capitals", "4k3/8/8/8/8/8/8/4K3 W - - 0 1", "the side to move is neither w nor b"},
        {"side spelt out", "4k3/8/8/8/8/8/8/4K3 white - - 0 1", "the side to move is neither w nor b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setUpNewGame();
        ASSERT_TRUE(readFen("r3k3/8/8/8/8/8/8/4K2R b Kq - 4 12"));
        const RootState before = RootState::now();
        const CastlingSetup castlingBefore = castlingSetup;
        const FenVerdict verdict = readFen(c.text);
        EXPECT_EQ(verdict.rejection ? std::string_view(verdict.rejection) : std::string_view(), c.rejection);
        if (!verdict) {
            EXPECT_TRUE(RootState::now() == before);
            EXPECT_EQ(castlingSetup.chess960, castlingBefore.chess960);
            // The previous position is still playable: Black may castle long.
            EXPECT_NE(findLegalMove(rootPosition(), sq("e8"), sq("c8"), 0), 0);
        }
    }
}

// Castling rooks named by their files ("HAha") give the same rights and the same
// key as "KQkq", but castling is then written as the king taking its own rook.
TEST_F(FenReader, ReadsCastlingRooksNamedByFile) {
    auto flags = [](const char* text) {
        FenPosition fen{};
        EXPECT_TRUE(parseFen(text, fen));
        return fen.setupFlags;
    };
    const u32 byLetter = flags(kStart);
    const u32 byFile = flags("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1");
    constexpr u32 kRights = kSetupWhiteShort | kSetupWhiteLong | kSetupBlackShort | kSetupBlackLong;
    EXPECT_EQ(byLetter & kRights, kRights);
    EXPECT_EQ(byFile & kRights, kRights);
    EXPECT_EQ(byLetter & kSetupRooksByFile, 0u);
    EXPECT_NE(byFile & kSetupRooksByFile, 0u);
    // Each right with its rook's file: h-file short, a-file long, for both colours.
    EXPECT_EQ(byFile >> 16, 0x8F8Fu);

    struct Case {
        const char* byLetter;
        const char* byFile;
    };
    const Case cases[] = {
        {kStart, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1"},
        {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1", "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w HAha - 0 1"},
        {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w Kq - 0 1", "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w Ha - 0 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.byFile);
        ASSERT_TRUE(readFen(c.byLetter));
        const u32 keyLow = rootPosition().keyLow, keyHigh = rootPosition().keyHigh;
        EXPECT_FALSE(castlingSetup.chess960);
        ASSERT_TRUE(readFen(c.byFile));
        EXPECT_EQ(rootPosition().keyLow, keyLow);
        EXPECT_EQ(rootPosition().keyHigh, keyHigh);
        EXPECT_TRUE(castlingSetup.chess960);
    }

    // With the back rank clear the king castles short by taking the h1 rook.
    ASSERT_TRUE(readFen("r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w HAha - 0 1"));
    const Move shortCastle = findLegalMove(rootPosition(), sq("e1"), sq("h1"), 0);
    EXPECT_EQ(shortCastle, makeMove(sq("e1"), sq("h1"), KindCastle));
    EXPECT_EQ(findLegalMove(rootPosition(), sq("e1"), sq("a1"), 0), makeMove(sq("e1"), sq("a1"), KindCastle));
    EXPECT_EQ(findLegalMove(rootPosition(), sq("e1"), sq("g1"), 0), 0);
    ASSERT_TRUE(readFen("r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1"));
    EXPECT_EQ(findLegalMove(rootPosition(), sq("e1"), sq("g1"), 0), makeMove(sq("e1"), sq("g1"), KindCastle));
    EXPECT_EQ(findLegalMove(rootPosition(), sq("e1"), sq("h1"), 0), 0);
}

// Rooks named by file away from the corners, and which side each right belongs to
// decided by where the rook stands from its king.
TEST_F(FenReader, SidesOfFileNamedRooksFollowTheKing) {
    FenPosition fen{};
    ASSERT_TRUE(parseFen("1r2k1r1/1p4p1/8/8/8/8/8/1R1K2R1 w GBgb - 0 1", fen));
    EXPECT_EQ(fen.setupFlags & (kSetupWhiteShort | kSetupWhiteLong | kSetupBlackShort | kSetupBlackLong),
              kSetupWhiteShort | kSetupWhiteLong | kSetupBlackShort | kSetupBlackLong);
    EXPECT_EQ((fen.setupFlags >> 24) & 7, 6u);   // White short: g-file
    EXPECT_EQ((fen.setupFlags >> 28) & 7, 1u);   // White long: b-file
    EXPECT_EQ((fen.setupFlags >> 16) & 7, 6u);   // Black short: g-file
    EXPECT_EQ((fen.setupFlags >> 20) & 7, 1u);   // Black long: b-file
    ASSERT_TRUE(setUpFenPosition(fen));
    EXPECT_EQ(findLegalMove(rootPosition(), sq("d1"), sq("g1"), 0), makeMove(sq("d1"), sq("g1"), KindCastle));
    EXPECT_EQ(findLegalMove(rootPosition(), sq("d1"), sq("b1"), 0), makeMove(sq("d1"), sq("b1"), KindCastle));
}

}  // namespace
}  // namespace zelmar
