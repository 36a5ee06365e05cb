#pragma once
#include <string>
#include <vector>

#include "board/position.h"
#include "book/book_entry.h"

namespace zelmar {

// The entries of the position with this book key and check byte, in file order;
// `book` must be sorted by key.
std::vector<BookEntry> positionEntries(const std::vector<BookEntry>& book, u32 key, u8 check);

// A listing of the book entries of `pos`: a heading line with the key, check byte
// and number of moves, then one line per move with its static weight, learned
// weight, loss mark and win mark.
std::string dumpPosition(const std::vector<BookEntry>& book, const Position& pos);

}  // namespace zelmar
