#pragma once
#include <cstddef>

#include "board/types.h"

namespace zelmar {

// Access to distance-to-mate endgame tables on disk: which tables there are, a
// cache of decompressed data, and the stored value of one position. The engine
// knows the tables only through these operations.

// Table values, from the side to move's point of view:
//   0                 draw
//   32767             no value (no table, a broken table, or not a position of the table)
//   32767 - n, n >= 1 the side to move mates in n moves
//   -32766 + m, m >= 0 the side to move is mated in m moves
constexpr int kTableNoValue = 32767;
constexpr int kTableMatedBase = -32766;

// En passant square argument when there is none.
constexpr int kTableNoEnPassant = 127;

// The squares of one colour's pieces: five groups of three places (pawns,
// knights, bishops, rooks, queens), each filled from its start, then the king.
constexpr int kTableGroupSize = 3;
constexpr int kTableKingPlace = 15;
struct TablePieceSquares {
    u8 square[16];
};

// Drops every table known so far and registers the tables found in `paths`
// (folders separated by ';' or ','). Returns the largest number of pieces,
// kings included, of a registered table, or 0 when none was found.
int initialiseTableAccess(const char* paths);

// Gives the tables a cache of `bytes` for their decompressed data; false when
// that much memory cannot be had (the tables then cannot be probed).
bool setTableCache(std::size_t bytes);

// The table for the material given as the counts of pawns, knights, bishops,
// rooks and queens of White, then of Black: its number when White plays the
// table's first side, minus its number when the colours are exchanged, 0 when
// there is no table for this material.
int findTable(const int counts[10]);

// Whether `table` can be probed with `side` to move.
bool tablePresent(int table, int side);

// The place of a position in `table`: `first` holds the squares of the table's
// first side, `second` those of its second side. With `invert` the squares are
// those of the colour-exchanged position, read with the board turned over.
u64 tableIndex(int table, const TablePieceSquares& first, const TablePieceSquares& second, int enPassant,
               bool invert);

// The stored value of the position at `index` of `table` with `side` to move.
// Safe to call from several threads at once.
int probeTableValue(int table, int side, u64 index);

// Drops the tables and frees the cache.
void closeTableAccess();

}  // namespace zelmar
