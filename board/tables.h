#pragma once
#include <bit>

#include "board/types.h"

namespace zelmar {

// Read-only board geometry, built once before the first position is set up.
struct Target {
    u8 square;      // 255 ends the list
    u8 remaining;   // squares left in this ray after this one (sliders; 0 otherwise)
};

struct Geometry {
    u8 nextSquare[16][64];          // one step in a direction, 255 off the board
    u8 directionBetween[64][64];    // direction of the step from b towards a: [a][b]
    Target targets[7][64][28];      // knight..king target lists, rays near to far
    u8 squareIsDark[64];
    u8 lowestBit[256];
    u8 highestBit[256];
    u8 bitCount[256];
};

extern Geometry geometry;

// Builds all geometry tables and the key tables; safe to call more than once.
void initTables();

// Direction steps: east, north, west, south, NW, NE, SW, SE, then the eight knight jumps.
inline constexpr int kDirectionStep[16] = {1, 8, -1, -8, 7, 9, -9, -7, -17, -10, 6, 15, 17, 10, -6, -15};

// The reverse of a rank, file or diagonal direction (east/west, north/south, NW/SE, NE/SW).
constexpr int oppositeDirection(int d) { return d < 4 ? d ^ 2 : 11 - d; }

// Slider types that travel each direction class, as (1 << type) bits.
constexpr u8 lineMovers(int direction) {
    return direction < 4 ? 0x30 : (direction < 8 ? 0x28 : (direction < 16 ? 0x04 : 0));
}

// First pawn-capture direction per colour; the capture directions are it and the next.
inline constexpr int kPawnCaptureDirection[2] = {4, 6};

// Slot masks are at most 16 bits wide. The highest and lowest slot are one bit-scan
// instruction each, with no branch on which byte holds the bit (that branch follows
// the board and mispredicts often). An empty mask gives the values the byte tables
// give: slot 0 for the highest, slot 8 for the lowest.
inline int highestSlot(u32 mask) { return 31 - std::countl_zero(mask | 1u); }
inline int lowestSlot(u32 mask) { return mask ? std::countr_zero(mask) : 8; }
inline int slotCount(u32 mask) {
    return geometry.bitCount[mask & 0xFF] + geometry.bitCount[(mask >> 8) & 0xFF];
}

}  // namespace zelmar
