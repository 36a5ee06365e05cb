#include "eval/threats.h"

#include <algorithm>

#include "board/attack_queries.h"
#include "board/exchange.h"
#include "board/tables.h"
#include "eval/colour_sum.h"
#include "eval/style.h"

namespace zelmar {

namespace {

// The weights-field counter of each type: set when a piece of that type attacks.
static constexpr u16 kSameType[7] = {0, 0xC00, 0x300, 0xC0, 0x30, 0x0E, 0x01};

// Rooks, bishops and queens in the weights field.
constexpr u16 kSliderWeights = 0xFE;

// Penalty for a threat of `amount` against a side whose penalties are divided by 2^shift.
inline int threatPenalty(int amount, int shift) { return -6 - (amount >> shift); }

// One defender of a piece whose safety rests on it: `loss` is what the piece would
// hang without it. A defender already guarding other pieces weighs more, and a
// defender that is itself attacked makes the threat real.
inline void chargeDefender(Position& pos, int colour, int slot, int loss, int shift, u8* burden, int& overload,
                           int& penalty) {
    const int square = pos.pieceList[colour][slot];
    overload += (kExchangeValue[pos.pieceType[square]] >> 1) + loss;
    if (burden[slot] != 0) overload += 16 * burden[slot] + loss;
    burden[slot] = static_cast<u8>(burden[slot] + (loss >> 4));
    if (pos.hanging[square] != 0) {
        const int threat = std::min(loss, pos.hanging[square]);
        penalty += threatPenalty(threat, shift);
        noteThreat(pos, colour, threat);
    }
}

// Overloaded defenders of the unhanging, attacked piece of `colour` on `square`:
// every defender whose removal would leave the piece hanging is charged for it.
int overloadedDefenders(Position& pos, int colour, int square, int shift, u8* burden) {
    const AttackRecord& enemy = pos.attacks[colour ^ 1][square];
    const AttackRecord& own = pos.attacks[colour][square];
    const int value = kExchangeValue[pos.pieceType[square]];
    const int defence = attackSum(own);
    const int attackCode = codeOf(attackSum(enemy));
    int overload = 0, penalty = 0;

    bool xraysCount = true;
    for (u32 mask = own.attackers & ~1u; mask;) {
        const int slot = highestSlot(mask);
        mask ^= 1u << slot;
        const int type = pos.pieceType[pos.pieceList[colour][slot]];
        const int loss = value - exchangeThreshold(attackCode, codeOf(defence - kAttackWeight[type]));
        if (loss > 0) {
            chargeDefender(pos, colour, slot, loss, shift, burden, overload, penalty);
        } else if (kSameType[type] >= defence) {
            // A spare defender with no cheaper one beside it: the dearer defenders
            // still to come (x-rays included) are spare as well.
            xraysCount = false;
            break;
        }
    }

    // Pieces defending through another piece on their line count as one heavy
    // defender each, so they all stand for the same loss.
    const u32 xrays = own.xrayAttackers & ~1u;
    if (xraysCount && xrays) {
        const int loss = value - exchangeThreshold(attackCode, codeOf(defence - 2));
        if (loss > 0) {
            for (u32 mask = xrays; mask;) {
                const int slot = highestSlot(mask);
                mask ^= 1u << slot;
                chargeDefender(pos, colour, slot, loss, shift, burden, overload, penalty);
            }
        }
    }
    return penalty - (overload >> (shift + 1));
}

// Threat penalties of the pieces of `colour`, pawns first and the queen last. Never
// inlined: both colours share this one copy, which the instruction cache prefers.
[[gnu::noinline]] int threatsAgainst(Position& pos, int colour) {
    const int them = colour ^ 1;
    const int shift = evalStyle.threatShift[colour];
    const AttackRecord* enemy = pos.attacks[them];
    u8 burden[16] = {};
    int sum = 0;

    // Most pieces are neither attacked nor hanging: no pin, no overload, no threat.
    // A first short pass picks out the others, so that the long pass below meets
    // only them (in the same order).
    u32 busy = 0;
    for (u32 mask = pos.liveSlots[colour] & ~1u; mask; mask &= mask - 1) {
        const int slot = lowestSlot(mask);
        const int square = pos.pieceList[colour][slot];
        // Without a branch: which pieces are attacked is hard to predict.
        busy |= static_cast<u32>((enemy[square].weights | pos.hanging[square]) != 0) << slot;
    }

    for (u32 mask = busy; mask;) {
        const int slot = highestSlot(mask);
        mask ^= 1u << slot;
        const int square = pos.pieceList[colour][slot];
        const int hanging = pos.hanging[square];
        const u16 enemyWeights = enemy[square].weights;
        const int type = pos.pieceType[square];
        int penalty = 0, pin = 0;

        // A piece that a rook, bishop or queen attacks may shield something behind it.
        if (type != Pawn && (enemyWeights & kSliderWeights)) pin = pinThreat(pos, colour, square, penalty);

        // An attacked piece that holds only thanks to its defenders ties them down,
        // unless the attacker is of its own kind (a trade) and nothing stands behind it.
        if (hanging == 0 && enemyWeights != 0 && (!(enemyWeights & kSameType[type]) || pin != 0))
            penalty += overloadedDefenders(pos, colour, square, shift, burden);

        if (hanging != 0) {
            penalty += threatPenalty(hanging, shift);
            noteThreat(pos, colour, hanging);
            if (pin >= hanging) {
                // Whatever it does, the piece or the one behind it is lost.
                penalty += threatPenalty(hanging, shift);
                noteThreat(pos, colour, hanging);
            } else {
                // What remains lost after its best flight, or behind it when it moves.
                const int loss = std::max(escapeLoss(pos, square, colour, hanging), pin);
                if (loss != 0) {
                    penalty += threatPenalty(loss, shift);
                    noteThreat(pos, colour, loss);
                }
            }
        }
        sum += penalty;
    }
    return sum;
}

}  // namespace

int threats(Position& pos) {
    return whiteMinusBlack(pos, [&](int colour) { return threatsAgainst(pos, colour); });
}

}  // namespace zelmar
