#pragma once

namespace zelmar {

// Playing Style option values.
constexpr int kStyleActive = 0;
constexpr int kStyleAggressive = 1;
constexpr int kStyleSolid = 2;

// How the evaluation leans, set at the start of every search from the Playing
// Style and the side the engine plays. A threat shift divides a colour's threat
// penalties (7 halves them against 6); the pawn style byte tunes the pawn term;
// one colour may miss the usual lift of its king-safety score.
struct EvalStyle {
    int engineSide;          // the side to move at the root
    int threatShift[2];
    int pawnStyle[2];
    int kingSafetyUnraised;  // colour whose king safety is not raised by 5/4, or -1
};

extern EvalStyle evalStyle;

void setEvalStyle(int playingStyle, int engineSide);

}  // namespace zelmar
