#include "board/move_scoring.h"

#include <cstdlib>

#include "board/attack_queries.h"
#include "board/history.h"
#include "board/king_survey.h"
#include "board/movegen.h"
#include "board/tables.h"

namespace zelmar {

Relaxed<u16> historyTable[2][384];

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

// Most moves can be seen not to check from the squares alone: a plain move checks
// only from a square on a line or a knight's jump from the king, or by leaving a
// line through the king. Castling and en passant move a second piece and are always asked.
inline bool mayGiveCheck(Move move, int from, int to, int king) {
    return isCastling(move) || isEnPassant(move) || geometry.directionBetween[king][to] != NoDirection ||
           geometry.directionBetween[king][from] != NoDirection;
}

}  // namespace

void scoreFullWidth(Position& pos, int side, int ply, ScoredMove* begin, ScoredMove* end) {
    const Relaxed<u16>* history = historyTable[side];
    const AttackRecord* enemy = pos.attacks[side ^ 1];
    const int killer1 = pos.killers[0][ply], killer2 = pos.killers[1][ply];
    for (ScoredMove* m = begin; m != end; ++m) {
        const Move move = m->move;
        const int to = moveTo(move);
        const int index = historyIndex(pos.pieceType[moveFrom(move)], to);
        // Killers rank just above the best history values.
        const int h = index == killer1 ? 60002 : (index == killer2 ? 60001 : static_cast<int>(history[index]));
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
    const AttackRecord* enemy = pos.attacks[them];
    KingSurvey survey{0, 0, 0};
    // Which of the enemy king's neighbours are free flight squares, and which only
    // one of our pieces covers: a check that takes all of them away comes first.
    if (mode & 2) survey = surveyKingNeighbours(pos, enemyKing, side);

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
            else if (mayGiveCheck(move, from, to, enemyKing))
                r = givesCheck(pos, move, side);
            else
                r = 0;
            if (r) {
                move |= kCheckBit;
                if (unchanged) {
                    if ((r & 7) == Pawn) {
                        if (!survey.flight) score += 2000;
                    } else {
                        const int newType = isPromotion(move) ? kPromotionType[moveKind(move)] : type;
                        const u32 cover = checkCoverage(newType, enemyKing, to, survey.blocked);
                        if (((survey.flight | pos.soleCoverage[pos.slotOf(from)]) & ~cover) == 0) score += 2000;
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
