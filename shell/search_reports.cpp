#include "shell/search_reports.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "board/move_text.h"
#include "board/node_counter.h"
#include "board/score.h"
#include "core/option_flags.h"
#include "core/settings.h"
#include "endgame/tablebase.h"
#include "search/root_search.h"
#include "search/time_manager.h"
#include "search/transposition_table.h"
#include "shell/engine_state.h"

namespace zelmar {

namespace {

constexpr u32 kFirstLineDelay = 500;    // ms of silence before the first line
constexpr u32 kQuietCurrmoveTime = 2000;  // "currmove" from here on without "Verbose UCI"

// Appends formatted text at `length`; text beyond the buffer is cut off.
[[gnu::format(printf, 3, 4)]] int append(char* out, int length, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int room = kReportTextSize - length;
    const int written = std::vsnprintf(out + length, room, format, arguments);
    va_end(arguments);
    return written < 0 ? length : length + std::min(written, room - 1);
}

// One line of text to the interface in a single write, so lines never mix.
void writeReport(const char* text, int length) {
    std::fwrite(text, 1, static_cast<size_t>(length), stdout);
    std::fflush(stdout);
}

// Only game searches (timed or pondering) talk to the interface, and only
// after start-up: the benchmark search stays silent.
bool linesPossible() {
    const SearchMode mode = engineState.searchMode;
    return shellState.inputMode != kInputStartup && (mode == kSearchTimed || mode == kSearchPonder);
}

bool verboseUci() { return (settings.searchFlags & kOptionVerboseUci) != 0; }

// "info [multipv n ]depth ... pv <moves>\n" for one root move; multiPvIndex 0
// leaves the index out.
void printVariation(const RootMove& move, int multiPvIndex, int depth, int seldepth, int boundState) {
    char score[48];
    formatScore(score, move.score, boundState);
    char text[kReportTextSize];
    int length = append(text, 0, "info ");
    if (multiPvIndex) length = append(text, length, "multipv %d ", multiPvIndex);
    length = append(text, length, "depth %d seldepth %d time %u nodes %lld nps %u score %s", depth, seldepth,
                    searchElapsed(), static_cast<long long>(countNodes()), reportState.measuredSpeed, score);
    if (const u32 hits = countTablebaseHits()) length = append(text, length, " tbhits %u", hits);
    length = append(text, length, " pv ");
    const Move* line = reportedLine(move);
    for (int ply = 1; ply < kRootLineSize && line[ply]; ++ply)
        length = append(text, length, "%s", uciMoveText(line[ply]));
    length = append(text, length, "\n");
    writeReport(text, length);
}

// The best root move's line at the iteration depth.
void printBestVariation(int boundState) {
    printVariation(rootState.moves[0], 0, rootState.iterationDepth, selectiveDepth(), boundState);
}

}  // namespace

int formatScore(char* out, int score, int boundState) {
    // Exactly 7800 already reads as a mate (in 196 moves).
    if (score > -kMateBound && score < kMateBound) {
        const char* bound = boundState == kStateFailLow ? " upperbound " : boundState == kStateFailHigh ? " lowerbound " : "";
        // Centipawns truncate towards zero, so -1/128 of a pawn reads "cp 0".
        return std::sprintf(out, "cp %d%s", score * 100 / 128, bound);
    }
    // Plies to mate become moves: 8191 and 8190 are both a mate with the next move.
    const int moves = score > 0 ? (8193 - score) >> 1 : -((score + 8192) >> 1);
    return std::sprintf(out, "mate %d", moves);
}

bool reportsAllowed() {
    if (!linesPossible()) return false;
    const u32 level = settings.searchFlags & kReportLevelMask;
    return engineState.searchMode == kSearchTimed ? level >= 1 : level == 3;
}

void reportBestLines(int boundState) {
    if (!reportState.linesStarted || !reportsAllowed()) return;
    if (settings.multiPv <= 1) {
        printBestVariation(boundState);
        return;
    }
    // From iteration 2 on, each line shows the depth its own score comes from.
    const bool ownDepths = rootState.iterationDepth > 1;
    const int lines = std::min<int>(settings.multiPv, rootState.count);
    for (int index = 0; index < lines; ++index) {
        const RootMove& move = rootState.moves[index];
        const int depth = ownDepths ? move.depth : rootState.iterationDepth;
        const int seldepth = ownDepths ? move.depth : selectiveDepth();
        printVariation(move, index + 1, depth, seldepth, kStateNewBest);
    }
}

void reportWhileSearching(u32 elapsed) {
    if (elapsed <= kFirstLineDelay || !linesPossible()) return;
    if (!reportState.linesStarted) {
        printBestVariation(rootState.searchState);
        reportState.linesStarted = true;
    }
    if (reportState.newRootMove && (elapsed > kQuietCurrmoveTime || verboseUci())) {
        char text[kReportTextSize];
        const int length = append(text, 0, "info currmovenumber %d currmove %s\n", rootState.currentIndex + 1,
                                  uciMoveText(rootState.moves[rootState.currentIndex].pv[1]));
        writeReport(text, length);
        reportState.newRootMove = false;
    }
}

void reportIterationStart(int depth) {
    if (!reportState.linesStarted || !linesPossible()) return;
    char text[kReportTextSize];
    writeReport(text, append(text, 0, "info depth %d seldepth %d\n", depth, selectiveDepth()));
}

void reportStatistics() {
    reportState.lastStatistics = searchElapsed();
    if (!linesPossible()) return;
    char text[kReportTextSize];
    const int length = append(text, 0, "info nodes %lld nps %u hashfull %u\n", static_cast<long long>(countNodes()),
                              reportState.measuredSpeed, hashfull());
    writeReport(text, length);
}

void reportFirstLineIfNone() {
    if (reportState.linesStarted || (rootState.resultFlags & kRootGameOver) || !reportsAllowed()) return;
    printBestVariation(kStateIterationStart);
    reportState.linesStarted = true;
}

int formatEndOfSearch(char* out, u32 elapsed, Move best, Move ponder) {
    int length = append(out, 0, "info nps %u nodes %lld hashfull %u time %u\n", reportState.measuredSpeed,
                        static_cast<long long>(countNodes()), hashfull(), elapsed);
    // Move texts end in a space, so two spaces stand before "ponder".
    length = append(out, length, "bestmove %s", uciMoveText(best));
    if (ponder) length = append(out, length, " ponder %s", uciMoveText(ponder));
    return append(out, length, "\n");
}

void reportEndOfSearch() {
    if (!linesPossible()) return;
    const RootMove& best = rootState.moves[0];
    char text[kReportTextSize];
    writeReport(text, formatEndOfSearch(text, searchElapsed() + 1, best.pv[1], reportedLine(best)[2]));
}

}  // namespace zelmar
