#pragma once
#include "board/types.h"
#include "core/engine_state.h"

namespace zelmar {

// The whole search of the root position in `mode` (timed, ponder or benchmark):
// preparation, iterative deepening, the "bestmove" line, and the best move played
// into the game record and taken back. Returns why the search stopped.
StopReason think(SearchMode mode);

}  // namespace zelmar
