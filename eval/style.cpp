#include "eval/style.h"

#include "board/types.h"

namespace zelmar {

EvalStyle evalStyle{White, {6, 6}, {5, 5}, -1};

void setEvalStyle(int playingStyle, int engineSide) {
    const int opponent = engineSide ^ 1;
    evalStyle = EvalStyle{engineSide, {6, 6}, {5, 5}, -1};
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
