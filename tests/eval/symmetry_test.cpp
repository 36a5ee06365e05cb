#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>

#include "core/search_state.h"
#include "endgame/node_evaluation.h"
#include "eval/general_evaluation.h"
#include "eval/material_fields.h"
#include "eval/root_preparation.h"
#include "eval/style.h"
#include "tests/board/board_fixture.h"

namespace zelmar {
namespace {


int fullEvaluation(const std::string& fen) {
    Position& pos = testing::setUpFen(fen);
    updateMaterialFields(pos);
    prepareRoot(pos);
    resetEvaluationMargins(pos);
    setEvalStyle(kStyleActive, pos.sideToMove);
    searchState = SearchState{{0, 0}, {pos.valueSum[White], pos.valueSum[Black]}, 1};
    return nodeEvaluation(pos, pos.sideToMove, 1, 1, -16384, 16384);
}

// With the default Playing Style the evaluation treats both colours alike, so
// exchanging the colours (and the side to move) must give the same score from the
// side to move's point of view. Known exceptions, left out here: in pawn endings
// the king placement table judges a pawn from two squares ahead when White has at
// least as many pawns as Black, but for Black only when it has at most as many as
// White, so positions with unequal pawn counts differ; and the Playing Style
// tilts the threat, pawn and king-safety terms towards one side by design.
TEST(EvaluationSymmetry, ColourFlippedPositionScoresTheSame) {
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8",
        "2r3k1/pp3ppp/4p3/3pP3/3P1P2/1P4P1/P6P/2R3K1 b - - 0 30",
        "8/5pk1/6p1/3P4/1p3P2/6P1/5K2/8 w - - 0 45",
        "r4rk1/1b2qppp/p3p3/1pn1P3/5B2/2N2Q2/PPP3PP/3R1R1K w - - 0 20",
        "6k1/5ppp/8/8/8/8/1B3PPP/2b3K1 w - - 0 40",
        "8/8/4k3/8/2Q5/8/4K3/3r4 b - - 0 1",
        "r1b1k2r/ppppnppp/2n2q2/2b5/3NP3/2P1B3/PP3PPP/RN1QKB1R w KQkq - 0 7",
    };
    for (const char* fen : fens) {
        const std::string flipped = testing::colourFlipped(fen);
        EXPECT_EQ(fullEvaluation(fen), fullEvaluation(flipped)) << fen << "\n" << flipped;
    }
}

}  // namespace
}  // namespace zelmar
