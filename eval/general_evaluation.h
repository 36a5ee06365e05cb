#pragma once
#include "board/position.h"

namespace zelmar {

// Material class of the general case; smaller values are endgame classes that the
// node evaluation hands over for a positional score.
constexpr int kGeneralClass = 15;

// The positional part of the score (material, tempo and hanging pieces are the node
// evaluation's), from the point of view of the side to move `side`. `stronger` is
// the side with the larger value sum (White when equal); `materialClass` is the
// node evaluation's class. Widens the side's evalUpper/evalLower.
int generalEvaluation(Position& pos, int side, int stronger, int materialClass);

// The parts of the positional score, each from White's point of view: the four
// terms, the charge for second threats and the material correction.
struct EvaluationTerms {
    int kingSafety = 0;
    int threats = 0;
    int pawns = 0;
    int pieces = 0;
    int secondThreats = 0;
    int correction = 0;
};

// generalEvaluation that also hands back its parts, for the evaluation printer.
int generalEvaluationTerms(Position& pos, int side, int stronger, int materialClass, EvaluationTerms& terms);

// At the start of every search the lazy-evaluation margins go back to +-100.
void resetEvaluationMargins(Position& pos);

// The positional score after the four terms, corrected for the material on the
// board (White's view): rook-and-two-pawns endings, mop-up against a lone king
// without pawns, and opposite-coloured bishops.
int materialCorrection(const Position& pos, int score, int stronger, int materialClass);

}  // namespace zelmar
