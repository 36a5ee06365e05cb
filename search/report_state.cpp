/*
 * Sums the per-thread counters over the threads in use (nodes, deepest ply, endgame-table hits)
 * and holds the report state shared with the search and its clock; resetReports clears it before a
 * search but leaves measuredSpeed as it was.
 */
#include "search/report_state.h"

#include <algorithm>

#include "board/node_counter.h"
#include "core/engine_state.h"
#include "core/settings.h"

namespace zelmar {

ReportState reportState{};

void resetReports() {
    reportState.linesStarted = settings.multiPv > 1;
    reportState.newRootMove = false;
    reportState.lastNodeCount = 0;
    reportState.lastStatistics = 0;
}

u64 countNodes() {
    u64 total = 0;
    // Only the first threadsInUse counters are summed; any others are ignored.
    for (int thread = 0; thread < engineState.threadsInUse; ++thread) total += nodeCounters[thread].nodes;
    reportState.lastNodeCount = total;
    return total;
}

int selectiveDepth() {
    int deepest = 0;
    for (int thread = 0; thread < engineState.threadsInUse; ++thread)
        deepest = std::max<int>(deepest, nodeCounters[thread].deepestPly);
    return deepest;
}

u32 countTablebaseHits() {
    u32 hits = 0;
    for (int thread = 0; thread < engineState.threadsInUse; ++thread) hits += nodeCounters[thread].tablebaseHits;
    return hits;
}

}  // namespace zelmar
