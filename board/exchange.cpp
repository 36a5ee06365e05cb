#include "board/exchange.h"

#include <algorithm>
#include <bit>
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

// The sums, masks and log length live in locals: the log sits in the same record
// as the tables, so otherwise every store to one would force reloads of the others.
// A piece whose value comes out unchanged keeps no log entry (its threatened bit
// already says whether the value is positive), which spares unmake the write-back.
void recomputeHanging(Position& pos, UndoEntry& log) {
    int length = log.hangLogLength;
    for (int c = 0; c < 2; ++c) {
        u32 mask = pos.liveSlots[c] & pos.dirty[c] & ~1u;
        if (!mask) continue;
        i32 sum = pos.hangSum[c];
        u32 threatened = pos.threatened[c];
        do {  // lowest slot first, the cheapest scan; the order changes no value
            const int slot = std::countr_zero(mask);
            mask &= mask - 1;
            const int square = pos.pieceList[c][slot];
            const int old = pos.hanging[square];
            const int h = hangingValue(pos, c, square);
            // Written and logged without a branch on whether the value changed (most
            // do not, but which ones is hard to predict): the log entry is kept only
            // when it changed. The log has room: at most 30 pieces and one capture.
            logHanging(log, length, square, old);
            length += h != old;
            pos.hanging[square] = h;
            sum += h - old;
            threatened = (threatened & ~(1u << slot)) | (static_cast<u32>(h > 0) << slot);
        } while (mask);
        pos.hangSum[c] = sum;
        pos.threatened[c] = threatened;
    }
    log.hangLogLength = static_cast<u8>(length);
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
