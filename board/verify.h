#pragma once
#include <string>

#include "board/position.h"

namespace zelmar {

// Debugging aid: recompute every derived field of a position from its mailbox and
// slot lists (attack records, masks, material, key, hanging values) and compare.
// Returns an empty string when everything agrees, else a description of the first
// disagreements.
std::string verifyPosition(const Position& pos);

}  // namespace zelmar
