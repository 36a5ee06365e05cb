#pragma once
#include "board/types.h"

namespace zelmar {

// What the reports of the search in progress have shown so far, shared by the
// search (which marks new root moves), its clock (which measures the speed and
// paces the statistics line) and the reports themselves.
struct ReportState {
    bool linesStarted;      // an info line was printed (from the start with MultiPV > 1)
    bool newRootMove;       // the root move being searched still owes its "currmove" line
    u64 lastNodeCount;      // all threads' nodes when last counted
    u32 measuredSpeed;      // nodes per second, refreshed by the periodic check
    u32 lastStatistics;     // elapsed ms when the statistics line was last printed
};
extern ReportState reportState;

// Search start: flags cleared; lines come from the start when MultiPV > 1.
void resetReports();
// All threads' nodes; refreshes lastNodeCount.
u64 countNodes();
// The deepest ply any thread in use has reached in this search ("seldepth").
int selectiveDepth();
// Endgame-table probes that found a value in this search, all threads together.
u32 countTablebaseHits();

}  // namespace zelmar
