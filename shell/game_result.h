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
const char* resultText(GameResult result);

}  // namespace zelmar
