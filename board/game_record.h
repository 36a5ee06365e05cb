#pragma once
#include "board/types.h"

namespace zelmar {

// One ply of the game being played, indexed by ply count: entry 1 is the starting
// position (no move), the move that leads to ply p sits in entry p.
struct GameRecordEntry {
    Move move;               // bit 15 set when the move gives check
    // What the root position's undo entry needs to take the move back and replay it.
    u16 capturedSlot;
    u8 capturedType;
    u8 toMovedCount;
    u8 enPassantBefore;
    u8 mover;                // colour that played the move
    u16 irreversibleBefore;
    u32 keyLowBefore;        // key before the move; entry 1 holds the starting position's key
    u32 keyHighBefore;
    i16 score;               // engine's evaluation of its own move, mover's view
    u16 flags;               // the kRecord... bits below: in check, has evaluation, book move, result code
    u16 textHint;            // bits 0-9 short algebraic hint, bits 10-15 search depth
    u32 clock;               // mover's cumulative thinking time in ms
    u64 nodes;               // nodes searched for this move
};

constexpr int kGameRecordSize = 400;
constexpr u16 kRecordInCheck = 0x8000;
constexpr u16 kRecordHasEval = 0x10;
constexpr u16 kRecordBookMove = 0x1000;
constexpr u16 kRecordResultMask = 0x0F00;   // result code of the search that chose the move

// The engine's own progress through the game, kept by the search driver and the book.
struct GameProgress {
    i32 outOfBookPly = -1;  // the ply the book phase counts from; -1 from a set-up until the first search
    u32 firstSearchKeyLow = 0, firstSearchKeyHigh = 0;   // the position of the engine's first search
    i32 previousSearchScore = 0;   // final score of the engine's previous timed search
    Move lastBestMove = 0;  // the engine's last best move outside pondering
};

struct GameRecord {
    GameRecordEntry entries[kGameRecordSize];
    int current;            // index of the entry of the last move played (the game record pointer)
    int plyCount;           // current ply count
    int lastIndex;          // last entry that belongs to the game
    int sideToMove;
    int moveNumberOffset;   // 2 x full-move number - 2, + 1 when Black moved first
    bool setUpPosition;     // the game began from a set-up position
    bool ended = false;     // the game was ended, and nothing was set up or played since
    GameProgress progress;
};

extern GameRecord gameRecord;

// The moves a long game's record has dropped from its front to make room (see
// applyGameMove), kept in order so that the game file can still write the whole
// game: entry k is the move that led to ply k + 2. Emptied when a position is set
// up. `dropped` counts every ply dropped since then; when they no longer all fit,
// the store is given up for the rest of the game (`kept` stays 0) and the game
// file starts the game at the first position the record still holds.
constexpr int kDroppedPlyLimit = 4096;

struct DroppedPlies {
    GameRecordEntry entries[kDroppedPlyLimit];
    int kept;
    int dropped;
};

extern DroppedPlies droppedPlies;

}  // namespace zelmar
