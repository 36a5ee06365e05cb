#pragma once
#include <array>

#include "board/types.h"

namespace zelmar {

// Pawn tables shared by the pawn term and the pawn-ending evaluation.

// How much a hole hurts, by the square as White sees it (a1 first): the square in
// front of a weak pawn, or the stop square of a backward one.
inline constexpr u8 kWeakness[64] = {
    0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0,  //
    3, 4, 6, 9, 9, 6, 4, 3,  //
    2, 3, 5, 7, 7, 5, 3, 2,  //
    1, 2, 3, 4, 4, 3, 2, 1,  //
    0, 0, 1, 2, 2, 1, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0,
};

// A pawn file's rank bits counted from the other side: Black's pawns seen from Black.
constexpr std::array<u8, 256> reversedRanks() {
    std::array<u8, 256> table{};
    for (int bits = 0; bits < 256; ++bits)
        for (int rank = 0; rank < 8; ++rank)
            if (bits & (1 << rank)) table[bits] = static_cast<u8>(table[bits] | (0x80 >> rank));
    return table;
}
inline constexpr std::array<u8, 256> kReversedRanks = reversedRanks();

// What one neighbouring file does for a pawn on relative ranks 2..5, packed four
// bits per rank R: support(R) (bits 4(R-2)) is 1 when an own pawn on that file can
// walk up to rank R - 1 unhindered and so defend rank R of the pawn's file;
// control(R) (bits 16 + 4(R-2)) is 1 when an enemy pawn on that file further up
// can walk down to rank R + 1 and so attack rank R. The sums of two such words
// (both neighbours) stay within four bits per field. Indexed by the file's own
// pawns on ranks 1-5 and enemy pawns on ranks 2-6, all that can matter.
constexpr int counterIndex(u8 own, u8 enemy) { return ((own >> 1) & 31) | (((enemy >> 2) & 31) << 5); }

constexpr std::array<u32, 1024> neighbourCounters() {
    std::array<u32, 1024> table{};
    for (int index = 0; index < 1024; ++index) {
        const int own = (index & 31) << 1, enemy = ((index >> 5) & 31) << 2;
        u32 packed = 0;
        for (int target = 2; target <= 5; ++target) {
            for (int rank = target - 1; rank >= 0 && !(enemy & (1 << rank)); --rank)
                if (own & (1 << rank)) {
                    packed |= 1u << (4 * (target - 2));
                    break;
                }
            for (int rank = target + 1; rank < 8 && !(own & (1 << rank)); ++rank)
                if (enemy & (1 << rank)) {
                    packed |= 1u << (16 + 4 * (target - 2));
                    break;
                }
        }
        table[index] = packed;
    }
    return table;
}
inline constexpr std::array<u32, 1024> kNeighbourCounters = neighbourCounters();

constexpr int supportCount(u32 counters, int rank) {
    return rank >= 2 && rank <= 5 ? static_cast<int>((counters >> (4 * (rank - 2))) & 15) : 0;
}
constexpr int controlCount(u32 counters, int rank) {
    return rank >= 2 && rank <= 5 ? static_cast<int>((counters >> (16 + 4 * (rank - 2))) & 15) : 0;
}

}  // namespace zelmar
