#pragma once
// Self-checks of make and unmake in the debug build (board/debug_check.h): after
// every make, unmake, null move and worker copy the position must agree with a
// recomputation from scratch, and unmake must give back the board part
// (board/board_snapshot.h) of the position as it was before the matching make.
// Only the records of positions[] (board/root.h) keep the boards before each make.
#ifdef ZELMAR_DEBUG

#include "board/position.h"

namespace zelmar {

// verifyPosition(pos) must be empty; `event` and `move` name what just happened.
void checkPosition(const Position& pos, const char* event, Move move);

// Called by make and makeNull before they change anything.
void rememberBoard(const Position& pos);
// Called at the end of unmake and unmakeNull.
void checkBoardRestored(const Position& pos, const char* event);
// The undo stack was rebuilt by other means than make (set-up, worker copy, game
// record compaction): the remembered boards no longer belong to it.
void forgetBoards(const Position& pos);

}  // namespace zelmar

#endif
