#pragma once
#include "board/types.h"

namespace zelmar {

// The score scale of the whole engine: one pawn is 128 units, mate scores count
// plies from the root (the root has ply 1, the positions after its moves ply 2).
constexpr i32 kInfinity = 8192;
constexpr i32 kMateBound = 7800;        // beyond it a score is a forced mate
constexpr i32 kNoStandPatBase = -7700;  // quiescence: skipped moves give no bound

// The side to move at `ply` is checkmated.
constexpr i32 matedAt(int ply) { return ply - 8193; }
// The side to move at `ply` mates with its next move.
constexpr i32 matesInOneAt(int ply) { return 8192 - ply; }

constexpr bool isMateScore(int score) { return score > kMateBound || score < -kMateBound; }

}  // namespace zelmar
