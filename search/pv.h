#pragma once
#include "board/node_counter.h"
#include "board/position.h"

namespace zelmar {

// Principal variations per thread and ply: line[ply] is the best line found
// from the node at that ply, 0-terminated, bit 15 marking checking moves.
// Each thread's table starts on a cache line of its own.
struct alignas(64) PvTable {
    Move line[kMaxPly + 2][kMaxPly + 2];
};
extern PvTable pvTables[kMaxThreads];

inline Move* pvLine(int thread, int ply) { return pvTables[thread].line[ply]; }

// The line at `ply` of thread `to` becomes `move` followed by the line one ply
// deeper of thread `from` (another thread when a helper found it at a split point).
inline void updatePv(int to, int from, int ply, Move move) {
    Move* line = pvTables[to].line[ply];
    const Move* child = pvTables[from].line[ply + 1];
    line[0] = move;
    int i = 0;
    while (child[i] && i < kMaxPly) {
        line[i + 1] = child[i];
        ++i;
    }
    line[i + 1] = 0;
}

// The node's line becomes `move` followed by the child's line.
inline void updatePv(int thread, int ply, Move move) { updatePv(thread, thread, ply, move); }

}  // namespace zelmar
