#pragma once
#include "board/position.h"
#include "search/root_moves.h"

namespace zelmar {

// The root move list: every pseudo-legal move (the evasions when in check), those
// left out by "searchmoves" as empty moves; the "searchmoves" list is used up.
void buildRootMoves(Position& root);
// The line to report for a root move: its line, or, for a forced mate whose
// line stops short of the mate, the line played on to the mate.
const Move* reportedLine(const RootMove& rm);
// First scores for the list built above: decided moves (mates in one, draws by
// rule, excluded or illegal moves) are marked, the rest ordered by a shallow
// evaluation. Sets the game-over flags when there is no legal move.
void scoreRootMoves(Position& root);
// The search of the root move just made, with the window (lower, upper) and the
// null-window mark the node below receives; returns the score from the root
// side's view. The plain search unless a test scripts fail highs and lows.
using RootMoveSearch = int (*)(Position& pos, int depth, int lower, int upper, int nullWindow);
extern RootMoveSearch rootMoveSearch;
// One iteration over the root moves; returns the best score.
int rootSearch(Position& root, int depth);
// Moves root move `index` up to its place (MultiPV aware), tells the clock and
// the reports; returns its new index.
int promote(int index);
// After an iteration: first by score, later by the nodes each move took.
void sortRootMovesByScore();
void sortRootMovesByNodes();

}  // namespace zelmar
