#pragma once
#include <string>

#include "eval/material_fields.h"
#include "eval/root_preparation.h"
#include "core/search_state.h"
#include "tests/board/board_fixture.h"

namespace zelmar::testing {

// `fen` set up as the root of a search: material fields and root tables
// prepared, evaluation margins reset, draws worth 0.
inline Position& searchRoot(const std::string& fen) {
    Position& pos = setUpFen(fen);
    updateMaterialFields(pos);
    prepareRoot(pos);
    resetEvaluationMargins(pos);
    searchState = SearchState{{0, 0}, {pos.valueSum[White], pos.valueSum[Black]}, 1, 0, false};
    return pos;
}

}  // namespace zelmar::testing
