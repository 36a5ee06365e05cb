#pragma once
#include <memory>

namespace zelmar {

// Line input over a file descriptor with its own read buffer. Because lines are
// read in blocks, bytes of later lines may already sit in this buffer; the two
// waiting tests count them, so a second command that arrived together with the
// first one is never overlooked.
class LineInput {
public:
    explicit LineInput(int fd);

    // Copies the next line, newline included, into `line`: at most capacity - 1
    // characters, NUL-terminated; the rest of a longer line comes with the next call.
    // Blocks until a whole line, the end of input or an error. Returns false when
    // nothing could be read, with errno set (0 at the end of input).
    bool readLine(char* line, int capacity);

    // Terminal rule: buffered bytes, or the input can be read without blocking.
    bool readable();

    // Pipe rule: the number of unread bytes (buffered plus those the system holds),
    // or -1 when the query fails or the input has ended with nothing left to read.
    int bytesAvailable();

    // The platform's side of the input: how bytes are read and how waiting ones
    // are counted (system/posix/console.cpp, system/windows/console.cpp).
    struct Source;

private:
    bool fill();
    int buffered() const { return end_ - start_; }

    std::shared_ptr<Source> source_;
    int start_ = 0;
    int end_ = 0;
    char buffer_[4096];
};

// The engine's standard input.
LineInput& standardInput();

bool standardInputIsTerminal();

// Every printf reaches the reader at once; used when a program, not a person, is
// on the other end of the pipe.
void makeStandardStreamsUnbuffered();

}  // namespace zelmar
