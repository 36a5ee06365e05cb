/*
 * Tests the piece term of the evaluation against hand-worked sums and checks bishopMobility on its
 * own. Each case is set up with preparedPosition, and its pawnScratch is overwritten only after
 * that, so the chosen centrality bytes are what the term reads. Each case then runs again on the
 * colour-flipped FEN, with the engine's side swapped and the scratch bytes reversed by
 * mirroredScratch. ruleSum strips the trade bonus, the piece-square values and the bishop mobility
 * out of pieces(), leaving the rule bonuses to be compared with the tables. The flipped run must
 * give the negated sum, or the same value for bishop mobility.
 */
#include "eval/pieces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "eval/root_preparation.h"
#include "eval/style.h"
#include "tests/board/board_fixture.h"
#include "tests/support/chess_text.h"
#include "tests/support/prepared_position.h"

namespace zelmar {
namespace {

using testing::sq;
using testing::preparedPosition;




// Pawn centrality bytes are White light, White dark, Black light, Black dark from the
// low end; turning the board over exchanges both the colours and the square colours,
// which reverses the byte order.
int mirroredScratch(int scratch) {
    // The cast to unsigned makes the right shifts bring in zero bits, not copies of the sign bit,
    // when the top byte is 128 or more. For example, bytes 3, 10, 20, 40 from the low end come
    // back as 40, 20, 10, 3.
    const u32 s = static_cast<u32>(scratch);
    return static_cast<int>((s >> 24) | ((s >> 8) & 0xFF00) | ((s << 8) & 0xFF0000) | (s << 24));
}

// The piece term without the trade bonus, the piece-square values and the bishops'
// mobility scores: what is left are the outpost, pawn-count, pair, file, rank and
// rook-mobility rules.
int ruleSum(Position& pos) {
    // The trade bonus is taken off as one lump; each piece's own parts are removed in the loop
    // below.
    int rest = pieces(pos) - pos.tradeBonus;
    for (int s = 0; s < 64; ++s) {
        const int type = pos.pieceType[s];
        // Only types from Knight to Queen are removed, so pawns and kings are skipped, and so are
        // any other types outside that range.
        if (type < Knight || type > Queen) continue;
        const int colour = pos.pieceColour[s];
        int own = evalTables.pst[type][colour][s];
        if (type == Bishop) own += bishopMobility(pos, s, colour);
        // The term is scored from White's side, so a Black piece's share was subtracted and is
        // added back here.
        rest -= colour == White ? own : -own;
    }
    return rest;
}

// Each expected value is written as a sum of its parts. In the first outpost case, the knight on
// e5 gets 12 + 6 + 16 = 34 with pawn support, one White pawn costs 16 and the own queen adds 8,
// giving 26.
TEST(Pieces, RulesForKnightsBishopsAndRooks) {
    struct Case {
        const char* fen;
        int pawnScratch;
        int rules;
        const char* why;
    };
    const Case cases[] = {
        {"4k3/pppppppp/8/8/8/8/PPPPPPPP/2B1KB2 w - - 0 1", 0, 50,
         "two bishops, eight pawns, no enemy bishop: 25 each"},
        {"4k3/pppppppp/8/8/8/8/PPPPPPPP/2B1K3 w - - 0 1", 0, 0, "a lone bishop has no pair bonus"},
        {"2b1k3/pppp4/8/8/8/8/PPPP4/2B1KB2 w - - 0 1", 0, 48, "a pair with four pawns facing a bishop"},
        {"4k3/pppppppp/8/8/8/8/PPPPPPPP/2B1K3 w - - 0 1", 3 | 10 << 8 | 20 << 16 | 40 << 24, -10,
         "a dark-squared bishop loses the centrality of its own pawns on dark squares"},
        // Two queens each, a knight and a bishop: game stage 10, endgameEighth 0.
        {"q1b1k2q/8/8/4N3/3P4/8/8/Q3K2Q w - - 0 1", 0, -16 + 34 + 8,
         "e5 outpost supported by a pawn: (12 + 6 + 16); one pawn -16; own queen +8"},
        {"q1b1k2q/8/8/4N3/8/3P4/8/Q3K2Q w - - 0 1", 0, -16 + 28 + 8,
         "e5 outpost defended by the queen only: no pawn support bonus"},
        {"q1b1k2q/8/5p2/4N3/3P4/8/8/Q3K2Q w - - 0 1", 0, -16 + 8, "an enemy f-pawn ahead spoils the outpost"},
        {"q1b1k2q/8/8/4N3/3P4/5p2/8/Q3K2Q w - - 0 1", 0, -16 + 34 + 8,
         "an enemy f-pawn behind the knight does not"},
        {"4k3/8/8/4N3/3P4/8/8/4K3 w - - 0 1", 0, -16 + (34 >> 2), "the outpost bonus shrinks in the endgame"},
        {"r3k2r/8/8/8/8/8/8/1N2K3 w - - 0 1", 0, -8 - (22 + 18) - (22 + 17),
         "a knight against two rooks -8; each rook: open file 22 and mobility 10 or 9"},
        {"4k3/R7/8/8/8/8/8/4K3 w - - 0 1", 0, 22 + 24 + 8 + 12 + 22,
         "seventh rank in front of the king: open file, 4 x 6, endgameHalf + 12, mobility 14"},
        {"8/R7/4k3/8/8/8/8/4K3 w - - 0 1", 0, 22 + 22, "the seventh rank with the king in front of it"},
        {"4k3/R6p/8/8/8/8/8/4K3 w - - 0 1", 0, 22 + 8 + 12 + 21,
         "an enemy pawn on the seventh takes the 4 x 6 and one square of mobility"},
        {"8/4k3/R7/8/8/8/8/4K3 w - - 0 1", 0, 22 + 20 + 22, "the sixth rank in front of a king on the seventh"},
        {"4k3/p7/8/8/8/8/8/R2RK3 w - - 0 1", 0, (7 + 12 + 15) + (7 + 22 + 18),
         "rooks defending each other, half-open a-file, open d-file, mobility through the other rook"},
        // Queen and rook each: game stage 4.
        {"r2qk3/8/8/8/7P/8/6P1/3Q2KR w - - 0 1", 0, (8 + 0 - 38) - (22 + 18),
         "h1 rook with two squares boxed in by a king that has moved"},
        {"r2qk3/8/8/8/7P/8/6P1/3Q2KR w K - 0 1", 0, (8 + 0) - (22 + 18),
         "a king that may still castle has not moved: the rook is not boxed"},
        {"3qk3/8/8/8/7P/8/6P1/3Q2KR w - - 0 1", 0, 8 + 0, "game stage 3: no boxed rook penalty"},
        {"r2qk3/8/8/8/8/6P1/5PRP/3Q2K1 w - - 0 1", 0, (8 - 5) - (22 + 18),
         "only a rook in the corner counts as boxed in, not one on g2"},
        {"4k3/8/8/4B3/8/8/8/4K3 w - - 0 1", 0, 12 >> 1, "a bishop outpost on e5"},
        {"4k3/8/8/8/8/8/8/NNN1K3 w - - 0 1", 0, 0, "a third knight, kept in a pawn's slot, is counted too"},
        {"4k3/8/5p2/4B3/8/8/8/4K3 w - - 0 1", 0, 0, "no bishop outpost with an enemy f-pawn ahead"},
    };
    for (const Case& c : cases) {
        Position& pos = preparedPosition(c.fen, {.engineSide = White});
        // Most cases leave the scratch at 0. The dark-squared bishop case uses bytes 3, 10, 20,
        // 40, and its -10 is the White dark-square byte.
        pos.pawnScratch = c.pawnScratch;
        EXPECT_EQ(ruleSum(pos), c.rules) << c.fen << ": " << c.why;
        // The same rules for Black's pieces on the board turned over.
        const std::string mirrored = testing::colourFlipped(c.fen);
        // The engine's side flips with the colours, because the bishop blocking penalty differs
        // between the engine's bishop and the opponent's.
        Position& flipped = preparedPosition(mirrored, {.engineSide = Black});
        flipped.pawnScratch = mirroredScratch(c.pawnScratch);
        // ruleSum is White minus Black, so Black's pieces doing the same things give the negated
        // sum.
        EXPECT_EQ(ruleSum(flipped), -c.rules) << mirrored << ": " << c.why;
    }
}

// The engine's side changes the blocking penalty: the bishop stuck on a7 pays the full 164 when it
// is the engine's own, and 82 when it belongs to the opponent.
TEST(Pieces, BishopMobilityAndBlocking) {
    struct Case {
        const char* fen;
        const char* square;
        int engineSide;
        int value;
        const char* why;
    };
    const Case cases[] = {
        {"1n2k3/B7/8/8/8/8/8/4K3 w - - 0 1", "a7", White, -4 + 10 - 164,
         "no way forward on the seventh: the engine's own bishop pays the whole 164"},
        {"1n2k3/B7/8/8/8/8/8/4K3 w - - 0 1", "a7", Black, -4 + 10 - 82, "the opponent's bishop pays half"},
        {"4k3/8/8/8/8/3p4/1P1P4/2B1K3 w - - 0 1", "c1", White, -12 - 8 - 3 - 4 * 3 - 2,
         "own pawns in front: b2 can advance (3), d2 is blocked (4 x 3); stuck on the first rank"},
        {"7k/5p2/4p3/1p1p4/2B5/8/8/7K w - - 0 1", "c4", White, 0 + 8 + 1 - 2 - 2 - 5 - 24,
         "a loose pawn +1, a chain d5-e6-f7 -9, only backward diagonals open"},
        {"7k/5p2/4p3/1p1p4/2B5/8/8/7K w - - 0 1", "c4", Black, 0 + 8 + 1 - 2 - 2 - 5 - 12,
         "the same for the opponent's bishop"},
        {"4k3/8/5r2/8/8/2N5/1B6/4K3 w - - 0 1", "b2", White, 2 + 2 + 4 + 7, "a rook behind the own knight"},
        {"4k3/8/5n2/8/8/2N5/1B6/4K3 w - - 0 1", "b2", White, 2 + 2 + 4 + 5,
         "an undefended knight behind the own knight"},
        {"4k3/6p1/5n2/8/8/2N5/1B6/4K3 w - - 0 1", "b2", White, 2 + 2,
         "a defended knight behind the own knight is no target"},
        {"8/8/5k2/8/8/2N5/1B6/4K3 w - - 0 1", "b2", White, 2 + 2 + 4 + 16, "the king behind the own knight"},
        {"4k3/8/8/8/3P4/8/1B6/4K3 w - - 0 1", "b2", White, 4 + 5 - 2, "an own pawn ahead on the own half"},
        {"4k3/8/8/8/8/2N5/2P5/1B2K3 w - - 0 1", "b1", White, -4 - 4 - 3,
         "an own pawn held up only by an own piece can still advance"},
        {"4k3/8/8/8/8/2n5/2P5/1B2K3 w - - 0 1", "b1", White, -4 - 4 - 4 * 3,
         "an own pawn blocked by an enemy piece hems the bishop in four times as much"},
        {"4k3/8/8/8/3p4/2p5/8/B3K3 w - - 0 1", "a1", White, -4 - 4 - 2 - 2,
         "a defended enemy pawn with a loose one behind it"},
        {"4k3/8/8/3P4/8/1B6/8/4K3 w - - 0 1", "b3", White, 4 + 8, "an own pawn beyond the own half is no block"},
        {"4k3/8/8/2p5/8/B7/1P6/4K3 w - - 0 1", "a3", White, -4 - 4 + 1,
         "one forward square is enough not to be stuck; a pawn behind the bishop does not block"},
    };
    for (const Case& c : cases) {
        Position& pos = preparedPosition(c.fen, {.engineSide = c.engineSide});
        // bishopMobility gets the bishop's colour and returns the value from that bishop's side,
        // so the Black run below expects the same number and not its negation.
        EXPECT_EQ(bishopMobility(pos, sq(c.square), White), c.value) << c.fen << ": " << c.why;
        // A Black bishop in the mirrored position, with the engine's side mirrored too.
        const std::string mirrored = testing::colourFlipped(c.fen);
        Position& flipped = preparedPosition(mirrored, {.engineSide = c.engineSide ^ 1});
        // XOR with 56 flips the rank and keeps the file, so the bishop stands on the matching
        // square of the turned-over board.
        EXPECT_EQ(bishopMobility(flipped, sq(c.square) ^ 56, Black), c.value) << mirrored << ": " << c.why;
    }
}

// Unlike the rule test, this compares the whole pieces() result, trade bonus and piece-square
// values included, over fuller positions.
TEST(Pieces, ColourMirroredPositionNegatesTheTerm) {
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R1BQK2R w KQ - 0 1",
        "2kr3r/pppq1ppp/2n5/8/3P4/5N2/PP1Q1PPP/R4RK1 b - - 0 1",
        "q1b1k2q/8/5p2/4N3/3P4/8/8/Q3K2Q w - - 0 1",
        "r2qk3/8/8/8/7P/8/6P1/3Q2KR w - - 0 1",
        "7k/5p2/4p3/1p1p4/2B5/8/8/7K w - - 0 1",
        "1n2k3/B7/8/8/8/8/8/4K3 w - - 0 1",
        "4k3/p7/8/8/8/8/8/R2RK3 w - - 0 1",
    };
    // Four different bytes mean that any byte put in the wrong place by the mirroring would change
    // the flipped score.
    const int scratch = 3 | 5 << 8 | 11 << 16 | 17 << 24;
    for (const char* fen : fens) {
        Position& pos = preparedPosition(fen, {.engineSide = White});
        pos.pawnScratch = scratch;
        const int original = pieces(pos);
        const std::string mirrored = testing::colourFlipped(fen);
        Position& flipped = preparedPosition(mirrored, {.engineSide = Black});
        flipped.pawnScratch = mirroredScratch(scratch);
        EXPECT_EQ(pieces(flipped), -original) << mirrored;
    }
}

}  // namespace
}  // namespace zelmar
