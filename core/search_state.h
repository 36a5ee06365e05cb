#pragma once
#include "board/types.h"

namespace zelmar {

// What every search thread reads about the search in progress; written by the
// main thread before the workers start, read-only while they search. It fills a
// cache line of its own, so no variable written during the search shares it.
struct alignas(64) SearchState {
    i32 drawScore[2];      // value of a draw for each colour (the draw value option, from the root side's view)
    i32 rootValueSum[2];   // the root position's value sums
    i32 iterationDepth;    // depth of the current iteration
    bool swindleMode;      // the engine plays on for a win in a drawn-looking ending
    // Late quiet moves are reduced only below it and futility-pruned only when
    // not above it (a success ratio, set from the time target).
    i32 pruneThreshold;
    // Largest number of pieces, kings included, of the endgame tables this search
    // probes: taken when it starts, 0 once the root has found the tables not to
    // be trusted.
    i32 tablebasePieces;
};

extern SearchState searchState;

}  // namespace zelmar
