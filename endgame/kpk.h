#pragma once
#include "board/position.h"
#include "endgame/endgame_verdict.h"

namespace zelmar {

// What the king-and-pawn rules say about one placement with the pawn's side to move.
struct KpkRuling {
    u32 resultKind;  // kResultWin (the pawn's side wins) or kResultTablebaseDraw
    int score;       // from the pawn's side's point of view: the win score, or its draw score
    int rule;        // place in the rule list of the rule that decided (1..30)
};

// King and pawn against king with the pawn's side (`stronger`) to move: decides win
// or draw from the squares of the stronger king, the lone king and the pawn by a
// fixed list of geometric rules, without search.
KpkRuling kpkRules(int stronger, int strongKing, int weakKing, int pawn);

// King and exactly one pawn against a bare king. Returns the whole value from the
// side to move's point of view and sets verdict.resultKind: kResultWin when the side
// to move wins, kResultLoss when it loses, kResultTablebaseDraw for a draw. With the
// lone king to move, every king move is judged by the rules and the best one taken.
int kpkEvaluation(const Position& pos, int side, EndgameVerdict& verdict);

}  // namespace zelmar
