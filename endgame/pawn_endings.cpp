#include "endgame/pawn_endings.h"

#include <array>

#include "board/attack_queries.h"
#include "board/material.h"
#include "board/tables.h"
#include "board/undo_flags.h"
#include "endgame/node_evaluation.h"
#include "eval/pawn_tables.h"
#include "eval/root_preparation.h"

namespace zelmar {

namespace {

constexpr int kNoRace = 99;

// A backward pawn whose stop square the enemy pawns hold, by its rank.
constexpr int kBackward[8] = {0, 12, 8, 4, 2, 1, 1, 1};
constexpr int kDoubled[8] = {9, 9, 10, 11, 11, 10, 9, 9};
constexpr int kIsolated[8] = {8, 11, 14, 16, 16, 14, 11, 8};
// Passed pawns by the moves m they still need to queen.
constexpr int kPasser[8] = {266, 196, 137, 90, 54, 30, 30, 18};
constexpr int kFreePasser[8] = {136, 100, 70, 46, 28, 16, 16, 6};
constexpr int kUnstoppable[8] = {1124, 996, 904, 828, 750, 696, 696, 636};
// A passer defended by a pawn, or with a pawn ready to defend it, by its rank.
constexpr int kSupportedPasser[8] = {0, 6, 6, 12, 24, 48, 96, 0};
constexpr int kEscort[8] = {0, 2, 2, 4, 8, 16, 32, 0};
// Opposition and tempo, by the kings' Manhattan distance adjusted by the spare moves.
constexpr int kOpposition[17] = {0, 54, -54, 33, -33, 24, -24, 15, -15, 12, -12, 9, -9, 6, -6, 0, 0};

// King placement, the same from either edge: rows for ranks 1 and 8, 2 and 7, 3 and
// 6, 4 and 5.
constexpr int kKingRows[32] = {
    -2, 2,  6,  10, 10, 6,  2,  -2,  //
    2,  10, 14, 18, 18, 14, 10, 2,   //
    6,  14, 22, 26, 26, 22, 14, 6,   //
    10, 18, 26, 34, 34, 26, 18, 10,
};
// The plain centralisation of a lone king, folded the same way; below 9 only on
// the corners and the edge squares next to them.
constexpr int kCentreRows[32] = {
    1,  8,  16, 24, 24, 16, 8,  1,   //
    8,  32, 40, 48, 48, 40, 32, 8,   //
    16, 40, 56, 64, 64, 56, 40, 16,  //
    24, 48, 64, 72, 72, 64, 48, 24,
};
constexpr int folded(const int* rows, int square) {
    const int rank = rankOf(square);
    return rows[(rank < 4 ? rank : 7 - rank) * 8 + fileOf(square)];
}
constexpr int kCornerZone = 9;

inline int absolute(int x) { return x < 0 ? -x : x; }
inline int fileGap(int a, int b) { return absolute(fileOf(a) - fileOf(b)); }
inline int rankGap(int a, int b) { return absolute(rankOf(a) - rankOf(b)); }
inline int steps(int a, int b) {
    const int files = fileGap(a, b), ranks = rankGap(a, b);
    return files > ranks ? files : ranks;
}
inline int manhattan(int a, int b) { return fileGap(a, b) + rankGap(a, b); }
inline int lesser(int a, int b) { return a < b ? a : b; }
inline int greater(int a, int b) { return a > b ? a : b; }

inline int pawnAttackers(const AttackRecord& record) { return (record.weights & kPawnAttackMask) >> 10; }

// Lowest rank at or above `from` in a file's rank bits, or `none`.
inline int lowestRankFrom(int ranks, int from, int none) {
    const int bits = ranks & (0xFF << from) & 0xFF;
    return bits ? geometry.lowestBit[bits] : none;
}

// A passed pawn or candidate remembered for the pair test and the king race.
struct PawnRecord {
    int pawn, promotion, moves, catchDistance;
};

struct ColourState {
    PawnRecord list[8];
    int count;
};

// The defending king in the corner of a rook pawn with every pawn on that file,
// the attacker's pawns all behind the defender's: no way through.
bool rookFileCornerDraw(const Position& pos, int stronger, int weaker) {
    const int king = pos.kingSquare(weaker);
    if (folded(kCentreRows, king) >= kCornerZone) return false;
    const int strongPawns = pawnCount(pos.material[stronger]), weakPawns = pawnCount(pos.material[weaker]);
    for (int file = 0; file <= 7; file += 7) {
        const int strong = pos.pawnFileBits[stronger][file + 1], weak = pos.pawnFileBits[weaker][file + 1];
        if (geometry.bitCount[strong] != strongPawns || geometry.bitCount[weak] != weakPawns) continue;
        if (steps(king, makeSquare(file, stronger == White ? 7 : 0)) > 1) continue;
        if (weak) {
            // Ranks from the stronger side: its rearmost pawn against the weaker side's
            // pawn that has come furthest towards it.
            const bool behind = stronger == White ? geometry.lowestBit[strong] < geometry.lowestBit[weak]
                                                  : geometry.highestBit[strong] > geometry.highestBit[weak];
            if (!behind) continue;
        }
        return true;
    }
    return false;
}

// The square of the pawn's file `ranksFromHome` ranks up from colour's first rank.
inline int onFile(int file, int ranksFromHome, int flip) { return makeSquare(file, ranksFromHome) ^ flip; }

// The enemy king on a diagonal through x at least two steps away: it needs a step
// more than its king distance suggests to get level with x.
inline int diagonalDetour(int king, int x) {
    const int distance = steps(king, x);
    return distance >= 2 && manhattan(king, x) == 2 * distance ? 1 : 0;
}

}  // namespace

int kingInTime(const Position& pos, int colour, int target, int tempo, int& closeCalls) {
    const int own = pos.kingSquare(colour), other = pos.kingSquare(colour ^ 1);
    if (steps(own, target) == 1) return 1;
    const int mine = steps(own, target) - tempo, theirs = steps(other, target);
    if (theirs >= mine + 2) return 1;
    if (theirs < mine) return 0;

    // Level race: compare the file and rank paths. A king that is behind on one
    // axis loses unless the other axis makes up for it; kings coming from opposite
    // sides of the target get in each other's way, which helps the runner.
    const int targetFile = fileOf(target), targetRank = rankOf(target);
    const int x = fileGap(own, target) - tempo - fileGap(other, target);
    const int y = rankGap(own, target) - tempo - rankGap(other, target);
    const int ownFile = fileOf(own), otherFile = fileOf(other), ownRank = rankOf(own), otherRank = rankOf(other);
    const bool acrossFile = (ownFile < targetFile && otherFile > targetFile) ||
                            (ownFile > targetFile && otherFile < targetFile);
    const bool acrossRank = (ownRank < targetRank && otherRank > targetRank) ||
                            (ownRank > targetRank && otherRank < targetRank);
    const int fileLimit = targetFile == 0 || targetFile == 7 ? -99 : (acrossFile ? (acrossRank ? 0 : -1) : -2);
    const int rankLimit = targetRank == 0 || targetRank == 7 ? -99 : (acrossRank ? (acrossFile ? 0 : -1) : -2);
    if (x >= 1 && y > rankLimit) return 0;
    if (y >= 1 && x > fileLimit) return 0;
    ++closeCalls;
    return 1;
}

// Never inlined: rare in the search, it stays out of the node evaluation's hot code.
[[gnu::noinline]] int pawnEndingEvaluation(Position& pos, int side, int score, int stronger, int weaker,
                                           EndgameVerdict& verdict) {
    PawnEndingTerms terms;
    return pawnEndingEvaluation(pos, side, score, stronger, weaker, verdict, terms);
}

int pawnEndingEvaluation(Position& pos, int side, int score, int stronger, int weaker, EndgameVerdict& verdict,
                         PawnEndingTerms& terms) {
    pos.secondThreat[White] = pos.secondThreat[Black] = 0;
    terms = PawnEndingTerms{};
    terms.best[White] = terms.best[Black] = kNoRace;
    terms.racingPawn[White] = terms.racingPawn[Black] = NoSquare;
    terms.racingQueen[White] = terms.racingQueen[Black] = NoSquare;

    if (rookFileCornerDraw(pos, stronger, weaker)) {
        verdict.resultKind = kResultTablebaseDraw;
        return 0;
    }

    ColourState state[2];
    state[White].count = state[Black].count = 0;
    int total = 0;

    for (int c = White; c <= Black; ++c) {
        const int them = c ^ 1;
        const int flip = c == White ? 0 : 56;
        const int step = c == White ? 8 : -8;
        const int themToMove = side != c ? 1 : 0;
        const int ownKing = pos.kingSquare(c), enemyKing = pos.kingSquare(them);
        const AttackRecord* own = pos.attacks[c];
        const AttackRecord* enemy = pos.attacks[them];
        int& ownProximity = terms.proximity[c];
        int& enemyProximity = terms.proximity[them];
        ColourState& list = state[c];

        // Pawn ranks per file (-1..8 at index file + 1) as this colour sees them.
        int ownRanks[10], enemyRanks[10];
        u32 patterns[10];
        for (int i = 0; i < 10; ++i) {
            const u8 mine = pos.pawnFileBits[c][i], theirs = pos.pawnFileBits[them][i];
            ownRanks[i] = c == White ? mine : kReversedRanks[mine];
            enemyRanks[i] = c == White ? theirs : kReversedRanks[theirs];
            patterns[i] = kNeighbourCounters[counterIndex(static_cast<u8>(ownRanks[i]), static_cast<u8>(enemyRanks[i]))];
        }

        for (u32 mask = pos.pawns[c] & pos.liveSlots[c]; mask;) {
            const int slot = highestSlot(mask);
            mask ^= 1u << slot;
            const int p = pos.pieceList[c][slot];
            const int f = fileOf(p), r = rankOf(p ^ flip);
            const int q1 = p + step;
            int v = evalTables.pst[Pawn][c][p];

            terms.distance[White][c] += steps(pos.kingSquare(White), p);
            terms.distance[Black][c] += steps(pos.kingSquare(Black), p);

            const u32 pattern = patterns[f] + patterns[f + 2];
            const int ownNeighbours = ownRanks[f] | ownRanks[f + 2];
            const int enemyNeighbours = enemyRanks[f] | enemyRanks[f + 2];
            const bool stopCovered = own[q1].weights & kPawnAttackMask;
            const bool enemyOnStop = pos.pieceColour[q1] == them;

            // Weak: nothing defends the square in front and no neighbour can come up.
            if (!stopCovered && supportCount(pattern, r) == 0) {
                v -= kWeakness[(p ^ flip) + 8];  // the hole in front of the pawn
                if (enemyOnStop) v -= kWeakness[(p ^ flip) + 8];
                // Backward: the enemy pawns next door hold the way forward before an
                // own neighbour can catch up.
                const int e = lowestRankFrom(enemyNeighbours, r + 2, 8);
                const int o = lowestRankFrom(ownNeighbours, r, 6);
                if (e <= 6 && e <= o + 2 && controlCount(pattern, e - 1) > supportCount(pattern, e - 1)) {
                    v -= 3;
                    const int stopAttackers = pawnAttackers(enemy[q1]);
                    if (stopAttackers) v -= kBackward[r];
                    if (!(enemyOnStop && pos.pieceType[q1] == Pawn)) {
                        if (stopAttackers == 2) v -= kBackward[r];
                        if (enemy[q1].count > own[q1].count) v -= 4;
                    }
                }
            }

            if (stopCovered && r >= 3) v += (v >> 2) + r;
            if (geometry.bitCount[ownRanks[f + 1]] >= 2) v -= kDoubled[f];

            const int front = pos.pieceType[q1] == NoPiece && r != 6 ? q1 + step : q1;
            ownProximity += manhattan(ownKing, front);
            enemyProximity += manhattan(enemyKing, front);

            // Passed: the enemy cannot take it now, and every square up to the
            // promotion square is free of pawns and of enemy pawn control. The free
            // squares the own side controls at least as well count as spare moves.
            bool passed = true;
            if (themToMove &&
                (pawnAttackers(enemy[p]) > pawnAttackers(own[p]) || (pos.enPassant && pos.enPassant == p - step))) {
                passed = false;
            } else {
                bool free = true;
                for (int s = q1;; s += step) {
                    if (free) {
                        if (pos.pieceType[s] == NoPiece && enemy[s].weights <= own[s].weights)
                            ++terms.spare[c];
                        else
                            free = false;
                    }
                    if ((enemy[s].weights & kPawnAttackMask) || pos.pieceType[s] == Pawn) {
                        passed = false;
                        break;
                    }
                    if (rankOf(s ^ flip) == 7) break;
                }
            }

            const int promotion = onFile(f, 7, flip);
            if (passed) {
                const int kingAhead = fileOf(ownKing) == f && rankOf(ownKing ^ flip) > r ? 1 : 0;
                const int m = 7 - r - (r == 1 ? 1 : 0) + kingAhead;
                const int reach = steps(enemyKing, promotion) - themToMove;

                // Outside the square, or escorted home by its own king.
                int closeCalls = 0;
                bool unstoppable = m < reach;
                if (!unstoppable) {
                    const int ownTempo = 1 - themToMove;
                    if (kingInTime(pos, c, p, ownTempo, closeCalls)) {
                        if (f >= 1 && f <= 6) {
                            unstoppable = kingInTime(pos, c, promotion, ownTempo, closeCalls);
                        } else {
                            // A rook pawn is only safe when the enemy king cannot
                            // get to b7 (g7 for the h-pawn) and so into the corner.
                            const int key = onFile(f == 0 ? 1 : 6, 6, flip);
                            unstoppable = !kingInTime(pos, them, key, themToMove, closeCalls);
                        }
                    }
                }

                int catchDistance = 0;
                if (unstoppable) {
                    if (m < terms.best[c]) {
                        terms.best[c] = m;
                        terms.close[c] = closeCalls;
                        terms.racingPawn[c] = p;
                        terms.racingQueen[c] = promotion;
                    }
                } else {
                    catchDistance = greater(0, m - kingAhead + themToMove - absolute(fileOf(enemyKing) - f));
                }

                // Where the enemy king would catch it.
                const int catchSquare = onFile(f, 7 - catchDistance, flip);
                const int catchTerm = 2 * (steps(enemyKing, catchSquare) + manhattan(enemyKing, catchSquare));
                ownProximity += manhattan(ownKing, catchSquare);
                enemyProximity += catchTerm;

                // Two passers far enough apart that the king cannot stop one and
                // then the other.
                for (int i = 0; i < list.count; ++i) {
                    const PawnRecord& earlier = list.list[i];
                    const int p2 = earlier.pawn, promotion2 = earlier.promotion, m2 = earlier.moves;
                    const int adjacent =
                        themToMove || (manhattan(enemyKing, p) == 1 && manhattan(enemyKing, p2) == 1) ? 1 : 0;
                    const int apart = steps(promotion, promotion2);
                    if (lesser(m, m2) <= apart - (apart == 2 ? 1 : 0) &&
                        m2 < steps(p, promotion2) - adjacent + diagonalDetour(enemyKing, p) + steps(enemyKing, p) &&
                        m < steps(p2, promotion) - adjacent + diagonalDetour(enemyKing, p2) + steps(enemyKing, p2)) {
                        const int k = (m < m2 ? m2 : m) + lesser(catchDistance, earlier.catchDistance);
                        if (k < terms.best[c] || terms.close[c] != 0) {
                            terms.best[c] = k;
                            terms.close[c] = 0;
                            terms.racingPawn[c] = m < m2 ? p2 : p;
                            terms.racingQueen[c] = m < m2 ? promotion2 : promotion;
                        }
                    }
                }
                list.list[list.count++] = PawnRecord{p, promotion, m, catchDistance};

                if (pos.hanging[p] == 0) {
                    v += kPasser[m];
                    const bool defended = (own[p].weights & kPawnAttackMask) || stopCovered;
                    if (!defended) {
                        if (r < 6 && pos.pieceType[q1] == NoPiece && (own[q1 + step].weights & kPawnAttackMask)) {
                            v += kEscort[r];
                        } else if (!unstoppable && steps(ownKing, p) >= steps(enemyKing, p) - themToMove + 2) {
                            // The own king is too far to help: only the free run counts.
                            v += kFreePasser[m] - kPasser[m];
                            enemyProximity += catchTerm;
                        }
                    } else {
                        v += kSupportedPasser[r];
                        enemyProximity += 2 * manhattan(enemyKing, catchSquare);
                    }
                } else {
                    v += kFreePasser[m];
                }
                if (enemyOnStop) v -= 12;
            } else {
                if (ownRanks[f] == 0 && ownRanks[f + 2] == 0) v -= 4 + kIsolated[f];
                // Candidate: an open file ahead, and the neighbours win the fight for
                // the square next to the farthest enemy pawn beside it.
                const int ahead = (0xFF << (r + 1)) & 0xFF;
                if (!((ownRanks[f + 1] | enemyRanks[f + 1]) & ahead)) {
                    const int sentries = enemyNeighbours & ahead;
                    const int h = sentries ? geometry.highestBit[sentries] : 0;
                    if (!sentries || supportCount(pattern, h - 1) >= controlCount(pattern, h - 1)) {
                        v += 8 + 4 * (r - (r == 2 ? 1 : 0));
                        enemyProximity += manhattan(enemyKing, front);
                        ownProximity += steps(ownKing, front);
                        const int m = 11 - r;
                        const int catchDistance =
                            greater(0, m - lesser(steps(enemyKing, promotion), steps(enemyKing, q1)) + themToMove);
                        list.list[list.count++] = PawnRecord{p, promotion, m, catchDistance};
                    }
                }
            }

            // A hanging pawn adds its loss to its side's threats; one that the king
            // attacks and that cannot step forward to safety counts a pawn more.
            if (const int hang = pos.hanging[p]) {
                pos.secondThreat[c] += hang;
                if (!(enemy[p].weights & kPawnAttackMask) &&
                    (pos.pieceType[q1] != NoPiece || enemy[q1].count > own[q1].count)) {
                    pos.secondThreat[c] += 128;
                    v -= 6;
                }
            }

            total += c == White ? v : -v;
        }
    }
    terms.pawnTotal = total;
    terms.records[White] = state[White].count;
    terms.records[Black] = state[Black].count;

    // The race of the unstoppable pawns: a count two moves faster wins outright;
    // one move or none apart, the new queen must see the other king or the other
    // queening square.
    const int bestWhite = terms.best[White], bestBlack = terms.best[Black];
    auto raceValue = [&](int c) { return kUnstoppable[lesser(terms.best[c], 7)] >> terms.close[c]; };
    int race = 0;
    if (bestWhite != kNoRace && bestBlack == kNoRace) {
        race = raceValue(White);
    } else if (bestWhite == kNoRace && bestBlack != kNoRace) {
        race = -raceValue(Black);
    } else if (bestWhite != kNoRace) {
        const int e = lesser(bestWhite, 7) - lesser(bestBlack, 7);
        if (e <= -2) {
            race = raceValue(White);
        } else if (e >= 2) {
            race = -raceValue(Black);
        } else {
            const int pawnWhite = terms.racingPawn[White], pawnBlack = terms.racingPawn[Black];
            const int queenWhite = terms.racingQueen[White], queenBlack = terms.racingQueen[Black];
            pos.pieceType[pawnWhite] = NoPiece;
            pos.pieceType[pawnBlack] = NoPiece;
            const bool whiteHolds =
                lineOfSight(pos, queenWhite, pos.kingSquare(Black)) ||
                (pos.attacks[Black][queenBlack].count <= pos.attacks[White][queenBlack].count &&
                 lineOfSight(pos, queenWhite, queenBlack));
            const bool blackHolds =
                lineOfSight(pos, queenBlack, pos.kingSquare(White)) ||
                (pos.attacks[White][queenWhite].count <= pos.attacks[Black][queenWhite].count &&
                 lineOfSight(pos, queenBlack, queenWhite));
            pos.pieceType[pawnWhite] = Pawn;
            pos.pieceType[pawnBlack] = Pawn;
            if (e == -1) {
                if (side == White || whiteHolds) race = raceValue(White);
            } else if (e == 1) {
                if (side == Black || blackHolds) race = -raceValue(Black);
            } else if (side == White) {
                if (whiteHolds) race = raceValue(White);
            } else if (blackHolds) {
                race = -raceValue(Black);
            }
        }
    } else {
        // No runner: each king is measured against the squares where it would have
        // to stop the other side's passers and candidates.
        for (int c = White; c <= Black; ++c) {
            const int them = c ^ 1;
            const int flip = c == White ? 0 : 56;
            const int defenderKing = pos.kingSquare(them);
            for (int i = 0; i < state[c].count; ++i) {
                const PawnRecord& record = state[c].list[i];
                const int catchSquare = onFile(fileOf(record.promotion), 7 - lesser(record.catchDistance, 4), flip);
                if ((pos.attacks[c][record.pawn].weights & kPawnAttackMask) && record.moves < 7)
                    terms.distance[them][c] = 99;
                int toOwn = 0, toTheirs = 0;
                for (int colour = White; colour <= Black; ++colour)
                    for (u32 mask = pos.pawns[colour] & pos.liveSlots[colour]; mask;) {
                        const int slot = highestSlot(mask);
                        mask ^= 1u << slot;
                        const int x = pos.pieceList[colour][slot];
                        terms.proximity[them] += manhattan(catchSquare, x);
                        (colour == c ? toOwn : toTheirs) += steps(catchSquare, x);
                    }
                if (pawnCount(pos.material[c]) >= 2) {
                    const int reach = steps(defenderKing, catchSquare);
                    terms.distance[them][them] = greater(terms.distance[them][them], reach + toTheirs);
                    terms.distance[them][c] = greater(terms.distance[them][c], reach + toOwn);
                }
            }
        }
    }
    terms.race = race;
    total += race;

    // Composition.
    const int whiteKing = pos.kingSquare(White), blackKing = pos.kingSquare(Black);
    const int whitePawns = pawnCount(pos.material[White]), blackPawns = pawnCount(pos.material[Black]);
    const int pawns = whitePawns + blackPawns;  // an ending of this kind always has pawns
    total += 4 * (terms.spare[White] - terms.spare[Black]) - 8 * terms.proximity[White] / pawns +
             8 * terms.proximity[Black] / pawns + folded(kKingRows, whiteKing) - folded(kKingRows, blackKing);

    // A king far from its own pawns, compared with the enemy king.
    int blackLag = terms.distance[Black][Black] - terms.distance[White][Black];
    int whiteLag = terms.distance[White][White] - terms.distance[Black][White];
    if (side == White)
        blackLag += blackPawns;
    else
        whiteLag += whitePawns;
    if (blackPawns > 0 && blackLag >= 2 * blackPawns)
        total += kOpposition[2 * blackPawns - 1] + 8 * (blackLag / blackPawns);
    if (whitePawns > 0 && whiteLag >= 2 * whitePawns)
        total += kOpposition[2 * whitePawns] - 8 * (whiteLag / whitePawns);

    // Opposition: the kings' distance with the spare moves each side can use to
    // hand the move over.
    const int k = manhattan(whiteKing, blackKing) - (side == Black ? 1 : 0);
    const int spareWhite = terms.spare[White], spareBlack = terms.spare[Black];
    int index;
    if (spareWhite == spareBlack)
        index = lesser(k + 2 * spareWhite, 16);
    else if (spareWhite < spareBlack)
        index = lesser(k + ((k & 1) ? (spareWhite | 1) : (spareWhite & ~1)), 14);
    else
        index = lesser(k + ((k & 1) ? (spareBlack & ~1) : (spareBlack | 1)), 13);
    total += kOpposition[index];

    // Pawns against a bare king: a clear edge is a win.
    if (blackPawns == 0 && total > 64)
        total += 400;
    else if (whitePawns == 0 && total < -64)
        total -= 400;

    total += (pos.valueSum[White] - pos.valueSum[Black]) >> 2;
    terms.total = total;
    return score + (side == Black ? -total : total);
}

}  // namespace zelmar
