#pragma once
#include "board/position.h"
#include "board/relaxed.h"

namespace zelmar {

// List marks written by the search into ordering scores.
constexpr i16 kHashMoveScore = 32700;   // the table's move; + depth: a cutoff at that depth
constexpr i16 kIllegalScore = -32768;

// Statistics of a quiet move per mover colour and history index (the history score
// itself is historyTable of board/history.h): depth-weighted counts of tries in
// nodes that ended in a quiet cutoff, and of cutoffs; their ratio x 256 (max 255).
// The three sit together in 8 bytes, so counting a try (which every thread does
// at its cutoffs) writes one cache line, not three.
struct alignas(8) MoveStatistics {
    Relaxed<u16> tries;
    Relaxed<u16> successes;
    Relaxed<u8> ratio;
};
extern MoveStatistics moveStatistics[2][384];

// After a node ended with the quiet move `cut` (code 0 or 1): killers of the ply,
// history score, tries and successes; the quiet moves tried or skipped before it
// (from `listBegin` up to `cut`, leaving out illegal ones and those marked as cuts
// at this depth) count a try each. The move is not made. Other cuts change nothing.
void recordCutoff(Position& pos, int side, int ply, int depth, const ScoredMove* cut, const ScoredMove* listBegin);
// History credit for the best root move when it is quiet.
void rootBonus(const Position& pos, int side, Move move, int depth);
// Adds `amount` to a history score, halving the tables of both colours past 60000.
void addHistoryScore(int side, int index, int amount);
// Fresh statistics (tries 1, others 0) and no killers at the root.
void clearOrderingStatistics();
// Start of a search: with Retain Hash the counts are quartered, else cleared.
void ageOrderingStatistics(bool retainHash);
// The prune threshold for a search with the given time target.
void setPruneThreshold(u32 targetMs);
// Can `side` play `move` here? Sets the kind from the board (capture, queen
// promotion unless an under-promotion is named, en passant, castling), so a stale
// kind never reaches make. Pins and checks are not tested.
bool validateMove(const Position& pos, int side, Move& move);
// Swaps the highest-scored entry of [current, end) into `current` (the earliest on ties).
// The scan runs over two entries per step: the loop test is paid once per pair,
// which matters in the quiescence search where every list is walked to its end.
inline void pickMove(ScoredMove* current, ScoredMove* end) {
    ScoredMove* best = current;
    int bestScore = current->score;
    ScoredMove* m = current + 1;
    ScoredMove* const last = end - 1;  // a pair starting before it lies inside the list
    for (; m < last; m += 2) {
        if (m[0].score > bestScore) {
            best = m;
            bestScore = m[0].score;
        }
        if (m[1].score > bestScore) {
            best = m + 1;
            bestScore = m[1].score;
        }
    }
    if (m == last && m->score > bestScore) best = m;
    if (best != current) {
        const ScoredMove swap = *best;
        *best = *current;
        *current = swap;
    }
}

}  // namespace zelmar
