#pragma once
#include "board/position.h"

namespace zelmar {

// Evaluation tables shaped by the root position before each search. They are
// written only by the thread that starts the search, before any worker runs, and
// read by every thread during it.
struct EvalTables {
    i16 pst[7][2][64];        // piece-square values [type 1..6][colour][square]
    i16 kingCentre[64];       // centralisation of a lone king; a corner table in KBN v K
    i32 developedMinors[2];   // minor-piece home squares that no longer hold their home piece (0..4)
    i32 stormFiles[2];        // file mask of the wing away from the colour's own king
    i32 stormShift[2];        // 4 no pawn storm, 2 kings on opposite wings, 0 on the same wing
};

// The default centralisation table is in force from program start.
extern EvalTables evalTables;

// Rebuilds every table from the root position: its material, kings, pawns and
// minor-piece development. Needs the root's attack records.
void prepareRoot(Position& root);

// King placement in a pawn ending: how well a king on `square` stands against all
// the pawns on the board (higher is better, the same for both kings). Reads the
// material-derived fields, which must be up to date.
int pawnEndgameKing(const Position& pos, int square);

// A new game or a new position: no minor piece counts as developed yet.
void resetDevelopment();

}  // namespace zelmar
