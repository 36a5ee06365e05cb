#pragma once
#include "board/position.h"

namespace zelmar {

// The king-safety term from White's point of view: for each king its pawn cover on
// the files around it, the pressure on its zone, the checks the enemy sliders and
// knights can give, and the king's square; with little enemy material only where
// the king stands. Sets the alarm flags of the current node. On return ownAttacks
// refers to White's attack records and oppAttacks to Black's.
int kingSafety(Position& pos);

// The same with the attack units of a queen given instead of taken from the
// edition (4 in the main edition, 6 in the second).
int kingSafety(Position& pos, int queenUnits);

// Zone score of the king of `colour`, from its own point of view (normally
// negative). Rebuilds kingAttackers of the other colour and the sole-attacker
// scratch, and may set the flags of `colour` and a suggested move for the enemy.
int kingZone(Position& pos, int colour, int queenUnits);

// 1 when the enemy has a contact check against the king of `colour` that leaves
// it no flight square (the strong threat flag of `colour` is set then), else 0;
// may set the threat flag of `colour` when all flight squares are covered.
int mateThreatProbe(Position& pos, int colour);

}  // namespace zelmar
