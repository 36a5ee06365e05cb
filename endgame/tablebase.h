#pragma once
#include "board/position.h"

namespace zelmar {

// Largest number of pieces, kings included, of the endgame tables that can be
// probed; 0 when there are none.
int tablebasePieceLimit();

// Registers the tables of "NalimovPath" anew when `rescan` is set, then gives
// them a cache of "NalimovCache" bytes (halved, and the option with it, while
// the memory cannot be had, down to 1 MB) and opens every material for probing.
// Returns false when the tables cannot be used; the piece limit is then 0.
bool setUpTablebases(bool rescan);

// Frees the tables, their cache and the material bits.
void shutDownTablebases();

// Search start: this search's piece limit, no hits yet.
void startTablebaseSearch();

// After the root moves got their first scores: when the tables promise the root
// a win its best move does not keep (a draw by rule they cannot see), they are
// not probed for the rest of the search. Returns true when they were switched off.
bool distrustTablebasesAtRoot(int rootScore, int bestMoveScore);

// The decimal code of the material with `side` to move: 2 or 3, then one digit
// per piece but the kings (White pawns 0 .. queens 4, Black pawns 5 .. queens 9).
int materialCode(const Position& pos, int side);

// Whether the material of `code` may still have a table: none of its probes
// has come back without a value since the last set-up.
bool materialMayHaveTable(int code);

// The table value of `pos` with `side` to move (the access layer's scale: 0 a
// draw, 32767 - n a mate in n, -32766 + m mated in m). False when there is none;
// a material that answers without a value is not asked again until the next set-up.
bool probePosition(const Position& pos, int side, int& value);

// What a table value means at `ply`: the score and the result kind that end the
// node. A draw is worth `drawScore`.
struct TablebaseVerdict {
    int score;
    u32 resultKind;
};
TablebaseVerdict tablebaseVerdict(int value, int ply, int drawScore);

}  // namespace zelmar
