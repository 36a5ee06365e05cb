#include "search/root_search.h"

#include <gtest/gtest.h>

#include "editions/edition.h"
#include "tests/search/root_search_fixture.h"

namespace zelmar {
namespace {

using testing::rootIndexOf;
using testing::SearchTest;

// A full-window move that fails low to no more than a decided draw changes
// places with that draw and is not re-searched there and then: the draw leads,
// the move that followed keeps its place, and the failed move is met again in
// the draw's old place, where the null window at the draw score leaves it
// without an exact score.
TEST_F(SearchTest, FailingMoveGivesWayToTheDecidedDraw) {
    ASSERT_TRUE(currentEdition().rootResearchLoop);
    const testing::FailLowBeforeDraw scene = testing::prepareFailLowBeforeDraw();
    EXPECT_EQ(rootState.bestDecidedValue, 0);
    const int best = rootSearch(rootPosition(), 2);
    EXPECT_EQ(best, 0);
    EXPECT_EQ(rootIndexOf(scene.draw), 0);
    EXPECT_EQ(rootIndexOf(scene.following), 1);
    EXPECT_EQ(rootIndexOf(scene.failing), 2);
    EXPECT_FALSE(rootState.moves[2].flags & kRootExact);
    EXPECT_LE(rootState.moves[2].score, 0);
    EXPECT_EQ(rootState.failMark, 1);
    testing::endHandDrivenSearch();
}

// A null-window fail high is a fail high: a re-search that comes back no higher
// keeps the earlier score with fail mark 2, a fail low included.
TEST_F(SearchTest, NullWindowFailHighWithoutProgressKeepsItsScore) {
    testing::expectNullWindowResearches({
        {30, 30, 0},    // a better score inside the window
        {20, 20, 2},    // no higher
        {10, 20, 2},    // lower, still above the old best
        {-40, 20, 2},   // a fail low
    });
}

}  // namespace
}  // namespace zelmar
