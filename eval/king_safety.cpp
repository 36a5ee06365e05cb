#include "eval/king_safety.h"

#include <algorithm>
#include <array>
#include <bit>
#include <type_traits>

#include "board/king_survey.h"
#include "board/material.h"
#include "board/tables.h"
#include "board/undo_flags.h"
#include "editions/edition.h"
#include "eval/root_preparation.h"
#include "eval/style.h"

namespace zelmar {

namespace {

constexpr int kPawnStep[2] = {8, -8};

// Attack weights of the pieces that travel a rank or file, and a diagonal.
constexpr u32 kStraightWeights = 0x3E;
constexpr u32 kDiagonalWeights = 0xCE;
constexpr u32 kKnightWeights = 0x300;

// How much each square of the king's zone matters, rank 1 first.
static constexpr u8 kZoneWeight[64] = {
     6,  6,  6,  6,  6,  6,  6,  6,
     4, 12,  8,  6,  6,  8, 12,  4,
    10, 14, 10, 10, 10, 10, 14, 10,
    14, 14, 14, 14, 14, 14, 14, 14,
    14, 14, 14, 14, 14, 14, 14, 14,
    10, 14, 10, 10, 10, 10, 14, 10,
     4, 12,  8,  6,  6,  8, 12,  4,
     6,  6,  6,  6,  6,  6,  6,  6,
};

// Danger by attack units / 8: slow at first, then 32 a step, capped at 640.
static constexpr std::array<i16, 64> kDanger = [] {
    constexpr i16 rising[28] = {0,   1,   3,   6,   10,  16,  25,  38,  57,  85,  113, 141, 169, 197,
                                225, 256, 288, 320, 352, 384, 416, 448, 480, 512, 544, 576, 608, 640};
    std::array<i16, 64> table{};
    for (int i = 0; i < 64; ++i) table[i] = i < 28 ? rising[i] : 640;
    return table;
}();

// Attack units of the pieces in slots 0..7 but the queen's slot 1 (king 2, rooks 3,
// bishops and knights 2); pawns and promoted pieces in slots 8..15 count nothing.
static constexpr std::array<u8, 256> kSlotUnitsWithoutQueen = [] {
    constexpr u8 perSlot[8] = {2, 0, 3, 3, 2, 2, 2, 2};
    std::array<u8, 256> table{};
    for (int mask = 0; mask < 256; ++mask)
        for (int slot = 0; slot < 8; ++slot)
            if (mask & (1 << slot)) table[mask] = static_cast<u8>(table[mask] + perSlot[slot]);
    return table;
}();

// Attack units by piece type, the queen apart.
static constexpr u8 kPieceUnitsWithoutQueen[7] = {0, 0, 2, 2, 3, 0, 2};

// Open files around the king: per king file, up to four files with the penalty
// when the enemy has no pawn there and when we have none. The king's own file
// comes first; unused entries cost nothing.
struct FileCheck {
    u8 file;
    u8 enemyPawnless;
    u8 ownPawnless;
};
static constexpr FileCheck kFileChecks[8][4] = {
    {{0, 21, 15}, {1, 18, 13}, {2, 11, 0}, {0, 0, 0}},
    {{1, 21, 15}, {0, 18, 13}, {2, 11, 0}, {0, 0, 0}},
    {{2, 21, 15}, {1, 18, 13}, {3, 11, 0}, {0, 15, 11}},
    {{3, 21, 15}, {2, 18, 13}, {4, 11, 0}, {0, 0, 0}},
    {{4, 21, 15}, {5, 18, 13}, {3, 11, 0}, {0, 0, 0}},
    {{5, 21, 15}, {6, 18, 13}, {4, 11, 0}, {7, 15, 11}},
    {{6, 21, 15}, {7, 18, 13}, {5, 11, 0}, {0, 0, 0}},
    {{7, 21, 15}, {6, 18, 13}, {5, 11, 0}, {0, 0, 0}},
};

inline int slotUnits(u32 mask, int queenUnits) {
    return kSlotUnitsWithoutQueen[mask & 0xFF] + static_cast<int>((mask >> 1) & 1) * queenUnits;
}

inline int pieceUnits(int type, int queenUnits) {
    return type == Queen ? queenUnits : kPieceUnitsWithoutQueen[type];
}

// Number of pieces counted in a weights-like value; an x-ray weight added to it
// counts each x-ray as a queen.
inline int attackerCount(u32 w) {
    return static_cast<int>((w & 1) + ((w >> 1) & 7) + ((w >> 4) & 3) + ((w >> 6) & 3) + ((w >> 8) & 3) +
                            ((w >> 10) & 3));
}

// No piece of the side reaches the square, directly or by x-ray: the whole record is zero.
inline bool isBlank(const AttackRecord& record) { return std::bit_cast<u64>(record) == 0; }

inline int popcount8(u32 mask) { return geometry.bitCount[mask & 0xFF]; }

// An enemy pawn that cannot step forward.
inline bool pawnStuck(const Position& pos, int colour, int square) {
    return pos.pieceType[square + kPawnStep[colour]] != NoPiece;
}

// The evaluation proposes one mating try per node, and only to the side to move.
inline void suggest(Position& pos, int defender, int from, int to) {
    UndoEntry& node = *pos.undoTop;
    if (node.mover == defender && !(node.flags & kSuggestedMoveFlag)) {
        node.suggestedMove = makeMove(from, to, KindQuiet);
        node.flags |= kSuggestedMoveFlag;
    }
}

// Penalty for open and half-open files on and next to the king.
int openFilePenalty(const Position& pos, int colour, int kingFile) {
    const u8* own = pos.pawnFiles[colour];
    const u8* enemy = pos.pawnFiles[colour ^ 1];
    int penalty = 0;
    for (const FileCheck& check : kFileChecks[kingFile]) {
        if (!enemy[check.file]) penalty -= check.enemyPawnless;
        if (!own[check.file]) penalty -= check.ownPawnless;
    }
    return penalty;
}

}  // namespace

int mateThreatProbe(Position& pos, int c) {
    const int o = c ^ 1;
    const int k = pos.kingSquare(c);
    const AttackRecord* attack = pos.attacks[o];
    const AttackRecord* defence = pos.attacks[c];
    u32& flags = pos.undoTop->flags;
    const KingSurvey survey = surveyKingNeighbours(pos, k, o);

    // Every neighbour that an enemy rook, bishop or queen can take with a check
    // the defence cannot answer by capturing: does the checker, once there, cover
    // every flight square and every square it alone watched?
    u32 covered = 0;
    for (int d = 0; d < 8; ++d) {
        const int t = geometry.nextSquare[d][k];
        if (t == NoSquare || pos.pieceColour[t] == o) continue;
        const AttackRecord& a = attack[t];
        const AttackRecord& def = defence[t];
        if (a.count <= def.count) continue;
        const u32 lineWeights = d < 4 ? kStraightWeights : kDiagonalWeights;
        const u32 w = a.weights & lineWeights;
        if (!w) continue;
        const u32 x = a.xrayWeight & lineWeights;
        if (attackerCount(w + x) < def.count) continue;
        const bool heavyFewer = attackerCount((w + x) & lineWeights & kStraightWeights) < def.count;
        const u32 movers = a.attackers & (d < 4 ? pos.straightSliders[o] : pos.diagonalSliders[o]);
        for (u32 mask = movers; mask;) {
            const int slot = highestSlot(mask);
            mask ^= 1u << slot;
            u32 cover;
            if (pos.pieceType[pos.pieceList[o][slot]] == Queen && def.count <= 1)
                cover = queenContactCoverage(d, survey.blocked);
            else if (heavyFewer)
                cover = lineCoverage(d);
            else
                cover = d < 4 ? rookContactCoverage(d) : 0;
            if (((survey.flight | pos.soleCoverage[slot]) & ~cover) == 0) {
                flags |= strongThreatFlag(c);
                return 1;
            }
            covered |= cover;
        }
    }
    if (covered && (survey.flight & ~covered) == 0 && popcount8(survey.reach) >= 2) flags |= threatFlag(c);
    return 0;
}

int kingZone(Position& pos, int c, int queenUnits) {
    const int o = c ^ 1;
    const int k = pos.kingSquare(c);
    const AttackRecord* attack = pos.attacks[o];
    const AttackRecord* defence = pos.attacks[c];
    UndoEntry& node = *pos.undoTop;
    u32& kingAttackers = pos.kingAttackers[o];
    int sc = 0;           // score from c's point of view
    int units = 0;        // attack units
    int xrayUnits = 0;
    u32 direct = 0;       // o's slots attacking the zone
    u32 xray = 0;         // o's slots x-raying the zone, or aiming at the row beyond it
    u32 covered = 0;      // flight squares a possible check would take away

    kingAttackers = 0;
    const KingSurvey survey = surveyKingNeighbours(pos, k, o);
    const u32 flight = survey.flight;

    // The zone: the king's square pulled in from the edges, and its neighbours.
    const int centreFile = std::clamp(fileOf(k), 1, 6), centreRank = std::clamp(rankOf(k), 1, 6);
    const int centre = makeSquare(centreFile, centreRank);
    const u32 ownLive = pos.liveSlots[c], enemyLive = pos.liveSlots[o];
    // A square the enemy holds at least as strongly as we do; worse when only the
    // enemy has a bishop of its colour, better when only we have one.
    // The bishops alive do not change within the zone, so the multiple of the square's
    // weight is settled once for each square colour: -1, one more when only the enemy
    // has that bishop, one less when only we have it; an own bishop standing on the
    // square itself counts as having it.
    int heldFactor[2][2];  // [square is dark][own bishop on the square]
    for (int dark = 0; dark < 2; ++dark) {
        const u32 bishopSlot = 1u << (dark ? 5 : 4);
        const bool ownBishop = ownLive & bishopSlot, enemyBishop = enemyLive & bishopSlot;
        const int base = (enemyBishop && !ownBishop) ? -2 : -1;
        heldFactor[dark][0] = base + ((ownBishop && !enemyBishop) ? 1 : 0);
        heldFactor[dark][1] = base + 1;
    }
    auto heldSquare = [&](int t, int colour, int type) {
        sc += kZoneWeight[t] * heldFactor[geometry.squareIsDark[t]][colour == c && type == Bishop];
    };
    // The centre is at least one square from every edge, so its neighbours are plain
    // offsets; the terms below are sums, and the order of the squares does not matter.
    static constexpr int kZoneOffsets[9] = {0, 1, 8, -1, -8, 7, 9, -9, -7};
    for (const int offset : kZoneOffsets) {
        const int t = centre + offset;
        const AttackRecord& a = attack[t];
        const AttackRecord& def = defence[t];
        const int colour = pos.pieceColour[t];
        // Most squares of the zone the enemy does not reach at all, not even by x-ray:
        // without an enemy piece there they add no units and no pressure (surplus <= 0,
        // not held), only the held-square term when we do not reach them either.
        if (isBlank(a) && colour != o) {
            if (def.weights == 0 && def.count == 0) heldSquare(t, colour, pos.pieceType[t]);
            continue;
        }
        const int type = pos.pieceType[t];
        // A blocked enemy pawn is no part of an attack.
        if (colour == o && type == Pawn && pawnStuck(pos, o, t)) continue;
        xray |= a.xrayAttackers;
        direct |= a.attackers;
        units += slotUnits(a.attackers, queenUnits);
        xrayUnits += slotUnits(a.xrayAttackers, queenUnits);
        int surplus = a.count - def.count;
        const bool dominated = a.weights >= def.weights;
        if (dominated && surplus >= 0) heldSquare(t, colour, type);

        // Pressure: a square the enemy controls, or a piece of either side in danger.
        const int held = (a.weights != 0 && dominated) ? 0 : 1;
        int base = -1;
        if (colour == o) {
            if (type != Pawn) ++surplus;
            units += pieceUnits(type, queenUnits);
            base = (def.weights != 1 && pos.hanging[t] != 0) ? held : 0;
        } else if (colour == c) {
            if (a.weights == 0)
                base = 1;
            else if (dominated || surplus >= 0)
                base = 0;
        } else {
            base = held;
        }
        if (base == 0)
            units += surplus >= 1 ? 12 : 4;
        else if (base == 1)
            units += surplus >= 2 ? 12 : (surplus == 1 ? 4 : 0);
    }

    // Pieces aiming at the row just beyond the zone, towards the middle of the board.
    if (centreRank == 1)
        xray |= attack[centre + 15].attackers | attack[centre + 16].attackers | attack[centre + 17].attackers;
    else if (centreRank == 6)
        xray |= attack[centre - 17].attackers | attack[centre - 16].attackers | attack[centre - 15].attackers;

    if (k == 0 || k == 7 || k == 56 || k == 63) units += 8;
    units += slotUnits(direct, queenUnits) + slotUnits(xray, queenUnits) / 2;

    // The lines from the king: checks a slider can give, and batteries in which a
    // piece of the enemy stands between the king and its own slider. The kind of line
    // is a compile-time tag (std::true_type: ranks and files), so that each kind gets
    // its own copy with its weights and tests folded in.
    auto scanLines = [&](auto straightTag) {
        constexpr bool straight = decltype(straightTag)::value;
        constexpr u32 lineWeights = straight ? kStraightWeights : kDiagonalWeights;
        const u32 enemySliders = straight ? pos.straightSliders[o] : pos.diagonalSliders[o];
        // The rays on the board one after the other, in direction order, each nearest
        // square first; the direction is looked up only where a check is in question.
        for (const Target* t = geometry.targets[straight ? Rook : Bishop][k]; t->square != NoSquare;) {
            const Target* const rayEnd = t + t->remaining + 1;
            int surplus = 0;  // spare defenders met so far on this line
            u32 seen = 0;
            int distance = 0;
            for (; t != rayEnd; ++t) {
                const int s = t->square;
                ++distance;
                const AttackRecord& a = attack[s];
                const AttackRecord& def = defence[s];
                const int spare = def.count - a.count;
                const int colour = pos.pieceColour[s];
                if (spare > 1) {
                    surplus += spare;
                } else if (!(a.weights & lineWeights)) {
                    // no enemy slider of this line reaches s
                } else if (colour == o) {
                    // An enemy piece on the line: moving it away may give a discovered check.
                    const int d = geometry.directionBetween[s][k];
                    const bool pawn = pos.pieceType[s] == Pawn;
                    if (!pawn) sc += surplus - 5;
                    const bool canUncover = !pawn || ((!straight || (d & 1) == 0) && !pawnStuck(pos, o, s));
                    if (surplus == 0 && canUncover) {
                        for (u32 mask = a.attackers & enemySliders; mask;) {
                            const int slot = highestSlot(mask);
                            mask ^= 1u << slot;
                            const int from = pos.pieceList[o][slot];
                            if (geometry.directionBetween[from][k] != d || pos.hanging[from] != 0) continue;
                            kingAttackers |= 1u << slot;
                            sc -= 16;
                            units += slotUnits(1u << slot, queenUnits) + 6;
                            covered |= lineCoverage(d);
                            node.flags |= threatFlag(c);
                            if ((flight & ~lineCoverage(d)) == 0) node.flags |= strongThreatFlag(c);
                        }
                    }
                } else if (spare == 0) {
                    sc += surplus - 6;
                } else if (spare < 0) {
                    // The enemy can land a check on s.
                    sc += surplus - 10;
                    const u32 aiming = a.attackers & enemySliders & ~seen;
                    if (aiming) {
                        kingAttackers |= aiming;
                        seen |= aiming;
                        units += slotUnits(aiming, queenUnits) + 6;
                    }
                    if (surplus == 0 && attackerCount((a.weights + a.xrayWeight) & lineWeights) >
                                            attackerCount((def.weights + def.xrayWeight) & ~1u)) {
                        sc -= 12;
                        const int d = geometry.directionBetween[s][k];
                        for (u32 mask = a.attackers & enemySliders; mask;) {
                            const int slot = lowestSlot(mask);
                            mask ^= 1u << slot;
                            const int from = pos.pieceList[o][slot];
                            const bool queen = pos.pieceType[from] == Queen;
                            u32 cover;
                            if (queen && distance == 1 && def.count <= 1)
                                cover = queenContactCoverage(d, survey.blocked);
                            else if (straight && distance == 1)
                                cover = rookContactCoverage(d);
                            else if (straight && queen && distance == 2 && def.count == 0)
                                cover = queenTwoAwayCoverage(d);
                            else
                                cover = lineCoverage(d);
                            covered |= cover;
                            if (((flight | pos.soleCoverage[slot]) & ~cover) == 0) {
                                suggest(pos, c, from, s);
                                node.flags |= strongThreatFlag(c);
                            }
                        }
                    }
                }
                if (colour != NoColour) break;
            }
            t = rayEnd;
        }
    };

    const u32 enemyMaterial = pos.material[o];
    if (enemyMaterial & (kBishopsField | kQueensField)) scanLines(std::false_type{});
    if (enemyMaterial & (kRooksField | kQueensField)) {
        // Boxed in on its own rank, the king fears a check along it.
        if ((flight & 0xFA) == 0) sc -= 2 * pos.endgameWeight;
        scanLines(std::true_type{});
    }

    // Knight checks. The king's knight squares come from its target list, which holds
    // only the squares on the board, in the order of the knight directions.
    if (enemyMaterial & kKnightsField) {
        for (const Target* target = geometry.targets[Knight][k]; target->square != NoSquare; ++target) {
            const int s = target->square;
            const AttackRecord& a = attack[s];
            const AttackRecord& def = defence[s];
            if (!(a.weights & kKnightWeights) || a.count < def.count) continue;
            if (pos.pieceColour[s] == o) {
                if (pos.pieceType[s] != Pawn) sc -= 5;
                continue;
            }
            const u32 knights = a.attackers & pos.knights[o];
            kingAttackers |= knights;
            units += slotUnits(knights, queenUnits) + 6;
            if (attackerCount(a.weights & kKnightWeights) > def.count) {
                sc -= 20;
                const int d = geometry.directionBetween[s][k];  // the knight jump from the king to s
                for (u32 mask = knights; mask;) {
                    const int slot = lowestSlot(mask);
                    mask ^= 1u << slot;
                    covered |= lineCoverage(d);
                    if (((flight | pos.soleCoverage[slot]) & ~lineCoverage(d)) == 0) {
                        suggest(pos, c, pos.pieceList[o][lowestSlot(knights)], s);
                        node.flags |= strongThreatFlag(c);
                    }
                }
            } else {
                sc -= 6;
            }
            if (flight == 0) sc -= 24;
        }
    }

    // Danger from the number of attackers and their units.
    const u32 attackers = direct | kingAttackers;
    const u32 xrayOnly = xray & ~attackers;
    const int involved = slotCount(attackers) + slotCount(xrayOnly);
    units = xrayUnits / 2 + units + 2 * slotCount(attackers) + 2 * involved;
    if (involved <= 1) units >>= 1;
    sc -= kDanger[std::min(units >> 3, 63)];

    if (node.flags & strongThreatFlag(c)) sc -= 64;
    if (covered && (flight & ~covered) == 0 && popcount8(xray | attackers) >= 2) {
        node.flags |= threatFlag(c);
        sc -= 32;
    }
    return sc;
}

int kingSafety(Position& pos) { return kingSafety(pos, currentEdition().kingAttackQueenUnits); }

int kingSafety(Position& pos, int queenUnits) {
    int value[2];
    for (int c = White; c <= Black; ++c) {
        const int o = c ^ 1;
        const int k = pos.kingSquare(c);
        const u32 enemyMaterial = pos.material[o];
        const int enemyPoints = nonPawnPoints(enemyMaterial);
        const i16* kingTable = evalTables.pst[King][c];
        if (enemyPoints < 13) {
            // Endgame king: where it stands, and its best square the enemy does not attack.
            if (nonPawnPieces(enemyMaterial) >= 2 && enemyPoints >= 8) mateThreatProbe(pos, c);
            int best = kingTable[k];
            for (int d = 0; d < 8; ++d) {
                const int t = geometry.nextSquare[d][k];
                if (t != NoSquare && !pos.attacks[o][t].weights) best = std::max(best, static_cast<int>(kingTable[t]));
            }
            value[c] = (kingTable[k] + best) / 2;
            continue;
        }
        const int files = (enemyMaterial & (kRooksField | kQueensField)) ? openFilePenalty(pos, c, fileOf(k)) : 0;
        const int zone = kingZone(pos, c, queenUnits);
        if (pos.undoTop->flags & strongThreatFlag(c)) {
            // A mating attack outweighs any material threat against this side.
            pos.secondThreat[c] = pos.largestThreat[c];
            pos.largestThreat[c] = kExchangeValue[Queen];
        }
        const int stage = pos.gameStage + ((enemyMaterial & kQueensField) ? 1 : 0);
        int v = (stage * (files + zone)) >> 4;
        if (evalStyle.kingSafetyUnraised != c) v = (5 * v) >> 2;
        value[c] = v + kingTable[k];
    }
    pos.ownAttacks = pos.attacks[White];
    pos.oppAttacks = pos.attacks[Black];
    return value[White] - value[Black];
}

}  // namespace zelmar
