#pragma once
#include "board/position.h"
#include "core/keyed_entry.h"

namespace zelmar {

// Full static evaluations, one direct-mapped array per side to move:
// wordA = ((staticEval + 8192) << 16) | node flag bits 0-11,
// wordB = (suggestedMove << 16) | evalMargin.
using EvalCacheEntry = KeyedEntry;

// Arrays of 32 x `kilobytes` entries each (a power of two); 0 kilobytes: no cache.
// False when the memory cannot be had (then no cache exists).
bool allocateEvalCache(u32 kilobytes);
void freeEvalCache();
void clearEvalCache();

// The slot of the position with `side` to move; nullptr when there is no cache.
EvalCacheEntry* evalCacheSlot(const Position& pos, int side);
// Starts loading the slot of the position with upper key half `keyHigh` and `side`
// to move into the processor cache without waiting for it, well before the
// evaluation looks it up.
void prefetchEvalCacheSlot(u32 keyHigh, int side);
// When the slot holds the position: its static evaluation, flag bits, margin and
// suggested move go into `entry` (flags are added) and the answer is true.
bool restoreCachedEvaluation(EvalCacheEntry& slot, const Position& pos, UndoEntry& entry);
// Overwrites the slot with the evaluation just made for the position.
void cacheEvaluation(EvalCacheEntry& slot, const Position& pos, const UndoEntry& entry);

}  // namespace zelmar
