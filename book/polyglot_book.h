#pragma once
#include <string>
#include <vector>

#include "board/position.h"
#include "book/book_builder.h"

namespace zelmar {

// One 16-byte entry of a Polyglot book file (stored big-endian).
struct PolyglotEntry {
    u64 key;
    u16 move;     // to file 0-2, to rank 3-5, from file 6-8, from rank 9-11, promotion 12-14
    u16 weight;
    u32 learn;
};

// The Polyglot key of a position: its pieces, the castling rights still held
// (king and rook unmoved), the en passant file when a pawn of the side to move can
// take the pawn that just moved two squares, and White to move.
u64 polyglotKey(const Position& pos);

// Reads a whole Polyglot book; false when the file cannot be read.
bool loadPolyglotBook(const std::string& path, std::vector<PolyglotEntry>& entries);

// The legal move of `pos` that a Polyglot move stands for, or 0. Castling is
// written there as the king taking its own rook.
Move polyglotMove(Position& pos, u16 move);

struct PolyglotWalk {
    std::vector<BookCandidate> candidates;
    int positions = 0;        // positions with book moves that were reached
    int skippedMoves = 0;     // book moves that are not legal where they stand
};

// Follows the book's moves from the start position, `maxPly` plies deep (at most
// 60), and turns the moves of every position reached into candidates; a move's
// static weight is its Polyglot weight scaled to the position's heaviest move. Uses
// the root position; the board tables must be built.
PolyglotWalk walkPolyglotBook(const std::vector<PolyglotEntry>& book, int maxPly);

}  // namespace zelmar
