#include "search/move_ordering.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/attack_queries.h"
#include "board/castling.h"
#include "board/history.h"
#include "board/movegen.h"
#include "board/root.h"
#include "core/engine_state.h"
#include "core/search_state.h"
#include "core/settings.h"
#include "search/strength.h"

namespace zelmar {

alignas(64) MoveStatistics moveStatistics[2][384];

namespace {

constexpr int kHistoryScoreLimit = 60000;   // the killer marks 60001/60002 rank above it
constexpr int kTriesLimit = 65470;          // counts are halved before they overflow
constexpr u16 kNotQuiet = 0x6000;           // kind bits of captures, promotions and en passant

constexpr int kPawnStep[2] = {8, -8};

inline bool quietOrCastling(Move move) { return (move & kNotQuiet) == 0; }

inline int moveHistoryIndex(const Position& pos, Move move) {
    return historyIndex(pos.pieceType[moveFrom(move)], moveTo(move));
}

// Adds `depth` to the tries (and, for the cut move, the successes) of one move,
// halving the pair before it overflows, and refreshes its ratio. Values that stay
// the same are not written again: the line is shared by all threads.
void countTry(int side, int index, int depth, bool succeeded) {
    MoveStatistics& stats = moveStatistics[side][index];
    const int triesBefore = stats.tries, successBefore = stats.successes;
    int tries = triesBefore + depth;
    int success = successBefore + (succeeded ? depth : 0);
    if (tries >= kTriesLimit) {
        tries = (tries + 1) / 2;
        success = (success + 1) / 2;
    }
    if (tries != triesBefore) stats.tries = static_cast<u16>(tries);
    if (success != successBefore) stats.successes = static_cast<u16>(success);
    const u8 ratio = static_cast<u8>(std::min(255, success * 256 / tries));
    if (ratio != stats.ratio) stats.ratio = ratio;
}

void clearRootKillers() { std::memset(rootPosition().killers, 0, sizeof(rootPosition().killers)); }

// Standard castling: the king's two-square move towards an unmoved corner rook.
bool standardCastlingValid(const Position& pos, int side, int from, int to) {
    if (to == from + 2 && fileOf(from) <= 4) return castlingPathFree(pos, side, from, from + 1, from + 2, from + 3);
    if (to == from - 2 && fileOf(from) >= 4) return castlingPathFree(pos, side, from, from - 1, from - 2, from - 4);
    return false;
}

// Pawn moves: pushes to empty squares, diagonal captures and en passant. Returns the
// completed kind, or -1 when the pawn cannot make the move.
int pawnMoveKind(const Position& pos, int side, Move move) {
    const int from = moveFrom(move), to = moveTo(move);
    const int ahead = from + kPawnStep[side];
    const bool lastRank = rankOf(to) == (side == White ? 7 : 0);
    const int promotion = isPromotion(move) ? moveKind(move) : KindPromoQueen;
    if (fileOf(to) == fileOf(from)) {
        if (pos.pieceType[ahead]) return -1;
        if (to == ahead) return lastRank ? promotion : KindQuiet;
        const bool fromSecondRank = rankOf(from) == (side == White ? 1 : 6);
        return fromSecondRank && to == ahead + kPawnStep[side] && !pos.pieceType[to] ? KindQuiet : -1;
    }
    if (rankOf(to) != rankOf(ahead) || std::abs(fileOf(to) - fileOf(from)) != 1) return -1;
    if (pos.pieceColour[to] == (side ^ 1)) return lastRank ? promotion : KindCapture;
    return pos.enPassant && to == pos.enPassant ? KindEnPassant : -1;
}

}  // namespace

void addHistoryScore(int side, int index, int amount) {
    int score = historyTable[side][index] + amount;
    if (score > kHistoryScoreLimit) {
        for (auto& colour : historyTable)
            for (Relaxed<u16>& entry : colour) entry = static_cast<u16>((entry + 1) / 2);
        score = (score + 1) / 2;
    }
    historyTable[side][index] = static_cast<u16>(score);
}

void recordCutoff(Position& pos, int side, int ply, int depth, const ScoredMove* cut, const ScoredMove* listBegin) {
    const Move move = cut->move;
    if (!quietOrCastling(move)) return;
    const int index = moveHistoryIndex(pos, move);

    if (pos.killers[0][ply] != index) {
        pos.killers[1][ply] = pos.killers[0][ply];
        pos.killers[0][ply] = static_cast<u16>(index);
    }
    addHistoryScore(side, index, depth * depth);
    countTry(side, index, depth, true);

    // The quiet moves tried before the cut (or skipped as futile) failed to cut here.
    const int cutMark = kHashMoveScore + depth;
    for (const ScoredMove* entry = cut - 1; entry >= listBegin; --entry) {
        if (entry->score >= cutMark || entry->score == kIllegalScore || !quietOrCastling(entry->move)) continue;
        countTry(side, moveHistoryIndex(pos, entry->move), depth, false);
    }
}

void rootBonus(const Position& pos, int side, Move move, int depth) {
    if (quietOrCastling(move)) addHistoryScore(side, moveHistoryIndex(pos, move), depth * depth);
}

void clearOrderingStatistics() {
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < 384; ++i) {
            historyTable[side][i] = 0;
            moveStatistics[side][i].tries = 1;
            moveStatistics[side][i].successes = 0;
            moveStatistics[side][i].ratio = 0;
        }
    clearRootKillers();
}

void ageOrderingStatistics(bool retainHash) {
    if (!retainHash) {
        clearOrderingStatistics();
        return;
    }
    // Keep a quarter of what earlier searches learnt; the ratios stay as they were.
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < 384; ++i) {
            historyTable[side][i] = static_cast<u16>(historyTable[side][i] >> 2);
            MoveStatistics& stats = moveStatistics[side][i];
            stats.tries = static_cast<u16>((stats.tries + 3) / 4);
            stats.successes = static_cast<u16>((stats.successes + 3) / 4);
        }
    clearRootKillers();
}

void setPruneThreshold(u32 targetMs) {
    i32 threshold = settings.forwardPruning;
    if (threshold >= 16 && threshold <= 240) {
        const u32 baseline = engineState.baselineSpeed;
        if (baseline < 256 || targetMs < 256) {
            threshold -= 16;
        } else {
            // Expected size of the search: the nodes one thread visits in the target
            // time, scaled by what the processors the engine may use add. The
            // machine sets the scale, not the threads of this search: with fewer
            // threads, or the strength limit on, the threshold stays as it is.
            const int processors = std::min<int>(engineState.coreThreadsMaximum, 8);
            const u64 expected = u64{baseline / 256} * std::min<u32>(targetMs / 256, 14400) / 16 *
                                 static_cast<u64>(kThreadSpeedup[processors - 1]);
            if (expected < 153600) threshold -= 16;
            if (expected > 307200) threshold += 16;
        }
    }
    searchState.pruneThreshold = threshold;
}

bool validateMove(const Position& pos, int side, Move& move) {
    const int from = moveFrom(move), to = moveTo(move);
    if (pos.pieceColour[from] != side) return false;
    const int type = pos.pieceType[from];
    const bool ontoOwnPiece = pos.pieceColour[to] == side;
    int kind;
    if (type == Pawn) {
        kind = pawnMoveKind(pos, side, move);
        if (kind < 0) return false;
    } else if (type == King && (ontoOwnPiece || std::abs(to - from) == 2)) {
        // Castling: onto the castling rook in Chess960, two squares along the rank otherwise.
        if (pos.movedCount[from] != 0) return false;
        const bool valid = castlingSetup.chess960 ? ontoOwnPiece && chess960CastlingAllowed(pos, side, from, to)
                                                  : !ontoOwnPiece && standardCastlingValid(pos, side, from, to);
        if (!valid) return false;
        kind = KindCastle;
    } else {
        // Every other move goes to a square the piece attacks; the king only to a safe one.
        if (ontoOwnPiece || !(pos.attacks[side][to].attackers & pos.slotBit[from])) return false;
        if (type == King && pos.attackedBy(side ^ 1, to)) return false;
        kind = pos.pieceType[to] ? KindCapture : KindQuiet;
    }
    move = static_cast<Move>((move & kCheckBit) | makeMove(from, to, kind));
    return true;
}

}  // namespace zelmar
