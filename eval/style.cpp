#include "eval/style.h"

namespace zelmar {

EvalStyle evalStyle{{6, 6}, {5, 5}, -1};

void setEvalStyle(int playingStyle, int engineSide) {
    const int opponent = engineSide ^ 1;
    evalStyle = EvalStyle{{6, 6}, {5, 5}, -1};
    if (playingStyle == kStyleAggressive) {
        // Our own threats worry us less, our pawns press on, our king safety counts less.
        evalStyle.threatShift[engineSide] = 7;
        evalStyle.pawnStyle[engineSide] = 6;
        evalStyle.kingSafetyUnraised = engineSide;
    } else if (playingStyle == kStyleSolid) {
        // The opponent's threats and pawns matter less to us than our own safety.
        evalStyle.threatShift[opponent] = 7;
        evalStyle.pawnStyle[opponent] = 6;
        evalStyle.kingSafetyUnraised = opponent;
    }
}

}  // namespace zelmar
