#pragma once
#include <cstdint>

namespace zelmar {

// Everything that tells the two programs apart. Each program links exactly one
// definition of currentEdition(); the rest of the engine reads the values from here.
struct Edition {
    const char* engineName;        // "id name" and the PGN player name
    const char* pgnFileName;       // game log
    const char* learnFileName;     // position learning file
    const char* defaultBookFile;   // "Book File" default
    bool hasSharpenPv;             // the "Sharpen PV" option is offered (announced and set)
    std::uint32_t defaultOptionFlags;  // option flag word after a default reset
    // Opposite-coloured bishops: the main edition keeps part of the material lead
    // in the score; the second edition only damps the positional score.
    bool oppositeBishopsKeepMaterial;
    // King safety: what the queen adds to the attack units against a king
    // (4 in the main edition, 6 in the second).
    int kingAttackQueenUnits;
    // Search rules of the second edition: "Extend Search" changes nothing, passed
    // pawn pushes earn 24 in PV nodes whatever the rank, and extensions are halved
    // beyond twice the iteration depth.
    bool plainExtensions;
    // Root search of the second edition: decided draws may stand in for a failed
    // move, fail lows re-search from -7800, at most three re-searches per move,
    // and a lost root is searched again with a lowered window.
    bool rootResearchLoop;
    // Transposition table of the second edition: under Retain Hash, a mate score
    // stored by an earlier search is not trusted unless the entry was learned.
    bool oldMateEntriesUnusable;
    // Strength limitation: the Elo of a search at 2^c nodes per second, c = 0..23.
    const int* eloTable;
};

const Edition& currentEdition();

// The author text shared by both programs (banner and "id author").
inline constexpr const char* kAuthorText = "the ZELMAR team";

}  // namespace zelmar
