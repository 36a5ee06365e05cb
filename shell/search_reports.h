#pragma once
#include "board/types.h"
#include "search/report_state.h"
#include "search/root_moves.h"

namespace zelmar {

// Room for any report: a principal variation line of 63 moves, or the
// end-of-search text.
constexpr int kReportTextSize = 1024;

// "cp -100", "cp 12 upperbound ", "mate 3", "mate -1"; returns the text length.
int formatScore(char* out, int score, int boundState);
// Whether the report level lets the current search mode print lines.
bool reportsAllowed();
// New best move or finished iteration: one line, or the MultiPV block.
void reportBestLines(int boundState);
// The periodic check's rules once 500 ms have passed: the first line of a
// search, then the "currmove" line of the root move being searched.
void reportWhileSearching(u32 elapsed);
// "info depth %d seldepth %d" before an iteration (once lines have started).
void reportIterationStart(int depth);
// "info nodes %I64d nps %lu hashfull %lu".
void reportStatistics();
// The search is over: one line for the best move when none was printed yet.
void reportFirstLineIfNone();
// The statistics line and "bestmove" (with " ponder" when the best line has a
// second move), printed in one piece.
void reportEndOfSearch();
// The end-of-search text alone (statistics line, "bestmove ..."), for printing
// later; `out` needs kReportTextSize characters. Returns the text length.
int formatEndOfSearch(char* out, u32 elapsed, Move best, Move ponder);

}  // namespace zelmar
