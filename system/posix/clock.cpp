/*
 * POSIX versions of the tick counter, the sleep and the local date.
 */
#include "system/clock.h"

#include <ctime>
#include <thread>

namespace zelmar {

u32 tickCount() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Truncating to 32 bits gives the wrapping counter, and the 64-bit product keeps the seconds
    // from overflowing first.
    const u64 milliseconds = static_cast<u64>(now.tv_sec) * 1000u + static_cast<u64>(now.tv_nsec) / 1000000u;
    return static_cast<u32>(milliseconds);
}

void sleepMs(u32 milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

LocalDate localDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace zelmar
