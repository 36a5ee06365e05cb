#pragma once
#include "board/position.h"

namespace zelmar {

// Incremental maintenance of the attack records. Every routine works on the table
// of one colour and, with `Mark` (make), keeps the dirty masks: a piece whose
// surroundings changed gets its hanging value recomputed at the end of make.
// Unmake puts the hanging values back from its log and skips the marking.

// Add or remove every attack of a piece of `type` and `colour` standing on `square`,
// indexed by [Mark][type].
using AttackUpdate = void (*)(Position& pos, int colour, int square);
extern const AttackUpdate kAddAttacks[2][7];
extern const AttackUpdate kRemoveAttacks[2][7];

template <bool Mark>
inline void addAttacks(Position& pos, int colour, int type, int square) {
    kAddAttacks[Mark][type](pos, colour, square);
}
template <bool Mark>
inline void removeAttacks(Position& pos, int colour, int type, int square) {
    kRemoveAttacks[Mark][type](pos, colour, square);
}

// A slider moving without capture along one of its lines (`line`, either way) from
// `from` to `to` keeps every attack on that line but two: squares between the two
// stay attacked, now from the other side, and the ray ends beyond each square are
// the same ray ends. So only its other directions are walked (`offLineAttacks`,
// removed at `from`, added at `to`), and on the line the attack on `to` goes and
// one on `from` comes (`lineEndAttack`, squares that are empty at the time: there
// is no piece to mark). Records on the line that do not change need no marks.
template <bool Add, bool Mark>
void offLineAttacks(Position& pos, int colour, int type, int square, int line);
template <bool Add>
void lineEndAttack(Position& pos, int colour, int type, int square, u32 slotBit);

// `square` has just been emptied by a piece of x-ray class `leftClass`: the sliders of
// `colour` that saw it now see further.
template <bool Mark>
void openLines(Position& pos, int colour, int square, u8 leftClass);

// `square` has just been occupied by a piece of x-ray class `newClass`: the sliders of
// `colour` that saw it are cut off or now only x-ray beyond it.
template <bool Mark>
void closeLines(Position& pos, int colour, int square, u8 newClass);

// The piece on `square` was replaced by one of another x-ray class.
template <bool Mark>
void changeClass(Position& pos, int colour, int square, u8 oldClass, u8 newClass);

// Only squares that some slider of the colour reaches need the line routines.
inline bool reachedBySlider(const AttackRecord& record) {
    return (((record.weights & 0xFF) | record.xrayWeight) & 0xFE) != 0;
}

// Run a line routine for both colours' tables, each only where a slider reaches.
template <bool Mark>
inline void openLinesBoth(Position& pos, int square, u8 leftClass) {
    for (int c = 0; c < 2; ++c)
        if (reachedBySlider(pos.attacks[c][square])) openLines<Mark>(pos, c, square, leftClass);
}
template <bool Mark>
inline void closeLinesBoth(Position& pos, int square, u8 newClass) {
    for (int c = 0; c < 2; ++c)
        if (reachedBySlider(pos.attacks[c][square])) closeLines<Mark>(pos, c, square, newClass);
}
template <bool Mark>
inline void changeClassBoth(Position& pos, int square, u8 oldClass, u8 newClass) {
    for (int c = 0; c < 2; ++c)
        if (reachedBySlider(pos.attacks[c][square])) changeClass<Mark>(pos, c, square, oldClass, newClass);
}

// Clear both tables and add the attacks of every live piece, highest slot first;
// mark every piece dirty.
void buildAttackRecords(Position& pos);

}  // namespace zelmar
