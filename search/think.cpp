#include "search/think.h"

#include <span>

#include "board/game_moves.h"
#include "board/game_record.h"
#include "board/root.h"
#include "board/score.h"
#include "book/opening_book.h"
#include "core/option_flags.h"
#include "core/search_state.h"
#include "core/settings.h"
#include "endgame/tablebase.h"
#include "eval/general_evaluation.h"
#include "eval/root_preparation.h"
#include "eval/style.h"
#include "search/move_ordering.h"
#include "search/parallel.h"
#include "search/position_learning.h"
#include "search/report_state.h"
#include "search/root_moves.h"
#include "search/root_search.h"
#include "search/search_events.h"
#include "search/stop_flags.h"
#include "search/time_manager.h"
#include "search/transposition_table.h"

namespace zelmar {

namespace {

constexpr int kEasyMoveMargin = 96;
constexpr int kBookScore = 2;   // reported as "cp 1"

inline bool stopped() { return stopRequested(0); }

// A timed search on the clock asks the opening book before anything is
// evaluated (analysis, pondering and the benchmark never do); the book move
// stands as the only root move, the result of a one-ply search.
bool takeBookMove(Position& root) {
    if (clockControl.kind == kTimeNoClock || engineState.searchMode > kSearchTimed) return false;
    Move candidates[kMaxRootMoves];
    int count = 0;
    for (int i = 0; i < rootState.count; ++i)
        if (rootState.moves[i].pv[1]) candidates[count++] = rootState.moves[i].pv[1];
    const Move move = chooseBookMove(root, settings.searchFlags, std::span<const Move>(candidates, count));
    if (move == 0) return false;
    RootMove& rm = rootState.moves[0];
    rm.pv[1] = move;
    rm.pv[2] = 0;
    rm.score = kBookScore;
    rm.depth = 1;
    rm.flags = kRootBook | kRootDecided;
    rootState.count = 1;
    rootState.score = kBookScore;
    rootState.iterationDepth = 1;
    return true;
}

// Everything a fresh search starts from: option snapshot, draw scores, style,
// table generation, ordering statistics, the root move list and, unless the book
// answers, its first scores. Returns whether a book move was taken.
bool prepareSearch(Position& root) {
    const int side = root.sideToMove;
    if (gameRecord.progress.outOfBookPly == -1) {
        gameRecord.progress.outOfBookPly = root.ply - 2;
        gameRecord.progress.firstSearchKeyLow = root.keyLow;
        gameRecord.progress.firstSearchKeyHigh = root.keyHigh;
    }
    settings.searchFlags = settings.optionFlags;
    searchState.drawScore[side] = -settings.drawValue;
    searchState.drawScore[side ^ 1] = settings.drawValue;
    resetReports();
    startTablebaseSearch();
    searchState.rootValueSum[White] = root.valueSum[White];
    searchState.rootValueSum[Black] = root.valueSum[Black];
    setEvalStyle(static_cast<int>(optionField(settings.searchFlags, kOptionPlayingStyleMask)), side);
    newTableSearch();
    ageOrderingStatistics((settings.searchFlags & kOptionRetainHash) != 0);

    rootState.bestMoveChanges = 0;
    for (int t = 0; t < engineState.threadsInUse; ++t) {
        nodeCounters[t].nodes = 0;
        nodeCounters[t].deepestPly = 0;
    }
    rootState.score = 0;
    rootState.iterationsSinceChange = 0;
    rootState.easyMove = false;
    rootState.resultFlags = 0;
    rootState.failMark = 0;
    resetEvaluationMargins(root);

    const SearchMoves requested = searchMoves;
    buildRootMoves(root);
    if (takeBookMove(root)) return true;
    prepareRoot(root);
    rootState.windowLower = -kMateBound;
    rootState.windowUpper = kMateBound;
    scoreRootMoves(root);
    // Tables that promise the root more than its best move keeps are switched
    // off, and the moves are scored afresh without them (and without what the
    // transposition table learned from them).
    if (distrustTablebasesAtRoot(rootState.score, rootState.moves[0].score)) {
        clearTable(true);
        searchMoves = requested;
        buildRootMoves(root);
        scoreRootMoves(root);
    }
    return false;
}

// The bookkeeping after a finished iteration: order, next window, mate and
// only-move stops, the easy move and the score range.
void finishIteration(int depth, int score) {
    rootState.score = score;
    if (depth == 1)
        sortRootMovesByScore();
    else
        sortRootMovesByNodes();
    ++rootState.iterationsSinceChange;

    if (score > kMateBound) {
        rootState.windowLower = score - 1;
        rootState.windowUpper = kInfinity;
        rootState.resultFlags |= kRootMateSeen;
    } else if (score < -kMateBound) {
        rootState.windowLower = -kInfinity;
        rootState.windowUpper = score + 1;
        rootState.resultFlags |= kRootMateSeen | kRootBeingMated;
    } else {
        rootState.windowLower = score - 32;
        rootState.windowUpper = score + 32;
    }
    if (score > kMateBound && kInfinity - score <= depth) stopRunningSearch(kStopMateFound);
    onlyMoveCheck();

    if (depth == 1)
        rootState.easyMove =
            rootState.count > 1 && rootState.moves[0].score > rootState.moves[1].score + kEasyMoveMargin;
    if (depth <= 2) {
        rootState.minimumScore = rootState.maximumScore = score;
    } else {
        if (score < rootState.minimumScore) rootState.minimumScore = score;
        if (score > rootState.maximumScore) rootState.maximumScore = score;
    }
}

void iterate(Position& root) {
    while (!stopped() && iterationGate()) {
        const int depth = rootState.iterationDepth;
        searchState.iterationDepth = depth;
        rootState.searchState = kStateIterationStart;
        rootState.failMark = 0;
        if (reportState.linesStarted) searchEvents.iterationStart(depth);
        const int score = rootSearch(root, depth);
        if (!stopped()) finishIteration(depth, score);
    }
}

// A ponder search reports its move only once the opponent has played the
// expected move or the interface has told it to stop.
void waitForPonderEnd() {
    while (engineState.searchMode == kSearchPonder && engineState.stopReason != kStopByCommand)
        searchEvents.readInput();
}

// The best move goes into the game record with what the search knows about it,
// and is taken back so the root stays the position the search started from.
void recordBestMove(const RootMove& best, u64 nodes) {
    if (!applyGameMove(best.pv[1] & 0x7FFF)) return;
    GameRecordEntry& entry = gameRecord.entries[gameRecord.current];
    entry.score = best.score;
    entry.nodes = nodes;
    // The mover's clock runs on by this search's time (counted from "ponderhit" when pondering).
    entry.clock = gameRecord.entries[gameRecord.current - 2].clock + searchElapsed();
    const int depth = rootState.iterationDepth < 63 ? rootState.iterationDepth : 63;
    entry.textHint = static_cast<u16>((entry.textHint & 0x3FF) | (depth << 10));
    entry.flags = static_cast<u16>((entry.flags & kRecordInCheck) | (best.flags & (kRootPlayed | kRootBook | kRootKindMask)));
    takeBackGameMove();
}

void endSearch(Position& root, SearchMode mode) {
    const bool gameOver = (rootState.resultFlags & kRootGameOver) != 0;
    RootMove& best = rootState.moves[0];
    if (!gameOver) searchEvents.firstLineIfNone();
    learnRootResult(root);
    if (mode == kSearchBenchmark) return;
    if (gameOver) {
        // Mate or stalemate on the board: the result goes into the game record,
        // and the interface still gets its answer.
        if (mode < kSearchPonder) {
            gameRecord.entries[gameRecord.current].flags |= static_cast<u16>(rootState.resultFlags & kRootKindMask);
            engineState.stopReason = 0;
        }
        if (mode == kSearchPonder) waitForPonderEnd();
        searchEvents.noMove();
        return;
    }
    if (mode == kSearchPonder) waitForPonderEnd();
    searchEvents.endOfSearch();
    const u32 limit = settings.speedLimit;
    if (limit == 0 || (best.flags & kRootBook) || limit >= engineState.baselineSpeed / 16) best.flags |= kRootPlayed;
    recordBestMove(best, countNodes());
}

}  // namespace

StopReason think(SearchMode mode) {
    Position& root = rootPosition();
    engineState.searchMode = mode;
    engineState.stopReason = 0;
    clearStopFlags();
    beginSearchClock();

    const bool continued = rootState.iterationDepth != 0;
    if (!continued) {
        if (prepareSearch(root))
            stopRunningSearch(kStopBook);
        else if (rootState.resultFlags & kRootGameOver)
            stopRunningSearch(kStopNoMove);
    } else if ((rootState.moves[0].flags & kRootDecided) ||
               (rootState.count > 1 && rootState.moves[1].score < -kMateBound) ||
               rootState.iterationDepth > kMaxIterationDepth) {
        stopRunningSearch(kStopContinued);
    }
    allocateTime();
    wakeWorkers();
    if (!stopped()) iterate(root);
    sleepWorkers();

    endSearch(root, mode);
    const SearchMode endMode = engineState.searchMode;
    const StopReason reason = engineState.stopReason;
    engineState.nodeTotals[root.sideToMove] += countNodes();
    if (endMode != kSearchPonder && rootState.count > 0 && !(rootState.resultFlags & kRootGameOver))
        gameRecord.progress.lastBestMove = rootState.moves[0].pv[1] & 0x7FFF;
    if (endMode == kSearchTimed) {
        engineState.engineColour ^= 1;
        engineState.searchMode = (reason & 0x80) ? 1 : 3;
        gameRecord.progress.previousSearchScore = rootState.score;
    } else {
        engineState.searchMode = reason < 20 ? 2 : 1;
    }
    rootState.iterationDepth = 0;
    searchState.iterationDepth = 0;
    return reason;
}

}  // namespace zelmar
