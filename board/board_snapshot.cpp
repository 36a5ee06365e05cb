/*
 * Copies the board fields named by ZELMAR_BOARD_FIELDS out of a Position and compares two such
 * copies byte for byte. Each field that differs gets one line naming its first differing element
 * with both values, printed as a number, a pointer or an attack record.
 */
#include "board/board_snapshot.h"

#include <cstring>
#include <sstream>

namespace zelmar {

namespace {

template <typename Element>
void describe(std::ostringstream& out, const Element& value) {
    if constexpr (std::is_integral_v<Element>) {
        // Widened so that u8 fields print as numbers rather than as characters.
        out << static_cast<long long>(value);
    } else if constexpr (std::is_pointer_v<Element>) {
        out << static_cast<const void*>(value);
    } else {
        static_assert(std::is_same_v<Element, AttackRecord>);
        out << "{weights " << value.weights << ", attackers " << value.attackers << ", xrayWeight "
            << int(value.xrayWeight) << ", count " << int(value.count) << ", xrayAttackers " << value.xrayAttackers
            << '}';
    }
}

// Names the first element of one field that differs, with both values.
template <typename Field>
void compareField(std::ostringstream& out, const char* name, const Field& before, const Field& after) {
    if (std::memcmp(&before, &after, sizeof(Field)) == 0) return;
    using Element = std::remove_all_extents_t<Field>;
    const auto* a = reinterpret_cast<const Element*>(&before);
    const auto* b = reinterpret_cast<const Element*>(&after);
    std::size_t index = 0;
    while (std::memcmp(a + index, b + index, sizeof(Element)) == 0) ++index;
    out << name;
    if (std::is_array_v<Field>) out << '[' << index << ']';
    out << ": was ";
    describe(out, a[index]);
    out << ", now ";
    describe(out, b[index]);
    out << '\n';
}

}  // namespace

void takeBoardSnapshot(BoardSnapshot& snapshot, const Position& pos) {
#define ZELMAR_COPY_FIELD(name) std::memcpy(&snapshot.name, &pos.name, sizeof snapshot.name);
    ZELMAR_BOARD_FIELDS(ZELMAR_COPY_FIELD)
#undef ZELMAR_COPY_FIELD
    for (int square = 0; square < 64; ++square)
        if (!pos.pieceType[square]) snapshot.movedCount[square] = 0, snapshot.slotBit[square] = 0;
}

std::string boardDifferences(const BoardSnapshot& before, const BoardSnapshot& after) {
    std::ostringstream out;
#define ZELMAR_COMPARE_FIELD(name) compareField(out, #name, before.name, after.name);
    ZELMAR_BOARD_FIELDS(ZELMAR_COMPARE_FIELD)
#undef ZELMAR_COMPARE_FIELD
    return out.str();
}

}  // namespace zelmar
