/*
 * Builds the FEN text of a position. appendPlacement writes the board, and appendCastling works
 * castling rights out from how often the king and its castling rooks have moved. fenText joins
 * these with the side to move, the en passant square, the half-move clock and the given full-move
 * number.
 */
#include "board/fen_writer.h"

#include <algorithm>

#include "board/castling.h"

namespace zelmar {

namespace {

void appendPlacement(std::string& out, const Position& pos) {
    for (int rank = 7; rank >= 0; --rank) {
        // Counts empty squares in a run, written as one digit before the next piece or at the
        // rank's end: a rank holding only a king on e1 gives "4K3".
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const int square = makeSquare(file, rank);
            const int type = pos.pieceType[square];
            if (type == NoPiece) {
                ++empty;
                continue;
            }
            if (empty) out += static_cast<char>('0' + empty);
            empty = 0;
            // White letters sit at the piece type's index and black ones six further on.
            out += kPieceLetters[type + (pos.pieceColour[square] == Black ? 6 : 0)];
        }
        if (empty) out += static_cast<char>('0' + empty);
        if (rank > 0) out += '/';
    }
}

// A side may still castle with a rook while neither it nor its king has moved.
void appendCastling(std::string& out, const Position& pos) {
    const std::size_t start = out.size();
    for (int colour = White; colour <= Black; ++colour) {
        if (pos.movedCount[pos.kingSquare(colour)] != 0) continue;
        for (int side = 0; side < 2; ++side) {
            const int rook = castlingSetup.rookSquare[colour][side];
            if (pos.pieceType[rook] != Rook || pos.pieceColour[rook] != colour || pos.movedCount[rook] != 0) continue;
            // Black's letter comes from shifting the white one into lower case, for file letters
            // and "KQ" alike.
            const char letter = castlingSetup.chess960 ? static_cast<char>('A' + fileOf(rook)) : "KQ"[side];
            out += colour == White ? letter : static_cast<char>(letter - 'A' + 'a');
        }
    }
    if (out.size() == start) out += '-';
}

}  // namespace

std::string fenText(const Position& pos, int fullMove) {
    std::string out;
    appendPlacement(out, pos);
    out += pos.sideToMove == White ? " w " : " b ";
    appendCastling(out, pos);
    out += ' ';
    if (pos.enPassant) {
        out += static_cast<char>('a' + fileOf(pos.enPassant));
        out += static_cast<char>('1' + rankOf(pos.enPassant));
    } else {
        out += '-';
    }
    // The clock is clamped so that it never prints below zero.
    out += ' ' + std::to_string(std::max(0, pos.ply - pos.lastIrreversible)) + ' ' + std::to_string(fullMove);
    return out;
}

}  // namespace zelmar
