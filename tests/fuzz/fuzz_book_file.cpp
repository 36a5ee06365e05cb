#include <cstring>
#include <vector>

#include "board/game_moves.h"
#include "board/game_record.h"
#include "board/movegen.h"
#include "board/root.h"
#include "book/book_entry.h"
#include "book/opening_book.h"
#include "core/option_flags.h"
#include "core/settings.h"
#include "shell/time_control.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_targets.h"

namespace zelmar::fuzzing {

namespace {

constexpr const char* kBookName = "fuzz.zbk";

// The root's pseudo-legal moves, as the search hands them to the book.
std::vector<Move> rootMoves(Position& root) {
    const int ply = static_cast<int>(root.undoTop - root.undo);
    const int count = generateAll(root, root.sideToMove, ply, kModeFullWidth);
    std::vector<Move> moves;
    for (int i = 0; i < count; ++i) moves.push_back(root.listStart[ply][i].move);
    return moves;
}

// A lookup reports the first entry of the key inside the read buffer.
bool lookupConsistent(u32 key) {
    const BookLookup found = lookupBook(key);
    if (!found.found) return true;
    return found.entry >= openingBook.buffer && found.entry < bookBufferEnd() && found.entry->key == key &&
           (found.entry == openingBook.buffer || found.entry[-1].key != key);
}

// Asks the book for a move in every Book Style, with and without learned
// weights: the root stays as it was, and a chosen move is legal there.
bool choicesLegal(Position& root) {
    const std::vector<Move> moves = rootMoves(root);
    const u32 keyLow = root.keyLow, keyHigh = root.keyHigh;
    for (int style = kBookWild; style <= kBookTournament; ++style) {
        for (const u32 learning : {0u, kOptionBookLearning}) {
            gameRecord.progress.outOfBookPly = -1;
            const u32 flags = kOptionOwnBook | learning | static_cast<u32>(style) << 5;
            const Move move = static_cast<Move>(chooseBookMove(root, flags, moves) & ~kCheckBit);
            if (root.keyLow != keyLow || root.keyHigh != keyHigh) return false;
            if (move != 0 && findLegalMove(root, moveFrom(move), moveTo(move), moveKind(move)) != move) return false;
        }
    }
    return lookupConsistent(bookKey(keyLow, root.sideToMove));
}

}  // namespace

int fuzzBookFile(const u8* data, std::size_t size) {
    const InScratchFolder scratch;
    resetEngine();
    writeFile(kBookName, data, size);
    std::strcpy(settings.bookFileName, kBookName);
    int result = 0;
    if (openBook()) {
        // The first entry's own key, then the start position and the position after 1.e4.
        if (size >= kBookHeaderBytes + kBookEntryBytes && !lookupConsistent(decodeBookEntry(data + kBookHeaderBytes).key))
            result = 1;
        Position& root = rootPosition();
        if (!choicesLegal(root)) result = 1;
        if (!applyGameMove(findLegalMove(root, makeSquare(4, 1), makeSquare(4, 3), 0)) || !choicesLegal(root))
            result = 1;
    }
    closeBook();
    return result;
}

}  // namespace zelmar::fuzzing
