#pragma once
#include "board/position.h"

namespace zelmar {

// Play a game move on the root position and append it to the game record.
// Returns false, leaving everything as it was, when the move leaves the mover's
// king attacked or the game record has no room left.
bool applyGameMove(Move move);

// Take the last game move back on the root position.
void takeBackGameMove();

// Sets `scratch` to the first position the game record still holds (entry 1): the
// root position with the recorded moves taken back. The root stays as it is.
void positionBeforeRecord(Position& scratch);

// How the move is written in short algebraic text: the mover's type (bits 0-2),
// origin file needed (bit 3), origin rank needed (bit 4).
u16 textHint(Move move);

}  // namespace zelmar
