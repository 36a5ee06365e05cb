/*
 * Keeps one lock-free table of cached static evaluations per side to move, in KeyedEntry slots.
 * Allocation, release and clearing act on both tables together. A position maps to a slot by
 * masking keyHigh with entries−1. The static evaluation and result flags are packed into the first
 * data word, and the margin and suggested move into the second.
 */
#include "endgame/eval_cache.h"

#include <cstring>

#include "board/undo_flags.h"

namespace zelmar {

namespace {

// A static evaluation of -100 is stored as 8092 in the upper 16 bits.
constexpr int kEvalOffset = 8192;     // keeps the stored evaluation unsigned
constexpr u32 kMarginBits = 0xFF;

EvalCacheEntry* cache[2];
// 32 entries of 16 bytes for each kilobyte, in each of the two tables: 1 kilobyte requested takes
// 1024 bytes in all.
u32 cacheEntries;   // per side to move

}  // namespace

bool allocateEvalCache(u32 kilobytes) {
    freeEvalCache();
    // With zero kilobytes both tables stay absent, so every slot lookup gives nullptr.
    if (kilobytes == 0) return true;
    // The mask keyHigh & (entries−1) reaches every slot when kilobytes is a power of two.
    const u32 entries = 32 * kilobytes;
    cache[White] = allocateEntries(entries);
    cache[Black] = allocateEntries(entries);
    // If either allocation fails, both are released, so the tables are never half present.
    if (!cache[White] || !cache[Black]) {
        freeEvalCache();
        return false;
    }
    cacheEntries = entries;
    return true;
}

void freeEvalCache() {
    freeEntries(cache[White]);
    freeEntries(cache[Black]);
    cache[White] = cache[Black] = nullptr;
    cacheEntries = 0;
}

void clearEvalCache() {
    for (EvalCacheEntry* entries : cache)
        if (entries) std::memset(entries, 0, std::size_t{cacheEntries} * sizeof(EvalCacheEntry));
}

EvalCacheEntry* evalCacheSlot(const Position& pos, int side) {
    // nullptr when no table exists. Callers must check before using the slot.
    return cache[side] ? cache[side] + (pos.keyHigh & (cacheEntries - 1)) : nullptr;
}

void prefetchEvalCacheSlot(u32 keyHigh, int side) {
    // A compiler builtin, no operating-system call: a hint that never faults.
    if (cache[side]) __builtin_prefetch(cache[side] + (keyHigh & (cacheEntries - 1)));
}

// Reads one snapshot of the slot. On a key mismatch, entry is left untouched.
bool restoreCachedEvaluation(EvalCacheEntry& slot, const Position& pos, UndoEntry& entry) {
    const EvalCacheEntry seen = loadEntry(slot);
    if (!holdsKey(seen, pos.keyHigh, pos.keyLow)) return false;
    // Cached flags are ORed into the entry's flags, not written over them.
    entry.flags |= seen.wordA & kCachedEvaluationFlags;
    entry.staticEval = static_cast<i16>(static_cast<int>(seen.wordA >> 16) - kEvalOffset);
    entry.evalMargin = static_cast<u8>(seen.wordB & kMarginBits);
    entry.suggestedMove = static_cast<u16>(seen.wordB >> 16);
    return true;
}

void cacheEvaluation(EvalCacheEntry& slot, const Position& pos, const UndoEntry& entry) {
    const u32 evaluation =
        static_cast<u32>(entry.staticEval + kEvalOffset) << 16 | (entry.flags & kCachedEvaluationFlags);
    const u32 margin = static_cast<u32>(entry.suggestedMove) << 16 | entry.evalMargin;
    storeEntry(slot, pos.keyHigh, pos.keyLow, evaluation, margin);
}

}  // namespace zelmar
