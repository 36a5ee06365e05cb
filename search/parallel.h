#pragma once
#include <atomic>

#include "board/node_counter.h"
#include "board/position.h"
#include "core/engine_state.h"
#include "system/threads.h"

namespace zelmar {

constexpr int kSplitPointsPerThread = 8;

// A node whose remaining moves several threads search together. The owner's move
// list is shared; each helper works on its own copy of the owner's position.
// Split points start on cache lines of their own: the threads of one split point
// write its fields, those of a neighbouring split point must not feel it.
struct alignas(64) SplitPoint {
    Position* records[kMaxThreads];
    int depth, ply, depthFraction, nullWindow;
    u32 nodeFlags;
    bool inCheck;
    ScoredMove* nextMove;
    ScoredMove* listEnd;
    Relaxed<int> alpha;             // written under the lock, read without it by the threads' child searches
    int beta, best;
    int movesSearched;
    int n;
    std::atomic<int> count;         // threads working on it
    int recordIndex[kMaxThreads];
    int owner;
    // The split point the owner worked for when it split (none at the root's
    // search): a cutoff there or further up ends this split point's node too.
    SplitPoint* parent;
    std::atomic<bool> attached[kMaxThreads];
    SpinLock lock;
};

// Thread state bits: runs its worker loop, attached to a split point, work waiting.
constexpr int kThreadRunning = 1;
constexpr int kThreadBusy = 2;
constexpr int kThreadWorkWaiting = 4;

// Starts the worker threads (one per further processor the engine may use).
void startThreads();
// Before the first iteration: workers stop sleeping and spin for work.
void wakeWorkers();
// After the last iteration: idle workers go back to sleep.
void sleepWorkers();
// Tells every thread to stop (under the split lock when several threads search).
void stopAllThreads();
// Tells the running search, if there is one, to stop for `reason`.
void stopRunningSearch(StopReason reason);
// Ends the worker threads at shut-down.
void shutDownThreads();

// Has a split point above `s` (its parent, the parent's parent, ...) had its
// cutoff? Then the search below it is void, and the owner of `s` must keep its
// stop flag when it leaves `s`.
bool cutoffAbove(const SplitPoint& s);

// Could another thread help the thread `caller` at a node now?
bool helperAvailable(int caller);
// Offers the node's remaining moves to idle threads. Returns false when no split
// took place; otherwise the node's values come back through the references.
bool split(Position& pos, int ply, int depth, int depthFraction, int& best, int& alpha, int beta, u32 nodeFlags,
           int& movesSearched, int& n, ScoredMove*& nextMove, ScoredMove* listEnd, int nullWindow, bool inCheck);

}  // namespace zelmar
