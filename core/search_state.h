#pragma once
#include "board/types.h"

namespace zelmar {

// What every search thread reads about the search in progress; written by the
// main thread before the workers start, read-only while they search.
struct SearchState {
    i32 drawScore[2];      // value of a draw for each colour (the draw value option, from the root side's view)
    i32 rootValueSum[2];   // the root position's value sums
    i32 iterationDepth;    // depth of the current iteration
    i32 repetitionStart;   // ply of the root position: earlier positions come from the game history
    bool swindleMode;      // the engine plays on for a win in a drawn-looking ending
};

extern SearchState searchState;

}  // namespace zelmar
