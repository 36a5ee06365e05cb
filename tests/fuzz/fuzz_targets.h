#pragma once
#include <cstddef>

#include "board/types.h"

// Entry points for fuzzing the engine's readers of outside input. Each takes
// arbitrary bytes, resets the engine state it touches, runs the input through the
// engine and returns 0 when every consistency check held, 1 when one failed (a
// crash or undefined behaviour is reported by the sanitizers instead).
//
// The engine writes its files (game file, learning file, book) by bare names; the
// entry points that may write them do so in a scratch folder of their own and
// remove them again. Answers to the interface go to standard output.
namespace zelmar::fuzzing {

// One command line read by the line reader while no search runs.
int fuzzUciIdle(const u8* data, std::size_t size);
// One command line that arrives while a search runs; the first byte picks the
// search (timed, infinite, pondering, pondering on a finished game).
int fuzzUciSearching(const u8* data, std::size_t size);
// A FEN text: a rejected one leaves the previous position whole; an accepted one
// gives a consistent position in which every legal move makes and unmakes cleanly.
int fuzzFen(const u8* data, std::size_t size);
// "<FEN>\n<move text>", or move text alone for a fixed middlegame position: a move
// that reads as legal plays and takes back cleanly and its coordinate text reads
// back as the same move.
int fuzzMoveText(const u8* data, std::size_t size);
// A learning file: loaded into the table, used by a search when it knows the
// start position, and saved again with the file's records kept.
int fuzzLearningFile(const u8* data, std::size_t size);
// A book file: opened, looked up and asked for a move in every Book Style; a
// chosen move is one of the root's legal moves.
int fuzzBookFile(const u8* data, std::size_t size);

}  // namespace zelmar::fuzzing
