#pragma once

namespace zelmar {

// Makes the search talk to the interface: its input checks read standard input
// through the line reader, its reports go to standard output, and a fatal
// condition goes to the debug and game files. Called once at start-up.
void installProtocolEvents();

}  // namespace zelmar
