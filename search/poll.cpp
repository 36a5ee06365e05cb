#include "search/search.h"
#include "shell/search_reports.h"
#include "shell/time_control.h"

namespace zelmar {

void pollIfDue() {
    if (--pollCountdown > 0) return;
    periodicCheck(false);
    reportWhileSearching(searchElapsed());
}

}  // namespace zelmar
