#pragma once
#include "board/position.h"

namespace zelmar {

// Record 0 is the root position; records 1..71 serve the worker threads and split points.
constexpr int kPositionRecords = 72;
extern Position positions[kPositionRecords];

inline Position& rootPosition() { return positions[0]; }

}  // namespace zelmar
