#pragma once

namespace zelmar {

// Prints the banner, finds the machine's processors and the data folder, puts the
// options to their defaults, builds the board tables, sets up a new game,
// measures the machine's search speed, opens the opening book and chooses how
// standard input is watched.
void startEngine();

// Reads and carries out commands until "quit" or the end of input.
void runCommandLoop();

// Ends the engine after the command loop; returns the program's exit status.
int shutDownEngine();

}  // namespace zelmar
