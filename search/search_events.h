#pragma once
#include "board/types.h"

namespace zelmar {

// Everything the search asks of the protocol above it: the one way up from the
// search to the interface. The shell installs its own record at start-up; until
// then (and in tools and tests that install nothing) the search runs silent and
// reads no input.
struct SearchEvents {
    // Whether a line of input waits, and reading and carrying out the waiting
    // lines (which may stop the search or end a ponder search).
    bool (*inputWaiting)();
    void (*readInput)();
    // Reports: a new best move or bound (its bound state), the periodic check's
    // lines, an iteration's start, the statistics line, the first line of a
    // search that printed none, and the end of a search with and without a move.
    void (*bestLines)(int boundState);
    void (*whileSearching)(u32 elapsed);
    void (*iterationStart)(int depth);
    void (*statistics)();
    void (*firstLineIfNone)();
    void (*endOfSearch)();
    void (*noMove)();
    // A condition the engine cannot go on from: the first text goes to the debug
    // file, the second to the game file, the game is saved and the process ends
    // with status 1. It does not return.
    void (*fatal)(const char* debugText, const char* gameFileText);
};

extern SearchEvents searchEvents;

// The silent record: no input, no reports; a fatal condition still ends the process.
SearchEvents silentSearchEvents();

}  // namespace zelmar
