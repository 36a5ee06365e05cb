#pragma once
#include "board/material.h"
#include "board/types.h"

namespace zelmar {

// Material classification of the two sides' material, looked up at every node.
//
// A colour's material is reduced to an index: 4 x (n + 3b + 9r + 27q) + min(p, 3)
// when it has at most two knights, two bishops, two rooks and one queen (0..215),
// otherwise 216 + min(p, 3). The table has one row per index of the side to move
// and one column per index of the other side; each byte is a class code.
constexpr int kMaterialIndexCount = 220;
constexpr int kMaterialIndexOther = 216;  // first index of the "any other material" rows

// Class code bits.
constexpr u8 kClassSpecial = 0x80;         // a special ending; bits 0-5 give its number
constexpr u8 kClassDrawish = 0x40;         // drawish once no pawns are left (no special bit)
constexpr u8 kClassCorrectionMask = 0x3F;  // imbalance correction, biased by 32, in units of 16
constexpr u8 kClassDefault = 0x20;         // no correction, not drawish

// Special ending numbers (bits 0-5 of a code with the special bit).
constexpr int EndingBishopPawnsVsPawns = 1;    // KB + pawns v K + pawns
constexpr int EndingQueenVsPawn = 2;           // KQ v KP (exactly one pawn)
constexpr int EndingRookPawnVsRook = 3;        // KRP v KR
constexpr int EndingRookTwoPawnsVsRook = 4;    // KRPP v KR
constexpr int EndingBishopPawnVsMinor = 5;     // KBP v KN or KB
constexpr int EndingBareKing = 16;             // lone king against anything else
constexpr int EndingBareKingVsBishopPawns = 17; // lone king v KB + pawns
constexpr int EndingPawnsOnly = 18;            // kings and pawns only (not KP v K)
constexpr int EndingKingPawnVsKing = 19;       // KP v K
constexpr int EndingMinorPiecesDraw = 20;      // N/B/NN v N/B, NN v K, no pawns
constexpr int EndingDeadDraw = 21;             // K v K, K + minor v K

// Endings 20 and 21 carry the drawish bit as well.
constexpr u8 kCodeMinorPiecesDraw = kClassSpecial | kClassDrawish | EndingMinorPiecesDraw;  // 0xD4
constexpr u8 kCodeDeadDraw = kClassSpecial | kClassDrawish | EndingDeadDraw;                // 0xD5

constexpr bool isSpecialEnding(u8 code) { return (code & kClassSpecial) != 0; }
constexpr int specialEnding(u8 code) { return code & kClassCorrectionMask; }
constexpr bool isDrawishClass(u8 code) { return (code & kClassDrawish) != 0; }
// Score correction for the side whose material forms the row (meaningless for special codes).
constexpr int classCorrection(u8 code) { return ((code & kClassCorrectionMask) - 32) * 16; }

// [(row index << 8) | column index]; built by initMaterialClasses().
extern u8 materialClassTable[kMaterialIndexCount << 8];

// Builds the class table; safe to call more than once.
void initMaterialClasses();

inline int materialIndex(u32 signature) {
    const int pawns = pawnCount(signature);
    const int p = pawns < 3 ? pawns : 3;
    const int n = knightCount(signature);
    const int b = bishopCount(signature);
    const int r = rookCount(signature);
    const int q = queenCount(signature);
    if (n > 2 || b > 2 || r > 2 || q > 1) return kMaterialIndexOther + p;
    return 4 * (n + 3 * b + 9 * r + 27 * q) + p;
}

inline u8 materialClassAt(int sideIndex, int otherIndex) {
    return materialClassTable[(sideIndex << 8) | otherIndex];
}

// Class code of the side to move's material against the other side's.
inline u8 materialClass(u32 sideSignature, u32 otherSignature) {
    return materialClassAt(materialIndex(sideSignature), materialIndex(otherSignature));
}

}  // namespace zelmar
