/*
 * Tests how threats are recorded and scored. noteThreat keeps each colour's two largest threat
 * values, and threats() returns the term and fills those records. The kCases table is shared by
 * two tests: one checks the score and the records under a given style, with White as the engine's
 * side, and the other replays the same FENs with colours flipped. The flipped run must negate the
 * score and swap the records between colours. evaluateThreats clears the records before each call,
 * because noteThreat only ever raises them.
 */
#include "eval/threats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eval/style.h"
#include "tests/board/board_fixture.h"

namespace zelmar {
namespace {

// The threat term as the evaluation runs it: both colours' threat records cleared first.
int evaluateThreats(Position& pos) {
    // noteThreat keeps the larger values, so records left over from an earlier evaluation would
    // hide smaller new ones.
    pos.largestThreat[White] = pos.largestThreat[Black] = 0;
    pos.secondThreat[White] = pos.secondThreat[Black] = 0;
    return threats(pos);
}

// A new value replaces the second record only when it exceeds it, and it moves the largest down
// when it exceeds that. So {416, 128, 300} ends as 416 and 300, a duplicate 416 fills both
// records, and values of 0 or below leave both records at zero.
TEST(Threats, NoteThreatKeepsTheTwoLargest) {
    struct Case {
        std::vector<int> values;
        int largest, second;
    };
    const Case cases[] = {
        {{}, 0, 0},
        {{128}, 128, 0},
        {{128, 416}, 416, 128},
        {{416, 128, 300}, 416, 300},
        {{416, 416}, 416, 416},
        {{416, 300, 300, 128}, 416, 300},
        {{0, -5}, 0, 0},
    };
    Position& pos = testing::setUpFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    for (const Case& c : cases) {
        for (int colour = White; colour <= Black; ++colour) {
            // Both colours are cleared for each pass, so the check that the other colour's records
            // stay zero means something.
            pos.largestThreat[White] = pos.largestThreat[Black] = 0;
            pos.secondThreat[White] = pos.secondThreat[Black] = 0;
            // The values go in for one colour only; the other colour's records must stay
            // untouched.
            for (int v : c.values) noteThreat(pos, colour, v);
            EXPECT_EQ(pos.largestThreat[colour], c.largest);
            EXPECT_EQ(pos.secondThreat[colour], c.second);
            EXPECT_EQ(pos.largestThreat[colour ^ 1], 0);
            EXPECT_EQ(pos.secondThreat[colour ^ 1], 0);
        }
    }
}

// largest and second are indexed by colour and hold the records threats() leaves behind; score is
// the whole term, White minus Black.
struct ThreatCase {
    const char* fen;
    int style;
    int score;
    int largest[2];
    int second[2];
    const char* why;
};

// White's pieces under threat; Black has nothing attacked unless noted.
const ThreatCase kCases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", kStyleActive, 0, {0, 0}, {0, 0},
     "nothing attacked"},
    {"4k3/8/6b1/4p3/4P3/8/8/4K3 w - - 0 1", kStyleActive, 2 * (-6 - 2), {128, 0}, {128, 0},
     "a blocked pawn with nothing to capture pays twice"},
    {"4k3/8/6b1/8/4P3/8/8/4K3 w - - 0 1", kStyleActive, -6 - 2, {128, 0}, {0, 0},
     "a pawn that can step onto a safe square pays once"},
    {"4k3/8/8/3p4/4N3/8/8/4K3 w - - 0 1", kStyleActive, -6 - 6, {416, 0}, {0, 0},
     "a knight with a safe flight pays once"},
    {"7k/8/8/b7/8/2N5/8/4R2K w - - 0 1", kStyleActive, -(3 + 8) - 3 + 2 * (-6 - 6), {416, 0}, {416, 0},
     "a loose knight pinned against a loose rook: pin penalty, then hanging twice"},
    {"7k/8/8/b7/8/2N5/8/4R2K w - - 0 1", kStyleAggressive, -(3 + 8) - 3 + 2 * (-6 - 3), {416, 0}, {416, 0},
     "the engine's threats weigh half with the aggressive style"},
    // Flights to b3 and c2: both covered by a pawn and guarded by the bishop, so the
    // knight still loses 416 - 128 there.
    {"r6k/8/8/8/2p5/3p4/8/N2B2K1 w - - 0 1", kStyleActive, (-6 - 6) + (-6 - (288 >> 6)), {416, 0}, {288, 0},
     "a loose knight whose best flight still loses material pays for what remains"},
    {"7k/b7/8/8/3N4/8/5P2/7K w - - 0 1", kStyleActive, -(3 + ((416 + 128) >> 7)) - 3 + (-6 - 6) + (-6 - 2),
     {416, 0}, {128, 0}, "a loose knight that can run still uncovers the loose pawn behind it"},
    {"7k/8/8/b7/8/2N5/1P6/4Q2K w - - 0 1", kStyleActive, -(3 + 13) - 3, {0, 0}, {0, 0},
     "a defended knight pinned against the queen pays the pin only"},
    {"3rkr2/8/8/8/3N1N2/4P3/8/6K1 w - - 0 1", kStyleActive, -(480 >> 7) - ((480 + 16 * 26 + 416) >> 7), {0, 0},
     {0, 0}, "one pawn holds two knights: the second carries the burden of the first"},
    {"3rkr2/8/8/8/3N1N2/4P3/8/2b3K1 w - - 0 1", kStyleActive,
     (-6 - 2) + (-6 - 2 - (480 >> 7)) + (-6 - 2 - ((480 + 16 * 26 + 416) >> 7)), {128, 0}, {128, 0},
     "the overloaded pawn is itself attacked: each knight's threat is charged at most the pawn"},
    {"7k/8/1b6/8/r2N4/8/3R4/3R3K w - - 0 1", kStyleActive, -((320 + 416) * 2 >> 7), {0, 0}, {0, 0},
     "a rook defending through the other rook is as indispensable as the front one"},
    // The second queen sits in slot 8, so it is looked at before the rook; it is not
    // needed, but the rook that comes after it is. The pin on the rook d1 behind the
    // knight costs 3 + ((416 - 608) >> 7) + 3 = 4.
    {"7Q/3q4/8/2k5/3N4/8/8/1Q1R2K1 w - - 0 1", kStyleActive, -4 - ((320 + 416) >> 7), {0, 0}, {0, 0},
     "a spare queen does not end the search for indispensable defenders"},
    {"6k1/4q3/8/4n3/8/3N4/4P3/6K1 w - - 0 1", kStyleActive, 0, {0, 0}, {0, 0},
     "knights attacking knights: a trade, no overload on either side"},
};

TEST(Threats, HangingPiecesPinsAndOverloadedDefenders) {
    for (const ThreatCase& c : kCases) {
        Position& pos = testing::setUpFen(c.fen);
        // White is the engine's side. Under the aggressive style this halves White's hanging-piece
        // weight, for example 6 becomes 3 for the loose knight.
        setEvalStyle(c.style, White);
        EXPECT_EQ(evaluateThreats(pos), c.score) << c.fen << ": " << c.why;
        for (int colour = White; colour <= Black; ++colour) {
            EXPECT_EQ(pos.largestThreat[colour], c.largest[colour]) << c.fen << " colour " << colour;
            EXPECT_EQ(pos.secondThreat[colour], c.second[colour]) << c.fen << " colour " << colour;
        }
    }
}

TEST(Threats, ColourMirroredPositionNegatesTheTerm) {
    const char* more[] = {
        "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R1BQK2R w KQ - 0 1",
        "2kr3r/pppq1ppp/2n5/3p4/3P4/5N2/PP1Q1PPP/R4RK1 b - - 0 1",
        "r3k2r/ppp2ppp/2n1b3/3qp3/1b1P4/2N1BN2/PPP2PPP/R2QK2R w KQkq - 0 1",
    };
    // The extra middlegame positions are added to the table's FENs, so both sides have pieces
    // under threat.
    std::vector<std::string> fens(std::begin(more), std::end(more));
    for (const ThreatCase& c : kCases) fens.emplace_back(c.fen);
    // The style is fixed to active for every FEN, the aggressive case included, because only that
    // style weights both colours alike.
    setEvalStyle(kStyleActive, White);
    for (const std::string& fen : fens) {
        Position& pos = testing::setUpFen(fen);
        const int original = evaluateThreats(pos);
        const int largest[2] = {pos.largestThreat[White], pos.largestThreat[Black]};
        const int second[2] = {pos.secondThreat[White], pos.secondThreat[Black]};
        const std::string mirrored = testing::colourFlipped(fen);
        Position& flipped = testing::setUpFen(mirrored);
        EXPECT_EQ(evaluateThreats(flipped), -original) << mirrored;
        for (int colour = White; colour <= Black; ++colour) {
            // White's records in the original must reappear as Black's in the flipped position,
            // and Black's as White's.
            EXPECT_EQ(flipped.largestThreat[colour ^ 1], largest[colour]) << mirrored;
            EXPECT_EQ(flipped.secondThreat[colour ^ 1], second[colour]) << mirrored;
        }
    }
}

}  // namespace
}  // namespace zelmar
