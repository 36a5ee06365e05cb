#pragma once
#include <string>
#include <type_traits>

#include "board/position.h"

namespace zelmar {

// The board part of a Position: every field that unmake restores exactly after
// make (and unmakeNull after makeNull). Search and evaluation work fields, dirty
// masks, the saved hanging sum, undo entries and move lists are not part of it;
// the moved counters and slot bits of empty squares are stale by design and are
// taken as 0.
#define ZELMAR_BOARD_FIELDS(FIELD)                                                                         \
    FIELD(sideToMove) FIELD(undoTop) FIELD(ply) FIELD(lastIrreversible) FIELD(tacticalSwing) FIELD(keyLow)  \
    FIELD(keyHigh) FIELD(ownAttacks) FIELD(oppAttacks) FIELD(hangSum) FIELD(pieceType) FIELD(pieceColour)   \
    FIELD(movedCount) FIELD(pieceList) FIELD(liveSlots) FIELD(diagonalSliders) FIELD(straightSliders)       \
    FIELD(sliders) FIELD(pawnsOnRank) FIELD(pawns) FIELD(knights) FIELD(bishops) FIELD(rooks) FIELD(queens) \
    FIELD(threatened) FIELD(pawnFileBits) FIELD(lastTo) FIELD(enPassant) FIELD(material) FIELD(valueSum)    \
    FIELD(slotBit) FIELD(hanging) FIELD(attacks)

struct BoardSnapshot {
#define ZELMAR_SNAPSHOT_FIELD(name) std::remove_cv_t<decltype(Position::name)> name;
    ZELMAR_BOARD_FIELDS(ZELMAR_SNAPSHOT_FIELD)
#undef ZELMAR_SNAPSHOT_FIELD
};

void takeBoardSnapshot(BoardSnapshot& snapshot, const Position& pos);

// Empty when the two agree byte for byte, else one line per differing field with
// its first differing element and both values; arrays of several dimensions are
// indexed flat (attacks[77] is colour 1, square 13).
std::string boardDifferences(const BoardSnapshot& before, const BoardSnapshot& after);

}  // namespace zelmar
