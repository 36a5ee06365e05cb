#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "system/console.h"
#include "system/input_source.h"

namespace zelmar {

struct LineInput::Source {
    int fd;
    bool atEnd = false;
};

std::shared_ptr<LineInput::Source> openInputSource(int fd) { return std::make_shared<LineInput::Source>(fd); }

int readInput(LineInput::Source& source, char* buffer, int capacity) {
    for (;;) {
        const ssize_t count = read(source.fd, buffer, static_cast<std::size_t>(capacity));
        if (count > 0) return static_cast<int>(count);
        if (count == 0) {
            source.atEnd = true;
            errno = 0;
            return 0;
        }
        if (errno != EINTR) return -1;
    }
}

namespace {

// A read on `fd` would not block: data, end of input, hang-up or an error.
bool descriptorReady(int fd) {
    pollfd request{fd, POLLIN, 0};
    return poll(&request, 1, 0) > 0 && request.revents != 0;
}

}  // namespace

bool LineInput::readable() { return buffered() > 0 || descriptorReady(source_->fd); }

int LineInput::bytesAvailable() {
    int held = 0;
    if (ioctl(source_->fd, FIONREAD, &held) != 0) return buffered() > 0 ? buffered() : -1;
    // Ready with no bytes held: the writer has gone or a file has been read to its end.
    if (buffered() == 0 && held == 0 && (source_->atEnd || descriptorReady(source_->fd))) return -1;
    return buffered() + held;
}

bool standardInputIsTerminal() { return isatty(STDIN_FILENO) != 0; }

}  // namespace zelmar
