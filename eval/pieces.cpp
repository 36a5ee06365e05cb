#include "eval/pieces.h"

#include <array>

#include "board/material.h"
#include "board/tables.h"
#include "eval/colour_sum.h"
#include "eval/pawn_structure.h"
#include "eval/root_preparation.h"
#include "eval/style.h"

namespace zelmar {

namespace {

// Knights like pawns on the board to hold on to, rooks like open lines.
static constexpr i8 kKnightByPawns[9] = {0, -16, -16, -16, -8, 0, 8, 16, 16};
static constexpr i8 kRookByPawns[9] = {0, 8, 8, 8, 8, 4, 0, -12, -24};
// The pair of bishops, by the own pawn count; worth more when the opponent has no bishop.
static constexpr u8 kBishopPairAlone[9] = {0, 74, 74, 74, 68, 62, 56, 52, 50};
static constexpr u8 kBishopPairFaced[9] = {0, 54, 54, 54, 48, 42, 36, 32, 30};
// Each bishop's half of the pair bonus, [the opponent has a bishop][own pawns], halved
// once here instead of for every bishop.
static constexpr auto kBishopPairHalf = [] {
    std::array<std::array<u8, 9>, 2> half{};
    for (int pawns = 0; pawns < 9; ++pawns) {
        half[0][pawns] = static_cast<u8>(kBishopPairAlone[pawns] / 2);
        half[1][pawns] = static_cast<u8>(kBishopPairFaced[pawns] / 2);
    }
    return half;
}();
// By the number of squares a rook reaches through rooks and queens.
static constexpr i8 kRookMobility[15] = {-5, -2, 0, 1, 5, 8, 11, 13, 15, 17, 18, 19, 20, 21, 22};
// By the number of diagonals a bishop can step onto, and by its free squares.
static constexpr i8 kBishopDirections[5] = {-12, -4, 0, 2, 4};
static constexpr i8 kBishopMobility[14] = {-8, -4, -1, 2, 5, 8, 10, 12, 14, 16, 18, 20, 21, 22};
// A bishop with no way forward, by its rank counted from its own side.
static constexpr u8 kBishopStuck[8] = {2, 4, 10, 24, 48, 72, 164, 172};
// An own pawn on the bishop's diagonal, by the rank of the pawn.
static constexpr u8 kPawnBlocksBishop[8] = {0, 3, 3, 2, 2, 3, 3, 0};
// An enemy piece hit through an own piece on the bishop's diagonal, by its type.
static constexpr u8 kXrayTarget[7] = {0, 1, 5, 5, 7, 13, 16};

constexpr int kNorthWest = 4, kNorthEast = 5, kSouthWest = 6, kSouthEast = 7;
constexpr u16 kRookWeights = 0x30;
// Squares a rook's mobility counts and looks through: empty, rooks and queens.
constexpr u32 kRookPassable = (1u << NoPiece) | (1u << Rook) | (1u << Queen);

int relativeRank(int square, int colour) { return colour == White ? rankOf(square) : 7 - rankOf(square); }

// No enemy pawn on a neighbouring file can ever come to attack the square.
bool outpost(const Position& pos, int colour, int square) {
    const int rank = rankOf(square), file = fileOf(square);
    const u32 ahead = colour == White ? (0xFEu << rank) & 0xFF : (1u << rank) - 1;
    const u8* enemyFiles = pos.pawnFiles[colour ^ 1];
    return ((enemyFiles[file - 1] | enemyFiles[file + 1]) & ahead) == 0;
}

int knightValue(const Position& pos, int square, int colour) {
    int v = evalTables.pst[Knight][colour][square] + kKnightByPawns[pawnCount(pos.material[colour])];
    const int centre = kCentrality[square];
    if (centre >= 8 && outpost(pos, colour, square)) {
        int bonus = centre;
        if (pos.attacks[colour][square].weights & kPawnAttackMask) bonus += bonus >> 1;
        bonus += 4 * relativeRank(square, colour);
        v += bonus >> pos.endgameEighth;
    }
    v -= 4 * rookCount(pos.material[colour ^ 1]);
    if (queenCount(pos.material[colour])) v += 8;
    return v;
}

int bishopValue(const Position& pos, int square, int colour) {
    int v = evalTables.pst[Bishop][colour][square] - pawnCentreSum(pos, colour, geometry.squareIsDark[square]);
    if (kCentrality[square] >= 8 && outpost(pos, colour, square)) v += kCentrality[square] >> 1;
    // Each bishop of a pair earns half of the pair's bonus.
    if (bishopCount(pos.material[colour]) >= 2) {
        const int pawns = pawnCount(pos.material[colour]);
        v += kBishopPairHalf[bishopCount(pos.material[colour ^ 1]) != 0][pawns];
    }
    return v + bishopMobility(pos, square, colour);
}

// Squares along the rook's lines up to the first pawn, minor piece or king; rooks
// and queens on the way are counted and looked through.
// The rook's target list holds its rays on the board one after the other; at a
// blocker the rest of that ray is skipped.
int rookReach(const Position& pos, int square) {
    int reach = 0;
    for (const Target* t = geometry.targets[Rook][square]; t->square != NoSquare;) {
        if (kRookPassable & (1u << pos.pieceType[t->square])) {
            ++reach;
            ++t;
        } else {
            t += t->remaining + 1;
        }
    }
    return reach;
}

int rookValue(const Position& pos, int square, int colour) {
    const int them = colour ^ 1;
    const int file = fileOf(square), rank = rankOf(square);
    const int enemyKingRank = rankOf(pos.kingSquare(them));
    // Asked only when the rook stands just in front of the enemy king, so read only then.
    auto noEnemyPawnOnRank = [&] { return (pos.pawnsOnRank[them][rank] & pos.liveSlots[them]) == 0; };
    int v = evalTables.pst[Rook][colour][square] + kRookByPawns[pawnCount(pos.material[colour])];

    if (pos.attacks[colour][square].weights & kRookWeights) v += 7;
    if (pos.pawnFiles[colour][file] == 0) v += pos.pawnFiles[them][file] == 0 ? 22 : 12;

    // Cutting the enemy king off on the rank in front of it, and the seventh rank.
    if (colour == White) {
        if (rank > 2 && rank == enemyKingRank - 1 && noEnemyPawnOnRank()) v += 4 * rank;
        if (rank == 6 && enemyKingRank >= 6) v += pos.endgameHalf + 12;
    } else {
        if (rank < 5 && rank == enemyKingRank + 1 && noEnemyPawnOnRank()) v += 4 * (7 - rank);
        if (rank == 1 && enemyKingRank <= 1) v += pos.endgameHalf + 12;
    }

    const int reach = rookReach(pos, square);
    int mobility = kRookMobility[reach];
    // A rook shut in a corner by its own king, which has moved and so cannot free it by castling.
    const int king = pos.kingSquare(colour);
    if (reach <= 2 && pos.gameStage >= 4 && kCentrality[square] <= 1 && pos.movedCount[king] != 0 &&
        (pos.attacks[colour][king].attackers & pos.slotBit[square]))
        mobility -= 38;
    return v + mobility;
}

// Each kind of piece is visited through its own slot mask, so no piece's type is
// looked up; a sum, it does not depend on the order. Never inlined: both colours
// share this one copy (see the pawn term's ColourFrame for why that is faster).
[[gnu::noinline]] int pieceSum(const Position& pos, int colour) {
    const u32 live = pos.liveSlots[colour];
    const u8* squares = pos.pieceList[colour];
    int sum = 0;
    for (u32 mask = pos.knights[colour] & live; mask; mask &= mask - 1)
        sum += knightValue(pos, squares[lowestSlot(mask)], colour);
    for (u32 mask = pos.bishops[colour] & live; mask; mask &= mask - 1)
        sum += bishopValue(pos, squares[lowestSlot(mask)], colour);
    for (u32 mask = pos.rooks[colour] & live; mask; mask &= mask - 1)
        sum += rookValue(pos, squares[lowestSlot(mask)], colour);
    for (u32 mask = pos.queens[colour] & live; mask; mask &= mask - 1)
        sum += evalTables.pst[Queen][colour][squares[lowestSlot(mask)]];
    return sum;
}

}  // namespace

int bishopMobility(const Position& pos, int square, int colour) {
    const int them = colour ^ 1;
    const int forward = colour == White ? 8 : -8;
    const int rank = rankOf(square);
    const AttackRecord* enemy = pos.attacks[them];
    int adjust = 0, freeSquares = 0;
    u32 open = 0;

    for (int d = kNorthWest; d <= kSouthEast; ++d) {
        int s = geometry.nextSquare[d][square];
        while (s != NoSquare && pos.pieceType[s] == NoPiece) {
            ++freeSquares;
            open |= 1u << d;
            s = geometry.nextSquare[d][s];
        }
        if (s == NoSquare) continue;

        const int type = pos.pieceType[s];
        if (pos.pieceColour[s] == colour) {
            if (type == Pawn) {
                // An own pawn in front on its own half of the board hems the bishop in,
                // the more so when the pawn itself cannot advance.
                const bool ahead = colour == White ? rankOf(s) > rank : rankOf(s) < rank;
                if (ahead && relativeRank(s, colour) < 4) {
                    const int front = s + forward;
                    const bool stuck = pos.pieceType[front] == Pawn || pos.pieceColour[front] == them;
                    adjust -= (stuck ? 4 : 1) * kPawnBlocksBishop[rankOf(s)];
                }
            } else if (type != King) {
                // An own piece in the way: what the bishop hits once it steps aside.
                int beyond = geometry.nextSquare[d][s];
                while (beyond != NoSquare && pos.pieceType[beyond] == NoPiece) beyond = geometry.nextSquare[d][beyond];
                if (beyond != NoSquare && pos.pieceColour[beyond] == them) {
                    const int target = pos.pieceType[beyond];
                    if (target >= Rook || enemy[beyond].weights == 0) adjust += 4 + kXrayTarget[target];
                }
            }
        } else if (type == Pawn) {
            // Enemy pawns: a loose one is a target, a pawn chain a wall.
            if (enemy[s].weights & kPawnAttackMask) {
                adjust -= 2;
                const int next = geometry.nextSquare[d][s];
                if (next != NoSquare && pos.pieceType[next] == Pawn && pos.pieceColour[next] == them) {
                    adjust -= 2;
                    if (enemy[next].weights & kPawnAttackMask) adjust -= 5;
                }
            } else {
                adjust += 1;
            }
        }
    }

    // No way forward, or hardly a move on the enemy's back rank: the bishop is stuck.
    // The engine's own side takes the full penalty, the opponent half of it.
    const u32 forwardDirections = colour == White ? (1u << kNorthWest) | (1u << kNorthEast)
                                                  : (1u << kSouthWest) | (1u << kSouthEast);
    if (!(open & forwardDirections) || (freeSquares < 2 && relativeRank(square, colour) == 7)) {
        const int stuck = kBishopStuck[relativeRank(square, colour)];
        adjust -= colour == evalStyle.engineSide ? stuck : stuck >> 1;
    }
    return kBishopDirections[geometry.bitCount[open]] + kBishopMobility[freeSquares] + adjust;
}

int pieces(Position& pos) {
    return pos.tradeBonus + whiteMinusBlack(pos, [&](int colour) { return pieceSum(pos, colour); });
}

}  // namespace zelmar
