#pragma once
#include "board/types.h"

namespace zelmar {

// The book's pseudo-random generator: one 32-bit state, seeded from the clock at
// start-up.
extern u32 randomState;

// Advances the generator and returns its new state; callers use the low bits.
u32 nextRandom();

}  // namespace zelmar
