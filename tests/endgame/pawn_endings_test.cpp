#include "endgame/pawn_endings.h"

#include <gtest/gtest.h>

#include <string>

#include "board/undo_flags.h"
#include "core/search_state.h"
#include "endgame/node_evaluation.h"
#include "eval/material_fields.h"
#include "eval/root_preparation.h"
#include "tests/board/board_fixture.h"
#include "tests/support/chess_text.h"

namespace zelmar {
namespace {

using testing::sq;

constexpr int mirrored(int square) { return square ^ 56; }

// A search root: material fields and root tables ready, default draw value. With
// only kings and pawns the pawn tables hold half the advancement base.
Position& preparedRoot(const std::string& fen) {
    Position& pos = testing::setUpFen(fen);
    updateMaterialFields(pos);
    prepareRoot(pos);
    searchState = SearchState{{0, 0}, {pos.valueSum[White], pos.valueSum[Black]}, 1, false};
    return pos;
}

struct Outcome {
    int value;
    u32 kind;
    PawnEndingTerms terms;
    int secondThreat[2];
};

// The stronger side as the node evaluation picks it: White unless Black has more.
Outcome evaluateEnding(const std::string& fen, int score) {
    Position& pos = preparedRoot(fen);
    const int stronger = pos.valueSum[White] >= pos.valueSum[Black] ? White : Black;
    EndgameVerdict verdict{{16, 16}, 0};
    Outcome out{};
    out.value = pawnEndingEvaluation(pos, pos.sideToMove, score, stronger, stronger ^ 1, verdict, out.terms);
    out.kind = verdict.resultKind;
    out.secondThreat[White] = pos.secondThreat[White];
    out.secondThreat[Black] = pos.secondThreat[Black];

    // The plain entry the search uses gives the same answer.
    Position& again = preparedRoot(fen);
    EndgameVerdict plain{{16, 16}, 0};
    EXPECT_EQ(pawnEndingEvaluation(again, again.sideToMove, score, stronger, stronger ^ 1, plain), out.value) << fen;
    EXPECT_EQ(plain.resultKind, out.kind) << fen;
    return out;
}

// Two kings on the given squares, White to move.
std::string kingsOnly(int whiteKing, int blackKing) {
    std::string fen;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const int square = makeSquare(file, rank);
            const char piece = square == whiteKing ? 'K' : (square == blackKing ? 'k' : 0);
            if (!piece) {
                ++empty;
                continue;
            }
            if (empty) fen += static_cast<char>('0' + empty);
            empty = 0;
            fen += piece;
        }
        if (empty) fen += static_cast<char>('0' + empty);
        if (rank) fen += '/';
    }
    return fen + " w - - 0 1";
}

// ---- King in time ---------------------------------------------------------

// The runner is White; a = its king distance to the target less the tempo, o the
// other king's. o >= a + 2 reaches, o < a does not, anything between is a close
// race settled by the file gaps x and the rank gaps y (the runner's minus the
// tempo minus the other king's) against limits that start at -2, rise to -1 when
// the kings come from opposite sides of the target's file (for x) or rank (for y),
// to 0 when from opposite sides of both, and fall to -99 on an edge file or rank.
TEST(KingInTime, CloseRaceRuleByHand) {
    const struct {
        const char* name;
        const char* runner;
        const char* other;
        const char* target;
        int tempo, reaches, closeCalls;
    } cases[] = {
        {"next to the target", "e4", "a8", "e5", 0, 1, 0},
        {"two steps ahead: a 3, o 5", "e3", "a1", "e6", 0, 1, 0},
        {"behind: a 5, o 2", "e1", "d8", "e6", 0, 0, 0},
        {"one step behind: a 5, o 4", "e1", "a2", "e6", 0, 0, 0},
        {"the move puts it two ahead: a 3, o 5", "e2", "a1", "e6", 1, 1, 0},
        {"level without the move: x -4, y -1", "e2", "a1", "e6", 0, 1, 1},
        {"from both sides of d4: x -1, y 1, limit 0", "b2", "g5", "d4", 0, 1, 1},
        {"from both sides of the d-file only: limit -1", "b6", "g5", "d4", 0, 1, 1},
        {"from one side of the d-file: limit -2", "f6", "g3", "d4", 0, 0, 0},
        {"x 0, y 1 from both sides: limit 0", "b6", "f3", "d4", 0, 1, 1},
        {"x 0, y 1 across the file only: limit -1", "b2", "f3", "d4", 0, 0, 0},
        {"x 1, y 0 from both sides: limit 0", "f2", "c6", "d4", 0, 1, 1},
        {"x 1, y 0 across the rank only: limit -1", "b2", "c6", "d4", 0, 0, 0},
        {"the same on the ranks: x 1, y -1", "f6", "c7", "d4", 0, 0, 0},
        {"edge file: x -2, y 1 against -99", "b2", "d5", "a4", 0, 0, 0},
        {"one file in: x -2, y 1 against -2", "c2", "e5", "b4", 0, 1, 1},
        {"edge rank: x 1, y -2 against -99", "b2", "e4", "d1", 0, 0, 0},
        {"one rank in: x 1, y -2 against -2", "b3", "e5", "d2", 0, 1, 1},
    };
    for (const auto& c : cases) {
        Position& pos = preparedRoot(kingsOnly(sq(c.runner), sq(c.other)));
        int closeCalls = 5;
        EXPECT_EQ(kingInTime(pos, White, sq(c.target), c.tempo, closeCalls), c.reaches) << c.name;
        EXPECT_EQ(closeCalls, 5 + c.closeCalls) << c.name;

        // The same race run by Black on the mirrored board.
        Position& flipped = preparedRoot(testing::colourFlipped(kingsOnly(sq(c.runner), sq(c.other))));
        closeCalls = 0;
        EXPECT_EQ(kingInTime(flipped, Black, mirrored(sq(c.target)), c.tempo, closeCalls), c.reaches)
            << c.name << " (Black)";
        EXPECT_EQ(closeCalls, c.closeCalls) << c.name << " (Black)";
    }
}

// ---- Rook-file corner ------------------------------------------------------

TEST(PawnEndings, RookFileCornerDraw) {
    const struct {
        const char* name;
        const char* fen;
        bool draw;
    } cases[] = {
        {"two a-pawns, king on a8", "k7/8/8/8/8/P7/P7/4K3 w - - 0 1", true},
        {"two a-pawns, king on a7", "8/k7/8/8/8/P7/P7/4K3 w - - 0 1", true},
        {"two a-pawns, king on b8, defender to move", "1k6/8/8/8/8/P7/P7/4K3 b - - 0 1", true},
        {"two h-pawns, king on h8", "7k/8/8/8/8/7P/7P/4K3 w - - 0 1", true},
        {"the defender's pawn in front on the file", "1k6/p7/8/8/8/P7/P7/4K3 w - - 0 1", true},
        {"the rearmost attacker behind the defender's pawn", "1k6/8/8/P7/p7/8/P7/4K3 w - - 0 1", true},
        {"king on b7 is off the corner", "8/1k6/8/8/8/P7/P7/4K3 w - - 0 1", false},
        {"king in the other corner", "8/8/8/8/8/P7/P7/4K2k w - - 0 1", false},
        {"an a-pawn and a b-pawn", "k7/8/8/8/8/8/PP6/4K3 w - - 0 1", false},
        {"the attacker's pawn already past the defender's", "1k6/8/P7/p7/8/8/8/4K3 w - - 0 1", false},
        {"the defender's pawn on another file", "1k6/7p/8/8/8/P7/P7/4K3 w - - 0 1", false},
    };
    for (const auto& c : cases) {
        for (const std::string& fen : {std::string(c.fen), testing::colourFlipped(c.fen)}) {
            const Outcome out = evaluateEnding(fen, 100);
            if (c.draw) {
                EXPECT_EQ(out.kind, kResultTablebaseDraw) << c.name << ": " << fen;
                EXPECT_EQ(out.value, 0) << c.name << ": " << fen;
            } else {
                EXPECT_EQ(out.kind, 0u) << c.name << ": " << fen;
            }
        }
    }
}

// ---- Races -----------------------------------------------------------------

// White's a2 pawn needs five moves (the double step counts as one); the black king
// on h4 is seven steps from a8. Black's h5 pawn with its king in front also needs
// five, but the white king on f1 covers its corner and its key square g2.
TEST(PawnEndings, PawnOutsideTheSquareWinsTheRace) {
    const struct {
        const char* name;
        const char* fen;
        int best, race;
    } cases[] = {
        {"white to move", "8/8/8/7p/7k/8/P7/5K2 w - - 0 1", 5, 696},
        {"black to move: still six steps", "8/8/8/7p/7k/8/P7/5K2 b - - 0 1", 5, 696},
        // From g4 the king is six steps from a8: out of reach without the move,
        // level with the pawn with it (and then f1 does not keep it from b7).
        {"six steps, white to move", "8/8/8/7p/6k1/8/P7/5K2 w - - 0 1", 5, 696},
        {"six steps, black to move", "8/8/8/7p/6k1/8/P7/5K2 b - - 0 1", 99, 0},
        // The own king in front of the pawn costs it a move: 5 + 1 (the h2 pawn,
        // caught by the king on h4, does not make a faster pair).
        {"own king in front", "8/8/8/8/7k/K7/P6P/8 w - - 0 1", 6, 696},
        // On f4 the black king is five from a8: inside the square, and the white
        // king (f1) cannot shoulder it away from b7.
        {"king inside the square", "8/8/8/7p/5k2/8/P7/5K2 w - - 0 1", 99, 0},
    };
    for (const auto& c : cases) {
        const Outcome white = evaluateEnding(c.fen, 0);
        EXPECT_EQ(white.terms.best[White], c.best) << c.name;
        EXPECT_EQ(white.terms.best[Black], 99) << c.name;
        EXPECT_EQ(white.terms.close[White], 0) << c.name;
        EXPECT_EQ(white.terms.race, c.race) << c.name;

        const Outcome black = evaluateEnding(testing::colourFlipped(c.fen), 0);
        EXPECT_EQ(black.terms.best[Black], c.best) << c.name << " (flipped)";
        EXPECT_EQ(black.terms.best[White], 99) << c.name << " (flipped)";
        EXPECT_EQ(black.terms.race, -c.race) << c.name << " (flipped)";
    }
}

// White's b-pawn against Black's g-pawn, both kings far away. One move apart, the
// faster side wins when it is to move; otherwise only when its new queen on b8
// sees the other king or g1 (the racing pawns taken off for the look). Two moves
// apart it wins in any case.
TEST(PawnEndings, RaceOfTwoUnstoppablePawns) {
    const struct {
        const char* name;
        const char* fen;
        int bestWhite, bestBlack, race;
    } cases[] = {
        {"one faster, to move", "K7/8/1P6/8/6p1/8/8/7k w - - 0 1", 2, 3, 904},
        {"one faster, not to move, b8 blind", "K7/8/1P6/8/6p1/8/8/7k b - - 0 1", 2, 3, 0},
        {"one faster, not to move, b8 sees h2", "K7/8/1P6/8/6p1/8/7k/8 b - - 0 1", 2, 3, 904},
        {"two faster", "K7/1P6/8/8/6p1/8/8/7k b - - 0 1", 1, 3, 996},
        // Level: the side to move needs its test. b8-h2 passes g3, where Black's own
        // racing pawn stands: lifted, it no longer blocks.
        {"level, to move, sight through the lifted pawn", "K7/8/1P6/8/8/6p1/7k/8 w - - 0 1", 2, 2, 904},
        {"level, the other side to move, g1 blind", "K7/8/1P6/8/8/6p1/7k/8 b - - 0 1", 2, 2, 0},
        // Both on the b-file: the new queen on b8 sees b1, but only takes the black
        // queen there when Black does not hold b1 better than White.
        {"level, b1 held by the king", "K7/8/1P6/8/8/1p6/2k5/8 w - - 0 1", 2, 2, 0},
        {"level, b1 unguarded", "K7/8/1P6/8/8/1p5k/8/8 w - - 0 1", 2, 2, 904},
    };
    for (const auto& c : cases) {
        const Outcome white = evaluateEnding(c.fen, 0);
        EXPECT_EQ(white.terms.best[White], c.bestWhite) << c.name;
        EXPECT_EQ(white.terms.best[Black], c.bestBlack) << c.name;
        EXPECT_EQ(white.terms.race, c.race) << c.name;

        const std::string flippedFen = testing::colourFlipped(c.fen);
        const Outcome black = evaluateEnding(flippedFen, 0);
        EXPECT_EQ(black.terms.best[Black], c.bestWhite) << c.name << " (flipped)";
        EXPECT_EQ(black.terms.best[White], c.bestBlack) << c.name << " (flipped)";
        EXPECT_EQ(black.terms.race, -c.race) << c.name << " (flipped)";
    }
    // The lifted pawns are back.
    Position& pos = preparedRoot("K7/8/1P6/8/8/6p1/7k/8 w - - 0 1");
    EndgameVerdict verdict{{16, 16}, 0};
    pawnEndingEvaluation(pos, White, 0, White, Black, verdict);
    EXPECT_EQ(pos.pieceType[sq("b6")], Pawn);
    EXPECT_EQ(pos.pieceType[sq("g3")], Pawn);
}

// b5 and g5 against the king on e6: either pawn alone is caught, together they are
// five files apart and the king cannot take one and stop the other.
TEST(PawnEndings, SplitPassersOutrunTheKing) {
    const struct {
        const char* name;
        const char* fen;
        int best, race;
    } cases[] = {
        // Catch distances b5 0 (the king is three files away), g5 1: k = 3 + 0.
        {"pair, white to move", "8/8/4k3/1P4P1/8/8/8/4K3 w - - 0 1", 3, 828},
        // With the king to move both catch distances grow by one: k = 3 + 1.
        {"pair, black to move", "8/8/4k3/1P4P1/8/8/8/4K3 b - - 0 1", 4, 750},
        // c8 and e8 are two apart: min(m) 3 is not within 2 - 1.
        {"too close together", "8/8/4k3/2P1P3/8/8/8/4K3 w - - 0 1", 99, 0},
        // c8 and e8 two apart with both pawns two moves from home: 2 is not within
        // 2 - 1 either.
        {"two files apart", "3k4/8/2P1P3/8/8/8/8/7K w - - 0 1", 99, 0},
        // b5 and e5, three apart, the king on d5 next to e5. With White to move the
        // king needs 1 step to e5 and 3 more to b8: 3 < 4; catch distances b5 1,
        // e5 2: k = 3 + 1. With the king to move one step less: 3 < 3 fails.
        {"king next to one, white to move", "8/8/8/1P1kP3/8/8/8/7K w - - 0 1", 4, 750},
        {"king next to one, black to move", "8/8/8/1P1kP3/8/8/8/7K b - - 0 1", 99, 0},
        // e6 and b2 against the king on g8, diagonal to e6: the king needs 2 + 1
        // steps to e6 and 3 more to b8; b2 needs 5: 5 < 6. k = m of b2 5 + 0.
        {"a diagonal approach costs the king a step", "6k1/8/4P3/8/8/8/1P6/7K w - - 0 1", 5, 696},
        // b5 and e5 against the king on f6 (to move), diagonally next to e5: no
        // step lost there. The king takes e5 and needs 3 more to b8, as many as b5
        // needs: 3 < 3 - 1 + 0 + 1 fails.
        {"a diagonal neighbour costs the king nothing", "8/8/5k2/1P2P3/8/8/8/7K b - - 0 1", 99, 0},
    };
    for (const auto& c : cases) {
        const Outcome white = evaluateEnding(c.fen, 0);
        EXPECT_EQ(white.terms.best[White], c.best) << c.name;
        EXPECT_EQ(white.terms.close[White], 0) << c.name;
        EXPECT_EQ(white.terms.race, c.race) << c.name;
        EXPECT_EQ(white.terms.records[White], 2) << c.name;

        const Outcome black = evaluateEnding(testing::colourFlipped(c.fen), 0);
        EXPECT_EQ(black.terms.best[Black], c.best) << c.name << " (flipped)";
        EXPECT_EQ(black.terms.race, -c.race) << c.name << " (flipped)";
    }
}

// An escort that only wins a level race halves the pawn's race value; a rook pawn
// is escorted when the defending king cannot reach the knight's square b7.
TEST(PawnEndings, KingEscortsAndKeySquares) {
    const struct {
        const char* name;
        const char* fen;
        int best, close, race;
        const char* racer;
    } cases[] = {
        // d5, king c6 next to it; c6 to d8 is level with f6 to d8: one close call.
        {"close escort to d8", "8/8/2K2k2/3P4/8/8/8/8 w - - 0 1", 3, 1, 828 >> 1, "d5"},
        // The a5 pawn with the king on b6: the black king on d7 is two from b7, the
        // white king one.
        {"b7 held", "8/3k4/1K6/P7/P7/8/8/8 w - - 0 1", 3, 0, 828, "a5"},
        // From c8 the black king stands next to b7.
        {"b7 reached", "2k5/8/1K6/P7/P7/8/8/8 w - - 0 1", 99, 0, 0, nullptr},
        // The king on b5 is two from b7 and level with d8 there; b8 would have
        // been out of reach for the black king.
        {"b7 reached, b8 would not be", "3k4/8/8/PK6/P7/8/8/8 w - - 0 1", 99, 0, 0, nullptr},
        // a4 runs alone (4 moves, the king 5 from a8), d5 is escorted in 3 with a
        // close call; the pair a4 + d5 (4 + 0) replaces the close escort.
        {"a pair takes over from a close escort", "8/8/2K2k2/3P4/P7/8/8/8 w - - 0 1", 4, 0, 750, "a4"},
    };
    for (const auto& c : cases) {
        const Outcome white = evaluateEnding(c.fen, 0);
        EXPECT_EQ(white.terms.best[White], c.best) << c.name;
        EXPECT_EQ(white.terms.close[White], c.close) << c.name;
        EXPECT_EQ(white.terms.racingPawn[White], c.racer ? sq(c.racer) : NoSquare) << c.name;
        EXPECT_EQ(white.terms.race, c.race) << c.name;

        const Outcome black = evaluateEnding(testing::colourFlipped(c.fen), 0);
        EXPECT_EQ(black.terms.best[Black], c.best) << c.name << " (flipped)";
        EXPECT_EQ(black.terms.close[Black], c.close) << c.name << " (flipped)";
        EXPECT_EQ(black.terms.race, -c.race) << c.name << " (flipped)";
    }
}

// ---- Whole values ------------------------------------------------------------

// Blocked a-pawns, kings on e3 and e6: everything cancels except the opposition.
// Three squares apart with White to move is ot[3] = 33; with Black to move the
// count drops to 2, ot[2] = -54 for White, so +54 for Black.
TEST(PawnEndings, OppositionWithEqualSpareMoves) {
    const Outcome white = evaluateEnding("8/8/4k3/p7/P7/4K3/8/8 w - - 0 1", 100);
    EXPECT_EQ(white.value, 100 + 33);
    EXPECT_EQ(white.terms.spare[White], 0);
    EXPECT_EQ(white.terms.spare[Black], 0);
    EXPECT_EQ(white.terms.pawnTotal, 0);
    const Outcome black = evaluateEnding("8/8/4k3/p7/P7/4K3/8/8 b - - 0 1", 100);
    EXPECT_EQ(black.value, 100 + 54);
}

// K + d4 + e5 against K on d7, White to move, worked through pawn by pawn.
//  d4 (piece-square 11): weak (-4), a passer (m 4, pv 54) escorted by e5 onto d6
//  (+4) = 65; f-front d6, catch square d4. e5 (12): a passer defended by d4 (m 3,
//  pv 90, sp 24) = 126. Spare moves: d5 and d6 for White.
//  PW: 6 + 4 + 6 + 5 = 21; PB: 1 + 12 + 1 + 6 + 4 + 2 + 4 (the no-race pass) = 30.
//  Distances: the black king's to the white pawns set to 99 by the defended e5.
//  4 x 2 - 168 / 2 + 240 / 2 + kt(e1) 10 - kt(d7) 18 = 36; opposition: k 7, more
//  spare moves for White, ot[7] = 15; 191 + 36 + 15 = 242 > 64 against a bare king:
//  +400; material 256 >> 2 = 64. 706.
TEST(PawnEndings, ProtectedPasserAgainstBareKingByHand) {
    const Outcome out = evaluateEnding("8/3k4/8/4P3/3P4/8/8/4K3 w - - 0 1", 12);
    EXPECT_EQ(out.terms.pawnTotal, 191);
    EXPECT_EQ(out.terms.spare[White], 2);
    EXPECT_EQ(out.terms.proximity[White], 21);
    EXPECT_EQ(out.terms.proximity[Black], 30);
    EXPECT_EQ(out.terms.distance[Black][White], 99);
    EXPECT_EQ(out.terms.best[White], 99);
    EXPECT_EQ(out.value, 12 + 706);

    // The same with the colours exchanged: only the opposition differs. Black to
    // move, k = 7 - 1 = 6; White has fewer spare moves: 6 + 0 -> ot[6] = -24 for
    // White, so -227 - 24 - 400 - 64 = -715, 715 for Black.
    const Outcome flipped = evaluateEnding(testing::colourFlipped("8/3k4/8/4P3/3P4/8/8/4K3 w - - 0 1"), 12);
    EXPECT_EQ(flipped.terms.pawnTotal, -191);
    EXPECT_EQ(flipped.value, 12 + 715);
}

// K + c4 + d3 against K + e5, White to move.
//  d3 (4): weak (-7) and backward: e5 guards d4 before c4 can support it (-3),
//  its pawn attacks d4 (-b[2] 8) and outnumbers the defenders there (-4): -18.
//  c4 (8): a passer (m 4, 54) defended by d3 (sp 12): 74; catch square c5.
//  e5 (11, Black): weak (-4), backward behind d3's control of e4 (-3, -b[3] 4,
//  -4), isolated (-4 - 16): -24. Pawn total 18 - ... = -18 + 74 + 24 = 80.
//  PW 20, PB 20 + 6 from the catch square c5 of c4's record; the defended c4 puts
//  the black king's white-pawn distance at 99. 8 x 20 / 3 = 53, 8 x 26 / 3 = 69,
//  kt(g3) = kt(b6): +16. Black's king 3 from e5 against White's 2, plus one pawn
//  for White to move: DB = 2 >= 2 x 1: ot[1] 54 + 8 x 2 = 70. Opposition: k 8,
//  no spare moves: ot[8] = -15. Material 128 >> 2 = 32. 80 + 16 + 70 - 15 + 32 = 183.
TEST(PawnEndings, BackwardPawnsAndAFarKingByHand) {
    const char* fen = "8/8/1k6/4p3/2P5/3P2K1/8/8 w - - 0 1";
    const Outcome white = evaluateEnding(fen, 0);
    EXPECT_EQ(white.terms.pawnTotal, 80);
    EXPECT_EQ(white.terms.proximity[White], 20);
    EXPECT_EQ(white.terms.proximity[Black], 26);
    EXPECT_EQ(white.terms.distance[White][White], 7);
    EXPECT_EQ(white.terms.distance[White][Black], 2);
    EXPECT_EQ(white.terms.distance[Black][Black], 3);
    EXPECT_EQ(white.terms.distance[Black][White], 99);
    EXPECT_EQ(white.terms.records[White], 1);
    EXPECT_EQ(white.terms.records[Black], 0);
    EXPECT_EQ(white.value, 183);

    // Mirrored, Black to move: the king term goes to White's pawn count instead
    // and the opposition count drops to 7, ot[7] = 15 for White: the same 183.
    const Outcome black = evaluateEnding(testing::colourFlipped(fen), 0);
    EXPECT_EQ(black.terms.pawnTotal, -80);
    EXPECT_EQ(black.value, 183);
}

// The queen-side majority a3 + b4 against a6, White to move.
//  a3 (1): weak (-2); spare moves a4 and a5: -1. b4 (4): not passed (a6 holds
//  b5), but a candidate: a3 supports rank 4 as well as a6 guards it: +8 + 12 = 24.
//  a6 (1, Black): weak (-2), backward (-3, b4 hits a5: -8, -4), isolated (-12): -28.
//  Total 51. PW 34, PB 21 + 5 from the candidate's catch square b4 = 26; 4 x 2
//  spare - 272 / 3 + 208 / 3 + kt(g1) 2 - kt(e7) 18 = -29. White's king is 11 from
//  its pawns against Black's 7: DW 4 >= 2 x 2: ot[4] -33 - 8 x 2 = -49. Opposition
//  k 8, White has the spare moves: 8 + (0 with the low bit set) = 9, ot[9] = 12.
//  Material +32. 51 - 29 - 49 + 12 + 32 = 17.
TEST(PawnEndings, CandidateMajorityByHand) {
    const char* fen = "8/4k3/p7/8/1P6/P7/8/6K1 w - - 0 1";
    const Outcome white = evaluateEnding(fen, 0);
    EXPECT_EQ(white.terms.pawnTotal, 51);
    EXPECT_EQ(white.terms.spare[White], 2);
    EXPECT_EQ(white.terms.spare[Black], 0);
    EXPECT_EQ(white.terms.proximity[White], 34);
    EXPECT_EQ(white.terms.proximity[Black], 26);
    EXPECT_EQ(white.terms.records[White], 1);
    EXPECT_EQ(white.terms.distance[Black][Black], 5);
    EXPECT_EQ(white.value, 17);

    // Mirrored, Black to move: k 7, White has fewer spare moves: 7 + (0 with the low
    // bit set) = 8, ot[8] = -15 for White. -51 + 29 + 49 - 15 - 32 = -20: 20 for Black.
    const Outcome black = evaluateEnding(testing::colourFlipped(fen), 0);
    EXPECT_EQ(black.terms.pawnTotal, -51);
    EXPECT_EQ(black.terms.spare[Black], 2);
    EXPECT_EQ(black.value, 20);
}

// K + c4 + d5 against K on d6, the king blocking the defended passer.
//  c4 (8): weak (-3), passer (m 4, 54) with d5 ready to cover c6 (eb 4): 63.
//  d5 (12): passer (m 3, 90) defended by c4 (sp 24), the king on its stop square
//  (-12): 114. Total 177; PW 32, PB 13 + 2 + 2 from the no-race pass = 17:
//  -128 + 68 + kt(g1) 2 - kt(d6) 26 = -84. Opposition k 8: -15. 78 > 64 against a
//  bare king: +400; material +64. 542.
TEST(PawnEndings, KingOnTheStopSquareOfADefendedPasserByHand) {
    const char* fen = "8/8/3k4/3P4/2P5/8/8/6K1 w - - 0 1";
    Position& pos = preparedRoot(fen);
    ASSERT_EQ(pos.hanging[sq("d5")], 0);
    const Outcome white = evaluateEnding(fen, 0);
    EXPECT_EQ(white.terms.pawnTotal, 177);
    EXPECT_EQ(white.terms.proximity[White], 32);
    EXPECT_EQ(white.terms.proximity[Black], 17);
    EXPECT_EQ(white.value, 542);

    // Mirrored with Black to move: k 7, ot[7] = 15 for White, -15 for Black as
    // before: 542 again.
    const Outcome black = evaluateEnding(testing::colourFlipped(fen), 0);
    EXPECT_EQ(black.value, 542);
}

// Pawn totals of single rules, White to move, kings in the corners (a8, h1).
//  d4 + e4: each covers the other's stop square: 11 + (11 >> 2) + 3 = 16, then a
//  passer (m 4, 54) counted as defended (sp 12): 82 each. Spare moves d5-d8, e5-e8.
//  d3 + e3: each covers the other's stop square, but on the third rank that earns
//  no extra; passers (m 5, 30) counted as defended (sp 6): 40 each. Spare moves
//  d4-d8 and e4-e8.
//  e3 + e4: e3 (4) weak (-7), doubled (-11), blocked and isolated (-20): -34;
//  e4 (11) weak (-4), doubled (-11), passer (54): 50. Spare moves e5-e8.
//  b4 + h2 against the king on c6: b4 (4) weak (-2), passer (54) whose own king is
//  too far: fv 28 instead: 30. h2 (0) weak (-3), passer from the second rank (m 5,
//  30): 27. Neither alone escapes, but the king cannot take b4 and get back to h8:
//  the pair races with k = 5 + min(0, 3).
//  a2 + b3 against a5: a2 (0) weak (-3), spare moves a3 and a4; b3 (2) a candidate
//  on rank 2: +8 + 4; a5 (1, Black) weak (-1), backward (-3, -b[3] 4, -4),
//  isolated (-12): -23. 34.
//  d3 + h2 against the king on d4: d3 (4) weak, with the king on its stop square
//  twice (-14), a hanging passer gets fv[5] 16, the king in front (-12), and it
//  cannot get away (-6): -12. h2 (0) weak (-3), passer (m 5, 30) with its king
//  far (fv 16 instead): 13. Spare moves h3-h8.
//  d3 + c4 against c6 + e6: d3 (4) weak (-7), backward although c4 stands only one
//  rank up (e 5 <= o 3 + 2, guarded twice on d5): -6; c4 8. c6 (4, Black) weak
//  (-5), backward (-3), isolated (-18): -22; e6 (4) weak (-7), backward (-3),
//  isolated (-20): -26. 2 + 48 = 50.
//  d3 against c5 + e5: d3 (4) weak (-7), backward (-3), d4 hit by two pawns
//  (-8 twice), outnumbered there (-4), isolated (-20): -46. c5 (8, Black) and e5
//  (11): weak (-3, -4), backward (-3, -4, -4), isolated (-18, -20): -24 each. 2.
TEST(PawnEndings, PawnRulesByHand) {
    const struct {
        const char* name;
        const char* fen;
        int pawnTotal, spare, best, race;
    } cases[] = {
        {"side by side", "k7/8/8/8/3PP3/8/8/7K w - - 0 1", 164, 8, 99, 0},
        {"doubled", "k7/8/8/8/4P3/4P3/8/7K w - - 0 1", 16, 4, 99, 0},
        {"side by side on the third rank", "k7/8/8/8/8/3PP3/8/7K w - - 0 1", 80, 10, 99, 0},
        {"far king and a rook pawn pair", "8/8/2k5/8/1P6/8/7P/7K w - - 0 1", 57, 6, 5, 696},
        {"a candidate on its third rank", "k7/8/8/p7/8/1P6/P7/7K w - - 0 1", 34, 2, 99, 0},
        {"the king on a weak pawn's stop square", "8/8/8/8/3k4/3P4/7P/K7 w - - 0 1", 1, 6, 99, 0},
        {"backward behind a neighbour one rank up", "k7/8/2p1p3/8/2P5/3P4/8/7K w - - 0 1", 50, 2, 99, 0},
        {"backward with the stop square hit twice", "k7/8/8/2p1p3/8/3P4/8/7K w - - 0 1", 2, 0, 99, 0},
    };
    for (const auto& c : cases) {
        const Outcome white = evaluateEnding(c.fen, 0);
        EXPECT_EQ(white.terms.pawnTotal, c.pawnTotal) << c.name;
        EXPECT_EQ(white.terms.spare[White], c.spare) << c.name;
        EXPECT_EQ(white.terms.best[White], c.best) << c.name;
        EXPECT_EQ(white.terms.race, c.race) << c.name;

        const Outcome black = evaluateEnding(testing::colourFlipped(c.fen), 0);
        EXPECT_EQ(black.terms.pawnTotal, -c.pawnTotal) << c.name << " (flipped)";
        EXPECT_EQ(black.terms.spare[Black], c.spare) << c.name << " (flipped)";
        EXPECT_EQ(black.terms.best[Black], c.best) << c.name << " (flipped)";
        EXPECT_EQ(black.terms.race, -c.race) << c.name << " (flipped)";
    }
}

// Spare moves stop at the first square of the walk that is occupied or that the
// enemy controls better, even when squares further up are safe again. h2: the
// black king on g4 holds h3 and h4; h5 to h8 would be safe (the white king on g6
// covers h5 as well), but they come after the break: 0. a7 for Black runs freely
// from a6 to a1: 6.
TEST(PawnEndings, SpareMovesEndAtTheFirstUnsafeSquare) {
    const char* fen = "8/p7/6K1/8/6k1/8/7P/8 w - - 0 1";
    const Outcome white = evaluateEnding(fen, 0);
    EXPECT_EQ(white.terms.spare[White], 0);
    EXPECT_EQ(white.terms.spare[Black], 6);
    const Outcome black = evaluateEnding(testing::colourFlipped(fen), 0);
    EXPECT_EQ(black.terms.spare[Black], 0);
    EXPECT_EQ(black.terms.spare[White], 6);
}

// With no runner on either side, a king's distance sums are raised to what it
// takes to stop the other side's passers only when that side has two or more
// pawns. Black's lone a5 passer (caught: the white king holds b2) leaves the white
// king's sums as counted pawn by pawn: d3 2 + e3 2, and a5 4.
TEST(PawnEndings, LonePasserLeavesTheKingDistancesAlone) {
    const char* fen = "8/4k3/8/p7/8/3PP3/8/4K3 w - - 0 1";
    const Outcome white = evaluateEnding(fen, 0);
    EXPECT_EQ(white.terms.best[White], 99);
    EXPECT_EQ(white.terms.best[Black], 99);
    EXPECT_EQ(white.terms.records[Black], 1);
    EXPECT_EQ(white.terms.distance[White][White], 4);
    EXPECT_EQ(white.terms.distance[White][Black], 4);
    const Outcome black = evaluateEnding(testing::colourFlipped(fen), 0);
    EXPECT_EQ(black.terms.records[White], 1);
    EXPECT_EQ(black.terms.distance[Black][Black], 4);
    EXPECT_EQ(black.terms.distance[Black][White], 4);
}

// Passed only when the enemy to move cannot take it: by a pawn standing next to
// it, or en passant. With the black king on a1 an e4 passer would be out of reach.
TEST(PawnEndings, PawnThatCanBeTakenIsNotPassed) {
    const struct {
        const char* name;
        const char* fen;
        int best;
    } cases[] = {
        {"f5 takes it", "8/8/8/5p2/4P3/8/8/k6K b - - 0 1", 99},
        {"f5 could take it, but White is to move", "8/8/8/5p2/4P3/8/8/k6K w - - 0 1", 4},
        {"d4 takes it en passant", "8/8/8/8/3pP3/8/8/k6K b - e3 0 1", 99},
        {"the same without the en passant right", "8/8/8/8/3pP3/8/8/k6K b - - 0 1", 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(evaluateEnding(c.fen, 0).terms.best[White], c.best) << c.name;
        EXPECT_EQ(evaluateEnding(testing::colourFlipped(c.fen), 0).terms.best[Black], c.best) << c.name;
    }
}

// d3 + h2 against the king on d4 (the pawn rules case above): the hanging d3 counts
// only its free run and adds no second catch term, unlike the h2 passer whose king
// is far. PW: fronts h4 10, d4 6, catch squares h7 13, d3 5 = 34. PB: fronts 4 and
// 0, catch terms 22 (h7) twice and 4 (d3), then the no-race pass from h7 (13) and
// from d4 (7) = 72.
TEST(PawnEndings, HangingPasserCountsItsFreeRunOnly) {
    const char* fen = "8/8/8/8/3k4/3P4/7P/K7 w - - 0 1";
    Position& pos = preparedRoot(fen);
    ASSERT_NE(pos.hanging[sq("d3")], 0);
    const Outcome white = evaluateEnding(fen, 0);
    EXPECT_EQ(white.terms.proximity[White], 34);
    EXPECT_EQ(white.terms.proximity[Black], 72);
    const Outcome black = evaluateEnding(testing::colourFlipped(fen), 0);
    EXPECT_EQ(black.terms.proximity[Black], 34);
    EXPECT_EQ(black.terms.proximity[White], 72);
}

// A hanging pawn passes its value to the threat of its side; one that can neither
// advance nor get away counts a pawn more.
TEST(PawnEndings, HangingPawnsFeedTheThreat) {
    const struct {
        const char* name;
        const char* fen;
        int threat;
    } cases[] = {
        {"e4 attacked by the king, e5 free", "8/p7/8/8/4P3/5k2/8/K7 w - - 0 1", 128},
        {"e4 attacked by the king, blocked", "8/p7/8/4p3/4P3/5k2/8/K7 w - - 0 1", 256},
    };
    for (const auto& c : cases) {
        Position& pos = preparedRoot(c.fen);
        ASSERT_EQ(pos.hanging[sq("e4")], 128) << c.name;
        const Outcome white = evaluateEnding(c.fen, 0);
        EXPECT_EQ(white.secondThreat[White], c.threat) << c.name;
        EXPECT_EQ(white.secondThreat[Black], 0) << c.name;
        const Outcome black = evaluateEnding(testing::colourFlipped(c.fen), 0);
        EXPECT_EQ(black.secondThreat[Black], c.threat) << c.name;
        EXPECT_EQ(black.secondThreat[White], 0) << c.name;
    }
}

}  // namespace
}  // namespace zelmar
