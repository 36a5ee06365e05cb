#include <gtest/gtest.h>

#include "board/game_moves.h"
#include "board/make_move.h"
#include "board/repetition.h"
#include "tests/board/board_fixture.h"
#include "tests/support/chess_text.h"

namespace zelmar {
namespace {

using testing::sq;

Move quiet(const char* from, const char* to) { return makeMove(sq(from), sq(to), KindQuiet); }

// Knights out and back: the position four plies later is the same.
TEST(Repetition, KnightsOutAndBackInsideTheSearch) {
    Position& pos = testing::setUpFen("4k1n1/8/8/8/8/8/8/4K1N1 w - - 0 1");
    const Move line[4] = {quiet("g1", "f3"), quiet("g8", "f6"), quiet("f3", "g1"), quiet("f6", "g8")};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(isRepetition(pos)) << i;
        make(pos, line[i]);
    }
    EXPECT_TRUE(isRepetition(pos));
    make(pos, quiet("g1", "f3"));
    EXPECT_TRUE(isRepetition(pos));  // the position after 1.Nf3 again
    make(pos, quiet("e8", "d8"));
    EXPECT_FALSE(isRepetition(pos));  // a new position
}

// The first two plies were game moves; the repeated position lies before the
// root of the search and is found in the game record.
TEST(Repetition, EarlierPositionsComeFromTheGameRecord) {
    Position& pos = testing::setUpFen("4k1n1/8/8/8/8/8/8/4K1N1 w - - 0 1");
    ASSERT_TRUE(applyGameMove(quiet("g1", "f3")));
    ASSERT_TRUE(applyGameMove(quiet("g8", "f6")));
    make(pos, quiet("f3", "g1"));
    make(pos, quiet("f6", "g8"));
    EXPECT_TRUE(isRepetition(pos));
}

// The scan stops at the last capture or pawn move: a position from before it
// cannot come back, so it is not even looked at.
TEST(Repetition, ScanStopsAtTheLastIrreversibleMove) {
    Position& pos = testing::setUpFen("4k1n1/8/8/8/8/8/8/4K1N1 w - - 0 1");
    const Move line[4] = {quiet("g1", "f3"), quiet("g8", "f6"), quiet("f3", "g1"), quiet("f6", "g8")};
    for (const Move m : line) make(pos, m);
    ASSERT_TRUE(isRepetition(pos));
    pos.lastIrreversible = pos.ply - 3;
    EXPECT_FALSE(isRepetition(pos));
}

}  // namespace
}  // namespace zelmar
