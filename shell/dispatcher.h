#pragma once

namespace zelmar {

// What became of a command line.
constexpr int kDispatchUnknown = 0;   // not a command this engine knows
constexpr int kDispatchHandled = 1;   // carried out, or ignored on purpose
constexpr int kDispatchDefer = 2;     // cannot be done while a search runs

// Carries out one command line (without its newline).
int dispatchCommand(const char* line);

}  // namespace zelmar
