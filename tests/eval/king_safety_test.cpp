#include "eval/king_safety.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "board/king_survey.h"
#include "board/make_move.h"
#include "board/material.h"
#include "board/movegen.h"
#include "board/undo_flags.h"
#include "editions/edition.h"
#include "eval/material_fields.h"
#include "eval/root_preparation.h"
#include "eval/style.h"
#include "tests/board/board_fixture.h"
#include "tests/support/chess_text.h"
#include "tests/support/prepared_position.h"

namespace zelmar {
namespace {

using testing::sq;
using testing::preparedPosition;

// No alarm flags on the current node.
constexpr testing::Preparation kQuietNode{.quietNode = true};

// Plays a legal move given as two squares (no promotions needed here).
void play(Position& pos, std::string_view from, std::string_view to) {
    const Move move = findLegalMove(pos, sq(from), sq(to), 0);
    ASSERT_NE(move, 0) << from << to;
    make(pos, move);
}

std::vector<std::string> fenFields(const std::string& fen) {
    std::istringstream in(fen);
    std::vector<std::string> fields;
    for (std::string field; in >> field;) fields.push_back(field);
    return fields;
}

// The same position with the files mirrored (a <-> h); no castling rights.
std::string mirrorFiles(const std::string& fen) {
    const std::vector<std::string> f = fenFields(fen);
    std::string out;
    std::istringstream board(f[0]);
    for (std::string rank; std::getline(board, rank, '/');) {
        std::reverse(rank.begin(), rank.end());
        out += (out.empty() ? "" : "/") + rank;
    }
    return out + " " + f[1] + " - - 0 1";
}

// ---- Coverage of a checking piece -------------------------------------------

// The coverage tables must say exactly which of the king's neighbours the checking
// piece attacks once the king's square is empty. The board's own attack records
// are the oracle: an empty square plays the king, the piece stands next to it,
// two squares away or a knight's jump away, with and without a blocker on a
// straight neighbour.
TEST(KingSurvey, CoverageIsWhatTheCheckingPieceAttacksAroundTheEmptiedKingSquare) {
    const int king = sq("e4");
    const char letters[] = {'Q', 'R', 'B', 'N'};
    const int types[] = {Queen, Rook, Bishop, Knight};
    int placements = 0;
    for (int i = 0; i < 4; ++i) {
        for (int to = 0; to < 64; ++to) {
            const int fileGap = std::abs(fileOf(to) - fileOf(king)), rankGap = std::abs(rankOf(to) - rankOf(king));
            if (to == king || fileGap > 2 || rankGap > 2) continue;
            const int d = geometry.directionBetween[to][king];
            const bool knightJump = d >= 8 && d < 16;
            const bool line = d < 8;
            // Only real checking squares: knights on a jump, rooks on ranks and files,
            // bishops on diagonals, queens on both.
            if (types[i] == Knight ? !knightJump
                                   : (!line || (types[i] == Rook && d >= 4) || (types[i] == Bishop && d < 4)))
                continue;
            // Blockers worth trying: none, and for a queen next to the king on a diagonal
            // each straight neighbour it shares with the king.
            std::vector<int> blockerSets = {-1};
            if (types[i] == Queen && d >= 4 && d < 8 && fileGap == 1 && rankGap == 1) {
                blockerSets.push_back(makeSquare(fileOf(to), rankOf(king)));
                blockerSets.push_back(makeSquare(fileOf(king), rankOf(to)));
            }
            for (const int blocker : blockerSets) {
                char board[64];
                std::fill(std::begin(board), std::end(board), '.');
                board[sq("a1")] = 'K';
                board[sq("h8")] = 'k';
                board[to] = letters[i];
                if (blocker >= 0) board[blocker] = 'P';
                std::string placement;
                for (int rank = 7; rank >= 0; --rank) {
                    int empty = 0;
                    for (int file = 0; file < 8; ++file) {
                        const char piece = board[makeSquare(file, rank)];
                        if (piece == '.') {
                            ++empty;
                            continue;
                        }
                        if (empty) placement += static_cast<char>('0' + empty);
                        empty = 0;
                        placement += piece;
                    }
                    if (empty) placement += static_cast<char>('0' + empty);
                    if (rank) placement += '/';
                }
                Position& pos = testing::setUpFen(placement + " b - - 0 1");
                u32 attacked = 0, blocked = 0;
                for (int n = 0; n < 8; ++n) {
                    const int neighbour = geometry.nextSquare[n][king];
                    if (neighbour == to) continue;
                    if (pos.attacks[White][neighbour].attackers & pos.slotBit[to]) attacked |= 1u << n;
                    if (neighbour == blocker) blocked |= 1u << n;
                }
                // A slider's line through the king includes the checking square itself
                // when it stands next to the king; that square is no flight square.
                const bool adjacent = fileGap <= 1 && rankGap <= 1;
                const u32 cover = checkCoverage(types[i], king, to, blocked) & ~(adjacent ? 1u << d : 0u);
                EXPECT_EQ(cover, attacked) << letters[i] << " on square " << to << " blocker " << blocker;
                ++placements;
            }
        }
    }
    EXPECT_EQ(placements, 24 + 8 + 8 + 8);  // queen (16 squares, 8 with a blocker), rook, bishop, knight
}

TEST(KingSurvey, FlightSquaresBlockersAndSoleGuards) {
    // White's queen f6 alone guards h8 and shares g7 with the h6 pawn; f8 is free;
    // f7 and h7 hold Black's pawns; the g6 pawn stops nothing next to the king.
    Position& pos = preparedPosition("r5k1/p4p1p/5QpP/8/8/8/5PPP/R5K1 b - - 0 1", kQuietNode);
    pos.soleAttackers = 1u << 3;  // leftovers of an earlier survey are cleared
    pos.soleCoverage[3] = 0xFF;
    const KingSurvey survey = surveyKingNeighbours(pos, sq("g8"), White);
    EXPECT_EQ(survey.flight, 4u);               // f8 (west)
    EXPECT_EQ(survey.blocked, 64u | 128u);      // f7, h7
    EXPECT_EQ(pos.soleAttackers, 1u << 1);      // the queen
    EXPECT_EQ(pos.soleCoverage[1], 1);          // h8 (east)
    EXPECT_EQ(pos.soleCoverage[3], 0);
    EXPECT_EQ(survey.reach, (1u << 1) | pos.slotBit[sq("h6")]);
}

// ---- Zone score --------------------------------------------------------------

// Worked by hand. In the start position neither king has a free flight square,
// which counts as being boxed in on its own rank (2 x endgameWeight, 1 at full
// material); no enemy piece bears on its zone and its own pieces cover every zone
// square, so nothing else is charged.
TEST(KingZone, StartPositionKingsPayOnlyForBeingBoxedIn) {
    Position& pos = preparedPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", kQuietNode);
    EXPECT_EQ(kingZone(pos, White, 4), -2);
    EXPECT_EQ(kingZone(pos, Black, 4), -2);
    EXPECT_EQ(pos.undoTop->flags, 0u);
    // A strong threat flag raised earlier at this node costs 64 more.
    pos.undoTop->flags = strongThreatFlag(White);
    EXPECT_EQ(kingZone(pos, White, 4), -2 - 64);
    EXPECT_EQ(kingZone(pos, Black, 4), -2);

    // A Black pawn on f3, stuck in front of f2, adds nothing at its own square: the
    // h5 bishop behind it stays out of the attack. Only the pawn's hit on e2 counts
    // (4 pressure units, one piece: halved to nothing in the danger table).
    Position& stuck = preparedPosition("rn1qkbnr/ppppp1pp/8/7b/8/5p2/PPPPPPPP/RNBQKBNR w KQkq - 0 1", kQuietNode);
    EXPECT_EQ(kingZone(stuck, White, 4), -2);
}

// Worked by hand: Black's king in the h8 corner, the g-file open to White's rooks
// on g2 and g1 (the g1 rook x-rays through g2), stage 1 (endgameWeight 16).
// - zone (centre g7): g7 -12 and g8 -6 (held by the rook against the king alone),
//   f7 -8, f8 -6, h8 -6, f6 -10, h6 -10 (nobody covers them); units: the front rook
//   3 and the x-ray 3 on each of g6, g7, g8, plus pressure 12 + 12 + 4;
// - corner +8 units, direct set {g2}, x-ray set {g1, g2} (g5 lies beyond the zone);
// - no flight square at all: boxed in, -32; Rg8+ is supported and from g8 covers
//   g7 and the squares beyond the king: -10 - 12, the strong threat flag, 9 units;
// - units: x-ray 9 / 2 + 60 + 2 x 1 attacker + 2 x 2 pieces involved = 70, T[8] = 57;
//   strong threat -64; no flight square is left uncovered and two pieces are
//   involved: threat flag, -32.
TEST(KingZone, CornerKingAgainstDoubledRooksOnTheOpenFile) {
    Position& pos = preparedPosition("7k/7p/8/8/8/8/6R1/2K3R1 w - - 0 1", kQuietNode);
    EXPECT_EQ(kingZone(pos, Black, 4), -58 - 32 - 22 - 57 - 64 - 32);
    // White is to move (the root's entry reads as Black's move), so Rg8+ is proposed.
    EXPECT_EQ(pos.undoTop->flags, strongThreatFlag(Black) | threatFlag(Black) | kSuggestedMoveFlag);
    EXPECT_EQ(pos.undoTop->suggestedMove, makeMove(sq("g2"), sq("g8"), KindQuiet));
    EXPECT_EQ(pos.kingAttackers[White], pos.slotBit[sq("g2")]);
}

// Worked by hand for the Black king on g8 behind f7, g7, h7 against a queen on h5
// (stage 1, endgameWeight 16):
// - zone (centre g7): h7 -4, g8 -6 (nobody covers the king's own square), f7 -8;
//   the queen adds her units on h7, f7, g6, h6, and h7 and f7 add 4 pressure units;
// - the f7 and h7 pawns, held 1:1 on the diagonals, cost 6 each; the king can only
//   step along its rank: -32;
// - queen in the direct set and aiming at the row beyond the zone (f5, g5).
// With the h4 knight also on g6 (and f5) two pieces are involved:
//   units = (4q + 10) + (q + 2) + (q + 2) / 2 + 2 * 2 + 2 * 2, which is 43 with the
//   main edition's queen units (T[5] = 16) and 54 with the second edition's (T[6] = 25).
// With the queen alone: units = (4q + 8) + q + q / 2 + 2 + 2, halved for a single
//   piece: 17 or 22, both T[2] = 3 (unhalved it would be T[4] = 10).
TEST(KingZone, QueenUnitsOfBothEditionsAndTheSinglePieceHalving) {
    struct Case {
        const char* fen;
        int queenUnits;
        int zone;
    };
    const Case cases[] = {
        {"6k1/5ppp/8/7Q/7N/8/8/6K1 w - - 0 1", 4, -62 - 16},
        {"6k1/5ppp/8/7Q/7N/8/8/6K1 w - - 0 1", 6, -62 - 25},
        {"6k1/5ppp/8/7Q/8/8/8/6K1 w - - 0 1", 4, -62 - 3},
        {"6k1/5ppp/8/7Q/8/8/8/6K1 w - - 0 1", 6, -62 - 3},
    };
    for (const Case& c : cases) {
        Position& pos = preparedPosition(c.fen, kQuietNode);
        EXPECT_EQ(kingZone(pos, Black, c.queenUnits), c.zone) << c.fen << " queen units " << c.queenUnits;
        EXPECT_EQ(pos.undoTop->flags, 0u) << c.fen;
    }
    EXPECT_EQ(currentEdition().kingAttackQueenUnits, 4);
    Position& pos = preparedPosition(cases[0].fen, kQuietNode);
    EXPECT_EQ(kingSafety(pos), kingSafety(pos, 4));
    EXPECT_NE(kingSafety(pos, 4), kingSafety(pos, 6));
}

// White's king alone on g1 (a dark square, so its diagonals are dark and a light
// bishop never bears on them); no enemy piece reaches the zone (centre g2). The
// zone squares the king does not cover cost their weight: g1 6, g3 14 (dark) and
// f3 10, h3 10 (light); the light ones cost double when only the enemy has a
// light-squared bishop and nothing when only White has one. A White bishop
// standing on such a square pays back its own square even when both sides have
// one: h3 is free, f3 still costs 10.
TEST(KingZone, BishopOfTheSquareColourChangesWhatAnUncoveredSquareCosts) {
    struct Case {
        const char* name;
        const char* fen;
        int zone;
    };
    const Case cases[] = {
        {"no bishops", "7k/8/8/8/8/8/8/6K1 w - - 0 1", -6 - 14 - 10 - 10},
        {"only the enemy has a light bishop", "7k/8/8/8/8/8/b7/6K1 w - - 0 1", -6 - 14 - 20 - 20},
        {"only White has a light bishop", "7k/8/8/8/8/8/B7/6K1 w - - 0 1", -6 - 14},
        {"both have one, White's on h3", "7k/8/8/8/8/7B/b7/6K1 w - - 0 1", -6 - 14 - 10},
    };
    for (const Case& c : cases) {
        Position& pos = preparedPosition(c.fen, kQuietNode);
        EXPECT_EQ(kingZone(pos, White, 4), c.zone) << c.name;
        EXPECT_EQ(pos.undoTop->flags, 0u) << c.name;
    }
}

// ---- Open files --------------------------------------------------------------

// White's king on c1 behind b2, c2, d2, with a zone score of -22 (c1 itself
// uncovered: -6; only b1 and d1 to flee to: -2 x 8), at game stage 9 against a
// queen: v = ((10 x (files - 22)) >> 4) x 5 >> 2 + king table. Black's pawns on
// a7..d7 and White's a2 pawn are outside every zone and ray, so removing them
// changes only the file penalty: c (the king's file) 21 when Black has no pawn
// there, b 18, d 11, and a, the further file, 15 without Black's pawn and 11
// without White's. The mirrored position (king on f1) reads the same with g, e, h.
TEST(KingSafety, OpenFilesNextToTheKing) {
    const std::string base = "4qrk1/pppppppp/8/8/4RR2/5BNQ/PPPP3N/2K5 w - - 0 1";
    struct Case {
        const char* name;
        const char* fen;
        int change;  // against all pawns present
    };
    const Case cases[] = {
        {"d-file without Black pawn", "4qrk1/ppp1pppp/8/8/4RR2/5BNQ/PPPP3N/2K5 w - - 0 1", -27 + 18},
        {"c-file (king's file) without Black pawn", "4qrk1/pp1ppppp/8/8/4RR2/5BNQ/PPPP3N/2K5 w - - 0 1", -34 + 18},
        {"b-file without Black pawn", "4qrk1/p1pppppp/8/8/4RR2/5BNQ/PPPP3N/2K5 w - - 0 1", -32 + 18},
        {"a-file without Black pawn", "4qrk1/1ppppppp/8/8/4RR2/5BNQ/PPPP3N/2K5 w - - 0 1", -30 + 18},
        {"a-file without White pawn", "4qrk1/pppppppp/8/8/4RR2/5BNQ/1PPP3N/2K5 w - - 0 1", -27 + 18},
        {"a-file without any pawn", "4qrk1/1ppppppp/8/8/4RR2/5BNQ/1PPP3N/2K5 w - - 0 1", -38 + 18},
        {"b- and c-files without Black pawns", "4qrk1/p2ppppp/8/8/4RR2/5BNQ/PPPP3N/2K5 w - - 0 1", -49 + 18},
        {"e-file is too far", "4qrk1/pppp1ppp/8/8/4RR2/5BNQ/PPPP3N/2K5 w - - 0 1", 0},
    };
    for (const bool mirrored : {false, true}) {
        const std::string baseFen = mirrored ? mirrorFiles(base) : base;
        Position& pos = preparedPosition(baseFen, kQuietNode);
        ASSERT_EQ(pos.gameStage, 9);
        EXPECT_EQ(kingZone(pos, White, 4), -22) << baseFen;
        const int reference = kingSafety(preparedPosition(baseFen, kQuietNode));
        for (const Case& c : cases) {
            const std::string fen = mirrored ? mirrorFiles(c.fen) : c.fen;
            EXPECT_EQ(kingSafety(preparedPosition(fen, kQuietNode)) - reference, c.change) << c.name << (mirrored ? " (mirrored)" : "");
        }
    }
}

// ---- Discovered checks -------------------------------------------------------

// Bishop b2 behind its own knight (or pawn) on d4, aimed at the king on h8. The
// king's one free square g7 lies on that diagonal, so the battery threatens mate.
TEST(KingSafety, DiscoveredCheckBatterySetsTheThreatFlags) {
    const u32 strong = strongThreatFlag(Black), threat = threatFlag(Black);
    struct Case {
        const char* name;
        const char* fen;
        u32 flags;
    };
    const Case cases[] = {
        {"knight in front, only flight on the diagonal", "6nk/7p/8/8/3N4/8/1B6/1RR4K w - - 0 1", threat | strong},
        {"knight in front, h7 free as well", "6nk/8/8/8/3N4/8/1B6/1RR4K w - - 0 1", threat},
        {"bishop itself attacked", "6nk/7p/8/8/3N4/p7/1B6/1RR4K w - - 0 1", 0},
        {"pawn in front, free to advance", "6nk/7p/8/8/3P4/8/1B6/1RR4K w - - 0 1", threat | strong},
        {"pawn in front, blocked", "6nk/7p/8/3p4/3P4/8/1B6/1RR4K w - - 0 1", 0},
        // Along a file the pawn's push stays on the line: no discovered check.
        {"pawn in front of a rook on the file", "6rk/6n1/8/8/7P/8/8/KRR4R w - - 0 1", 0},
    };
    for (const Case& c : cases) {
        Position& pos = preparedPosition(c.fen, kQuietNode);
        if (c.flags == 0 && std::string_view(c.name) == "bishop itself attacked") {
            EXPECT_NE(pos.hanging[sq("b2")], 0);
        }
        kingSafety(pos);
        EXPECT_EQ(pos.undoTop->flags & (strong | threat | kSuggestedMoveFlag), c.flags) << c.name;
        if (pos.pieceType[sq("b2")] == Bishop) {
            const bool battery = (c.flags & threat) != 0;
            EXPECT_EQ((pos.kingAttackers[White] & pos.slotBit[sq("b2")]) != 0, battery) << c.name;
        }
    }
}

// ---- Contact mates -----------------------------------------------------------

// Qg7 mates: the h6 pawn supports the queen, only the king guards g7, and from g7
// the queen covers f8, the one free square, and h8, which she alone guarded before.
// The rook on a8 keeps Qd8 from being a second mate.
TEST(KingSafety, QueenContactMateIsSuggestedToTheSideToMove) {
    const u32 strong = strongThreatFlag(Black);
    struct Case {
        const char* name;
        const char* fen;
        const char* waitFrom;  // the move that leads to the evaluated node
        const char* waitTo;
        u32 flags;
        Move suggested;
    };
    const Case cases[] = {
        {"Qg7 mate, White to move", "r5k1/p4p1p/5QpP/8/8/8/5PPP/R5K1 b - - 0 1", "a7", "a6",
         strong | kSuggestedMoveFlag, makeMove(sq("f6"), sq("g7"), KindQuiet)},
        {"Qg7 mate, Black to move: nothing to suggest", "r5k1/p4p1p/5QpP/8/8/8/5PPP/R5K1 w - - 0 1", "a1", "b1",
         strong, 0},
        {"g7 also guarded by the f8 bishop", "r4bk1/p4p1p/5QpP/8/8/8/5PPP/R5K1 b - - 0 1", "a7", "a6", 0, 0},
        {"queen without support", "r5k1/p4p1p/5Qp1/8/8/8/5PPP/R5K1 b - - 0 1", "a7", "a6", 0, 0},
        // Without the rook Qd8 mates too; the west line is walked before the south
        // one, so Qd8 is the move kept.
        {"two mates, the first found is kept", "6k1/p4p1p/5QpP/8/8/8/5PPP/R5K1 b - - 0 1", "a7", "a6",
         strong | kSuggestedMoveFlag, makeMove(sq("f6"), sq("d8"), KindQuiet)},
    };
    for (const Case& c : cases) {
        Position& pos = preparedPosition(c.fen, kQuietNode);
        play(pos, c.waitFrom, c.waitTo);
        pos.largestThreat[Black] = 300;
        pos.secondThreat[Black] = 0;
        kingSafety(pos);
        const UndoEntry& node = *pos.undoTop;
        EXPECT_EQ(node.flags & (strong | threatFlag(Black) | kSuggestedMoveFlag), c.flags) << c.name;
        if (c.flags & kSuggestedMoveFlag) {
            EXPECT_EQ(node.suggestedMove & 0xFFF, c.suggested & 0xFFF) << c.name;
        }
        // A mating attack counts as the largest threat against the defender.
        const bool mating = (c.flags & strong) != 0;
        EXPECT_EQ(pos.largestThreat[Black], mating ? 1248 : 300) << c.name;
        EXPECT_EQ(pos.secondThreat[Black], mating ? 300 : 0) << c.name;
    }
}

TEST(MateThreatProbe, FindsTheSupportedContactCheckThatLeavesNoFlight) {
    struct Case {
        const char* name;
        const char* fen;
        int found;
    };
    const Case cases[] = {
        {"Qg7 supported by the h6 pawn", "r5k1/p4p1p/5QpP/8/8/8/5PPP/R5K1 w - - 0 1", 1},
        {"g7 guarded twice", "r4bk1/p4p1p/5QpP/8/8/8/5PPP/R5K1 w - - 0 1", 0},
        {"queen without support", "r5k1/p4p1p/5Qp1/8/8/8/5PPP/R5K1 w - - 0 1", 0},
        // Rg8 with the g1 rook behind: the king may not take, g7 and h7 are covered.
        {"doubled rooks on the open file", "7k/7p/8/8/8/8/6R1/2K3R1 w - - 0 1", 1},
        {"a single rook is taken", "7k/7p/8/8/8/8/8/2K3R1 w - - 0 1", 0},
    };
    for (const Case& c : cases) {
        Position& pos = preparedPosition(c.fen, kQuietNode);
        EXPECT_EQ(mateThreatProbe(pos, Black), c.found) << c.name;
        EXPECT_EQ((pos.undoTop->flags & strongThreatFlag(Black)) != 0, c.found == 1) << c.name;
    }
}

// Black's king on g8 next to White's g7 pawn (which guards f8 and h8 and shields
// f7 from h7); the queen on f5 reaches f8 and f7, and alone guards h7 along the
// b1-h7 diagonal. Flight: only g7 (nobody guards it). Qf8+ (queen contact, west:
// h8, g7, f7) and, with the e5 knight's support, Qf7+ (south-west, the h7 square
// behind g7 shielded: f8, g7) each leave h7, which only the queen watched: no mate.
// Together they cover the one flight square; with the knight two pieces (the pawn's
// slot does not count) bear on the king's neighbours, so the threat flag is set.
// A bishop on d3 behind the queen keeps h7 covered after she moves: Qf8 mates.
TEST(MateThreatProbe, CoveredFlightSquaresWithoutMateRaiseOnlyTheThreatFlag) {
    struct Case {
        const char* name;
        const char* fen;
        int found;
        u32 flags;
    };
    const Case cases[] = {
        {"two checks cover the flight square", "6k1/6P1/8/4NQ2/8/8/8/K7 w - - 0 1", 0, threatFlag(Black)},
        {"queen and pawn only: one piece", "6k1/6P1/8/5Q2/8/8/8/K7 w - - 0 1", 0, 0},
        {"bishop behind the queen: Qf8 mates", "6k1/6P1/8/4NQ2/8/3B4/8/K7 w - - 0 1", 1, strongThreatFlag(Black)},
        // Every neighbour holds a Black piece and two White pieces touch d7 and f7,
        // but no check can land next to the king: nothing is covered, no flag.
        {"boxed in without a contact check", "rnbqkbnr/pppppppp/8/1B4N1/8/8/PPPPPPPP/RNBQK2R w KQkq - 0 1", 0, 0},
    };
    for (const Case& c : cases) {
        Position& pos = preparedPosition(c.fen, kQuietNode);
        EXPECT_EQ(mateThreatProbe(pos, Black), c.found) << c.name;
        EXPECT_EQ(pos.undoTop->flags, c.flags) << c.name;
    }
}

// With fewer than 13 points of enemy pieces the king term runs the mate probe only
// for at least two enemy pieces worth at least 8 points together. Each position
// holds a supported contact mate that the probe finds when asked directly.
TEST(KingSafety, EndgameKingRunsTheMateProbeOnlyAgainstEnoughMaterial) {
    struct Case {
        const char* name;
        const char* fen;
        u32 flags;
    };
    const Case cases[] = {
        // Rg8 supported by the f6 knight: 8 points in two pieces.
        {"rook and knight", "7k/7p/5N2/8/8/8/6R1/2K5 w - - 0 1", strongThreatFlag(Black)},
        // Qg7 supported by the f6 pawn: 10 points, but a single piece.
        {"queen alone", "7k/7p/5P2/8/8/8/6Q1/2K5 w - - 0 1", 0},
        // Bg7 supported by the e6 knight: two pieces, but only 6 points.
        {"bishop and knight", "6nk/7p/4N2B/8/8/8/8/2K5 w - - 0 1", 0},
    };
    for (const Case& c : cases) {
        Position& pos = preparedPosition(c.fen, kQuietNode);
        ASSERT_LT(nonPawnPoints(pos.material[White]), 13) << c.name;
        EXPECT_EQ(mateThreatProbe(pos, Black), 1) << c.name;
        pos.undoTop->flags = 0;
        kingSafety(pos);
        EXPECT_EQ(pos.undoTop->flags & 0xF, c.flags) << c.name;
    }
}

// The quiet-check ordering and the king-safety term read the same survey and the
// same coverage: the mating queen move is the one check lifted by 2000.
TEST(KingSafety, QuietCheckOrderingLiftsTheSameMatingMove) {
    Position& pos = preparedPosition("r5k1/p4p1p/5QpP/8/8/8/5PPP/R5K1 w - - 0 1", kQuietNode);
    pos.checkBonus = 0;
    const int ply = static_cast<int>(pos.undoTop - pos.undo);
    const int count = generateAll(pos, White, ply, kModeChecks);
    int lifted = 0;
    for (const ScoredMove* m = pos.listStart[ply]; m != pos.listStart[ply] + count; ++m) {
        if (m->score < 2000) continue;
        ++lifted;
        EXPECT_EQ(m->move & 0xFFF, makeMove(sq("f6"), sq("g7"), KindQuiet));
        // 2000, plus 8 x queen (5), less 8 x the distance 1 to the king.
        EXPECT_EQ(m->score, 2000 + 40 - 8);
    }
    EXPECT_EQ(lifted, 1);
}

// ---- Knight checks and covered flight squares ----------------------------------

// Black's king on e8 can only go to d7 or f7. The e4 knight can check from f6
// (covering d7) and from d6 (covering f7): neither check mates, but together they
// cover every flight square, and with the b4 bishop two pieces bear on the zone.
// Zone scores worked by hand (stage 4 with the bishop, 3 without):
// - d6 and f6, held by the enemy alone: -10 each, 12 pressure units each; the
//   bishop and knight add their units there (and the bishop on e7);
// - each knight check -20 and 8 units; units 60 give T[7] = 38;
// - all flight squares covered, two pieces: threat flag and -32; a knight check
//   that covers the last flight square: strong threat flag and -64; no flight
//   square at all: -24 per knight check, and the king is boxed in (2 x 13).
// Without the bishop Black's own dark bishop makes up for d6 and f6, one piece is
// involved and units 50 are halved: T[3] = 6.
TEST(KingSafety, KingWithEveryFlightSquareCoveredByKnightChecks) {
    const u32 strong = strongThreatFlag(Black), threat = threatFlag(Black);
    struct Case {
        const char* name;
        const char* fen;
        u32 flags;
        Move suggested;
        int zone;
    };
    const Case cases[] = {
        {"both flight squares covered", "3nkb2/4r2p/8/8/1B2N3/8/PP6/Q6K b - - 0 1", threat, 0, -20 - 40 - 38 - 32},
        {"a single piece bears on the zone", "3nkb2/4r2p/8/8/4N3/8/PP6/Q6K b - - 0 1", 0, 0, -40 - 6},
        {"f7 blocked: Nf6 mates", "3nkb2/4rp1p/8/8/1B2N3/8/PP6/Q6K b - - 0 1", threat | strong | kSuggestedMoveFlag,
         makeMove(sq("e4"), sq("f6"), KindQuiet), -20 - 40 - 38 - 64 - 32},
        {"no flight square: Nd6 is found first", "3nkb2/3prp1p/8/8/1B2N3/8/PP6/Q6K b - - 0 1",
         threat | strong | kSuggestedMoveFlag, makeMove(sq("e4"), sq("d6"), KindQuiet),
         -20 - 26 - 40 - 48 - 38 - 64 - 32},
    };
    for (const Case& c : cases) {
        Position& pos = preparedPosition(c.fen, kQuietNode);
        play(pos, "h7", "h6");  // Black has moved: White, the attacker, is to move
        EXPECT_EQ(kingZone(pos, Black, 4), c.zone) << c.name;
        pos.undoTop->flags = 0;
        kingSafety(pos);
        EXPECT_EQ(pos.undoTop->flags & (strong | threat | kSuggestedMoveFlag), c.flags) << c.name;
        if (c.flags & kSuggestedMoveFlag) {
            EXPECT_EQ(pos.undoTop->suggestedMove & 0xFFF, c.suggested) << c.name;
        }
    }
}

// ---- Endgame king and the style exemption ------------------------------------

// With under 13 points of enemy pieces only the king's placement counts: the mean
// of its table value and that of its best neighbour the enemy does not attack,
// truncated towards zero. The king tables are replaced by known values here.
TEST(KingSafety, EndgameKingAveragesItsSquareAndBestSafeNeighbour) {
    struct Case {
        const char* name;
        const char* fen;
        int sign;   // White's table: sign x square number; Black's: 0
        int value;
    };
    const Case cases[] = {
        // d4 = 27; best free neighbour e5 = 36: (27 + 36) / 2.
        {"free king", "7k/8/8/8/3K4/8/8/8 w - - 0 1", 1, 31},
        // The a5 rook takes c5, d5, e5: best is e4 = 28, and 55 / 2 truncates to 27.
        {"rook on the fifth rank", "7k/8/8/r7/3K4/8/8/8 w - - 0 1", 1, 27},
        // Negated table: best is c3 = -18; (-27 - 18) / 2 = -22, not -23.
        {"negative values truncate towards zero", "7k/8/8/r7/3K4/8/8/8 w - - 0 1", -1, -22},
        // Four minor pieces make 12 points, one short of the full term; they reach
        // none of d4's neighbours.
        {"twelve points of enemy pieces", "1nb2bnk/1p1pp1p1/8/8/3K4/8/8/8 w - - 0 1", 1, 31},
    };
    for (const Case& c : cases) {
        Position& pos = preparedPosition(c.fen, kQuietNode);
        for (int s = 0; s < 64; ++s) {
            evalTables.pst[King][White][s] = static_cast<i16>(c.sign * s);
            evalTables.pst[King][Black][s] = 0;
        }
        EXPECT_EQ(kingSafety(pos), c.value) << c.name;
    }
    // Two rooks (10 points in two pieces): the mate probe runs even for the endgame king.
    Position& pos = preparedPosition("7k/7p/8/8/8/8/6R1/2K3R1 w - - 0 1", kQuietNode);
    kingSafety(pos);
    EXPECT_NE(pos.undoTop->flags & strongThreatFlag(Black), 0u);
}

// Position worked out for the edition test: Black's term at stage 1 against a
// queen is w = 2, files g, h, f without White pawns cost 21 + 18 + 11, and the zone
// -78: (2 x -128) >> 4 = -16, raised by 5/4 to -20. The exempted colour keeps -16;
// White's endgame king has no raise to lose.
TEST(KingSafety, StyleExemptionSkipsTheFiveQuartersRaise) {
    const EvalStyle saved = evalStyle;
    Position& pos = preparedPosition("6k1/5ppp/8/7Q/7N/8/8/6K1 w - - 0 1", kQuietNode);
    evalStyle.kingSafetyUnraised = -1;
    const int raised = kingSafety(pos, 4);
    evalStyle.kingSafetyUnraised = Black;
    EXPECT_EQ(kingSafety(pos, 4) - raised, -4);
    evalStyle.kingSafetyUnraised = White;
    EXPECT_EQ(kingSafety(pos, 4) - raised, 0);
    evalStyle = saved;
}

// ---- Colour symmetry -----------------------------------------------------------

// With both colours styled alike, the colour-flipped position gives the negated
// term and the mirrored flags. The king tables are only symmetric for positions
// at game stage 9 or more or with equal pawn counts (the pawn-ending king table
// treats the two colours differently), so the positions are chosen that way.
TEST(KingSafety, ColourFlippedPositionGivesTheNegatedTerm) {
    const EvalStyle saved = evalStyle;
    evalStyle.kingSafetyUnraised = -1;
    const char* const fens[] = {
        "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 1",
        "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1",
        "r1bq2rk/pp3pbp/2p1p1pQ/7P/3P4/2PB1N2/PP3PPR/2KR4 w - - 0 1",
        "r5k1/p4p1p/5QpP/8/8/8/5PPP/R5K1 w - - 0 1",
        "4qrk1/p1pppppp/8/8/4RR2/5BNQ/1PPP3N/2K5 w - - 0 1",
        "3nkb2/4rp1p/8/8/1B2N3/8/PP6/Q6K b - - 0 1",
        "6nk/7p/8/8/3N4/8/1B5P/1RR4K w - - 0 1",
        "r2q1rk1/ppp2ppp/2n5/3Np1N1/2B1P1b1/3P4/PPP2PPP/R2QK2R b KQ - 0 1",
    };
    int nonZero = 0;
    for (const char* fen : fens) {
        Position& pos = preparedPosition(fen, kQuietNode);
        ASSERT_TRUE(pos.gameStage >= 9 || slotCount(pos.pawns[White] & pos.liveSlots[White]) ==
                                              slotCount(pos.pawns[Black] & pos.liveSlots[Black]))
            << fen;
        const int value = kingSafety(pos);
        const u32 flags = pos.undoTop->flags & 0xF;
        Position& flipped = preparedPosition(testing::colourFlipped(fen), kQuietNode);
        EXPECT_EQ(kingSafety(flipped), -value) << fen;
        const u32 flippedFlags = flipped.undoTop->flags & 0xF;
        EXPECT_EQ(((flippedFlags & 0x5) << 1) | ((flippedFlags & 0xA) >> 1), flags) << fen;
        nonZero += value != 0;
    }
    EXPECT_GE(nonZero, 6);
    evalStyle = saved;
}

}  // namespace
}  // namespace zelmar
