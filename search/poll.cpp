/*
 * Counts calls down; at zero, runs the periodic check and reports elapsed time.
 */
#include "search/search.h"
#include "search/search_events.h"
#include "search/time_manager.h"

namespace zelmar {

void pollIfDue() {
    if (--searchClock.pollCountdown > 0) return;
    periodicCheck(false);
    searchEvents.whileSearching(searchElapsed());
}

}  // namespace zelmar
