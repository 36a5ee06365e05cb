#include "search/parallel.h"

#include <cstdio>
#include <cstdlib>

#include "board/make_move.h"
#include "board/movegen.h"
#include "board/relaxed.h"
#include "board/root.h"
#include "board/score.h"
#include "board/undo_flags.h"
#include "core/engine_state.h"
#include "editions/edition.h"
#include "search/move_ordering.h"
#include "search/pv.h"
#include "search/search.h"
#include "search/search_events.h"
#include "search/stop_flags.h"
#include "system/threads.h"

namespace zelmar {

namespace {

// A thread's slot has a cache line of its own: an idle worker spins on its state
// word, which must not be disturbed by the other threads' state changes.
struct alignas(64) ThreadSlot {
    std::atomic<int> state{0};
    SplitPoint* splitPoint = nullptr;   // the split point the thread works for now (none: the root's search)
    Relaxed<int> openSplitPoints;   // written under the split lock, read by idle helpers
};

ThreadSlot slots[kMaxThreads];
SplitPoint splitPoints[kMaxThreads][kSplitPointsPerThread];
bool recordInUse[kPositionRecords];
// Pairs idle threads with a node that splits; a line of its own, as every split
// and every helper's return writes it.
struct alignas(64) SplitLock : SpinLock {};
SplitLock splitLock;
AutoResetEvent wakeUp[kMaxThreads];
Thread workers[kMaxThreads];
std::atomic<bool> searchActive{false};
std::atomic<bool> exiting{false};
int workerCount = 1;  // threads started, the main thread included

inline int activeThreads() { return engineState.threadsInUse; }
inline bool idle(int t) { return slots[t].state.load() < kThreadBusy; }

// Thread `helper` may work for `caller`: with two threads always; with more, only
// when the helper has no split point of its own waiting, or the caller works for
// the helper's most recent split point.
bool mayHelp(int helper, int caller) {
    if (activeThreads() == 2) return true;
    const int open = slots[helper].openSplitPoints;
    if (open == 0) return true;
    return splitPoints[helper][open - 1].attached[caller];
}

bool findHelper(int caller) {
    for (int t = 0; t < activeThreads(); ++t)
        if (t != caller && idle(t) && mayHelp(t, caller)) return true;
    return false;
}

// Every worker record is taken: the search cannot go on. Leave a trace, save the game and end.
[[noreturn]] void instancesExhausted() {
    char debugText[64], gameFileText[64];
    std::snprintf(debugText, sizeof debugText, "info string INSTANCES EXCEEDED %d\n", kPositionRecords);
    std::snprintf(gameFileText, sizeof gameFileText, "Game at instance failure %d\n", kPositionRecords);
    searchEvents.fatal(debugText, gameFileText);
    std::exit(1);  // the fatal event ends the process; this only tells the compiler
}

int takeRecord() {
    for (int r = 1; r < kPositionRecords; ++r)
        if (!recordInUse[r]) {
            recordInUse[r] = true;
            return r;
        }
    instancesExhausted();
}

// The node's remaining moves, taken one at a time from the owner's list.
void splitPointSearch(SplitPoint& s, int t) {
    Position& pos = *s.records[t];
    while (!stopRequested(t)) {
        s.lock.lock();
        if (s.alpha >= s.beta || s.nextMove >= s.listEnd) {
            s.lock.unlock();
            break;
        }
        ScoredMove* entry = s.nextMove;
        pickMove(entry, s.listEnd);
        ++s.nextMove;
        const ScoredMove picked = *entry;
        const int searchedBefore = s.movesSearched;
        s.lock.unlock();

        const int movedType = pos.pieceType[moveFrom(picked.move)];
        make(pos, picked.move & 0x7FFF);
        if (leftKingAttacked(pos)) {
            entry->score = kIllegalScore;
            unmake(pos);
            continue;
        }
        const int v = searchSplitMove(pos, s.ply, s.depth, s.depthFraction, s.alpha, s.beta, s.nodeFlags, s.nullWindow,
                                      searchedBefore, s.inCheck, picked, movedType);
        const bool checks = (pos.undoTop->flags & kNodeInCheck) != 0;

        s.lock.lock();
        ++s.movesSearched;
        if (v < -kMateBound && s.inCheck) --s.n;
        if (v > s.best && !stopRequested(t)) {
            s.best = v;
            if (v > s.alpha) {
                s.alpha = v;
                updatePv(s.owner, t, s.ply, checks ? Move(picked.move | kCheckBit) : Move(picked.move & 0x7FFF));
                if (v >= s.beta) {
                    entry->score = static_cast<i16>(kHashMoveScore + s.depth);
                    for (int other = 0; other < kMaxThreads; ++other)
                        if (other != t && (other == s.owner || s.attached[other]))
                            setStopFlag(other, true);
                }
            }
        }
        s.lock.unlock();
        unmake(pos);
    }
    s.lock.lock();
    if (t == s.owner && stopRequested(t))
        for (int other = 0; other < kMaxThreads; ++other)
            if (s.attached[other]) setStopFlag(other, true);
    --s.count;
    s.attached[t] = false;
    s.lock.unlock();
}

void workerLoop(int t, SplitPoint* waitingAt) {
    ThreadSlot& slot = slots[t];
    slot.state.fetch_or(kThreadRunning);
    for (;;) {
        while (slot.state.load() < kThreadWorkWaiting && (waitingAt == nullptr || waitingAt->count > 0)) {
            if (exiting.load()) break;
            if (t == 0)
                pollIfDue();
            else if (!searchActive.load() || t >= activeThreads())
                wakeUp[t].wait();
            // Spinning for work: give the processor away when other threads
            // (perhaps the very helper this thread waits for) need it.
            yieldThread();
        }
        if (exiting.load()) {
            slot.state.store(0);
            return;
        }
        if (slot.state.load() >= kThreadWorkWaiting) {
            slot.state.fetch_and(~kThreadWorkWaiting);
            SplitPoint* s = slot.splitPoint;
            splitPointSearch(*s, t);
            if (t != s->owner) {
                splitLock.lock();
                recordInUse[s->recordIndex[t]] = false;
                splitLock.unlock();
            }
            // Back to the split point this thread waits at (none for an idle worker),
            // before another thread may lend it out again.
            slot.splitPoint = waitingAt;
            slot.state.fetch_and(~kThreadBusy);
        }
        if (waitingAt != nullptr && waitingAt->count == 0) return;
    }
}

}  // namespace

void startThreads() {
    workerCount = engineState.coreThreadsMaximum;
    exiting.store(false);
    for (int t = 1; t < workerCount; ++t) {
        setStopFlag(t, false);
        slots[t].state.store(0);
        workers[t].start([t] { workerLoop(t, nullptr); });
        while (!(slots[t].state.load() & kThreadRunning)) yieldThread();
    }
}

void wakeWorkers() {
    // The main thread searches the root: it is busy and cannot be lent out.
    slots[0].state.store(kThreadRunning | kThreadBusy);
    searchActive.store(true);
    for (int t = 1; t < workerCount; ++t) wakeUp[t].set();
}

void sleepWorkers() {
    searchActive.store(false);
    slots[0].state.store(kThreadRunning);
}

void stopAllThreads() {
    if (activeThreads() > 1) {
        splitLock.lock();
        raiseStopFlags();
        splitLock.unlock();
    } else {
        raiseStopFlags();
    }
}

void stopRunningSearch(StopReason reason) {
    if (!(engineState.searchMode & 4)) return;
    engineState.stopReason = reason;
    stopAllThreads();
}

void shutDownThreads() {
    exiting.store(true);
    for (int t = 1; t < workerCount; ++t) {
        setStopFlag(t, true);
        slots[t].state.fetch_or(kThreadWorkWaiting);
        wakeUp[t].set();
    }
    for (int t = 1; t < workerCount; ++t) workers[t].join();
}

bool helperAvailable(int caller) { return findHelper(caller); }

bool cutoffAbove(const SplitPoint& s) {
    for (const SplitPoint* above = s.parent; above != nullptr; above = above->parent)
        if (above->alpha >= above->beta) return true;
    return false;
}

bool split(Position& pos, int ply, int depth, int depthFraction, int& best, int& alpha, int beta, u32 nodeFlags,
           int& movesSearched, int& n, ScoredMove*& nextMove, ScoredMove* listEnd, int nullWindow, bool inCheck) {
    const int caller = pos.threadIndex;
    splitLock.lock();
    if (stopRequested(caller) || !findHelper(caller) || slots[caller].openSplitPoints >= kSplitPointsPerThread) {
        splitLock.unlock();
        return false;
    }
    SplitPoint& s = splitPoints[caller][slots[caller].openSplitPoints];
    ++slots[caller].openSplitPoints;
    s.depth = depth;
    s.ply = ply;
    s.depthFraction = depthFraction;
    s.nodeFlags = nodeFlags;
    s.nullWindow = nullWindow;
    s.inCheck = inCheck;
    s.nextMove = nextMove;
    s.listEnd = listEnd;
    s.alpha = alpha;
    s.beta = beta;
    s.best = best;
    s.movesSearched = movesSearched;
    s.n = n;
    s.count = 0;
    s.owner = caller;
    s.parent = slots[caller].splitPoint;
    for (auto& a : s.attached) a = false;

    for (int t = 0; t < activeThreads(); ++t) {
        if (t == caller) {
            s.records[t] = &pos;
            s.attached[t] = true;
            ++s.count;
        } else if (idle(t) && mayHelp(t, caller)) {
            const int r = takeRecord();
            Position& copy = positions[r];
            copyForWorker(copy, pos, t);
            // The helper's own lists start behind the shared list in its copy.
            copy.listStart[ply + 1] = copy.moveStack + (pos.listStart[ply + 1] - pos.moveStack);
            s.records[t] = &copy;
            s.recordIndex[t] = r;
            s.attached[t] = true;
            slots[t].splitPoint = &s;
            ++s.count;
        }
    }
    for (int t = 0; t < activeThreads(); ++t)
        if (s.attached[t]) {
            if (t == caller) slots[t].splitPoint = &s;
            setStopFlag(t, false);
            slots[t].state.fetch_or(kThreadBusy | kThreadWorkWaiting);
        }
    splitLock.unlock();

    workerLoop(caller, &s);

    splitLock.lock();
    alpha = s.alpha;
    best = s.best;
    nextMove = s.nextMove;
    n = s.n;
    movesSearched = s.movesSearched;
    slots[caller].state.fetch_or(kThreadBusy);
    slots[caller].splitPoint = s.parent;
    // The stop raised by this split point's own cutoff ends here. One raised by a
    // cutoff further up stays: the node above is void, and searching on would
    // store bounds of half-searched nodes.
    if (engineState.stopReason == 0 && !cutoffAbove(s)) setStopFlag(caller, false);
    slots[caller].openSplitPoints += -1;
    splitLock.unlock();
    return true;
}

}  // namespace zelmar
