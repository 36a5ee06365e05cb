#pragma once
#include "board/position.h"
#include "endgame/endgame_verdict.h"

namespace zelmar {

// Kings and pawns only. The positional evaluation gives way to what decides these
// endings: a value per pawn for its structure, passed pawns valued by whether the
// enemy king can still catch them, the race between the fastest unstoppable pawns,
// how close each king stands to the pawns, and the opposition with the spare pawn
// moves that can win or lose it. A rook pawn with the defending king in its
// corner is recognised as a draw.
//
// `score` is what the node evaluation has counted so far (material, tempo, hanging
// pieces) from the point of view of `side`, the side to move; the returned value is
// that score plus this evaluation, from the same point of view. A recognised draw
// sets the verdict's result kind and returns 0. Resets secondThreat of both colours
// and adds the hanging pawns' values to it.
int pawnEndingEvaluation(Position& pos, int side, int score, int stronger, int weaker, EndgameVerdict& verdict);

// What the pawn-ending evaluation found on its way, all from White's point of view
// where a sign matters. Filled by the overload below; the search uses the plain one.
struct PawnEndingTerms {
    int best[2];          // per colour, moves of the fastest unstoppable pawn or pair (99 = none)
    int close[2];         // close king races behind that pawn (each halves its race value)
    int racingPawn[2];    // square of that pawn, NoSquare when there is none
    int racingQueen[2];   // its promotion square
    int records[2];       // passed pawns and candidates listed per colour
    int spare[2];         // free pawn moves per colour
    int proximity[2];     // per king, summed distances to the squares that matter
    int distance[2][2];   // [king colour][pawn colour], summed king distances to those pawns
    int pawnTotal;        // the sum of the per-pawn values, White's pawns minus Black's
    int race;             // what the race between unstoppable pawns adds
    int total;            // the whole evaluation before it is turned to the side to move
};

int pawnEndingEvaluation(Position& pos, int side, int score, int stronger, int weaker, EndgameVerdict& verdict,
                         PawnEndingTerms& terms);

// Whether the king of `colour` reaches `target` in time against the other king,
// with `tempo` (0 or 1) moves in hand. 1 or 0. A race that is decided only by the
// kings' paths around the target (neither clearly faster) counts as reached and
// adds 1 to `closeCalls`.
int kingInTime(const Position& pos, int colour, int target, int tempo, int& closeCalls);

}  // namespace zelmar
