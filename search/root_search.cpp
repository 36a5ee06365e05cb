#include "search/root_search.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "board/history.h"
#include "board/make_move.h"
#include "board/movegen.h"
#include "board/repetition.h"
#include "board/score.h"
#include "board/undo_flags.h"
#include "core/engine_state.h"
#include "core/option_flags.h"
#include "core/search_state.h"
#include "core/settings.h"
#include "editions/edition.h"
#include "endgame/node_evaluation.h"
#include "search/move_ordering.h"
#include "search/parallel.h"
#include "search/pv.h"
#include "search/report_state.h"
#include "search/root_moves.h"
#include "search/search.h"
#include "search/stop_flags.h"
#include "search/time_manager.h"
#include "search/transposition_table.h"

namespace zelmar {

namespace {

Move rootLines[kMaxRootMoves][kRootLineSize];

// What the reports show of a root move's line, beside the line itself (same index).
struct ShownLine {
    i16 score;
    Move moves[kRootLineSize];
};
ShownLine shownLines[kMaxRootMoves];

inline std::ptrdiff_t lineIndex(const RootMove& rm) { return (rm.pv - rootLines[0]) / kRootLineSize; }

constexpr int kRootEvaluationWindow = 16384;
constexpr int kLineLimit = kRootLineSize - 1;

inline RootMove* moves() { return rootState.moves; }
inline bool stopped() { return stopRequested(0); }
inline Move plain(Move m) { return m & 0x7FFF; }

// The decided kind of the move just made from the root, or 0 when it must be searched.
u32 decidedKind(Position& pos, int rootSide, RootMove& rm) {
    const int drawScore = searchState.drawScore[rootSide];
    const bool check = pos.inCheck();
    if (noLegalMove(pos)) {
        rm.score = static_cast<i16>(check ? matesInOneAt(1) : drawScore);
        return check ? kKindCheckmate : kKindStalemate;
    }
    const int earlier = countEarlier(pos);
    rm.score = static_cast<i16>(drawScore);
    if (earlier >= 2) return kKindRepetition;
    if (pos.fiftyMovePlies() > 99) return kKindFiftyMoves;
    if (earlier == 1) return 0;
    const int value = -nodeEvaluation(pos, rootSide ^ 1, 2, kRootMode, -kRootEvaluationWindow, kRootEvaluationWindow);
    rm.score = static_cast<i16>(value);
    return pos.undoTop->flags & kResultMask;
}

// Swindle: a material lead in an ending the evaluation calls drawn, with time
// to think, keeps the engine playing for the win. Decided from the root's own
// evaluation, before the moves are scored, so their evaluations see it.
void decideSwindle(const Position& root) {
    const int side = root.sideToMove;
    searchState.swindleMode = (settings.searchFlags & kOptionSwindle) &&
                              root.valueSum[side] >= root.valueSum[side ^ 1] + 128 &&
                              (root.undoTop->flags & kResultDrawBit) && searchMaximum() > 30;
}

// Stable selection by repeated maximum; the exact marks are cleared.
void sortByScore() {
    RootMove* list = moves();
    for (int i = 0; i < rootState.count; ++i) {
        int top = i;
        for (int j = i + 1; j < rootState.count; ++j)
            if (list[j].score > list[top].score) top = j;
        std::rotate(list + i, list + top, list + top + 1);
        list[i].flags &= ~kRootExact;
    }
}

// Plays the move's previous line from the position after the root move and
// seeds the table with it where the table knows nothing, so the new iteration
// follows it first.
void seedLine(Position& pos, const RootMove& rm, int iterationDepth) {
    const bool shallow = currentEdition().rootResearchLoop;
    int made = 0;
    for (int k = 2; k < kLineLimit && rm.pv[k]; ++k) {
        if (shallow && k >= iterationDepth) break;
        const int side = pos.sideToMove;
        TableHit hit;
        if (!probeTable(pos, side, k, hit)) {
            const int score = (k & 1) ? rm.score : -rm.score;
            const int depth = shallow ? iterationDepth - k - 1 : std::max(0, iterationDepth - k);
            storeTable(pos, side, currentGeneration(), score, 0, std::max(0, depth), k, plain(rm.pv[k]));
        }
        Move m = plain(rm.pv[k]);
        if (!validateMove(pos, side, m) || pos.undoTop - pos.undo >= kMaxPly - 3) break;
        make(pos, m);
        ++made;
        if (leftKingAttacked(pos)) {
            unmake(pos);
            --made;
            break;
        }
    }
    while (made--) unmake(pos);
}

// The table's best move (a lower bound) for the side to move at `ply`, or 0;
// the table is only read.
Move knownBestMove(Position& pos, int ply) {
    TableHit hit;
    if (!peekTable(pos, pos.sideToMove, ply, hit) || !hit.move || !(hit.flags & kBoundLower)) return 0;
    return plain(hit.move);
}

// What the next move of a mate line must lead to: for the mating side a mate on
// the board; for the mated side a position whose mating move the table knows,
// or, when no reply has one, a position with a mate on the board to follow.
enum class LineStep { MateOnBoard, KnownMatingMove, MateToFollow };

// The first legal move of the side to move that leads where `step` asks, or 0.
Move firstMoveWhere(Position& pos, int ply, LineStep step) {
    const int listPly = static_cast<int>(pos.undoTop - pos.undo);
    const int count = generateMoves(pos, listPly);
    const ScoredMove* list = pos.listStart[listPly];
    for (int i = 0; i < count; ++i) {
        const Move move = plain(list[i].move);
        make(pos, move);
        bool found = false;
        if (!leftKingAttacked(pos)) {
            switch (step) {
                case LineStep::MateOnBoard: found = pos.inCheck() && noLegalMove(pos); break;
                case LineStep::KnownMatingMove: found = knownBestMove(pos, ply + 1) != 0; break;
                case LineStep::MateToFollow: found = firstMoveWhere(pos, ply + 1, LineStep::MateOnBoard) != 0; break;
            }
        }
        unmake(pos);
        if (found) return move;
    }
    return 0;
}

// A forced mate read from the table stops at the mated side: each of its replies
// fails low, so its node keeps no move, and the line would end after the first
// mating move with no reply to ponder on. For the report the line goes on: the
// mated side plays its first legal reply after which the mating move is known
// (from the table, or a mate on the board); the mating side, when the table has
// nothing, a move that mates at once. 0 when neither is found.
Move mateLineMove(Position& pos, int ply, bool matingSide) {
    if (matingSide) return firstMoveWhere(pos, ply, LineStep::MateOnBoard);
    if (const Move reply = firstMoveWhere(pos, ply, LineStep::KnownMatingMove)) return reply;
    return firstMoveWhere(pos, ply, LineStep::MateToFollow);
}

// For a forced mate, the line the reports show beside the accepted line (its
// first `filled` moves are made on `pos`): the same moves and on to the mate,
// read from the table without changing it. The search never reads this line,
// and the nodes made here are not counted.
void showLine(Position& pos, const RootMove& rm, int filled) {
    ShownLine& shown = shownLines[lineIndex(rm)];
    // Other lines are shown as they are; the start-up measurement and the bench
    // show no line and answer no move.
    if (!isMateScore(rm.score) || engineState.searchMode == kSearchBenchmark) {
        shown.moves[1] = 0;
        return;
    }
    shown.score = rm.score;
    std::copy(rm.pv, rm.pv + filled + 2, shown.moves);
    // A mate score counts the plies to the mate; the root side mates when it is ahead.
    const int matePlies = kInfinity - std::abs(rm.score);
    const int rootSideMates = rm.score > 0 ? 0 : 1;
    const u64 nodesBefore = nodeCounters[pos.threadIndex].nodes;
    int made = 0;
    for (int length = filled; length < matePlies && length < kLineLimit - 1 && pos.undoTop - pos.undo < kMaxPly - 5;) {
        Move next = knownBestMove(pos, length + 1);
        if (!next) next = mateLineMove(pos, length + 1, (length & 1) == rootSideMates);
        if (!next) break;
        make(pos, next);
        if (leftKingAttacked(pos)) {
            unmake(pos);
            break;
        }
        ++made;
        ++length;
        shown.moves[length] = (pos.undoTop->flags & kNodeInCheck) ? Move(next | kCheckBit) : next;
        shown.moves[length + 1] = 0;
    }
    while (made--) unmake(pos);
    nodeCounters[pos.threadIndex].nodes = nodesBefore;
}

// The accepted line: the child's principal variation, then what the table
// still knows beyond it. A forced mate's line is played on to the mate for the
// reports only (showLine).
void acceptLine(Position& pos, RootMove& rm) {
    const Move* child = pvLine(0, 2);
    int filled = 1;
    while (filled < kLineLimit - 1 && child[filled - 1]) {
        rm.pv[filled + 1] = child[filled - 1];
        ++filled;
    }
    rm.pv[filled + 1] = 0;
    int made = 0;
    for (int k = 2; k <= filled; ++k) {
        if (pos.undoTop - pos.undo >= kMaxPly - 3) {
            filled = k - 1;
            break;
        }
        make(pos, plain(rm.pv[k]));
        ++made;
    }
    rm.pv[filled + 1] = 0;
    const int rootPly = pos.ply - filled;
    while (filled < kLineLimit - 1 && pos.fiftyMovePlies() <= 99 && pos.undoTop - pos.undo < kMaxPly - 3) {
        if (pos.ply - std::max(pos.lastIrreversible, rootPly) > 3 && isRepetition(pos)) break;
        TableHit hit;
        const int side = pos.sideToMove;
        if (!probeForPv(pos, side, filled + 1, hit) || !hit.move || !(hit.flags & kBoundLower)) break;
        make(pos, plain(hit.move));
        if (leftKingAttacked(pos)) {
            unmake(pos);
            break;
        }
        ++made;
        ++filled;
        rm.pv[filled] = (pos.undoTop->flags & kNodeInCheck) ? Move(plain(hit.move) | kCheckBit) : plain(hit.move);
        rm.pv[filled + 1] = 0;
    }
    showLine(pos, rm, filled);
    while (made--) unmake(pos);
}

// Searches the root move already made with the window (lower, upper): the
// capture search in the first iteration, the full search below it after that.
int searchBelowRoot(Position& pos, int depth, int lower, int upper, int nullWindow) {
    if (depth == 1) return -quiescence(pos, 2, 0, -upper, -lower, 0);
    return -search(pos, 2, depth - 1, 0, -upper, -lower, 0, -nullWindow);
}

// A finished search of a root move: its score, and its nodes, which add up over
// the re-searches that follow a fail high and start afresh otherwise.
void recordResult(RootMove& rm, u64 nodesBefore, int v) {
    const u32 spent = static_cast<u32>(countNodes() - nodesBefore);
    rm.nodes = (rootState.searchState == kStateFailHigh ? rm.nodes : 0) + spent;
    rm.score = static_cast<i16>(v);
}

// Part of the main edition's root loop: search one root move with its window
// and re-search it as the aspiration rules ask. Returns the index the move ends at.
int searchMoveMain(Position& pos, int index, int depth, int& windowA, int& windowB, int threshold, bool firstSearched) {
    RootMove* rm = &moves()[index];
    int lower, upper, nullWindow = firstSearched ? 1 : 0;
    bool wide = threshold == -kInfinity;
    if (wide) {
        lower = windowA;
        upper = windowB;
    } else {
        lower = threshold < windowA ? windowA : threshold;
        upper = lower + 1;
        if (depth == 1) lower = windowA - 192;
    }
    bool failedLow = false, failedHigh = false;
    // The score of the move's null-window fail high, if it had one.
    int nullWindowHigh = -kInfinity;
    for (;;) {
        const u64 before = countNodes();
        const int v = rootMoveSearch(pos, depth, lower, upper, nullWindow);
        if (stopped()) return index;
        recordResult(*rm, before, v);
        if (v >= windowB) {
            rootState.searchState = kStateFailHigh;
            rm->pv[2] = 0;
            if (failedLow) {
                rootState.failMark = 2;
                return index;
            }
            if (v >= kMateBound) {
                windowB = kInfinity;
                rootState.resultFlags |= kRootMateSeen;
            } else if (!failedHigh) {
                windowB = kMateBound;
            }
            failedHigh = true;
            index = promote(index);
            rm = &moves()[index];
            lower = v;
            upper = windowB;
        } else if (wide && v <= windowA) {
            if (nullWindowHigh != -kInfinity && !failedHigh) {
                // The move beat the best so far on the null window, then failed
                // low on the re-search: it is unstable, and is not searched again
                // in this iteration. It keeps the score it beat the best with, so
                // the move now in front never scores below the one it displaced.
                rm->score = static_cast<i16>(nullWindowHigh);
                rootState.failMark = 2;
                return index;
            }
            const Move refutation = pvLine(0, 2)[0];
            rm->pv[2] = refutation;
            rm->pv[3] = 0;
            rootState.searchState = kStateFailLow;
            if (failedHigh) {
                rootState.failMark = 2;
                return index;
            }
            rootState.failMark = 1;
            if (v <= -kMateBound) {
                windowA = -kInfinity;
                rootState.resultFlags |= kRootMateSeen;
            } else if (!failedLow) {
                windowA = -kMateBound;
            }
            failedLow = true;
            index = promote(index);
            rm = &moves()[index];
            lower = windowA;
            upper = v;
        } else if (!wide && v > threshold) {
            rm->pv[2] = 0;
            nullWindowHigh = v;
            index = promote(index);
            rm = &moves()[index];
            lower = v;
            upper = windowB;
        } else {
            acceptLine(pos, *rm);
            return index;
        }
        // Every re-search is a principal variation search.
        wide = true;
        nullWindow = 0;
    }
}

// The second edition's root loop for one move: fail lows re-search from -7800,
// a decided draw may stand in for a failing move, at most three re-searches.
int searchMoveSecond(Position& pos, int index, int depth, int& windowA, int& windowB, int threshold,
                     bool firstSearched) {
    RootMove* rm = &moves()[index];
    const bool wide = threshold == -kInfinity;
    int lower = windowA, upper = windowB;
    if (!wide) {
        lower = threshold < windowA ? windowA : threshold;
        upper = lower + 1;
        if (depth == 1) lower = windowA - 192;
    }
    u64 before = countNodes();
    int v = rootMoveSearch(pos, depth, lower, upper, firstSearched ? 1 : 0);
    if (stopped()) return index;
    recordResult(*rm, before, v);

    int kind;
    if (v >= windowB) {
        kind = kStateFailHigh;
    } else if (wide && v <= windowA) {
        rootState.searchState = kStateFailLow;
        rootState.failMark = 1;
        rm->pv[2] = pvLine(0, 2)[0];
        rm->pv[3] = 0;
        if (v <= rootState.bestDecidedValue && settings.multiPv == 1) {
            // A decided draw worth as much takes the failed move's place.
            for (int j = index + 1; j < rootState.count; ++j)
                if ((moves()[j].flags & kRootDecided) && moves()[j].score == rootState.bestDecidedValue) {
                    std::swap(moves()[index], moves()[j]);
                    windowA = rootState.bestDecidedValue - 1;
                    return index;
                }
        }
        if (v <= -kMateBound) return index;
        kind = kStateFailLow;
    } else if (!wide && v > threshold) {
        kind = 0;
    } else {
        acceptLine(pos, *rm);
        return index;
    }

    // Re-searches as a principal variation node.
    for (int research = 1;; ++research) {
        rm->pv[2] = 0;
        index = promote(index);
        rm = &moves()[index];
        const int previous = rm->score;
        if (kind == kStateFailLow) {
            rootState.searchState = kStateFailLow;
            windowA = -kMateBound;
            lower = -kMateBound;
            upper = previous;
        } else if (kind == kStateFailHigh) {
            rootState.searchState = kStateFailHigh;
            windowB = previous < kMateBound ? kMateBound : kInfinity;
            lower = previous;
            upper = windowB;
        } else {
            lower = previous;
            upper = windowB;
        }
        before = countNodes();
        v = rootMoveSearch(pos, depth, lower, upper, 0);
        if (stopped()) return index;
        // A null-window fail high is a fail high too: a re-search that comes back
        // no higher keeps the score the move beat the best with.
        const bool noProgress = kind == kStateFailLow ? v >= previous : v <= previous;
        if (noProgress) {
            rootState.failMark = 2;
            v = previous;
        }
        recordResult(*rm, before, v);
        if (v > windowA && v < windowB) {
            if (!noProgress) acceptLine(pos, *rm);
            return index;
        }
        if (v <= -kMateBound || research == 3) return index;
        kind = v <= windowA ? kStateFailLow : kStateFailHigh;
    }
}

// One pass over the root moves with the aspiration window (windowA, windowB);
// `best` becomes the best score of the pass. Returns false when a stop cut a
// root move's search short: that move's result is lost and the pass is void.
bool passOverMoves(Position& root, int depth, int windowA, int windowB, int& best) {
    const bool second = currentEdition().rootResearchLoop;
    const int multiPv = settings.multiPv;
    int threshold = -kInfinity;
    best = -kInfinity;
    bool firstSearched = false;
    root.undoTop->flags |= kNodePrincipal;

    for (int i = 0; i < rootState.count && !stopped(); ++i) {
        rootState.currentIndex = i;
        if (!second || (depth >= 2 && engineState.searchMode <= kSearchPonder)) reportState.newRootMove = true;
        if (!(moves()[i].flags & kRootDecided) && moves()[i].depth < depth) {
            RootMove& rm = moves()[i];
            const Move move = plain(rm.pv[1]);
            make(root, move);
            classify(root, root.sideToMove ^ 1, moveTo(move), windowA, firstSearched ? 1 : 0);
            seedLine(root, rm, depth);
            if ((rm.flags & kRootExact) && root.tacticalSwing < 0) root.tacticalSwing = 0;
            i = second ? searchMoveSecond(root, i, depth, windowA, windowB, threshold, firstSearched)
                       : searchMoveMain(root, i, depth, windowA, windowB, threshold, firstSearched);
            unmake(root);
            if (stopped()) return false;
        }

        // Bookkeeping, searched or not.
        RootMove& rm = moves()[i];
        firstSearched = true;
        const bool inside = rm.score > windowA && rm.score < windowB;
        // The exact mark speaks of this iteration: it goes when the move is first
        // met in the iteration, and a move met again after a promotion keeps it.
        if (rm.depth < depth) rm.flags &= ~kRootExact;
        if (inside) rm.flags |= kRootExact;
        rm.depth = static_cast<i16>(depth);
        if (second && inside && isMateScore(rm.score))
            rootState.bestDecidedValue = std::max<int>(rootState.bestDecidedValue, rm.score);
        if (rm.score > threshold) {
            if (rm.score > best) {
                best = rm.score;
                if (inside) rootState.searchState = kStateNewBest;
            }
            i = promote(i);
            if (multiPv <= rootState.count && moves()[multiPv - 1].depth == depth) {
                threshold = moves()[multiPv - 1].score;
                windowA = std::max(windowA, threshold);
            }
        }
    }
    return true;
}

}  // namespace

RootMoveSearch rootMoveSearch = searchBelowRoot;

void sortRootMovesByScore() { sortByScore(); }

void sortRootMovesByNodes() {
    RootMove* list = moves();
    for (int i = 0; i < rootState.count; ++i) {
        if (list[i].flags & kRootExact) continue;
        int top = i;
        for (int j = i + 1; j < rootState.count; ++j)
            if (list[j].nodes > list[top].nodes) top = j;
        std::swap(list[i], list[top]);
    }
}

void buildRootMoves(Position& root) {
    const int count = generateMoves(root, 1);
    rootState.count = std::min(count, kMaxRootMoves);
    const ScoredMove* list = root.listStart[1];
    for (int i = 0; i < rootState.count; ++i) {
        RootMove& rm = moves()[i];
        rm = RootMove{rootLines[i], 0, 0, 0, 0};
        Move move = list[i].move & 0x7FFF;
        if (searchMoves.count > 0) {
            bool listed = false;
            for (int j = 0; j < searchMoves.count; ++j)
                if ((searchMoves.moves[j] & 0xFFF) == (move & 0xFFF)) listed = true;
            if (!listed) move = 0;
        }
        rm.pv[1] = move;
        rm.pv[2] = 0;
        shownLines[i].moves[1] = 0;
    }
    searchMoves.count = 0;
}

const Move* reportedLine(const RootMove& rm) {
    // A line kept anywhere but the root move list has nothing shown beside it.
    if (rm.pv < rootLines[0] || rm.pv >= rootLines[0] + kMaxRootMoves * kRootLineSize) return rm.pv;
    const ShownLine& shown = shownLines[lineIndex(rm)];
    if (shown.score != rm.score) return rm.pv;
    for (int k = 1; rm.pv[k]; ++k)
        if (shown.moves[k] != rm.pv[k]) return rm.pv;
    return shown.moves;
}

void scoreRootMoves(Position& root) {
    const int side = root.sideToMove;
    // The root's own static score, and the first score of every move. The root
    // is judged without the last search's swindle decision.
    searchState.swindleMode = false;
    rootState.score = nodeEvaluation(root, side, 1, kRootMode, -kRootEvaluationWindow, kRootEvaluationWindow);
    root.undoTop->flags |= kNodePrincipal;
    decideSwindle(root);
    int legal = 0;
    rootState.bestDecidedValue = -kInfinity;
    for (int i = 0; i < rootState.count; ++i) {
        RootMove& rm = moves()[i];
        if (rm.pv[1] == 0) {
            rm.score = -kInfinity;
            rm.flags = kRootDecided;
            continue;
        }
        make(root, rm.pv[1]);
        if (leftKingAttacked(root)) {
            unmake(root);
            rm.score = -kInfinity;
            rm.flags = kRootDecided;
            continue;
        }
        ++legal;
        if (root.inCheck()) rm.pv[1] |= kCheckBit;
        const u32 kind = decidedKind(root, side, rm);
        if (kind) {
            rm.flags = kind | kRootDecided;
            if (kind != kKindCheckmate) rootState.bestDecidedValue = std::max<int>(rootState.bestDecidedValue, rm.score);
        }
        unmake(root);
    }
    if (legal == 0) {
        const bool mated = root.inCheck();
        rootState.resultFlags |= kRootGameOver | (mated ? kKindCheckmate : kKindStalemate);
        rootState.score = mated ? -kInfinity : searchState.drawScore[side];
    }
    sortByScore();
}

int promote(int index) {
    RootMove* list = moves();
    int j = 0;
    if (index != 0) {
        const int k = std::min(index, static_cast<int>(settings.multiPv) - 1);
        ++rootState.bestMoveChanges;
        rootState.iterationsSinceChange = 0;
        j = k;
        for (int p = 0; p < k; ++p)
            if (list[p].score < list[index].score) {
                j = p;
                break;
            }
        std::rotate(list + j, list + index, list + index + 1);
    }
    // The root move in hand now stands at j: its "currmove" line names it there.
    rootState.currentIndex = j;
    rootEvent(j);
    return j;
}

int rootSearch(Position& root, int depth) {
    // A stop inside a root move leaves the best completed move in front.
    const int windowA = settings.multiPv > 1 ? -kInfinity : rootState.windowLower;
    int best;
    if (!passOverMoves(root, depth, windowA, rootState.windowUpper, best)) return moves()[0].score;

    // Second edition: a lost root is searched once more below the best score.
    if (currentEdition().rootResearchLoop && !stopped() && rootState.searchState == kStateFailLow &&
        best <= -kMateBound) {
        rootState.resultFlags |= kRootMateSeen;
        for (int i = 0; i < rootState.count; ++i) moves()[i].depth = static_cast<i16>(depth - 1);
        if (!passOverMoves(root, depth, -kInfinity, best + 1, best)) return moves()[0].score;
    }

    // Quiet best moves earn history credit; a fully decided list ends the search.
    const Move bestMove = plain(moves()[0].pv[1]);
    if (bestMove && (moveKind(bestMove) == KindQuiet || moveKind(bestMove) == KindCastle))
        rootBonus(root, root.sideToMove, bestMove, depth);
    bool allDecided = true;
    for (int i = 0; i < rootState.count; ++i)
        if (!(moves()[i].flags & kRootDecided)) allDecided = false;
    if (allDecided) stopRunningSearch(kStopAllDecided);
    return best;
}

}  // namespace zelmar
