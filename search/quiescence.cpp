/*
 * Scores a node below the main search's horizon for the side to move, within alpha and beta, by
 * searching only a filtered set of moves. The generator's capture mode is the default, with checks
 * or pushes added near the horizon or when the king is threatened. Each node passes through fixed
 * steps: stop and stack checks, check detection with a damper on long runs of checks, the
 * fifty-move and mate-distance bounds, a table probe at the first two levels, static evaluation, a
 * choice between standing pat and searching full width, the move loop, and a table store at level
 * 0. The node flags passed to children carry each side's stand-pat bit and the full-width count,
 * and these decide how freely the children prune. Each thread keeps its principal variation
 * through pvLine and updatePv.
 */
#include <algorithm>

#include "board/attack_queries.h"
#include "board/keys.h"
#include "board/make_move.h"
#include "board/material.h"
#include "board/movegen.h"
#include "board/repetition.h"
#include "board/score.h"
#include "board/undo_flags.h"
#include "core/search_state.h"
#include "core/settings.h"
#include "endgame/node_evaluation.h"
#include "eval/king_safety.h"
#include "search/move_ordering.h"
#include "search/node_helpers.h"
#include "search/pv.h"
#include "search/quiescence_moves.h"
#include "search/root_moves.h"
#include "search/search.h"
#include "search/stop_flags.h"
#include "search/transposition_table.h"

namespace zelmar {

namespace {

// Per level (-qdepth, the last entry for all deeper levels): the ordering bonus of
// checking moves, and how many evasions a checked side needs to count as standing.
constexpr int kCheckBonus[7] = {152, 152, 88, 88, 56, 56, 56};
// Traced at level 2 (qdepth -2): a checked side with 4 or fewer evasions keeps its node open,
// while one with 5 or more gets the stand-pat bit. From level 5 on, a single evasion is the most
// that keeps it open.
constexpr int kEvasionLimit[7] = {15, 15, 4, 3, 2, 1, 0};

// A mating attack on `colour`'s king is plausible: the enemy keeps enough pieces.
inline bool enemyCanAttack(const Position& pos, int colour) {
    // 13 non-pawn points suffice on their own; 8 points need at least two pieces.
    const u32 enemy = pos.material[colour ^ 1];
    return nonPawnPoints(enemy) >= 13 || (nonPawnPoints(enemy) >= 8 && nonPawnPieces(enemy) >= 2);
}

// Can the side to move, in check and below alpha, hope for more than its static
// score? Only then are all its evasions worth a look.
bool hasCounterChances(Position& pos, const UndoEntry& here, const UndoEntry& parent, int side, int qdepth,
                       int alpha, int eval) {
    const int other = side ^ 1;
    // The opponent's strong-threat flag on this node or its parent is enough by itself.
    if ((here.flags | parent.flags) & strongThreatFlag(other)) return true;
    // Passes the gap that would lift eval past alpha: alpha 50 and eval 20 give 31.
    if (hasPawnOnSeventh(pos, side) && promotionThreat(pos, other, alpha - eval + 1, qdepth) != 0) return true;
    if ((pos.threatened[other] & pos.liveSlots[other]) && pos.hangSum[other] + eval > alpha &&
        hasThreat(pos, other, alpha - eval + 1))
        return true;
    // With 13 non-pawn points of its own, a positive mate-threat probe for the opponent's side
    // also counts.
    return nonPawnPoints(pos.material[side]) >= 13 && mateThreatProbe(pos, other);
}

// Would the quiet `move` of the side to move bring back a position of the line or the game?
bool quietMoveRepeats(const Position& pos, Move move) {
    const int side = pos.sideToMove;
    const int type = pos.pieceType[moveFrom(move)];
    const KeyHalves& fromKey = pieceKey(side, type, moveFrom(move));
    const KeyHalves& toKey = pieceKey(side, type, moveTo(move));
    u32 low = pos.keyLow ^ fromKey.low ^ toKey.low;
    const u32 high = pos.keyHigh ^ fromKey.high ^ toKey.high;
    // A pending en-passant square is in the current key and is gone after any move, so it is xored
    // out.
    if (pos.enPassant) low ^= squareKeys[pos.enPassant];
    // The position after the move has the other side to move: odd distances back.
    return keyOccurred(pos, low, high, 1);
}

// Expected material gain of a capture or promotion, for the filter.
int expectedGain(const Position& pos, Move move, int other) {
    const int kind = moveKind(move);
    const int to = moveTo(move);
    int gain = 0;
    // Traced for en passant: the bit-2 term is skipped, the capture adds a flat 128, and the flat
    // 64 below makes 192.
    if (kind & 2) gain = (kind == KindPromoQueen ? 1120 : 0) + kExchangeValue[pos.pieceType[to]] - 64;
    if (kind & 4) gain += kind == KindEnPassant ? 128 : kExchangeValue[pos.pieceType[to]];
    // Every move gets 64, which cancels the promotion term's -64.
    gain += 64;
    const int seventh = other == White ? 6 : 1;
    // Taking an opponent's pawn on its seventh rank (rank index 6 for White, 1 for Black) adds
    // 256.
    if (pos.pieceType[to] == Pawn && pos.pieceColour[to] == other && rankOf(to) == seventh) gain += 256;
    return gain;
}

}  // namespace

// qdepth is 0 at the first level and falls by one per ply, and children get negated, swapped
// bounds.
int quiescence(Position& pos, int ply, int qdepth, int alpha, int beta, u32 nodeFlags) {
    ZELMAR_DEBUG_ONLY(checkNodeEntry(pos, "quiescence", ply, alpha, beta));
    const int thread = pos.threadIndex;
    const int side = pos.sideToMove;
    const int other = side ^ 1;
    // qdepth -4 gives entry 4; from -6 on, every level shares entry 6.
    const int level = std::min(-qdepth, 6);
    UndoEntry& here = *pos.undoTop;
    const UndoEntry& parent = pos.undoTop[-1];
    Move* line = pvLine(thread, ply);
    // Cleared first, so any early return leaves an empty line for the parent's updatePv to copy.
    line[0] = 0;
    // The table is asked at the first two levels only.
    prefetchNodeEntries(pos.keyHigh, side, qdepth >= -1);

    // 1. Entry.
    if (thread == 0) pollIfDue();
    // The 0 means nothing; the parent tests its own stop flag before it trusts a child's score.
    if (stopRequested(thread)) return 0;
    if (nearStackLimit(pos, ply)) return nodeEvaluation(pos, side, ply, qdepth, alpha, beta);

    // 2. Check status and the perpetual-check damper.
    const bool inCheck = (here.flags & kNodeInCheck) != 0;
    // Plies 1 and 2 share slot 0 and plies 3 and 4 share slot 1, so each side gets one bit per own
    // move.
    const int historySlot = (ply - 1) / 2;
    int n = 0, evasionInfo = 0;
    bool perpetual = false;
    if (inCheck) {
        n = generateEvasions(pos, side, ply, kQuiesceCaptures, evasionInfo);
        if (n == 0) return matedAt(ply);
        pos.checkHistory[side] |= 1u << historySlot;
        if (historySlot > 8) {
            // At slot 12 the mask is 0x3FF << 3, covering slots 3 to 12, so the side was in check
            // at each of its last ten nodes.
            const u32 lastTen = 0x3FFu << (historySlot - 9);
            perpetual = (pos.checkHistory[side] & lastTen) == lastTen;
        }
    } else {
        // Clearing the bit breaks the run, so only an unbroken series counts.
        pos.checkHistory[side] &= ~(1u << historySlot);
    }

    // 3. Fifty-move rule and mate distance.
    if (pos.fiftyMovePlies() > 99) return searchState.drawScore[side];
    // At ply 10, alpha rises to at least -8181 and beta falls to at most 8182. A window that
    // becomes empty returns at once.
    if (ply - 8191 > alpha) {
        if (ply - 8191 >= beta) return ply - 8191;
        alpha = ply - 8191;
    }
    if (8192 - ply < beta) {
        if (8192 - ply <= alpha) return 8192 - ply;
        beta = 8192 - ply;
    }

    // 4. Deepest ply reached, by this thread.
    Relaxed<i32>& deepest = nodeCounters[thread].deepestPly;
    if (ply > deepest) deepest = ply;

    // 5. The table, in the first two levels only.
    u32 tableFlags = 0;
    // Only qdepth 0 and -1 probe, and only qdepth 0 stores below.
    if (qdepth >= -1) {
        TableHit hit;
        if (probeTable(pos, side, ply, hit)) {
            tableFlags = hit.flags;
            const u32 bound = hit.flags & kBoundMask;
            if (bound == kBoundExact) {
                line[0] = hit.move;
                line[1] = 0;
                return hit.score;
            }
            if (bound == kBoundLower) {
                // The table move stays as the line unless a searched move raises alpha. It also
                // lets the level-0 store happen when no move beats alpha.
                line[0] = hit.move;
                line[1] = 0;
                if (hit.score >= beta) return hit.score;
                alpha = std::max(alpha, hit.score);
            } else if (bound == kBoundUpper) {
                // An upper bound only narrows beta and supplies no move.
                if (hit.score <= alpha) return hit.score;
                beta = std::min(beta, hit.score);
            }
        }
    }

    // 6. Static evaluation.
    int eval = nodeEvaluation(pos, side, ply, qdepth, alpha, beta);
    // A node that the evaluation already settled returns the evaluation as its score.
    if (here.flags & (kNodeResolved | kResultMask)) return eval;
    const bool lazy = !(here.flags & kNodeFullEvaluation);

    int best, base;
    int searchAll = 0;
    if (!inCheck) {
        // 7a. How far can the stand-pat score be trusted?
        if (eval > alpha) {
            // The default doubt is the margin times 8. In lazy nodes, the promotion probe replaces
            // it, even with a smaller value.
            int uncertainty = here.evalMargin * 8;
            if (lazy) {
                if (eval - 1120 < beta && hasPawnOnSeventh(pos, other))
                    uncertainty = promotionThreat(pos, side, eval - beta, qdepth);
                if ((pos.threatened[side] & pos.liveSlots[side]) && eval - pos.hangSum[side] < beta)
                    uncertainty = std::max(uncertainty, hasThreat(pos, side, eval - beta) ? 1 : 0);
                if (enemyCanAttack(pos, side) && !(parent.flags & strongThreatFlag(side))) mateThreatProbe(pos, side);
            }
            const bool newStrongThreat =
                (here.flags & strongThreatFlag(side)) && !(parent.flags & strongThreatFlag(side));
            // With eval 300, beta 320 and uncertainty 40, 260 < 320, so the stand pat is in doubt.
            if (newStrongThreat || (uncertainty > 0 && eval - uncertainty < beta)) {
                // If this side already stood pat on the path, or full width is being counted, the
                // doubt is paid in score: a quarter of it (10 for 40), plus 416 under a strong
                // threat. Otherwise the node asks for full width.
                if (nodeFlags & (standPatBit(side) | kFullWidthCount)) {
                    eval -= uncertainty >> 2;
                    if (here.flags & strongThreatFlag(side)) eval -= 416;
                } else {
                    nodeFlags |= kFullWidthRequest;
                }
            }
        }

        // 7b. Which moves: checks only near the horizon or when the king is in danger.
        int mode = kQuiesceCaptures;
        // Checks are added only when the opponent has not stood pat on the path and this side
        // holds no more value than at the root.
        if (!(nodeFlags & standPatBit(other)) && pos.valueSum[side] <= searchState.rootValueSum[side]) {
            // Levels 0 to -3 always qualify. -4 and -5 qualify under the opponent's threat flag,
            // and -6 and -7 under a strong threat or a positive lazy mate probe.
            bool checkPath = qdepth >= -3;
            if (!checkPath && qdepth >= -5 && (here.flags & threatFlag(other))) checkPath = true;
            if (!checkPath && qdepth >= -7)
                checkPath = (here.flags & strongThreatFlag(other)) || (lazy && mateThreatProbe(pos, other));
            if (checkPath) {
                pos.checkBonus = kCheckBonus[level];
                mode = (nodeFlags & kFullWidthCount) ? kQuiesceChecks : kQuiescePushes;
            }
        }

        if (nodeFlags & kFullWidthRequest) {
            // 7c. Full width: every move is looked at.
            n = generateAll(pos, side, ply, mode);
            if (n == 0) return searchState.drawScore[side];
            // The step is added rather than or-ed, so repeated full-width levels build up in the
            // bits that kFullWidthCount tests.
            nodeFlags += kFullWidthStep;
            searchAll = 1;
            best = -kInfinity;
            // A base at kNoStandPatBase stops skipped moves from lifting best.
            base = kNoStandPatBase;
        } else {
            // 7d. Stand pat.
            if (eval >= beta) return eval;
            n = generateQuiescence(pos, side, ply, mode);
            if (n == 0) return eval;
            if (eval > alpha) {
                alpha = eval;
                // This side stood pat, and its children see the bit as standPatBit(other).
                nodeFlags |= standPatBit(side);
            }
            best = base = eval;
        }
    } else {
        if (eval > alpha) {
            // 8a. In check but standing well: every evasion is searched.
            searchAll = 1;
            best = -kInfinity;
            base = kNoStandPatBase;
        } else {
            // 8b. Standing badly: only with counter-chances are all evasions searched.
            if ((nodeFlags & (standPatBit(other) | kFullWidthCount)) ||
                !hasCounterChances(pos, here, parent, side, qdepth, alpha, eval)) {
                // With no counter-chances, the score is eval less everything hanging, minus 1:
                // eval 100 with 150 hanging gives -51.
                best = base = eval - pos.hangSum[side] - 1;
            } else {
                // With 2, the side searches every evasion until two of them fail to raise alpha;
                // after that, the filter decides.
                searchAll = 2;
                best = -kInfinity;
                base = kNoStandPatBase;
            }
        }
        // A side with many evasions counts as standing pat on this path.
        const bool keepOpen = (nodeFlags & standPatBit(side)) || n <= kEvasionLimit[level] ||
                              (evasionInfo & (kEvasionDouble | kEvasionDiscovered)) ||
                              (here.flags & strongThreatFlag(side)) ||
                              (nonPawnPoints(pos.material[other]) >= 13 && lazy && mateThreatProbe(pos, side));
        // A side with many evasions and none of the listed dangers is treated as having stood pat,
        // and deeper nodes see its bit.
        if (!keepOpen) nodeFlags |= standPatBit(side);
    }

    // 9. Move loop.
    const int loopAlpha = alpha;
    // A recapture on the last move's square is searched when the opponent's strong threat from the
    // parent is gone here.
    const bool recapture = !(nodeFlags & standPatBit(other)) && !(here.flags & strongThreatFlag(other)) &&
                           (parent.flags & strongThreatFlag(other));
    const bool suggested = (here.flags & kSuggestedMoveFlag) != 0;
    ScoredMove* const listEnd = pos.listStart[ply + 1];
    int searched = 0;
    for (ScoredMove* entry = pos.listStart[ply]; entry != listEnd; ++entry) {
        pickMove(entry, listEnd);
        const Move move = entry->move;
        const int s = entry->score;
        const int from = moveFrom(move), to = moveTo(move);
        const bool checks = (move & kCheckBit) != 0;

        // The suggested move is compared on its low 12 bits. With eval 40, alpha 100 and s 80, the
        // sum is 120 > 100, so the move is searched.
        bool chosen = searchAll != 0 || (recapture && to == pos.lastTo) ||
                      (suggested && (move & 0xFFF) == (here.suggestedMove & 0xFFF)) ||
                      ((s >= 0 || inCheck) && (eval + s > alpha || checks));
        if (!chosen && qdepth >= settings.threatDepth) {
            const int gain = expectedGain(pos, move, other);
            // Taking the last piece may leave a won pawn ending.
            if (s > -224 && eval < 416 && pos.pieceType[to] > Pawn && nonPawnPieces(pos.material[other]) == 1) {
                chosen = true;
            } else if (eval + gain > alpha || checks) {
                // c is at least s and at most gain, unless s exceeds gain: with s 20, gain 300 and
                // x 150, c is 150.
                const int x = pos.hanging[from] - pos.hanging[to] - pos.hangSum[side] + pos.hangSum[other] + s;
                const int c = std::max(s, std::min(gain, x));
                chosen = c >= 0 && (eval + c > alpha || checks);
            }
        }
        // A quiet repeating move is searched when the draw score beats best, but only after more
        // than 2 reversible plies.
        if (!chosen && moveKind(move) == KindQuiet && pos.ply - pos.lastIrreversible > 2 &&
            searchState.drawScore[side] > best && quietMoveRepeats(pos, move))
            chosen = true;
        if (!chosen) {
            // Skipped moves still bound best at base + s, capped at alpha: base 50, s 30 and alpha
            // 60 give 60.
            if (base > kNoStandPatBase) best = std::max(best, std::min(base + s, alpha));
            continue;
        }

        // The child, at qdepth - 1, probes only when that is -1 or more, hence the test qdepth >=
        // 0.
        prefetchNodeEntries(keyHighAfter(pos, move & 0x7FFF), other, qdepth >= 0);
        make(pos, move & 0x7FFF);
        if (leftKingAttacked(pos)) {
            unmake(pos);
            continue;
        }
        // Verification and the full-width request hold for this node only; every other flag passes
        // down.
        const u32 childFlags = nodeFlags & ~(kVerification | kFullWidthRequest);
        int v;
        // A repetition scores this side's draw value directly and empties the child's line, so
        // updatePv copies nothing after the move.
        if (pos.ply - pos.lastIrreversible > 3 && isRepetition(pos)) {
            v = searchState.drawScore[side];
            pvLine(thread, ply + 1)[0] = 0;
        } else if (searched == 0) {
            v = -quiescence(pos, ply + 1, qdepth - 1, -beta, -alpha, childFlags);
        } else {
            // After the first move, each move gets a null window at alpha; a score inside the
            // window is searched again from v to beta.
            v = -quiescence(pos, ply + 1, qdepth - 1, -alpha - 1, -alpha, childFlags);
            if (v > alpha && v < beta) v = -quiescence(pos, ply + 1, qdepth - 1, -beta, -v, childFlags);
        }
        ++searched;
        const bool givesCheck = (pos.undoTop->flags & kNodeInCheck) != 0;
        // n ends as the count of evasions that were not refuted by mate, which the store below
        // reads.
        if (v < -kMateBound && inCheck) --n;
        const bool raisesAlpha = v > alpha;
        if (v > best && !stopRequested(thread)) {
            best = v;
            if (v > alpha) {
                alpha = v;
                // Once a searched move beats the stand-pat sentinel, this side's stand-pat bit is
                // set and full width ends.
                if (v > kNoStandPatBase) {
                    nodeFlags |= standPatBit(side);
                    searchAll = 0;
                }
                updatePv(thread, ply, givesCheck ? Move(move | kCheckBit) : Move(move & 0x7FFF));
            }
        }
        if (!raisesAlpha && v > kNoStandPatBase && searchAll > 0) --searchAll;
        unmake(pos);
        if (stopRequested(thread)) return 0;
        if (best >= beta) break;
    }

    // 10. End of the node.
    if (best == -kInfinity) return inCheck ? matedAt(ply) : searchState.drawScore[side];
    // On a run of ten checks, a score above the draw and below 7700 is halved: 300 becomes 150.
    if (perpetual && searchState.drawScore[side] < best && best < 7700) return best / 2;
    if (qdepth == 0 && line[0]) {
        // loopAlpha is alpha after the table and the stand pat adjusted it, before any move was
        // searched.
        const u32 bound = best >= beta ? kBoundLower : (best > loopAlpha ? kBoundExact : kBoundUpper);
        u32 flags = bound | (tableFlags & (kTableLocked | kTableExtend));
        if (inCheck && n == 1) flags |= kTableExtend;
        // The static evaluation is stored beside the score, at depth 0.
        storeTable(pos, side, currentGeneration() | flags, best, eval, 0, ply, line[0]);
    }
    return best;
}

}  // namespace zelmar
