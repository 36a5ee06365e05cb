#pragma once
#include "board/node_counter.h"
#include "board/types.h"

namespace zelmar {

// Nodes per second gained from n search threads (16 = one thread's speed).
inline constexpr int kThreadSpeedup[kMaxThreads] = {16, 28, 39, 49, 58, 66, 73, 79};

// Number of points in an edition's Elo table: the strength of 2^c nodes per
// second for c = 0..23.
constexpr int kEloPoints = 24;

// Playing strength of a search limited to `nodesPerSecond`: linear between the
// table's points on the logarithmic rate scale. Rates below 1 count as 1; rates
// beyond the last point play at its Elo.
i32 eloForRate(u64 nodesPerSecond);
// The node rate that plays at `elo`, the inverse of eloForRate at the table's
// points. Elo values below the first point get 1 node per second, those above
// the last point the last point's rate.
u32 rateForElo(i32 elo);

// "UCI_Elo": stores the strength; under "UCI_LimitStrength" the speed limit follows it.
void setElo(i32 elo);
// "UCI_LimitStrength": on, the search runs on one thread at the speed of the
// chosen Elo; off, the speed limit goes and every available thread plays again.
void setLimitStrength(bool on);

}  // namespace zelmar
