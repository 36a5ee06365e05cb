#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/undo_flags.h"
#include "endgame/node_evaluation.h"
#include "endgame/one_pawn_endings.h"
#include "tests/board/board_fixture.h"

namespace zelmar {
namespace {

// The same position with the files mirrored (a <-> h); the side to move stays.
std::string filesMirrored(const std::string& fen) {
    const std::size_t end = fen.find(' ');
    std::string board = fen.substr(0, end);
    std::size_t start = 0;
    while (start <= board.size()) {
        std::size_t slash = board.find('/', start);
        if (slash == std::string::npos) slash = board.size();
        std::reverse(board.begin() + static_cast<long>(start), board.begin() + static_cast<long>(slash));
        start = slash + 1;
    }
    return board + fen.substr(end);
}

// The position as given, with the colours exchanged, with the files mirrored, and both.
struct Variant {
    std::string fen;
    const char* label;
};
std::vector<Variant> fourWays(const std::string& fen) {
    return {{fen, "as given"},
            {testing::colourFlipped(fen), "colours exchanged"},
            {filesMirrored(fen), "files mirrored"},
            {filesMirrored(testing::colourFlipped(fen)), "colours exchanged, files mirrored"}};
}

int strongerOf(const Position& pos) { return pos.valueSum[White] >= pos.valueSum[Black] ? White : Black; }

struct Outcome {
    int value;
    int strongScale;
    int weakScale;
    u32 kind;
};

Outcome rookEnding(const std::string& fen) {
    Position& pos = testing::setUpFen(fen);
    EndgameVerdict verdict{{16, 16}, 0};
    const int value = rookPawnVsRook(pos, pos.sideToMove, verdict);
    const int stronger = strongerOf(pos);
    return {value, verdict.scale[stronger], verdict.scale[stronger ^ 1], verdict.resultKind};
}

Outcome queenEnding(const std::string& fen) {
    Position& pos = testing::setUpFen(fen);
    EndgameVerdict verdict{{16, 16}, 0};
    const int stronger = strongerOf(pos);
    const int value = queenVsPawn(pos, pos.sideToMove, stronger, verdict);
    return {value, verdict.scale[stronger], verdict.scale[stronger ^ 1], verdict.resultKind};
}

Outcome bishopEnding(const std::string& fen) {
    Position& pos = testing::setUpFen(fen);
    EndgameVerdict verdict{{16, 16}, 0};
    const int stronger = strongerOf(pos);
    const int value = bishopPawnVsMinor(pos, stronger, verdict);
    return {value, verdict.scale[stronger], verdict.scale[stronger ^ 1], verdict.resultKind};
}

struct Case {
    const char* name;
    const char* fen;
    int value;
    int scale;
    u32 kind;
};

template <typename Evaluate>
void expectFourWays(const Case& c, Evaluate evaluate) {
    for (const Variant& variant : fourWays(c.fen)) {
        const Outcome out = evaluate(variant.fen);
        EXPECT_EQ(out.value, c.value) << c.name << " (" << variant.label << ") " << variant.fen;
        EXPECT_EQ(out.strongScale, c.scale) << c.name << " (" << variant.label << ") " << variant.fen;
        EXPECT_EQ(out.weakScale, 16) << c.name << " (" << variant.label << ")";
        EXPECT_EQ(out.kind, c.kind) << c.name << " (" << variant.label << ") " << variant.fen;
    }
}

// ---- Rook and pawn against rook ------------------------------------------------

// The defending king on the queening square. Values by hand: v = -64 - 4 dist(weak
// rook, pawn) - 4 |rook file - pawn file| + (16 t or 4 t) + 4 (attacking king's rank)
// - 4 (pawn's rank), t the files between the defending king and the pawn.
TEST(RookPawnVsRook, DefendingKingInFront) {
    const Case cases[] = {
        // d5, Kd8, Ra6 on the rank in front of the pawn, the attacking king on d4
        // behind it: halved. v = -64 - 12 - 12 + 0 + 12 - 16.
        {"third-rank defence, d-pawn", "3k4/8/r7/3P4/3K4/8/8/7R w - - 0 1", -92, 8, 0},
        {"third-rank defence, d-pawn, defender to move", "3k4/8/r7/3P4/3K4/8/8/7R b - - 0 1", -92, 8, 0},
        // A knight pawn halves once more. v = -64 - 24 - 24 + 0 + 12 - 16.
        {"third-rank defence, knight pawn", "1k6/8/7r/1P6/1K6/8/8/4R3 w - - 0 1", -116, 4, 0},
        // A rook pawn as well, and 64 less. v = -64 - 28 - 28 + 12 - 16 - 64.
        {"third-rank defence, rook pawn", "k7/8/7r/P7/K7/8/8/4R3 w - - 0 1", -188, 4, 0},
        // The attacking king already beyond the rook's rank: no halving. v = -64 - 24 + 24 - 16.
        {"attacking king in front of the rook's rank", "3k4/5K2/r7/3P4/8/8/8/7R w - - 0 1", -80, 16, 0},
        // The attacking king on the rook's own rank (in check from it): not below
        // that rank, no halving. v = -64 - 12 - 12 + 20 - 16.
        {"attacking king on the rook's rank", "3k4/8/r5K1/3P4/8/8/8/7R w - - 0 1", -84, 16, 0},
        // The defending king on e7, beside the queening square and nearer to it than
        // the attacking king: one file off, on the side away from the a-file, 16 x 1;
        // the rook three files off on the a-file with the attacking king to that side
        // of the defending king costs 8 x 3. v = -64 - 12 - 12 + 16 + 12 - 16 - 24.
        {"defending king beside the queening square", "8/4k3/r7/3P4/3K4/8/8/7R w - - 0 1", -100, 8, 0},
        // Pawn on its sixth, the rook checking from the first rank: quartered, and
        // halved again with the defender to move. v = -64 - 20 - 12 + 16 - 20.
        {"rook behind on the first rank, attacker to move", "3k4/8/3P4/4K3/8/8/7R/r7 w - - 0 1", -100, 4, 0},
        {"rook behind on the first rank, defender to move", "3k4/8/3P4/4K3/8/8/7R/r7 b - - 0 1", -100, 2, 0},
        // Pawn on its sixth, the rook checking from the side three files away: halved
        // only when the defender is to move. v = -64 - 12 - 12 + 16 - 20.
        {"side checks, attacker to move", "3k4/r7/3P4/4K3/8/8/7R/8 w - - 0 1", -92, 16, 0},
        {"side checks, defender to move", "3k4/r7/3P4/4K3/8/8/7R/8 b - - 0 1", -92, 8, 0},
        // Pawn on its seventh, the king on d8, the rook on the first rank: halved when
        // the attacking king is two steps from the pawn, not when it guards it.
        // v = -64 - 24 - 12 + 4 sR - 24.
        // The rook on the first rank counts only once the pawn has reached its sixth.
        // v = -64 - 16 - 12 + 12 - 16.
        {"fifth-rank pawn, rook on the first rank", "3k4/8/8/3P4/3K4/8/7R/r7 b - - 0 1", -96, 16, 0},
        {"seventh-rank pawn, attacking king away", "3k4/3P4/8/5K2/8/8/7R/r7 w - - 0 1", -108, 8, 0},
        {"seventh-rank pawn, attacking king at hand", "3k4/3P4/4K3/8/8/8/7R/r7 w - - 0 1", -104, 16, 0},
        // The same with the defender to move: halved even with the king at hand.
        {"seventh-rank pawn, king at hand, defender to move", "3k4/3P4/4K3/8/8/8/7R/r7 b - - 0 1", -104, 8, 0},
        // The attacker to move but in check from the rook on e1: halved.
        // v = -64 - 24 - 4 + 20 - 24.
        {"seventh-rank pawn, attacker in check", "3k4/3P4/4K3/8/8/8/7R/4r3 w - - 0 1", -96, 8, 0},
        // The defending king on e8 beside the queening square counts as in front, but
        // the first-rank rook halves only with the king on d8 itself.
        // t = 1 on the long side: 16. v = -64 - 24 - 12 + 16 + 16 - 24.
        {"seventh-rank pawn, king beside the queening square", "4k3/3P4/8/5K2/8/8/7R/r7 b - - 0 1", -92, 16, 0},
        // Side checks from two files away are too close to count.
        // v = -64 - 8 - 8 + 16 - 20.
        {"side checks from two files, defender to move", "3k4/1r6/3P4/4K3/8/8/7R/8 b - - 0 1", -84, 16, 0},
    };
    for (const Case& c : cases) expectFourWays(c, rookEnding);
}

// A defending piece en prise: no drawing set-up counts, the value stays.
TEST(RookPawnVsRook, HangingDefenderGetsNoDrawingPattern) {
    const std::string fen = "3k4/8/r7/3P4/3K4/8/8/R7 w - - 0 1";
    for (const Variant& variant : fourWays(fen)) {
        Position& pos = testing::setUpFen(variant.fen);
        ASSERT_GT(pos.hangSum[strongerOf(pos) ^ 1], 0) << variant.label;
        const Outcome out = rookEnding(variant.fen);
        EXPECT_EQ(out.value, -92) << variant.label;
        EXPECT_EQ(out.strongScale, 16) << variant.label;
    }
}

// The a-pawn on a7 with its rook on a8 and the defending king on g7; the defending
// rook behind the pawn. t = 6 gives 16 x 6 = 96 and, as a rook pawn cut off by five
// files or more, 128; the rook behind the pawn costs 16 and the rook pawn 64.
TEST(RookPawnVsRook, RookInFrontOfTheRookPawn) {
    const Case cases[] = {
        // Ra2 (rank 2 or lower) and the attacking king four steps away: scale 1.
        // v = -64 - 20 - 0 + 96 + 8 - 24 - 16 + 128 - 64.
        {"defending rook low, king far", "R7/P5k1/8/8/8/4K3/r7/8 w - - 0 1", 44, 1, 0},
        // The same with the defending king on h7: t = 7 gives 112.
        {"defending king on h7", "R7/P6k/8/8/8/4K3/r7/8 w - - 0 1", 60, 1, 0},
        // The attacking king next to the pawn: only the rook in front quarters it.
        // v = -64 - 20 + 96 + 20 - 24 - 16 + 128 - 64.
        {"defending rook low, king near", "R7/P5k1/1K6/8/8/8/r7/8 w - - 0 1", 56, 4, 0},
        // Ra4 (rank 4): the king must be three steps away. Kc5 is two: quartered.
        // v = -64 - 12 + 96 + 16 - 24 - 16 + 128 - 64.
        {"defending rook high, king two away", "R7/P5k1/8/2K5/r7/8/8/8 w - - 0 1", 60, 4, 0},
        {"defending rook high, king three away", "R7/P5k1/8/4K3/r7/8/8/8 w - - 0 1", 60, 1, 0},
        // Not only rook pawns: b7 with its rook on b8, the defending king on g7 and the
        // rook on b2 behind the pawn, the attacking king four steps away. t = 5 on the
        // long side: 80, and 128 as the king is cut off by four files or more.
        // v = -64 - 20 + 80 + 8 - 24 - 16 + 128.
        {"knight pawn, defending rook low, king far", "1R6/1P4k1/8/8/8/5K2/1r6/8 w - - 0 1", 92, 1, 0},
    };
    for (const Case& c : cases) expectFourWays(c, rookEnding);
}

// The attacking king in front of its own rook pawn on a8.
TEST(RookPawnVsRook, KingInFrontOfTheRookPawn) {
    const Case cases[] = {
        // Rook on the b-file, defending king on c7 (kings 3 apart in files plus
        // ranks): quartered. t = 2: 16 x 2; v = -64 - 28 - 28 + 32 + 28 - 24 - 64.
        {"defending king close", "K7/P1k5/8/8/8/8/1R6/7r w - - 0 1", -148, 4, 0},
        // The same rook with the defending king far: the rook frees its king.
        // t = 6: 96 and 128; v = -64 - 28 - 28 + 96 + 28 - 24 + 128 - 64.
        {"defending king far, rook on the b-file", "K7/P7/6k1/8/8/8/1R6/7r w - - 0 1", 44, 16, 0},
        // Without the rook on the b-file the king stays locked in: quartered.
        {"defending king far, rook elsewhere", "K7/P7/6k1/8/8/8/2R5/7r w - - 0 1", 44, 4, 0},
    };
    for (const Case& c : cases) expectFourWays(c, rookEnding);
}

// The defending king cut off by three files or more, the attacking king near its
// pawn (not a rook pawn): 8 per file, 64 once the pawn is far enough or the king cut
// off enough, 128 more for a seventh-rank pawn with the rook on the fourth rank.
TEST(RookPawnVsRook, DefendingKingCutOff) {
    const Case cases[] = {
        // d5, Kd4, Kh7 (t = 4), Ra1: 64 - 64 - 16 - 12 + 12 - 16 = -32; +32 + 64;
        // the rook on the a-file while the attacking king is left of the defending
        // king: -24.
        {"d-pawn on its fifth", "8/7k/8/3P4/3K4/8/1R6/r7 w - - 0 1", 40, 16, 0},
        // d7, Kc6, Kh6, Rg4 on the fourth rank: -64 - 24 - 12 + 64 + 20 - 24 = -40;
        // +32 + 64 + 128 - 24.
        {"seventh-rank pawn, rook on the fourth rank", "8/3P4/2K4k/8/6R1/8/8/r7 w - - 0 1", 160, 16, 0},
        {"seventh-rank pawn, rook on the third rank", "8/3P4/2K4k/8/8/6R1/8/r7 w - - 0 1", 32, 16, 0},
        // A rook pawn needs the king five files away: four earn nothing.
        // -64 - 28 - 28 + 64 + 8 - 16, and 64 off for the rook pawn.
        {"rook pawn, four files", "7r/8/4k3/P7/8/1K6/8/1R6 w - - 0 1", -128, 16, 0},
        // A knight pawn on its fourth cut off by three files only: no 64.
        // -64 - 24 - 24 + 48 + 8 - 12 + 24.
        {"knight pawn, three files", "7r/8/4k3/8/1P6/2K5/8/R7 w - - 0 1", -44, 16, 0},
        // A bishop pawn in the same place gets it. -64 - 20 - 20 + 48 + 8 - 12 + 24 + 64.
        {"bishop pawn, three files", "7r/8/5k2/8/2P5/3K4/8/R7 w - - 0 1", 28, 16, 0},
        // The attacking king far from its bishop pawn: 128 for three files, and the
        // rook on the h-file with the attacking king beyond the defending one: 8 x 5.
        // -64 - 20 - 20 + 48 + 0 - 12 + 128 - 40.
        {"bishop pawn, attacking king far", "7r/8/5k2/8/2P5/8/8/R5K1 w - - 0 1", 20, 16, 0},
    };
    for (const Case& c : cases) expectFourWays(c, rookEnding);
}

// The positional value without any drawing set-up.
TEST(RookPawnVsRook, ValueTerms) {
    const Case cases[] = {
        // The defending king on b7, two files to the a-side of the d-pawn: only 4 per
        // file; the rook on the far h-file with the attacking king to that side of
        // the defending king: 8 x 4. v = -64 - 16 - 16 + 8 + 12 - 16 - 32.
        {"defending king on the short side", "8/1k6/7r/3P4/3K4/8/8/R7 w - - 0 1", -124, 16, 0},
        // The defending rook on d8 in front of the pawn, not behind it: no 16.
        // t = 3: 48, and +24 + 64 with the king at the pawn. -64 - 12 + 48 + 12 - 16 + 88.
        {"defending rook in front of the pawn", "3r4/8/6k1/3P4/3K4/8/8/R7 w - - 0 1", 56, 16, 0},
    };
    for (const Case& c : cases) expectFourWays(c, rookEnding);
}

// Whatever the halvings, this ending keeps at least a sixteenth of its chances.
TEST(RookPawnVsRook, ScaleNeverFallsBelowOne) {
    for (const char* fen : {"R7/P5k1/8/8/8/4K3/r7/8 w - - 0 1", "3k4/8/3P4/4K3/8/8/7R/r7 b - - 0 1",
                            "1k6/8/7r/1P6/1K6/8/8/4R3 b - - 0 1"}) {
        for (const Variant& variant : fourWays(fen)) EXPECT_GE(rookEnding(variant.fen).strongScale, 1) << fen;
    }
}

// ---- Queen against pawn --------------------------------------------------------

// v = 2 x (Manhattan distance of the defending king to the queening square minus
// that of the attacking king).
TEST(QueenVsPawn, RookPawnOnTheSeventh) {
    const Case cases[] = {
        // a2 with its king on a1, the attacking king on f6 five steps (ten in files
        // plus ranks) away, the defender to move: two tempi, 10 - 4 > 5: draw.
        {"defender to move, king five away", "8/8/5K2/8/4Q3/8/p7/k7 b - - 0 1", 0, 16, kResultTablebaseDraw},
        // The attacker to move gains a tempo: 10 - 6 is not above 5. v = 2 x (0 - 10).
        {"attacker to move", "8/8/5K2/8/4Q3/8/p7/k7 w - - 0 1", -20, 16, 0},
        // The attacking king a step nearer: 8 - 4. v = 2 x (0 - 8).
        {"attacking king four away", "8/8/8/4K3/4Q3/8/p7/k7 b - - 0 1", -16, 16, 0},
        // h2 with its king on f2 two steps from h1; neither h2 nor h1 watched: the
        // attacking king on a8 is far too far.
        {"queening square unwatched", "K7/8/8/8/Q7/8/5k1p/8 b - - 0 1", 0, 16, kResultTablebaseDraw},
        // The queen on d1 watches h1: a loss. v = 2 x (3 - 14) + 32.
        {"queening square watched", "K7/8/8/8/8/8/5k1p/3Q4 b - - 0 1", 10, 16, 0},
        // Unwatched, but the defending king on d2 three steps from a1: too slow.
        // v = 2 x (4 - 14) + 32.
        {"defending king three away", "7K/8/8/7Q/8/8/p2k4/8 b - - 0 1", 12, 16, 0},
        // The defending king in check on a1 wins the attacker a tempo: three tempi,
        // the attacking king on g1 six steps away. v = 2 x (0 - 6).
        {"defending king in check", "7Q/8/8/8/8/8/p7/k5K1 b - - 0 1", -12, 16, 0},
        {"defending king not in check", "6Q1/8/8/8/8/8/p7/k5K1 b - - 0 1", 0, 16, kResultTablebaseDraw},
    };
    for (const Case& c : cases) expectFourWays(c, queenEnding);
}

TEST(QueenVsPawn, CentrePawnIsNeverADraw) {
    const Case cases[] = {
        // d2 with its king on d1, the attacking king on h8: v = 2 x (0 - 11).
        {"d-pawn, attacking king far", "7K/8/8/8/8/8/1Q1p4/3k4 b - - 0 1", -22, 16, 0},
        {"d-pawn, attacking king far, attacker to move", "7K/8/8/8/8/8/1Q1p4/3k4 w - - 0 1", -22, 16, 0},
        // A knight pawn on g2, its king on g1: v = 2 x (0 - (6 + 7)).
        {"knight pawn", "K7/8/8/8/8/1Q6/6p1/6k1 b - - 0 1", -26, 16, 0},
        // Not yet on the seventh: only the kings' race. v = 2 x (3 - 7).
        {"pawn on its sixth", "K7/8/8/8/8/p7/2k5/4Q3 b - - 0 1", -8, 16, 0},
    };
    for (const Case& c : cases) expectFourWays(c, queenEnding);
}

TEST(QueenVsPawn, QueenOnTheQueeningSquare) {
    // c2, king b2 in check from the queen on c1: v = 2 x (2 - 4) + 96.
    expectFourWays({"queen on c1", "8/8/8/8/8/4K3/1kp5/2Q5 b - - 0 1", 92, 16, 0}, queenEnding);
}

// The c-pawn with its king in the corner: taking the pawn would stalemate, so the
// attacking king must be close. Draw when dist(attacking king, pawn) minus the
// tempi is above 1.
TEST(QueenVsPawn, BishopPawnWithTheKingInTheCorner) {
    const Case cases[] = {
        // Qb3 attacks the pawn; Kd3 next to it: v = 2 x (2 - 3).
        {"attacking king next to the pawn", "8/8/8/8/8/1Q1K4/2p5/k7 b - - 0 1", -2, 16, 0},
        {"attacking king two away, defender to move", "8/8/8/8/8/1Q2K3/2p5/k7 b - - 0 1", 0, 16,
         kResultTablebaseDraw},
        // The attacker to move has a tempo. v = 2 x (2 - 4).
        {"attacking king two away, attacker to move", "8/8/8/8/8/1Q2K3/2p5/k7 w - - 0 1", -4, 16, 0},
        {"attacking king far, attacker to move", "8/6K1/8/8/8/1Q6/2p5/k7 w - - 0 1", 0, 16, kResultTablebaseDraw},
        // The queen on e3 watches c1: no stalemate defence. v = 2 x (2 - 10) + 32.
        {"queening square watched, attacker to move", "8/6K1/8/8/8/4Q3/2p5/k7 w - - 0 1", 16, 16, 0},
    };
    for (const Case& c : cases) expectFourWays(c, queenEnding);
}

TEST(QueenVsPawn, BishopPawnWithTheKingOnTheCentreFiles) {
    const Case cases[] = {
        // f2 with its king on f1: one tempo; the attacking king on a8 seven away.
        {"attacking king far", "K7/8/1Q6/8/8/8/5p2/5k2 b - - 0 1", 0, 16, kResultTablebaseDraw},
        // On e5, four away: 4 - 1 is not above 3. v = 2 x (0 - 5).
        {"attacking king four away", "8/8/1Q6/4K3/8/8/5p2/5k2 b - - 0 1", -10, 16, 0},
        // c2 pinned to its king on d2 by the queen on a2: a tempo for the attacker,
        // whose king on g5 is four from c1. v = 2 x (2 - 8).
        {"pawn pinned", "8/8/8/6K1/8/8/Q1pk4/8 b - - 0 1", -12, 16, 0},
        {"pawn not pinned", "8/8/8/6K1/8/Q7/2pk4/8 b - - 0 1", 0, 16, kResultTablebaseDraw},
    };
    for (const Case& c : cases) expectFourWays(c, queenEnding);
}

// The defending king on b1 beside the queening square c1.
TEST(QueenVsPawn, BishopPawnWithTheKingBesideTheQueeningSquare) {
    const Case cases[] = {
        // The attacking king on f1 between its queen on h1 and the defending king:
        // any king move checks. Two tempi, three steps from the pawn. v = 2 x (1 - 3).
        {"discovered check ready", "8/8/8/8/8/8/2p5/1k3K1Q w - - 0 1", -4, 16, 0},
        {"no discovered check", "8/8/8/8/8/7Q/2p5/1k3K2 w - - 0 1", 0, 16, kResultTablebaseDraw},
        // The queen on the pawn's rank far from it and the attacking king near b3:
        // a tempo more. v = 2 x (1 - 4).
        {"queen on the second rank", "8/8/8/8/3K4/8/2p4Q/1k6 b - - 0 1", -6, 16, 0},
        {"queen elsewhere", "7Q/8/8/8/3K4/8/2p5/1k6 b - - 0 1", 0, 16, kResultTablebaseDraw},
    };
    for (const Case& c : cases) expectFourWays(c, queenEnding);
}

// ---- Bishop and pawn against a minor piece ---------------------------------------

TEST(BishopPawnVsMinor, DefendingKingOnThePawnsFile) {
    const Case cases[] = {
        {"king two squares in front", "8/8/3k4/8/3P4/8/8/2B1K1n1 w - - 0 1", 0, 0, 0},
        // On d8, a dark square like the bishop's: the bishop can check it away.
        {"king on the last rank, bishop of its colour", "3k4/8/8/8/3P4/8/8/2B1K1n1 w - - 0 1", 0, 16, 0},
        // The light-squared bishop never reaches d8: the wrong bishop.
        {"king on the last rank, bishop of the other colour", "3k4/8/8/8/3P4/8/8/3BK1n1 w - - 0 1", 0, 0, 0},
        // Beside the file it does not hold on its own.
        {"king beside the file", "4k3/8/8/8/3P4/8/8/2B1K1n1 w - - 0 1", 0, 16, 0},
        {"king behind the pawn", "8/8/8/8/3P4/3k4/8/2B1K1n1 w - - 0 1", 0, 16, 0},
    };
    for (const Case& c : cases) expectFourWays(c, bishopEnding);
}

TEST(BishopPawnVsMinor, OppositeColouredBishops) {
    const Case cases[] = {
        // The pawn on its fourth: always a draw with bishops of opposite colours.
        {"pawn on its fourth", "4k3/8/8/1b6/3P4/8/8/2B1K3 w - - 0 1", 0, 0, 0},
        // On its fifth, still a draw whatever the bishop covers.
        {"pawn on its fifth", "7k/8/8/3P4/8/8/8/1KB4b w - - 0 1", 0, 0, 0},
        {"pawn on its fourth, same-coloured bishops", "4k3/8/1b6/8/3P4/8/8/2B1K3 w - - 0 1", 0, 16, 0},
        // The pawn on its sixth: the bishop on a4 covers d7 and cannot be taken.
        {"bishop covers the path", "7k/8/3P4/8/b7/8/8/1KB5 w - - 0 1", 0, 0, 0},
        // The bishop on h1 covers neither d7 nor d8.
        {"bishop off the path", "7k/8/3P4/8/8/8/8/1KB4b w - - 0 1", 0, 16, 0},
        // The bishop on b5 covers d7 but the king on b4 takes it first.
        {"bishop covers the path but falls", "7k/8/3P4/1b6/1K6/8/8/2B5 w - - 0 1", 0, 16, 0},
        // With the defender to move the bishop gets away.
        {"bishop covers the path, defender to move", "7k/8/3P4/1b6/1K6/8/8/2B5 b - - 0 1", 0, 0, 0},
        // The king on d8, a square of the bishop's colour, is no block by itself,
        // but with opposite bishops it holds the last square.
        {"king on the queening square", "3k4/8/3P4/8/8/8/8/1KB4b w - - 0 1", 0, 0, 0},
        // A knight defender gets none of this.
        {"knight defender", "7k/8/3P4/8/n7/8/8/1KB5 w - - 0 1", 0, 16, 0},
    };
    for (const Case& c : cases) expectFourWays(c, bishopEnding);
}

}  // namespace
}  // namespace zelmar
