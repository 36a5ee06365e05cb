#pragma once
#include "board/types.h"

namespace zelmar {

// Winning chances of each side in sixteenths, and the result kind an endgame rule
// may decide, shared by the endgame rules of one node evaluation.
struct EndgameVerdict {
    int scale[2];
    u32 resultKind;
};

}  // namespace zelmar
