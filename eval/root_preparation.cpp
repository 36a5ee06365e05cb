#include "eval/root_preparation.h"

#include <algorithm>
#include <cstdlib>

#include "board/material.h"
#include "board/tables.h"
#include "eval/material_fields.h"

namespace zelmar {

namespace {

// Tables are written as they stand on the board seen from White: rank 8 first,
// file a on the left.

constexpr i8 kKnightRows[64] = {
    -20,  -5,   5,  10,  10,   5,  -5, -20,
    -10,   5,  15,  20,  20,  15,   5, -10,
      0,  15,  25,  30,  30,  25,  15,   0,
     -5,  10,  20,  25,  25,  20,  10,  -5,
    -10,   5,  15,  20,  20,  15,   5, -10,
    -15,   0,  10,  15,  15,  10,   0, -15,
    -25, -10,   0,   0,   0,   0, -10, -25,
    -35, -20, -10,  -5,  -5, -10, -20, -35,
};

constexpr i8 kBishopRows[64] = {
     0, -2, -4, -5, -5, -4, -2,  0,
    -2,  4,  2,  1,  1,  2,  4, -2,
    -4,  2,  7,  6,  6,  7,  2, -4,
    -5,  1,  6, 12, 12,  6,  1, -5,
    -5,  1,  6, 12, 12,  6,  1, -5,
    -4,  2,  7,  6,  6,  7,  2, -4,
    -2,  4,  2,  1,  1,  2,  4, -2,
     0, -2, -4, -5, -5, -4, -2,  0,
};

// Every rank alike.
constexpr i8 kRookFiles[8] = {-1, 0, 2, 3, 3, 2, 0, -1};

constexpr i8 kQueenRows[64] = {
    -12, -8, -2,  0,  0, -2, -8, -12,
     -8,  2,  4,  6,  6,  4,  2,  -8,
     -2,  2,  6,  8,  8,  6,  2,  -2,
      0,  5,  8, 12, 12,  8,  5,   0,
     -2,  5,  8, 12, 12,  8,  5,  -2,
     -8,  2,  6,  8,  8,  6,  2,  -8,
    -10,  1,  8,  8,  8,  8,  1, -10,
    -12, -8, -2,  0,  0, -2, -8, -12,
};

// How far a White pawn has come; Black reads the square turned half a circle.
constexpr i8 kPawnRows[64] = {
     0,  0,  0,  0,  0,  0,  0,  0,
    14, 17, 24, 30, 30, 24, 17, 14,
    11, 14, 22, 28, 28, 22, 14, 11,
     7, 10, 19, 25, 25, 19, 10,  7,
     3,  8, 16, 22, 22, 16,  8,  3,
     3,  4,  8,  9,  9,  8,  4,  3,
     0,  0, -1, -2, -2, -1,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,
};

// The king tables and the centralisation table read the same from either edge:
// the rows for ranks 8 and 1, 7 and 2, 6 and 3, 5 and 4.
constexpr i8 kKingOpeningRows[32] = {
      0,   2,  -9, -12, -12,  -9,   2,   0,
     -8,  -4, -12, -17, -17, -12,  -4,  -8,
    -21, -19, -25, -27, -27, -25, -19, -21,
    -26, -26, -30, -33, -33, -30, -26, -26,
};

constexpr i8 kKingEndgameRows[32] = {
    -2,  2,  6, 10, 10,  6,  2, -2,
     2, 10, 14, 18, 18, 14, 10,  2,
     6, 14, 22, 26, 26, 22, 14,  6,
    10, 18, 26, 34, 34, 26, 18, 10,
};

constexpr i8 kCentreRows[32] = {
     1,  8, 16, 24, 24, 16,  8,  1,
     8, 32, 40, 48, 48, 40, 32,  8,
    16, 40, 56, 64, 64, 56, 40, 16,
    24, 48, 64, 72, 72, 64, 48, 24,
};

// Knight and bishop against a lone king: the king is driven to a corner of the
// bishop's colour. Low values at a8 and h1 serve the light-squared bishop; the
// same rows upside down (low at a1 and h8) serve the dark-squared one.
constexpr i8 kLightCornerRows[64] = {
     1,  1,  27,  35,  57,  70,  83, 90,
     1, 40,  45,  65,  70,  80,  95, 83,
    27, 45,  43,  80,  90, 100,  80, 70,
    35, 65,  80,  90, 110,  90,  70, 57,
    57, 70,  90, 110,  90,  80,  65, 35,
    70, 80, 100,  90,  80,  43,  45, 27,
    83, 95,  80,  70,  65,  45,  40,  1,
    90, 83,  70,  57,  35,  27,   1,  1,
};

// Value on square s (a1 = 0) of a table written rank 8 first.
constexpr int onBoard(const i8* rows, int s) { return rows[s ^ 56]; }

// Value on square s of a table given by its four edge-to-centre rows.
constexpr int onBoardFolded(const i8* rows, int s) {
    const int rank = rankOf(s);
    return rows[std::min(rank, 7 - rank) * 8 + fileOf(s)];
}

constexpr EvalTables startingTables() {
    EvalTables t{};
    for (int s = 0; s < 64; ++s) t.kingCentre[s] = static_cast<i16>(onBoardFolded(kCentreRows, s));
    t.stormShift[White] = t.stormShift[Black] = 4;
    return t;
}

// A knight and a bishop, nothing else.
constexpr u32 kKnightAndBishop = kSignatureIncrement[Knight] + kSignatureIncrement[Bishop];

int fileDistance(int a, int b) { return std::abs(fileOf(a) - fileOf(b)); }
int rankDistance(int a, int b) { return std::abs(rankOf(a) - rankOf(b)); }
int manhattan(int a, int b) { return fileDistance(a, b) + rankDistance(a, b); }
int kingDistance(int a, int b) { return std::max(fileDistance(a, b), rankDistance(a, b)); }
// How far a rook stands from sharing a rank or file with the square.
int lineDistance(int a, int b) { return std::min(fileDistance(a, b), rankDistance(a, b)); }

// Penalises minor pieces on their home squares and counts those that have left.
// Once all four are out after the opening (ply 17 on), the count stays at 4.
void weighDevelopment(const Position& root, int colour) {
    EvalTables& t = evalTables;
    if (t.developedMinors[colour] >= 4 && root.ply >= 17) return;
    const int back = colour == White ? 0 : 56;
    const int b = back + 1, c = back + 2, f = back + 5, g = back + 6;
    t.pst[Knight][colour][b] -= 14;
    t.pst[Knight][colour][g] -= 17;
    t.pst[Bishop][colour][c] -= 8;
    t.pst[Bishop][colour][f] -= 8;
    t.developedMinors[colour] = (root.pieceType[g] != Knight) + (root.pieceType[f] != Bishop) +
                                (root.pieceType[b] != Knight) + (root.pieceType[c] != Bishop);
}

void chooseCentreTable(const Position& root) {
    EvalTables& t = evalTables;
    for (int s = 0; s < 64; ++s) t.kingCentre[s] = static_cast<i16>(onBoardFolded(kCentreRows, s));
    for (int colour = White; colour <= Black; ++colour) {
        if (root.material[colour] != kKnightAndBishop || root.material[colour ^ 1] != 0) continue;
        const int slot = lowestSlot(root.bishops[colour] & root.liveSlots[colour]);
        const bool light = !geometry.squareIsDark[root.pieceList[colour][slot]];
        for (int s = 0; s < 64; ++s)
            t.kingCentre[s] = static_cast<i16>(onBoard(kLightCornerRows, light ? s : s ^ 56));
    }
}

// With enough pieces left to attack, a king on one wing invites a pawn storm on
// the other; kings on opposite wings make the storm sharper.
void choosePawnStorm(const Position& root) {
    EvalTables& t = evalTables;
    t.stormShift[White] = t.stormShift[Black] = 4;
    if (root.gameStage <= 4) return;
    for (int colour = White; colour <= Black; ++colour) {
        const int own = fileOf(root.kingSquare(colour)), other = fileOf(root.kingSquare(colour ^ 1));
        if (own <= 2) {
            t.stormFiles[colour] = 0xE0;
            t.stormShift[colour] = other >= 5 ? 2 : 0;
        } else if (own >= 5) {
            t.stormFiles[colour] = 0x07;
            t.stormShift[colour] = other <= 2 ? 2 : 0;
        }
    }
}

// Distances a king on `square` must cover to deal with the pawns of `colour`:
// reaching isolated pawns, stopping or escorting free runners, or reaching the
// square in front of a blocked or contested pawn.
int pawnDistances(const Position& pos, int colour, int square) {
    const int forward = colour == White ? 8 : -8;
    const int seventhRank = colour == White ? 6 : 1;
    const int lastRank = colour == White ? 7 : 0;
    // Both sides count the two-square start only while White is not behind in pawns.
    const bool doubleStep = pawnCount(pos.material[White]) >= pawnCount(pos.material[Black]);
    const u8* files = pos.pawnFileBits[colour];  // file f at index f + 1
    int sum = 0;
    for (u32 mask = pos.pawns[colour] & pos.liveSlots[colour]; mask;) {
        const int slot = highestSlot(mask);
        mask &= ~(1u << slot);
        const int p = pos.pieceList[colour][slot];
        const int file = fileOf(p);
        if (files[file] == 0 && files[file + 2] == 0) sum += manhattan(square, p);

        const int promotion = makeSquare(file, lastRank);
        int path = 2;
        for (int q = p + forward;; q += forward) {
            if (pos.pieceType[q] == Pawn) {
                path = 0;
                break;
            }
            if (pos.attacks[colour ^ 1][q].weights & kPawnAttackMask) path = 1;
            if (q == promotion) break;
        }

        int target = p + forward;
        if (pos.pieceType[target] != Pawn && doubleStep && rankOf(p) != seventhRank) target += forward;

        if (path == 2) {
            sum += manhattan(square, target) + manhattan(square, promotion) + 2 * kingDistance(square, target) +
                   kingDistance(square, promotion);
        } else {
            const int reach = manhattan(square, target) + kingDistance(square, target);
            sum += path == 1 ? 2 * reach : reach;
        }
    }
    return sum;
}

}  // namespace

constinit EvalTables evalTables = startingTables();

void resetDevelopment() { evalTables.developedMinors[White] = evalTables.developedMinors[Black] = 0; }

int pawnEndgameKing(const Position& pos, int square) {
    const int pawns = pawnCount(pos.material[White]) + pawnCount(pos.material[Black]);
    if (pawns == 0) return 0;
    const int k = (pos.endgameWeight - 8) / 2 + 1;
    const int distances = pawnDistances(pos, White, square) + pawnDistances(pos, Black, square);
    return 6 * k - distances * k / pawns;
}

void prepareRoot(Position& root) {
    updateMaterialFields(root);
    EvalTables& t = evalTables;
    const int stage = root.gameStage, endgameWeight = root.endgameWeight;

    for (int s = 0; s < 64; ++s) {
        const int mirrored = s ^ 56;
        t.pst[Pawn][White][s] = t.pst[Pawn][Black][s] = 0;
        t.pst[Knight][White][s] = static_cast<i16>(onBoard(kKnightRows, s));
        t.pst[Knight][Black][s] = static_cast<i16>(onBoard(kKnightRows, mirrored));
        t.pst[Bishop][White][s] = t.pst[Bishop][Black][s] = static_cast<i16>(onBoard(kBishopRows, s));
        t.pst[Rook][White][s] = t.pst[Rook][Black][s] = kRookFiles[fileOf(s)];
        t.pst[Queen][White][s] = static_cast<i16>(onBoard(kQueenRows, s));
        t.pst[Queen][Black][s] = static_cast<i16>(onBoard(kQueenRows, mirrored));
        const int king =
            (onBoardFolded(kKingOpeningRows, s) * stage + onBoardFolded(kKingEndgameRows, s) * endgameWeight) >> 4;
        t.pst[King][White][s] = t.pst[King][Black][s] = static_cast<i16>(king);
    }

    weighDevelopment(root, White);
    weighDevelopment(root, Black);
    chooseCentreTable(root);
    choosePawnStorm(root);

    const int whiteKing = root.kingSquare(White), blackKing = root.kingSquare(Black);
    const bool pawnEnding = stage < 9 && pawnCount(root.material[White]) + pawnCount(root.material[Black]) > 0;
    const int pawnScale = root.halfStage + 8, pawnOffset = root.endgameHalf - 8;
    const bool whiteQueenAttacks = t.developedMinors[White] == 4, blackQueenAttacks = t.developedMinors[Black] == 4;
    for (int s = 0; s < 64; ++s) {
        const int toWhiteKing = manhattan(s, whiteKing), toBlackKing = manhattan(s, blackKing);
        t.pst[Pawn][White][s] += static_cast<i16>(onBoard(kPawnRows, s) * pawnScale / 16 + pawnOffset);
        t.pst[Pawn][Black][s] += static_cast<i16>(onBoard(kPawnRows, 63 - s) * pawnScale / 16 + pawnOffset);
        t.pst[Knight][White][s] -= static_cast<i16>(toWhiteKing + toBlackKing);
        t.pst[Knight][Black][s] -= static_cast<i16>(toWhiteKing + toBlackKing);
        t.pst[Bishop][White][s] += 12;
        t.pst[Bishop][Black][s] += 12;
        t.pst[Rook][White][s] -= static_cast<i16>(lineDistance(s, blackKing));
        t.pst[Rook][Black][s] -= static_cast<i16>(lineDistance(s, whiteKing));
        // With the minor pieces out, the queen heads for the enemy king.
        if (whiteQueenAttacks) t.pst[Queen][White][s] += static_cast<i16>(8 - toBlackKing);
        if (blackQueenAttacks) t.pst[Queen][Black][s] += static_cast<i16>(8 - toWhiteKing);
        if (pawnEnding) {
            const int king = pawnEndgameKing(root, s);
            t.pst[King][White][s] += static_cast<i16>(king);
            t.pst[King][Black][s] += static_cast<i16>(king);
        }
    }
}

}  // namespace zelmar
