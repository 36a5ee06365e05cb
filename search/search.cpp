#include "search/search.h"

#include <algorithm>

#include "board/attack_queries.h"
#include "board/history.h"
#include "board/make_move.h"
#include "board/material.h"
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
#include "eval/king_safety.h"
#include "search/move_ordering.h"
#include "search/node_helpers.h"
#include "search/parallel.h"
#include "search/pv.h"
#include "search/stop_flags.h"
#include "search/transposition_table.h"

namespace zelmar {

namespace {

inline bool hasBound(u32 flags) { return (flags & kBoundMask) != 0; }
inline int selectivity() { return static_cast<int>(optionField(settings.searchFlags, kSelectivityMask)); }
inline bool option(u32 bit) { return (settings.searchFlags & bit) != 0; }

// Code of a move with its check bit: kind in bits 0-2, check in bit 3.
inline int fullCode(Move m) { return m >> 12; }
// Queen promotions, captures and en passant, with or without check, and checking quiet moves or castles.
inline bool forcingCode(int code) { return (0x3734u >> code) & 1; }
// The same set plus plain castling.
inline bool forcingOrCastleCode(int code) { return (0x3736u >> code) & 1; }

ScoredMove* findEntry(ScoredMove* begin, ScoredMove* end, Move move) {
    for (ScoredMove* m = begin; m != end; ++m)
        if ((m->move & 0x7FFF) == (move & 0x7FFF)) return m;
    return nullptr;
}

int historyIndexOf(const Position& pos, Move m) { return historyIndex(pos.pieceType[moveFrom(m)], moveTo(m)); }

// The table's answer for this node, kept for the later steps.
struct TableView {
    bool hit = false;
    Move move = 0;
    u32 flags = 0;
    int depth = 0;
    int score = 0;
};

enum class TableCut { None, Return };

// Cutoff rules of a table entry that was searched deeper than this node needs.
TableCut tableCut(const TableView& t, int ply, int alpha, int beta, int& best, int& lowerEstimate,
                  int& upperEstimate, int& result, int thread) {
    const u32 bound = t.flags & kBoundMask;
    Move* line = pvLine(thread, ply);
    if (bound == kBoundExact) {
        line[0] = t.move;
        line[1] = 0;
        result = t.score;
        return TableCut::Return;
    }
    if (bound == kBoundLower) {
        line[0] = t.move;
        line[1] = 0;
        if (t.score >= beta) {
            result = t.score;
            return TableCut::Return;
        }
        best = lowerEstimate = t.score;
        return TableCut::None;
    }
    if (t.score <= alpha) {
        result = t.score;
        return TableCut::Return;
    }
    upperEstimate = t.score;
    return TableCut::None;
}

// Extension credit of a node whose value is in doubt (in 1/32 ply).
int straddleExtension(Position& pos, const UndoEntry& here, const UndoEntry& parent, int side, int ply,
                      int nullWindow, u32 tableFlags, int evasionInfo, int staticEval, int alpha, int beta) {
    const Edition& edition = currentEdition();
    // A PV node does not pay for a bad swing; other nodes do not earn a good one.
    if (nullWindow == 0) {
        if (pos.tacticalSwing < 0) pos.tacticalSwing = 0;
    } else if (pos.tacticalSwing > 0 || (here.flags & kNodeHashOrResearch)) {
        pos.tacticalSwing = std::min(pos.tacticalSwing, 0);
        if (here.flags & kNodeHashOrResearch) pos.tacticalSwing = 0;
    }
    int e = pos.tacticalSwing;
    const int other = side ^ 1;
    if (here.flags & kNodeInCheck) {
        if (nullWindow != 0 && here.moveBalance < 0 && !(here.flags & kNodeHashOrResearch) &&
            !(evasionInfo & (kEvasionDouble | kEvasionDiscovered)))
            e += 24;
        else
            e += 32;
    } else if (tableFlags & kTableExtend) {
        e += 16;
    } else if ((here.flags & strongThreatFlag(side)) && !(parent.flags & strongThreatFlag(side))) {
        e += 16;
    }
    if (here.flags & kNodePasserPush) {
        // The pushed pawn stands on lastTo; its side is the one that just moved.
        const int ahead = pos.lastTo + (other == White ? 8 : -8);
        const bool frontHeld = pos.attacks[other][ahead].weights >= pos.attacks[side][ahead].weights;
        e += passedPawnCredit(here.flags, nullWindow == 0, frontHeld, edition.plainExtensions);
    }
    // Recapture on the square of the previous capture.
    if (ply > 2 && (moveKind(here.move) & 4)) {
        const Move earlier = parent.move;
        if (earlier != NullMove && moveKind(earlier) >= 2 && moveTo(earlier) == moveTo(here.move)) {
            if (nullWindow == 0) {
                e += 32;
            } else {
                const bool earlierSound = parent.moveBalance >= 0 || (parent.flags & kNodeHashOrResearch);
                const bool thisSound = here.moveBalance >= 0 || (here.flags & kNodeHashOrResearch);
                if (earlierSound && thisSound && staticEval < beta &&
                    staticEval + kExchangeValue[here.capturedType] > alpha)
                    e += 32;
            }
        }
    }
    return e;
}

// Null move: may the side to move pass and still stay above beta? True when the
// node is settled, with its value in `result` (0 after a stop). A mate threat
// found behind the pass marks the node's table flags for an extension.
bool nullMoveSettles(Position& pos, int ply, int depth, int depthFraction, int alpha, int beta, u32 nodeFlags,
                     int nullWindow, int staticEval, const TableView& table, u32& tableFlags, int& result) {
    const int side = pos.sideToMove;
    const UndoEntry& here = *pos.undoTop;
    const UndoEntry& parent = pos.undoTop[-1];
    const int sel = selectivity();
    if (nullWindow == 0 || (nodeFlags & kVerification) || !(sel & 1) || here.move == NullMove ||
        (tableFlags & kTableExtend) || nonPawnPieces(pos.material[side]) == 0)
        return false;
    if ((tableFlags & kBoundMask) == kBoundUpper && table.score < beta && table.depth >= depth - 4) return false;
    int margin = 16383;
    if (!(here.flags & (kNodeInCheck | strongThreatFlag(side)))) {
        margin = pos.hangSum[side];
        if (hasAdvancedPawn(pos, side ^ 1)) margin += promotionThreat(pos, side, 0, depth);
    }
    if (staticEval - margin < beta) return false;

    const int reduction = nullMoveReduction(sel, option(kOptionSmartSearch), depth, nonPawnPoints(pos.material[side]),
                                            parent.move == NullMove);
    // Close to the horizon a clear surplus is trusted without the null move.
    if (depth <= reduction && sel != 1 && !(here.flags & threatFlag(side)) &&
        staticEval - margin - 32 * (depth - 1) >= beta) {
        result = staticEval;
        return true;
    }
    const u32 childFlags = nodeFlags & ~(kVerification | kFullWidthRequest);
    makeNull(pos);
    int v;
    if (depth > reduction + 1)
        v = -search(pos, ply + 1, depth - reduction - 1, depthFraction, -beta, 1 - beta, childFlags, -nullWindow);
    else
        v = -quiescence(pos, ply + 1, 0, -beta, 1 - beta, childFlags);
    unmakeNull(pos);
    result = 0;
    if (stopRequested(pos.threadIndex)) return true;
    if (v < -kMateBound) tableFlags |= kTableExtend;
    if (v < beta) return false;

    // With at most one piece left zugzwang is likely: a shallower real search must agree.
    if (nonPawnPieces(pos.material[side]) <= 1 && depth > 4) {
        v = search(pos, ply, depth - 4, depthFraction, alpha, beta, (nodeFlags & ~kFullWidthRequest) | kVerification,
                   -nullWindow);
        if (stopRequested(pos.threadIndex)) return true;
        if (v < beta) return false;
    }
    storeTable(pos, side, currentGeneration() | kBoundLower, v, staticEval, depth, ply, 0);
    result = v;
    return true;
}

// A move after the first, already made and classified: late quiet moves get a
// reduced null-window look first; the null-window search follows, and a
// principal-variation re-search when the result lands inside the window.
// `nodeAlpha` is the node's alpha: a plain int in the node's own loop, or at a
// split point the split point's, which other threads raise while this move is
// searched. Each child search and each test of a child's value reads it afresh,
// so a move that can no longer beat the node's best is not searched again.
template <typename Alpha>
int laterMove(Position& pos, int ply, int depth, int depthFraction, const Alpha& nodeAlpha, int beta,
              u32 childFlags, int nullWindow, int movesSearched, bool inCheck, Move move, int movedType) {
    const int thread = pos.threadIndex;
    const int other = pos.sideToMove, side = other ^ 1;
    const int to = moveTo(move);
    UndoEntry& child = *pos.undoTop;
    const bool childInCheck = (child.flags & kNodeInCheck) != 0;
    const bool lateQuiet =
        !inCheck && !forcingOrCastleCode(fullCode(move)) && !childInCheck && !(child.flags & kNodeAdvancedPasser);
    const bool hopeless = option(kOptionOptimisticSearch) && child.moveBalance < 0 && pos.tacticalSwing <= 0 &&
                          (!childInCheck || pos.attacks[side][pos.kingSquare(other)].attackers == pos.slotBit[to]);
    int v;
    if (movesSearched >= 3 && nullWindow != 0 && moveStatistics[side][historyIndex(movedType, to)].ratio < searchState.pruneThreshold &&
        (lateQuiet || hopeless)) {
        child.flags |= kNodeReduced;
        const int alpha = nodeAlpha;
        if (depth - 1 < 2)
            v = -quiescence(pos, ply + 1, 0, -alpha - 1, -alpha, childFlags);
        else
            v = -search(pos, ply + 1, depth - 2, depthFraction, -alpha - 1, -alpha, childFlags, -nullWindow);
        child.flags &= ~kNodeReduced;
        if (v <= nodeAlpha) return v;
        child.flags |= kNodeHashOrResearch;
    }
    if (stopRequested(thread)) return 0;
    const int alpha = nodeAlpha;
    v = -search(pos, ply + 1, depth - 1, depthFraction, -alpha - 1, -alpha, childFlags, -nullWindow);
    if (v > nodeAlpha && v < beta) {
        if (pos.tacticalSwing < 0) pos.tacticalSwing = 0;
        v = -search(pos, ply + 1, depth - 1, depthFraction, -beta, -v, childFlags, 0);
    }
    return v;
}

}  // namespace

int searchSplitMove(Position& pos, int ply, int depth, int depthFraction, const Relaxed<int>& alpha, int beta,
                    u32 childFlags, int nullWindow, int movesSearched, bool inCheck, const ScoredMove& entry,
                    int movedType) {
    const int side = pos.sideToMove ^ 1;
    if (pos.ply - pos.lastIrreversible > 3 && isRepetition(pos)) {
        pvLine(pos.threadIndex, ply + 1)[0] = 0;
        return searchState.drawScore[side];
    }
    if (entry.score >= kHashMoveScore) pos.undoTop->flags |= kNodeHashOrResearch;
    classify(pos, side, moveTo(entry.move), alpha, nullWindow);
    return laterMove(pos, ply, depth, depthFraction, alpha, beta, childFlags, nullWindow, movesSearched, inCheck,
                     entry.move, movedType);
}

int search(Position& pos, int ply, int depth, int depthFraction, int alpha, int beta, u32 nodeFlags, int nullWindow) {
    ZELMAR_DEBUG_ONLY(checkNodeEntry(pos, "search", ply, alpha, beta));
    const int thread = pos.threadIndex;
    const int side = pos.sideToMove;
    const int other = side ^ 1;
    UndoEntry& here = *pos.undoTop;
    const UndoEntry& parent = pos.undoTop[-1];
    Move* line = pvLine(thread, ply);
    line[0] = 0;
    // The move loops start these loads before making a move; this covers the
    // nodes entered from elsewhere (null move, root, split points).
    prefetchNodeEntries(pos.keyHigh, side, true);

    // 1. Entry: the clock and the input, then the stop flag.
    if (thread == 0) pollIfDue();
    if (stopRequested(thread)) return 0;
    if (nearStackLimit(pos, ply)) return nodeEvaluation(pos, side, ply, depth, alpha, beta);

    // 2. Check status.
    const bool inCheck = (here.flags & kNodeInCheck) != 0;
    int n = 0;
    int evasionInfo = 0;
    const u32 historyBit = 1u << ((ply - 1) / 2);
    if (inCheck) {
        n = generateEvasions(pos, side, ply, kModeFullWidth, evasionInfo);
        if (n == 0) return matedAt(ply);
        pos.checkHistory[side] |= historyBit;
    } else {
        pos.listStart[ply + 1] = pos.listStart[ply];
        pos.checkHistory[side] &= ~historyBit;
    }

    // 3. Fifty-move rule.
    if (pos.fiftyMovePlies() > 99) return searchState.drawScore[side];

    // 4. Mate distance.
    if (ply - 8191 > alpha) {
        if (ply - 8191 >= beta) return ply - 8191;
        alpha = ply - 8191;
    }
    if (8192 - ply < beta) {
        if (8192 - ply <= alpha) return 8192 - ply;
        beta = 8192 - ply;
    }
    const int entryAlpha = static_cast<i16>(alpha);

    // 5. Table probe and first cut.
    int best = -kInfinity, lowerEstimate = -kInfinity, upperEstimate = kInfinity;
    TableView table;
    {
        TableHit hit;
        if (probeTable(pos, side, ply, hit)) table = TableView{true, hit.move, hit.flags, hit.depth, hit.score};
    }
    int result = 0;
    if (nullWindow != 0 && table.hit && hasBound(table.flags) && table.depth > depth &&
        tableCut(table, ply, alpha, beta, best, lowerEstimate, upperEstimate, result, thread) == TableCut::Return)
        return result;
    Move hashMove = table.hit ? table.move : 0;
    u32 tableFlags = table.hit ? table.flags : 0;

    // 6. Static evaluation; endgame knowledge may settle the node.
    const int staticEval = nodeEvaluation(pos, side, ply, depth, alpha, beta);
    if (here.flags & (kNodeResolved | kResultMask)) return staticEval;

    // 7. A reduced move that turned out to create a strong threat is searched again in full.
    if ((here.flags & kNodeReduced) && here.moveBalance >= 0 && (here.flags & strongThreatFlag(side)) &&
        !(parent.flags & strongThreatFlag(side)))
        return alpha;

    // 8. Node kind.
    if (nullWindow == 0)
        here.flags |= kNodePrincipal;
    else if (here.flags & kNodeDrawishMaterial)
        depth -= 1;

    // 9. Estimates of the node's value.
    if (lowerEstimate == -kInfinity) {
        lowerEstimate = staticEval - pos.hangSum[side] - 64 * depth;
        if (hasAdvancedPawn(pos, other)) lowerEstimate -= promotionThreat(pos, side, 0, depth);
    }
    if (upperEstimate == kInfinity) {
        upperEstimate = staticEval + pos.hangSum[other] + 64 * depth;
        if (hasAdvancedPawn(pos, side)) upperEstimate += promotionThreat(pos, other, 0, depth);
    }
    if (hasBound(tableFlags) && table.depth < depth) {
        const int slack = 64 * (depth - table.depth);
        const u32 bound = tableFlags & kBoundMask;
        if (bound == kBoundUpper || bound == kBoundExact) upperEstimate = std::max(upperEstimate, table.score + slack);
        if (bound == kBoundLower || bound == kBoundExact) lowerEstimate = std::min(lowerEstimate, table.score - slack);
    }
    if (inCheck) lowerEstimate = -kInfinity;
    if (lowerEstimate > upperEstimate) lowerEstimate = upperEstimate;
    if (here.flags & strongThreatFlag(side)) lowerEstimate = -kInfinity;
    if (here.flags & strongThreatFlag(other)) upperEstimate = kInfinity;

    // 10. The tactical swing of the move that led here fades with every ply.
    const bool extendSearch = option(kOptionExtendSearch) && !currentEdition().plainExtensions;
    if (!((extendSearch && nullWindow == 0) || option(kOptionCombinations))) pos.tacticalSwing >>= 1;

    // 11. Extensions are earned only where the window is really in doubt.
    int e;
    if (lowerEstimate >= beta || upperEstimate <= alpha) {
        e = (pos.tacticalSwing < 0 && !(here.flags & kNodeHashOrResearch)) ? pos.tacticalSwing : 0;
    } else {
        e = straddleExtension(pos, here, parent, side, ply, nullWindow, tableFlags, evasionInfo, staticEval, alpha,
                              beta);
    }
    if (currentEdition().plainExtensions && ply > 2 * searchState.iterationDepth) e /= 2;
    if (e > 32) e = 32;
    depthFraction += e;
    if (depthFraction >= 32) {
        depth += 1;
        depthFraction -= 32;
    }

    // 12. Second cut with the possibly extended depth.
    if (nullWindow != 0 && hasBound(tableFlags) && table.depth >= depth &&
        tableCut(table, ply, alpha, beta, best, lowerEstimate, upperEstimate, result, thread) == TableCut::Return)
        return result;

    const u32 childFlags = nodeFlags & ~(kVerification | kFullWidthRequest);

    // 13. Null move.
    int settled;
    if (nullMoveSettles(pos, ply, depth, depthFraction, alpha, beta, nodeFlags, nullWindow, staticEval, table,
                        tableFlags, settled))
        return settled;

    // 14. Moves.
    if (!inCheck) {
        if (hashMove == 0 && (here.flags & kSuggestedMoveFlag)) {
            Move suggested = here.suggestedMove;
            if (validateMove(pos, side, suggested))
                hashMove = suggested;
            else
                here.flags &= ~kSuggestedMoveFlag;
        }
        n = generateAll(pos, side, ply, kModeFullWidth);
        if (n == 0) return searchState.drawScore[side];
    }
    ScoredMove* const listBegin = pos.listStart[ply];
    ScoredMove* const listEnd = pos.listStart[ply + 1];

    // 15. Sharpen PV: without a hash move a principal variation node first iterates at shallow depths.
    const int fullDepth = depth;
    const int fullCount = n;
    const bool sharpen = currentEdition().hasSharpenPv ? option(kOptionSharpenPv) : true;
    DeepeningPass pass{depth, false, true};
    if (nullWindow == 0 && hashMove == 0 && depth > 2 && sharpen) {
        pass = {firstDeepeningDepth(fullDepth), false, false};
        depth = pass.depth;
    }

    // 16. Futility and the move loop.
    bool futility = false;
    int futilityMargin = 0;
    if (depth <= 2 && option(kOptionFutility) && !inCheck && nullWindow != 0) {
        futilityMargin = depth >= 1 ? 128 << (depth - 1) : 0;
        futility = staticEval + futilityMargin <= alpha;
    }
    if (ScoredMove* m = hashMove ? findEntry(listBegin, listEnd, hashMove) : nullptr) {
        m->score = kHashMoveScore;
        if (hashMove & kCheckBit) m->move |= kCheckBit;
    }

    ScoredMove* cutEntry = nullptr;
    for (;;) {
        int movesSearched = 0;
        for (ScoredMove* entry = listBegin; entry != listEnd; ++entry) {
            // a. Idle threads may share the remaining moves once the first is known.
            if (depth >= 3 && engineState.threadsInUse > 1 && movesSearched >= 1 && n > 2 && helperAvailable(thread) &&
                split(pos, ply, depth, depthFraction, best, alpha, beta, childFlags, movesSearched, n, entry, listEnd,
                      nullWindow, inCheck)) {
                // A stopped search leaves half-searched moves behind: nothing of it may be stored.
                if (stopRequested(thread)) return 0;
                if (best >= beta) cutEntry = findEntry(listBegin, listEnd, line[0]);
                break;
            }
            pickMove(entry, listEnd);
            const Move move = entry->move;
            const int from = moveFrom(move), to = moveTo(move);

            // c. Futility: quiet moves that cannot lift a hopeless node are not even made.
            if (futility) {
                const bool prunable =
                    entry->score < kHashMoveScore && !forcingCode(fullCode(move)) &&
                    moveStatistics[side][historyIndexOf(pos, move)].ratio <= searchState.pruneThreshold && !pawnRunsFree(pos, side, from, to) &&
                    !givesCheck(pos, move, side);
                if (prunable) {
                    best = std::max(best, staticEval + futilityMargin);
                    continue;
                }
            }

            // d. Make it; a move that leaves the own king attacked is marked and dropped.
            const int movedType = pos.pieceType[from];
            prefetchNodeEntries(keyHighAfter(pos, move & 0x7FFF), other, true);
            make(pos, move & 0x7FFF);
            if (leftKingAttacked(pos)) {
                entry->score = kIllegalScore;
                unmake(pos);
                continue;
            }
            UndoEntry& child = *pos.undoTop;
            int v;
            if (pos.ply - pos.lastIrreversible > 3 && isRepetition(pos)) {
                // e. A repetition is a draw; the child is not searched.
                v = searchState.drawScore[side];
                pvLine(thread, ply + 1)[0] = 0;
            } else if (depth - 1 < 1) {
                // f. The child is a quiescence node.
                if (movesSearched == 0) {
                    v = -quiescence(pos, ply + 1, 0, -beta, -alpha, childFlags);
                } else {
                    v = -quiescence(pos, ply + 1, 0, -alpha - 1, -alpha, childFlags);
                    if (v > alpha && v < beta) v = -quiescence(pos, ply + 1, 0, -beta, -v, childFlags);
                }
            } else {
                // g. Full-width child.
                if (entry->score >= kHashMoveScore) child.flags |= kNodeHashOrResearch;
                classify(pos, side, to, alpha, nullWindow);
                if (movesSearched == 0) {
                    int fraction = depthFraction;
                    if (inCheck && upperEstimate > alpha && lowerEstimate < beta &&
                        ((tableFlags & kTableExtend) || n == 1))
                        fraction += (nullWindow == 0 && entry->score >= kHashMoveScore && extendSearch) ? 24 : 16;
                    v = -search(pos, ply + 1, depth - 1, fraction, -beta, -alpha, childFlags, -nullWindow);
                } else {
                    v = laterMove(pos, ply, depth, depthFraction, alpha, beta, childFlags, nullWindow, movesSearched,
                                  inCheck, move, movedType);
                }
            }

            // h. Evasions that lose to mate do not count as replies.
            if (v < -kMateBound && inCheck) --n;
            // i. A better move.
            const bool checks = (child.flags & kNodeInCheck) != 0;
            if (v > best && !stopRequested(thread)) {
                best = v;
                if (v > alpha) {
                    alpha = v;
                    updatePv(thread, ply, checks ? Move(move | kCheckBit) : Move(move & 0x7FFF));
                    if (v >= beta) {
                        entry->score = static_cast<i16>(kHashMoveScore + depth);
                        cutEntry = entry;
                    }
                }
            }
            // j. Every further move is searched with a null window.
            ++movesSearched;
            nullWindow = 1;
            unmake(pos);
            if (stopRequested(thread)) return 0;
            if (best >= beta) break;
        }

        if (pass.last) break;
        // End of a Sharpen PV pass: its best move leads the next one, which
        // reuses the list; the line found so far stays until a better one comes.
        if (ScoredMove* m = line[0] ? findEntry(listBegin, listEnd, line[0]) : nullptr)
            m->score = static_cast<i16>(kHashMoveScore + depth);
        pass = nextDeepeningPass(depth, fullDepth, best <= entryAlpha, pass.openWindow);
        depth = pass.depth;
        alpha = pass.openWindow ? -kInfinity : entryAlpha;
        n = fullCount;
        best = -kInfinity;
        nullWindow = 0;
        cutEntry = nullptr;
    }

    // 18. End of the node.
    if (best == -kInfinity) return inCheck ? matedAt(ply) : searchState.drawScore[side];
    const u32 bound = best >= beta ? kBoundLower : (best > entryAlpha ? kBoundExact : kBoundUpper);
    u32 flags = bound | (tableFlags & (kTableLocked | kTableExtend));
    if (inCheck && n == 1) flags |= kTableExtend;
    storeTable(pos, side, currentGeneration() | flags, best, staticEval, depth, ply, line[0]);
    if (best >= beta && cutEntry && !(line[0] & 0x6000)) recordCutoff(pos, side, ply, depth, cutEntry, listBegin);
    return best;
}

}  // namespace zelmar
