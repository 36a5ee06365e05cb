#include "search/move_ordering.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "board/history.h"
#include "board/make_move.h"
#include "board/movegen.h"
#include "core/engine_state.h"
#include "core/search_state.h"
#include "core/settings.h"
#include "tests/board/board_fixture.h"
#include "tests/support/chess_text.h"

namespace zelmar {
namespace {

using testing::sq;

Move move(const char* from, const char* to, int kind = KindQuiet) { return makeMove(sq(from), sq(to), kind); }
Move checking(Move m) { return static_cast<Move>(m | kCheckBit); }

constexpr char kStart[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Fresh statistics on the start position.
class OrderingStatistics : public ::testing::Test {
protected:
    void SetUp() override {
        pos = &testing::setUpFen(kStart);
        clearOrderingStatistics();
    }
    void TearDown() override { clearOrderingStatistics(); }  // the tables are shared by every test
    int index(const char* from, const char* to) const { return historyIndex(pos->pieceType[sq(from)], sq(to)); }
    Position* pos = nullptr;
};

// The cut move earns depth squared and a success; the quiet moves searched or
// skipped before it earn a try only. Captures, illegal moves, moves already marked
// as cutting at this depth and the moves after the cut are left alone.
TEST_F(OrderingStatistics, DepthFiveCutoffCreditsTheCutAndChargesEarlierQuietMoves) {
    const int depth = 5, ply = 3;
    pos->killers[0][ply] = 77;
    const std::vector<ScoredMove> list = {
        {move("a2", "a3"), -30000},                  // searched, failed
        {move("b1", "c3"), kHashMoveScore},          // the hash move, failed
        {move("e2", "d3", KindCapture), 30003},      // not quiet
        {move("h2", "h3"), kIllegalScore},           // found illegal after make
        {move("d2", "d4"), kHashMoveScore + depth},  // already marked as a cut at this depth
        {move("g1", "f3"), kHashMoveScore + depth},  // the cut
        {move("c2", "c3"), -30000},                  // never reached
    };
    recordCutoff(*pos, White, ply, depth, &list[5], &list[0]);

    const int cut = index("g1", "f3");
    EXPECT_EQ(historyTable[White][cut], 25);
    EXPECT_EQ(moveStatistics[White][cut].tries, 1 + 5);
    EXPECT_EQ(moveStatistics[White][cut].successes, 5);
    EXPECT_EQ(moveStatistics[White][cut].ratio, 5 * 256 / 6);
    EXPECT_EQ(pos->killers[0][ply], cut);
    EXPECT_EQ(pos->killers[1][ply], 77);

    for (const char* fromTo : {"a2a3", "b1c3"}) {
        const int i = index(std::string(fromTo, 2).c_str(), fromTo + 2);
        EXPECT_EQ(moveStatistics[White][i].tries, 6) << fromTo;
        EXPECT_EQ(moveStatistics[White][i].successes, 0) << fromTo;
        EXPECT_EQ(historyTable[White][i], 0) << fromTo;
    }
    for (const char* fromTo : {"e2d3", "h2h3", "d2d4", "c2c3"})
        EXPECT_EQ(moveStatistics[White][index(std::string(fromTo, 2).c_str(), fromTo + 2)].tries, 1) << fromTo;
    EXPECT_EQ(moveStatistics[Black][cut].tries, 1);  // the other colour's table is untouched
}

TEST_F(OrderingStatistics, CaptureCutIsNotRecorded) {
    const std::vector<ScoredMove> list = {{move("a2", "a3"), -30000}, {move("e2", "d3", KindCapture), 32705}};
    recordCutoff(*pos, White, 2, 5, &list[1], &list[0]);
    EXPECT_EQ(moveStatistics[White][index("a2", "a3")].tries, 1);
    EXPECT_EQ(moveStatistics[White][index("e2", "d3")].tries, 1);
    EXPECT_EQ(pos->killers[0][2], 0);
}

// Killer 2 takes the old killer 1 only when a different move cuts.
TEST_F(OrderingStatistics, KillersShiftOnlyForANewMove) {
    const ScoredMove knight[] = {{move("g1", "f3"), 32701}};
    const ScoredMove pawn[] = {{move("e2", "e4"), 32701}};
    recordCutoff(*pos, White, 4, 1, knight, knight);
    recordCutoff(*pos, White, 4, 1, pawn, pawn);
    recordCutoff(*pos, White, 4, 1, pawn, pawn);
    EXPECT_EQ(pos->killers[0][4], index("e2", "e4"));
    EXPECT_EQ(pos->killers[1][4], index("g1", "f3"));
    EXPECT_EQ(pos->killers[0][5], 0);  // other plies keep theirs
}

TEST_F(OrderingStatistics, FirstCutAfterAClearGivesRatioHalf) {
    const int i = index("g1", "f3");
    EXPECT_EQ(moveStatistics[White][i].tries, 1);
    EXPECT_EQ(moveStatistics[White][i].ratio, 0);
    const ScoredMove cut[] = {{move("g1", "f3"), 32701}};
    recordCutoff(*pos, White, 1, 1, cut, cut);
    EXPECT_EQ(moveStatistics[White][i].ratio, 128);
}

// Near overflow both counts are halved; a move that always cut then has the
// ratio 255, which a byte can hold, not 256.
TEST_F(OrderingStatistics, HalvedCountsOfAnAlwaysCuttingMoveGiveRatio255) {
    const int i = index("g1", "f3"), j = index("a2", "a3");
    moveStatistics[White][i].tries = 65465;
    moveStatistics[White][i].successes = 65464;
    moveStatistics[White][j].tries = 65469;
    moveStatistics[White][j].successes = 40000;
    const ScoredMove list[] = {{move("a2", "a3"), -30000}, {move("g1", "f3"), 32705}};
    recordCutoff(*pos, White, 1, 5, &list[1], &list[0]);
    EXPECT_EQ(moveStatistics[White][i].tries, 32735);
    EXPECT_EQ(moveStatistics[White][i].successes, 32735);
    EXPECT_EQ(moveStatistics[White][i].ratio, 255);
    // An earlier move's pair is halved the same way when its tries run over.
    EXPECT_EQ(moveStatistics[White][j].tries, (65474 + 1) / 2);
    EXPECT_EQ(moveStatistics[White][j].successes, 20000);
    EXPECT_EQ(moveStatistics[White][j].ratio, 20000 * 256 / 32737);
}

// Past 60000 the whole table of both colours is halved, rounding up, the entry
// that overflowed included; 60000 itself is still allowed.
TEST_F(OrderingStatistics, HistoryScorePast60000HalvesBothColours) {
    const int i = index("g1", "f3"), j = index("e2", "e4");
    historyTable[White][i] = 59975;
    historyTable[White][j] = 101;
    historyTable[Black][j] = 7;
    const ScoredMove cut[] = {{move("g1", "f3"), 32705}};
    recordCutoff(*pos, White, 1, 5, cut, cut);
    EXPECT_EQ(historyTable[White][i], 60000);
    EXPECT_EQ(historyTable[White][j], 101);

    addHistoryScore(White, i, 1);
    EXPECT_EQ(historyTable[White][i], 30001);
    EXPECT_EQ(historyTable[White][j], 51);
    EXPECT_EQ(historyTable[Black][j], 4);
}

TEST_F(OrderingStatistics, RootBonusCreditsOnlyQuietBestMoves) {
    Position& castling = testing::setUpFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    rootBonus(castling, White, checking(move("e1", "g1", KindCastle)), 4);
    rootBonus(castling, White, move("a1", "a8", KindCapture), 4);
    rootBonus(castling, Black, move("h8", "h5"), 3);
    EXPECT_EQ(historyTable[White][historyIndex(King, sq("g1"))], 16);
    EXPECT_EQ(historyTable[White][historyIndex(Rook, sq("a8"))], 0);
    EXPECT_EQ(historyTable[Black][historyIndex(Rook, sq("h5"))], 9);
}

// Retain Hash keeps a quarter of the statistics and the ratios; without it they
// start afresh. The root's killers go either way.
TEST_F(OrderingStatistics, AgingQuartersOrClears) {
    const int i = index("g1", "f3");
    for (const bool retain : {true, false}) {
        SCOPED_TRACE(retain ? "retain" : "clear");
        historyTable[Black][i] = 4003;
        moveStatistics[Black][i].tries = 4001;
        moveStatistics[Black][i].successes = 2;
        moveStatistics[Black][i].ratio = 99;
        rootPosition().killers[1][7] = 12;
        ageOrderingStatistics(retain);
        EXPECT_EQ(historyTable[Black][i], retain ? 1000 : 0);
        EXPECT_EQ(moveStatistics[Black][i].tries, retain ? 1001 : 1);
        EXPECT_EQ(moveStatistics[Black][i].successes, retain ? 1 : 0);
        EXPECT_EQ(moveStatistics[Black][i].ratio, retain ? 99 : 0);
        EXPECT_EQ(rootPosition().killers[1][7], 0);
    }
}

// The threshold follows "Forward Pruning" and is moved one step by how many nodes
// the search can expect to visit.
class PruneThreshold : public ::testing::Test {
protected:
    void SetUp() override {
        saved = {settings.forwardPruning, engineState.baselineSpeed, engineState.threadsInUse,
                 engineState.coreThreadsMaximum};
    }
    void TearDown() override {
        settings.forwardPruning = std::get<0>(saved);
        engineState.baselineSpeed = std::get<1>(saved);
        engineState.threadsInUse = std::get<2>(saved);
        engineState.coreThreadsMaximum = std::get<3>(saved);
    }
    std::tuple<i32, u32, i32, i32> saved;
};

TEST_F(PruneThreshold, ExpectedSearchSizeMovesTheThreshold) {
    struct Case {
        int forwardPruning;
        u32 baseline, targetMs;
        int processors, threads, expected;
    };
    // The processors the engine may use set the scale; the threads of the search
    // (one with the strength limit on) do not.
    const Case cases[] = {
        {10, 100000, 10000, 1, 1, 144},       // 15200 expected nodes: small
        {10, 1000000, 10000, 1, 1, 144},      // 152320: just small
        {10, 1000000, 10000, 2, 2, 160},      // 266560: ordinary
        {10, 1000000, 10000, 2, 1, 160},      // one thread of two processors: the same
        {10, 1000000, 100000, 8, 8, 176},     // large
        {10, 1000000, 100000, 8, 1, 176},
        {10, 200000, 25600, 12, 12, 176},     // more than 8 processors count as 8
        {10, 256, 238000000, 1, 1, 144},      // an endless target counts as 14400 x 256 ms
        {10, 255, 100000, 8, 8, 144},         // no usable speed measurement
        {10, 1000000, 255, 8, 8, 144},        // a target too short to measure
        {15, 1000000, 100000, 8, 8, 256},
        {1, 100000, 1000, 1, 1, 0},
        {0, 1000000, 100000, 8, 8, 0},        // no history conditions at all
        {16, 100000, 1000, 1, 1, 256},        // every move eligible
    };
    for (const Case& c : cases) {
        settings.forwardPruning = c.forwardPruning * 16;
        engineState.baselineSpeed = c.baseline;
        engineState.coreThreadsMaximum = c.processors;
        engineState.threadsInUse = c.threads;
        setPruneThreshold(c.targetMs);
        EXPECT_EQ(searchState.pruneThreshold, c.expected)
            << "Forward Pruning " << c.forwardPruning << ", " << c.baseline << " nps, " << c.targetMs << " ms, "
            << c.processors << " processors, " << c.threads << " threads";
    }
}

struct ValidateCase {
    const char* fen;
    Move move;
    bool valid;
    int kind;   // the completed kind when valid
    const char* what;
};

void PrintTo(const ValidateCase& c, std::ostream* out) { *out << c.what << " in " << c.fen; }

class ValidateMove : public ::testing::TestWithParam<ValidateCase> {};

TEST_P(ValidateMove, AcceptsAndCompletesOnlyPlayableMoves) {
    const ValidateCase& c = GetParam();
    Position& pos = testing::setUpFen(c.fen);
    Move m = c.move;
    ASSERT_EQ(validateMove(pos, pos.sideToMove, m), c.valid);
    if (c.valid) {
        EXPECT_EQ(m, static_cast<Move>((c.move & kCheckBit) | makeMove(moveFrom(c.move), moveTo(c.move), c.kind)));
    }
}

constexpr char kPawns[] = "r3k2r/1P4P1/8/2pP4/8/8/P3P3/R3K2R w KQkq c6 0 1";
constexpr char kPieces[] = "4k3/8/3p4/8/3nP3/8/1B3N2/4K3 w - - 0 1";
constexpr char kChess960[] = "1r1k3r/8/8/8/8/8/2R5/1R1K3R w BHbh - 0 1";

INSTANTIATE_TEST_SUITE_P(
    Cases, ValidateMove,
    ::testing::Values(
        ValidateCase{kPieces, move("e3", "e4"), false, 0, "empty origin"},
        ValidateCase{kPieces, move("d4", "c2"), false, 0, "enemy piece on the origin"},
        ValidateCase{kPieces, move("f2", "f4"), false, 0, "knight to a square it does not attack"},
        ValidateCase{kPieces, move("f2", "g4"), true, KindQuiet, "knight move"},
        ValidateCase{kPieces, move("b2", "d4"), true, KindCapture, "capture gets its kind"},
        ValidateCase{kPieces, move("b2", "e5"), false, 0, "bishop through a piece"},
        ValidateCase{kPieces, move("b2", "c3", KindCapture), true, KindQuiet, "stale capture kind dropped"},
        ValidateCase{kPieces, checking(move("b2", "a3")), true, KindQuiet, "check mark kept"},
        ValidateCase{kPieces, move("f2", "e4"), false, 0, "onto an own piece"},
        ValidateCase{kPieces, move("e1", "f2"), false, 0, "king onto an own piece"},
        ValidateCase{kPieces, move("e1", "e2"), false, 0, "king onto an attacked square"},
        ValidateCase{kPieces, move("e1", "d2"), true, KindQuiet, "king step"},
        ValidateCase{kPieces, move("e1", "e3"), false, 0, "king jumping two squares"},
        ValidateCase{kPieces, move("e1", "g1"), false, 0, "king two squares without castling rights"},
        ValidateCase{kPawns, move("b7", "b8"), true, KindPromoQueen, "push to the last rank"},
        ValidateCase{kPawns, move("b7", "b8", KindPromoKnight), true, KindPromoKnight, "under-promotion kept"},
        ValidateCase{kPawns, move("g7", "h8"), true, KindPromoQueen, "capture onto the last rank"},
        ValidateCase{kPawns, move("g7", "h8", KindPromoRook), true, KindPromoRook, "capturing under-promotion"},
        ValidateCase{kPawns, move("g7", "g8"), true, KindPromoQueen, "second promotion push"},
        ValidateCase{kPawns, move("g7", "f8"), false, 0, "diagonal onto an empty square"},
        ValidateCase{kPawns, move("d5", "c6"), true, KindEnPassant, "en passant"},
        ValidateCase{kPawns, move("d5", "e6"), false, 0, "diagonal beside the en passant square"},
        ValidateCase{kPawns, move("d5", "d6", KindPromoQueen), true, KindQuiet, "promotion kind off the last rank"},
        ValidateCase{kPawns, move("a2", "a4"), true, KindQuiet, "double step"},
        ValidateCase{kPawns, move("e2", "e5"), false, 0, "three steps"},
        ValidateCase{kPawns, move("a2", "b3"), false, 0, "diagonal onto nothing"},
        ValidateCase{kPawns, move("d5", "d4"), false, 0, "backwards"},
        ValidateCase{"4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", move("e2", "e4"), false, 0, "double step over a piece"},
        ValidateCase{"4k3/8/8/8/4n3/8/4P3/4K3 w - - 0 1", move("e2", "e4"), false, 0, "double step onto a piece"},
        ValidateCase{"4k3/8/8/8/8/4P3/8/4K3 w - - 0 1", move("e3", "e5"), false, 0, "double step off the second rank"},
        ValidateCase{"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", move("d4", "e3"), true, KindEnPassant, "black en passant"},
        ValidateCase{"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", move("a2", "a1"), true, KindPromoQueen, "black promotes"},
        ValidateCase{kPawns, move("e1", "g1"), true, KindCastle, "castling king side"},
        ValidateCase{kPawns, move("e1", "c1"), true, KindCastle, "castling queen side"},
        ValidateCase{"r3k2r/8/8/8/8/8/8/R3K1NR w KQkq - 0 1", move("e1", "g1"), false, 0, "castling through a piece"},
        ValidateCase{"r3k2r/8/8/8/8/8/8/RN2K2R w KQkq - 0 1", move("e1", "c1"), false, 0, "b-file blocked"},
        ValidateCase{"r3k2r/8/8/8/8/8/5p2/R3K2R w KQkq - 0 1", move("e1", "g1"), false, 0, "castling out of check"},
        ValidateCase{"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", move("e1", "g1"), false, 0, "right lost"},
        ValidateCase{"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", move("e8", "c8"), true, KindCastle, "black castles"},
        ValidateCase{"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", move("e1", "h1"), false, 0, "onto the rook outside Chess960"},
        ValidateCase{kChess960, move("d1", "h1"), true, KindCastle, "Chess960 king side"},
        ValidateCase{kChess960, move("d1", "b1"), true, KindCastle, "Chess960 queen side"},
        ValidateCase{kChess960, move("d1", "c2"), false, 0, "onto an own rook that does not castle"},
        ValidateCase{kChess960, move("d1", "c2", KindCastle), false, 0, "castling kind does not help"},
        ValidateCase{kChess960, move("d1", "f1"), false, 0, "two squares along the rank in Chess960"},
        ValidateCase{kChess960, move("d1", "e2"), true, KindQuiet, "Chess960 king step"}),
    [](const ::testing::TestParamInfo<ValidateCase>& info) {
        std::string name;
        for (const char* ch = info.param.what; *ch; ++ch)
            if (std::isalnum(static_cast<unsigned char>(*ch))) name += *ch;
        return name;
    });

// A king that went away and came back has lost castling though its rooks never moved.
TEST(ValidateMoveCastling, KingThatHasMovedCannotCastle) {
    Position& pos = testing::setUpFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    for (const Move m : {move("e1", "f1"), move("e8", "f8"), move("f1", "e1"), move("f8", "e8")}) make(pos, m);
    for (Move castling : {move("e1", "g1"), move("e1", "c1")}) EXPECT_FALSE(validateMove(pos, White, castling));
    Move step = move("e1", "f1");
    EXPECT_TRUE(validateMove(pos, White, step));
}

// Every pseudo-legal move the generator makes validates to the same move, and no
// other origin and destination pair of the side to move does: validation and
// generation agree on pins left untested, castling rules and kinds.
TEST(ValidateMoveAgreement, AcceptsExactlyTheGeneratedMoves) {
    const std::string fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
        "2r1kr2/8/8/8/8/8/8/1R2K1R1 w GBgc - 0 1",
        "rk2r3/8/8/8/8/8/8/RK2R3 w AEae - 0 1",
    };
    for (const std::string& base : fens)
        for (const std::string& fen : {base, testing::colourFlipped(base)}) {
            SCOPED_TRACE(fen);
            Position& pos = testing::setUpFen(fen);
            const int side = pos.sideToMove;
            const int count = generateAll(pos, side, 0, kModeFullWidth);
            std::map<std::pair<int, int>, Move> generated;  // under-promotions left out
            for (int k = 0; k < count; ++k) {
                const Move m = static_cast<Move>(pos.listStart[0][k].move & ~kCheckBit);
                if (!isPromotion(m) || moveKind(m) == KindPromoQueen) generated[{moveFrom(m), moveTo(m)}] = m;
            }
            int accepted = 0;
            for (int from = 0; from < 64; ++from)
                for (int to = 0; to < 64; ++to) {
                    Move m = makeMove(from, to, KindQuiet);
                    const bool valid = validateMove(pos, side, m);
                    const auto found = generated.find({from, to});
                    ASSERT_EQ(valid, found != generated.end()) << from << "-" << to;
                    if (valid) {
                        EXPECT_EQ(m, found->second) << from << "-" << to;
                        ++accepted;
                    }
                }
            EXPECT_EQ(accepted, static_cast<int>(generated.size()));
        }
}

// Picking takes the highest score left, the earliest of equal ones.
TEST(PickMove, HighestFirstEarliestOnTies) {
    std::vector<ScoredMove> list = {{1, 5}, {2, 9}, {3, -3}, {4, 9}, {5, 5}, {6, 9}};
    std::vector<Move> order;
    for (auto current = list.begin(); current != list.end(); ++current) {
        pickMove(&*current, list.data() + list.size());
        order.push_back(current->move);
    }
    EXPECT_EQ(order, (std::vector<Move>{2, 4, 6, 1, 5, 3}));
}

}  // namespace
}  // namespace zelmar
