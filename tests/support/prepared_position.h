#pragma once
#include <string>

#include "core/option_flags.h"
#include "core/settings.h"
#include "eval/root_preparation.h"
#include "eval/style.h"
#include "tests/board/board_fixture.h"

namespace zelmar::testing {

// What a test needs beyond the root tables.
struct Preparation {
    // The engine's side for the Active playing style with Hyper-Modern Play off;
    // kNoSide leaves the style as it is.
    int engineSide = kNoSide;
    // No check flag and no suggested move on the current node.
    bool quietNode = false;

    static constexpr int kNoSide = -1;
};

// `fen` set up as a search finds it at its root: material fields and root tables
// prepared (setting up clears the threat records and the pawn centrality).
inline Position& preparedPosition(const std::string& fen, Preparation how = {}) {
    Position& pos = setUpFen(fen);
    prepareRoot(pos);
    if (how.engineSide != Preparation::kNoSide) {
        setEvalStyle(kStyleActive, how.engineSide);
        settings.searchFlags &= ~kOptionHyperModern;
    }
    if (how.quietNode) {
        pos.undoTop->flags = 0;
        pos.undoTop->suggestedMove = 0;
    }
    return pos;
}

}  // namespace zelmar::testing
