#pragma once

namespace zelmar {

// Carries out "go" with `text` the rest of the line after the command word: reads
// the limits and the clock, runs the search to its end (the search prints its
// reports and "bestmove"), and leaves the root position as it was.
void goCommand(const char* text);

}  // namespace zelmar
