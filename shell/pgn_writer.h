#pragma once
#include <string>

namespace zelmar {

// How a game ended as far as the engine can tell; the values index the result texts.
enum GameResult : int {
    kResultUnknown = 0,    // "*"
    kResultDraw = 1,       // "1/2-1/2"
    kResultWhiteWins = 2,  // "1-0"
    kResultBlackWins = 3,  // "0-1"
};

// The engine's colour when it played no move that carries an evaluation.
constexpr int kNoEngineColour = 2;

const char* resultText(GameResult result);

// The game in the game record as one PGN game: the tags (`round` numbers the
// game, the engine takes its player name from its colour, a game from a set-up
// position names `startingFen`), the engine's settings as a comment, the moves
// from the starting position to the last one recorded (the engine's own last
// move included) with the time of every move and the engine's evaluation and
// depth for its moves, and the result. Every evaluation written is cleared in the
// game record, so a game saved again does not repeat them.
std::string pgnGameText(int engineColour, GameResult result, int round, const std::string& startingFen);

}  // namespace zelmar
