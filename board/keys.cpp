#include "board/keys.h"

namespace zelmar {

KeyHalves pieceSquareKeys[768];
u32 squareKeys[64];

namespace {

// A fixed, well-mixed sequence: the book and learning files store key parts, so
// every build must produce exactly these values.
u64 splitMix(u64& state) {
    u64 z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

void initKeys() {
    u64 state = 0x5A454C4D41520C07ull;
    for (KeyHalves& key : pieceSquareKeys) {
        u64 v = splitMix(state);
        key = KeyHalves{static_cast<u32>(v), static_cast<u32>(v >> 32)};
    }
    for (u32& key : squareKeys) key = static_cast<u32>(splitMix(state) >> 16);
    // Two rows are fixed by the file formats: White pawn on e2 and White knight on e4.
    pieceSquareKeys[(0 * 2 + 0) * 64 + 12] = KeyHalves{0x3183BAC4u, 0xB7A87CEEu};
    pieceSquareKeys[(1 * 2 + 0) * 64 + 28] = KeyHalves{0x143D2787u, 0x56B624ADu};
}

}  // namespace zelmar
