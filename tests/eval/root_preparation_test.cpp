#include "eval/root_preparation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "board/game_moves.h"
#include "search/new_game.h"
#include "tests/board/board_fixture.h"
#include "tests/support/chess_text.h"
#include "tests/support/prepared_position.h"

namespace zelmar {
namespace {

using testing::setUpFen;
using testing::sq;
using testing::preparedPosition;

constexpr const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// Both sides have all four minor pieces out, kings still on e1 and e8.
constexpr const char* kDeveloped = "r2qk2r/pppbbppp/2n2n2/4p3/4P3/2N2N2/PPPBBPPP/R2QK2R w KQkq - 0 1";

int pst(int type, int colour, std::string_view square) { return evalTables.pst[type][colour][sq(square)]; }

void playQuiet(std::string_view from, std::string_view to) {
    ASSERT_TRUE(applyGameMove(makeMove(sq(from), sq(to), KindQuiet))) << from << to;
}


struct TableCase {
    int type;
    int colour;
    const char* square;
    int value;
};

TEST(RootPreparation, StartPositionKnightsLoseKingDistancesAndHomePenalties) {
    const Position& root = preparedPosition(kStart);
    EXPECT_EQ(root.gameStage, 16);
    EXPECT_EQ(evalTables.developedMinors[White], 0);
    EXPECT_EQ(evalTables.developedMinors[Black], 0);
    // Base value, minus the distances to e1 and e8, minus 14 on b1 and 17 on g1.
    const TableCase cases[] = {
        {Knight, White, "b1", -20 - 3 - 10 - 14}, {Knight, White, "g1", -20 - 2 - 9 - 17},
        {Knight, White, "e4", 20 - 3 - 4},        {Knight, White, "d5", 25 - 5 - 4},
        {Knight, White, "a8", -20 - 11 - 4},      {Knight, White, "c3", 10 - 4 - 7},
        {Knight, Black, "b8", -20 - 10 - 3 - 14}, {Knight, Black, "g8", -20 - 9 - 2 - 17},
        {Knight, Black, "e5", 20 - 4 - 3},        {Knight, Black, "b1", -5 - 3 - 10},
    };
    for (const TableCase& c : cases) EXPECT_EQ(pst(c.type, c.colour, c.square), c.value) << c.square;
}

TEST(RootPreparation, FullMaterialTables) {
    preparedPosition(kStart);
    const TableCase cases[] = {
        // Bishops: base + 12, home squares c and f less 8.
        {Bishop, White, "c1", -4 + 12 - 8}, {Bishop, White, "f1", -4 + 12 - 8}, {Bishop, White, "d3", 6 + 12},
        {Bishop, Black, "c8", -4 + 12 - 8}, {Bishop, Black, "c1", -4 + 12},     {Bishop, White, "c8", -4 + 12},
        // Rooks: file value less the rank-or-file distance to the enemy king.
        {Rook, White, "a1", -1 - 4}, {Rook, White, "d4", 3 - 1}, {Rook, White, "e3", 3},
        {Rook, Black, "a8", -1 - 4}, {Rook, Black, "h5", -1 - 3},
        // Queens stay on their base while the minor pieces are at home.
        {Queen, White, "d1", 0}, {Queen, White, "a2", -10}, {Queen, White, "e7", 6},
        {Queen, Black, "a7", -10}, {Queen, Black, "e2", 6},
        // Pawns at full material: base - 8.
        {Pawn, White, "e2", -10}, {Pawn, White, "e4", 14}, {Pawn, White, "a7", 6},
        {Pawn, Black, "e7", -10}, {Pawn, Black, "e5", 14}, {Pawn, Black, "a2", 6},
        // Kings: (opening x 16 + endgame x 1) >> 4, rounded down.
        {King, White, "g1", 2}, {King, White, "e4", -31}, {King, White, "a1", -1},
        {King, Black, "g8", 2}, {King, Black, "e5", -31}, {King, Black, "h8", -1},
    };
    for (const TableCase& c : cases)
        EXPECT_EQ(pst(c.type, c.colour, c.square), c.value) << c.type << " " << c.colour << " " << c.square;
    // The default centralisation table.
    const struct {
        const char* square;
        int value;
    } centre[] = {{"a1", 1}, {"h8", 1}, {"b2", 32}, {"c6", 56}, {"d4", 72}, {"e5", 72}, {"g4", 48}};
    for (const auto& c : centre) EXPECT_EQ(evalTables.kingCentre[sq(c.square)], c.value) << c.square;
}

TEST(RootPreparation, MiddleStagePawnAndKingValuesRound) {
    // Queen, rook and bishop each, no pawns: stage 7, halfStage 3, endgameHalf 5.
    const Position& root = preparedPosition("r1bqk3/8/8/8/8/8/8/R1BQK3 w - - 0 1");
    ASSERT_EQ(root.gameStage, 7);
    const TableCase cases[] = {
        // base x 11 / 16 (towards zero) - 8 + 5
        {Pawn, White, "e2", -4}, {Pawn, White, "c2", -3}, {Pawn, White, "e4", 12}, {Pawn, White, "a7", 6},
        {Pawn, Black, "e7", -4}, {Pawn, Black, "c7", -3}, {Pawn, Black, "e5", 12}, {Pawn, Black, "a2", 6},
        // (opening x 7 + endgame x 10) >> 4, no pawn term without pawns
        {King, White, "e4", 6}, {King, White, "a1", -2}, {King, White, "g1", 2}, {King, White, "b2", 4},
        {King, White, "c3", 2}, {King, Black, "e4", 6}, {King, Black, "a1", -2},
    };
    for (const TableCase& c : cases)
        EXPECT_EQ(pst(c.type, c.colour, c.square), c.value) << c.type << " " << c.colour << " " << c.square;
    // Only the knights have left home.
    EXPECT_EQ(evalTables.developedMinors[White], 3);
    EXPECT_EQ(evalTables.developedMinors[Black], 3);
}

TEST(RootPreparation, PawnEndgameKingPlacement) {
    const struct {
        const char* fen;
        const char* square;
        int value;
    } cases[] = {
        // Two free isolated pawns: both run two squares ahead.
        {"7k/8/8/5p2/2P5/8/8/K7 w - - 0 1", "e4", -52},
        {"7k/8/8/5p2/2P5/8/8/K7 w - - 0 1", "a1", -155},
        // Blocked pawns only count the square in front.
        {"1k6/8/8/4p3/4P3/8/8/6K1 w - - 0 1", "e1", -22},
        {"1k6/8/8/4p3/4P3/8/8/6K1 w - - 0 1", "d3", -2},
        // Paths crossing enemy pawn captures count twice; White is a pawn up, so both
        // sides still count the two-square start.
        {"k7/4p3/8/3P4/8/8/7P/K7 w - - 0 1", "e4", -50},
        {"k7/4p3/8/3P4/8/8/7P/K7 w - - 0 1", "h8", -78},
        // Connected pawns are not isolated; pawns on their seventh rank aim at the promotion square.
        {"k7/6P1/8/8/8/7P/1pp5/4K3 w - - 0 1", "e1", -90},
        {"k7/6P1/8/8/8/7P/1pp5/4K3 w - - 0 1", "g6", -78},
    };
    for (const auto& c : cases) {
        const Position& root = preparedPosition(c.fen);
        ASSERT_EQ(root.gameStage, 1) << c.fen;
        EXPECT_EQ(pawnEndgameKing(root, sq(c.square)), c.value) << c.fen << " " << c.square;
    }
}

TEST(RootPreparation, KingTablesInPawnEndingsAddPawnPlacementForBothColours) {
    preparedPosition("k7/4p3/8/3P4/8/8/7P/K7 w - - 0 1");
    // Endgame base (stage 1: (opening + 16 x endgame) >> 4) plus the pawn term.
    const TableCase cases[] = {
        {King, White, "e4", 31 - 50}, {King, White, "h8", -2 - 78},
        {King, Black, "e4", 31 - 50}, {King, Black, "h8", -2 - 78},
    };
    for (const TableCase& c : cases) EXPECT_EQ(pst(c.type, c.colour, c.square), c.value) << c.colour << c.square;
    for (int s = 0; s < 64; ++s) EXPECT_EQ(evalTables.pst[King][White][s], evalTables.pst[King][Black][s]) << s;
}

TEST(RootPreparation, PawnTermInKingTablesStopsAtStageNine) {
    // The pawns of the first placement case; queens and rooks give stage 8, one more
    // minor piece each (for a rook) gives stage 9.
    const Position& stage8 = preparedPosition("3qrr1k/8/8/5p2/2P5/8/8/K2QRR2 w - - 0 1");
    ASSERT_EQ(stage8.gameStage, 8);
    // (endgameWeight - 8) / 2 + 1 = 1: 6 - distances / 2 on top of the base.
    EXPECT_EQ(pst(King, White, "e4"), 2 + 6 - 33 / 2);
    EXPECT_EQ(pst(King, Black, "a1"), -2 + 6 - 74 / 2);

    const Position& stage9 = preparedPosition("2nqrb1k/8/8/5p2/2P5/8/8/K1NQRB2 w - - 0 1");
    ASSERT_EQ(stage9.gameStage, 9);
    EXPECT_EQ(pst(King, White, "e4"), -2);
    EXPECT_EQ(pst(King, Black, "a1"), -1);
}

TEST(RootPreparation, PawnStormFollowsTheKingsWings) {
    constexpr int any = -1;
    const struct {
        const char* fen;
        int stage;
        int shift[2];
        int files[2];
    } cases[] = {
        // Opposite wings.
        {"2kr3r/pppq1ppp/8/8/8/8/PPPQ1PPP/R4RK1 w - - 0 1", 8, {2, 2}, {0x07, 0xE0}},
        {"r4rk1/pppq1ppp/8/8/8/8/PPPQ1PPP/2KR3R w - - 0 1", 8, {2, 2}, {0xE0, 0x07}},
        // Same wing.
        {"r4rk1/pppq1ppp/8/8/8/8/PPPQ1PPP/R4RK1 w - - 0 1", 8, {0, 0}, {0x07, 0x07}},
        {"2kr3r/pppq1ppp/8/8/8/8/PPPQ1PPP/2KR3R w - - 0 1", 8, {0, 0}, {0xE0, 0xE0}},
        // A king in the centre starts no storm; the other king still sees a same-wing storm.
        {"r4rk1/pppq1ppp/8/8/8/8/PPPQ1PPP/R2K3R w - - 0 1", 8, {4, 0}, {any, 0x07}},
        {"r3k2r/pppq1ppp/8/8/8/8/PPPQ1PPP/2KR3R w - - 0 1", 8, {0, 4}, {0xE0, any}},
        // Too little material left for an attack on the king.
        {"2kr4/pppq1ppp/8/8/8/8/PPPQ1PPP/5RK1 w - - 0 1", 4, {4, 4}, {any, any}},
        {"2kr4/pppq1ppp/8/8/8/8/PPPQ1PPP/2KR4 w - - 0 1", 4, {4, 4}, {any, any}},
    };
    for (const auto& c : cases) {
        const Position& root = preparedPosition(c.fen);
        ASSERT_EQ(root.gameStage, c.stage) << c.fen;
        for (int colour = White; colour <= Black; ++colour) {
            EXPECT_EQ(evalTables.stormShift[colour], c.shift[colour]) << c.fen << " colour " << colour;
            if (c.files[colour] != any) {
                EXPECT_EQ(evalTables.stormFiles[colour], c.files[colour]) << c.fen << " colour " << colour;
            }
        }
    }
}

TEST(RootPreparation, KnightAndBishopMateDrivesToTheBishopsCorner) {
    const struct {
        const char* fen;
        int a8, h1, a1, h8, e5;
    } cases[] = {
        // Light bishop (b1): low values in the light corners a8 and h1.
        {"8/8/8/4k3/8/8/8/KBN5 w - - 0 1", 1, 1, 90, 90, 110},
        // Dark bishop (c1): low values in a1 and h8.
        {"8/8/8/4k3/8/8/8/K1BN4 w - - 0 1", 90, 90, 1, 1, 90},
        // Black with a light bishop on c8.
        {"k1bn4/8/8/8/4K3/8/8/8 w - - 0 1", 1, 1, 90, 90, 110},
        // Black with a dark bishop on b8.
        {"kbn5/8/8/8/4K3/8/8/8 w - - 0 1", 90, 90, 1, 1, 90},
        // Not the bare mate: the default centralisation table comes back.
        {"8/8/8/4k3/8/8/P7/KBN5 w - - 0 1", 1, 1, 1, 1, 72},
        {"8/8/8/4k3/8/8/8/KBB5 w - - 0 1", 1, 1, 1, 1, 72},
        {"8/8/8/4k3/8/7p/8/KBN5 w - - 0 1", 1, 1, 1, 1, 72},
    };
    for (const auto& c : cases) {
        preparedPosition(c.fen);
        EXPECT_EQ(evalTables.kingCentre[sq("a8")], c.a8) << c.fen;
        EXPECT_EQ(evalTables.kingCentre[sq("h1")], c.h1) << c.fen;
        EXPECT_EQ(evalTables.kingCentre[sq("a1")], c.a1) << c.fen;
        EXPECT_EQ(evalTables.kingCentre[sq("h8")], c.h8) << c.fen;
        EXPECT_EQ(evalTables.kingCentre[sq("e5")], c.e5) << c.fen;
    }
}

TEST(RootPreparation, DevelopmentCountsHomeSquaresWithoutTheirHomePiece) {
    const struct {
        const char* fen;
        int white, black;
    } cases[] = {
        {kStart, 0, 0},
        {"rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1", 1, 0},
        {"r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 1", 2, 3},
        {kDeveloped, 4, 4},
        // A knight of either colour on b1 still counts as White's knight at home.
        {"rnbqkb1r/pppppppp/8/8/8/8/PPPPPPPP/RnBQKBNR w KQkq - 0 1", 0, 1},
    };
    for (const auto& c : cases) {
        preparedPosition(c.fen);
        EXPECT_EQ(evalTables.developedMinors[White], c.white) << c.fen;
        EXPECT_EQ(evalTables.developedMinors[Black], c.black) << c.fen;
    }
}

TEST(RootPreparation, QueensHeadForTheEnemyKingOnceAllMinorsAreOut) {
    preparedPosition(kDeveloped);
    const TableCase cases[] = {
        // base + 8 - distance to the enemy king (e8 for White, e1 for Black)
        {Queen, White, "d1", 0 + 8 - 8}, {Queen, White, "e7", 6 + 8 - 1}, {Queen, White, "h5", 0 + 8 - 6},
        {Queen, Black, "d8", 0 + 8 - 8}, {Queen, Black, "e2", 6 + 8 - 1}, {Queen, Black, "h4", 0 + 8 - 6},
        // Before the seventeenth ply the home squares keep their penalties.
        {Knight, White, "b1", -20 - 3 - 10 - 14}, {Bishop, Black, "f8", -4 + 12 - 8},
    };
    for (const TableCase& c : cases) EXPECT_EQ(pst(c.type, c.colour, c.square), c.value) << c.colour << c.square;

    // A knight going home before ply 17 undoes White's development.
    playQuiet("c3", "b1");
    prepareRoot(rootPosition());
    EXPECT_EQ(evalTables.developedMinors[White], 3);
    EXPECT_EQ(evalTables.developedMinors[Black], 4);
    EXPECT_EQ(pst(Queen, White, "e7"), 6);
    EXPECT_EQ(pst(Queen, Black, "e2"), 6 + 8 - 1);
}

TEST(RootPreparation, DevelopmentIsSettledFromPlySeventeen) {
    Position& root = setUpFen(kDeveloped);
    prepareRoot(root);
    ASSERT_EQ(evalTables.developedMinors[White], 4);
    ASSERT_EQ(evalTables.developedMinors[Black], 4);
    // Quiet rook moves up to ply 15.
    for (int i = 0; i < 3; ++i) {
        playQuiet("a1", "b1");
        playQuiet("a8", "b8");
        playQuiet("b1", "a1");
        playQuiet("b8", "a8");
    }
    playQuiet("h1", "g1");
    playQuiet("h8", "g8");

    // Ply 16 is still the opening: White's knight going home counts again.
    playQuiet("c3", "b1");
    ASSERT_EQ(root.ply, 16);
    prepareRoot(root);
    EXPECT_EQ(evalTables.developedMinors[White], 3);
    EXPECT_EQ(evalTables.developedMinors[Black], 4);
    EXPECT_EQ(pst(Knight, Black, "b8"), -20 - 10 - 3 - 14);

    // From ply 17 Black's full development stands, knight back home or not, and its
    // home squares lose their penalties; White, short of four, is still counted.
    playQuiet("c6", "b8");
    ASSERT_EQ(root.ply, 17);
    prepareRoot(root);
    EXPECT_EQ(evalTables.developedMinors[White], 3);
    EXPECT_EQ(evalTables.developedMinors[Black], 4);
    const TableCase cases[] = {
        {Knight, Black, "b8", -20 - 10 - 3}, {Knight, Black, "g8", -20 - 9 - 2}, {Bishop, Black, "c8", -4 + 12},
        {Knight, White, "b1", -20 - 3 - 10 - 14}, {Bishop, White, "f1", -4 + 12 - 8},
        {Queen, Black, "e2", 6 + 8 - 1}, {Queen, White, "e7", 6},
    };
    for (const TableCase& c : cases) EXPECT_EQ(pst(c.type, c.colour, c.square), c.value) << c.colour << c.square;

    // Every set-up starts the count again.
    setUpFen(kDeveloped);
    EXPECT_EQ(evalTables.developedMinors[White], 0);
    EXPECT_EQ(evalTables.developedMinors[Black], 0);
    prepareRoot(root);
    ASSERT_EQ(evalTables.developedMinors[White], 4);
    setUpNewGame();
    EXPECT_EQ(evalTables.developedMinors[White], 0);
    EXPECT_EQ(evalTables.developedMinors[Black], 0);
}

TEST(RootPreparation, ColourMirroredPositionsGiveMirroredTables) {
    // Equal pawn counts: with unequal counts the pawn-ending king term is not colour-blind.
    const char* fens[] = {
        "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R1BQK2R w KQ - 0 1",
        "2kr3r/pppq1ppp/2n5/8/3P4/5N2/PP1Q1PPP/R4RK1 w - - 0 1",
        "3r2k1/p4ppp/8/8/8/1P6/5PPP/2R3K1 w - - 0 1",
        "8/5k2/1p4p1/8/2P5/6P1/8/3K4 w - - 0 1",
        "8/8/8/4k3/8/8/8/KBN5 w - - 0 1",
    };
    for (const char* fen : fens) {
        preparedPosition(fen);
        const EvalTables original = evalTables;
        const std::string mirrored = testing::colourFlipped(fen);
        preparedPosition(mirrored.c_str());
        for (int colour = White; colour <= Black; ++colour) {
            for (int type = Pawn; type <= King; ++type)
                for (int s = 0; s < 64; ++s)
                    ASSERT_EQ(evalTables.pst[type][colour ^ 1][s ^ 56], original.pst[type][colour][s])
                        << mirrored << " type " << type << " colour " << colour << " square " << s;
            EXPECT_EQ(evalTables.developedMinors[colour ^ 1], original.developedMinors[colour]) << mirrored;
            EXPECT_EQ(evalTables.stormShift[colour ^ 1], original.stormShift[colour]) << mirrored;
        }
        for (int s = 0; s < 64; ++s)
            ASSERT_EQ(evalTables.kingCentre[s ^ 56], original.kingCentre[s]) << mirrored << " square " << s;
    }
}

}  // namespace
}  // namespace zelmar
