#pragma once
#include "board/position.h"

namespace zelmar {

// Runs a per-colour term for White and Black and returns White's sum minus
// Black's. While a colour is weighed, the attack views are turned to the
// opponent's records as "own": the attacking side looks at the pieces.
template <typename Term>
inline int whiteMinusBlack(Position& pos, Term term) {
    int score = 0;
    for (int colour = White; colour <= Black; ++colour) {
        pos.ownAttacks = pos.attacks[colour ^ 1];
        pos.oppAttacks = pos.attacks[colour];
        const int sum = term(colour);
        score += colour == White ? sum : -sum;
    }
    return score;
}

}  // namespace zelmar
