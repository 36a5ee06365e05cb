#pragma once
#include "board/position.h"
#include "board/relaxed.h"

namespace zelmar {

// Node flags passed down the tree. standPatBit: that colour stood pat above alpha
// on this path in the quiescence search.
constexpr u32 standPatBit(int colour) { return static_cast<u32>(colour + 1); }
constexpr u32 kFullWidthCount = 0xC;        // two-bit count of full-width quiescence expansions
constexpr u32 kFullWidthStep = 0x4;
constexpr u32 kVerification = 0x400;        // null-move verification: no null move inside
constexpr u32 kFullWidthRequest = 0x2000;   // the quiescence search asks for a full-width node

// Fail-soft principal variation search below the root; the node's move has been
// made. Returns 0 (meaningless) when the thread was told to stop.
int search(Position& pos, int ply, int depth, int depthFraction, int alpha, int beta, u32 nodeFlags, int nullWindow);
// Captures, promotions and, near the horizon, checks until the position is quiet.
int quiescence(Position& pos, int ply, int qdepth, int alpha, int beta, u32 nodeFlags);
// Move classification after `mover` played to `to`: tactical swing, hanging
// balance change, the child's moveBalance and its tactical and passed-pawn flags.
void classify(Position& pos, int mover, int to, int alpha, int nullWindow);
// A later move of a split node, made by a helping thread (or the owner) on its
// own position: repetition, classification, reduced and null-window searches.
// `alpha` is the split point's, read afresh for every child search and for the
// tests on the children's values, as the other threads raise it meanwhile.
int searchSplitMove(Position& pos, int ply, int depth, int depthFraction, const Relaxed<int>& alpha, int beta,
                    u32 childFlags, int nullWindow, int movesSearched, bool inCheck, const ScoredMove& entry,
                    int movedType);
// The main thread's countdown to the periodic check, with the reports it allows.
void pollIfDue();

}  // namespace zelmar
