/*
 * Holds the shared clock-control record and marks its time-control periods unused.
 */
#include "core/search_limits.h"

namespace zelmar {

ClockControl clockControl;

void resetTimeControlPeriods() {
    for (TimePeriod& period : clockControl.periods) period = {0, 0, 0, kPeriodUnused};
}

}  // namespace zelmar
