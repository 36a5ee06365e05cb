#pragma once
#include <string>

#include "board/root.h"
#include "board/tables.h"
#include "shell/fen_reader.h"

namespace zelmar::testing {

inline Position& setUpFen(const std::string& fen) {
    initTables();
    if (!readFen(fen.c_str())) throw std::string("rejected FEN: " + fen);
    return rootPosition();
}

}  // namespace zelmar::testing
