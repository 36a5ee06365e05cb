/*
 * Supplies the second program's edition record: its own names and files, default option flags, and
 * the evaluation and search switches of that edition.
 */
#include "editions/edition.h"

namespace zelmar {

// This table is the same as the main edition's up to c = 4. From c = 5 on, each entry is lower,
// ending at 3065 against 3110.
constexpr int kEloTable[24] = {850, 950, 1050, 1150, 1250, 1555, 1760, 1925, 2060, 2170, 2270, 2360,
                               2445, 2525, 2605, 2675, 2735, 2795, 2850, 2900, 2945, 2985, 3025, 3065};

// zelmarvs07mp: Optimistic Search and Extend Search off by default, no "Sharpen PV".
const Edition& currentEdition() {
    // The default book file name is the same as the main edition's, so both programs look for the
    // same book unless the option is changed.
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
        .eloTable = kEloTable,
    };
    return edition;
}

}  // namespace zelmar
