#include "board/exchange.h"
#include "board/tables.h"
#include "eval/pawn_side.h"
#include "eval/style.h"
#include "eval/threats.h"

namespace zelmar {

namespace {

// Base bonus of a passer by its relative rank: protected by a pawn from behind on
// the square in front, defended where it stands, or able to be defended by the
// push of a neighbour.
static constexpr int kProtectedPasser[8] = {0, 4, 7, 14, 28, 56, 112, 0};
static constexpr int kDefendedPasser[8] = {0, 6, 6, 12, 24, 48, 96, 0};
static constexpr int kSupportablePasser[8] = {0, 2, 2, 4, 8, 16, 32, 0};
// What the path to the promotion square is worth before the squares on it are looked at.
static constexpr int kPasserBase[8] = {8, 16, 16, 32, 64, 112, 160, 208};

constexpr int kOwnRookBehind = 17;
constexpr int kEnemyRookBehind = 21;
// A passer that the lone enemy king cannot catch in a pawn ending.
constexpr int kUnstoppable = 160;

constexpr int kNorth = 1, kSouth = 3;
constexpr int kSeventhRank = 6;

struct SlidersBehind {
    int count;
    int weights;  // their summed attack weights
};

// Rooks and queens of `colour` that attack or x-ray the pawn on `square` from
// directly behind, along the pawn's direction of advance `advance`: they push the
// pawn on, or hold it back, and see every square it passes.
SlidersBehind slidersBehind(const Position& pos, int colour, int square, int advance) {
    const AttackRecord& record = pos.attacks[colour][square];
    SlidersBehind behind{0, 0};
    for (u32 mask = (record.attackers | record.xrayAttackers) & pos.straightSliders[colour]; mask;) {
        const int slot = highestSlot(mask);
        mask ^= 1u << slot;
        const int slider = pos.pieceList[colour][slot];
        if (geometry.directionBetween[square][slider] != advance) continue;
        ++behind.count;
        behind.weights += kAttackWeight[pos.pieceType[slider]];
    }
    return behind;
}

// A passer on the seventh rank threatens to promote on `promotion`: the material
// it stands to win there beyond a pawn and beyond what the passer already scores
// (`value`) is a threat against the enemy, entered among the enemy's threat values.
// Returns what the threat adds to the pawn's score besides `value`.
int promotionThreat(Position& pos, const PawnSide& side, int square, int promotion, bool pathBlocked, int value,
                    int ownBehindWeights, int enemyBehindWeights) {
    int threshold;
    if (!pathBlocked) {
        // Who wins the promotion square once the pawn steps onto it: the enemy
        // captures first, and the rooks and queens behind the pawn join in.
        const int enemySum = attackSum(pos.attacks[side.them][promotion]) + enemyBehindWeights;
        const int ownSum = attackSum(pos.attacks[side.us][promotion]) + ownBehindWeights;
        threshold = exchangeThreshold(codeOf(enemySum), codeOf(ownSum));
    } else {
        // An occupied promotion square: only a capture there promotes.
        threshold = pos.hanging[promotion];
        if (threshold == 0) return 0;
    }
    const int gain = threshold - 128 - value;
    if (gain <= 0) return 0;

    const int them = side.them;
    const int style = evalStyle.pawnStyle[them];
    int extra = gain >> style;
    // The largest threat so far, and not one the enemy can answer by taking the
    // attacked pawn at once: it stands as both the largest and the second threat
    // and counts twice.
    if (gain > pos.largestThreat[them] && !(side.themToMove && pos.hanging[square] != 0)) {
        pos.largestThreat[them] = pos.secondThreat[them] = gain;
        extra += gain >> style;
    } else {
        noteThreat(pos, them, gain);
    }
    return extra;
}

}  // namespace

int passedPawn(Position& pos, const PawnSide& side, int square, int rank, bool covered) {
    const int us = side.us, them = side.them;
    const AttackRecord* own = pos.attacks[us];
    const AttackRecord* enemy = pos.attacks[them];
    const int front = square + side.step;
    const int promotion = fileOf(square) + (us == White ? 56 : 0);

    // Protection: by a pawn covering the square in front, by a pawn defending the
    // passer, or by a neighbour that can step up to defend it. None of it counts
    // while an enemy pawn attacks the passer.
    int bonus = 0;
    if (!(enemy[square].weights & kPawnAttackMask)) {
        if (covered)
            bonus = kProtectedPasser[rank];
        else if (own[square].weights & kPawnAttackMask)
            bonus = kDefendedPasser[rank];
        else if (pos.pieceType[front] == NoPiece && rank < kSeventhRank &&
                 (own[front + side.step].weights & kPawnAttackMask))
            bonus = kSupportablePasser[rank];
    }

    // Rooks and queens behind the passer: ours push it, theirs hold it back. Each
    // tips the balance on the squares ahead by one.
    const int advance = us == White ? kNorth : kSouth;
    const SlidersBehind ownBehind = slidersBehind(pos, us, square, advance);
    const SlidersBehind enemyBehind = slidersBehind(pos, them, square, advance);
    bonus += kOwnRookBehind * ownBehind.count - kEnemyRookBehind * enemyBehind.count;
    int balance = ownBehind.count - enemyBehind.count;

    // The king race to the passer and to its promotion square: negative when our
    // king gets there first (the side to move counted in).
    const int ownKing = pos.kingSquare(us), enemyKing = pos.kingSquare(them);
    const int raceToPawn = kingSteps(ownKing, square) - kingSteps(enemyKing, square) + side.themToMove;
    const int raceToQueen = kingSteps(ownKing, promotion) - kingSteps(enemyKing, promotion) + side.themToMove;
    const bool kingsDecide = side.enemyPoints < 4;  // at most a minor piece to stop the passer
    if (kingsDecide) {
        if (raceToPawn < 0 && raceToQueen < 0) ++balance;
        if (raceToPawn > 0 && raceToQueen > 0) --balance;
    }

    // The path: each free square that we control at least as well as the enemy makes
    // the passer worth more, each square it controls worth less; a piece in the way
    // stalls it, and an enemy blockader that sits safely there costs more.
    int path = kPasserBase[rank];
    int slow = 2;
    int blocked = 0;
    for (int x = front;; x += side.step) {
        if (pos.pieceType[x] == NoPiece) {
            if (own[x].count - enemy[x].count + balance < 0) {
                path -= path >> (slow + 1);
                slow += 2;
            } else {
                slow += 1;
                path += path >> slow;
            }
        } else {
            ++blocked;
            if (pos.pieceColour[x] == them && pos.hanging[x] == 0) {
                path -= path >> slow;
                slow += 1;
            }
            slow += 2;
        }
        if (x == promotion) break;
    }
    const int pathShift = (slow - 8 + 2 * rank) >> 1;  // at least 1: every square adds to `slow`
    bonus += -2 * (raceToPawn + raceToQueen) + (path >> pathShift) + path;

    // The square of the passer: positive when the enemy king is too far from the
    // promotion square to catch it (a pawn on its second rank still has its double step).
    const int outrun = (rank == 1 ? 1 : 0) - blocked - side.themToMove + kingSteps(enemyKing, promotion) - 7 + rank;
    if (outrun > 0) bonus += (outrun + 4) << pos.endgameEighth;
    if (kingsDecide) {
        if (outrun > 0 && side.enemyPieces == 0)
            bonus += kUnstoppable;
        else if ((outrun < 1 && raceToPawn < 1 && raceToQueen < 0) || (outrun > 0 && raceToQueen < 0))
            bonus += path >> 1;
        else if (outrun > 0 && pathShift - 7 + rank == 2)
            bonus += path >> 2;
    }

    // Passers count for more as the material comes off.
    const int value = ((pos.gameStage >> 3) + pos.endgameWeight) * bonus >> 4;
    if (rank != kSeventhRank) return value;
    return value + promotionThreat(pos, side, square, promotion, blocked != 0, value, ownBehind.weights,
                                   enemyBehind.weights);
}

}  // namespace zelmar
