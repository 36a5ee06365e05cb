/*
 * Raises or clears all kMaxThreads stop flags at once, including those of threads not in use.
 */
#include "search/stop_flags.h"

namespace zelmar {

StopFlag stopFlags[kMaxThreads];

void raiseStopFlags() {
    for (int t = 0; t < kMaxThreads; ++t) setStopFlag(t, true);
}

void clearStopFlags() {
    for (int t = 0; t < kMaxThreads; ++t) setStopFlag(t, false);
}

}  // namespace zelmar
