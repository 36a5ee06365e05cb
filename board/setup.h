#pragma once
#include "board/position.h"

namespace zelmar {

// A piece placement: type (0 empty) and colour (2 empty) of every square.
struct Placement {
    u8 type[64];
    u8 colour[64];
};

// Castling and en passant word of the set-up.
constexpr u32 kSetupEnPassantMask = 0xFF;
constexpr u32 kSetupWhiteShort = 0x200;
constexpr u32 kSetupWhiteLong = 0x400;
constexpr u32 kSetupHasEnPassant = 0x800;
constexpr u32 kSetupBlackShort = 0x1000;
constexpr u32 kSetupBlackLong = 0x2000;
constexpr u32 kSetupRooksByFile = 0x4000;
constexpr u32 kSetupBlackShortFile = 0x80000;     // file in bits 16-18
constexpr u32 kSetupBlackLongFile = 0x800000;     // file in bits 20-22
constexpr u32 kSetupWhiteShortFile = 0x8000000;   // file in bits 24-26
constexpr u32 kSetupWhiteLongFile = 0x80000000;   // file in bits 28-30
constexpr u32 kSetupAllRights = 0x3600;

// The side argument value that asks for the standard start position.
constexpr int kStandardStart = 2;

const Placement& standardPlacement();

// Set up `pos` from a placement, side to move (0, 1, or kStandardStart) and the
// castling/en passant word. On success the castling set-up of the game is taken
// over and the game record restarts at ply 1 with this position's key. Returns 0
// when the side not to move is in check; the record is then half built (the caller
// restores its previous position) and the game state is untouched.
int setupPosition(Position& pos, const Placement& placement, int side, u32 flags);

// Derive the type masks, slider masks, pawn ranks and files, material and value sums
// from the occupied slots.
void deriveSlotMasks(Position& pos);

}  // namespace zelmar
