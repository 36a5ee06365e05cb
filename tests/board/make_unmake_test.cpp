#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "board/board_snapshot.h"
#include "board/castling.h"
#include "board/game_moves.h"
#include "board/game_record.h"
#include "board/keys.h"
#include "board/make_move.h"
#include "board/movegen.h"
#include "board/verify.h"
#include "tests/board/board_fixture.h"

namespace zelmar {
namespace {

using testing::setUpFen;

std::string moveName(Move m) {
    const char files[] = "abcdefgh";
    std::string s{files[fileOf(moveFrom(m))], char('1' + rankOf(moveFrom(m))), files[fileOf(moveTo(m))],
                  char('1' + rankOf(moveTo(m)))};
    return s + " kind " + std::to_string(moveKind(m));
}

std::string boardText(const Position& pos) {
    std::string out;
    for (int rank = 7; rank >= 0; --rank) {
        for (int file = 0; file < 8; ++file) {
            const int sq = makeSquare(file, rank);
            out += kPieceLetters[pos.pieceType[sq] + (pos.pieceColour[sq] == Black ? 6 : 0)];
        }
        out += '\n';
    }
    return out + (pos.sideToMove == White ? "White" : "Black") + " to move\n";
}

struct RandomGames : ::testing::TestWithParam<const char*> {};

// Random legal games: after every make the position must equal a recomputation
// from scratch, and every unmake must restore the position exactly.
TEST_P(RandomGames, MakeAndUnmakeKeepEveryDerivedFieldExact) {
    std::mt19937 random(20261213);
    auto before = std::make_unique<BoardSnapshot>();
    auto after = std::make_unique<BoardSnapshot>();
    const int games = 300, maxPlies = 120;
    for (int game = 0; game < games; ++game) {
        Position& pos = setUpFen(GetParam());
        ASSERT_EQ(verifyPosition(pos), "");
        for (int plyCount = 0; plyCount < maxPlies && pos.undoTop - pos.undo < kUndoStackSize - 2; ++plyCount) {
            // Every list at the same place: a random game goes deeper than a search's move stack allows.
            const int ply = 1;
            const int count = generateAll(pos, pos.sideToMove, ply, 0);
            std::vector<Move> legal;
            takeBoardSnapshot(*before, pos);
            for (int i = 0; i < count; ++i) {
                const Move m = pos.listStart[ply][i].move;
                const u32 predictedKeyHigh = keyHighAfter(pos, m);
                make(pos, m);
                ASSERT_EQ(pos.keyHigh, predictedKeyHigh) << "key half foretold for " << moveName(m);
                if (!leftKingAttacked(pos)) {
                    legal.push_back(m);
                    ASSERT_EQ(verifyPosition(pos), "") << GetParam() << " game " << game << " after " << moveName(m);
                }
                unmake(pos);
                takeBoardSnapshot(*after, pos);
                ASSERT_EQ(boardDifferences(*before, *after), "") << "unmake of " << moveName(m) << " in game " << game
                                                                 << "\n" << boardText(pos);
            }
            if (legal.empty()) break;
            make(pos, legal[random() % legal.size()]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Positions, RandomGames,
    ::testing::Values("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
                      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
                      // Chess960 start with the castling rooks named by file.
                      "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
                      "2r1kr2/8/8/8/8/8/8/1R2K1R1 w GBgc - 0 1"));

// The comparison behind the check above, and behind the debug build's check of
// every unmake, must see a change of any part of the board.
TEST(BoardSnapshot, NamesTheFirstDifferingElementOfEachField) {
    Position& pos = setUpFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    auto before = std::make_unique<BoardSnapshot>();
    auto now = std::make_unique<BoardSnapshot>();
    takeBoardSnapshot(*before, pos);
    takeBoardSnapshot(*now, pos);
    EXPECT_EQ(boardDifferences(*before, *now), "");

    make(pos, makeMove(12, 28, KindQuiet));  // e2e4
    takeBoardSnapshot(*now, pos);
    const std::string moved = boardDifferences(*before, *now);
    for (const char* part : {"sideToMove: was 0, now 1", "pieceType[12]: was 1, now 0", "pieceColour[12]",
                             "movedCount[28]: was 0, now 1", "keyLow", "keyHigh", "attacks[", "lastTo: was 0, now 28"})
        EXPECT_NE(moved.find(part), std::string::npos) << part << " missing from:\n" << moved;
    unmake(pos);
    takeBoardSnapshot(*now, pos);
    EXPECT_EQ(boardDifferences(*before, *now), "");

    // A stale slot bit or moved counter on an empty square is not a difference;
    // a wrong hanging value is, on any square.
    pos.slotBit[35] ^= 4;
    pos.movedCount[35] = 7;
    takeBoardSnapshot(*now, pos);
    EXPECT_EQ(boardDifferences(*before, *now), "");
    pos.hanging[35] = 1;
    takeBoardSnapshot(*now, pos);
    EXPECT_EQ(boardDifferences(*before, *now), "hanging[35]: was 0, now 1\n");
    pos.hanging[35] = 0;
}

TEST(MakeUnmake, NullMoveRestoresKeyAndEnPassant) {
    Position& pos = setUpFen("rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3");
    ASSERT_EQ(pos.enPassant, 20);
    const u32 low = pos.keyLow, high = pos.keyHigh;
    makeNull(pos);
    EXPECT_EQ(pos.enPassant, 0);
    EXPECT_EQ(pos.keyLow, low ^ squareKeys[20]);
    EXPECT_EQ(pos.keyHigh, high);
    EXPECT_EQ(pos.sideToMove, White);
    unmakeNull(pos);
    EXPECT_EQ(pos.enPassant, 20);
    EXPECT_EQ(pos.keyLow, low);
    EXPECT_EQ(pos.sideToMove, Black);
    EXPECT_EQ(verifyPosition(pos), "");
}

// Key changes of single moves that the position text cannot see directly.
TEST(MakeUnmake, KeyFollowsEnPassantAndCastlingRights) {
    struct Case {
        const char* fen;
        Move move;
        u32 expectedLowChange;  // besides the piece keys
        const char* why;
    };
    initTables();
    const Case cases[] = {
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", makeMove(12, 28, KindQuiet), 0, "double step, no pawn beside it"},
        {"4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1", makeMove(12, 28, KindQuiet), squareKeys[20], "double step beside a pawn"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", makeMove(4, 5, KindQuiet), squareKeys[0] ^ squareKeys[7],
         "king's first move drops both rights"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", makeMove(7, 6, KindQuiet), squareKeys[7], "rook drops its own right"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", makeMove(0, 56, KindCapture), squareKeys[0],
         "taking the a8 rook drops only the mover's own right, not the victim's"},
    };
    for (const Case& c : cases) {
        Position& pos = setUpFen(c.fen);
        const u32 before = pos.keyLow;
        const int from = moveFrom(c.move), to = moveTo(c.move);
        const int mover = pos.pieceColour[from], type = pos.pieceType[from], victim = pos.pieceType[to];
        u32 pieces = pieceKey(mover, type, from).low ^ pieceKey(mover, type, to).low;
        if (victim) pieces ^= pieceKey(mover ^ 1, victim, to).low;
        make(pos, c.move);
        EXPECT_EQ(pos.keyLow ^ before ^ pieces, c.expectedLowChange) << c.why;
        EXPECT_EQ(verifyPosition(pos), "") << c.why;
    }
}

TEST(MakeUnmake, MaterialGainOfSpecialMoves) {
    struct Case {
        const char* fen;
        Move move;
        int lastGain;
    };
    const Case cases[] = {
        {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", makeMove(48, 57, KindPromoQueen), 640 + 1120},
        {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", makeMove(48, 57, KindPromoKnight), 640},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", makeMove(36, 43, KindEnPassant), 128},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", makeMove(4, 6, KindCastle), 64},
    };
    for (const Case& c : cases) {
        Position& pos = setUpFen(c.fen);
        make(pos, c.move);
        EXPECT_EQ(pos.lastGain, c.lastGain) << c.fen;
        EXPECT_EQ(verifyPosition(pos), "") << c.fen;
    }
    // En passant removes the pawn behind the destination square.
    Position& pos = setUpFen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    make(pos, makeMove(36, 43, KindEnPassant));
    EXPECT_EQ(pos.pieceType[35], NoPiece);
}

TEST(GameMoves, IllegalGameMoveLeavesRootAndRecordUnchanged) {
    Position& pos = setUpFen("4k3/8/8/8/8/8/4R3/4K3 b - - 0 1");  // black king on e8, rook on e2
    const u32 key = pos.keyLow;
    EXPECT_FALSE(applyGameMove(makeMove(60, 52, KindQuiet)));  // Ke7 walks into the rook's file
    EXPECT_EQ(pos.keyLow, key);
    EXPECT_EQ(gameRecord.current, 1);
    EXPECT_EQ(gameRecord.lastIndex, 1);
    EXPECT_EQ(verifyPosition(pos), "");
    EXPECT_TRUE(applyGameMove(makeMove(60, 59, KindQuiet)));
    EXPECT_EQ(gameRecord.current, 2);
}

// A knight and a king shuffle back and forth; one capture in the middle of the
// game lets the record be compacted from two plies before it, and play goes on.
// Without any capture or pawn move the record fills up and further moves are
// refused rather than written past its end.
TEST(GameMoves, LongGamesAreCompactedOrRefusedWhenFull) {
    const Move cycle[4] = {makeMove(6, 21, KindQuiet), makeMove(60, 59, KindQuiet), makeMove(21, 6, KindQuiet),
                           makeMove(59, 60, KindQuiet)};
    Position& pos = setUpFen("4k3/8/8/8/8/8/p7/1N2K1N1 w - - 0 1");
    int i = 0;
    for (; i < 200; ++i) ASSERT_TRUE(applyGameMove(cycle[i % 4]));
    ASSERT_TRUE(applyGameMove(makeMove(1, 8, KindCapture)));  // Nb1xa2 at ply 202
    // Now the black king stands on d8 after its reply; go on shuffling from there.
    ASSERT_TRUE(applyGameMove(cycle[1]));
    const Move after[4] = {cycle[0], cycle[3], cycle[2], cycle[1]};
    for (i = 0; i < 300; ++i) {
        ASSERT_TRUE(applyGameMove(after[i % 4])) << i;
        ASSERT_LE(pos.ply, 397);
    }
    EXPECT_EQ(pos.lastIrreversible, 2);
    EXPECT_EQ(gameRecord.current, pos.ply);
    EXPECT_EQ(gameRecord.entries[2].move & ~kCheckBit, makeMove(1, 8, KindCapture));
    EXPECT_EQ(verifyPosition(pos), "");

    setUpFen("4k3/8/8/8/8/8/8/4K1N1 w - - 0 1");
    int played = 0;
    while (played < 600 && applyGameMove(cycle[played % 4])) ++played;
    EXPECT_GT(played, 390);
    EXPECT_LT(played, 600);
    EXPECT_LT(gameRecord.current, kGameRecordSize);
    const u32 keyBefore = gameRecord.entries[gameRecord.current].keyLowBefore;
    takeBackGameMove();
    EXPECT_EQ(pos.keyLow, keyBefore);
    EXPECT_EQ(verifyPosition(pos), "");
}

}  // namespace
}  // namespace zelmar
