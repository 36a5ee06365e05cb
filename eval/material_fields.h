#pragma once
#include "board/position.h"

namespace zelmar {

// Game stage, endgame weights and the trade bonus depend on the material only;
// they are recomputed when either side's value sum changes and reused otherwise.
void updateMaterialFields(Position& pos);

}  // namespace zelmar
