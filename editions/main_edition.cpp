#include "editions/edition.h"

namespace zelmar {

// zelmar12mp: Optimistic Search and Extend Search on by default, "Sharpen PV" offered.
const Edition& currentEdition() {
    static constexpr Edition edition{
        .engineName = "ZELMAR 12 MP",
        .pgnFileName = "Z12MP.pgn",
        .learnFileName = "ZELMAR12MP.lrn",
        .defaultBookFile = "Z12MPBook.zbk",
        .hasSharpenPv = true,
        .defaultOptionFlags = 0xBB24FC93u,
        .oppositeBishopsKeepMaterial = true,
        .kingAttackQueenUnits = 4,
        .plainExtensions = false,
        .rootResearchLoop = false,
        .oldMateEntriesUnusable = false,
    };
    return edition;
}

}  // namespace zelmar
