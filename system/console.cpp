/*
 * Shared part of LineInput: lines are copied out of a 4096-byte buffer that fill() refills from
 * the platform source only when it is empty.
 */
#include "system/console.h"

#include <cstdio>

#include "system/input_source.h"

namespace zelmar {

LineInput::LineInput(int fd) : source_(openInputSource(fd)) {}

bool LineInput::fill() {
    const int count = readInput(*source_, buffer_, sizeof buffer_);
    if (count <= 0) return false;
    start_ = 0;
    end_ = count;
    return true;
}

bool LineInput::readLine(char* line, int capacity) {
    int length = 0;
    while (length < capacity - 1) {
        // When a refill fails, the line ends early and keeps what was already copied, so a last
        // line without a newline is still returned.
        if (start_ == end_ && !fill()) break;
        const char c = buffer_[start_++];
        line[length++] = c;
        if (c == '\n') break;
    }
    line[length] = '\0';
    return length > 0;
}

LineInput& standardInput() {
    // Descriptor 0 is standard input on every platform.
    static LineInput input(0);
    return input;
}

void makeStandardStreamsUnbuffered() {
    std::fflush(stdout);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stdin, nullptr, _IONBF, 0);
}

}  // namespace zelmar
