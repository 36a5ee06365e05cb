#include "shell/line_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "editions/edition.h"
#include "shell/dispatcher.h"
#include "shell/engine_state.h"
#include "system/console.h"

namespace zelmar {

namespace {

constexpr int kLineBufferSize = 4096;
constexpr int kPipeFailuresBeforeEnd = 8;

char lineBuffer[kLineBufferSize];
bool linePending = false;
int failedPipeQueries = 0;

// The interface vanished without "quit": leave a note in the game file.
void recordLostInput(int error) {
    std::FILE* pgn = std::fopen(currentEdition().pgnFileName, "a+");
    if (pgn == nullptr) return;
    std::fprintf(pgn, "FATAL ERROR: stdin pipe gone errno=%d\n", error);
    std::fclose(pgn);
}

// The next line into the buffer, without its newline; the end of input reads as "quit".
void readNextLine() {
    if (!standardInput().readLine(lineBuffer, kLineBufferSize)) {
        recordLostInput(errno);
        std::strcpy(lineBuffer, "quit");
        return;
    }
    const std::size_t length = std::strlen(lineBuffer);
    if (length > 0 && lineBuffer[length - 1] == '\n') lineBuffer[length - 1] = '\0';
}

}  // namespace

bool inputWaiting() {
    if (engineState.inputMode == kInputConsole) return standardInput().readable();
    if (engineState.inputMode != kInputPipe) return false;

    const int available = standardInput().bytesAvailable();
    if (available >= 0) {
        failedPipeQueries = 0;
        return available > 0;
    }
    // Once the pipe keeps failing, report input so the reader meets its end.
    return ++failedPipeQueries > kPipeFailuresBeforeEnd;
}

void readAndDispatchLines() {
    do {
        if (linePending) {
            linePending = false;
        } else {
            readNextLine();
        }
        // Only the exact lower-case word stops a search; with anything around it
        // the line is an ordinary (unknown) command.
        if (std::strcmp(lineBuffer, "stop") == 0) {
            stopRunningSearch(kStopByCommand);
        } else if (dispatchCommand(lineBuffer) == kDispatchDefer) {
            stopRunningSearch(kStopByCommand);
            linePending = true;
        }
        if (engineState.stopReason != 0) return;
    } while (inputWaiting());
}

}  // namespace zelmar
