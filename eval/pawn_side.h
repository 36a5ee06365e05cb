#pragma once
#include "board/position.h"

namespace zelmar {

// One colour's pawns seen from that colour's own side: ranks count from its first
// rank (0) towards the enemy, "ahead" is towards the enemy's first rank. Both
// colours go through the same rules with this view; Black's results are negated
// by the caller.
struct PawnSide {
    int us, them;
    int step;            // +8 for White, -8 for Black: one square ahead
    int flip;            // 0 for White, 56 for Black: square ^ flip is the square as White sees it
    int themToMove;      // 1 when the enemy is to move, else 0
    int ownPoints;       // non-pawn material in points (knight 3 .. queen 10)
    int enemyPoints;
    int enemyPieces;     // number of the enemy's non-pawn pieces
    bool enemyHeavy;     // the enemy has a rook or a queen
    u8 ownRanks[10];     // per file -1..8, bit r set when an own pawn stands on relative rank r
    u8 enemyRanks[10];   // the same for the enemy's pawns
};

// King distance: the larger of the file and the rank distance.
inline int kingSteps(int a, int b) {
    const int files = (a & 7) - (b & 7), ranks = (a >> 3) - (b >> 3);
    const int fileSteps = files < 0 ? -files : files, rankSteps = ranks < 0 ? -ranks : ranks;
    return fileSteps > rankSteps ? fileSteps : rankSteps;
}

// What a passed pawn of `side.us` on `square` (relative rank `rank`) adds to its
// value: protection, rooks and queens behind it, the king race, the free path, the
// square of the defending king and, on the seventh rank, the promotion threat,
// which is recorded against the enemy among the threat values. `covered` tells
// whether an own pawn attacks the square in front.
int passedPawn(Position& pos, const PawnSide& side, int square, int rank, bool covered);

}  // namespace zelmar
