#pragma once
#include <string>

#include "core/search_state.h"
#include "eval/material_fields.h"
#include "eval/root_preparation.h"
#include "tests/board/board_fixture.h"

namespace zelmar::testing {

// `fen` set up as the root of a search: material fields and root tables
// prepared, evaluation margins reset, draws worth 0.
inline Position& searchRoot(const std::string& fen) {
    Position& pos = setUpFen(fen);
    updateMaterialFields(pos);
    prepareRoot(pos);
    resetEvaluationMargins(pos);
    // A search's start, the tables it may probe (set by the tablebase set-up) kept.
    const int tablePieces = searchState.tablebasePieces;
    searchState = SearchState{{0, 0}, {pos.valueSum[White], pos.valueSum[Black]}, 1, false};
    searchState.tablebasePieces = tablePieces;
    return pos;
}

}  // namespace zelmar::testing
