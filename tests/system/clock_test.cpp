/*
 * Checks that tick intervals are counted modulo 2^32, so a counter wrap between two readings still
 * gives the true distance, and that sleeping moves the tick counter forward.
 */
#include "system/clock.h"

#include <gtest/gtest.h>

namespace zelmar {
namespace {

TEST(Clock, IntervalsSurviveTheCounterWrap) {
    struct Case {
        u32 start;
        u32 now;
        u32 elapsed;
    };
    // From 0xFFFFFF00 it takes 0x100 ticks to wrap to zero and 0x100 more to reach 0x100, so 0x200
    // in all.
    const Case cases[] = {
        {1000, 1250, 250},
        {0xFFFFFF00u, 0x00000100u, 0x200},      // wrapped between the two readings
        {0xFFFFFFFFu, 0, 1},
        {0, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {42, 42, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        EXPECT_EQ(ticksBetween(c.start, c.now), c.elapsed);
    }
}

TEST(Clock, SleepingAdvancesTheTickCounter) {
    const u32 start = tickCount();
    sleepMs(60);
    const u32 elapsed = elapsedSince(start);
    // The upper bound only rules out a stuck or runaway counter, allowing for a slow scheduler.
    EXPECT_GE(elapsed, 60u);
    EXPECT_LT(elapsed, 2000u);
}

}  // namespace
}  // namespace zelmar
