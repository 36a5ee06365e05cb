#pragma once
#include "board/position.h"

namespace zelmar {

// Records a threat of `value` against the pieces of `colour` among the two largest
// threats against that colour found by the current evaluation.
inline void noteThreat(Position& pos, int colour, int value) {
    if (value > pos.largestThreat[colour]) {
        pos.secondThreat[colour] = pos.largestThreat[colour];
        pos.largestThreat[colour] = value;
    } else if (value > pos.secondThreat[colour]) {
        pos.secondThreat[colour] = value;
    }
}

// What the opponent's attacks do to each side's pieces, White's view (penalties of
// White minus those of Black): hanging pieces, pieces with no safe flight, pins and
// skewers, and defenders that guard more than they can hold. Records the two largest
// threats against each colour (largestThreat, secondThreat), which the caller has
// cleared. Switches ownAttacks/oppAttacks while it works; the caller resets them.
int threats(Position& pos);

}  // namespace zelmar
