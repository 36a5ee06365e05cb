#pragma once
#include <string>

#include "board/game_result.h"

namespace zelmar {

// The engine's colour when it played no move that carries an evaluation.
constexpr int kNoEngineColour = 2;

// The game in the game record as one PGN game: the tags (`round` numbers the
// game, the engine takes its player name from its colour, a game from a set-up
// position names `startingFen`), the engine's settings as a comment, the moves
// from the starting position to the last one recorded (the engine's own last
// move included, the moves a long game's record has dropped put back in front)
// with the time of every move and the engine's evaluation and depth for its
// moves, and the result. A game whose dropped moves did not all fit their store
// starts at the first position the record holds, named in FEN.
std::string pgnGameText(int engineColour, GameResult result, int round, const std::string& startingFen);

}  // namespace zelmar
