#include "search/quiescence_moves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/make_move.h"
#include "board/movegen.h"
#include "tests/board/board_fixture.h"
#include "tests/support/chess_text.h"
#include "tests/support/legal_moves.h"

namespace zelmar {
namespace {

using testing::currentPly;
using testing::generatedMoves;
using testing::joined;
using testing::moveText;

constexpr Move kMoveBits = 0x7FFF;  // a move without its check mark

// "e7e8q" as seen from the other side of the board: "e2e1q".
std::string mirroredText(std::string text) {
    if (text.size() < 4) return text;
    for (std::size_t i : {1u, 3u}) text[i] = static_cast<char>('1' + '8' - text[i]);
    return text;
}

std::vector<ScoredMove> quiescenceMoves(Position& pos, int mode) {
    const int ply = currentPly(pos);
    const int count = generateQuiescence(pos, pos.sideToMove, ply, mode);
    EXPECT_EQ(pos.listStart[ply + 1], pos.listStart[ply] + count);
    return {pos.listStart[ply], pos.listStart[ply] + count};
}

// The move texts in list order, or sorted, separated by spaces.
std::string listText(const std::vector<ScoredMove>& list, bool sorted) {
    std::vector<std::string> texts;
    for (const ScoredMove& m : list) texts.push_back(moveText(m.move));
    if (sorted) std::sort(texts.begin(), texts.end());
    return joined(texts);
}

std::string mirroredList(const std::string& list, bool sorted) {
    std::istringstream in(list);
    std::vector<std::string> texts;
    for (std::string t; in >> t;) texts.push_back(mirroredText(t));
    if (sorted) std::sort(texts.begin(), texts.end());
    std::string out;
    for (const std::string& t : texts) out += (out.empty() ? "" : " ") + t;
    return out;
}

// Each case runs for White as written and for Black on the mirrored board.
template <typename Check>
void forBothColours(const std::string& fen, Check check) {
    for (bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "colours flipped" : "as written");
        check(testing::setUpFen(flipped ? testing::colourFlipped(fen) : fen), flipped);
    }
}

// ---- Which moves each mode generates ------------------------------------------

struct SetCase {
    const char* fen;
    const char* captures;  // mode 1
    const char* checks;    // mode 2
    const char* pushes;    // mode 6
};

TEST(QuiescenceMoves, EachModeGeneratesItsMoveSet) {
    const SetCase cases[] = {
        // Quiet checks only from mode 2 on.
        {"4k3/8/8/3p4/4P3/8/8/R3K3 w - - 0 1", "e4d5", "a1a8 e4d5", "a1a8 e4d5"},
        // A free pawn on the sixth rank steps to the seventh in mode 6 only.
        {"7k/8/2P5/8/8/8/8/K7 w - - 0 1", "", "", "c6c7"},
        // The square beyond is taken and the pawn would attack nothing from c7.
        {"2n4k/8/2P5/8/8/8/8/K7 w - - 0 1", "", "", ""},
        // The square beyond is taken but the pawn would attack the rook on d8.
        {"2nr3k/8/2P5/8/8/8/8/K7 w - - 0 1", "", "", "c6c7"},
        // The pawn cannot move at all.
        {"7k/2n5/2P5/8/8/8/8/K7 w - - 0 1", "", "", ""},
        // A checking push is a quiet check, listed once.
        {"3k4/8/2P5/8/8/8/8/K7 w - - 0 1", "", "c6c7", "c6c7"},
        // Promotions to a queen only, by push and by capture.
        {"3r3k/4P3/8/8/8/8/8/K7 w - - 0 1", "e7d8q e7e8q", "e7d8q e7e8q", "e7d8q e7e8q"},
        {"4n2k/4P3/8/8/8/8/8/K7 w - - 0 1", "", "", ""},
        // En passant.
        {"7k/8/8/3pP3/8/8/8/K7 w - d6 0 1", "e5d6", "e5d6", "e5d6"},
        // The king takes an undefended knight, but not a defended one.
        {"4k3/8/8/8/8/8/3n4/4K3 w - - 0 1", "e1d2", "e1d2", "e1d2"},
        {"4k3/8/8/8/8/2p5/3n4/4K3 w - - 0 1", "", "", ""},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.fen);
        forBothColours(c.fen, [&](Position& pos, bool flipped) {
            const std::pair<int, const char*> modes[] = {
                {kQuiesceCaptures, c.captures}, {kQuiesceChecks, c.checks}, {kQuiescePushes, c.pushes}};
            for (const auto& [mode, expected] : modes) {
                const std::string want = flipped ? mirroredList(expected, true) : std::string(expected);
                EXPECT_EQ(listText(quiescenceMoves(pos, mode), true), want) << "mode " << mode;
            }
        });
    }
}

// Most valuable victim first; for each victim the cheapest attacker first.
TEST(QuiescenceMoves, CapturesComeMostValuableVictimFirstCheapestAttackerFirst) {
    const std::string expected = "e4d5 c3d5 d1d5 e4f5";
    forBothColours("7k/8/8/3q1n2/4P3/2N5/8/3RK3 w - - 0 1", [&](Position& pos, bool flipped) {
        EXPECT_EQ(listText(quiescenceMoves(pos, kQuiesceCaptures), false),
                  flipped ? mirroredList(expected, false) : expected);
    });
}

// ---- Scores -------------------------------------------------------------------

struct ScoreCase {
    const char* fen;
    const char* played;  // a move made first, or ""
    int mode;
    const char* move;
    int score;
};

// Positions where nothing stands to be lost, so the score is the expected gain alone.
TEST(QuiescenceMoves, ScoresReflectTheExpectedGain) {
    const ScoreCase cases[] = {
        {"8/4P3/8/8/8/8/k7/4K3 w - - 0 1", "", kQuiesceCaptures, "e7e8q", 1120},
        {"3r4/4P3/8/8/8/8/k7/4K3 w - - 0 1", "", kQuiesceCaptures, "e7d8q", 640 + 1120},
        // A pawn one step from queening is worth more than its material.
        {"k7/8/8/8/3N4/8/2p5/4K3 w - - 0 1", "", kQuiesceCaptures, "d4c2", 128 + 256},
        {"k7/8/8/3N4/8/2p5/8/4K3 w - - 0 1", "", kQuiesceCaptures, "d5c3", 128},
        // Taking back the piece that has just moved.
        {"k7/8/8/8/3n4/8/8/2NK4 b - - 0 1", "d4b3", kQuiesceCaptures, "c1b3", 416 + 100},
        {"k7/8/8/8/8/1n6/8/2NK4 w - - 0 1", "", kQuiesceCaptures, "c1b3", 416},
        {"7k/8/8/3pP3/8/8/8/K7 w - d6 0 1", "", kQuiesceCaptures, "e5d6", 128},
        {"7k/8/2P5/8/8/8/8/K7 w - - 0 1", "", kQuiescePushes, "c6c7", 1056},
    };
    for (const ScoreCase& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        forBothColours(c.fen, [&](Position& pos, bool flipped) {
            const std::string played = flipped ? mirroredText(c.played) : c.played;
            if (!played.empty()) {
                const auto sq = [&](std::size_t i) { return makeSquare(played[i] - 'a', played[i + 1] - '1'); };
                make(pos, findLegalMove(pos, sq(0), sq(2), 0));
            }
            const std::string wanted = flipped ? mirroredText(c.move) : c.move;
            const std::vector<ScoredMove> list = quiescenceMoves(pos, c.mode);
            const auto found = std::find_if(list.begin(), list.end(),
                                            [&](const ScoredMove& m) { return moveText(m.move) == wanted; });
            ASSERT_NE(found, list.end()) << listText(list, false);
            EXPECT_EQ(found->score, c.score);
        });
    }
}

// ---- Agreement with the full generator over many positions ---------------------

// The distinct positions of the perft list and every position one move after each.
std::vector<std::pair<std::string, Move>> sweepPositions() {
    std::vector<std::pair<std::string, Move>> out;
    std::ifstream in(std::string(ZELMAR_SHARED_DIR) + "/data/perft-quick.tsv");
    std::set<std::string> seen;
    for (std::string line; std::getline(in, line);) {
        const std::string fen = line.substr(0, line.find('\t'));
        if (fen.empty() || !seen.insert(fen).second) continue;
        out.push_back({fen, 0});
        Position& pos = testing::setUpFen(fen);
        for (const ScoredMove& m : generatedMoves(pos, kModeFullWidth)) {
            make(pos, m.move);
            if (!leftKingAttacked(pos)) out.push_back({fen, m.move});
            unmake(pos);
        }
    }
    return out;
}

bool isQuiescenceCaptureKind(Move m) {
    const int kind = moveKind(m);
    return kind == KindCapture || kind == KindEnPassant || kind == KindPromoQueen;
}

bool checksAfter(Position& pos, Move m) {
    make(pos, m);
    const int mover = pos.sideToMove ^ 1;
    const bool check = pos.attacks[mover][pos.kingSquare(mover ^ 1)].weights != 0;
    unmake(pos);
    return check;
}

// Mode 1 yields exactly the captures, en passant captures and queen promotions of
// the full generator, captures in the same order, scored the same apart from the
// promotion and advanced-pawn bonuses. The higher modes add only quiet checks and
// quiet pawn steps to the seventh rank; every move is a move of the full
// generator, none twice, and the check mark is right on every move.
TEST(QuiescenceMoves, AgreesWithTheFullGeneratorEverywhere) {
    const auto positions = sweepPositions();
    ASSERT_GT(positions.size(), 500u) << "perft-quick.tsv missing or unreadable";
    int nodes = 0, captures = 0, checks = 0, pushes = 0;
    for (const auto& [fen, move] : positions) {
        Position& pos = testing::setUpFen(fen);
        if (move) make(pos, move);
        if (pos.inCheck()) continue;
        SCOPED_TRACE(fen + (move ? " after " + moveText(move) : ""));
        ++nodes;
        const int side = pos.sideToMove, them = side ^ 1;
        const int seventh = side == White ? 6 : 1;

        std::vector<ScoredMove> expected;
        for (const ScoredMove& m : generatedMoves(pos, kQuiesceCaptures))
            if (isQuiescenceCaptureKind(m.move)) expected.push_back(m);
        const std::vector<ScoredMove> mode1 = quiescenceMoves(pos, kQuiesceCaptures);
        EXPECT_EQ(listText(mode1, true), listText(expected, true));

        const auto capturesInOrder = [&](const std::vector<ScoredMove>& list) {
            std::vector<ScoredMove> out;
            for (const ScoredMove& m : list)
                if (pos.pieceType[moveTo(m.move)] != NoPiece) out.push_back(m);
            return listText(out, false);
        };
        EXPECT_EQ(capturesInOrder(mode1), capturesInOrder(expected));

        std::map<Move, int> fullScore;
        for (const ScoredMove& m : expected) fullScore[m.move] = m.score;
        for (const ScoredMove& m : mode1) {
            if (!fullScore.count(m.move)) continue;
            const int to = moveTo(m.move);
            int bonus = isPromotion(m.move) ? 1120 - 1056 : 0;
            if (moveKind(m.move) == KindCapture && pos.pieceType[to] == Pawn && rankOf(to) == (them == White ? 6 : 1))
                bonus = 256;
            EXPECT_EQ(m.score - fullScore[m.move], bonus) << moveText(m.move);
            captures += moveKind(m.move) != KindPromoQueen;
        }

        std::set<Move> pseudoLegal;
        for (const ScoredMove& m : generatedMoves(pos, kModeFullWidth)) pseudoLegal.insert(m.move);
        std::set<Move> capturesSet;
        for (const ScoredMove& m : mode1) capturesSet.insert(m.move);
        for (int mode : {kQuiesceChecks, kQuiescePushes}) {
            std::set<Move> seen;
            for (const ScoredMove& m : quiescenceMoves(pos, mode)) {
                const Move bare = m.move & kMoveBits;
                const std::string text = moveText(bare) + " mode " + std::to_string(mode);
                EXPECT_TRUE(pseudoLegal.count(bare)) << text << " is not a generated move";
                EXPECT_TRUE(seen.insert(bare).second) << text << " twice";
                const bool check = checksAfter(pos, bare);
                EXPECT_EQ((m.move & kCheckBit) != 0, check) << text;
                if (capturesSet.count(bare)) continue;
                const int from = moveFrom(bare), to = moveTo(bare);
                const bool seventhRankStep = pos.pieceType[from] == Pawn && rankOf(to) == seventh && !check;
                EXPECT_EQ(moveKind(bare), KindQuiet) << text;
                EXPECT_TRUE(check || (seventhRankStep && mode == kQuiescePushes)) << text;
                if (mode == kQuiesceChecks) checks += check;
                if (mode == kQuiescePushes) pushes += seventhRankStep;
            }
            EXPECT_TRUE(std::includes(seen.begin(), seen.end(), capturesSet.begin(), capturesSet.end()));
        }
    }
    // The sweep must have met every kind of move it checks.
    EXPECT_GT(nodes, 500);
    EXPECT_GT(captures, 1000);
    EXPECT_GT(checks, 100);
    EXPECT_GT(pushes, 0);
}

}  // namespace
}  // namespace zelmar
