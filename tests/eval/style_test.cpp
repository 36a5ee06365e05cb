/*
 * Checks that setEvalStyle writes the per-colour threat and pawn weights and the king-safety
 * colour into the global evalStyle. With the active style both colours get 6 and 5 and the field
 * is -1. The aggressive style raises the engine's side to 7 and 6, and the solid style raises the
 * opponent's.
 */
#include <gtest/gtest.h>

#include "board/types.h"
#include "eval/style.h"

namespace zelmar {
namespace {

TEST(EvalStyle, PlayingStyleShiftsTheEngineSideOrTheOpponent) {
    struct Case {
        int style;
        int engineSide;
        int threatShift[2];
        int pawnStyle[2];
        int unraised;
    };
    const Case cases[] = {
        {kStyleActive, Black, {6, 6}, {5, 5}, -1},
        {kStyleAggressive, White, {7, 6}, {6, 5}, White},
        {kStyleAggressive, Black, {6, 7}, {5, 6}, Black},
        {kStyleSolid, White, {6, 7}, {5, 6}, Black},
        {kStyleSolid, Black, {7, 6}, {6, 5}, White},
    };
    for (const Case& c : cases) {
        setEvalStyle(kStyleAggressive, c.engineSide ^ 1);  // leftovers of a previous search must go
        setEvalStyle(c.style, c.engineSide);
        for (int colour = 0; colour < 2; ++colour) {
            EXPECT_EQ(evalStyle.threatShift[colour], c.threatShift[colour]) << c.style << " " << c.engineSide;
            EXPECT_EQ(evalStyle.pawnStyle[colour], c.pawnStyle[colour]) << c.style << " " << c.engineSide;
        }
        EXPECT_EQ(evalStyle.kingSafetyUnraised, c.unraised);
    }
    // evalStyle is global, so the test puts the active style back for whatever runs after it.
    setEvalStyle(kStyleActive, White);
}

}  // namespace
}  // namespace zelmar
