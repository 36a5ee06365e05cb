#include "board/exchange.h"

#include <algorithm>
#include <iterator>

#include "board/tables.h"

namespace zelmar {

ExchangeTables exchangeTables;

namespace {

// Base code for the pawn, knight and bishop counts of an attack sum.
int codeBase(int pawns, int knights, int bishops) {
    int minors = knights + bishops;
    if (pawns == 0) return 16 * minors;
    if (pawns == 1) {
        if (minors <= 3) return 64 + 16 * minors;
        if (knights == 1 && bishops == 3) return 104;
        if (knights == 2 && bishops == 2) return 112;
        if (knights == 3 && bishops == 3) return 124;
        return 120;  // (3,1), (2,3), (3,2)
    }
    // Two pawns: they count as one pawn and two minor pieces, then the pieces are squeezed in.
    if (minors == 0) return 96;
    if (minors == 6) return 126;
    if (minors == 1 || (minors == 2 && knights != 1)) return 112;
    if (minors == 5 || (minors == 4 && knights != 2)) return 124;
    return 120;  // (1,1), (0,3), (1,2), (2,1), (3,0), (2,2)
}

constexpr int kClassValue[4] = {1248, 640, 416, 128};  // heavy, rook, minor, pawn
constexpr int kClassStep[4] = {1, 4, 16, 64};

// Cheapest attacker class in a code: pawn, then minor, rook, heavy.
int cheapestClass(int code) {
    if (code & 64) return 3;
    if (code & 48) return 2;
    if (code & 12) return 1;
    return 0;
}

int computeThreshold(int attacker, int defender, int memo[128][128]) {
    int& slot = memo[attacker][defender];
    if (slot >= 0) return slot;
    int result;
    if (attacker == 0)
        result = 1248;
    else if (defender == 0)
        result = 0;
    else {
        int cls = cheapestClass(attacker);
        int reply = computeThreshold(defender, attacker - kClassStep[cls], memo);
        result = std::max(0, kClassValue[cls] - reply);
    }
    return slot = result;
}

}  // namespace

void initExchangeTables() {
    for (int sum = 0; sum < 4096; ++sum) {
        int pawns = std::min((sum >> 10) & 3, 2), knights = (sum >> 8) & 3, bishops = (sum >> 6) & 3;
        int rooks = (sum >> 4) & 3, heavy = (sum & 1) + ((sum >> 1) & 7);
        int code = codeBase(pawns, knights, bishops) + 4 * std::min(rooks, 3) + std::min(heavy, 3);
        exchangeTables.attackerCode[sum] = static_cast<u8>(std::min(127, code));
    }
    static int memo[128][128];
    for (auto& row : memo) std::fill(std::begin(row), std::end(row), -1);
    for (int a = 0; a < 128; ++a)
        for (int d = 0; d < 128; ++d)
            exchangeTables.threshold[(a << 7) | d] = static_cast<u8>(computeThreshold(a, d, memo) / 8);
}

int hangingValue(const Position& pos, int colour, int square) {
    const AttackRecord& enemy = pos.attacks[colour ^ 1][square];
    if (enemy.weights == 0) return 0;
    int threshold = exchangeThreshold(codeOf(attackSum(enemy)), codeOf(attackSum(pos.attacks[colour][square])));
    return std::max(0, kExchangeValue[pos.pieceType[square]] - threshold);
}

void recomputeHanging(Position& pos, UndoEntry& log) {
    for (int c = 0; c < 2; ++c) {
        for (u32 mask = pos.liveSlots[c] & pos.dirty[c] & ~1u; mask;) {
            int slot = highestSlot(mask);
            mask ^= 1u << slot;
            int square = pos.pieceList[c][slot];
            pos.hangSum[c] -= pos.hanging[square];
            pos.threatened[c] &= ~(1u << slot);
            int h = hangingValue(pos, c, square);
            writeHanging(pos, log, square, h);
            pos.hangSum[c] += h;
            if (h > 0) pos.threatened[c] |= 1u << slot;
        }
    }
}

void rebuildHanging(Position& pos) {
    for (int sq = 0; sq < 64; ++sq) pos.hanging[sq] = 0;
    for (int c = 0; c < 2; ++c) {
        pos.hangSum[c] = 0;
        pos.threatened[c] = 0;
        pos.dirty[c] = pos.liveSlots[c];
    }
    UndoEntry scratch{};  // nothing to take back
    recomputeHanging(pos, scratch);
    pos.dirty[0] = pos.dirty[1] = 0;
}

}  // namespace zelmar
