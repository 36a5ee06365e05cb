#include "system/console.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace zelmar {

bool LineInput::fill() {
    for (;;) {
        const ssize_t count = read(fd_, buffer_, sizeof buffer_);
        if (count > 0) {
            start_ = 0;
            end_ = static_cast<int>(count);
            return true;
        }
        if (count == 0) {
            atEnd_ = true;
            errno = 0;
            return false;
        }
        if (errno != EINTR) return false;
    }
}

bool LineInput::readLine(char* line, int capacity) {
    int length = 0;
    while (length < capacity - 1) {
        if (start_ == end_ && !fill()) break;
        const char c = buffer_[start_++];
        line[length++] = c;
        if (c == '\n') break;
    }
    line[length] = '\0';
    return length > 0;
}

namespace {

// A read on `fd` would not block: data, end of input, hang-up or an error.
bool descriptorReady(int fd) {
    pollfd request{fd, POLLIN, 0};
    return poll(&request, 1, 0) > 0 && request.revents != 0;
}

}  // namespace

bool LineInput::readable() { return start_ != end_ || descriptorReady(fd_); }

int LineInput::bytesAvailable() {
    const int buffered = end_ - start_;
    int held = 0;
    if (ioctl(fd_, FIONREAD, &held) != 0) return buffered > 0 ? buffered : -1;
    // Ready with no bytes held: the writer has gone or a file has been read to its end.
    if (buffered == 0 && held == 0 && (atEnd_ || descriptorReady(fd_))) return -1;
    return buffered + held;
}

LineInput& standardInput() {
    static LineInput input(STDIN_FILENO);
    return input;
}

bool standardInputIsTerminal() { return isatty(STDIN_FILENO) != 0; }

void makeStandardStreamsUnbuffered() {
    std::fflush(stdout);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stdin, nullptr, _IONBF, 0);
}

}  // namespace zelmar
