#pragma once
#include <vector>

#include "book/book_entry.h"

namespace zelmar {

// A position keeps at most its 12 heaviest moves: the engine sees only the 21
// entries from a binary-search hit onwards, and two positions may share a key.
constexpr int kBookMovesPerPosition = 12;
constexpr int kBookTopWeight = 7;
// Sources are followed at most this many plies from their start: the board's undo
// stack holds 64 plies.
constexpr int kBookMaxPly = 60;

// One move that a source (games, another book) offers for a position.
struct BookCandidate {
    u32 key;            // book key of the position before the move
    u8 check;           // its check byte
    u16 squares;        // origin in bits 6-11, destination in bits 0-5
    int staticWeight;   // 0..7
    u64 rank;           // how strongly the source backs the move; orders equal weights
};

// The weight rule of every source: the best-backed move of a position gets 7, any
// other move 7 x its value / the best value, rounded to the nearest whole number.
// A move worth less than a fourteenth of the best one gets 0.
int scaledStaticWeight(u64 value, u64 bestValue);

// The candidates in book file order: by key (unsigned, ascending), the moves of one
// position (same key and check byte) together, heaviest first. Moves of weight 0
// and a second entry for the same squares are left out, and so is every move after
// the 12th of a position. Learned weights start at 4 x static weight, no marks, so
// that play with and without book learning starts out the same.
std::vector<BookEntry> assembleBook(std::vector<BookCandidate> candidates);

struct BookSize {
    int positions;   // distinct (key, check byte) pairs
    int entries;
};
BookSize bookSize(const std::vector<BookEntry>& entries);

}  // namespace zelmar
