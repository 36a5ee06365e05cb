#include "board/attack_queries.h"

#include <algorithm>

#include "board/exchange.h"
#include "board/tables.h"

namespace zelmar {

namespace {

constexpr int kNorth = 1;
constexpr int kSouth = 3;

// Summed attack weights of the rooks, bishops and queens of `colour` that attack or
// x-ray `origin` from behind, along `direction` (the direction in which the piece on
// `origin` is about to move). Once that piece has gone they bear on its destination.
int weightsFromBehind(const Position& pos, int colour, int origin, int direction) {
    const AttackRecord& record = pos.attacks[colour][origin];
    u32 mask = (record.attackers | record.xrayAttackers) & pos.moversByDirection[direction][colour];
    int sum = 0;
    while (mask) {
        const int slot = highestSlot(mask);
        mask ^= 1u << slot;
        const int square = pos.pieceList[colour][slot];
        if (geometry.directionBetween[origin][square] == direction) sum += kAttackWeight[pos.pieceType[square]];
    }
    return sum;
}

// First occupied square beyond `square` in `direction`, or NoSquare.
int firstPieceBeyond(const Position& pos, int square, int direction) {
    int s = geometry.nextSquare[direction][square];
    while (s != NoSquare && pos.pieceType[s] == NoPiece) s = geometry.nextSquare[direction][s];
    return s;
}

}  // namespace

int exchangeThreshold(const Position& pos, Move move, int side, bool everyPromotionAsQueen) {
    const int from = moveFrom(move), to = moveTo(move);
    const AttackRecord& own = pos.attacks[side][to];
    int attack = attackSum(pos.attacks[side ^ 1][to]);
    int defence = attackSum(own);
    // The mover no longer defends the square it goes to. A pawn's straight push
    // (and the king's castling step) never attacked it in the first place.
    if (own.attackers & pos.slotBit[from]) defence -= kAttackWeight[pos.pieceType[from]];
    const int kind = moveKind(move);
    if (kind == KindPromoQueen || (everyPromotionAsQueen && isPromotion(move))) {
        const int direction = geometry.directionBetween[to][from];
        defence += weightsFromBehind(pos, side, from, direction);
        attack += weightsFromBehind(pos, side ^ 1, from, direction);
    }
    return exchangeThreshold(codeOf(attack), codeOf(defence));
}

bool lineOfSight(const Position& pos, int from, int to) {
    const int direction = geometry.directionBetween[to][from];
    if (direction >= 8) return false;
    for (int s = geometry.nextSquare[direction][from]; s != to; s = geometry.nextSquare[direction][s])
        if (pos.pieceType[s] != NoPiece) return false;
    return true;
}

bool uncoversAttack(const Position& pos, int colour, int square) {
    const int king = pos.kingSquare(colour ^ 1);
    const int direction = geometry.directionBetween[king][square];
    if (direction >= 8) return false;
    // A rook, bishop or queen of `colour` that moves along this line and hits the
    // square from the side away from the king.
    u32 mask = pos.attacks[colour][square].attackers & pos.moversByDirection[direction][colour];
    while (mask) {
        const int slot = highestSlot(mask);
        mask ^= 1u << slot;
        if (geometry.directionBetween[square][pos.pieceList[colour][slot]] == direction)
            return lineOfSight(pos, square, king);
    }
    return false;
}

int escapeLoss(const Position& pos, int square, int side, int threat) {
    const int them = side ^ 1;
    const int type = pos.pieceType[square];

    if (type == Pawn) {
        // A pawn escapes by advancing onto a square its side controls at least as
        // well as the opponent does, or by capturing.
        const int ahead = square + (side == White ? 8 : -8);
        if (pos.pieceType[ahead] == NoPiece && pos.attacks[side][ahead].weights >= pos.attacks[them][ahead].weights)
            return 0;
        const int first = kPawnCaptureDirection[side];
        for (int d = first; d < first + 2; ++d) {
            const int target = geometry.nextSquare[d][square];
            if (target != NoSquare && pos.pieceColour[target] == them) return 0;
        }
        return threat;
    }

    const int value = kExchangeValue[type];
    const int ownWeight = kAttackWeight[type];
    for (const Target* t = geometry.targets[type][square]; t->square != NoSquare; ++t) {
        const int target = t->square;
        if (pos.pieceColour[target] == side) {
            t += t->remaining;  // blocked by an own piece: rest of the ray is out of reach
            continue;
        }
        const AttackRecord& enemy = pos.attacks[them][target];
        const int victim = pos.pieceType[target];
        // Safe: an unattacked empty square, an undefended enemy piece, or an enemy
        // piece at least as valuable (knights and bishops count alike).
        if (enemy.weights == 0) return 0;
        if (victim != NoPiece && kExchangeValue[victim] >= value) return 0;
        // The square is covered: what the piece would still lose there. Every x-ray
        // attacker counts as a rook here.
        const int attackCode = codeOf(enemy.weights + 8 * enemy.xrayWeight);
        const int defenceCode = codeOf(attackSum(pos.attacks[side][target]) - ownWeight);
        const int loss = value - exchangeThreshold(attackCode, defenceCode) - kExchangeValue[victim];
        if (loss < threat) {
            threat = loss;
            if (threat <= 0) return 0;
        }
        if (victim != NoPiece) t += t->remaining;
    }
    return threat;
}

bool hasThreat(const Position& pos, int side, int margin) {
    // The two largest hanging values; a tie with the largest counts as the second.
    int largest = 0, second = 0, square = NoSquare;
    for (u32 mask = pos.threatened[side] & pos.liveSlots[side]; mask;) {
        const int slot = highestSlot(mask);
        mask ^= 1u << slot;
        const int s = pos.pieceList[side][slot];
        const int h = pos.hanging[s];
        if (h > largest) {
            second = largest;
            largest = h;
            square = s;
        } else if (h > second) {
            second = h;
        }
    }
    if (margin >= largest || square == NoSquare) return false;
    margin = std::max(margin, 0);

    if (second > margin) return true;
    if (escapeLoss(pos, square, side, largest) > margin) return true;

    // Even a piece that can run may be holding a line: moving it could expose
    // what stands behind it.
    const int them = side ^ 1;
    if (pos.pieceType[square] != Pawn && (pos.attacks[them][square].attackers & pos.sliders[them])) {
        int score = 0;
        if (pinThreat(pos, side, square, score) > margin) return true;
    }
    return false;
}

int promotionThreat(const Position& pos, int side, int margin, int depth) {
    const int them = side ^ 1;
    const int step = them == White ? 8 : -8;
    const int push = them == White ? kNorth : kSouth;
    const int seventh = them == White ? 6 : 1;
    const int sixth = them == White ? 5 : 2;

    u32 candidates = pos.pawnsOnRank[them][seventh];
    const int last = pos.lastTo;
    if (pos.gameStage == 1 && depth > 0 && pos.pieceType[last] == Pawn && pos.pieceColour[last] == them &&
        rankOf(last) == sixth)
        candidates |= pos.pawnsOnRank[them][sixth];
    candidates &= pos.liveSlots[them];

    while (candidates) {
        const int slot = highestSlot(candidates);
        candidates ^= 1u << slot;
        const int pawn = pos.pieceList[them][slot];
        const int next = pawn + step;
        // Full weight for a push onto the last rank, half for a push onto the seventh.
        const int shift = (rankOf(next) == 0 || rankOf(next) == 7) ? 0 : 1;
        int threat;
        if (pos.pieceType[next] == NoPiece) {
            // Rooks and queens behind the pawn on its file join the fight for the
            // square once it has advanced.
            const int pusher = attackSum(pos.attacks[them][next]) + weightsFromBehind(pos, them, pawn, push);
            const int stopper = attackSum(pos.attacks[side][next]) + weightsFromBehind(pos, side, pawn, push);
            const int full = 1120 >> shift;
            const int threshold = exchangeThreshold(codeOf(stopper), codeOf(pusher));
            threat = threshold < full ? threshold - 128 : full;
        } else {
            threat = (pos.hanging[next] - 128) >> shift;
        }
        if (threat > margin) return threat;
    }
    return 0;
}

int pinThreat(const Position& pos, int side, int square, int& score) {
    const int them = side ^ 1;
    const int frontValue = kExchangeValue[pos.pieceType[square]];
    const u32 frontBit = pos.slotBit[square];
    const AttackRecord* own = pos.attacks[side];
    const AttackRecord* enemy = pos.attacks[them];
    int largest = 0;

    for (u32 mask = enemy[square].attackers & pos.sliders[them]; mask;) {
        const int slot = highestSlot(mask);
        mask ^= 1u << slot;
        const int slider = pos.pieceList[them][slot];
        const int direction = geometry.directionBetween[square][slider];
        const int rear = firstPieceBeyond(pos, square, direction);
        if (rear == NoSquare || pos.pieceColour[rear] != side) continue;

        // What the slider would win behind once the front piece steps aside.
        const int rearType = pos.pieceType[rear];
        const int sliderWeight = kAttackWeight[pos.pieceType[slider]];
        const int gain = kExchangeValue[rearType] -
                         exchangeThreshold(codeOf(attackSum(enemy[rear]) + sliderWeight), codeOf(attackSum(own[rear])));
        if (gain > 0) largest = std::max(largest, std::min(gain, 1248));
        score -= 3 + ((frontValue + gain) >> 7);

        // A safe pinning piece that the front piece cannot hit makes the pin last.
        if (pos.hanging[slider] == 0 && !(own[slider].attackers & frontBit)) {
            score -= 3;
            // The front piece guards the rear piece: taking it on its square, with the
            // rear piece no longer counted as its defender, may pay as well.
            if (rearType != Pawn && (own[rear].attackers & frontBit)) {
                int defence = attackSum(own[square]);
                if (own[square].attackers & pos.slotBit[rear]) defence -= kAttackWeight[rearType];
                const int amount = frontValue - exchangeThreshold(codeOf(attackSum(enemy[square])), codeOf(defence));
                if (amount > 0) score -= (amount + largest) >> 6;
            }
        }
    }
    return largest;
}

bool castlingPathFree(const Position& pos, int side, int kingSquare, int cross1, int cross2, int rookSquare) {
    if (pos.pieceType[rookSquare] != Rook || pos.pieceColour[rookSquare] != side || pos.movedCount[rookSquare] != 0)
        return false;
    if (!lineOfSight(pos, kingSquare, rookSquare)) return false;
    const AttackRecord* enemy = pos.attacks[side ^ 1];
    return (enemy[kingSquare].weights | enemy[cross1].weights | enemy[cross2].weights) == 0;
}

}  // namespace zelmar
