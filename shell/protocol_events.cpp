#include "shell/protocol_events.h"

#include <cstdio>
#include <cstdlib>

#include "search/search_events.h"
#include "shell/game_log.h"
#include "shell/line_reader.h"
#include "shell/search_reports.h"

namespace zelmar {

namespace {

// A search on a root without a legal move still owes the interface an answer.
void answerNoMove() {
    std::fputs("bestmove 0000\n", stdout);
    std::fflush(stdout);
}

}  // namespace

void installProtocolEvents() {
    searchEvents = {inputWaiting,         readAndDispatchLines,   reportBestLines, reportWhileSearching,
                    reportIterationStart, reportStatistics,       reportFirstLineIfNone, reportEndOfSearch,
                    answerNoMove,         fatalError};
}

}  // namespace zelmar
