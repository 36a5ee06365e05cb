#include "endgame/one_pawn_endings.h"

#include <cstdlib>

#include "board/attack_queries.h"
#include "board/material.h"
#include "board/tables.h"
#include "board/undo_flags.h"
#include "endgame/bare_king.h"
#include "endgame/node_evaluation.h"
#include "eval/pawn_structure.h"

namespace zelmar {

namespace {

constexpr u16 kQueenWeights = 0x0E;
constexpr u16 kBishopWeights = 0xC0;

// How many files the defending king must be cut off by for the pawn to run home
// on its own, by the pawn's (normalised) file a to d.
constexpr int kCutOffLimit[4] = {5, 4, 3, 3};

// Square of the colour's piece of a type (the highest live slot of the mask).
int pieceSquare(const Position& pos, int colour, u32 typeSlots) {
    return pos.pieceList[colour][highestSlot(typeSlots & pos.liveSlots[colour])];
}

int manhattan(int a, int b) { return std::abs(fileOf(a) - fileOf(b)) + std::abs(rankOf(a) - rankOf(b)); }

bool isCorner(int square) { return square == 0 || square == 7 || square == 56 || square == 63; }

// King distance from `from` shifted by `ranks` rank steps to `to`; a shifted square
// off the board is never close.
int shiftedDistance(int from, int ranks, int to) {
    const int rank = rankOf(from) + ranks;
    if (rank < 0 || rank > 7) return 8;
    return kingDistance(makeSquare(fileOf(from), rank), to);
}

// Opposite-coloured bishops against a pawn beyond its fifth rank: does the defence
// hold one of the squares the pawn still has to cross? Yes when the defending king
// stands on one, or when the defending bishop covers one and cannot be taken before
// the pawn gets there (the defender is to move, or the attacker does not attack it).
bool defenceStopsPawn(const Position& pos, int stronger, int pawn, int weakBishop) {
    const int weak = stronger ^ 1;
    const int weakKing = pos.kingSquare(weak);
    const bool bishopSafe = pos.sideToMove == weak || pos.attacks[stronger][weakBishop].weights == 0;
    const int ahead = stronger == White ? 8 : -8;
    for (int square = pawn + ahead; square >= 0 && square < 64; square += ahead) {
        if (square == weakKing) return true;
        if (bishopSafe && (pos.attacks[weak][square].weights & kBishopWeights)) return true;
    }
    return false;
}

}  // namespace

// Never inlined: rare in the search, it stays out of the node evaluation's hot code.
[[gnu::noinline]] int rookPawnVsRook(const Position& pos, int side, EndgameVerdict& verdict) {
    const int strong = pos.valueSum[White] >= pos.valueSum[Black] ? White : Black;
    const int weak = strong ^ 1;
    const bool weakToMove = side == weak;
    const bool sideInCheck = pos.attacks[side ^ 1][pos.kingSquare(side)].weights != 0;

    // Look at the board from the attacker's side with the pawn on files a to d:
    // rotate the board for a Black attacker (x -> 63 - x), then mirror the files.
    const int pawnSquare = pieceSquare(pos, strong, pos.pawns[strong]);
    int flip = strong == Black ? 63 : 0;
    if (fileOf(pawnSquare ^ flip) >= 4) flip ^= 7;

    const int pawn = pawnSquare ^ flip;
    const int strongKing = pos.kingSquare(strong) ^ flip;
    const int weakKing = pos.kingSquare(weak) ^ flip;
    const int strongRook = pieceSquare(pos, strong, pos.rooks[strong]) ^ flip;
    const int weakRook = pieceSquare(pos, weak, pos.rooks[weak]) ^ flip;

    const int pF = fileOf(pawn), pR = rankOf(pawn);
    const int queening = makeSquare(pF, 7);
    const int sF = fileOf(strongKing), sR = rankOf(strongKing);
    const int wF = fileOf(weakKing), wR = rankOf(weakKing);
    const int wrF = fileOf(weakRook), wrR = rankOf(weakRook);
    const int cutOff = std::abs(pF - wF);
    const int kingToPawn = kingDistance(strongKing, pawn);
    int& scale = verdict.scale[strong];

    // Drawing set-ups; none of them holds while the defender has a piece en prise.
    if (pos.hangSum[weak] == 0) {
        const bool kingInFront =
            weakKing == queening ||
            (cutOff <= 1 && wR > pR && kingDistance(weakKing, queening) < kingDistance(strongKing, queening));
        if (kingInFront) {
            // Rook and knight pawns leave the attacker too little room.
            if (pF <= 1) scale /= 2;
            // Pawn on its sixth: the rook checks from behind, or from the side.
            if (pR == 5) {
                if (wrR == 0)
                    scale /= 4;
                else if (weakToMove && std::abs(wrF - pF) >= 3)
                    scale /= 2;
            }
            // The rook holds the rank in front of the pawn and keeps the king out.
            if (pR <= 4 && wrR == pR + 1 && sR < pR + 1) scale /= 2;
            // The pawn has come forward: the king sits on the queening square and the
            // rook checks from the far end.
            if (pR >= 5 && weakKing == queening && wrR == 0 && (weakToMove || sideInCheck || kingToPawn >= 2))
                scale /= 2;
        } else if (strongRook == queening && pR == 6 && (weakKing == 54 || weakKing == 55) && wrF == pF) {
            // The attacking rook stands in front of its own seventh-rank pawn, the
            // defending king shelters on g7 or h7 and the rook attacks the pawn from behind.
            if (wrR <= 2 ? kingToPawn >= 2 : kingToPawn >= 3) scale = 1;
        }
    }

    // The defending king belongs in front of the pawn, better on its short side;
    // the defending rook belongs far from the pawn and behind it.
    const int base = pF < wF ? 16 * cutOff : 4 * cutOff;
    int v = -64 - 4 * kingDistance(weakRook, pawn) - 4 * std::abs(wrF - pF) + base + 4 * sR - 4 * pR;
    if (wrF == pF && wrR < pR) v -= 16;

    // The defending king cut off by three files or more.
    if (cutOff >= 3) {
        if (pF == 0 || kingToPawn >= 3) {
            if (cutOff >= kCutOffLimit[pF]) v += 128;
        } else {
            v += 8 * cutOff;
            if (pR >= 4 || cutOff >= (pF == 1 ? 4 : 3)) {
                v += 64;
                if (pR == 6 && rankOf(strongRook) == 3) v += 128;
            }
        }
    }

    // The defending rook three files or more to one side of the pawn, the attacking
    // king beyond the defending king on that same side: the rook checks from the flank.
    const int rookGap = std::abs(pF - wrF);
    if (rookGap >= 3 && ((wrF < pF && sF < wF) || (pF < wrF && wF < sF))) v -= 8 * rookGap;

    // Rook pawn: a seventh-rank pawn with the attacker's own rook or king in front of it.
    if (pF == 0) {
        v -= 64;
        if (pR == 6) {
            if (strongRook == pawn + 8) scale /= 4;
            if (strongKing == pawn + 8 &&
                (fileOf(strongRook) != 1 || std::abs(sR - wR) + std::abs(sF - wF) < 4))
                scale /= 4;
        }
    }

    // This ending is never a dead draw.
    if (scale < 1) scale = 1;
    return v;
}

// Never inlined: rare in the search, it stays out of the node evaluation's hot code.
[[gnu::noinline]] int queenVsPawn(const Position& pos, int side, int stronger, EndgameVerdict& verdict) {
    const int weak = stronger ^ 1;
    const int pawn = pieceSquare(pos, weak, pos.pawns[weak]);
    const int queen = pieceSquare(pos, stronger, pos.queens[stronger]);
    const int strongKing = pos.kingSquare(stronger), weakKing = pos.kingSquare(weak);
    const int file = fileOf(pawn);
    const int queening = weak == White ? 56 + file : file;
    const AttackRecord* strongAttacks = pos.attacks[stronger];
    const bool strongerToMove = side == stronger;

    // The kings' race to the queening square.
    int v = 2 * (manhattan(weakKing, queening) - manhattan(strongKing, queening));

    const int pawnRank = weak == White ? rankOf(pawn) : 7 - rankOf(pawn);
    if (pawnRank != 6) return v;
    if (queen == queening) return v + 96;

    // Only a pawn on its seventh with its king at hand can hope to draw.
    const int kingToQueening = kingDistance(weakKing, queening);
    if (!pos.attacks[weak][queening].weights && weakKing != queening) {
        const bool unwatched = !strongAttacks[pawn].weights && !strongAttacks[queening].weights;
        if (!(unwatched && kingToQueening == 2)) {
            const bool bishopPawn = file == 2 || file == 5;
            if (!(bishopPawn && kingToQueening == 2)) return v + 32;
            // A bishop pawn with the king in the corner: taking the pawn stalemates.
            const bool stalemateCorner = strongerToMove && isCorner(weakKing) && !strongAttacks[queening].weights;
            if (!(side == weak || stalemateCorner)) return v + 32;
        }
    }

    // Tempi the attacker loses before its king can come closer.
    int tempi = 0;
    if (weakKing == queening) {
        tempi = 1;
    } else if (uncoversAttack(pos, stronger, pawn)) {
        tempi = 1;  // the pawn is pinned to its king by the queen
    } else if (strongerToMove && (strongAttacks[strongKing].weights & kQueenWeights)) {
        // The attacking king stands between its queen and the defending king: a king
        // move gives a discovered check.
        const int toKing = geometry.directionBetween[strongKing][queen];
        if (toKing < 8 && toKing == geometry.directionBetween[weakKing][queen] && lineOfSight(pos, weakKing, strongKing))
            tempi = 1;
    }
    if (strongerToMove || strongAttacks[weakKing].weights) tempi += 1;

    if (file == 0 || file == 7) {
        if (weakKing == queening) tempi += 1;
        if (kingDistance(strongKing, queening) - tempi > 3 || manhattan(strongKing, queening) - 2 * tempi > 5) {
            verdict.resultKind = kResultTablebaseDraw;
            return 0;
        }
        return v;
    }

    if (file == 2 || file == 5) {
        if (fileOf(weakKing) >= 2 && fileOf(weakKing) <= 5) {
            if (kingDistance(strongKing, queening) - tempi > 3) {
                verdict.resultKind = kResultTablebaseDraw;
                return 0;
            }
            return v;
        }
        // The defending king next to the corner: the queen on the second rank or on
        // the seventh leaves the attacking king a tempo short when it stands close.
        if (kCentrality[weakKing] == 1) {
            const int queenRank = rankOf(queen);
            const bool queenNearPawn = kingDistance(queen, pawn) < 2;
            if (rankOf(weakKing) == 0) {
                if ((!queenNearPawn && queenRank == 1 && shiftedDistance(weakKing, 2, strongKing) <= 2) ||
                    (queenNearPawn && queenRank == 6 && shiftedDistance(weakKing, -2, strongKing) <= 2))
                    tempi += 1;
            } else if (queenRank == 6 && shiftedDistance(weakKing, -2, strongKing) <= 2) {
                tempi += 1;
            }
        }
        if (kingDistance(strongKing, pawn) - tempi > 1) {
            verdict.resultKind = kResultTablebaseDraw;
            return 0;
        }
        return v;
    }

    // Knight and centre pawns lose.
    return v;
}

// Never inlined: rare in the search, it stays out of the node evaluation's hot code.
[[gnu::noinline]] int bishopPawnVsMinor(const Position& pos, int stronger, EndgameVerdict& verdict) {
    const int weak = stronger ^ 1;
    const int pawn = pieceSquare(pos, stronger, pos.pawns[stronger]);
    const int bishop = pieceSquare(pos, stronger, pos.bishops[stronger]);
    const int weakKing = pos.kingSquare(weak);
    const auto ranksToGo = [stronger](int square) { return stronger == White ? 7 - rankOf(square) : rankOf(square); };
    const u8 bishopColour = geometry.squareIsDark[bishop];

    // The defending king blocks the pawn's file, unless the bishop can check it away
    // from the last two squares.
    if (fileOf(weakKing) == fileOf(pawn) && ranksToGo(weakKing) < ranksToGo(pawn) &&
        !(geometry.squareIsDark[weakKing] == bishopColour && ranksToGo(weakKing) <= 1)) {
        verdict.scale[stronger] = 0;
        return 0;
    }

    // Opposite-coloured bishops: the pawn alone does not get through.
    constexpr u32 kLoneBishop = kSignatureIncrement[Bishop];
    if (pos.material[weak] == kLoneBishop) {
        const int weakBishop = pieceSquare(pos, weak, pos.bishops[weak]);
        if (geometry.squareIsDark[weakBishop] != bishopColour) {
            if (ranksToGo(pawn) >= 3 || defenceStopsPawn(pos, stronger, pawn, weakBishop)) verdict.scale[stronger] = 0;
        }
    }
    return 0;
}

}  // namespace zelmar
