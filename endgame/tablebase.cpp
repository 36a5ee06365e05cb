#include "endgame/tablebase.h"

#include <atomic>
#include <memory>
#include <new>
#include <utility>

#include "board/castling.h"
#include "board/material.h"
#include "board/node_counter.h"
#include "board/score.h"
#include "board/tables.h"
#include "board/undo_flags.h"
#include "core/search_state.h"
#include "core/settings.h"
#include "endgame/node_evaluation.h"
#include "endgame/tablebase_access.h"

namespace zelmar {


namespace {

constexpr i32 kSmallestCache = 1024 * 1024;
constexpr int kRootWinThreshold = 7700;

int registeredLimit = 0;   // largest table found on the path
int pieceLimit = 0;        // the same once the tables have their cache; 0 otherwise

// One bit per material code: 1 the material may have a table, 0 it answered
// without a value. Cleared by every search thread without a lock; a lost
// update only costs a repeated probe.
std::unique_ptr<std::atomic<u8>[]> materialBits;

// Pawns, knights, bishops, rooks and queens of White, then of Black.
void materialCounts(const Position& pos, int (&counts)[10]) {
    for (int c = 0; c < 2; ++c) {
        const u32 m = pos.material[c];
        counts[5 * c + 0] = pawnCount(m);
        counts[5 * c + 1] = knightCount(m);
        counts[5 * c + 2] = bishopCount(m);
        counts[5 * c + 3] = rookCount(m);
        counts[5 * c + 4] = queenCount(m);
    }
}

int codeOf(const int (&counts)[10], int side) {
    int code = 2 + side;
    for (int digit = 0; digit < 10; ++digit)
        for (int i = 0; i < counts[digit]; ++i) code = code * 10 + digit;
    return code;
}

// Codes have at most limit - 2 digits after the leading 2 or 3.
std::size_t materialBytes(int limit) {
    std::size_t codes = 1;
    for (int i = 2; i < limit; ++i) codes *= 10;
    return codes / 2;
}

// A table describes the position without castling rights; while one side can
// still castle the position is not the table's.
bool castlingPossible(const Position& pos) {
    for (int c = 0; c < 2; ++c) {
        if (!pos.rooks[c] || pos.movedCount[pos.kingSquare(c)] != 0) continue;
        for (int wing = 0; wing < 2; ++wing) {
            const int rook = castlingSetup.rookSquare[c][wing];
            if (pos.pieceType[rook] == Rook && pos.pieceColour[rook] == c && pos.movedCount[rook] == 0) return true;
        }
    }
    return false;
}

// Per type a group of three places filled from its start, highest slot first;
// the king last.
TablePieceSquares pieceSquares(const Position& pos, int colour) {
    TablePieceSquares squares{};
    const u32 byType[5] = {pos.pawns[colour], pos.knights[colour], pos.bishops[colour], pos.rooks[colour],
                           pos.queens[colour]};
    for (int t = 0; t < 5; ++t) {
        int place = 0;
        for (u32 mask = byType[t]; mask && place < kTableGroupSize;) {
            const int slot = highestSlot(mask);
            mask ^= 1u << slot;
            squares.square[t * kTableGroupSize + place++] = pos.pieceList[colour][slot];
        }
    }
    squares.square[kTableKingPlace] = static_cast<u8>(pos.kingSquare(colour));
    return squares;
}

}  // namespace

int tablebasePieceLimit() { return pieceLimit; }

bool setUpTablebases(bool rescan) {
    if (rescan) registeredLimit = initialiseTableAccess(settings.tablebasePath);
    pieceLimit = registeredLimit;
    materialBits.reset();
    if (pieceLimit == 0) return true;

    while (!setTableCache(static_cast<std::size_t>(settings.tablebaseCacheSize))) {
        const i32 half = settings.tablebaseCacheSize / 2;
        if (half < kSmallestCache) {
            pieceLimit = 0;
            return false;
        }
        settings.tablebaseCacheSize = half;
    }

    const std::size_t bytes = materialBytes(pieceLimit);
    materialBits.reset(new (std::nothrow) std::atomic<u8>[bytes]);
    if (!materialBits) {
        pieceLimit = 0;
        return false;
    }
    for (std::size_t i = 0; i < bytes; ++i) materialBits[i].store(0xFF, std::memory_order_relaxed);
    return true;
}

void shutDownTablebases() {
    closeTableAccess();
    materialBits.reset();
    registeredLimit = pieceLimit = 0;
}

void startTablebaseSearch() {
    searchState.tablebasePieces = pieceLimit;
    for (NodeCounter& counter : nodeCounters) counter.tablebaseHits = 0;
}

bool distrustTablebasesAtRoot(int rootScore, int bestMoveScore) {
    if (searchState.tablebasePieces == 0 || rootScore <= kRootWinThreshold || bestMoveScore >= rootScore) return false;
    searchState.tablebasePieces = 0;
    return true;
}

int materialCode(const Position& pos, int side) {
    int counts[10];
    materialCounts(pos, counts);
    return codeOf(counts, side);
}

bool materialMayHaveTable(int code) {
    if (!materialBits || code < 0 || static_cast<std::size_t>(code >> 3) >= materialBytes(pieceLimit)) return false;
    return (materialBits[code >> 3].load(std::memory_order_relaxed) >> (code & 7)) & 1;
}

// Never inlined: rare in the search, it stays out of the node evaluation's hot code.
[[gnu::noinline]] bool probePosition(const Position& pos, int side, int& value) {
    if (!materialBits || castlingPossible(pos)) return false;
    int counts[10];
    materialCounts(pos, counts);
    int table = findTable(counts);
    if (table == 0) return false;

    // A table exists, so the material fits the bits.
    const int code = codeOf(counts, side);
    std::atomic<u8>& bits = materialBits[code >> 3];
    const u8 bit = static_cast<u8>(1u << (code & 7));
    if (!(bits.load(std::memory_order_relaxed) & bit)) return false;

    // A table stored with the colours exchanged is asked for the mirrored position.
    TablePieceSquares first = pieceSquares(pos, White), second = pieceSquares(pos, Black);
    int tableSide = side;
    const bool invert = table < 0;
    if (invert) {
        table = -table;
        tableSide ^= 1;
        std::swap(first, second);
    }
    if (!tablePresent(table, tableSide)) return false;

    const u64 index = tableIndex(table, first, second, pos.enPassant ? pos.enPassant : kTableNoEnPassant, invert);
    const int v = probeTableValue(table, tableSide, index);
    if (v == kTableNoValue) {
        bits.fetch_and(static_cast<u8>(~bit), std::memory_order_relaxed);
        return false;
    }
    ++nodeCounters[pos.threadIndex].tablebaseHits;
    value = v;
    return true;
}

TablebaseVerdict tablebaseVerdict(int value, int ply, int drawScore) {
    if (value > 0) {
        // Mate in n moves: the last of them is made at ply + 2n - 1.
        const int n = kTableNoValue - value;
        return {-matedAt(ply + 2 * n - 1), kResultWin};
    }
    if (value < 0) {
        // Mated in m moves, at ply + 2m; m = 0 is a side checkmated already.
        const int m = value - kTableMatedBase;
        return {matedAt(ply + 2 * m), kResultLoss};
    }
    return {drawScore, kResultTablebaseDraw};
}

}  // namespace zelmar
