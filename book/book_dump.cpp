/*
 * Looks up and prints a position's book moves: positionEntries finds the run of entries for a key
 * and check byte by binary search, and dumpPosition derives both from the position's hash halves
 * and formats one line per move.
 */
#include "book/book_dump.h"

#include <algorithm>
#include <cstdio>

namespace zelmar {

std::vector<BookEntry> positionEntries(const std::vector<BookEntry>& book, u32 key, u8 check) {
    const auto first = std::lower_bound(book.begin(), book.end(), key,
                                        [](const BookEntry& e, u32 k) { return e.key < k; });
    std::vector<BookEntry> entries;
    // Entries with the same key but another check byte belong to a colliding position and are
    // skipped.
    for (auto e = first; e != book.end() && e->key == key; ++e)
        if (e->check == check) entries.push_back(*e);
    return entries;
}

std::string dumpPosition(const std::vector<BookEntry>& book, const Position& pos) {
    const u32 key = bookKey(pos.keyLow, pos.sideToMove);
    const u8 check = bookCheckByte(pos.keyHigh);
    const std::vector<BookEntry> entries = positionEntries(book, key, check);
    char line[96];
    std::snprintf(line, sizeof line, "key %08x check %02x: %zu move%s\n", key, check, entries.size(),
                  entries.size() == 1 ? "" : "s");
    std::string text = line;
    if (entries.empty()) return text;
    text += "move  static  learned  loss  win\n";
    for (const BookEntry& e : entries) {
        // Squares print as file letter and rank digit, so origin 12 and destination 28 give e2e4.
        const int from = e.moveWord >> 6 & 63, to = e.moveWord & 63;
        std::snprintf(line, sizeof line, "%c%c%c%c  %6d  %7d  %4d  %3d\n", 'a' + fileOf(from), '1' + rankOf(from),
                      'a' + fileOf(to), '1' + rankOf(to), bookStaticWeight(e.moveWord), bookLearnedWeight(e.learning),
                      bookLossMark(e.learning), bookWinMark(e.learning) ? 1 : 0);
        text += line;
    }
    return text;
}

}  // namespace zelmar
