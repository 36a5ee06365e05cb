#include "shell/line_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "editions/edition.h"
#include "search/parallel.h"
#include "shell/dispatcher.h"
#include "shell/engine_state.h"
#include "system/console.h"

namespace zelmar {

namespace {

constexpr int kChunkSize = 4096;
constexpr int kPipeFailuresBeforeEnd = 8;

// The line being carried out. A long game's "position startpos moves ..." runs
// to several thousand characters: the line grows to hold any length whole, so
// it is never cut and its tail never runs as a command of its own.
std::string line;
bool linePending = false;
int failedPipeQueries = 0;

// The interface vanished without "quit": leave a note in the game file.
void recordLostInput(int error) {
    std::FILE* pgn = std::fopen(currentEdition().pgnFileName, "a+");
    if (pgn == nullptr) return;
    std::fprintf(pgn, "FATAL ERROR: stdin pipe gone errno=%d\n", error);
    std::fclose(pgn);
}

// Interfaces that end lines with CR LF leave a carriage return behind, and some
// separate words with tabs: both are white space to the interpreter, so "stop\r"
// is the stop command and "go\tdepth 3" a go command.
void whiteSpaceToSpaces(std::string& text) {
    while (!text.empty() && text.back() == '\r') text.pop_back();
    std::replace(text.begin(), text.end(), '\t', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
}

// The next whole line, without its newline; the end of input reads as "quit".
// A last line without a newline still counts: the end is met at the next read.
void readNextLine() {
    line.clear();
    line.reserve(kChunkSize);
    char chunk[kChunkSize];
    for (;;) {
        if (!standardInput().readLine(chunk, kChunkSize)) {
            if (!line.empty()) break;
            recordLostInput(errno);
            line = "quit";
            return;
        }
        line += chunk;
        if (line.back() == '\n') {
            line.pop_back();
            break;
        }
    }
    whiteSpaceToSpaces(line);
}

}  // namespace

bool inputWaiting() {
    if (shellState.inputMode == kInputConsole) return standardInput().readable();
    if (shellState.inputMode != kInputPipe) return false;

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
        if (line == "stop") {
            stopRunningSearch(kStopByCommand);
        } else if (dispatchCommand(line.c_str()) == kDispatchDefer) {
            stopRunningSearch(kStopByCommand);
            linePending = true;
        }
        if (engineState.stopReason != 0) return;
    } while (inputWaiting());
}

}  // namespace zelmar
