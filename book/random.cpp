#include "book/random.h"

namespace zelmar {

u32 randomState = 0;

u32 nextRandom() {
    // Linear congruential step modulo 2^32; a multiplier of the form 4k + 1 with an
    // odd increment runs through all 2^32 states.
    constexpr u32 kMultiplier = 1664525u;
    randomState = randomState * kMultiplier + 1u;
    return randomState;
}

}  // namespace zelmar
