#pragma once
#include <memory>

#include "system/console.h"

namespace zelmar {

// What each platform provides to the shared part of LineInput.

std::shared_ptr<LineInput::Source> openInputSource(int fd);

// Blocks until some input is there and copies up to `capacity` bytes of it into
// `buffer`. Returns the number of bytes, 0 at the end of input (errno 0), or -1
// on an error (errno set).
int readInput(LineInput::Source& source, char* buffer, int capacity);

}  // namespace zelmar
