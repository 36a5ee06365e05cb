#pragma once
#include "board/position.h"

namespace zelmar {

// Count the leaf nodes of the legal move tree to `depth` plies, using the engine's
// own generators (evasions when in check) and make/unmake.
u64 perft(Position& pos, int depth);

}  // namespace zelmar
