#pragma once
#include <string_view>

#include "board/game_record.h"
#include "board/position.h"

namespace zelmar {

// Reads one move token in coordinate form ("e2e4", "e7e8q", "e1g1") or in short
// algebraic form ("Nf3", "Nbd7", "exd5", "e8=Q+"), in the position `pos` with its
// side to move. Returns origin (bits 6-11), destination (bits 0-5) and the
// promotion kind (bits 12-14: queen 2, knight 3, rook 6, bishop 7), or 0 for text
// that cannot be read. Legality is not checked: the caller asks the move
// generator for the legal move with that origin and destination.
Move readMoveText(std::string_view token, const Position& pos);

// The writers return text in one static buffer that the next call overwrites.

// Coordinate text for the interface: origin, destination, an upper-case promotion
// letter ("e7e8Q"), then one space. Castling is the king's origin and the move's
// destination ("e1g1", or "e1h1" when the king takes its own rook in Chess960).
// No move (0) is written as eight spaces.
const char* uciMoveText(Move move);

// Short algebraic text for the game file, from the move (bit 15 marks a check),
// the disambiguation hint kept with it in the game record (mover's type in bits
// 0-2, origin file needed bit 3, origin rank needed bit 4; higher bits are
// ignored) and whether it captured: "Nbd2", "R1a3", "exd5", "bxa8Q+", "O-O".
const char* shortMoveText(Move move, u16 textHint, bool captures);

// The same for a played move of the game record; an en passant capture counts as
// a capture although no captured type is recorded for it.
const char* shortMoveText(const GameRecordEntry& entry);

}  // namespace zelmar
