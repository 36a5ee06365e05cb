#include "search/transposition_table.h"

#include <atomic>
#include <bit>
#include <cstring>

#include "board/node_counter.h"
#include "core/option_flags.h"
#include "core/settings.h"
#include "editions/edition.h"
#include "endgame/eval_cache.h"
#include "search/move_ordering.h"
#include "search/position_learning.h"
#include "search/root_moves.h"

namespace zelmar {

namespace {

constexpr int kBucketSize = 4;
constexpr u32 kFlagsWordMask = 0xFFFF;
constexpr u32 kHitFlagsMask = 0x80FF;    // the flags word without its depth
constexpr int kScoreOffset = 16384;      // keeps the stored score unsigned
constexpr int kMateBound = 7800;
constexpr int kMateDepth = 62;           // reported for a mate the root has not seen yet

// The two arrays (by side to move) and their indexing; no arrays: no table.
TTEntry* tables[2];
u32 entries;
u32 range;
u32 budgetKb;
u32 tableKb;
u8 generation;
// Slots claimed in this search, for hashfull, counted by each thread apart. Most
// stores count one while the table fills: a count shared by the threads would
// move its cache line from processor to processor at nearly every store, and the
// layout above, read by every probe, must not lose its line either.
struct alignas(64) FillCount {
    u32 slots;
};
FillCount filled[kMaxThreads];

u32 flagsWord(u32 wordA) { return wordA & kFlagsWordMask; }
u32 generationOf(u32 wordA) { return wordA & kGenerationMask; }
bool isLocked(u32 wordA) { return (wordA & kTableLocked) != 0; }

// Only the thread itself writes its count; hashfull reads it from another
// thread, so each read and write is whole.
void countFilledSlot(int thread) {
    std::atomic_ref<u32> count(filled[thread].slots);
    count.store(count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

void releaseTables() {
    freeEntries(tables[White]);
    freeEntries(tables[Black]);
    tables[White] = tables[Black] = nullptr;
    freeEvalCache();
    entries = range = budgetKb = tableKb = 0;
}

// One size: the evaluation cache first, then both table arrays, or nothing at all.
bool tryAllocate(u32 kilobytes) {
    const TableGeometry geometry = tableGeometry(kilobytes);
    if (!allocateEvalCache(geometry.cacheKb)) return false;
    tables[White] = allocateEntries(geometry.entries);
    if (tables[White]) tables[Black] = allocateEntries(geometry.entries);
    if (!tables[Black]) {
        releaseTables();
        return false;
    }
    entries = geometry.entries;
    range = geometry.range;
    budgetKb = kilobytes;
    tableKb = geometry.tableKb;
    return true;
}

// Entries of an earlier search stay usable under Retain Hash, except that the
// second edition trusts their mate scores only in learned entries.
bool usable(u32 wordA) {
    if (generationOf(wordA) == generation || isLocked(wordA)) return true;
    if (!(settings.searchFlags & kOptionRetainHash)) return false;
    return !(currentEdition().oldMateEntriesUnusable && (wordA & kTableMate));
}

}  // namespace

TableGeometry tableGeometry(u32 kilobytes) {
    if (kilobytes == 0) return {};
    const u32 cacheKb = std::bit_floor(kilobytes) / 2;
    const u32 tableKb = kilobytes - cacheKb;
    const u32 range = tableKb == 1 ? 64 : 1u << (std::bit_width(tableKb - 1) + 5);
    return {cacheKb, tableKb, 32 * tableKb, range};
}

u32 nextTableSize(u32 kilobytes) {
    if (std::has_single_bit(kilobytes)) return kilobytes * 3 / 4;
    return std::bit_floor(kilobytes);
}

u32 allocateTable(u32 kilobytes) {
    releaseTables();
    for (u32 size = kilobytes; size > 0; size = nextTableSize(size)) {
        if (tryAllocate(size)) {
            clearTable(false);
            if (settings.optionFlags & kOptionPositionLearning) loadLearning();
            return size;
        }
    }
    return 0;
}

u32 tableSizeKb() { return budgetKb; }

TTEntry* tableBucket(const Position& pos, int side) {
    return tables[side] ? tables[side] + bucketStart(pos.keyHigh, entries, range) : nullptr;
}

void prefetchTableBucket(u32 keyHigh, int side) {
    // A compiler builtin, no operating-system call: a hint that never faults.
    if (tables[side]) __builtin_prefetch(tables[side] + bucketStart(keyHigh, entries, range));
}

namespace {

// The slot of `side`'s array holding `pos` with a usable entry whose move fits
// the position, loaded into `seen`, its move validated into `move`; nullptr on a miss.
inline TTEntry* findEntry(const Position& pos, int side, TTEntry& seen, Move& move) {
    TTEntry* const bucket = tableBucket(pos, side);
    if (!bucket) return nullptr;
    for (TTEntry* slot = bucket; slot < bucket + kBucketSize; ++slot) {
        seen = loadEntry(*slot);
        if (!holdsKey(seen, pos.keyHigh, pos.keyLow)) continue;
        if (flagsWord(seen.wordA) == 0 || !usable(seen.wordA)) return nullptr;
        move = static_cast<Move>(seen.wordB);
        if (move && !validateMove(pos, side, move)) return nullptr;
        return slot;
    }
    return nullptr;
}

inline void readHit(u32 wordA, Move move, int ply, TableHit& hit) {
    hit.move = move;
    hit.flags = wordA & kHitFlagsMask;
    hit.depth = (wordA >> 8) & 63;
    hit.score = static_cast<int>(wordA >> 16) - kScoreOffset;
    if (hit.score > kMateBound || hit.score < -kMateBound) {
        // Stored as the distance from the entry's node; counted again from the root.
        hit.score += hit.score > 0 ? 1 - ply : ply - 1;
        if (!(rootState.resultFlags & kRootMateSeen)) hit.depth = kMateDepth;
    }
}

}  // namespace

bool probeTable(const Position& pos, int side, int ply, TableHit& hit) {
    TTEntry seen;
    Move move;
    TTEntry* const slot = findEntry(pos, side, seen, move);
    if (!slot) return false;
    u32 wordA = seen.wordA;
    if (generationOf(wordA) != generation) {
        // Met again in this search: protect it from replacement.
        wordA = (wordA & ~kGenerationMask) | generation;
        storeEntry(*slot, pos.keyHigh, pos.keyLow, wordA, seen.wordB);
        countFilledSlot(pos.threadIndex);
    }
    readHit(wordA, move, ply, hit);
    return true;
}

bool peekTable(const Position& pos, int side, int ply, TableHit& hit) {
    TTEntry seen;
    Move move;
    if (!findEntry(pos, side, seen, move)) return false;
    readHit(seen.wordA, move, ply, hit);
    return true;
}

bool probeForPv(const Position& pos, int side, int ply, TableHit& hit) { return probeTable(pos, side, ply, hit); }

void storeTable(const Position& pos, int side, u32 flags, int score, int aux, int depth, int ply, Move move) {
    TTEntry* const bucket = tableBucket(pos, side);
    if (!bucket) return;
    if (score > kMateBound || score < -kMateBound) {
        score += score > 0 ? ply - 1 : 1 - ply;
        flags |= kTableMate;
    }
    const u32 newFlags = flagsWord(flags | static_cast<u32>(depth) << 8);
    const u32 newWordA = static_cast<u32>(score + kScoreOffset) << 16 | newFlags;

    for (TTEntry* slot = bucket; slot < bucket + kBucketSize; ++slot) {
        const TTEntry seen = loadEntry(*slot);
        if (!holdsKey(seen, pos.keyHigh, pos.keyLow)) continue;
        // The same position: a shallower result keeps the deeper bound but may
        // still bring a newer move.
        u32 wordA = seen.wordA, wordB = seen.wordB;
        if (move && depth >= static_cast<int>(wordB >> 16) && !isLocked(wordA))
            wordB = static_cast<u32>(depth) << 16 | move;
        if (newFlags >= flagsWord(wordA)) {
            if (generationOf(wordA) != generation) countFilledSlot(pos.threadIndex);
            wordA = newWordA;
        }
        storeEntry(*slot, pos.keyHigh, pos.keyLow, wordA, wordB);
        return;
    }

    // A new position: replace an entry of an earlier search if there is one, else
    // the least valuable entry (lowest flags word: unlocked, shallow, weak bound).
    TTEntry* victim = nullptr;
    u32 victimWordA = 0;
    bool victimStale = false;
    for (TTEntry* slot = bucket; slot < bucket + kBucketSize; ++slot) {
        const u32 wordA = loadEntry(*slot).wordA;
        const bool stale = generationOf(wordA) != generation && !isLocked(wordA);
        if (!victim || (stale && !victimStale) ||
            (stale == victimStale && flagsWord(wordA) < flagsWord(victimWordA))) {
            victim = slot;
            victimWordA = wordA;
            victimStale = stale;
        }
    }
    if (generationOf(victimWordA) != generation) countFilledSlot(pos.threadIndex);
    const int moveDepth = isLocked(newFlags) ? aux : (move ? depth : 0);
    storeEntry(*victim, pos.keyHigh, pos.keyLow, newWordA, static_cast<u32>(moveDepth) << 16 | move);
}

void clearTable(bool keepLocked) {
    for (TTEntry* array : tables) {
        if (!array) continue;
        if (!keepLocked) {
            std::memset(array, 0, std::size_t{entries} * sizeof(TTEntry));
            continue;
        }
        for (TTEntry* slot = array; slot < array + entries; ++slot)
            if (!isLocked(slot->wordA)) *slot = TTEntry{};
    }
    clearOrderingStatistics();
    clearEvalCache();
}

void newTableSearch() {
    generation = generation >= 7 ? 1 : generation + 1;
    for (FillCount& count : filled) std::atomic_ref<u32>(count.slots).store(0, std::memory_order_relaxed);
    std::atomic_ref<u32>(filled[0].slots).store(31, std::memory_order_relaxed);
}

u32 currentGeneration() { return generation; }

u32 hashfull() {
    if (tableKb == 0) return 0;
    u32 claimed = 0;
    for (FillCount& count : filled) claimed += std::atomic_ref<u32>(count.slots).load(std::memory_order_relaxed);
    return static_cast<u32>(u64{claimed} * 1000 / (u64{tableKb} * 64));
}

void forEachLockedEntry(const std::function<void(int side, const LockedEntry&)>& visit) {
    for (int side = White; side <= Black; ++side) {
        if (!tables[side]) continue;
        for (const TTEntry* slot = tables[side]; slot < tables[side] + entries; ++slot)
            if (isLocked(slot->wordA))
                visit(side, {slot->keyHighCheck ^ slot->wordA, slot->keyLowCheck ^ slot->wordB, slot->wordA, slot->wordB});
    }
}

}  // namespace zelmar
