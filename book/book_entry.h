#pragma once
#include "board/types.h"
#include "system/little_endian.h"

namespace zelmar {

// One candidate move of a book position, 8 bytes in the file, little-endian:
// the position's book key, the move word (destination, origin, static weight),
// the learning byte and a check byte from the high key half that tells apart
// positions whose book keys collide.
struct BookEntry {
    u32 key;
    u16 moveWord;
    u8 learning;
    u8 check;
};

constexpr int kBookEntryBytes = 8;
constexpr int kBookHeaderBytes = 4;

// Move word: bits 0-5 destination, bits 6-11 origin, bits 12-14 static weight.
constexpr u16 kBookSquaresMask = 0x0FFF;
constexpr int bookStaticWeight(u16 moveWord) { return (moveWord >> 12) & 7; }
constexpr u16 bookMoveWord(int from, int to, int staticWeight) {
    return static_cast<u16>((staticWeight << 12) | (from << 6) | to);
}

// Learning byte: bits 0-4 learned weight, bits 5-6 loss mark, bit 7 win mark.
constexpr int bookLearnedWeight(u8 learning) { return learning & 31; }
constexpr int bookLossMark(u8 learning) { return (learning >> 5) & 3; }
constexpr bool bookWinMark(u8 learning) { return (learning & 0x80) != 0; }

// The book key keeps 31 bits of the low key half and marks White to move in bit 0.
constexpr u32 bookKey(u32 keyLow, int sideToMove) { return (keyLow & 0xFFFFFFFEu) | (1u ^ static_cast<u32>(sideToMove)); }
constexpr u8 bookCheckByte(u32 keyHigh) { return static_cast<u8>(keyHigh >> 8); }

// Little-endian packing, the same on every host.
inline void encodeBookEntry(const BookEntry& entry, u8* bytes) {
    putLittle(bytes, entry.key, 4);
    putLittle(bytes + 4, entry.moveWord, 2);
    bytes[6] = entry.learning;
    bytes[7] = entry.check;
}

inline BookEntry decodeBookEntry(const u8* bytes) {
    return {getLittle(bytes, 4), static_cast<u16>(getLittle(bytes + 4, 2)), bytes[6], bytes[7]};
}

}  // namespace zelmar
