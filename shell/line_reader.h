#pragma once

namespace zelmar {

// Reads one command line and carries it out, then goes on with further lines as
// long as input is already waiting and no running search has been told to stop.
// A line that cannot be carried out during a search stops the search and is kept
// back; the next call carries it out before reading anything new.
void readAndDispatchLines();

// Whether a line can be read without blocking (never during start-up).
bool inputWaiting();

}  // namespace zelmar
