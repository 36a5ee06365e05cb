/*
 * Recomputes, from the two sides' value sums, the trade bonus and the game stage with its endgame
 * weights. The results are stored in the position, and phaseKey keeps the sums they were built
 * from, so a repeat call with unchanged material returns at once.
 */
#include "eval/material_fields.h"

#include <algorithm>

#include "board/material.h"

namespace zelmar {

namespace {

// The side ahead in pieces likes to trade them, the more so with pawns of its own
// to win with and few enemy pawns to hold the draw.
int tradeBonus(int diff, int total, int aheadPawns, int behindPawns) {
    if (diff == 0) return 0;
    // Pawns beyond four cancel enemy pawns: ahead 6, behind 3 gives ahead 4, behind 1.
    if (aheadPawns > 4) {
        behindPawns = std::max(0, behindPawns - (aheadPawns - 4));
        aheadPawns = 4;
    }
    const int bonus = aheadPawns * diff * 1024 / ((total + 1024) * (behindPawns + 1));
    // The bonus keeps the sign of diff and is capped at half the piece difference.
    return diff > 0 ? std::min(bonus, diff / 2) : std::max(bonus, diff / 2);
}

}  // namespace

void updateMaterialFields(Position& pos) {
    if (pos.phaseKey[White] == pos.valueSum[White] && pos.phaseKey[Black] == pos.valueSum[Black]) return;
    pos.phaseKey[White] = pos.valueSum[White];
    pos.phaseKey[Black] = pos.valueSum[Black];

    // Pawns are counted at 128 each.
    const int nonPawnWhite = pos.valueSum[White] - 128 * pawnCount(pos.material[White]);
    const int nonPawnBlack = pos.valueSum[Black] - 128 * pawnCount(pos.material[Black]);
    const int diff = nonPawnWhite - nonPawnBlack, total = nonPawnWhite + nonPawnBlack;
    const bool whiteAhead = diff > 0;
    pos.tradeBonus = tradeBonus(diff, total, pawnCount(pos.material[whiteAhead ? White : Black]),
                                pawnCount(pos.material[whiteAhead ? Black : White]));

    // Stage runs 1..16; total 5000 gives (5000-1858)/384 = 8.
    pos.gameStage = total <= 2604 ? 1 : (total >= 8002 ? 16 : (total - 1858) / 384);
    pos.halfStage = pos.gameStage / 2;
    pos.endgameWeight = 17 - pos.gameStage;
    pos.endgameHalf = pos.endgameWeight / 2;
    pos.endgameQuarter = pos.endgameWeight / 4;
    pos.endgameEighth = pos.endgameWeight / 8;

    // Two or more rooks shift the bonus 42 against their owner.
    if (rookCount(pos.material[White]) >= 2) pos.tradeBonus -= 42;
    if (rookCount(pos.material[Black]) >= 2) pos.tradeBonus += 42;
}

}  // namespace zelmar
