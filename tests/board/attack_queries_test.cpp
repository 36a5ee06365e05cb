#include "board/attack_queries.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "board/exchange.h"
#include "board/make_move.h"
#include "board/setup.h"
#include "board/tables.h"
#include "board/verify.h"
#include "tests/support/chess_text.h"

namespace zelmar {
namespace {

using testing::sq;

int typeOfLetter(char letter) {
    static constexpr std::string_view letters = "pnbrqk";
    const char lower = static_cast<char>(letter | 0x20);
    return static_cast<int>(letters.find(lower)) + 1;
}

// Piece placement field of a FEN ("rnbqkbnr/pppppppp/8/...") as a Placement.
Placement placementFromFen(std::string_view fen) {
    Placement p{};
    for (int s = 0; s < 64; ++s) {
        p.type[s] = NoPiece;
        p.colour[s] = NoColour;
    }
    int rank = 7, file = 0;
    for (char ch : fen) {
        if (ch == '/') {
            --rank;
            file = 0;
        } else if (ch >= '1' && ch <= '8') {
            file += ch - '0';
        } else {
            const int s = makeSquare(file++, rank);
            p.type[s] = static_cast<u8>(typeOfLetter(ch));
            p.colour[s] = (ch >= 'a') ? Black : White;
        }
    }
    return p;
}

// "e2e4", "e7e8q": the kind follows from the board (capture, castling, en passant).
Move parseMove(const Position& pos, std::string_view text) {
    const int from = sq(text.substr(0, 2)), to = sq(text.substr(2, 2));
    const int mover = pos.pieceType[from];
    int kind = KindQuiet;
    if (text.size() == 5)
        kind = kPromotionKind[typeOfLetter(text[4])];
    else if (mover == King && std::abs(to - from) == 2)
        kind = KindCastle;
    else if (mover == Pawn && fileOf(from) != fileOf(to) && pos.pieceType[to] == NoPiece)
        kind = KindEnPassant;
    else if (pos.pieceType[to] != NoPiece)
        kind = KindCapture;
    return makeMove(from, to, kind);
}

class BoardFixture : public ::testing::Test {
protected:
    void SetUp() override { initTables(); }

    // Set up a position; fails the test if the set-up refuses it.
    Position& load(std::string_view fen, int side, u32 flags = 0) {
        pos_ = std::make_unique<Position>();
        EXPECT_EQ(setupPosition(*pos_, placementFromFen(fen), side, flags), 1) << fen;
        return *pos_;
    }

    std::unique_ptr<Position> pos_;
};

// ---- Hanging values ---------------------------------------------------------

using AttackQueriesHanging = BoardFixture;

TEST_F(AttackQueriesHanging, ValuesFollowTheExchangeTable) {
    struct Case {
        const char* name;
        const char* fen;
        const char* square;
        int expected;
    };
    const Case cases[] = {
        {"rook attacked by a pawn, defended by a queen", "7k/8/8/4p3/3R4/8/8/K2Q4", "d4", 512},
        {"undefended knight attacked by a queen", "4q2k/8/8/8/4N3/8/8/6K1", "e4", 416},
        {"knight attacked by a queen, defended by a pawn", "4q2k/8/8/8/4N3/3P4/8/6K1", "e4", 0},
        {"queen attacked by a rook, defended only by the king", "k3r3/8/8/8/8/8/4Q3/3K4", "e2", 608},
        {"rook attacked by a rook, defended only by the king", "k3r3/8/8/8/8/8/4R3/3K4", "e2", 0},
        {"pawn attacked by two pawns, defended by two", "7k/8/8/3p1p2/4P3/3P1P2/8/K7", "e4", 0},
        {"pawn attacked by two pawns, defended by one", "7k/8/8/3p1p2/4P3/3P4/8/K7", "e4", 128},
        {"king in check from an undefended square", "4r2k/8/8/8/8/8/8/4K3", "e1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Position& pos = load(c.fen, White);
        const int s = sq(c.square);
        const int colour = pos.pieceColour[s];
        EXPECT_EQ(pos.hanging[s], c.expected);
        EXPECT_EQ((pos.threatened[colour] & pos.slotBit[s]) != 0, c.expected > 0);
    }
}

TEST_F(AttackQueriesHanging, TwoPawnsCodeAsOnePawnAndTwoMinors) {
    EXPECT_EQ(codeOf(2 * kAttackWeight[Pawn]), codeOf(kAttackWeight[Pawn] + 2 * kAttackWeight[Knight]));
    EXPECT_EQ(codeOf(2 * kAttackWeight[Pawn]), 96);
}

// After every make and unmake, the incrementally kept hanging values equal a fresh
// computation from the attack records, for every piece, and hangSum their sum.
TEST_F(AttackQueriesHanging, IncrementalValuesMatchRecomputationThroughMakeAndUnmake) {
    struct Game {
        const char* fen;
        int side;
        u32 flags;
        std::vector<const char*> moves;
    };
    const Game games[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", White, kSetupAllRights,
         {"e2e4", "d7d5", "e4d5", "d8d5", "b1c3", "d5a5", "d2d4", "c7c6", "f1c4"}},
        {"r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R", White, kSetupAllRights,
         {"f3e5", "c6e5", "d2d4", "e5c4", "e1g1", "d8h4"}},
        {"1n2k3/P7/8/8/8/8/6p1/K6R", White, 0, {"a7b8q", "e8f7", "b8b7", "g2h1n", "b7c6"}},
        {"4k3/8/8/8/3p4/8/4P3/4K3", White, 0, {"e2e4", "d4e3", "e1e2", "e8d7", "e2e3"}},
        {"3r2k1/3r1ppp/8/8/3Q4/3R4/3R4/6K1", White, 0, {"d4d7", "d8d7", "d3d7", "g8f8", "d7d8", "f8e7"}},
        {"r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQK2R", Black, kSetupAllRights,
         {"c5f2", "e1f2", "f6g4", "f2g1", "d8f6"}},
    };

    auto expectFresh = [](const Position& pos, const std::string& where) {
        SCOPED_TRACE(where);
        EXPECT_EQ(verifyPosition(pos), "");
        for (int c = 0; c < 2; ++c) {
            int sum = 0;
            for (int slot = 0; slot < 16; ++slot) {
                if (!(pos.liveSlots[c] & (1u << slot))) continue;
                const int s = pos.pieceList[c][slot];
                const int expected = slot == 0 ? 0 : hangingValue(pos, c, s);
                EXPECT_EQ(pos.hanging[s], expected) << "colour " << c << " square " << s;
                EXPECT_EQ((pos.threatened[c] >> slot) & 1, expected > 0 ? 1u : 0u) << "square " << s;
                sum += pos.hanging[s];
            }
            EXPECT_EQ(pos.hangSum[c], sum) << "colour " << c;
        }
    };

    for (const Game& game : games) {
        SCOPED_TRACE(game.fen);
        Position& pos = load(game.fen, game.side, game.flags);
        expectFresh(pos, "after set-up");
        int hangingBefore[64];
        std::copy(std::begin(pos.hanging), std::end(pos.hanging), hangingBefore);

        for (const char* text : game.moves) {
            ASSERT_EQ(pos.pieceColour[sq(text)], pos.sideToMove) << text << " is not the side to move's";
            make(pos, parseMove(pos, text));
            expectFresh(pos, std::string("after ") + text);
        }
        for (auto it = game.moves.rbegin(); it != game.moves.rend(); ++it) {
            unmake(pos);
            expectFresh(pos, std::string("after taking back ") + *it);
        }
        EXPECT_TRUE(std::equal(std::begin(pos.hanging), std::end(pos.hanging), hangingBefore));
    }
}

// ---- Exchange threshold of a move -------------------------------------------

using ExchangeThresholdOfMove = BoardFixture;

TEST_F(ExchangeThresholdOfMove, CountsAttackersDefendersAndPiecesBehindAPromotingPawn) {
    struct Case {
        const char* name;
        const char* fen;
        const char* move;
        int threshold;
        int thresholdAsQueen;  // with every promotion treated like the queen promotion
    };
    const Case cases[] = {
        // Losing: the queen is the only white piece on d5 and a pawn guards it.
        {"queen takes a pawn defended by a pawn", "7k/8/4p3/3p4/8/8/8/K2Q4", "d1d5", 0, 0},
        {"queen takes an undefended pawn", "7k/8/8/3p4/8/8/8/K2Q4", "d1d5", 1248, 1248},
        // Rxd5 Nxd5 Rxd5: the x-raying rook behind counts as a heavy defender.
        {"doubled rook takes a pawn defended by a knight", "7k/8/5n2/3p4/8/8/3R4/K2R4", "d2d5", 416, 416},
        // The pushing pawn never defended e5, so the d4 pawn stays a defender.
        {"pawn push onto a square a knight hits, backed by a pawn", "7k/5n2/8/8/3PP3/8/8/K7", "e4e5", 416, 416},
        // A rook on e1 sees e8 once the pawn has gone.
        {"queen promotion with an own rook behind", "r7/4P3/7k/8/8/8/8/4R2K", "e7e8q", 640, 640},
        {"knight promotion with an own rook behind", "r7/4P3/7k/8/8/8/8/4R2K", "e7e8n", 0, 640},
        // Rook and queen stacked behind the pawn: the queen's x-ray through the rook
        // counts as well, against a rook and a knight.
        {"queen promotion with rook and queen behind", "r6k/4P3/3n4/8/8/8/4R3/4Q2K", "e7e8q", 416, 416},
        // An enemy rook behind the pawn joins the attackers of the promotion square.
        {"queen promotion with an enemy rook behind", "7k/4P3/3N4/8/8/8/7K/4r3", "e7e8q", 640, 640},
        {"rook promotion with an enemy rook behind", "7k/4P3/3N4/8/8/8/7K/4r3", "e7e8r", 1248, 640},
        // Capturing promotion: the bishop on the long diagonal backs the new queen.
        {"capturing queen promotion with a bishop behind", "k6r/5nP1/8/8/8/8/1B6/6K1", "g7h8q", 416, 416},
        {"capturing bishop promotion with a bishop behind", "k6r/5nP1/8/8/8/8/1B6/6K1", "g7h8b", 0, 416},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Position& pos = load(c.fen, White);
        const Move move = parseMove(pos, c.move);
        EXPECT_EQ(exchangeThreshold(pos, move, White), c.threshold);
        EXPECT_EQ(exchangeThreshold(pos, move, White, true), c.thresholdAsQueen);
    }
}

TEST_F(ExchangeThresholdOfMove, BlackPromotionLooksUpTheFileFromBehind) {
    // Black pawn on d2 with a black rook on d8 behind it; d1 is covered by the rook on a1.
    Position& pos = load("3r3k/8/8/8/8/8/3p4/R5K1", Black);
    EXPECT_EQ(exchangeThreshold(pos, parseMove(pos, "d2d1q"), Black), 640);
    EXPECT_EQ(exchangeThreshold(pos, parseMove(pos, "d2d1n"), Black), 0);
}

// ---- Lines, pins and discovered attacks ---------------------------------------

using AttackQueriesLines = BoardFixture;

TEST_F(AttackQueriesLines, LineOfSightNeedsACommonLineWithNothingBetween) {
    Position& pos = load("k3r3/8/8/8/4N3/8/8/4K3", White);
    struct Case {
        const char* from;
        const char* to;
        bool expected;
    };
    const Case cases[] = {
        {"e1", "e8", false},  // the knight on e4 is in the way
        {"e1", "e4", true},   {"e4", "e1", true}, {"e4", "e8", true}, {"a1", "h8", true},
        {"e1", "e2", true},   // adjacent: nothing between
        {"e1", "f3", false},  // a knight's jump is not a line
        {"a1", "b3", false},  {"e1", "e1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lineOfSight(pos, sq(c.from), sq(c.to)), c.expected) << c.from << "-" << c.to;
}

TEST_F(AttackQueriesLines, UncoversAttackFindsPinsAndDiscoveredChecks) {
    struct Case {
        const char* name;
        const char* fen;
        int colour;  // the colour whose slider would be uncovered
        const char* square;
        bool expected;
    };
    const Case cases[] = {
        {"knight pinned on the file", "k3r3/8/8/8/4N3/8/8/4K3", Black, "e4", true},
        {"own pawn between knight and king", "k3r3/8/8/8/4N3/8/4P3/4K3", Black, "e4", false},
        {"enemy knight between rook and knight", "k3r3/8/4n3/8/4N3/8/8/4K3", Black, "e4", false},
        {"bishop hits the knight but not along the file", "k7/7b/8/8/4N3/8/8/4K3", Black, "e4", false},
        {"rook hits the knight along a rank", "k7/8/8/8/r3N3/8/8/4K3", Black, "e4", false},
        {"rook on the king's side of the knight", "k7/8/8/8/4N3/8/4r3/4K3", Black, "e4", false},
        {"knight pinned on a diagonal by a bishop", "k7/8/8/b7/8/2N5/8/4K3", Black, "c3", true},
        {"knight pinned on a diagonal by a queen", "k7/8/8/q7/8/2N5/8/4K3", Black, "c3", true},
        {"rook cannot pin along a diagonal", "k7/8/8/r7/8/2N5/8/4K3", Black, "c3", false},
        {"knight uncovers its own rook's check", "4k3/8/8/8/4N3/8/8/K3R3", White, "e4", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Position& pos = load(c.fen, White);
        EXPECT_EQ(uncoversAttack(pos, c.colour, sq(c.square)), c.expected);
    }
}

// ---- Escapes and threats --------------------------------------------------------

using AttackQueriesEscape = BoardFixture;

TEST_F(AttackQueriesEscape, PawnEscapesByAdvancingOrCapturing) {
    struct Case {
        const char* name;
        const char* fen;
        int side;
        const char* square;
        int expected;
    };
    const Case cases[] = {
        {"free square ahead", "7k/8/8/8/4P3/8/8/K7", White, "e4", 0},
        {"square ahead held by a knight", "7k/5n2/8/8/4P3/8/8/K7", White, "e4", 128},
        {"blocked but can capture", "7k/5n2/8/3b4/4P3/8/8/K7", White, "e4", 0},
        {"square ahead backed by an own pawn", "7k/5n2/8/8/3PP3/8/8/K7", White, "e4", 0},
        // Weights, not numbers of pieces: one pawn outweighs a knight and a bishop.
        {"enemy pawn against knight and bishop", "7k/8/3p4/8/2N1P3/8/7B/K7", White, "e4", 128},
        {"black pawn, free square below", "k7/8/8/4p3/8/8/8/K7", Black, "e5", 0},
        {"black pawn, square below held by a knight", "k7/8/8/4p3/8/8/5N2/K7", Black, "e5", 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Position& pos = load(c.fen, White);
        EXPECT_EQ(escapeLoss(pos, sq(c.square), c.side, 128), c.expected);
    }
}

TEST_F(AttackQueriesEscape, PieceLossIsTheCheapestRemainingFlight) {
    // A white knight on a1 whose only flight is b3 (its other target, c2, holds a
    // white knight).
    struct Case {
        const char* name;
        const char* fen;
        int expected;
    };
    const Case cases[] = {
        {"b3 empty and free", "7k/8/8/8/8/8/2N5/N5K1", 0},
        {"b3 covered by a pawn", "7k/8/8/8/2p5/8/2N5/N5K1", 416},
        {"b3 holds an undefended pawn", "7k/8/8/8/8/1p6/2N5/N5K1", 0},
        {"b3 holds a defended pawn: the pawn is won back", "7k/8/8/8/2p5/1p6/2N5/N5K1", 288},
        {"b3 holds a defended rook", "7k/8/8/8/2p5/1r6/2N5/N5K1", 0},
        // Bishop on d5 with a queen x-raying behind it, against two queens: with the
        // x-ray counted as a rook the square is lost, as a queen it would look safe.
        {"b3 held by a bishop with an x-ray behind", "7k/8/4q3/3b4/Q7/8/2N5/NQ4K1", 416},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Position& pos = load(c.fen, White);
        EXPECT_EQ(escapeLoss(pos, sq("a1"), White, 416), c.expected);
    }
}

TEST_F(AttackQueriesEscape, SlidingPieceStopsAtTheFirstPieceOnEachRay) {
    // Rook a1: b1 holds its own knight, a2 a black pawn guarded from b3. The empty
    // squares behind either piece are out of reach, so the best is Rxa2 losing the
    // rook for a pawn.
    Position& pos = load("7k/8/8/8/8/1p6/p7/RN5K", White);
    EXPECT_EQ(escapeLoss(pos, sq("a1"), White, 640), 512);
}

using AttackQueriesThreat = BoardFixture;

TEST_F(AttackQueriesThreat, HangingPieceCountsOnlyWhenItCannotGetAway) {
    struct Case {
        const char* name;
        const char* fen;
        const char* hangingSquare;
        int margin;
        bool expected;
    };
    const Case cases[] = {
        {"knight hit by a pawn has safe squares", "7k/8/8/3p4/4N3/8/8/K7", "e4", 100, false},
        // A negative margin is raised to 0: no second hanging piece is no threat.
        {"knight with safe squares, negative margin", "7k/8/8/3p4/4N3/8/8/K7", "e4", -50, false},
        {"trapped knight", "4k3/8/8/8/2pb2K1/8/7r/N7", "a1", 100, true},
        {"trapped knight within the margin", "4k3/8/8/8/2pb2K1/8/7r/N7", "a1", 500, false},
        {"knight in the corner with a free flight", "4k3/8/8/8/2pb2K1/8/8/N7", "a1", 100, false},
        // Two pieces hanging alike: the tie is the second largest value.
        {"two knights hanging alike", "7k/8/8/p2p4/1N2N3/8/8/K7", "e4", 100, true},
        // The knight can run, but it shields an undefended bishop from the rook.
        {"runaway knight shields a bishop", "4r2k/8/8/8/4N3/K7/8/4B3", "e4", 100, true},
        {"runaway knight, nothing behind", "4r2k/8/8/8/4N3/K7/8/3B4", "e4", 100, false},
        {"runaway knight shields a defended bishop", "4r2k/8/8/8/4N3/8/3K4/4B3", "e4", 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Position& pos = load(c.fen, White);
        EXPECT_EQ(pos.hanging[sq(c.hangingSquare)], 416);  // the fixture does what it says
        EXPECT_EQ(hasThreat(pos, White, c.margin), c.expected);
    }
}

TEST_F(AttackQueriesThreat, NothingHangingMeansNoThreatEvenBelowZero) {
    Position& pos = load("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", White, kSetupAllRights);
    EXPECT_FALSE(hasThreat(pos, White, -50));
    EXPECT_FALSE(hasThreat(pos, Black, 0));
}

// ---- Pins and skewers -------------------------------------------------------------

using AttackQueriesPins = BoardFixture;

TEST_F(AttackQueriesPins, PinThreatWeighsThePieceBehind) {
    struct Case {
        const char* name;
        const char* fen;
        const char* square;
        int gain;
        int score;
    };
    const Case cases[] = {
        // Rook e8 against knight e4 with an undefended queen behind: the whole queen,
        // 3 + (416 + 1248) / 128 and 3 more for a safe pinning rook.
        {"skewer of knight and queen", "4r2k/8/8/8/4N3/K7/8/4Q3", "e4", 1248, -19},
        // Same, but the skewering rook itself hangs to the rook on a8: no extra 3.
        {"skewer by a hanging rook", "R3r2k/8/8/8/4N3/K7/8/4Q3", "e4", 1248, -16},
        // Bishop a1 against pawn d4 guarding a bishop on e5: nothing won behind,
        // 3 + 128 / 128 + 3, and 128 / 64 because d4 falls once e5 no longer guards it.
        {"pinned pawn guarding a bishop", "k7/8/8/4B3/3P4/8/8/b6K", "d4", 0, -9},
        {"pinned pawn, also guarded by a pawn", "k7/8/8/4B3/3P4/4P3/8/b6K", "d4", 0, -7},
        {"nothing behind the knight", "4r2k/8/8/8/4N3/K7/8/3B4", "e4", 0, 0},
        {"enemy piece behind the knight", "4r2k/8/8/8/4N3/K7/8/4b3", "e4", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Position& pos = load(c.fen, White);
        int score = 0;
        EXPECT_EQ(pinThreat(pos, White, sq(c.square), score), c.gain);
        EXPECT_EQ(score, c.score);
    }
}

// ---- Promotion threats --------------------------------------------------------------

using AttackQueriesPromotion = BoardFixture;

TEST_F(AttackQueriesPromotion, SeventhRankPawns) {
    struct Case {
        const char* name;
        const char* fen;
        int side;  // the side facing the threat
        int margin;
        int expected;
    };
    const Case cases[] = {
        {"free promotion square", "7k/P7/8/8/8/8/8/K7", Black, 0, 1120},
        {"promotion square held by a rook", "7r/P7/7k/8/8/8/8/K7", Black, 0, 0},
        {"held by a rook, below a negative margin", "7r/P7/7k/8/8/8/8/K7", Black, -1000, -128},
        {"held by a rook, own rook behind the pawn", "7r/P7/7k/8/8/8/8/R6K", Black, 0, 512},
        {"covered by a knight, enemy rook behind the pawn", "7k/P7/1N6/8/8/8/7K/r7", Black, 0, 512},
        {"blocked by a hanging knight", "n6R/P7/8/8/8/8/8/k6K", Black, 0, 288},
        {"blocked by a safe knight", "n7/P7/8/8/8/8/8/k6K", Black, -1000, -128},
        {"black pawn on its seventh", "k7/8/8/8/8/8/7p/K7", White, 0, 1120},
        {"margin above the threat", "7k/P7/8/8/8/8/8/K7", Black, 1120, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Position& pos = load(c.fen, c.side);
        EXPECT_EQ(promotionThreat(pos, c.side, c.margin, 0), c.expected);
    }
}

TEST_F(AttackQueriesPromotion, PawnJustArrivedOnTheSixthCountsLateWithDepth) {
    Position& pos = load("7k/8/8/1P6/8/8/8/K7", White);
    make(pos, parseMove(pos, "b5b6"));
    pos.gameStage = 1;
    EXPECT_EQ(promotionThreat(pos, Black, 0, 1), 560);
    EXPECT_EQ(promotionThreat(pos, Black, 0, 0), 0);
    pos.gameStage = 0;
    EXPECT_EQ(promotionThreat(pos, Black, 0, 1), 0);
    unmake(pos);

    // A pawn that stood on the sixth before the last move does not count.
    Position& other = load("7k/8/1P6/8/8/8/8/K7", White);
    make(other, parseMove(other, "a1a2"));
    other.gameStage = 1;
    EXPECT_EQ(promotionThreat(other, Black, 0, 1), 0);
}

// ---- Castling path --------------------------------------------------------------------

using AttackQueriesCastling = BoardFixture;

TEST_F(AttackQueriesCastling, PathMustBeEmptyUnattackedAndTheRookUnmoved) {
    struct Case {
        const char* name;
        const char* fen;
        u32 flags;
        int side;
        const char* king;
        const char* cross1;
        const char* cross2;
        const char* rook;
        bool expected;
    };
    constexpr u32 all = kSetupAllRights;
    const Case cases[] = {
        {"white king side", "r3k2r/8/8/8/8/8/8/R3K2R", all, White, "e1", "f1", "g1", "h1", true},
        {"white queen side", "r3k2r/8/8/8/8/8/8/R3K2R", all, White, "e1", "d1", "c1", "a1", true},
        {"black king side", "r3k2r/8/8/8/8/8/8/R3K2R", all, Black, "e8", "f8", "g8", "h8", true},
        {"g1 attacked", "r3k1r1/8/8/8/8/8/8/R3K2R", all, White, "e1", "f1", "g1", "h1", false},
        {"only b1 attacked", "1r2k2r/8/8/8/8/8/8/R3K2R", all, White, "e1", "d1", "c1", "a1", true},
        {"knight on b1", "r3k2r/8/8/8/8/8/8/RN2K2R", all, White, "e1", "d1", "c1", "a1", false},
        {"king in check", "r3k2r/8/8/4r3/8/8/8/R3K2R", all, White, "e1", "f1", "g1", "h1", false},
        {"king side rook has moved", "r3k2r/8/8/8/8/8/8/R3K2R", kSetupWhiteLong | kSetupBlackShort | kSetupBlackLong,
         White, "e1", "f1", "g1", "h1", false},
        {"queen in the rook's corner", "r3k2r/8/8/8/8/8/8/R3K2Q", all, White, "e1", "f1", "g1", "h1", false},
        {"enemy rook in the corner", "r3k2r/8/8/8/8/8/8/R3K2r", all, White, "e1", "f1", "g1", "h1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Position& pos = load(c.fen, White, c.flags);
        EXPECT_EQ(castlingPathFree(pos, c.side, sq(c.king), sq(c.cross1), sq(c.cross2), sq(c.rook)), c.expected);
    }
}

}  // namespace
}  // namespace zelmar
