#include "board/move_scoring.h"

#include <cstdlib>

#include "board/attack_queries.h"
#include "board/history.h"
#include "board/movegen.h"
#include "board/tables.h"

namespace zelmar {

u16 historyTable[2][384];

namespace {

inline bool capturesOrPromotes(Move move) {
    const int kind = moveKind(move);
    return kind != KindQuiet && kind != KindCastle;
}

// What the moving piece is worth in an exchange; a promoting pawn counts as a queen.
inline int movingValue(const Position& pos, Move move, bool anyPromotionAsQueen) {
    if (isPromotion(move) && (anyPromotionAsQueen || moveKind(move) == KindPromoQueen)) return kExchangeValue[Queen];
    return kExchangeValue[pos.pieceType[moveFrom(move)]];
}

// Neighbours of the enemy king (bit 1 << direction from the king) that a checking
// piece on `to` covers, with the king's own square counted as empty.
int checkCoverage(const Position& pos, int type, int kingSquare, int to, u32 blocked) {
    static constexpr u8 queenStraight[4] = {174, 61, 91, 199};
    static constexpr u8 queenDiagonal[4] = {230, 211, 188, 121};
    static constexpr u8 rookStraight[4] = {164, 56, 81, 194};
    static constexpr u8 queenTwoAway[4] = {165, 58, 85, 202};
    static constexpr u8 sliderLine[8] = {5, 10, 5, 10, 144, 96, 96, 144};
    static constexpr u8 knightJump[8] = {128, 16, 64, 32, 16, 128, 32, 64};
    // For a queen next to the king on a diagonal: the straight neighbour that can
    // stop its line, and the square behind it, per diagonal direction.
    static constexpr u8 diagonalStops[4][2][2] = {
        {{2, 32}, {4, 64}}, {{2, 16}, {1, 128}}, {{8, 128}, {4, 16}}, {{8, 64}, {1, 32}}};

    const int d = geometry.directionBetween[to][kingSquare];  // from the king towards `to`
    if (d == NoDirection) return 0;
    if (type == Knight) return d >= 8 ? knightJump[d - 8] : 0;
    if (type < Bishop || type > Queen || d >= 8) return 0;
    const bool adjacent = geometry.nextSquare[d][kingSquare] == to;
    if (adjacent && d < 4 && type == Queen) return queenStraight[d];
    if (adjacent && d < 4 && type == Rook) return rookStraight[d];
    if (adjacent && type == Queen) {
        int cover = queenDiagonal[d - 4];
        for (const auto& stop : diagonalStops[d - 4])
            if (blocked & stop[0]) cover &= ~stop[1];
        return cover;
    }
    if (type == Queen && d < 4 && geometry.nextSquare[d][geometry.nextSquare[d][kingSquare]] == to)
        return queenTwoAway[d];
    return sliderLine[d];
}

}  // namespace

void scoreFullWidth(Position& pos, int side, int ply, ScoredMove* begin, ScoredMove* end) {
    const u16* history = historyTable[side];
    const AttackRecord* enemy = pos.attacks[side ^ 1];
    const int killer1 = pos.killers[0][ply], killer2 = pos.killers[1][ply];
    for (ScoredMove* m = begin; m != end; ++m) {
        const Move move = m->move;
        const int to = moveTo(move);
        const int index = historyIndex(pos.pieceType[moveFrom(move)], to);
        // Killers rank just above the best history values.
        const int h = index == killer1 ? 60002 : (index == killer2 ? 60001 : history[index]);
        // Quiet moves are ordered by history alone; captures and promotions by
        // material, lowered by what the exchange on the destination costs.
        if (!capturesOrPromotes(move)) {
            m->score = static_cast<i16>(h - 30000);
            continue;
        }
        int score = m->score;
        if (enemy[to].weights || h == 0) {
            const int threshold = exchangeThreshold(pos, move, side, false);
            const int value = movingValue(pos, move, false);
            if (threshold < value) score += threshold - value;
        }
        m->score = static_cast<i16>(score >= 0 ? score + 30003 : score - 30000);
    }
}

void scoreStatic(Position& pos, int side, ScoredMove* begin, ScoredMove* end, int mode) {
    const int them = side ^ 1;
    const int enemyKing = pos.kingSquare(them);
    const AttackRecord* own = pos.attacks[side];
    const AttackRecord* enemy = pos.attacks[them];
    u32 blocked = 0, flight = 0;

    if (mode & 2) {
        // Survey the enemy king's neighbours: occupied ones, free flight squares, and
        // the squares that only one of our pieces covers.
        for (u32 mask = pos.soleAttackers; mask;) {
            const int slot = highestSlot(mask);
            mask ^= 1u << slot;
            pos.soleCoverage[slot] = 0;
        }
        pos.soleAttackers = 0;
        for (int d = 0; d < 8; ++d) {
            const int n = geometry.nextSquare[d][enemyKing];
            if (n == NoSquare) continue;
            const u32 bit = 1u << d;
            if (pos.pieceColour[n] == them) {
                blocked |= bit;
                continue;
            }
            if (pos.pieceColour[n] == side && pos.pieceType[n] <= Bishop) blocked |= bit;
            if (!own[n].weights) {
                flight |= bit;
            } else if (own[n].count == 1) {
                pos.soleAttackers |= own[n].attackers;
                pos.soleCoverage[lowestSlot(own[n].attackers)] |= static_cast<u8>(bit);
            }
        }
    }

    for (ScoredMove* m = begin; m != end; ++m) {
        Move move = m->move;
        const int from = moveFrom(move), to = moveTo(move);
        int score = m->score;
        bool unchanged = true;
        if (enemy[to].weights) {
            const int threshold = exchangeThreshold(pos, move, side, true);
            const int value = movingValue(pos, move, true);
            if (threshold < value) {
                score += threshold - value;
                unchanged = false;
            }
        }
        if (mode & 2) {
            const int type = pos.pieceType[from];
            int r;
            if (move & kCheckBit)
                r = type | geometry.directionBetween[to][enemyKing] * 8;
            else
                r = givesCheck(pos, move, side);
            if (r) {
                move |= kCheckBit;
                if (unchanged) {
                    if ((r & 7) == Pawn) {
                        if (!flight) score += 2000;
                    } else {
                        const int newType = isPromotion(move) ? kPromotionType[moveKind(move)] : type;
                        const u32 cover = checkCoverage(pos, newType, enemyKing, to, blocked);
                        if (((flight | pos.soleCoverage[pos.slotOf(from)]) & ~cover) == 0) score += 2000;
                    }
                }
                const int distance = std::abs(fileOf(to) - fileOf(enemyKing)) + std::abs(rankOf(to) - rankOf(enemyKing));
                score += pos.checkBonus + 8 * (r & 7) - 8 * distance;
            }
        }
        score += pos.hanging[from] >> 6;
        m->move = move;
        m->score = static_cast<i16>(score);
    }
}

}  // namespace zelmar
