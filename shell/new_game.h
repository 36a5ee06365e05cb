#pragma once

namespace zelmar {

// Starts a new game: the standard start position on the root position, an empty
// game record with White to move from move 1, no nodes counted for either side.
void setUpNewGame();

}  // namespace zelmar
