#pragma once

namespace zelmar {

// How a game ended as far as the engine can tell; the values index the result texts.
enum GameResult : int {
    kResultUnknown = 0,    // "*"
    kResultDraw = 1,       // "1/2-1/2"
    kResultWhiteWins = 2,  // "1-0"
    kResultBlackWins = 3,  // "0-1"
};

// The PGN text of a result: "*", "1/2-1/2", "1-0" or "0-1".
inline const char* resultText(GameResult result) {
    constexpr const char* kTexts[] = {"*", "1/2-1/2", "1-0", "0-1"};
    return kTexts[result];
}

}  // namespace zelmar
