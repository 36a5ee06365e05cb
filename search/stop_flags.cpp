#include "search/stop_flags.h"

namespace zelmar {

std::atomic<bool> stopFlags[kMaxThreads];

void raiseStopFlags() {
    for (auto& flag : stopFlags) flag.store(true, std::memory_order_relaxed);
}

void clearStopFlags() {
    for (auto& flag : stopFlags) flag.store(false, std::memory_order_relaxed);
}

}  // namespace zelmar
