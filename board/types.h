#pragma once
#include "system/integers.h"

namespace zelmar {

// Colours: White 0, Black 1; 2 marks an empty square in the mailbox.
constexpr int White = 0;
constexpr int Black = 1;
constexpr int NoColour = 2;

// Piece types.
constexpr int NoPiece = 0;
constexpr int Pawn = 1;
constexpr int Knight = 2;
constexpr int Bishop = 3;
constexpr int Rook = 4;
constexpr int Queen = 5;
constexpr int King = 6;

// Squares run a1 = 0 .. h8 = 63; 255 marks "off the board" or "none".
constexpr int NoSquare = 255;
constexpr int fileOf(int square) { return square & 7; }
constexpr int rankOf(int square) { return square >> 3; }
constexpr int makeSquare(int file, int rank) { return rank * 8 + file; }

// Directions 0..15 (see geometry tables); 16 means "not on a common line".
constexpr int NoDirection = 16;

// Piece letters indexed by type for White and type + 6 for Black.
inline constexpr char kPieceLetters[] = ".PNBRQKpnbrqk";

// Exchange values in 1/128 pawn, by type.
inline constexpr i32 kExchangeValue[7] = {0, 128, 416, 416, 640, 1248, 1248};

// Attack weights by type: the weights field of an attack record is a set of counters
// (king bit 0, queens bits 1-3, rooks 4-5, bishops 6-7, knights 8-9, pawns 10-11).
inline constexpr u16 kAttackWeight[7] = {0, 1024, 256, 64, 16, 2, 1};
constexpr u16 kPawnAttackMask = 0xC00;

// X-ray class: the slider types (as 1 << type bits) that look through a piece.
inline constexpr u8 kXrayClass[7] = {0, 0, 0, 0x28, 0x30, 0x38, 0};
// Which class bit a slider moving in direction d tests: 0x10 straight, 0x08 diagonal.
// A table rather than comparisons: the line routines look it up for run-time directions.
inline constexpr u8 kLineMask[17] = {0x10, 0x10, 0x10, 0x10, 0x08, 0x08, 0x08, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr u8 lineMask(int direction) { return kLineMask[direction]; }

// Promotion gains (value of the new piece minus a pawn) by new type.
inline constexpr i32 kPromotionGain[7] = {0, 0, 288, 288, 512, 1120, 0};

// ---- Moves ----------------------------------------------------------------
// 16 bits: destination 0-5, origin 6-11, kind 12-14, gives-check 15.
using Move = u16;

constexpr int KindQuiet = 0;
constexpr int KindCastle = 1;
constexpr int KindPromoQueen = 2;
constexpr int KindPromoKnight = 3;
constexpr int KindCapture = 4;
constexpr int KindEnPassant = 5;
constexpr int KindPromoRook = 6;
constexpr int KindPromoBishop = 7;

constexpr Move NullMove = 0x1000;
constexpr u16 kCheckBit = 0x8000;

constexpr Move makeMove(int from, int to, int kind) {
    return static_cast<Move>((kind << 12) | (from << 6) | to);
}
constexpr int moveTo(Move m) { return m & 63; }
constexpr int moveFrom(Move m) { return (m >> 6) & 63; }
constexpr int moveKind(Move m) { return (m >> 12) & 7; }
constexpr bool isPromotion(Move m) { return (m & 0x2000) != 0; }
constexpr bool isCastling(Move m) { return (m & 0x7000) == 0x1000; }
constexpr bool isEnPassant(Move m) { return (m & 0x7000) == 0x5000; }

// Promotion kind -> piece type, and back.
inline constexpr u8 kPromotionType[8] = {0, 0, Queen, Knight, 0, 0, Rook, Bishop};
inline constexpr u8 kPromotionKind[7] = {0, 0, KindPromoKnight, KindPromoBishop, KindPromoRook, KindPromoQueen, 0};

struct ScoredMove {
    Move move;
    i16 score;
};

}  // namespace zelmar
