#include "system/clock.h"

#include <windows.h>

namespace zelmar {

// The system's millisecond count since start-up; it wraps after 2^32 ms, which
// ticksBetween() allows for.
u32 tickCount() { return GetTickCount(); }

void sleepMs(u32 milliseconds) { Sleep(milliseconds); }

LocalDate localDate() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay};
}

}  // namespace zelmar
