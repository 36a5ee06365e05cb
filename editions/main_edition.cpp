/*
 * Supplies the main program's edition record: its names and files, default option flags,
 * evaluation and search switches, and the Elo table used for strength limitation.
 */
#include "editions/edition.h"

namespace zelmar {

// Entry c is the Elo of a search at 2^c nodes per second. The values rise with c, and the first
// five match the second edition.
constexpr int kEloTable[24] = {850, 950, 1050, 1150, 1250, 1560, 1765, 1935, 2070, 2185, 2285, 2380,
                               2465, 2550, 2630, 2705, 2765, 2830, 2885, 2940, 2985, 3030, 3070, 3110};

// zelmar12mp: Optimistic Search and Extend Search on by default, "Sharpen PV" offered.
const Edition& currentEdition() {
    // Built at compile time as one static object, so the returned reference stays valid for the
    // whole run.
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
        .eloTable = kEloTable,
    };
    return edition;
}

}  // namespace zelmar
