#pragma once
#include <cstddef>

#include "board/types.h"

namespace zelmar {

// Who attacks a square, per colour: summed attack weights and slot mask of the
// direct attackers, and the same for pieces that see the square through a piece
// that moves along their line (x-ray).
struct AttackRecord {
    u16 weights;
    u16 attackers;
    u8 xrayWeight;   // 2 x number of x-ray attackers
    u8 count;        // direct + x-ray attackers
    u16 xrayAttackers;
};
static_assert(sizeof(AttackRecord) == 8);

constexpr int kHangLogSize = 32;
constexpr u8 kNoHangLog = 0xFF;  // an entry rebuilt from the game record, without a log

// One ply of history: what unmake needs, plus the node marks of the evaluation
// and the search for this node.
struct UndoEntry {
    Move move;
    u16 capturedSlot;
    u8 capturedType;
    u8 mover;
    u8 toMovedCount;
    u8 enPassantBefore;
    u16 irreversibleBefore;
    u32 keyLowBefore;
    u32 keyHighBefore;
    u32 flags;          // the node marks, named in board/undo_flags.h
    i16 staticEval;
    u16 suggestedMove;
    u8 evalMargin;
    u8 tacticalSwingBefore;
    i16 moveBalance;
    // The hanging bookkeeping as it stood before the move. Make logs every hanging
    // value it overwrites (square, value / 8: exchange values and thresholds are
    // multiples of 8, so the largest, a queen's 1248, fits a byte), and unmake
    // writes them back newest first instead of running the exchange lookups again.
    // A move writes at most 31 values: every live piece but the kings (the captured
    // one is not live) plus the squares it empties.
    i32 hangSumBefore[2];
    u16 threatenedBefore[2];
    u8 hangLogLength;
    u8 hangLogSquare[kHangLogSize];
    u8 hangLogValue[kHangLogSize];
};

constexpr int kUndoStackSize = 64;
constexpr int kMoveStackSize = 3008;
constexpr int kMaxPly = 64;

// The whole board state of one thread. No bitboards: per colour 16 piece slots
// with 16-bit slot masks, a mailbox and incrementally kept attack records. Records
// start on cache lines of their own: neighbouring records belong to different threads.
struct alignas(64) Position {
    i32 sideToMove;
    UndoEntry* undoTop;
    i32 ply;
    i32 lastIrreversible;
    i32 hangBalanceChange;
    i32 tacticalSwing;
    u32 keyLow;
    u32 keyHigh;
    AttackRecord* ownAttacks;
    AttackRecord* oppAttacks;
    u32 dirty[2];
    i32 hangSum[2];
    u8 pieceType[64];
    u8 pieceColour[64];
    u8 movedCount[64];
    u8 pieceList[2][16];
    u32 liveSlots[2];
    u32 diagonalSliders[2];
    u32 straightSliders[2];
    u32 sliders[2];
    u32 pawnsOnRank[2][8];
    const u32* moversByDirection[16];  // per direction, the colour pair of masks that moves that way
    const u32* slotsByType[7];         // per type, the colour pair of its slot masks
    u32 pawns[2];
    u32 knights[2];
    u32 bishops[2];
    u32 rooks[2];
    u32 queens[2];
    u32 threatened[2];
    u8* pawnFiles[2];          // pawnFiles[c][f] for f = -1..8
    u8 pawnFileBits[2][10];
    i32 lastTo;
    i32 enPassant;
    u32 material[2];
    u32 soleAttackers;
    u8 soleCoverage[16];
    u32 kingAttackers[2];
    i32 checkBonus;
    i32 valueSum[2];
    u32 checkHistory[2];
    u32 slotBit[64];
    i32 hanging[64];
    u16 killers[2][64];
    AttackRecord attacks[2][64];
    UndoEntry undo[kUndoStackSize];
    // Evaluation work fields.
    i32 evalUpper[2];       // per side to move, the largest positional score seen this search
    i32 evalLower[2];       // per side to move, the smallest
    i32 largestThreat[2];   // per colour, the largest threat against its pieces
    i32 secondThreat[2];    // per colour, the second largest
    i32 phaseKey[2];        // the value sums the material fields below were computed for
    i32 lastGain;           // material gained by the last move
    i32 tradeBonus;         // material-imbalance term, White's view
    i32 gameStage;          // 1 bare endgame .. 16 full material
    i32 halfStage;
    i32 endgameWeight;      // 17 - gameStage
    i32 endgameHalf;
    i32 endgameQuarter;
    i32 endgameEighth;
    i32 pawnScratch;
    i32 threadIndex;
    i32 fiftyCarry;         // the set-up position's half-move clock, 0..100
    // Move lists of all plies, one after the other; not copied to workers.
    ScoredMove moveStack[kMoveStackSize];
    ScoredMove* listStart[kMaxPly + 1];

    // Convenience views.
    int kingSquare(int colour) const { return pieceList[colour][0]; }
    bool attackedBy(int colour, int square) const { return attacks[colour][square].weights != 0; }
    bool inCheck() const { return attackedBy(sideToMove ^ 1, kingSquare(sideToMove)); }
    // Plies towards the fifty-move rule: since the last capture or pawn move, and
    // before the first one, on top of the half-move clock the game was set up
    // with (the last irreversible ply stays 1 until a capture or pawn move).
    int fiftyMovePlies() const { return ply - lastIrreversible + (lastIrreversible == 1 ? fiftyCarry : 0); }
    int slotOf(int square) const;
};

// Bytes of the record before the move stack: the state a worker copy takes over.
constexpr std::size_t kPositionCopyBytes = offsetof(Position, moveStack);

// Re-point every internal reference of a record at its own arrays.
void bindReferences(Position& pos);

// Copy the state of `source` into a worker's record: every field before the move
// stack except the undo entries above the current one, references re-pointed,
// the current ply's list start kept at the same place.
void copyForWorker(Position& worker, const Position& source, int threadIndex);

}  // namespace zelmar
