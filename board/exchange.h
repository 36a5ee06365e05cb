#pragma once
#include "board/debug_check.h"
#include "board/position.h"

namespace zelmar {

// Static exchange without playing captures out: each side's attackers of a square
// are compressed into a 7-bit code (pawn bit 6, minors 4-5, rooks 2-3, heavy 0-1,
// where queens, the king and every x-ray attacker count as heavy), and a 128 x 128
// table gives the exchange threshold for any pair of codes.
struct ExchangeTables {
    u8 attackerCode[4096];       // indexed by weights + xrayWeight
    u8 threshold[128 * 128];     // [(attacker code << 7) | defender code], in units of 8
};
extern ExchangeTables exchangeTables;

void initExchangeTables();

inline int attackSum(const AttackRecord& r) { return r.weights + r.xrayWeight; }
// Sums stay below 3072 in ordinary play; many promoted queens or a crowd of x-rays
// can carry them further, and the table covers those too.
inline int codeOf(int sum) { return exchangeTables.attackerCode[sum & 4095]; }

// What the first capturer must be ready to give up, in exchange-value units: a piece
// of value V on the square stands to lose max(0, V - threshold).
inline int exchangeThreshold(int attackerCode, int defenderCode) {
    return 8 * exchangeTables.threshold[(attackerCode << 7) | defenderCode];
}

// Hanging value of the piece of `colour` on `square`, from the attack records.
int hangingValue(const Position& pos, int colour, int square);

// Note the hanging value `old` that `square` had as entry `index` of `log`, so that
// unmake can put it back.
inline void logHanging(UndoEntry& log, int index, int square, int old) {
    ZELMAR_ASSERT(index < kHangLogSize && old % 8 == 0);
    log.hangLogSquare[index] = static_cast<u8>(square);
    log.hangLogValue[index] = static_cast<u8>(old >> 3);
}

// Overwrite the hanging value on `square`, logging the old one in `log`.
inline void writeHanging(Position& pos, UndoEntry& log, int square, int value) {
    logHanging(log, log.hangLogLength, square, pos.hanging[square]);
    ++log.hangLogLength;
    pos.hanging[square] = value;
}

// Recompute the hanging values of the dirty pieces of both colours (kings excluded),
// logging the values overwritten in `log`.
void recomputeHanging(Position& pos, UndoEntry& log);

// Every hanging value, sum and threatened mask afresh from the attack records: for a
// set-up position, and when unmake meets an undo entry rebuilt from the game
// record, which keeps no log of hanging values.
void rebuildHanging(Position& pos);

}  // namespace zelmar
