/*
 * Reads Polyglot opening books, computes the Polyglot key of a position, turns Polyglot move codes
 * into legal engine moves, and walks the book from the start position into book candidates.
 * loadPolyglotBook decodes the file's big-endian 16-byte records. walkPolyglotBook resets the
 * shared root position and lets a Walker follow the book's moves with make/unmake. At each
 * position it finds entries by polyglotKey, using a binary search that needs the entries sorted by
 * key. It records candidates under the engine's own key of the position, not the Polyglot key.
 */
#include "book/polyglot_book.h"

#include <algorithm>
#include <unordered_map>

#include "board/castling.h"
#include "board/make_move.h"
#include "board/movegen.h"
#include "board/root.h"
#include "board/setup.h"
#include "book/file_bytes.h"
#include "book/polyglot_random64.h"

namespace zelmar {

namespace {

// Bytes that do not fill a whole entry at the end of the file are ignored.
constexpr int kPolyglotEntryBytes = 16;

// The first byte is the most significant: {0x01, 0x02} with count 2 gives 0x0102 = 258. A count of
// up to 8 fits in the u64.
u64 bigEndian(const u8* bytes, int count) {
    u64 value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
    return value;
}

// Pieces are numbered black pawn 0, white pawn 1, black knight 2, ... white king 11.
int pieceKind(int colour, int type) { return 2 * (type - 1) + (colour == White ? 1 : 0); }

// A right is held while the king and that wing's castling rook have not moved.
bool holdsCastlingRight(const Position& pos, int colour, int wing) {
    // Rights are not read from stored flags but derived from move counts. This makes a captured or
    // replaced rook end the right.
    const int rook = castlingSetup.rookSquare[colour][wing];
    return pos.movedCount[pos.kingSquare(colour)] == 0 && pos.pieceType[rook] == Rook &&
           pos.pieceColour[rook] == colour && pos.movedCount[rook] == 0;
}

// Promotion field: knight 1, bishop 2, rook 3, queen 4.
constexpr int kPromotionKinds[5] = {0, KindPromoKnight, KindPromoBishop, KindPromoRook, KindPromoQueen};

}  // namespace

// XOR does not depend on order, so pieces, rights, en passant and turn can be folded in any
// sequence. A white pawn, kind 1, on square 8 uses entry 64·1+8 = 72.
u64 polyglotKey(const Position& pos) {
    u64 key = 0;
    for (int square = 0; square < 64; ++square)
        if (pos.pieceType[square])
            key ^= kPolyglotRandom64[64 * pieceKind(pos.pieceColour[square], pos.pieceType[square]) + square];
    // Each right held adds entry 768 + 2·colour + wing.
    for (int colour = White; colour <= Black; ++colour)
        for (int wing = 0; wing < 2; ++wing)
            if (holdsCastlingRight(pos, colour, wing)) key ^= kPolyglotRandom64[kPolyglotCastleIndex + 2 * colour + wing];
    // The board keeps an en passant square only when a pawn can take on it.
    if (pos.enPassant) key ^= kPolyglotRandom64[kPolyglotEnPassantIndex + fileOf(pos.enPassant)];
    // Only White to move adds the turn entry; Black to move leaves the key unchanged.
    if (pos.sideToMove == White) key ^= kPolyglotRandom64[kPolyglotTurnIndex];
    return key;
}

// The entries are cleared first, so a failed read leaves the vector empty. Each record is split
// into key (bytes 0-7), move (8-9), weight (10-11) and learn (12-15).
bool loadPolyglotBook(const std::string& path, std::vector<PolyglotEntry>& entries) {
    entries.clear();
    std::vector<u8> bytes;
    if (!readFileBytes(path, bytes)) return false;
    entries.reserve(bytes.size() / kPolyglotEntryBytes);
    for (std::size_t at = 0; at + kPolyglotEntryBytes <= bytes.size(); at += kPolyglotEntryBytes) {
        const u8* b = bytes.data() + at;
        entries.push_back({bigEndian(b, 8), static_cast<u16>(bigEndian(b + 8, 2)), static_cast<u16>(bigEndian(b + 10, 2)),
                           static_cast<u32>(bigEndian(b + 12, 4))});
    }
    return true;
}

// With a1 as square 0, e2-e4 is from 12 and to 28, so the code is 12·64 + 28 = 796. A result of 0
// tells the walker to skip the entry.
Move polyglotMove(Position& pos, u16 move) {
    const int from = move >> 6 & 63;
    int to = move & 63;
    const int promotion = move >> 12 & 7;
    // Field values 5 to 7 name no piece and give no move.
    if (promotion > 4) return 0;
    const int side = pos.sideToMove;
    if (pos.pieceType[from] == King && pos.pieceType[to] == Rook && pos.pieceColour[to] == side) {
        // King takes own rook: castling, which standard chess writes with the king's destination.
        if (!castlingSetup.chess960) to = to > from ? from + 2 : from - 2;
        // The move is only accepted if it really is castling, so a king-to-own-rook code that is
        // not castling gives 0.
        const Move castling = findLegalMove(pos, from, to, 0);
        return isCastling(castling) ? castling : 0;
    }
    return findLegalMove(pos, from, to, kPromotionKinds[promotion]);
}

namespace {

// Holds a reference to the book, which must outlive the walk. It gathers its results in walk.
struct Walker {
    const std::vector<PolyglotEntry>& book;
    PolyglotWalk walk;
    std::unordered_map<u64, int> pliesLeftAt;   // deepest remaining depth each position was expanded with

    void visit(Position& pos, int pliesLeft) {
        const u64 key = polyglotKey(pos);
        // try_emplace inserts the depth only on a first visit. Otherwise it points at the depth
        // already stored.
        auto [seen, firstVisit] = pliesLeftAt.try_emplace(key, pliesLeft);
        if (!firstVisit) {
            // A transposition reached with more plies to go must be followed further.
            if (seen->second >= pliesLeft) return;
            seen->second = pliesLeft;
        }
        // Only the key of the probe entry matters. equal_range gives a correct range only if the
        // book is sorted by key in ascending order.
        const auto range = std::equal_range(book.begin(), book.end(), PolyglotEntry{key, 0, 0, 0},
                                            [](const PolyglotEntry& a, const PolyglotEntry& b) { return a.key < b.key; });
        if (range.first == range.second) return;

        struct Found {
            Move move;
            u16 weight;
        };
        std::vector<Found> moves;
        for (auto e = range.first; e != range.second; ++e) {
            const Move move = polyglotMove(pos, e->move);
            if (move)
                moves.push_back({move, e->weight});
            else if (firstVisit)
                ++walk.skippedMoves;
        }
        // A position counts only if at least one of its entries is legal.
        if (firstVisit && !moves.empty()) {
            ++walk.positions;
            u16 best = 0;
            for (const Found& f : moves) best = std::max(best, f.weight);
            // Candidates are keyed by the engine's own hash halves and side to move, so later
            // lookups need no Polyglot key.
            const u32 bookKeyOfPos = bookKey(pos.keyLow, pos.sideToMove);
            const u8 check = bookCheckByte(pos.keyHigh);
            for (const Found& f : moves)
                walk.candidates.push_back({bookKeyOfPos, check, static_cast<u16>(f.move & kBookSquaresMask),
                                           scaledStaticWeight(f.weight, best), f.weight});
        }
        // With one ply left, this position's moves are recorded but not played.
        if (pliesLeft <= 1) return;
        // Every book move is followed, light ones too: the opponent may play them.
        for (const Found& f : moves) {
            // make and unmake bracket each recursion, so pos is back to this position before the
            // next move is tried.
            make(pos, f.move);
            visit(pos, pliesLeft - 1);
            unmake(pos);
        }
    }
};

}  // namespace

// Overwrites whatever the root position held with the standard start and all castling rights. A
// maxPly of 0 or less returns an empty walk.
PolyglotWalk walkPolyglotBook(const std::vector<PolyglotEntry>& book, int maxPly) {
    Position& root = rootPosition();
    setupPosition(root, standardPlacement(), kStandardStart, kSetupAllRights);
    Walker walker{book, {}, {}};
    // The depth is clamped: maxPly 100 walks kBookMaxPly plies.
    if (maxPly > 0) walker.visit(root, std::min(maxPly, kBookMaxPly));
    return std::move(walker.walk);
}

}  // namespace zelmar
