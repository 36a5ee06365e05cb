#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "board/castling.h"
#include "board/keys.h"
#include "board/make_move.h"
#include "board/movegen.h"
#include "board/repetition.h"
#include "board/setup.h"
#include "board/verify.h"
#include "tests/board/board_fixture.h"
#include "tests/support/chess_text.h"

namespace zelmar {
namespace {

using testing::setUpFen;
using testing::sq;

constexpr const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

TEST(PositionSetup, StartPositionSlots) {
    Position& pos = setUpFen(kStart);
    const struct {
        const char* square;
        int slot;
    } white[] = {{"e1", 0}, {"d1", 1}, {"a1", 2}, {"h1", 3}, {"f1", 4}, {"c1", 5}, {"b1", 6}, {"g1", 7},
                 {"a2", 15}, {"h2", 8}};
    for (const auto& w : white) EXPECT_EQ(pos.slotOf(sq(w.square)), w.slot) << w.square;
    EXPECT_EQ(pos.liveSlots[White], 0xFFFFu);
    EXPECT_EQ(pos.liveSlots[Black], 0xFFFFu);
    EXPECT_EQ(pos.material[White], 8 * 0x10000u + 2 * 0x100103u + 2 * 0x400103u + 2 * 0x1000105u + 0x400010Au);
    EXPECT_EQ(pos.valueSum[White], 8 * 128 + 4 * 416 + 2 * 640 + 1248);
    // f3 is reached by the g1 knight and the e2 and g2 pawns.
    const AttackRecord& f3 = pos.attacks[White][sq("f3")];
    EXPECT_EQ(f3.weights, 2 * 1024 + 256);
    EXPECT_EQ(f3.count, 3);
    // The d1 queen x-rays nothing: its lines end on pawns and minor pieces.
    EXPECT_EQ(pos.attacks[White][sq("d2")].xrayWeight, 0);
    EXPECT_EQ(verifyPosition(pos), "");
}

TEST(PositionSetup, QuotedKeysAreFixed) {
    initTables();
    EXPECT_EQ(pieceKey(White, Pawn, sq("e2")).low, 0x3183BAC4u);
    EXPECT_EQ(pieceKey(White, Pawn, sq("e2")).high, 0xB7A87CEEu);
    EXPECT_EQ(pieceKey(White, Knight, sq("e4")).low, 0x143D2787u);
    EXPECT_EQ(pieceKey(White, Knight, sq("e4")).high, 0x56B624ADu);
}

TEST(PositionSetup, CastlingRightsAreTheCornerSquareKeys) {
    const Position& with = setUpFen(kStart);
    const u32 low = with.keyLow, high = with.keyHigh;
    const Position& without = setUpFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1");
    EXPECT_EQ(without.keyHigh, high);
    EXPECT_EQ(without.keyLow ^ low, squareKeys[0] ^ squareKeys[7] ^ squareKeys[56] ^ squareKeys[63]);
}

TEST(PositionSetup, SecondLightBishopTakesLowestFreeSlotFromEight) {
    Position& pos = setUpFen("4k3/8/8/8/8/8/8/2B1KB1B w - - 0 1");  // c1 dark, f1 and h1 light
    EXPECT_EQ(pos.slotOf(sq("c1")), 5);
    EXPECT_EQ(pos.slotOf(sq("f1")), 4);
    EXPECT_EQ(pos.slotOf(sq("h1")), 8);
}

// X-rays through pieces that move along the same line, and none through others.
TEST(PositionSetup, XraysFollowLinesThroughLineMovers) {
    Position& pos = setUpFen("7k/8/8/8/Q7/8/8/R3K3 w - - 0 1");
    const u16 rookBit = static_cast<u16>(pos.slotBit[sq("a1")]);
    for (const char* square : {"a5", "a6", "a7", "a8"}) {
        EXPECT_EQ(pos.attacks[White][sq(square)].xrayAttackers, rookBit) << square;
        EXPECT_EQ(pos.attacks[White][sq(square)].xrayWeight, 2) << square;
    }
    EXPECT_TRUE(pos.attacks[White][sq("a4")].attackers & rookBit);
    EXPECT_EQ(verifyPosition(pos), "");

    // A bishop behind a rook on a diagonal sees the rook but nothing beyond it.
    Position& diag = setUpFen("4k3/8/8/8/8/2R5/8/B3K3 w - - 0 1");
    EXPECT_EQ(diag.attacks[White][sq("d4")].xrayAttackers, 0);
    EXPECT_EQ(diag.attacks[White][sq("d4")].weights & 0xC0, 0);
}

// Attack records built at set-up equal a recomputation, and the exchange-based
// hanging values are consistent, across batteries, pins and Chess960 rook files.
TEST(PositionSetup, VariedPositionsAgreeWithRecomputation) {
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "1k1r3r/pp1q1ppp/8/3Q4/8/8/PPP2PPP/2KRR3 b - - 0 1",       // rook and queen batteries
        "k7/8/2b5/3b4/4Q3/5B2/6B1/4K3 w - - 0 1",                 // bishop batteries meeting a queen
        "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
        "rk2r3/8/8/8/8/8/8/RK2R3 w EAea - 0 1",
    };
    for (const char* fen : fens) EXPECT_EQ(verifyPosition(setUpFen(fen)), "") << fen;
}

TEST(PositionSetup, EnPassantSquareNeedsAPawnThatCanTake) {
    const Position& none = setUpFen("4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1");
    EXPECT_EQ(none.enPassant, 0);
    const u32 key = none.keyLow;
    const Position& plain = setUpFen("4k3/8/8/8/4P3/8/8/4K3 b - - 0 1");
    EXPECT_EQ(plain.keyLow, key);
    const Position& taker = setUpFen("4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1");
    EXPECT_EQ(taker.enPassant, sq("e3"));
}

TEST(PositionSetup, SideGivingCheckIsRejectedAndRightsResetTheKing) {
    initTables();
    Placement p{};
    for (int sq = 0; sq < 64; ++sq) p.colour[sq] = NoColour;
    auto put = [&](const char* square, int type, int colour) {
        p.type[sq(square)] = static_cast<u8>(type);
        p.colour[sq(square)] = static_cast<u8>(colour);
    };
    put("e1", King, White);
    put("e8", King, Black);
    put("e4", Rook, White);
    Position& root = rootPosition();
    EXPECT_EQ(setupPosition(root, p, White, 0), 0);  // White to move could take the king
    EXPECT_EQ(setupPosition(root, p, Black, 0), 1);

    // Castling rights with the king off its home square still mark it unmoved.
    Placement q{};
    for (int sq = 0; sq < 64; ++sq) q.colour[sq] = NoColour;
    q.type[sq("d1")] = King;
    q.colour[sq("d1")] = White;
    q.type[sq("h1")] = Rook;
    q.colour[sq("h1")] = White;
    q.type[sq("e8")] = King;
    q.colour[sq("e8")] = Black;
    ASSERT_EQ(setupPosition(root, q, White, kSetupWhiteShort), 1);
    EXPECT_EQ(root.movedCount[sq("d1")], 0);
    EXPECT_EQ(root.movedCount[sq("h1")], 0);
}

}  // namespace
}  // namespace zelmar

namespace zelmar {
namespace {

// A worker's copy is self-contained: its references point into its own record and
// it can play moves without disturbing the position it was copied from.
TEST(WorkerCopy, CopyIsSelfContained) {
    Position& root = testing::setUpFen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    make(root, makeMove(sq("e5"), sq("g6"), KindCapture));
    const u32 rootKey = root.keyLow;
    Position& worker = positions[3];
    copyForWorker(worker, root, 3);
    EXPECT_EQ(worker.threadIndex, 3);
    EXPECT_EQ(worker.undoTop - worker.undo, root.undoTop - root.undo);
    EXPECT_EQ(worker.ownAttacks, worker.attacks[worker.sideToMove]);
    EXPECT_EQ(worker.pawnFiles[White], &worker.pawnFileBits[White][1]);
    EXPECT_EQ(worker.moversByDirection[0], worker.straightSliders);
    EXPECT_EQ(verifyPosition(worker), "");

    const int ply = static_cast<int>(worker.undoTop - worker.undo);
    const int count = generateAll(worker, worker.sideToMove, ply, 0);
    ASSERT_GT(count, 0);
    EXPECT_GE(worker.listStart[ply], worker.moveStack);
    EXPECT_LT(worker.listStart[ply], worker.moveStack + kMoveStackSize);
    make(worker, worker.listStart[ply][0].move);
    EXPECT_EQ(verifyPosition(worker), "");
    unmake(worker);
    unmake(worker);  // back past the move made before the copy
    EXPECT_EQ(verifyPosition(worker), "");
    EXPECT_EQ(root.keyLow, rootKey);
    EXPECT_EQ(verifyPosition(root), "");
}

// The copy takes only the live undo entries: whatever the record held before,
// the worker finds a repetition whose first occurrence lies below the node it was
// copied at, and unmakes back to the root exactly.
TEST(WorkerCopy, LiveHistoryIsEnoughForRepetitionAndUnmake) {
    Position& root = testing::setUpFen("4k3/8/8/8/8/8/4P3/4K1N1 w - - 0 1");
    const u32 startKey = root.keyLow;
    for (const auto& [from, to] : {std::pair{"g1", "f3"}, {"e8", "d8"}, {"f3", "g1"}, {"d8", "e8"}})
        make(root, makeMove(sq(from), sq(to), KindQuiet));
    ASSERT_EQ(root.keyLow, startKey);
    Position& worker = positions[4];
    std::memset(static_cast<void*>(&worker), 0xA5, kPositionCopyBytes);   // stale data of an earlier search
    copyForWorker(worker, root, 4);
    make(worker, makeMove(sq("g1"), sq("f3"), KindQuiet));
    EXPECT_TRUE(isRepetition(worker)) << "the same position stood four plies before the copy";
    for (int i = 0; i < 5; ++i) unmake(worker);
    EXPECT_EQ(worker.keyLow, startKey);
    EXPECT_EQ(worker.undoTop, worker.undo);
    EXPECT_EQ(verifyPosition(worker), "");
}

}  // namespace
}  // namespace zelmar
