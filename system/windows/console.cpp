#include <conio.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "system/console.h"
#include "system/input_source.h"

namespace zelmar {

namespace {

// Input read ahead by a thread of its own. Used when the bytes waiting in a
// pipe cannot be counted: PeekNamedPipe fails on the pipes Wine hands to a
// Windows program, and on files. The waiting test then counts what the thread
// has read so far.
struct ReadAhead {
    int fd;
    CRITICAL_SECTION lock;
    CONDITION_VARIABLE arrived;
    std::string bytes;
    bool ended = false;
    int error = 0;   // errno of the read that failed, 0 at the end of input
};

DWORD WINAPI readAhead(void* parameter) {
    ReadAhead& ahead = *static_cast<ReadAhead*>(parameter);
    char chunk[4096];
    for (;;) {
        const int count = _read(ahead.fd, chunk, sizeof chunk);
        EnterCriticalSection(&ahead.lock);
        if (count > 0) {
            ahead.bytes.append(chunk, static_cast<std::size_t>(count));
        } else {
            ahead.ended = true;
            ahead.error = count == 0 ? 0 : errno;
        }
        LeaveCriticalSection(&ahead.lock);
        WakeConditionVariable(&ahead.arrived);
        if (count <= 0) return 0;
    }
}

}  // namespace

struct LineInput::Source {
    enum Kind { Unknown, Console, Pipe, ReadAheadThread };

    int fd;
    HANDLE handle;
    Kind kind = Unknown;
    // Never freed: its thread may still wait in a read when the process ends.
    ReadAhead* ahead = nullptr;
};

std::shared_ptr<LineInput::Source> openInputSource(int fd) {
    auto source = std::make_shared<LineInput::Source>();
    source->fd = fd;
    source->handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    return source;
}

// Reads go through the descriptor in text mode, so the CR LF line ends of
// Windows arrive as LF.
int readInput(LineInput::Source& source, char* buffer, int capacity) {
    if (source.kind != LineInput::Source::ReadAheadThread) {
        const int count = _read(source.fd, buffer, static_cast<unsigned>(capacity));
        if (count == 0) errno = 0;
        return count;
    }
    ReadAhead& ahead = *source.ahead;
    EnterCriticalSection(&ahead.lock);
    while (ahead.bytes.empty() && !ahead.ended) SleepConditionVariableCS(&ahead.arrived, &ahead.lock, INFINITE);
    const int count = static_cast<int>(std::min<std::size_t>(ahead.bytes.size(), static_cast<std::size_t>(capacity)));
    std::memcpy(buffer, ahead.bytes.data(), static_cast<std::size_t>(count));
    ahead.bytes.erase(0, static_cast<std::size_t>(count));
    const int error = ahead.error;
    LeaveCriticalSection(&ahead.lock);
    if (count > 0) return count;
    errno = error;
    return error == 0 ? 0 : -1;
}

namespace {

// A console in the pipe rule: window and mouse events are switched off and the
// events already queued dropped, so the count that follows is of key events.
bool takeConsole(HANDLE handle) {
    DWORD mode = 0;
    if (!GetConsoleMode(handle, &mode)) return false;
    SetConsoleMode(handle, mode & ~static_cast<DWORD>(ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT));
    FlushConsoleInputBuffer(handle);
    return true;
}

// False when no thread can be had; the input then stays with direct reads.
bool startReadAhead(LineInput::Source& source) {
    auto* ahead = new ReadAhead{};
    ahead->fd = source.fd;
    InitializeCriticalSection(&ahead->lock);
    InitializeConditionVariable(&ahead->arrived);
    const HANDLE thread = CreateThread(nullptr, 0, readAhead, ahead, 0, nullptr);
    if (thread == nullptr) {
        DeleteCriticalSection(&ahead->lock);
        delete ahead;
        return false;
    }
    CloseHandle(thread);
    source.ahead = ahead;
    source.kind = LineInput::Source::ReadAheadThread;
    return true;
}

}  // namespace

bool LineInput::readable() { return buffered() > 0 || _kbhit() != 0; }

int LineInput::bytesAvailable() {
    Source& source = *source_;
    if (source.kind == Source::Unknown) source.kind = takeConsole(source.handle) ? Source::Console : Source::Pipe;

    if (source.kind == Source::Console) {
        DWORD events = 0;
        if (!GetNumberOfConsoleInputEvents(source.handle, &events)) return buffered() > 0 ? buffered() : -1;
        // A key's press and release alone are not yet a command.
        return buffered() + (events > 2 ? static_cast<int>(events) : 0);
    }
    if (source.kind == Source::Pipe) {
        DWORD held = 0;
        if (PeekNamedPipe(source.handle, nullptr, 0, nullptr, &held, nullptr)) return buffered() + static_cast<int>(held);
        if (GetLastError() == ERROR_BROKEN_PIPE || !startReadAhead(source)) return buffered() > 0 ? buffered() : -1;
    }
    ReadAhead& ahead = *source.ahead;
    EnterCriticalSection(&ahead.lock);
    const int held = static_cast<int>(ahead.bytes.size());
    const bool ended = ahead.ended;
    LeaveCriticalSection(&ahead.lock);
    if (buffered() == 0 && held == 0 && ended) return -1;
    return buffered() + held;
}

bool standardInputIsTerminal() { return _isatty(0) != 0; }

}  // namespace zelmar
