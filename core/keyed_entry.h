#pragma once
#include <atomic>
#include <cstddef>

#include "board/types.h"
#include "system/aligned_memory.h"

namespace zelmar {

// A 16-byte slot of a table that all search threads share without locks: two data
// words and the two halves of the position key, each XORed with one data word. A
// slot caught half-written by another thread therefore reads as a different key.
struct KeyedEntry {
    u32 keyHighCheck;   // keyHigh XOR wordA
    u32 keyLowCheck;    // keyLow XOR wordB
    u32 wordA;
    u32 wordB;
};
static_assert(sizeof(KeyedEntry) == 16);

// Every word is read once, whole; no ordering between the words is needed.
inline KeyedEntry loadEntry(KeyedEntry& slot) {
    auto read = [](u32& word) { return std::atomic_ref<u32>(word).load(std::memory_order_relaxed); };
    return {read(slot.keyHighCheck), read(slot.keyLowCheck), read(slot.wordA), read(slot.wordB)};
}

inline void storeEntry(KeyedEntry& slot, u32 keyHigh, u32 keyLow, u32 wordA, u32 wordB) {
    auto write = [](u32& word, u32 value) { std::atomic_ref<u32>(word).store(value, std::memory_order_relaxed); };
    write(slot.wordA, wordA);
    write(slot.wordB, wordB);
    write(slot.keyHighCheck, keyHigh ^ wordA);
    write(slot.keyLowCheck, keyLow ^ wordB);
}

inline bool holdsKey(const KeyedEntry& entry, u32 keyHigh, u32 keyLow) {
    return (entry.wordA ^ entry.keyHighCheck) == keyHigh && (entry.wordB ^ entry.keyLowCheck) == keyLow;
}

// Arrays start on a 64-byte boundary, so that a bucket of four entries fills one
// cache line. The memory is not cleared; nullptr when it cannot be had.
inline KeyedEntry* allocateEntries(std::size_t count) {
    return static_cast<KeyedEntry*>(allocateAligned(64, count * sizeof(KeyedEntry)));
}

// Gives back an array of allocateEntries(); nullptr is allowed.
inline void freeEntries(KeyedEntry* entries) { freeAligned(entries); }

}  // namespace zelmar
