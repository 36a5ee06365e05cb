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
    bool hasSharpenPv;             // the "Sharpen PV" option is announced
    std::uint32_t defaultOptionFlags;  // option flag word after a default reset
    // Opposite-coloured bishops: the main edition keeps part of the material lead
    // in the score; the second edition only damps the positional score.
    bool oppositeBishopsKeepMaterial;
    // King safety: what the queen adds to the attack units against a king
    // (4 in the main edition, 6 in the second).
    int kingAttackQueenUnits;
};

const Edition& currentEdition();

// The author text shared by both programs (banner and "id author").
inline constexpr const char* kAuthorText = "the ZELMAR team";

}  // namespace zelmar
