#pragma once
#include "board/types.h"

namespace zelmar {

// Learning word, handed from one of the engine's book moves to the one before it:
// the low byte is 64 plus the weight change, bits 13-14 a loss level to mark,
// bit 15 a win to mark. The plain 64 has nothing left to teach.
constexpr u32 kLearnNothing = 64;
constexpr u32 kLearnLossStep = 0x2000;
constexpr u32 kLearnLossMask = 0x6000;
constexpr u32 kLearnWin = 0x8000;

// The game just ended: `outcome` (a GameResult judged from the engine's last
// evaluation) and the engine's colour adjust the learning bytes of the book moves
// the engine played in it, from the last one backwards. Only serious tournament
// play teaches the book, and only when the engine played one side.
void learnFromGame(int outcome, int engineColour);

// Applies the learning word to the book entry of `move` in the position with
// book key `key` and high key half `keyHigh`, writing the entry back when it
// changed; returns the word for the engine's book move before this one.
u32 updateBookEntry(u32 key, u32 keyHigh, u32 word, Move move);

}  // namespace zelmar
