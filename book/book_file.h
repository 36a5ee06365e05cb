#pragma once
#include <string>
#include <vector>

#include "book/book_entry.h"

namespace zelmar {

// Writes a complete book file: the entry count, then the entries in the order
// given. The file is written under a scratch name beside `path` and renamed over
// it only once it is on the disk, so a failed write never leaves half a book.
bool writeBookFile(const std::string& path, const std::vector<BookEntry>& entries);

// The scratch name writeBookFile writes under before the rename.
std::string bookScratchPath(const std::string& path);

// Reads every entry of a book file; false when it cannot be read or holds fewer
// entries than its count says. A negative count is an empty book.
bool readBookFile(const std::string& path, std::vector<BookEntry>& entries);

}  // namespace zelmar
