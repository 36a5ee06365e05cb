#include "eval/pawn_structure.h"

#include <array>
#include <bit>
#include <cstring>

#include "board/material.h"
#include "board/tables.h"
#include "core/option_flags.h"
#include "core/settings.h"
#include "eval/pawn_side.h"
#include "eval/pawn_tables.h"
#include "eval/root_preparation.h"
#include "eval/style.h"

namespace zelmar {

namespace {

// Distance of a rank (or file) from the nearer edge of the board.
static constexpr int kEdgeDistance[8] = {0, 1, 2, 3, 3, 2, 1, 0};
// A stop square under enemy pawn control, by its relative rank.
static constexpr int kStopRankPenalty[8] = {0, 12, 8, 4, 2, 1, 1, 1};
// An enemy piece sitting in front of a weak pawn, by its type.
static constexpr int kBlockerPenalty[7] = {0, 0, 8, 6, 4, 2, 6};
static constexpr int kIsolation[8] = {4, 6, 8, 10, 10, 8, 6, 4};
// A storming pawn, by its relative rank.
static constexpr int kStormRank[8] = {0, 0, 0, 2, 3, 3, 3, 0};

constexpr int kNoStorm = 4;
constexpr int kFileA = 0, kFileB = 1, kFileG = 6;
// Squares as White sees them; Black's are these with the ranks mirrored.
constexpr int kC1 = 2, kF1 = 5, kD2 = 11, kE2 = 12;
constexpr int kBlockedBishopPenalty = 20;

// Lowest relative rank at or above `from` in a file's rank bits, or `none`. The
// rank bits fill one byte, so a stop bit at 8 turns the search into one bit scan.
int lowestRankFrom(u32 ranks, int from, int none) {
    const int rank = std::countr_zero((ranks & (0xFFu << from) & 0xFF) | 0x100u);
    return rank == 8 ? none : rank;
}

int pawnAttackers(const AttackRecord& record) { return (record.weights >> 10) & 3; }

// The king's zone centre: its square pulled in to files b..g and ranks 2..7.
int zoneCentre(int king) {
    const int file = fileOf(king), rank = rankOf(king);
    return makeSquare(file < 1 ? 1 : (file > 6 ? 6 : file), rank < 1 ? 1 : (rank > 6 ? 6 : rank));
}

bool onWing(int file) { return file <= kFileB || file >= kFileG; }

// The files a king that has not moved may still castle behind, by the unmoved
// corner rooks: both sides open a, b and f, g, h; only the king side f, g, h; only
// the queen side a, b and the centre files d, e, f it passes. The corners, also
// when the castling rooks started elsewhere.
u32 castlingFiles(const Position& pos, int colour) {
    if (pos.movedCount[pos.kingSquare(colour)] != 0) return 0;
    const int home = colour == White ? 0 : 56;
    const auto unmovedRook = [&](int square) {
        return pos.pieceType[square] == Rook && pos.pieceColour[square] == colour && pos.movedCount[square] == 0;
    };
    const bool queenSide = unmovedRook(home), kingSide = unmovedRook(home + 7);
    if (queenSide && kingSide) return 0xE3;
    if (kingSide) return 0xE0;
    if (queenSide) return 0x3B;
    return 0;
}

// The rank bits of files a..h, one byte per file, in one word.
u64 fileWord(const Position& pos, int colour) {
    u64 word;
    std::memcpy(&word, &pos.pawnFileBits[colour][1], sizeof word);
    return word;
}

// The ranks counted from the other side in every file at once: the bits of each
// byte mirrored by three swaps of bit groups, instead of a table lookup per file.
u64 mirrorRanks(u64 word) {
    word = ((word >> 1) & 0x5555555555555555u) | ((word & 0x5555555555555555u) << 1);
    word = ((word >> 2) & 0x3333333333333333u) | ((word & 0x3333333333333333u) << 2);
    return ((word >> 4) & 0x0F0F0F0F0F0F0F0Fu) | ((word & 0x0F0F0F0F0F0F0F0Fu) << 4);
}

PawnSide makeSide(const Position& pos, int us, bool themToMove) {
    PawnSide side{};
    side.us = us;
    side.them = us ^ 1;
    side.step = us == White ? 8 : -8;
    side.flip = us == White ? 0 : 56;
    side.themToMove = themToMove ? 1 : 0;
    side.ownPoints = nonPawnPoints(pos.material[us]);
    side.enemyPoints = nonPawnPoints(pos.material[us ^ 1]);
    side.enemyPieces = nonPawnPieces(pos.material[us ^ 1]);
    // From the slot masks rather than the material word, whose two-bit queen count
    // runs over once a side has promoted to a fourth queen.
    side.enemyHeavy = ((pos.rooks[us ^ 1] | pos.queens[us ^ 1]) & pos.liveSlots[us ^ 1]) != 0;
    // Files -1 and 8 stay empty.
    const u64 own = fileWord(pos, us), enemy = fileWord(pos, us ^ 1);
    const u64 ownSeen = us == White ? own : mirrorRanks(own), enemySeen = us == White ? enemy : mirrorRanks(enemy);
    std::memcpy(&side.ownRanks[1], &ownSeen, sizeof ownSeen);
    std::memcpy(&side.enemyRanks[1], &enemySeen, sizeof enemySeen);
    return side;
}

// What the rules find out about one pawn, and what later rules need of it.
struct PawnFacts {
    int square, file, rank;  // rank counted from the pawn's own side
    int front;               // the square in front
    bool covered;            // an own pawn attacks the square in front
    bool pawnAhead;          // a pawn of either colour stands ahead on the file
    bool backward;
    bool stopDoublyAttacked;
};

// Everything about one colour's pawns that does not change from pawn to pawn. Both
// colours share one copy of the rules: a copy per colour, with the colour a constant,
// ran a few instructions fewer but doubled the code the evaluation runs at every
// node, and the instruction cache made that the slower choice.
struct ColourFrame {
    const PawnSide& side;
    const AttackRecord* own;
    const AttackRecord* enemy;
    u16 counterIndex[10]{};  // per file -1..8, the file's entry in the neighbour-counter table
    u8 ownBeside[8]{};       // per file a..h, the own pawns' rank bits on the files next to it
    u8 enemyBeside[8]{};     // the same for the enemy's pawns
    u8 anyOnFile[8]{};       // per file a..h, the rank bits of the pawns of both colours
    u32 castling;            // files the unmoved king may still castle behind
    u32 shelterFiles = 0;    // the files where a pawn can shelter the own king at all
    int kingCentre;          // the own king's zone centre
    int stormFiles;          // files whose pawns storm; none when the storm is off for this colour
    int stormShift;
    int us, them;
    int step;  // one square ahead
    int flip;  // square ^ flip is the square as White sees it

    // Support and control from both files next to `file`: looked up only for the
    // pawns whose rules ask, most pawns being settled before that.
    u32 neighbourCounters(int file) const {
        return kNeighbourCounters[counterIndex[file]] + kNeighbourCounters[counterIndex[file + 2]];
    }
};

// Pawns in front of the own king, or of the wing it can castle to, while the enemy
// keeps enough pieces to attack it.
int kingShelter(const Position& pos, const ColourFrame& frame, const PawnFacts& pawn) {
    const int file = pawn.file;
    if (!(frame.shelterFiles & (1u << file))) return 0;
    int shelter;
    if (frame.castling != 0) {
        const int base = file >= kFileG ? pos.halfStage + 2 * pos.gameStage : 2 * pos.gameStage;
        shelter = base >> kEdgeDistance[pawn.rank];
    } else {
        const int distance = kingSteps(pawn.square, frame.kingCentre);
        if (distance > 2) return 0;
        const int base = onWing(file) ? 3 * pos.gameStage : 2 * pos.gameStage;
        shelter = base >> (distance - 1 + kEdgeDistance[pawn.rank]);
    }
    // A wing pawn that is part of a chain shelters better: the square in front is
    // covered (already known) or the pawn itself is defended by a pawn.
    if (shelter != 0 && onWing(file) && (pawn.covered || (frame.own[pawn.square].weights & kPawnAttackMask)))
        shelter += shelter >> 2;
    return shelter;
}

// Adds the pawn's hold on the centre to its colour's sum for its square colour: half
// the centrality for a pawn free to advance, all of it for a pawn locked against a
// pawn in a chain the enemy cannot lever, three quarters otherwise. A blocked
// centre pawn on its home square that shuts in its own bishop costs 20.
int centreOccupation(const Position& pos, const ColourFrame& frame, const PawnFacts& pawn, u8* scratch) {
    const int centre = kCentrality[pawn.square];
    u8& sum = scratch[geometry.squareIsDark[pawn.square]];
    const int inFront = pos.pieceType[pawn.front];
    if (inFront == NoPiece) {
        sum = static_cast<u8>(sum + (centre >> 1));
        return 0;
    }
    if (inFront == Pawn && !(frame.enemy[pawn.square].weights & kPawnAttackMask) && !pawn.covered)
        sum = static_cast<u8>(sum + centre);
    else
        sum = static_cast<u8>(sum + (((centre >> 1) + centre) >> 1));

    const int flip = frame.flip;
    const int seen = pawn.square ^ flip;
    if ((seen == kD2 && pos.pieceType[kC1 ^ flip] == Bishop) || (seen == kE2 && pos.pieceType[kF1 ^ flip] == Bishop))
        return -kBlockedBishopPenalty;
    return 0;
}

// Weak pawns: no neighbour can come up to defend it and it is not simply covered.
// Holes in front of it, isolation, and backward pawns whose stop square the enemy
// pawns hold. Marks the pawn backward and its stop square doubly attacked.
int weakPawn(const Position& pos, const ColourFrame& frame, PawnFacts& pawn) {
    if (pawn.covered && !pawn.pawnAhead) return 0;
    // The neighbours' support only counts on ranks 2..5.
    if (pawn.rank >= 2 && pawn.rank <= 5 && supportCount(frame.neighbourCounters(pawn.file), pawn.rank) != 0) return 0;
    const PawnSide& side = frame.side;
    const int them = frame.them;
    int v = 0;

    const bool enemyInFront = pos.pieceColour[pawn.front] == them;
    const bool enemyPawnInFront = enemyInFront && pos.pieceType[pawn.front] == Pawn;
    if (!pawn.covered && !enemyPawnInFront) {
        v -= kWeakness[pawn.front ^ frame.flip];
        if (enemyInFront) v -= kBlockerPenalty[pos.pieceType[pawn.front]];
    }

    const bool openToHeavyPieces = !pawn.pawnAhead && side.enemyHeavy;
    const u32 ownNeighbours = frame.ownBeside[pawn.file], enemyNeighbours = frame.enemyBeside[pawn.file];
    if (ownNeighbours == 0) {
        v -= kIsolation[pawn.file] + pos.endgameHalf;
        if (openToHeavyPieces) v -= 8;
    }

    // Backward: the enemy pawns on the neighbouring files hold the square the pawn
    // needs to reach before any own neighbour can catch up to support it.
    const int enemyRank = lowestRankFrom(enemyNeighbours, pawn.rank + 2, 7);
    const int ownRank = lowestRankFrom(ownNeighbours, pawn.rank, 6);
    if (ownRank < enemyRank - 2 || enemyRank - 1 > 5) return v;  // no control counted beyond rank 5
    const u32 counters = frame.neighbourCounters(pawn.file);
    if (controlCount(counters, enemyRank - 1) <= supportCount(counters, enemyRank - 1)) return v;
    pawn.backward = true;
    v -= 3;
    if (enemyPawnInFront) return v;

    const int stop = enemyRank - 1 < 4 ? pawn.square + (enemyRank - 1 - pawn.rank) * frame.step : pawn.front;
    if (openToHeavyPieces) v -= 8;
    const int enemyPawns = pawnAttackers(frame.enemy[stop]), ownPawns = pawnAttackers(frame.own[stop]);
    if (enemyPawns > ownPawns) {
        const int penalty = kWeakness[stop ^ frame.flip] + kStopRankPenalty[(stop ^ frame.flip) >> 3];
        v -= penalty;
        if (enemyPawns - ownPawns >= 2) {
            v -= penalty;
            pawn.stopDoublyAttacked = true;
        }
    }
    if (frame.enemy[pawn.square].count <= frame.own[pawn.square].count) v += 4;
    return v;
}

// A pawn on the wing away from the own king while the kings face each other: the
// pawn storm pays for the pawn's absence from home and rewards its advance, scaled
// by the own pieces left to join the attack.
int pawnStorm(const Position& pos, const ColourFrame& frame, const PawnFacts& pawn) {
    const PawnSide& side = frame.side;
    if (!(frame.stormFiles & (1 << pawn.file))) return 0;
    const int scale = frame.stormShift + ((side.ownPoints - 17) >> 3);
    int v = -(2 << scale);
    if (pawn.rank <= 2) return v;
    const int bonus = kStormRank[pawn.rank] << scale;
    const bool pawnInFront = pos.pieceType[pawn.front] == Pawn;
    const bool attackedByPawn = frame.enemy[pawn.square].weights & kPawnAttackMask;

    if (frame.stormShift == 0) {
        // Kings on the same wing: a pawn that has run into a pawn only counts when
        // it is backed up, or when it can capture its way on.
        if (!pawnInFront || attackedByPawn || pawn.covered) v += bonus;
        return v;
    }
    // Kings on opposite wings: the storm stalls when the stop square is lost, or when
    // an enemy pawn on the file stands nearer than the ones a lever could reach.
    if (pawn.stopDoublyAttacked) return v;
    const int onFile = lowestRankFrom(side.enemyRanks[pawn.file + 1], pawn.rank + 1, 8);
    const int nextToIt = lowestRankFrom(frame.enemyBeside[pawn.file], pawn.rank + 1, 8);
    if (onFile < nextToIt) return v;
    if (!pawnInFront)
        v += bonus;
    else if (attackedByPawn || pawn.covered)
        v += bonus >> 1;
    return v;
}

// A pawn that no enemy pawn stops outright but that one enemy pawn on a
// neighbouring file still faces: a candidate passer when the own neighbours can
// force the way through.
int candidate(const Position& pos, const ColourFrame& frame, const PawnFacts& pawn, int enemyRank) {
    const int lever = pawn.square + (enemyRank - 1 - pawn.rank) * frame.step;  // where the enemy pawn strikes
    const u32 counters = frame.neighbourCounters(pawn.file);
    if (controlCount(counters, enemyRank - 1) > supportCount(counters, enemyRank - 1)) return 0;
    if (controlCount(counters, enemyRank) > supportCount(counters, enemyRank) - pawnAttackers(frame.enemy[lever]))
        return 0;
    const int kingFiles = pawn.file - fileOf(pos.kingSquare(frame.them));
    const int advance = pawn.rank - (pawn.rank == 2 ? 1 : 0);
    return (kingFiles < 0 ? -kingFiles : kingFiles) + (advance << pos.endgameEighth) + pos.endgameHalf;
}

// One pawn, all rules in order, from its own side's point of view.
int scorePawn(Position& pos, const ColourFrame& frame, int square, u8* scratch) {
    const PawnSide& side = frame.side;
    PawnFacts pawn{};
    pawn.square = square;
    pawn.file = fileOf(square);
    pawn.rank = rankOf(square ^ frame.flip);
    pawn.front = square + frame.step;
    pawn.covered = frame.own[pawn.front].weights & kPawnAttackMask;
    const u32 ahead = (0xFFu << (pawn.rank + 1)) & 0xFF;
    pawn.pawnAhead = (frame.anyOnFile[pawn.file] & ahead) != 0;

    int v = evalTables.pst[Pawn][frame.us][square];
    v += kingShelter(pos, frame, pawn);
    v += centreOccupation(pos, frame, pawn, scratch);
    if (pawn.covered && pawn.rank >= 3) v += ((v + 8) >> 2) + pawn.rank;  // protected advance
    v += weakPawn(pos, frame, pawn);
    if (geometry.bitCount[side.ownRanks[pawn.file + 1]] > 1) v -= (pawn.backward ? 5 : 0) + 4 + pos.endgameQuarter;
    v += pawnStorm(pos, frame, pawn);

    if (pawn.pawnAhead || pawn.backward) return v;
    const int enemyRank = lowestRankFrom(frame.enemyBeside[pawn.file], pawn.rank + 2, 8);
    if (enemyRank == 8) return v + passedPawn(pos, side, square, pawn.rank, pawn.covered);
    return v + candidate(pos, frame, pawn, enemyRank);
}

// The sum over one colour's pawns, highest slot first, from that colour's side. Never
// inlined: the two calls share this one copy.
[[gnu::noinline]] int scoreColour(Position& pos, int us, const PawnSide& side, u8* scratch) {
    // The king's zone centre and whether the storm is on at all are the same for
    // every pawn of the colour: settled once here rather than per pawn.
    const int stormShift = evalTables.stormShift[us];
    const bool storming = side.ownPoints > 16 && stormShift != kNoStorm;
    // The per-file fields and the shelter files are filled in below.
    ColourFrame frame{.side = side,
                      .own = pos.attacks[us],
                      .enemy = pos.attacks[us ^ 1],
                      .castling = castlingFiles(pos, us),
                      .kingCentre = zoneCentre(pos.kingSquare(us)),
                      .stormFiles = storming ? evalTables.stormFiles[us] : 0,
                      .stormShift = stormShift,
                      .us = us,
                      .them = us ^ 1,
                      .step = us == White ? 8 : -8,
                      .flip = us == White ? 0 : 56};
    // The table indices of all eight files from one word each (own ranks 1-5 and
    // enemy ranks 2-6 moved down to five bits a byte); files -1 and 8 keep index 0:
    // no pawns, so neither support nor control.
    static_assert(kNeighbourCounters[0] == 0);
    u64 own, enemy;
    std::memcpy(&own, &side.ownRanks[1], sizeof own);
    std::memcpy(&enemy, &side.enemyRanks[1], sizeof enemy);
    const u64 ownParts = (own >> 1) & 0x1F1F1F1F1F1F1F1Fu, enemyParts = (enemy >> 2) & 0x1F1F1F1F1F1F1F1Fu;
    u8 ownIndex[8], enemyIndex[8];
    std::memcpy(ownIndex, &ownParts, sizeof ownIndex);
    std::memcpy(enemyIndex, &enemyParts, sizeof enemyIndex);
    for (int file = 0; file < 8; ++file)
        frame.counterIndex[file + 1] = static_cast<u16>(ownIndex[file] | (enemyIndex[file] << 5));
    // The files on both sides and the file itself, for all files at once: a shift by
    // one byte each way moves every file's bits onto its neighbours.
    const u64 ownBeside = (own << 8) | (own >> 8), enemyBeside = (enemy << 8) | (enemy >> 8), anyOnFile = own | enemy;
    std::memcpy(frame.ownBeside, &ownBeside, sizeof ownBeside);
    std::memcpy(frame.enemyBeside, &enemyBeside, sizeof enemyBeside);
    std::memcpy(frame.anyOnFile, &anyOnFile, sizeof anyOnFile);

    // Shelter needs enemy pieces to attack the king, and a pawn on a castling file
    // or at most two files from the king's zone centre: one bit test per pawn
    // settles the pawns far from the king.
    if (side.enemyPoints > 12) {
        const int centreFile = fileOf(frame.kingCentre);  // b..g
        frame.shelterFiles = frame.castling != 0 ? frame.castling : (0x1Fu << centreFile >> 2) & 0xFF;
    }

    // The colour's slot list, fixed for the loop.
    const u8* squares = pos.pieceList[us];
    int sum = 0;
    for (u32 mask = pos.pawns[us] & pos.liveSlots[us]; mask;) {
        const int slot = highestSlot(mask);
        mask ^= 1u << slot;
        sum += scorePawn(pos, frame, squares[slot], scratch);
    }
    return sum;
}

}  // namespace

int pawnStructure(Position& pos, bool whiteToMove, bool blackToMove) {
    // Centrality of each colour's pawns by square colour, light then dark.
    u8 scratch[2][2] = {{0, 0}, {0, 0}};
    const PawnSide white = makeSide(pos, White, blackToMove);
    const PawnSide black = makeSide(pos, Black, whiteToMove);
    int total = scoreColour(pos, White, white, scratch[White]);
    total -= scoreColour(pos, Black, black, scratch[Black]);
    pos.pawnScratch = static_cast<i32>(scratch[White][0] | (scratch[White][1] << 8) | (scratch[Black][0] << 16) |
                                       (static_cast<u32>(scratch[Black][1]) << 24));

    // Hyper-Modern Play: the engine would rather control the centre from afar than
    // occupy it with its own pawns.
    if (settings.searchFlags & kOptionHyperModern) {
        const int engine = evalStyle.engineSide;
        const int held = (scratch[engine][0] + scratch[engine][1]) >> 1;
        total += engine == White ? -held : held;
    }
    return total;
}

}  // namespace zelmar
