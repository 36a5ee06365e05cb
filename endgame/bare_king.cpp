/*
 * Endgame helpers that work on a Position. One scales down a win with a bishop of the wrong colour
 * for the rook pawn's corner. Another evaluates positions where one side has only its king, with a
 * mating-net term and a pawn-race term. kingDistance, the larger of the file and rank distances,
 * serves both.
 */
#include "endgame/bare_king.h"

#include <algorithm>
#include <cstdlib>

#include "board/material.h"
#include "board/tables.h"
#include "board/undo_flags.h"
#include "eval/root_preparation.h"

namespace zelmar {

namespace {

// Bonus for a pawn the lone king cannot catch, indexed by its moves to promotion, capped at 5.
constexpr int kUnstoppable[6] = {0, 996, 904, 828, 750, 696};
// Smaller bonus for a pawn the king can still catch, with the same indexing.
constexpr int kPasser[6] = {0, 196, 137, 90, 54, 30};

// Ranks counted from the colour's own side: a black pawn on rank index 6 is on its relative rank
// 1.
int relativeRank(int colour, int square) { return colour == White ? rankOf(square) : 7 - rankOf(square); }
// With a1 as square 0, White promotes on 56 plus the file and Black on the file itself.
int promotionSquare(int colour, int square) { return colour == White ? 56 + fileOf(square) : fileOf(square); }

// The only file that holds the colour's pawns, or -1 when they stand on several.
int onlyPawnFile(const Position& pos, int colour) {
    int found = -1;
    for (int file = 0; file < 8; ++file) {
        if (!pos.pawnFiles[colour][file]) continue;
        if (found >= 0) return -1;
        found = file;
    }
    return found;
}

}  // namespace

// a1 (0) to c4 (26): the file distance is 2 and the rank distance is 3, so the result is 3.
int kingDistance(int a, int b) {
    return std::max(std::abs(fileOf(a) - fileOf(b)), std::abs(rankOf(a) - rankOf(b)));
}

// Never inlined: rare in the search, it stays out of the node evaluation's hot code.
[[gnu::noinline]] void wrongBishopRule(const Position& pos, int side, int stronger, EndgameVerdict& verdict) {
    const int weaker = stronger ^ 1;
    const int file = onlyPawnFile(pos, stronger);
    // Returns when the pawns are not all on the a or h file, or there are none.
    if (file != 0 && file != 7) return;
    const int corner = stronger == White ? 56 + file : file;
    const u32 bishop = pos.bishops[stronger] & pos.liveSlots[stronger];
    if (!bishop) return;
    const int bishopSquare = pos.pieceList[stronger][highestSlot(bishop)];
    // A bishop that covers the corner's colour can force the pawn through, so the rule does not
    // apply.
    if (geometry.squareIsDark[bishopSquare] == geometry.squareIsDark[corner]) return;

    int reach = kingDistance(pos.kingSquare(weaker), corner);
    // A defender already next to the corner stops all winning chances. With no pawns of its own,
    // the result is declared a draw.
    if (reach < 2) {
        verdict.scale[stronger] = 0;
        if (pawnCount(pos.material[weaker]) == 0) verdict.resultKind = kResultTablebaseDraw;
        return;
    }
    // The defender to move gains a tempo in the race to the corner.
    if (side == weaker) reach -= 1;
    const u32 pawnSlots = pos.pawns[stronger] & pos.liveSlots[stronger] & 0xFF00;
    if (!pawnSlots) return;
    const int pawn = pos.pieceList[stronger][highestSlot(pawnSlots)];
    const int stepsLeft = 7 - relativeRank(stronger, pawn);
    // lead ≤ 0 means the defending king is no farther from the corner than the attacking king.
    const int lead = reach - kingDistance(pos.kingSquare(stronger), corner);
    // The scale rises with lead: lead 0 gives 9, -2 gives 5, -3 gives 3, and -4 or less gives 1.
    if (reach <= stepsLeft && lead <= 0) verdict.scale[stronger] = lead < -3 ? 1 : 2 * lead + 9;
}

// Never inlined: rare in the search, it stays out of the node evaluation's hot code.
[[gnu::noinline]] int bareKingEvaluation(const Position& pos, int side, int stronger) {
    const int weaker = stronger ^ 1;
    const int strongKing = pos.kingSquare(stronger), weakKing = pos.kingSquare(weaker);
    const auto& kingTable = evalTables.pst[King];
    const auto& centre = evalTables.kingCentre;
    const int points = nonPawnPoints(pos.material[stronger]);
    // Acting means the stronger side is to move, not in check, and at least a rook's exchange
    // value ahead.
    const bool canAct = side == stronger && !pos.inCheck() &&
                        pos.valueSum[stronger] >= pos.valueSum[weaker] + kExchangeValue[Rook];
    // The same lead must hold even after its hanging material is lost.
    const bool leadSurvives = pos.valueSum[stronger] - pos.hangSum[stronger] >= pos.valueSum[weaker] + kExchangeValue[Rook];

    int v;
    // Without a secure lead or enough piece points, only the two kings' table squares are
    // compared.
    if (points < 5 || (!canAct && !leadSurvives)) {
        v = kingTable[stronger][strongKing] - kingTable[weaker][weakKing];
    } else {
        // A mating attack: the lone king goes to the edge, the attacking king comes close.
        int base = 256, escape = centre[weakKing];
        // A defender with no material value also loses points for its best flight square. This is
        // the highest centre value among neighbouring squares the attacker does not hit. If every
        // neighbour is hit, the king's own square counts again.
        if (pos.valueSum[weaker] == 0) {
            base = 1460;
            int best = -1;
            for (const Target* t = geometry.targets[King][weakKing]; t->square != NoSquare; ++t)
                if (!pos.attacks[stronger][t->square].weights) best = std::max<int>(best, centre[t->square]);
            if (best >= 0) escape = best;
        }
        // With a rook or queen, a fixed 220 replaces the attacking king's table value.
        const bool heavyPieces = (pos.rooks[stronger] | pos.queens[stronger]) & pos.liveSlots[stronger];
        // Each rank and file between the kings costs 16, drawing the attacking king closer.
        v = base + (heavyPieces ? 220 : kingTable[stronger][strongKing]) - centre[weakKing] - escape -
            16 * std::abs(rankOf(strongKing) - rankOf(weakKing)) - 16 * std::abs(fileOf(strongKing) - fileOf(weakKing));
    }

    // Pawns the lone king cannot catch are as good as queens.
    for (u32 mask = pos.pawns[stronger] & pos.liveSlots[stronger]; mask;) {
        const int slot = highestSlot(mask);
        mask ^= 1u << slot;
        const int pawn = pos.pieceList[stronger][slot];
        const int moves = std::min(5, 7 - relativeRank(stronger, pawn));
        // A defender to move gains one step toward the promotion square.
        const int catchUp = kingDistance(weakKing, promotionSquare(stronger, pawn)) - (side == weaker ? 1 : 0);
        // A pawn on the sixth (two moves), with catchUp 4 and v below 1000, adds 904. Once v
        // reaches 1000, only kPasser values are added.
        v += (v < 1000 && moves < catchUp) ? kUnstoppable[moves] : kPasser[moves];
    }
    // v is built from the stronger side's view, so it is negated when the weaker side is to move.
    return side == weaker ? -v : v;
}

}  // namespace zelmar
