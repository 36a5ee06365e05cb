#include "editions/edition.h"

namespace zelmar {

// zelmarvs07mp: Optimistic Search and Extend Search off by default, no "Sharpen PV".
const Edition& currentEdition() {
    static constexpr Edition edition{
        .engineName = "ZELMAR Vessland 2007 MP",
        .pgnFileName = "ZelmarMPVS07.pgn",
        .learnFileName = "ZelmarMPVS07.lrn",
        .defaultBookFile = "Z12MPBook.zbk",
        .hasSharpenPv = false,
        .defaultOptionFlags = 0xBA24FC83u,
        .oppositeBishopsKeepMaterial = false,
        .kingAttackQueenUnits = 6,
        .plainExtensions = true,
        .rootResearchLoop = true,
        .oldMateEntriesUnusable = true,
    };
    return edition;
}

}  // namespace zelmar
