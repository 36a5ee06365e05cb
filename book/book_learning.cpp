#include "book/book_learning.h"

#include <algorithm>

#include "board/game_record.h"
#include "board/game_result.h"
#include "book/opening_book.h"
#include "core/option_flags.h"
#include "core/settings.h"

namespace zelmar {

namespace {

constexpr u16 kEngineBookMove = kRecordHasEval | kRecordBookMove;
constexpr int kPlayableWeight = 12;       // learned weights below this are no real alternative
constexpr int kMaximumWeight = 31;
constexpr int kMovesAfterBook = 6;        // engine moves after the book that refine the outcome
constexpr int kMinimumSelectivity = 2;
constexpr int kMinimumForwardPruning = 8 * 16;
constexpr u8 kLearnedWeightBits = 31;
constexpr u8 kLossMarkBits = 0x60;
constexpr u8 kWinMarkBit = 0x80;

int wordDelta(u32 word) { return static_cast<int>(word & 0xFF) - static_cast<int>(kLearnNothing); }
int wordLossLevel(u32 word) { return static_cast<int>((word & kLearnLossMask) >> 13); }

// An engine that played both colours (analysis, a game against itself) learns
// nothing about either side's openings.
bool enginePlayedBothSides() {
    bool played[2] = {false, false};
    for (int i = 2; i <= gameRecord.lastIndex; ++i)
        if (gameRecord.entries[i].flags & kRecordHasEval) played[gameRecord.entries[i].mover & 1] = true;
    return played[White] && played[Black];
}

// Only games played at full strength with a tournament book and a search that is
// neither crippled nor too wild say something about the book's moves.
bool seriousGame() {
    const u32 flags = settings.optionFlags;
    return settings.speedLimit == 0 && bookStyle(flags) == kBookTournament &&
           static_cast<int>((flags >> kSelectivityShift) & 7) >= kMinimumSelectivity &&
           settings.forwardPruning >= kMinimumForwardPruning;
}

u32 startingWord(int outcome, int engineColour) {
    if (outcome == kResultDraw) return kLearnNothing - 1;
    if (outcome == kResultWhiteWins + engineColour) return (kLearnNothing + 2) | kLearnWin;
    if (outcome == kResultWhiteWins + (engineColour ^ 1)) return (kLearnNothing - 4) | kLearnLossMask;
    return kLearnNothing;
}

// How the engine judged its first moves out of the book corrects the outcome:
// a position that went bad soon after the book blames the book line, one that
// turned out well credits it. The bar rises by 16 each move; Black's starts lower.
u32 correctByPlayAfterBook(u32 word, int bookIndex, int last, int engineColour) {
    int delta = wordDelta(word);
    u32 flags = word & ~0xFFu;
    for (int k = 0; k < kMovesAfterBook; ++k) {
        const int index = bookIndex + 2 + 2 * k;
        if (index > last) break;
        const GameRecordEntry& entry = gameRecord.entries[index];
        if (!(entry.flags & kRecordHasEval)) continue;
        const int low = (engineColour == White ? -64 : -128) + 16 * k;
        if (entry.score <= low)
            --delta;
        else if (entry.score > low + 128)
            ++delta;
    }
    if (delta < 0) flags &= ~kLearnWin;
    return static_cast<u32>(delta + static_cast<int>(kLearnNothing)) | flags;
}

}  // namespace

void learnFromGame(int outcome, int engineColour) {
    if (enginePlayedBothSides() || !seriousGame()) return;
    const int last = gameRecord.current;
    if (last < 2) return;

    // The engine's last book move: among its own moves, from the end backwards.
    int book = gameRecord.entries[last].mover == engineColour ? last : last - 1;
    while (book >= 2 && (gameRecord.entries[book].flags & kEngineBookMove) != kEngineBookMove) book -= 2;
    if (book < 2) return;

    u32 word = correctByPlayAfterBook(startingWord(outcome, engineColour), book, last, engineColour);
    for (int i = book; i >= 2 && word != kLearnNothing; i -= 2) {
        const GameRecordEntry& entry = gameRecord.entries[i];
        if ((entry.flags & kEngineBookMove) != kEngineBookMove) continue;
        word = updateBookEntry(bookKey(entry.keyLowBefore, entry.mover), entry.keyHighBefore, word, entry.move);
    }
}

u32 updateBookEntry(u32 key, u32 keyHigh, u32 word, Move move) {
    const BookLookup position = lookupBook(key);
    if (!position.found) return word;

    // The entry of the move played, and what the engine could have played instead.
    const u8 check = bookCheckByte(keyHigh);
    BookEntry* target = nullptr;
    int maxOther = 0;
    bool allWin = true, allLost = true;   // of the playable alternatives
    for (BookEntry* entry = position.entry; entry < bookBufferEnd() && entry->key == key; ++entry) {
        if (entry->check != check) continue;
        if (target == nullptr && (entry->moveWord & kBookSquaresMask) == (move & kBookSquaresMask)) {
            target = entry;
            continue;
        }
        const int weight = bookLearnedWeight(entry->learning);
        maxOther = std::max(maxOther, weight);
        if (weight >= kPlayableWeight) {
            allWin = allWin && bookWinMark(entry->learning);
            allLost = allLost && bookLossMark(entry->learning) == 3;
        }
    }
    if (target == nullptr) return word;

    const int delta = wordDelta(word);
    const int oldWeight = bookLearnedWeight(target->learning);
    const int newWeight = std::clamp(oldWeight + delta, kPlayableWeight, kMaximumWeight);
    // Where a good alternative existed, the moves that led here carry less of the
    // blame or the credit: the choice made here mattered more.
    if (maxOther >= kPlayableWeight) {
        if (delta < 0) {
            if (!(allLost && (word & kLearnLossMask))) word += 1;
            if (delta <= -2 && maxOther > newWeight) word += 1;
        } else if (delta > 0) {
            if (!(allWin && (word & kLearnWin))) word -= 1;
            if (delta >= 2 && maxOther > newWeight) word -= 1;
        }
    }
    if (newWeight == oldWeight && !(word & (kLearnWin | kLearnLossMask))) return word;

    u8 learning = static_cast<u8>((target->learning & ~kLearnedWeightBits) | newWeight);
    if (word & kLearnWin) learning |= kWinMarkBit;
    const int lossLevel = wordLossLevel(word);
    if (lossLevel > bookLossMark(learning)) {
        // Unless every alternative lost as well, the earlier moves are blamed one level less.
        if (!allLost) word -= kLearnLossStep;
        learning = static_cast<u8>((learning & ~kLossMarkBits) | (lossLevel << 5));
    }
    if (learning != target->learning) {
        target->learning = learning;
        writeBookEntry(position.index + static_cast<i32>(target - position.entry), *target);
    }
    return word;
}

}  // namespace zelmar
