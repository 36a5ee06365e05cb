#pragma once
#include <functional>

#include "board/position.h"
#include "core/keyed_entry.h"

namespace zelmar {

// Flags word of a table entry (bits 0-15 of data word A).
constexpr u32 kGenerationMask = 0x7;
constexpr u32 kTableMate = 0x10;       // the score is a mate score, stored relative to the node
constexpr u32 kTableExtend = 0x20;     // single reply in check, or a mate threat behind a null move
constexpr u32 kBoundUpper = 0x40;
constexpr u32 kBoundLower = 0x80;
constexpr u32 kBoundExact = 0xC0;
constexpr u32 kBoundMask = 0xC0;
constexpr u32 kTableLocked = 0x8000;   // from the position learning file

// A table entry: wordA = (score + 16384) << 16 | flags word (depth in bits 8-13),
// wordB = move depth (a locked entry: its learning age) << 16 | move.
using TTEntry = KeyedEntry;

// How a budget of kilobytes is divided: the evaluation cache gets half of the
// largest power of two not above it, the table the rest; each of the two table
// arrays holds 32 entries per table kilobyte, indexed within the power of two
// `range` that is not below `entries` (64 for a one-kilobyte table).
struct TableGeometry {
    u32 cacheKb;
    u32 tableKb;
    u32 entries;
    u32 range;
};
TableGeometry tableGeometry(u32 kilobytes);
// The size to try after `kilobytes` could not be had: a power of two P is followed
// by 3P/4, any other size by the largest power of two below it; 0 ends the search.
u32 nextTableSize(u32 kilobytes);
// First entry of the key's bucket of four: a multiple of 4 below `range`, folded
// down by range / 2 when it lies beyond the array.
constexpr u32 bucketStart(u32 keyHigh, u32 entries, u32 range) {
    const u32 start = keyHigh & ((range - 1) & ~3u);
    return start < entries ? start : start - range / 2;
}

// What a probe returns on a hit.
struct TableHit {
    Move move;    // validated, kind bits completed; 0 when the entry has none
    u32 flags;    // bits 0-7 and 15 of the flags word (depth bits cleared)
    int depth;
    int score;    // mate scores converted to this ply
};

// Table memory for `kilobytes` (the Hash option x 1024), reduced step by step when
// the memory cannot be had; returns the size obtained (0: no table at all).
// Half of the largest power of two not above the size goes to the evaluation cache.
// With "Position Learning" on, the learning file is loaded into the new table.
u32 allocateTable(u32 kilobytes);
u32 tableSizeKb();
// Looks the position up for `side` to move; false on a miss. A hit of an older
// generation (usable under Retain Hash) is re-stamped with the current one.
bool probeTable(const Position& pos, int side, int ply, TableHit& hit);
// The principal variation's probe: the same rules as probeTable.
bool probeForPv(const Position& pos, int side, int ply, TableHit& hit);
// The same look-up that leaves the table as it is (no re-stamping), for reading
// lines beyond what the search decides.
bool peekTable(const Position& pos, int side, int ply, TableHit& hit);
// Stores a result; `flags` carries the generation, bound and marks, `aux` the
// static evaluation (kept only in locked entries).
void storeTable(const Position& pos, int side, u32 flags, int score, int aux, int depth, int ply, Move move);
// Empties the table (locked entries stay with keepLocked), the evaluation cache
// and the move ordering statistics.
void clearTable(bool keepLocked);
// A new search: the next generation (1..7) and a fresh hashfull count.
void newTableSearch();
u32 currentGeneration();
// Fill of the table in per mille.
u32 hashfull();
// The position's bucket of four entries for `side` to move; nullptr without a table.
TTEntry* tableBucket(const Position& pos, int side);
// Starts loading the bucket of the position with upper key half `keyHigh` and
// `side` to move into the processor cache without waiting for it, so that main
// memory is read while other work goes on and the probe later finds the line at hand.
void prefetchTableBucket(u32 keyHigh, int side);

// Locked entries for the position learning file.
struct LockedEntry {
    u32 keyHigh, keyLow;
    u32 wordA, wordB;
};
// Calls `visit` for every locked entry of both colour arrays (side: whose move).
void forEachLockedEntry(const std::function<void(int side, const LockedEntry&)>& visit);

}  // namespace zelmar
