#include "shell/engine_state.h"

#include "search/parallel.h"

namespace zelmar {

EngineState engineState;

void stopRunningSearch(StopReason reason) {
    if (!(engineState.searchMode & 4)) return;
    engineState.stopReason = reason;
    stopAllThreads();
}

u32 nextRandom() {
    // Linear congruential step modulo 2^32; a multiplier of the form 4k + 1 with an
    // odd increment runs through all 2^32 states.
    constexpr u32 kMultiplier = 1664525u;
    engineState.randomState = engineState.randomState * kMultiplier + 1u;
    return engineState.randomState;
}

}  // namespace zelmar
