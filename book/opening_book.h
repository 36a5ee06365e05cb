#pragma once
#include <cstdio>
#include <span>

#include "board/position.h"
#include "book/book_entry.h"
#include "core/option_flags.h"

namespace zelmar {

// What the option list says about the opening book: its state text ("Loaded OK",
// "READ ONLY BOOK - NO LEARNING" or "NO BOOK FOUND") and its number of positions.
// The book keeps it up to date each time it opens a file.
struct BookAnnouncement {
    const char* status;
    i32 positions;
};
extern BookAnnouncement bookAnnouncement;

// The book is never loaded: it stays open for the whole run and each lookup reads
// a window of at most this many entries around the binary-search hit.
constexpr int kBookWindow = 40;

// "Book Style" values in bits 5-7 of the option word.
constexpr int kBookWild = 1;
constexpr int kBookWide = 2;
constexpr int kBookVaried = 3;
constexpr int kBookTournament = 4;
constexpr int bookStyle(u32 optionFlags) { return static_cast<int>(optionField(optionFlags, kOptionBookStyleMask)); }

// Why the book is not fully usable; cleared only when "Book File" is set.
constexpr u32 kBookReadOnly = 1;   // opened for reading only: learning cannot write
constexpr u32 kBookNotFound = 2;   // no book: the file could not be opened, or it is not a book

struct OpeningBook {
    std::FILE* file = nullptr;
    i32 entryCount = 0;            // from the file header; 0 when no book is open
    u32 status = 0;                // kBookReadOnly, kBookNotFound
    BookEntry buffer[kBookWindow];
    int bufferEnd = 0;             // entries the last read brought in
};
extern OpeningBook openingBook;

// Opens the file named by "Book File" (closing any open book), for reading and
// writing when it may, else for reading only. A file whose size does not fit
// the entry count of its header is not a book: it is closed again and counts as
// not found. OwnBook follows: on for a book. Returns 1 for a usable book, else 0.
int openBook();
// A new "Book File": the read-only and not-found marks are forgotten.
void resetBookStatus();
// Shut-down: the book file is closed.
void closeBook();

// Reads `count` entries from file index `index` into the read buffer (fewer at
// the end of the book); returns how many arrived.
int readBookEntries(i32 index, i32 count);

// Where the entries of a position stand: the file index of its first entry and
// that entry inside the read buffer; the position's entries follow it up to the
// buffer end. A position with more than 21 entries may show only some of them.
struct BookLookup {
    bool found;
    i32 index;
    BookEntry* entry;
};
BookLookup lookupBook(u32 key);
inline const BookEntry* bookBufferEnd() { return openingBook.buffer + openingBook.bufferEnd; }

// Writes one changed entry back into the file in place; a read-only book is never
// written. Returns whether the write went through.
bool writeBookEntry(i32 index, const BookEntry& entry);

// The book move for the root, chosen by the Book Style of the option word `flags`
// among the pseudo-legal `moves` of the root, or 0. The move carries the check
// bit when it gives check. A hit moves the out-of-book ply forward.
Move chooseBookMove(Position& root, u32 flags, std::span<const Move> moves);

}  // namespace zelmar
