#pragma once
#include <string_view>

#include "shell/pgn_writer.h"

namespace zelmar {

// The side the engine played and how it expects the game to end, judged from its
// last evaluation among the last two moves of the game record: a lead above two
// pawns wins, less than three quarters of a pawn either way is a draw, anything
// between stays open. Without such an evaluation the engine has no colour
// (kNoEngineColour) and the result stays open. A game whose last position (the
// engine's own last move included) is checkmate or stalemate has the result the
// rules give, whatever the evaluations say.
struct GameOutcome {
    int engineColour;
    GameResult result;
};
GameOutcome guessOutcome();

// The FEN text of the "position" command that set up the current game; the game
// file names it as the game's starting position.
void rememberStartingFen(std::string_view fen);

// The game in the game record is over ("quit", "ucinewgame", a "position" that
// starts another game): the engine's book moves learn from the judged outcome
// and, when it has at least two moves, the game is counted (its round) and, with
// "AutoSave PGN" on, appended to the game file in one piece. A game ended before,
// with nothing set up or played since, is left alone.
void endGame();

// A condition the engine cannot recover from: `debugText` goes to "debug.txt" and
// `gameFileText` to the game file, the game so far is saved, and the program ends
// with exit status 1.
[[noreturn]] void fatalError(const char* debugText, const char* gameFileText);

}  // namespace zelmar
