#pragma once

namespace zelmar {

// "ucinewgame" arrived: the next "position" command begins a game without
// comparing its text with the previous one.
void noteNewGame();

// True when the "position" text `text` (everything after "position ") does not
// continue the game in the game record: no "ucinewgame" came since the last
// "position", the record holds at least two moves, and the text repeats less than
// two thirds of the previous position text. When true, the game in the record is
// over and belongs in the game file before the new position replaces it.
bool beginsAnotherGame(const char* text);

// Carries out "position" with `text` the rest of the line after the command word.
void positionCommand(const char* text);

}  // namespace zelmar
