#include "board/castling.h"
#include "board/movegen.h"
#include "board/tables.h"

namespace zelmar {

namespace {

// A board with a few squares changed, for the rare moves that move two pieces
// (castling) or remove a piece elsewhere (en passant).
struct ChangedBoard {
    const Position& pos;
    int vacated[2];
    int filled[2];
    int filledType[2];

    int typeAt(int square) const {
        for (int i = 0; i < 2; ++i)
            if (filled[i] == square) return filledType[i];
        for (int i = 0; i < 2; ++i)
            if (vacated[i] == square) return NoPiece;
        return pos.pieceType[square];
    }
    bool ours(int square, int side) const {
        for (int i = 0; i < 2; ++i)
            if (filled[i] == square) return true;
        return pos.pieceColour[square] == side;
    }
};

// Does a slider of `side` see the enemy king along some line on the changed board?
int lineCheck(const ChangedBoard& board, int side, int king) {
    for (int d = 0; d < 8; ++d) {
        for (int q = geometry.nextSquare[d][king]; q != NoSquare; q = geometry.nextSquare[d][q]) {
            const int type = board.typeAt(q);
            if (!type) continue;
            if (board.ours(q, side) && (lineMovers(d) & (1 << type))) return type | oppositeDirection(d) * 8;
            break;
        }
    }
    return 0;
}

int castlingCheck(const Position& pos, Move move, int side, int king) {
    const int from = moveFrom(move), to = moveTo(move);
    int kingTo, rookFrom, rookTo;
    if (castlingSetup.chess960) {
        const bool kingSide = to > from;
        kingTo = (from & 56) + (kingSide ? 6 : 2);
        rookFrom = to;
        rookTo = (from & 56) + (kingSide ? 5 : 3);
    } else {
        kingTo = to;
        rookFrom = to > from ? from + 3 : from - 4;
        rookTo = to > from ? to - 1 : to + 1;
    }
    return lineCheck(ChangedBoard{pos, {from, rookFrom}, {kingTo, rookTo}, {King, Rook}}, side, king);
}

int enPassantCheck(const Position& pos, Move move, int side, int king) {
    const int from = moveFrom(move), to = moveTo(move);
    const int d = geometry.directionBetween[king][to];
    if ((d == kPawnCaptureDirection[side] || d == kPawnCaptureDirection[side] + 1) &&
        geometry.nextSquare[d][to] == king)
        return Pawn;
    const int victim = side == White ? to - 8 : to + 8;
    return lineCheck(ChangedBoard{pos, {from, victim}, {to, NoSquare}, {Pawn, NoPiece}}, side, king);
}

}  // namespace

int givesCheck(const Position& pos, Move move, int side) {
    const int king = pos.kingSquare(side ^ 1);
    if (isCastling(move)) return castlingCheck(pos, move, side, king);
    if (isEnPassant(move)) return enPassantCheck(pos, move, side, king);

    const int from = moveFrom(move), to = moveTo(move);
    const int moving = pos.pieceType[from];
    const int type = isPromotion(move) ? kPromotionType[moveKind(move)] : moving;
    const int d = geometry.directionBetween[king][to];      // from the destination towards the king
    const int e = geometry.directionBetween[king][from];    // from the origin towards the king

    // Direct check from the destination. A quiet move along a line to the king
    // cannot open that line: it was blocked before and still is.
    if (d != NoDirection && !(d == e && moveKind(move) == KindQuiet)) {
        if (type == Pawn) {
            if ((d == kPawnCaptureDirection[side] || d == kPawnCaptureDirection[side] + 1) &&
                geometry.nextSquare[d][to] == king)
                return Pawn;
        } else if (lineMovers(d) & (1 << type)) {
            if (d >= 8) return type | d * 8;  // knight
            int q = geometry.nextSquare[d][to];
            while (q != king && (q == from || !pos.pieceType[q])) q = geometry.nextSquare[d][q];
            if (q == king) return type | d * 8;
        }
    }

    // Discovered check: the piece leaves a line between one of our sliders and the king.
    if (e < 8 && e != d) {
        int q = geometry.nextSquare[e][from];
        while (q != king && !pos.pieceType[q]) q = geometry.nextSquare[e][q];
        if (q == king) {
            u32 behind = pos.attacks[side][from].attackers & pos.moversByDirection[e][side];
            while (behind) {
                const int slot = highestSlot(behind);
                behind ^= 1u << slot;
                const int slider = pos.pieceList[side][slot];
                if (geometry.directionBetween[from][slider] == e) return pos.pieceType[slider] | e * 8;
            }
        }
    }
    return 0;
}

}  // namespace zelmar
