#pragma once
#include "system/integers.h"

namespace zelmar {

// Millisecond tick counter of a monotonic clock. It wraps after 2^32 ms (about
// 49.7 days), so intervals are always taken as unsigned differences.
u32 tickCount();

// Milliseconds from `start` to `now`, correct across one wrap of the counter.
constexpr u32 ticksBetween(u32 start, u32 now) { return now - start; }

// Milliseconds since `start` (a value of tickCount()).
inline u32 elapsedSince(u32 start) { return ticksBetween(start, tickCount()); }

void sleepMs(u32 milliseconds);

struct LocalDate {
    int year;
    int month;  // 1..12
    int day;    // 1..31
};

// Today's date in the local time zone.
LocalDate localDate();

}  // namespace zelmar
