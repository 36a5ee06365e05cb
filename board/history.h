#pragma once
#include "board/relaxed.h"
#include "board/types.h"

namespace zelmar {

// History of quiet moves per side to move, indexed by (piece type - 1) * 64 +
// destination; maintained by the search and shared by all threads without locks.
// Values are treated as unsigned 16-bit counts (the killer markers 60001/60002 sit on top).
extern Relaxed<u16> historyTable[2][384];

inline int historyIndex(int type, int to) { return (type - 1) * 64 + to; }

}  // namespace zelmar
