/*
 * Helpers for board tests. One loads a FEN as the engine's root position after setting up the
 * tables it needs. The other writes the colour-mirrored FEN of a position, so a test can compare
 * the two.
 */
#pragma once
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "board/fen_reader.h"
#include "board/root.h"
#include "board/tables.h"
#include "endgame/material_class.h"
#include "search/new_game.h"

namespace zelmar::testing {

inline Position& setUpFen(const std::string& fen) {
    initTables();
    initMaterialClasses();
    // A rejected FEN throws a std::string naming it.
    if (!setUpFenGame(fen.c_str())) throw std::string("rejected FEN: " + fen);
    return rootPosition();
}

// The same position with the colours exchanged: ranks mirrored, piece colours,
// side to move and castling rights swapped, the en passant square mirrored.
inline std::string colourFlipped(const std::string& fen) {
    auto swapCase = [](std::string text) {
        for (char& ch : text)
            ch = std::isupper(static_cast<unsigned char>(ch)) ? static_cast<char>(std::tolower(ch))
                                                               : static_cast<char>(std::toupper(ch));
        return text;
    };
    std::istringstream in(fen);
    std::string board, side, castling = "-", enPassant = "-", rest;
    in >> board >> side >> castling >> enPassant;
    // Whatever follows the en passant field, normally the move counters, is kept with its leading
    // space.
    std::getline(in, rest);
    std::vector<std::string> ranks;
    std::istringstream rows(board);
    for (std::string row; std::getline(rows, row, '/');) ranks.push_back(row);
    std::string out;
    for (auto row = ranks.rbegin(); row != ranks.rend(); ++row) {
        if (!out.empty()) out += '/';
        out += swapCase(*row);
    }
    // 'e3' becomes 'e6'; any other rank becomes '3'.
    if (enPassant.size() == 2) enPassant[1] = enPassant[1] == '3' ? '6' : '3';
    // Any side other than 'w' becomes white, and ' 0 1' is added when there are no counters.
    return out + (side == "w" ? " b " : " w ") + swapCase(castling) + " " + enPassant + (rest.empty() ? " 0 1" : rest);
}

}  // namespace zelmar::testing
