#include "board/attacks.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "board/tables.h"

namespace zelmar {

namespace {

// A piece of `colour` started or stopped attacking (or x-raying) the piece on the
// occupied `square`: that piece's hanging value must be recomputed unless it cannot
// have changed. An enemy piece that is neither attacked nor hanging stays at 0; one
// of our own pieces that the other side does not attack stays at 0. Otherwise the
// exchange lookup decides: with several minor pieces the attacker codes are not
// monotonic, so even an extra attacker can lower a hanging value. `Gained`: the
// record of `colour` has just gained an attacker, so an enemy piece there is
// attacked and needs no look at the record. Without `Mark` (unmake, which puts the
// hanging values back from its log) there is nothing to do.
template <bool Mark, bool Gained = false>
inline void markOccupied(Position& pos, int colour, int square) {
    if constexpr (!Mark) return;
    const int owner = pos.pieceColour[square];
    // Either way the record that decides is the one of the owner's opponent (for an
    // enemy piece that is `colour`'s own): one look-up with no choice of table.
    // Worked out without branches: which pieces matter depends on the board and is
    // hard to predict.
    const bool matters = ((owner != colour) & (Gained | (pos.hanging[square] != 0))) |
                         (pos.attacks[owner ^ 1][square].weights != 0);
    pos.dirty[owner] |= pos.slotBit[square] & (0u - static_cast<u32>(matters));
}

// The same for a square that may be empty: there is no piece to mark.
template <bool Mark, bool Gained>
inline void markChange(Position& pos, int colour, int square) {
    if (Mark && pos.pieceColour[square] != NoColour) markOccupied<Mark, Gained>(pos, colour, square);
}

// The five fields of a record change together, so each update is one 64-bit add
// or subtract on the whole record instead of three read-modify-writes. No field
// carries into the next: a slot attacks a square at most once directly and once
// through a piece (so setting its bit is adding it), at most two pawns and
// fourteen other pieces attack a square (weights stay below 6000), and a removal
// only takes away what an addition put there.
static_assert(std::endian::native == std::endian::little);
static_assert(offsetof(AttackRecord, weights) == 0 && offsetof(AttackRecord, attackers) == 2 &&
              offsetof(AttackRecord, xrayWeight) == 4 && offsetof(AttackRecord, count) == 5 &&
              offsetof(AttackRecord, xrayAttackers) == 6);

// One direct attacker of `weight` and slot `bit`: weights, attackers, count.
constexpr u64 directDelta(u16 weight, u16 bit) { return weight | (u64{bit} << 16) | (u64{1} << 40); }
// One x-ray attacker of slot `bit`: xrayWeight (2 each), count, xrayAttackers.
constexpr u64 xrayDelta(u16 bit) { return (u64{2} << 32) | (u64{1} << 40) | (u64{bit} << 48); }

// Add `delta` to the record (subtract it without `Add`), modulo 2^64 so that a
// delta combining a removal and an addition works as well.
template <bool Add>
inline void updateRecord(AttackRecord& r, u64 delta) {
    u64 word;
    std::memcpy(&word, &r, sizeof word);
    word = Add ? word + delta : word - delta;
    std::memcpy(&r, &word, sizeof word);
}

template <bool Add>
inline void updateDirect(AttackRecord& r, u16 weight, u16 bit) {
    updateRecord<Add>(r, directDelta(weight, bit));
}

template <bool Add>
inline void updateXray(AttackRecord& r, u16 bit) {
    updateRecord<Add>(r, xrayDelta(bit));
}

// A leaper's or pawn's direct attack on a square that may be empty.
template <bool Add, bool Mark>
inline void direct(Position& pos, int colour, int square, u16 weight, u16 bit) {
    updateDirect<Add>(pos.attacks[colour][square], weight, bit);
    markChange<Mark, Add>(pos, colour, square);
}

// Does the piece on `square` carry a line of direction class `mask` on (x-ray)?
inline bool carriesLine(const Position& pos, int square, u8 mask) {
    return (kXrayClass[pos.pieceType[square]] & mask) != 0;
}

// The ray walks below test each square for a piece anyway; only there can a
// hanging value change, so the empty squares of a ray need no marking at all.

// X-rays along direction d starting after `square`: every square up to and
// including the first occupied one that does not carry the line on.
template <bool Add, bool Mark>
inline void xrayRay(Position& pos, int colour, int square, int d, u16 bit) {
    const u8 mask = lineMask(d);
    AttackRecord* const records = pos.attacks[colour];
    for (int q = geometry.nextSquare[d][square]; q != NoSquare; q = geometry.nextSquare[d][q]) {
        updateXray<Add>(records[q], bit);
        if (pos.pieceType[q]) {
            markOccupied<Mark>(pos, colour, q);
            if (!carriesLine(pos, q, mask)) return;
        }
    }
}

// Direct attacks along direction d starting after `square` up to the first occupied
// square, then x-rays if that piece moves along the line. `delta` is the slider's
// directDelta, built once per piece rather than once per ray. One copy serves every
// direction and slider type: inlined or cloned per direction, the walks made make and
// unmake too large for the instruction cache, which cost more than the call.
template <bool Add, bool Mark>
[[gnu::noinline, gnu::noclone]] void sliderRay(Position& pos, int colour, int square, int d, u64 delta, u16 bit) {
    const u8 mask = lineMask(d);
    AttackRecord* const records = pos.attacks[colour];
    for (int q = geometry.nextSquare[d][square]; q != NoSquare; q = geometry.nextSquare[d][q]) {
        updateRecord<Add>(records[q], delta);
        if (pos.pieceType[q]) {
            markOccupied<Mark, Add>(pos, colour, q);
            if (carriesLine(pos, q, mask)) xrayRay<Add, Mark>(pos, colour, q, d, bit);
            return;
        }
    }
}

// Direct attacks become x-rays (or back) beyond `square`, up to and including the
// next occupied square; further x-rays stay as they are.
template <bool ToXray, bool Mark>
inline void convertRay(Position& pos, int colour, int square, int d, u16 weight, u16 bit) {
    AttackRecord* const records = pos.attacks[colour];
    for (int q = geometry.nextSquare[d][square]; q != NoSquare; q = geometry.nextSquare[d][q]) {
        // A direct attack becomes an x-ray (or back): count stays, the rest moves over.
        updateRecord<ToXray>(records[q], xrayDelta(bit) - directDelta(weight, bit));
        if (pos.pieceType[q]) {
            markOccupied<Mark>(pos, colour, q);
            return;
        }
    }
}

template <bool Add, bool Mark>
void pawnAttacks(Position& pos, int colour, int square) {
    const u16 bit = static_cast<u16>(pos.slotBit[square]);
    const int d = kPawnCaptureDirection[colour];
    for (int i = 0; i < 2; ++i) {
        int q = geometry.nextSquare[d + i][square];
        if (q != NoSquare) direct<Add, Mark>(pos, colour, q, kAttackWeight[Pawn], bit);
    }
}

template <bool Add, bool Mark, int Type>
void leaperAttacks(Position& pos, int colour, int square) {
    const u16 bit = static_cast<u16>(pos.slotBit[square]);
    for (const Target* t = geometry.targets[Type][square]; t->square != NoSquare; ++t)
        direct<Add, Mark>(pos, colour, t->square, kAttackWeight[Type], bit);
}

// The directions a slider type moves in, as bits: rook 0-3, bishop 4-7, queen all.
constexpr u32 kSliderDirections[7] = {0, 0, 0, 0xF0, 0x0F, 0xFF, 0};

// The rays of the slider on `square` in each direction of `directions`, nearest
// direction number first (the records are sums and the marks are bits, so the order
// changes nothing).
template <bool Add, bool Mark, int Type>
inline void sliderRays(Position& pos, int colour, int square, u32 directions) {
    const u16 bit = static_cast<u16>(pos.slotBit[square]);
    const u64 delta = directDelta(kAttackWeight[Type], bit);
    for (; directions; directions &= directions - 1)
        sliderRay<Add, Mark>(pos, colour, square, std::countr_zero(directions), delta, bit);
}

template <bool Add, bool Mark, int Type>
void sliderAttacks(Position& pos, int colour, int square) {
    sliderRays<Add, Mark, Type>(pos, colour, square, kSliderDirections[Type]);
}

// The same without the two directions of `line`.
template <bool Add, bool Mark, int Type>
void sliderAttacksOffLine(Position& pos, int colour, int square, int line) {
    const u32 onLine = (1u << line) | (1u << oppositeDirection(line));
    sliderRays<Add, Mark, Type>(pos, colour, square, kSliderDirections[Type] & ~onLine);
}

void noAttacks(Position&, int, int) {}

// Each slider of `colour` in `mask` with its square, type and direction towards `square`.
// Lowest slot first, the cheapest scan: every slider's ray updates are sums into the
// records, and a piece whose surroundings change is marked by whichever update
// reaches it, so the order changes no record and no hanging value.
template <typename Visit>
inline void forEachSlider(Position& pos, int colour, u32 mask, int square, Visit visit) {
    while (mask) {
        const u32 bit = mask & (0u - mask);
        int from = pos.pieceList[colour][std::countr_zero(mask)];
        mask ^= bit;
        visit(geometry.directionBetween[square][from], pos.pieceType[from], static_cast<u16>(bit));
    }
}

}  // namespace

const AttackUpdate kAddAttacks[2][7] = {
    {noAttacks, pawnAttacks<true, false>, leaperAttacks<true, false, Knight>, sliderAttacks<true, false, Bishop>,
     sliderAttacks<true, false, Rook>, sliderAttacks<true, false, Queen>, leaperAttacks<true, false, King>},
    {noAttacks, pawnAttacks<true, true>, leaperAttacks<true, true, Knight>, sliderAttacks<true, true, Bishop>,
     sliderAttacks<true, true, Rook>, sliderAttacks<true, true, Queen>, leaperAttacks<true, true, King>}};
const AttackUpdate kRemoveAttacks[2][7] = {
    {noAttacks, pawnAttacks<false, false>, leaperAttacks<false, false, Knight>, sliderAttacks<false, false, Bishop>,
     sliderAttacks<false, false, Rook>, sliderAttacks<false, false, Queen>, leaperAttacks<false, false, King>},
    {noAttacks, pawnAttacks<false, true>, leaperAttacks<false, true, Knight>, sliderAttacks<false, true, Bishop>,
     sliderAttacks<false, true, Rook>, sliderAttacks<false, true, Queen>, leaperAttacks<false, true, King>}};

template <bool Add, bool Mark>
void offLineAttacks(Position& pos, int colour, int type, int square, int line) {
    if (type == Bishop)
        sliderAttacksOffLine<Add, Mark, Bishop>(pos, colour, square, line);
    else if (type == Rook)
        sliderAttacksOffLine<Add, Mark, Rook>(pos, colour, square, line);
    else
        sliderAttacksOffLine<Add, Mark, Queen>(pos, colour, square, line);
}

template <bool Add>
void lineEndAttack(Position& pos, int colour, int type, int square, u32 slotBit) {
    updateDirect<Add>(pos.attacks[colour][square], kAttackWeight[type], static_cast<u16>(slotBit));
}

template void offLineAttacks<true, true>(Position&, int, int, int, int);
template void offLineAttacks<false, true>(Position&, int, int, int, int);
template void offLineAttacks<true, false>(Position&, int, int, int, int);
template void offLineAttacks<false, false>(Position&, int, int, int, int);
template void lineEndAttack<true>(Position&, int, int, int, u32);
template void lineEndAttack<false>(Position&, int, int, int, u32);

namespace {

// Opening a square extends the lines of the sliders that saw it (x-rays beyond a
// piece that could be looked through become direct attacks); closing it is the
// exact inverse.
template <bool Open, bool Mark>
void updateLines(Position& pos, int colour, int square, u8 pieceClass) {
    const AttackRecord& r = pos.attacks[colour][square];
    const u32 directSliders = r.attackers & pos.sliders[colour];
    const u32 xraySliders = r.xrayAttackers;
    forEachSlider(pos, colour, directSliders, square, [&](int d, int type, u16 bit) {
        if (lineMask(d) & pieceClass)
            convertRay<!Open, Mark>(pos, colour, square, d, kAttackWeight[type], bit);
        else
            sliderRay<Open, Mark>(pos, colour, square, d, directDelta(kAttackWeight[type], bit), bit);
    });
    // A queen's square is looked through along both kinds of line: the x-rays through
    // it already reach beyond and stay as they are.
    constexpr u8 bothLines = lineMask(0) | lineMask(4);  // straight and diagonal
    if ((pieceClass & bothLines) == bothLines) return;
    forEachSlider(pos, colour, xraySliders, square, [&](int d, int, u16 bit) {
        if (!(lineMask(d) & pieceClass)) xrayRay<Open, Mark>(pos, colour, square, d, bit);
    });
}

}  // namespace

template <bool Mark>
void openLines(Position& pos, int colour, int square, u8 leftClass) {
    updateLines<true, Mark>(pos, colour, square, leftClass);
}

template <bool Mark>
void closeLines(Position& pos, int colour, int square, u8 newClass) {
    updateLines<false, Mark>(pos, colour, square, newClass);
}

template <bool Mark>
void changeClass(Position& pos, int colour, int square, u8 oldClass, u8 newClass) {
    const AttackRecord& r = pos.attacks[colour][square];
    const u32 seeing = (r.attackers & pos.sliders[colour]) | r.xrayAttackers;
    forEachSlider(pos, colour, seeing, square, [&](int d, int, u16 bit) {
        const u8 mask = lineMask(d);
        if ((mask & oldClass) && !(mask & newClass))
            xrayRay<false, Mark>(pos, colour, square, d, bit);
        else if (!(mask & oldClass) && (mask & newClass))
            xrayRay<true, Mark>(pos, colour, square, d, bit);
    });
}

template void openLines<true>(Position&, int, int, u8);
template void openLines<false>(Position&, int, int, u8);
template void closeLines<true>(Position&, int, int, u8);
template void closeLines<false>(Position&, int, int, u8);
template void changeClass<true>(Position&, int, int, u8, u8);
template void changeClass<false>(Position&, int, int, u8, u8);

void buildAttackRecords(Position& pos) {
    std::memset(pos.attacks, 0, sizeof(pos.attacks));
    for (int c = 0; c < 2; ++c) {
        for (u32 mask = pos.liveSlots[c]; mask;) {
            int slot = highestSlot(mask);
            mask ^= 1u << slot;
            int square = pos.pieceList[c][slot];
            addAttacks<true>(pos, c, pos.pieceType[square], square);
        }
    }
    pos.dirty[0] = pos.liveSlots[0];
    pos.dirty[1] = pos.liveSlots[1];
    pos.ownAttacks = pos.attacks[pos.sideToMove];
    pos.oppAttacks = pos.attacks[pos.sideToMove ^ 1];
}

}  // namespace zelmar
