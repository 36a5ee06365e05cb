#pragma once
#include <functional>
#include <istream>
#include <string>
#include <vector>

#include "board/game_result.h"

namespace zelmar {

// The main line of one game as written in a PGN file.
struct PgnGame {
    std::string fen;                  // the FEN tag; empty for the standard start position
    std::vector<std::string> moves;   // move texts as written ("e4", "Nxf7+", "O-O", "e8=Q", "Nc6!?")
    GameResult result = kResultUnknown;   // the movetext's end marker, else the Result tag
};

// Reads the games of a PGN text one after the other and hands each to `onGame`.
// Tag pairs are read for FEN and Result only; comments ({...} and ; to the end
// of the line), escape lines (%), variations in (...) however deeply nested,
// numeric annotations ($n), move numbers ("12." "12...") and "!"/"?" marks
// standing alone are passed over. A game ends at its result marker or where the
// next game's tags begin.
void readPgnGames(std::istream& in, const std::function<void(const PgnGame&)>& onGame);

}  // namespace zelmar
