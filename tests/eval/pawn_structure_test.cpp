#include "eval/pawn_structure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "core/option_flags.h"
#include "core/settings.h"
#include "eval/material_fields.h"
#include "eval/root_preparation.h"
#include "eval/style.h"
#include "tests/board/board_fixture.h"
#include "tests/support/prepared_position.h"
#include "tests/support/scoped_settings.h"

namespace zelmar {
namespace {

using testing::preparedPosition;

// The root as a search finds it with the engine on White.
constexpr testing::Preparation kEngineWhite{.engineSide = White};

int evaluate(Position& pos) { return pawnStructure(pos, pos.sideToMove == White, pos.sideToMove == Black); }

// The pawn term without the pawns' piece-square values, which the root preparation
// owns: what is left is the sum of the pawn rules, worked out by hand below. (The
// protected-advance rule scales the value a pawn has so far; where it applies the
// comments name the piece-square value it starts from.)
int pawnRules(Position& pos) {
    int pieceSquare = 0;
    for (int s = 0; s < 64; ++s)
        if (pos.pieceType[s] == Pawn) {
            const int colour = pos.pieceColour[s];
            pieceSquare += colour == White ? evalTables.pst[Pawn][White][s] : -evalTables.pst[Pawn][Black][s];
        }
    return evaluate(pos) - pieceSquare;
}


struct RuleCase {
    const char* what;
    const char* fen;
    int rules;  // the term minus the pawns' piece-square values
};

void expectRules(const RuleCase* begin, const RuleCase* end) {
    for (const RuleCase* c = begin; c != end; ++c) {
        Position& pos = preparedPosition(c->fen, kEngineWhite);
        EXPECT_EQ(pawnRules(pos), c->rules) << c->what << ": " << c->fen;
    }
}

// Pawn endings and light material are game stage 1: endgameHalf 8, endgameQuarter 4,
// endgameEighth 2, and a passer's bonus counts in full.
TEST(PawnStructure, IsolatedDoubledAndBackwardPawns) {
    const RuleCase cases[] = {
        // a4: isolated -12, doubled -8. a3: hole on a4 -2, isolated -12, doubled -8.
        // Black a5: isolated -12. Everything is blocked, so no passers.
        {"isolated and doubled", "7k/8/8/p7/P7/P7/8/7K w - - 0 1", -42 + 12},
        // a2 can never be defended and b4 holds a3: hole a3 -3, isolated -12, open
        // file against a rook -8, backward -3 and open file again -8, stop square a3
        // held by b4 -(3 + 8), a2 itself not attacked +4: -41. Black b4 is backward
        // as well, since a2 guards b3: isolated -14, backward -3, stop square b3 -1,
        // +4: -14. White has no rook or queen to press on b4.
        {"backward against a rook", "6rk/8/8/8/1p6/8/P7/7K w - - 0 1", -41 + 14},
        {"backward against a queen", "7k/6q1/8/8/1p6/8/P7/7K w - - 0 1", -41 + 14},
        {"backward, no rook or queen", "7k/8/8/8/1p6/8/P7/7K w - - 0 1", -25 + 14},
        // b2 and b3 are both held back by a5, which controls their common stop square
        // b4 (two ahead of b2). b3: hole -3, isolated -14, backward -3, stop square
        // -(3 + 4), +4, doubled and backward -13: -36. b2: hole b3 -4, isolated -14,
        // backward -3, stop square b4 -7, +4, doubled -13: -37. Black a5 is backward
        // against b3: hole -1, isolated -12, -3, stop square a4 -(1 + 2), +4: -15.
        {"doubled and backward", "7k/8/8/p7/8/1P6/1P6/7K w - - 0 1", -73 + 15},
        // Four black queens (more than the queen count of a material word holds),
        // game stage 8 (endgameHalf 4). a2 as against one queen, isolated -8 now:
        // -37. Black b4: isolated -10, backward -3, stop square b3 -1, +4, and its
        // storm on the kings' wing costs 2 << 2 and earns 3 << 2 back: -6.
        {"backward against four queens", "3qqq1k/6q1/8/8/1p6/8/P7/7K w - - 0 1", -37 + 6},
    };
    expectRules(std::begin(cases), std::end(cases));
}

TEST(PawnStructure, CandidatePassedPawn) {
    const RuleCase cases[] = {
        // b4 (piece-square value 4) is covered by a4: protected advance
        // ((4 + 8) >> 2) + 3 = 6; a4 and b4 outnumber a6 on the way, so b4 is a
        // candidate: |b - h| + (3 << 2) + 8 = 26. a4 (value 1) is covered by b4,
        // ((1 + 8) >> 2) + 3 = 5, but a6 stands in its way. Black a6: hole a5 -2,
        // isolated -12, backward against b4 -3, stop square a5 -(2 + 4), +4: -19.
        {"candidate on b4", "7k/8/p7/8/PP6/8/8/7K w - - 0 1", 32 + 5 + 19},
        // With a5 blocking a4, a4 can escort b4 no further than b5, where c6 strikes:
        // b4 is no candidate and keeps only its protected advance 6; a4 as above 5.
        // Black a5 isolated -12; c6 hole c5 -5, isolated with the file open -16,
        // backward against b4 -3, stop square c5 -(5 + 4), +4: -29.
        {"no candidate against two pawns", "7k/8/2p5/p7/PP6/8/8/7K w - - 0 1", 6 + 5 + 12 + 29},
    };
    expectRules(std::begin(cases), std::end(cases));
}

TEST(PawnStructure, PassedPawnRacesAndTheSquare) {
    const RuleCase cases[] = {
        // a5, isolated -12. Kings equally far (h1, h5): path a6..a8 all free, 64 grows
        // to 78 with the slowdown at 5: 78 + (78 >> 2) = 97; outside the square by 4:
        // +(4 + 4) << 2 = 32; unstoppable in a pawn ending +160.
        {"outside the square", "8/8/8/P6k/8/8/8/7K w - - 0 1", -12 + 289},
        // Black to move: both races lost by one (-4, and the path shrinks to 55 + 3),
        // still outside the square by 3: +28 and +160.
        {"outside the square, Black to move", "8/8/8/P6k/8/8/8/7K b - - 0 1", -12 + 242},
        // Black king d5 inside the square and ahead in both races by 4: -16 + 55 + 3.
        {"inside the square", "8/8/8/P2k4/8/8/8/7K w - - 0 1", -12 + 42},
        // The white king on b7 leads the race and guards the path: 6 + 78 + 19, and
        // with the black king just inside the square the race is still won: +39.
        {"king escorts the passer", "8/1K6/8/P2k4/8/8/8/8 w - - 0 1", -12 + 142},
    };
    expectRules(std::begin(cases), std::end(cases));
}

TEST(PawnStructure, PassedPawnSupportAndBlockade) {
    const RuleCase cases[] = {
        // d5 defended by c4: 24, path 78 (+19), races 0 and 3 (-6), square +20, +160.
        // c4, with a hole on c5 (-3), could be supported by d5's cover of c6: 4, path
        // 39 (+9), races 0 and 2 (-4), square +20, +160.
        {"defended and supportable", "7k/8/8/3P4/2P5/8/8/7K w - - 0 1", 295 + 225},
        // Side by side each covers the other's front square. e5 (piece-square value
        // 12): protected advance ((12 + 8) >> 2) + 4 = 9, protected passer 28, both
        // races lost by the white king (-10), so the path weakens behind e6: 67 + 8;
        // on the edge of the square. d5: 9, 28, races 0 and 3, path 78 + 19, +20, +160.
        {"protected", "7k/8/8/3PP3/8/8/8/7K w - - 0 1", 102 + 308},
        // Game stage 2 (endgameHalf 7): a safe knight blockades d5. Hole d6 -2, knight
        // in front -8, isolated -17, open file against a rook -8; the passer: path 64
        // loses a quarter to the blockader, B = 48 - 6 + 6 = 48, scaled by 15/16: 45.
        {"blockaded", "8/7k/3n3r/3P4/8/8/R7/Q5K1 w - - 0 1", -35 + 45},
    };
    expectRules(std::begin(cases), std::end(cases));
}

TEST(PawnStructure, SlidersBehindAPassedPawn) {
    struct Case {
        const char* what;
        const char* behind;
        const char* elsewhere;
        int difference;
    };
    // Passer d5, White king e7 guarding the path, Black king h2; the rook either
    // stands behind the pawn on d1 or on a1.
    const Case cases[] = {
        {"own rook", "8/4K3/8/3P4/8/8/7k/3R4 w - - 0 1", "8/4K3/8/3P4/8/8/7k/R7 w - - 0 1", 17},
        {"own rook through a queen", "8/4K3/8/3P4/8/3Q4/7k/3R4 w - - 0 1", "8/4K3/8/3P4/8/3Q4/7k/R7 w - - 0 1", 17},
        {"own rook cut off by a knight", "8/4K3/8/3P4/8/3N4/7k/3R4 w - - 0 1", "8/4K3/8/3P4/8/3N4/7k/R7 w - - 0 1", 0},
        {"enemy rook", "8/4K3/8/3P4/8/8/7k/3r4 w - - 0 1", "8/4K3/8/3P4/8/8/7k/r7 w - - 0 1", -21},
    };
    for (const Case& c : cases) {
        const int behind = evaluate(preparedPosition(c.behind, kEngineWhite));
        const int elsewhere = evaluate(preparedPosition(c.elsewhere, kEngineWhite));
        EXPECT_EQ(behind - elsewhere, c.difference) << c.what;
    }
}

TEST(PawnStructure, PromotionThreatOnTheSeventhRank) {
    struct Case {
        const char* what;
        const char* fen;
        int presetLargest, presetSecond;  // threats found against Black before the pawn term
        int rules;
        int largest, second;
    };
    const Case cases[] = {
        // a7 passer worth 402 (path 180 + 22, square +40, unstoppable +160); nothing
        // guards a8, so the threat is 1248 - 128 - 402 = 718, the new largest and
        // second threat against Black, counted 2 x (718 >> 5).
        {"free promotion square", "7k/P7/8/8/8/8/8/7K w - - 0 1", 0, 0, -12 + 402 + 44, 718, 718},
        {"Black to move", "7k/P7/8/8/8/8/8/7K b - - 0 1", 0, 0, -12 + 340 + 48, 780, 780},
        // The black king attacks a7 and Black is to move: an ordinary largest threat,
        // counted once. Passer worth 122, threat 998.
        {"Black can take the pawn", "8/P7/1k6/8/8/8/8/7K b - - 0 1", 0, 0, -12 + 122 + 31, 998, 0},
        {"below a larger threat", "7k/P7/8/8/8/8/8/7K w - - 0 1", 2000, 0, -12 + 402 + 22, 2000, 718},
        {"below two larger threats", "7k/P7/8/8/8/8/8/7K w - - 0 1", 2000, 900, -12 + 402 + 22, 2000, 900},
        // a8 holds a black knight that the rook on h8 wins: the capture promotes.
        // Knight in front -8, passer worth 182, threat 416 - 128 - 182 = 106.
        {"capture on the promotion square", "n6R/P7/8/4k3/8/8/8/7K w - - 0 1", 0, 0, -8 - 12 + 182 + 6, 106, 106},
    };
    for (const Case& c : cases) {
        Position& pos = preparedPosition(c.fen, kEngineWhite);
        pos.largestThreat[Black] = c.presetLargest;
        pos.secondThreat[Black] = c.presetSecond;
        EXPECT_EQ(pawnRules(pos), c.rules) << c.what;
        EXPECT_EQ(pos.largestThreat[Black], c.largest) << c.what;
        EXPECT_EQ(pos.secondThreat[Black], c.second) << c.what;
        EXPECT_EQ(pos.largestThreat[White], 0) << c.what;
    }
}

TEST(PawnStructure, KingShelterFollowsTheCastlingFiles) {
    // Game stage 4 (halfStage 2), queen and rook each. Black's f7, g6, h7 in front of
    // its moved king on g8 shelter 4 + 3 + 6, with holes on f6 and h6 (-6, -3): 4.
    const RuleCase cases[] = {
        // King moved to g1, zone centre g2: f2 8 >> 1 = 4, g2 12 plus a quarter for
        // the chain = 15, h2 (12 >> 1) + 1 = 7.
        {"king on g1", "r2q2k1/5p1p/6p1/8/8/8/5PPP/R2Q2K1 w - - 0 1", 26 - 4},
        // Unmoved king, king-side rook only: files f, g, h; f2 8 >> 1, g2 and h2
        // (2 + 8) >> 1 = 5 plus a quarter for the chain.
        {"king side castling", "r2q2k1/5p1p/6p1/8/8/8/5PPP/3QK2R w K - 0 1", 16 - 4},
        // Queen-side rook only: files a, b, d, e, f, so of these pawns only f2 counts.
        {"queen side castling", "r2q2k1/5p1p/6p1/8/8/8/5PPP/R2QK3 w Q - 0 1", 4 - 4},
    };
    expectRules(std::begin(cases), std::end(cases));
}

TEST(PawnStructure, PawnStorms) {
    // White: queen, two rooks, bishop, knight (26 points, so the storm scale is one
    // more than the kings' setting); Black: queen and rook (15 points, no storm).
    // Game stage 8: endgameHalf 4. White a4 isolated -8, c4 isolated with a hole on
    // c5 -15; Black a5 isolated -8, c6 isolated with a hole on c5 -17.
    const RuleCase cases[] = {
        // Kings on the same wing (g1, g8): storm on files a-c at 2 << 1 each; c4 with
        // its path free earns stormRank 2 << 1 back, a4 stuck on a5 earns nothing.
        {"same wing", "3q1rk1/8/2p5/p7/P1P5/8/8/1NBQRRK1 w - - 0 1", (-8 - 4) + (-15 - 4 + 4) + 25},
        // Kings on opposite wings (g1, b8): storm at 2 << 3 each, and both pawns meet
        // a pawn on their own file first, so no bonus. Black's a5 and c6 now shelter
        // their king: +1 and +4.
        {"opposite wings", "1k1q1r2/8/2p5/p7/P1P5/8/8/1NBQRRK1 w - - 0 1", (-8 - 16) + (-15 - 16) + 25 - 5},
        // b4 against a6 and b6, both two ranks ahead: the file pawn is not nearer, so
        // the free b5 earns 2 << 3 back. b4 is backward: hole -2, isolated -10, -3,
        // stop square b5 -(2 + 2), +4. Black: b6 shelters 6 + 1; a6 shelters 6 + 1 and
        // is a candidate against b4: |a - g| + (1 << 1) + 4 = 12.
        {"lever as near as the blocker", "1k1q1r2/8/pp6/8/1P6/8/8/1NBQRRK1 w - - 0 1", -15 - 7 - 19},
        // a6 and c6 both strike at b5: b4 (backward, the file open against the queen)
        // pays for its stop square twice and its storm stalls: -35 - 16. Black c6:
        // shelter 4, hole -5, isolated -12 and open -8, backward against b4 -3, open
        // -8, stop square c5 -(5 + 4), +4: -37. a6: shelter 6, hole -2, isolated -8,
        // open -8, backward -3, open -8, stop square a5 -(2 + 4), +4: -25.
        {"stop square struck twice", "1k1q1r2/8/p1p5/8/1P6/8/8/1NBQRRK1 w - - 0 1", -51 + 37 + 25},
    };
    expectRules(std::begin(cases), std::end(cases));
}

TEST(PawnStructure, BlockedCentrePawnShutsInItsBishop) {
    struct Case {
        const char* what;
        const char* shutIn;
        const char* free;
        int difference;
    };
    // The bishop moves between two squares from which it sees nothing the pawn term
    // looks at; only whether it stands behind the blocked d- or e-pawn differs.
    const Case cases[] = {
        {"d2 and c1", "7k/8/8/8/8/3N4/3P4/2B4K w - - 0 1", "7k/8/7B/8/8/3N4/3P4/7K w - - 0 1", -20},
        {"e2 and f1", "7k/8/8/8/8/4N3/4P3/5B1K w - - 0 1", "7k/8/B7/8/8/4N3/4P3/7K w - - 0 1", -20},
        {"d7 and c8", "2b4k/3p4/3n4/8/8/8/8/K7 w - - 0 1", "7k/3p4/3n4/8/8/7b/8/K7 w - - 0 1", 20},
    };
    for (const Case& c : cases) {
        const int shutIn = evaluate(preparedPosition(c.shutIn, kEngineWhite));
        const int free = evaluate(preparedPosition(c.free, kEngineWhite));
        EXPECT_EQ(shutIn - free, c.difference) << c.what;
    }
}

TEST(PawnStructure, CentreOccupationAndHyperModernPlay) {
    const testing::ScopedSettings keptSettings;
    struct Case {
        const char* fen;
        int sums[2][2];  // [colour][light, dark]
    };
    const Case cases[] = {
        // 1. e4: e4 free to advance counts half its 12 on a light square.
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", {{9, 6}, {6, 6}}},
        // 1. e4 e5: two pawns locked head to head count in full.
        {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", {{15, 6}, {6, 15}}},
        // 1. d4 d5 2. c4: c4 attacks d5, so both d-pawns count three quarters (9).
        {"rnbqkbnr/ppp1pppp/8/3p4/2PP4/8/PP2PPPP/RNBQKBNR b KQkq c3 0 2", {{8, 12}, {12, 6}}},
    };
    for (const Case& c : cases) {
        Position& pos = preparedPosition(c.fen, kEngineWhite);
        pos.pawnScratch = -1;  // whatever an earlier evaluation left behind
        const int plain = evaluate(pos);
        for (int colour = 0; colour < 2; ++colour)
            for (int dark = 0; dark < 2; ++dark)
                EXPECT_EQ(pawnCentreSum(pos, colour, dark), c.sums[colour][dark]) << c.fen << " " << colour << dark;
        EXPECT_EQ(evaluate(pos), plain) << c.fen;  // the sums start from zero every time

        // Hyper-Modern Play: the engine's own pawn centrality counts half against it.
        settings.searchFlags |= kOptionHyperModern;
        for (int engine = 0; engine < 2; ++engine) {
            setEvalStyle(kStyleActive, engine);
            const int held = (c.sums[engine][0] + c.sums[engine][1]) >> 1;
            EXPECT_EQ(evaluate(pos) - plain, engine == White ? -held : held) << c.fen << " engine " << engine;
        }
    }
}

TEST(PawnStructure, ColourFlippedPositionNegatesTheTerm) {
    // The flipped position also has the other side to move, so the side-to-move
    // arguments swap with the colours. (Two passers on the seventh rank, one per
    // side, would break the symmetry: White's threat is recorded first.)
    const char* positions[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "rnbqkbnr/ppp1pppp/8/3p4/2PP4/8/PP2PPPP/RNBQKBNR b KQkq c3 0 2",
        "r2q2k1/5p1p/6p1/8/8/8/5PPP/3QK2R w K - 0 1",
        "1k1q1r2/8/2p5/p7/P1P5/8/8/1NBQRRK1 w - - 0 1",
        "2kr3r/pppq1p1p/2n3p1/8/5PP1/2N5/PPPQ3P/3R1RK1 w - - 0 1",
        "r1bq1rk1/pp3ppp/2n1p3/3p4/1bPP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8",
        "2r3k1/pp3ppp/4p3/3pP3/1P1P4/P4N2/5PPP/2R3K1 b - - 0 1",
        "8/5pk1/6p1/1PP5/8/5K2/6PP/8 b - - 0 1",
        "7k/8/p7/8/PP6/8/8/7K w - - 0 1",
        "8/P7/1k6/8/8/8/8/7K b - - 0 1",
        "n6R/P7/8/4k3/8/8/8/7K w - - 0 1",
    };
    for (const char* fen : positions) {
        Position& pos = preparedPosition(fen, kEngineWhite);
        const int score = evaluate(pos);
        const int threats[2][2] = {{pos.largestThreat[White], pos.secondThreat[White]},
                                   {pos.largestThreat[Black], pos.secondThreat[Black]}};
        const std::string flippedFen = testing::colourFlipped(fen);
        Position& flipped = preparedPosition(flippedFen, kEngineWhite);
        EXPECT_EQ(evaluate(flipped), -score) << fen << " / " << flippedFen;
        for (int colour = 0; colour < 2; ++colour) {
            EXPECT_EQ(flipped.largestThreat[colour ^ 1], threats[colour][0]) << fen;
            EXPECT_EQ(flipped.secondThreat[colour ^ 1], threats[colour][1]) << fen;
        }
    }
}

}  // namespace
}  // namespace zelmar
