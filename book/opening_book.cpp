#include "book/opening_book.h"

#include <algorithm>

#include "board/game_record.h"
#include "board/make_move.h"
#include "board/movegen.h"
#include "board/repetition.h"
#include "book/random.h"
#include "core/engine_state.h"
#include "core/option_flags.h"
#include "core/settings.h"

namespace zelmar {

OpeningBook openingBook;
BookAnnouncement bookAnnouncement{"NO BOOK FOUND", 0};

namespace {

constexpr int kWindowBefore = 20;   // entries read before the binary-search hit
constexpr int kBookPlies = 8;       // the book is asked until this many plies after its last hit

// Tournament play trusts a move less the more often it lost: the loss mark
// divides its base value by 2, 4 or 16.
constexpr int kLossShift[4] = {0, 1, 2, 4};

void updateAnnouncement() {
    const u32 status = openingBook.status;
    bookAnnouncement.status = (status & kBookReadOnly)   ? "READ ONLY BOOK - NO LEARNING"
                              : (status & kBookNotFound) ? "NO BOOK FOUND"
                                                         : "Loaded OK";
    bookAnnouncement.positions = openingBook.entryCount;
}

void closeFile() {
    if (openingBook.file != nullptr) std::fclose(openingBook.file);
    openingBook.file = nullptr;
    openingBook.entryCount = 0;
    openingBook.bufferEnd = 0;
}

// A book is its entry count and exactly that many entries: a file whose size
// does not fit its count (a cut-off book, another program's file, a directory)
// is not one.
bool holdsABook(std::FILE* file, i32& entryCount) {
    u8 header[kBookHeaderBytes];
    if (std::fseek(file, 0, SEEK_SET) != 0 || std::fread(header, 1, kBookHeaderBytes, file) != kBookHeaderBytes ||
        std::fseek(file, 0, SEEK_END) != 0)
        return false;
    const long size = std::ftell(file);
    const i32 count = static_cast<i32>(getLittle(header, kBookHeaderBytes));
    if (count < 0 || size != kBookHeaderBytes + static_cast<long>(count) * kBookEntryBytes) return false;
    entryCount = count;
    return true;
}

bool seekEntry(i32 index) {
    const long offset = kBookHeaderBytes + static_cast<long>(index) * kBookEntryBytes;
    return std::fseek(openingBook.file, offset, SEEK_SET) == 0;
}

// The binary-search hit at `mid` opens a window of entries around it; the
// position's entries start where the key first appears inside that window.
BookLookup readWindow(u32 key, i32 mid) {
    const i32 start = std::max(mid - kWindowBefore, 0);
    const i32 wanted = std::min<i32>(kBookWindow, openingBook.entryCount - start);
    // A short read leaves stale entries in the buffer: better no book move than a wrong one.
    if (readBookEntries(start, kBookWindow) < wanted) return {false, mid, nullptr};
    BookEntry* entry = openingBook.buffer + (mid - start);
    while (entry > openingBook.buffer && entry[-1].key == key) {
        --entry;
        --mid;
    }
    return {true, mid, entry};
}

// The pseudo-legal move with the entry's origin and destination; of several
// promotions the first listed stands for all.
Move listedMove(std::span<const Move> moves, u16 moveWord) {
    for (const Move move : moves)
        if (move != 0 && (move & kBookSquaresMask) == (moveWord & kBookSquaresMask)) return move & ~kCheckBit;
    return 0;
}

int entryWeight(const BookEntry& entry, bool learning) {
    return learning ? bookLearnedWeight(entry.learning) : 4 * bookStaticWeight(entry.moveWord);
}

// What the entry is worth in this Book Style, with its share of chance; 0 for a
// move the style does not consider, which draws no random number.
u32 entryValue(int style, const BookEntry& entry, bool learning) {
    const u32 w = static_cast<u32>(entryWeight(entry, learning));
    const u32 weightClass = w >> 2;
    switch (style) {
    case kBookWild: {
        if (weightClass < 1) return 0;
        const u32 first = nextRandom();
        const u32 second = nextRandom();
        return ((first & 15) + w) * ((second & 127) + 1);
    }
    case kBookWide:
        if (weightClass < 2) return 0;
        return ((nextRandom() & 255) + 1) * w;
    case kBookVaried:
        if (weightClass < 3) return 0;
        return ((nextRandom() & 7) + 1) * w;
    case kBookTournament: {
        if (weightClass < 3) return 0;
        u32 base = (256u << weightClass) * (4 + (w & 3));
        if (learning) {
            if (bookWinMark(entry.learning)) base <<= 1;
            base >>= kLossShift[bookLossMark(entry.learning)];
        }
        return ((nextRandom() & 63) + 1) * base;
    }
    default:
        return 0;
    }
}

}  // namespace

int openBook() {
    OpeningBook& book = openingBook;
    closeFile();
    book.file = std::fopen(settings.bookFileName, "r+b");
    if (book.file == nullptr) {
        book.file = std::fopen(settings.bookFileName, "rb");
        book.status |= book.file != nullptr ? kBookReadOnly : kBookNotFound;
    }
    int usable = 0;
    if (book.file != nullptr) {
        if (holdsABook(book.file, book.entryCount)) {
            usable = 1;
        } else {
            // Whatever the file is, it is no book to play from or learn into.
            closeFile();
            book.status = kBookNotFound;
        }
    }
    settings.optionFlags = usable ? settings.optionFlags | kOptionOwnBook : settings.optionFlags & ~kOptionOwnBook;
    updateAnnouncement();
    return usable;
}

void resetBookStatus() { openingBook.status = 0; }

void closeBook() { closeFile(); }

int readBookEntries(i32 index, i32 count) {
    OpeningBook& book = openingBook;
    if (static_cast<i64>(index) + count > book.entryCount) count = book.entryCount - index;
    count = std::min(count, kBookWindow);
    int read = 0;
    if (book.file != nullptr && count > 0 && seekEntry(index)) {
        u8 bytes[kBookWindow * kBookEntryBytes];
        read = static_cast<int>(std::fread(bytes, kBookEntryBytes, static_cast<std::size_t>(count), book.file));
        for (int i = 0; i < read; ++i) book.buffer[i] = decodeBookEntry(bytes + i * kBookEntryBytes);
    }
    book.bufferEnd = read;
    return read;
}

BookLookup lookupBook(u32 key) {
    const i32 count = openingBook.entryCount;
    i32 lo = 0, hi = count;
    // A negative count reads as an empty book.
    while (count > 0 && lo <= hi) {
        const i32 mid = lo + (hi - lo) / 2;
        if (mid == count || readBookEntries(mid, 1) < 1) break;
        const u32 probed = openingBook.buffer[0].key;
        if (probed == key) return readWindow(key, mid);
        if (key < probed)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return {false, lo, nullptr};
}

bool writeBookEntry(i32 index, const BookEntry& entry) {
    OpeningBook& book = openingBook;
    if (book.file == nullptr || (book.status & kBookReadOnly)) return false;
    u8 bytes[kBookEntryBytes];
    encodeBookEntry(entry, bytes);
    return seekEntry(index) && std::fwrite(bytes, kBookEntryBytes, 1, book.file) == 1 && std::fflush(book.file) == 0;
}

Move chooseBookMove(Position& root, u32 flags, std::span<const Move> moves) {
    const int style = bookStyle(flags);
    if (style == 0 || !(flags & kOptionOwnBook) || openingBook.file == nullptr) return 0;
    // Once the game has left the book for good, it is not asked again.
    if (gameRecord.progress.outOfBookPly != -1 && root.ply > gameRecord.progress.outOfBookPly + kBookPlies) return 0;
    const u32 key = bookKey(root.keyLow, root.sideToMove);
    const BookLookup position = lookupBook(key);
    if (!position.found) return 0;
    if (root.ply > gameRecord.progress.outOfBookPly) gameRecord.progress.outOfBookPly = root.ply;

    const u8 check = bookCheckByte(root.keyHigh);
    const bool learning = (flags & kOptionBookLearning) != 0;
    u32 best = 0;
    Move chosen = 0;
    for (const BookEntry* entry = position.entry; entry < bookBufferEnd() && entry->key == key; ++entry) {
        // Another position whose book key collides with the root's.
        if (entry->check != check) continue;
        Move move = listedMove(moves, entry->moveWord);
        if (move == 0) continue;
        // A move that leaves the king attacked, or that walks back into a
        // position of this game, is not played from the book.
        make(root, move);
        const bool playable = !leftKingAttacked(root) && countEarlier(root) == 0;
        if (playable && root.inCheck()) move |= kCheckBit;
        unmake(root);
        if (!playable) continue;
        const u32 value = entryValue(style, *entry, learning);
        if (value > best) {
            best = value;
            chosen = move;
        }
    }
    return chosen;
}

}  // namespace zelmar
