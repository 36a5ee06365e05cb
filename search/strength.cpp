/*
 * Converts node rates to Elo and back through the current edition's table, interpolating linearly
 * between points at powers of two, and applies the strength options to the speed limit and thread
 * count.
 */
#include "search/strength.h"

#include <algorithm>

#include "core/engine_state.h"
#include "core/option_flags.h"
#include "core/settings.h"
#include "editions/edition.h"

namespace zelmar {

namespace {

// The rate of the table's last point, 2^23 nodes per second.
constexpr u32 kTopRate = 1u << (kEloPoints - 1);

}  // namespace

i32 eloForRate(u64 nodesPerSecond) {
    const int* elo = currentEdition().eloTable;
    if (nodesPerSecond >= kTopRate) return elo[kEloPoints - 1];
    const i64 rate = std::max<i64>(static_cast<i64>(nodesPerSecond), 1);
    int c = 1;
    while ((i64{1} << c) < rate) ++c;   // the first point at or above the rate
    const i64 lower = i64{1} << (c - 1);
    // Example: 3000 nodes per second stops the loop at c = 12, so lower = 2048 and the result lies
    // 952/2048 of the way from elo[11] to elo[12].
    return elo[c - 1] + static_cast<i32>((elo[c] - elo[c - 1]) * (rate - lower) / lower);
}

u32 rateForElo(i32 elo) {
    const int* table = currentEdition().eloTable;
    if (elo <= table[0]) return 1;
    int c = 1;
    while (c < kEloPoints && table[c] < elo) ++c;   // the first point at or above the Elo
    if (c == kEloPoints) return kTopRate;
    const i64 lower = i64{1} << (c - 1);
    return static_cast<u32>(lower + (elo - table[c - 1]) * lower / (table[c] - table[c - 1]));
}

void setElo(i32 elo) {
    settings.eloValue = elo;
    if (settings.optionFlags & kOptionLimitStrength) settings.speedLimit = rateForElo(elo);
}

void setLimitStrength(bool on) {
    if (on) {
        settings.optionFlags |= kOptionLimitStrength;
        settings.speedLimit = rateForElo(settings.eloValue);
        // A limited search always runs on one thread.
        engineState.threadsInUse = 1;
    } else {
        settings.optionFlags &= ~kOptionLimitStrength;
        settings.speedLimit = 0;
        engineState.threadsInUse = std::clamp(engineState.coreThreadsMaximum, 1, kMaxThreads);
    }
}

}  // namespace zelmar
