#pragma once
#include "board/position.h"

namespace zelmar {

// Depth value that asks for root mode (the root move scoring).
constexpr int kRootMode = 128;

// Node flags written into the current undo entry.
constexpr u32 kNodeFullEvaluation = 0x80;
constexpr u32 kNodeDrawishMaterial = 0x40000;
constexpr u32 kNodeResolved = 0x100000;
constexpr u32 kNodePrincipal = 0x10000;

// Result kinds (bits 8-11 of the flags): a non-zero kind ends the node.
constexpr u32 kResultMask = 0xF00;
constexpr u32 kResultLoss = 0x600;
constexpr u32 kResultWin = 0x700;
constexpr u32 kResultDrawBit = 0x800;
constexpr u32 kResultStalemate = 0xC00;
constexpr u32 kResultDrawnEnding = 0xD00;
constexpr u32 kResultTablebaseDraw = 0xE00;

// The static score of the position for the side to move `side`: material, tempo,
// hanging pieces, endgame knowledge and (unless the window makes it pointless) the
// positional evaluation. Writes staticEval, evalMargin and the node flags into the
// current undo entry.
int nodeEvaluation(Position& pos, int side, int ply, int depth, int alpha, int beta);

}  // namespace zelmar
