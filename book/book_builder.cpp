/*
 * Turns source candidates into book file entries: scaledStaticWeight scales backing to 0..7,
 * assembleBook sorts and filters candidates into file order, and bookSize counts the result.
 */
#include "book/book_builder.h"

#include <algorithm>
#include <tuple>

namespace zelmar {

// Example: value 3, best 10 gives (42 + 10) / 20 = 2; value 1, best 14 gives 28 / 28 = 1, so
// halves round up.
int scaledStaticWeight(u64 value, u64 bestValue) {
    if (bestValue == 0) return 0;
    // Rounded 7 x value / best, in integers; values are counts, far below overflow.
    return static_cast<int>((2 * kBookTopWeight * value + bestValue) / (2 * bestValue));
}

namespace {

bool samePosition(const BookCandidate& a, const BookCandidate& b) { return a.key == b.key && a.check == b.check; }

}  // namespace

std::vector<BookEntry> assembleBook(std::vector<BookCandidate> candidates) {
    // Weight and rank swap sides, so they sort descending and the first candidate for a square
    // pair is the best-backed one.
    std::sort(candidates.begin(), candidates.end(), [](const BookCandidate& a, const BookCandidate& b) {
        return std::tie(a.key, a.check, b.staticWeight, b.rank, a.squares) <
               std::tie(b.key, b.check, a.staticWeight, a.rank, b.squares);
    });
    std::vector<BookEntry> entries;
    std::size_t positionStart = 0;   // index in `entries` of the current position's first move
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const BookCandidate& c = candidates[i];
        // The position boundary is found before the weight filter, so a dropped candidate still
        // opens its position's run.
        if (i == 0 || !samePosition(c, candidates[i - 1])) positionStart = entries.size();
        if (c.staticWeight <= 0) continue;
        if (entries.size() - positionStart >= static_cast<std::size_t>(kBookMovesPerPosition)) continue;
        const auto kept = entries.begin() + static_cast<std::ptrdiff_t>(positionStart);
        if (std::any_of(kept, entries.end(),
                        [&](const BookEntry& e) { return (e.moveWord & kBookSquaresMask) == c.squares; }))
            continue;
        const int weight = std::min(c.staticWeight, kBookTopWeight);
        // Learned weight starts at four times the static weight, at most 28, within the five
        // learning bits.
        entries.push_back({c.key, bookMoveWord(c.squares >> 6, c.squares & 63, weight), static_cast<u8>(4 * weight),
                           c.check});
    }
    return entries;
}

BookSize bookSize(const std::vector<BookEntry>& entries) {
    BookSize size{0, static_cast<int>(entries.size())};
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (i == 0 || entries[i].key != entries[i - 1].key || entries[i].check != entries[i - 1].check)
            ++size.positions;
    return size;
}

}  // namespace zelmar
