/*
 * Builds the silent event record from do-nothing callbacks and makes it the starting value of
 * searchEvents, so the search reads no input and reports nothing until a record is installed.
 */
#include "search/search_events.h"

#include <cstdio>
#include <cstdlib>

namespace zelmar {

namespace {

bool noInput() { return false; }
void nothing() {}
void nothingFor(int) {}
void nothingAt(u32) {}

// Only the debug text is written, to standard error; the game-file text is ignored.
[[noreturn]] void endProcess(const char* debugText, const char*) {
    std::fputs(debugText, stderr);
    std::exit(1);
}

}  // namespace

SearchEvents silentSearchEvents() {
    return {noInput, nothing, nothingFor, nothingAt, nothingFor, nothing, nothing, nothing, nothing, endProcess};
}

SearchEvents searchEvents = silentSearchEvents();

}  // namespace zelmar
