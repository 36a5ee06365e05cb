#pragma once
#include "board/types.h"

namespace zelmar {

// The flags word of an undo entry (UndoEntry::flags): the marks of one node. Make
// writes the in-check bit and clears the rest; the move classification, the
// evaluation, the node evaluation and the search add theirs while the node is
// searched. Each bit is named here and nowhere else.

// Written by the king-safety term of the evaluation.
// Strong threat flag of a colour: a mating attack on its king looks possible.
constexpr u32 strongThreatFlag(int colour) { return 1u << colour; }
// Threat flag of a colour: every flight square of its king is covered.
constexpr u32 threatFlag(int colour) { return 4u << colour; }
// suggestedMove holds the mating try the king-safety term found.
constexpr u32 kSuggestedMoveFlag = 0x40;

// Written by the node evaluation.
// A full evaluation was computed, not a lazy one.
constexpr u32 kNodeFullEvaluation = 0x80;
// Result kind field (bits 8-11): a non-zero kind ends the node with the
// evaluation as its score. The drawn kinds carry kResultDrawBit.
constexpr u32 kResultMask = 0xF00;
constexpr u32 kResultLoss = 0x600;             // the side to move loses
constexpr u32 kResultWin = 0x700;              // the side to move wins
constexpr u32 kResultDrawBit = 0x800;          // set in every drawn kind
constexpr u32 kResultStalemate = 0xC00;        // the side to move has no move
constexpr u32 kResultDrawnEnding = 0xD00;      // an ending the rules call drawn
constexpr u32 kResultTablebaseDraw = 0xE00;    // a draw by tablebase or endgame knowledge
// Drawish material: neither side can win.
constexpr u32 kNodeDrawishMaterial = 0x40000;
// The evaluation resolved the node (with a result kind).
constexpr u32 kNodeResolved = 0x100000;
// The marks the evaluation cache keeps with a stored evaluation: the threat
// flags, the suggested-move and full-evaluation marks and the result kind.
constexpr u32 kCachedEvaluationFlags = 0xFFF;

// Written by the move classification for the move that led to the node.
constexpr u32 kNodeAdvancedPasser = 0x1000;    // passed-pawn push to the 6th or 7th rank
constexpr u32 kNodeTactical = 0x2000;          // tactically promising move
constexpr u32 kNodePasserPush = 0x4000;        // passed-pawn push to the 4th..7th rank

// Written by make: the move gives check, so the side to move is in check.
constexpr u32 kNodeInCheck = 0x8000;

// Written by the search.
constexpr u32 kNodePrincipal = 0x10000;        // principal-variation node
constexpr u32 kNodeHashOrResearch = 0x20000;   // reached by the hash move, or re-searched after a failed reduction
constexpr u32 kNodeReduced = 0x80000;          // searched as a reduced late move

// Every single-bit flag is one bit, and no two of them, nor any of them and the
// result kind field, share a bit.
constexpr bool undoFlagsApart() {
    constexpr u32 singleBits[] = {strongThreatFlag(White), strongThreatFlag(Black), threatFlag(White),
                                  threatFlag(Black),       kSuggestedMoveFlag,      kNodeFullEvaluation,
                                  kNodeAdvancedPasser,     kNodeTactical,           kNodePasserPush,
                                  kNodeInCheck,            kNodePrincipal,          kNodeHashOrResearch,
                                  kNodeDrawishMaterial,    kNodeReduced,            kNodeResolved};
    u32 taken = kResultMask;
    for (const u32 bit : singleBits) {
        if (bit == 0 || (bit & (bit - 1)) != 0 || (taken & bit) != 0) return false;
        taken |= bit;
    }
    return true;
}
static_assert(undoFlagsApart(), "undo entry flags overlap");

// The result kinds lie in their field; exactly the drawn ones carry the draw bit.
constexpr bool resultKindsInField() {
    constexpr u32 drawn[] = {kResultStalemate, kResultDrawnEnding, kResultTablebaseDraw};
    constexpr u32 decided[] = {kResultLoss, kResultWin};
    for (const u32 kind : drawn)
        if ((kind & ~kResultMask) != 0 || (kind & kResultDrawBit) == 0) return false;
    for (const u32 kind : decided)
        if ((kind & ~kResultMask) != 0 || (kind & kResultDrawBit) != 0) return false;
    return (kResultDrawBit & ~kResultMask) == 0;
}
static_assert(resultKindsInField(), "a result kind leaves its field");

// The cache keeps none of the marks that make, the classification or the search write.
static_assert((kCachedEvaluationFlags & (kNodeAdvancedPasser | kNodeTactical | kNodePasserPush | kNodeInCheck |
                                         kNodePrincipal | kNodeHashOrResearch | kNodeReduced)) == 0);

}  // namespace zelmar
