/*
 * Checks the move generators against each other and against play. The full-move, evasion,
 * quiet-check and single-piece generators are tested, along with givesCheck, noLegalMove, ordering
 * keys and perft counts. The sweep tests take every distinct perft position plus short seeded
 * random games from each, replay each node from its FEN, and compare what a generator wrote with
 * the legal set found by make, leftKingAttacked and unmake. All positions live in the one root
 * position that loadFen overwrites, so a reference from an earlier replay sees the newest
 * position. History and killers are global too, which is why ordering tests clear them first.
 */
#include "board/movegen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "board/fen_reader.h"
#include "board/history.h"
#include "board/make_move.h"
#include "board/perft.h"
#include "board/quiet_checks.h"
#include "board/root.h"
#include "board/tables.h"
#include "tests/shell/run_engine.h"
#include "tests/support/chess_text.h"
#include "tests/support/legal_moves.h"

namespace zelmar {
namespace {

using testing::sq;
using testing::currentPly;
using testing::generatedMoves;
using testing::joined;
using testing::legalMove;
using testing::moveText;

// Sets of moves are compared under this mask, because the quiet-check generator marks its moves
// with kCheckBit while the same move from the full generator may be unmarked.
constexpr Move kMoveBits = 0x7FFF;  // a move without its check mark

// initTables runs on every load, and the FEN is read into the shared root position. A FEN that
// fails to read is only a non-fatal failure, so the test carries on with whatever the position
// then holds.
Position& loadFen(const std::string& fen) {
    initTables();
    EXPECT_TRUE(readFen(fen.c_str())) << fen;
    return rootPosition();
}

// The generator writes from listStart of the current ply and returns a count. info receives the
// summary that the evasion tests decode: king moves in the low byte, plus the kEvasionDouble and
// kEvasionDiscovered flags. The moves are copied out because the next generation at the same ply
// reuses that buffer.
std::vector<ScoredMove> generatedEvasions(Position& pos, int& info, int mode = kModeFullWidth) {
    const int ply = currentPly(pos);
    const int count = generateEvasions(pos, pos.sideToMove, ply, mode, info);
    return {pos.listStart[ply], pos.listStart[ply] + count};
}

// What the search would generate here: evasions in check, else every move.
std::vector<ScoredMove> generatedForNode(Position& pos) {
    // The evasion summary is not needed here and is dropped.
    int info = 0;
    return pos.inCheck() ? generatedEvasions(pos, info) : generatedMoves(pos);
}

// generateQuietChecks takes the enemy king square and returns the end pointer of what it wrote
// from begin, so the vector spans exactly the new moves.
std::vector<ScoredMove> generatedQuietChecks(Position& pos) {
    ScoredMove* const begin = pos.listStart[currentPly(pos)];
    const int side = pos.sideToMove;
    return {begin, generateQuietChecks(pos, side, pos.kingSquare(side ^ 1), begin)};
}

// Generators may emit pseudo-legal moves, so legality is settled by playing the move. make and
// unmake must pair so the position is unchanged for the next candidate.
bool isLegal(Position& pos, Move m) {
    make(pos, m);
    const bool legal = !leftKingAttacked(pos);
    unmake(pos);
    return legal;
}

// Is the opponent's king attacked once `m` has been played?
bool checksAfter(Position& pos, Move m) {
    // After make the opponent is to move, so the side that moved is sideToMove ^ 1. Any nonzero
    // weight on the opponent's king square means that side now attacks the king.
    make(pos, m);
    const int mover = pos.sideToMove ^ 1;
    const bool check = pos.attacks[mover][pos.kingSquare(mover ^ 1)].weights != 0;
    unmake(pos);
    return check;
}

// A sorted, de-duplicated set of legal move texts, so that two generators can be compared
// regardless of the order or repetition of their output.
std::set<std::string> legalTexts(Position& pos, const std::vector<ScoredMove>& list) {
    std::set<std::string> texts;
    for (const ScoredMove& m : list)
        if (isLegal(pos, m.move)) texts.insert(moveText(m.move));
    return texts;
}

// No legality filter is applied here. Duplicate moves collapse, so comparing the set's size with
// the list's size reveals repeats.
std::set<std::string> texts(const std::vector<ScoredMove>& list) {
    std::set<std::string> out;
    for (const ScoredMove& m : list) out.insert(moveText(m.move));
    return out;
}

// History and killers feed the ordering scores. Zeroing them makes a score depend only on the
// position, which the start-position and capture-key tests rely on.
void clearOrdering(Position& pos) {
    for (auto& side : historyTable) std::fill(std::begin(side), std::end(side), u16{0});
    for (auto& slot : pos.killers) std::fill(std::begin(slot), std::end(slot), u16{0});
}

// ---- Position sweep ---------------------------------------------------------

struct PerftRow {
    // One line of the perft file: a FEN, a depth and the node count expected at that depth.
    std::string fen;
    int depth;
    u64 nodes;
};

// Read once and kept for the whole run. A missing file simply yields no rows, which the size
// assertions in MoveGenSweep::SetUp and QuickSuiteCounts catch.
const std::vector<PerftRow>& perftRows() {
    static const std::vector<PerftRow> rows = [] {
        std::vector<PerftRow> out;
        std::ifstream in(std::string(ZELMAR_SHARED_DIR) + "/data/perft-quick.tsv");
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            PerftRow row;
            // A line whose tab-separated FEN, depth or node count does not parse is skipped rather
            // than failing the read.
            if (std::getline(fields, row.fen, '\t') && fields >> row.depth >> row.nodes) out.push_back(row);
        }
        return out;
    }();
    return rows;
}

// A position of the sweep: a FEN and the moves played from it.
struct SweepNode {
    std::string fen;
    std::vector<std::string> line;

    // Writes the node as "FEN moves e2e4 e7e5 ...", the FEN followed by its coordinate moves, so a
    // failure message names a position that can be rebuilt by hand.
    std::string label() const {
        std::string text = fen;
        if (!line.empty()) text += " moves";
        for (const std::string& m : line) text += " " + m;
        return text;
    }
    // Rebuilds the node from scratch on each call by reloading the FEN and playing each stored
    // text. It returns the shared root position.
    Position& replay() const {
        Position& pos = loadFen(fen);
        for (const std::string& m : line) {
            const Move move = legalMove(pos, m);
            EXPECT_NE(move, 0) << "no legal move " << m;
            make(pos, move);
        }
        return pos;
    }
};

// Every perft position, and the positions along a few random games from each
// (fixed seed, so a failure always names the same position).
const std::vector<SweepNode>& sweepNodes() {
    // Each distinct FEN contributes itself plus every prefix of kGamesPerFen games of at most
    // kPliesPerGame plies. That is up to 1 + 3 × 8 = 25 nodes per FEN.
    static const std::vector<SweepNode> nodes = [] {
        constexpr int kGamesPerFen = 3;
        constexpr int kPliesPerGame = 8;
        std::vector<SweepNode> out;
        // The seed is fixed, and the choice indexes the legal list in generator order, so the same
        // generator always yields the same node list.
        std::mt19937 random(20240611u);
        std::set<std::string> seen;
        for (const PerftRow& row : perftRows()) {
            // The perft file can list one FEN at several depths, and it is swept only once.
            if (!seen.insert(row.fen).second) continue;
            out.push_back({row.fen, {}});
            for (int game = 0; game < kGamesPerFen; ++game) {
                SweepNode node{row.fen, {}};
                // Every game restarts from the bare FEN, so the three games from one FEN differ
                // only through the random choices.
                Position& pos = node.replay();
                for (int ply = 0; ply < kPliesPerGame; ++ply) {
                    std::vector<Move> legal;
                    for (const ScoredMove& m : generatedForNode(pos))
                        if (isLegal(pos, m.move)) legal.push_back(m.move);
                    // A game ends early at mate or stalemate. The nodes played so far are kept.
                    if (legal.empty()) break;
                    const Move chosen = legal[random() % legal.size()];
                    node.line.push_back(moveText(chosen));
                    make(pos, chosen);
                    // Each ply pushes a copy of node, so every prefix of the game becomes its own
                    // sweep node.
                    out.push_back(node);
                }
            }
        }
        return out;
    }();
    return nodes;
}

class MoveGenSweep : public ::testing::Test {
protected:
    void SetUp() override {
        initTables();
        // Fewer than 500 nodes means the perft file was not found, because each FEN alone gives at
        // least one node.
        ASSERT_GT(sweepNodes().size(), 500u) << "perft-quick.tsv missing or unreadable";
    }
};

TEST_F(MoveGenSweep, EvasionsKeepExactlyTheLegalMovesAndReportTheCheck) {
    int nodesInCheck = 0, doubleChecks = 0;
    for (const SweepNode& node : sweepNodes()) {
        Position& pos = node.replay();
        if (!pos.inCheck()) continue;
        SCOPED_TRACE(node.label());
        ++nodesInCheck;
        const int side = pos.sideToMove, king = pos.kingSquare(side);

        int info = 0;
        const std::vector<ScoredMove> evasions = generatedEvasions(pos, info);
        int kingMoves = 0;
        // Counts king moves among all the evasions written, pseudo-legal ones included, because
        // the summary's low byte is compared with this count below.
        for (const ScoredMove& m : evasions) kingMoves += moveFrom(m.move) == king;
        const std::set<std::string> fromEvasions = legalTexts(pos, evasions);
        const std::set<std::string> fromAll = legalTexts(pos, generatedMoves(pos));
        // The evasion generator may write illegal moves, but its legal subset must equal the legal
        // subset of the full generator.
        EXPECT_EQ(joined(fromEvasions), joined(fromAll));

        // The summary: king moves counted, double and discovered checks flagged.
        const u32 checkers = pos.attacks[side ^ 1][king].attackers;
        bool discovered = false;
        // A checker that does not stand on lastTo did not make the last move, so its check was
        // uncovered by another piece.
        for (int slot = 0; slot < 16; ++slot)
            if ((checkers >> slot & 1) && pos.pieceList[side ^ 1][slot] != pos.lastTo) discovered = true;
        const bool twoCheckers = slotCount(checkers) >= 2;
        doubleChecks += twoCheckers;
        EXPECT_EQ(info & 0xFF, kingMoves);
        EXPECT_EQ((info & kEvasionDouble) != 0, twoCheckers);
        EXPECT_EQ((info & kEvasionDiscovered) != 0, discovered);
        // In double check only a king move can help, so every evasion written must be a king move.
        if (twoCheckers) {
            EXPECT_EQ(kingMoves, static_cast<int>(evasions.size()));
        }
    }
    // These minimums show the sweep really reached checks and double checks, so the comparisons
    // above were not vacuous.
    EXPECT_GT(nodesInCheck, 30);
    EXPECT_GT(doubleChecks, 0);
}

TEST_F(MoveGenSweep, NoLegalMoveAgreesWithTheGeneratedMoves) {
    for (const SweepNode& node : sweepNodes()) {
        Position& pos = node.replay();
        const bool none = legalTexts(pos, generatedForNode(pos)).empty();
        // noLegalMove answers 1 exactly when the node has no legal move, otherwise 0.
        EXPECT_EQ(noLegalMove(pos), none ? 1 : 0) << node.label();
    }
}

TEST_F(MoveGenSweep, GivesCheckNamesEveryCheckAndOnlyChecks) {
    int checks = 0;
    for (const SweepNode& node : sweepNodes()) {
        Position& pos = node.replay();
        const int side = pos.sideToMove, enemyKing = pos.kingSquare(side ^ 1);
        for (const ScoredMove& m : generatedForNode(pos)) {
            // The result is queried before the move is made, so it must predict the check from the
            // position beforehand.
            const int r = givesCheck(pos, m.move, side);
            make(pos, m.move);
            // After make, the checks given by the side that moved are read from that side's
            // attackers on the enemy king square, which was taken before the move.
            const u32 checkers = pos.attacks[side][enemyKing].attackers;
            // The value names a piece that really checks: its type, and for a piece
            // other than a pawn the direction from it towards the king.
            bool named = false;
            for (int slot = 0; slot < 16; ++slot) {
                if (!(checkers >> slot & 1)) continue;
                const int at = pos.pieceList[side][slot];
                // The low three bits give the checking piece's type and the rest give its
                // direction to the king. For example, Rook | 1 * 8 names a rook that checks along
                // direction 1. For a pawn the direction is not compared.
                named |= pos.pieceType[at] == (r & 7) &&
                         ((r & 7) == Pawn || geometry.directionBetween[enemyKing][at] == (r >> 3));
            }
            unmake(pos);
            checks += checkers != 0;
            EXPECT_EQ(r != 0, checkers != 0) << node.label() << " move " << moveText(m.move) << " givesCheck " << r;
            // Naming is verified only when givesCheck and the board agree that there is a check,
            // because the disagreement was already reported just above.
            if (r && checkers) {
                EXPECT_TRUE(named) << node.label() << " move " << moveText(m.move) << " givesCheck " << r;
            }
        }
    }
    EXPECT_GT(checks, 100);
}

// Quiet checks are pseudo-legal quiet moves that check, each once. The only quiet
// checks left out are castling and discoveries by a slider that is itself threatened.
TEST_F(MoveGenSweep, QuietChecksAreRealChecksEachOnceAndNoneIsMissed) {
    int generated = 0;
    for (const SweepNode& node : sweepNodes()) {
        Position& pos = node.replay();
        if (pos.inCheck()) continue;
        SCOPED_TRACE(node.label());
        const int side = pos.sideToMove, enemyKing = pos.kingSquare(side ^ 1);
        const std::vector<ScoredMove> all = generatedMoves(pos);
        std::set<Move> pseudoLegal;
        // Stored under kMoveBits so the marked quiet checks can be looked up among the unmarked
        // full list.
        for (const ScoredMove& m : all) pseudoLegal.insert(m.move & kMoveBits);

        std::set<Move> quiet;
        for (const ScoredMove& m : generatedQuietChecks(pos)) {
            ++generated;
            const std::string text = moveText(m.move);
            // A quiet check must carry the check mark and a zero score, be of kind KindQuiet, come
            // from the full generator and appear only once.
            EXPECT_TRUE(m.move & kCheckBit) << text;
            EXPECT_EQ(m.score, 0) << text;
            EXPECT_EQ(moveKind(m.move), KindQuiet) << text;
            EXPECT_TRUE(pseudoLegal.count(m.move & kMoveBits)) << text << " is not a generated move";
            EXPECT_TRUE(quiet.insert(m.move & kMoveBits).second) << text << " twice";
            EXPECT_TRUE(checksAfter(pos, m.move)) << text << " gives no check";
        }

        // Every quiet checking move from the full list that the quiet-check generator left out
        // must fit the permitted gap.
        for (const ScoredMove& m : all) {
            if (moveKind(m.move) != KindQuiet || quiet.count(m.move & kMoveBits) || !checksAfter(pos, m.move)) continue;
            make(pos, m.move);
            const u32 checkers = pos.attacks[side][enemyKing].attackers;
            // The check is direct when the piece that moved, now on its destination, is among the
            // checkers.
            const bool direct = (checkers & pos.slotBit[moveTo(m.move)]) != 0;
            unmake(pos);
            // An omission passes only if the check is a discovery and every checker is a slider
            // that stands hanging.
            bool threatenedSliderOnly = !direct;
            for (int slot = 0; slot < 16; ++slot)
                if (checkers >> slot & 1) threatenedSliderOnly &= pos.hanging[pos.pieceList[side][slot]] != 0;
            EXPECT_TRUE(threatenedSliderOnly) << "missing quiet check " << moveText(m.move);
        }
    }
    EXPECT_GT(generated, 200);
}

// A king move is never illegal, whichever generator wrote it: no capture of a
// defended piece, no step onto an attacked square or along a checking line.
TEST_F(MoveGenSweep, KingMovesAreAlwaysLegal) {
    int kingMoves = 0, kingCaptures = 0;
    for (const SweepNode& node : sweepNodes()) {
        Position& pos = node.replay();
        const int king = pos.kingSquare(pos.sideToMove);
        std::vector<ScoredMove> lists = generatedForNode(pos);
        // Quiet checks are generated only when not in check, matching the search, so in check only
        // the evasions are examined.
        if (!pos.inCheck()) {
            const std::vector<ScoredMove> checks = generatedQuietChecks(pos);
            lists.insert(lists.end(), checks.begin(), checks.end());
        }
        for (const ScoredMove& m : lists) {
            if (moveFrom(m.move) != king) continue;
            ++kingMoves;
            // The destination is looked up before the move, so an occupied square marks a capture.
            // Castling is excluded because a king-takes-rook castling move such as e1h1 lands on
            // its own rook.
            kingCaptures += pos.pieceType[moveTo(m.move)] != NoPiece && !isCastling(m.move);
            EXPECT_TRUE(isLegal(pos, m.move)) << node.label() << " move " << moveText(m.move);
        }
    }
    EXPECT_GT(kingMoves, 1000);
    EXPECT_GT(kingCaptures, 10);
}

// ---- Single positions -------------------------------------------------------

TEST(MoveGenStart, TwentyMovesAllKeyedAsUntriedQuietMoves) {
    Position& pos = loadFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    clearOrdering(pos);
    const std::vector<ScoredMove> moves = generatedMoves(pos);
    EXPECT_EQ(moves.size(), 20u);
    EXPECT_EQ(texts(moves).size(), 20u);
    // With empty history every quiet move in the start position gets this same key, so no quiet
    // move is ranked above another.
    for (const ScoredMove& m : moves) EXPECT_EQ(m.score, -30000) << moveText(m.move);
}

TEST(MoveGenNoLegalMove, MateAndStalemateOnlyWhenNothingIsLegal) {
    struct Case {
        const char* name;
        const char* fen;
        int expected;
    };
    const Case cases[] = {
        {"back-rank mate", "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", 1},
        {"back-rank check with a flight square", "R5k1/5pp1/7p/8/8/8/8/6K1 b - - 0 1", 0},
        {"queen and king stalemate", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 1},
        {"queen stalemate in the corner", "k7/8/1Q6/8/8/8/8/7K b - - 0 1", 1},
        // Only a piece pinned on the a-file could move: a rook slides along the pin, a knight cannot.
        {"pinned rook", "k7/8/1Q6/r7/8/8/8/R6K b - - 0 1", 0},
        {"pinned knight", "k7/8/1Q6/n7/8/8/8/R6K b - - 0 1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Position& pos = loadFen(c.fen);
        EXPECT_EQ(noLegalMove(pos), c.expected);
        // Cross-checks each verdict against the generated moves, which catches a case whose
        // expected value is itself wrong.
        EXPECT_EQ(legalTexts(pos, generatedForNode(pos)).empty(), c.expected == 1);
    }
}

TEST(MoveGenKing, NeverTakesADefendedPieceNorStepsOntoAnAttackedSquare) {
    struct Case {
        const char* name;
        const char* fen;
        // Space-separated and sorted, the form that joined gives for a std::set.
        const char* kingMoves;  // sorted
    };
    const Case cases[] = {
        // Nc3 is guarded by the a5 bishop, Ne3 is loose; c2, d1 and e2 are covered by the knights.
        {"defended and loose knights next to the king", "4k3/8/8/b7/8/2n1n3/3K4/8 w - - 0 1", "d2c1 d2d3 d2e1 d2e3"},
        // The checking rook is guarded by the a4 bishop; d2 is on its file, f1 behind the king on its rank.
        {"checked by a defended rook", "4k3/8/8/8/b7/8/8/3rK3 w - - 0 1", "e1e2 e1f2"},
        {"checked by a loose rook", "4k3/8/8/8/8/8/8/3rK3 w - - 0 1", "e1d1 e1e2 e1f2"},
        // The bishop's diagonal runs on through the king to f1; d3 lies towards the bishop.
        {"checked along a diagonal", "4k3/8/8/1b6/8/8/4K3/8 w - - 0 1", "e2d1 e2d2 e2e1 e2e3 e2f2 e2f3"},
        {"black king between two guarded knights", "8/8/8/8/8/3k4/2N1N3/3K4 b - - 0 1", "d3c4 d3e4"},
        {"black king next to one guarded knight", "8/8/8/8/8/3k4/2N1N3/1K6 b - - 0 1", "d3c4 d3d2 d3e2 d3e4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Position& pos = loadFen(c.fen);
        const int king = pos.kingSquare(pos.sideToMove);
        std::set<std::string> kingMoves;
        for (const ScoredMove& m : generatedForNode(pos))
            if (moveFrom(m.move) == king) kingMoves.insert(moveText(m.move));
        // Only king moves are compared, taken from the evasions when in check and from the full
        // list otherwise.
        EXPECT_EQ(joined(kingMoves), c.kingMoves);
    }
}

TEST(MoveGenPromotions, NoFourthKnightRookOrBishopAndOnlyAQueenOutsideFullWidth) {
    struct Case {
        const char* name;
        const char* fen;
        const char* capture;
        int mode;
        const char* promotions;  // sorted
    };
    // Mode 0 is full width and mode 1 static ordering. As the cases show, full width drops only
    // the promotion that would make a third piece of a type, while static ordering keeps at most
    // the queen and a knight.
    const Case cases[] = {
        {"two knights, full width", "rnn1k3/1P6/8/8/8/8/NN6/4K3 w - - 0 1", "b7a8", 0, "b7a8b b7a8n b7a8q b7a8r"},
        {"two knights, static ordering", "rnn1k3/1P6/8/8/8/8/NN6/4K3 w - - 0 1", "b7a8", 1, "b7a8n b7a8q"},
        {"three knights, full width", "rnn1k3/1P6/8/8/8/8/NNN5/4K3 w - - 0 1", "b7a8", 0, "b7a8b b7a8q b7a8r"},
        {"three knights, static ordering", "rnn1k3/1P6/8/8/8/8/NNN5/4K3 w - - 0 1", "b7c8", 1, "b7c8q"},
        {"three knights, checks mode", "rnn1k3/1P6/8/8/8/8/NNN5/4K3 w - - 0 1", "b7c8", kModeChecks, "b7c8q"},
        {"three rooks, full width", "rnn1k3/1P6/8/8/8/8/RRR5/4K3 w - - 0 1", "b7a8", 0, "b7a8b b7a8n b7a8q"},
        {"three bishops, full width", "rnn1k3/1P6/8/8/8/8/BBB5/4K3 w - - 0 1", "b7a8", 0, "b7a8n b7a8q b7a8r"},
        {"black with three knights", "4k3/nnn5/8/8/8/8/1p6/RNN1K3 b - - 0 1", "b2c1", 0, "b2c1b b2c1q b2c1r"},
        {"black with three knights, static", "4k3/nnn5/8/8/8/8/1p6/RNN1K3 b - - 0 1", "b2a1", 1, "b2a1q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Position& pos = loadFen(c.fen);
        std::set<std::string> promotions;
        for (const ScoredMove& m : generatedMoves(pos, c.mode))
            if (moveText(m.move).substr(0, 4) == c.capture) promotions.insert(moveText(m.move));
        EXPECT_EQ(joined(promotions), c.promotions);
    }
}

TEST(MoveGenEvasions, SummaryFlagsDiscoveredAndDoubleChecks) {
    struct Case {
        const char* name;
        const char* fen;
        const char* move;  // played before the evasions are generated
        bool discovered;
        bool twoCheckers;
        const char* legal;  // sorted legal replies
    };
    const Case cases[] = {
        {"the rook that moved gives check", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", false, false,
         "e8d7 e8e7 e8f7"},
        {"the knight uncovers the rook", "4k3/2p5/8/8/4N3/8/8/K3R3 w - - 0 1", "e4c3", true, false,
         "e8d7 e8d8 e8f7 e8f8"},
        // Nd6 checks as well: c7xd6 no longer helps, only the king can move.
        {"knight check plus the uncovered rook", "4k3/2p5/8/8/4N3/8/8/K3R3 w - - 0 1", "e4d6", true, true,
         "e8d7 e8d8 e8f8"},
        // The bishop on f4 covers d2 and c1.
        {"black bishop uncovers the queen", "3qk3/8/3b4/8/8/8/8/3K4 b - - 0 1", "d6f4", true, false,
         "d1c2 d1e1 d1e2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Position& pos = loadFen(c.fen);
        const Move move = legalMove(pos, c.move);
        ASSERT_NE(move, 0) << "no legal move " << c.move;
        // The case move is played first so that the side to move is in check, which lastTo and the
        // discovered flag depend on.
        make(pos, move);
        ASSERT_TRUE(pos.inCheck());
        int info = 0;
        const std::vector<ScoredMove> evasions = generatedEvasions(pos, info);
        EXPECT_EQ((info & kEvasionDiscovered) != 0, c.discovered);
        EXPECT_EQ((info & kEvasionDouble) != 0, c.twoCheckers);
        EXPECT_EQ(joined(legalTexts(pos, evasions)), c.legal);
        if (c.twoCheckers) {
            // In double check every written evasion, illegal ones included, must start from the
            // king's square.
            for (const ScoredMove& m : evasions) EXPECT_EQ(moveFrom(m.move), pos.kingSquare(pos.sideToMove));
        }
    }
}

TEST(MoveGenGivesCheck, KnightLeavingTheFileUncoversItsRook) {
    // Direction and jump numbers as givesCheck encodes them, shifted left by three above the piece
    // type.
    constexpr int kNorth = 1, kSouth = 3;
    constexpr int kJumpPlus17 = 12, kJumpPlus15 = 11;  // d6 -> e8 and f6 -> e8
    struct Case {
        const char* fen;
        int rookValue;
        std::vector<std::pair<const char*, int>> directChecks;  // destination, value
    };
    // A knight leaving the rook's file uncovers the rook's check. A destination that also attacks
    // the king reports the knight's own check instead.
    const Case cases[] = {
        {"4k3/8/8/8/4N3/8/8/K3R3 w - - 0 1", Rook | kNorth * 8,
         {{"d6", Knight | kJumpPlus17 * 8}, {"f6", Knight | kJumpPlus15 * 8}}},
        {"k2r4/8/8/8/3n4/8/8/3K4 b - - 0 1", Rook | kSouth * 8, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        Position& pos = loadFen(c.fen);
        int knightMoves = 0;
        for (const ScoredMove& m : generatedMoves(pos)) {
            if (pos.pieceType[moveFrom(m.move)] != Knight) continue;
            ++knightMoves;
            int expected = c.rookValue;
            for (const auto& [square, value] : c.directChecks)
                if (moveTo(m.move) == sq(square)) expected = value;
            EXPECT_EQ(givesCheck(pos, m.move, pos.sideToMove), expected) << moveText(m.move);
        }
        // Both knights stand in the open with all eight jumps on the board, so exactly eight
        // knight moves are checked.
        EXPECT_EQ(knightMoves, 8);
    }
}

TEST(MoveGenOrdering, CaptureKeysFollowTheExchangeAgainstQuietMoves) {
    struct Case {
        const char* name;
        const char* fen;
        const char* capture;
        bool belowQuietMoves;
    };
    const Case cases[] = {
        {"queen takes a pawn defended by a pawn", "7k/8/4p3/3p4/8/8/8/K2Q4 w - - 0 1", "d1d5", true},
        {"queen takes a loose pawn", "7k/8/8/3p4/8/8/8/K2Q4 w - - 0 1", "d1d5", false},
        {"black queen takes a pawn defended by a pawn", "k2q4/8/8/8/3P4/4P3/8/7K b - - 0 1", "d8d4", true},
        // Quiet queen moves onto squares the pawns attack keep their history key.
        {"losing capture among quiet moves onto attacked squares", "7k/8/4p3/3p3p/8/8/8/K2Q4 w - - 0 1", "d1d5",
         true},
    };
    for (const Case& c : cases) {
        for (const bool withHistory : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (withHistory ? ", history filled" : ", empty history"));
            Position& pos = loadFen(c.fen);
            clearOrdering(pos);
            if (withHistory)
                for (auto& side : historyTable)
                    for (int i = 0; i < 384; ++i) side[i] = static_cast<u16>(1 + (i * 7919) % 60000);
            // The sentinels lie beyond any key, so the first quiet move always replaces both.
            int captureKey = 0, lowestQuiet = 1 << 20, highestQuiet = -(1 << 20), quietMoves = 0;
            for (const ScoredMove& m : generatedMoves(pos)) {
                if (moveText(m.move) == c.capture) captureKey = m.score;
                if (moveKind(m.move) != KindQuiet) continue;
                ++quietMoves;
                lowestQuiet = std::min<int>(lowestQuiet, m.score);
                highestQuiet = std::max<int>(highestQuiet, m.score);
            }
            ASSERT_GT(quietMoves, 10);
            // A capture that loses material to the defending pawn must rank below every quiet
            // move, and a free capture above them all, whether or not history is filled.
            if (c.belowQuietMoves)
                EXPECT_LT(captureKey, lowestQuiet);
            else
                EXPECT_GT(captureKey, highestQuiet);
        }
    }
    // History is global, so it is cleared again to keep the filled table out of later tests.
    clearOrdering(rootPosition());
}

TEST(MoveGenQuietChecks, DirectAndDiscoveredChecksInChosenPositions) {
    struct Case {
        const char* name;
        const char* fen;
        const char* checks;  // sorted
    };
    const Case cases[] = {
        // Queen onto the king's file, rank and both diagonals.
        {"queen", "4k3/8/8/8/8/8/8/K2Q4 w - - 0 1", "d1a4 d1d7 d1d8 d1e1 d1e2 d1h5"},
        {"pawn single push", "4k3/8/3P4/8/8/8/8/K7 w - - 0 1", "d6d7"},
        {"pawn double push", "8/8/8/4k3/8/8/3P4/K7 w - - 0 1", "d2d4"},
        {"pawn double push blocked", "8/8/8/4k3/8/3n4/3P4/K7 w - - 0 1", ""},
        {"black pawn single push", "k7/3p4/8/4K3/8/8/8/8 b - - 0 1", "d7d6"},
        // The e4 pawn only pushes along the file and never opens it; d6-d7 checks directly.
        {"pawn on the king's file stays", "4k3/8/3P4/8/4P3/8/8/K3R3 w - - 0 1", "d6d7"},
        // Every knight move opens the file; d6 and f6 check directly as well.
        {"knight on the rook's file", "4k3/8/8/8/4N3/8/8/K3R3 w - - 0 1",
         "e4c3 e4c5 e4d2 e4d6 e4f2 e4f6 e4g3 e4g5"},
        // b2 keeps the diagonal shut and d4 touches the black king.
        {"king in front of its bishop", "8/8/8/4k3/8/2K5/8/B7 w - - 0 1", "c3b3 c3b4 c3c2 c3c4 c3d2 c3d3"},
        {"king in front of a threatened bishop", "r7/8/8/4k3/8/2K5/8/B7 w - - 0 1", ""},
        // Every rook move leaves the long diagonal; Rd8 and Rh4 also check directly.
        {"rook in front of the queen on a diagonal", "7k/8/8/8/3R4/8/2K5/Q7 w - - 0 1",
         "a1a8 a1h1 d4a4 d4b4 d4c4 d4d1 d4d2 d4d3 d4d5 d4d6 d4d7 d4d8 d4e4 d4f4 d4g4 d4h4"},
        // The queen sees the knight along the file, not from behind it on the diagonal.
        {"knight on the diagonal, queen beside the line", "7k/8/8/4N3/8/8/2K5/4Q3 w - - 0 1",
         "e1h1 e1h4 e5f7 e5g6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Position& pos = loadFen(c.fen);
        // Compares sets, so order and repeats in the generator's output do not matter here.
        // Duplicates are caught in the sweep test.
        EXPECT_EQ(joined(texts(generatedQuietChecks(pos))), c.checks);
    }
}

TEST(MoveGenPieceQuiet, LeavesOutDirectChecksFromTheDestination) {
    struct Case {
        const char* name;
        const char* fen;
        const char* square;
        const char* moves;  // sorted
    };
    const Case cases[] = {
        {"knight next to the king's jump squares", "4k3/8/8/8/4N3/8/8/K7 w - - 0 1", "e4",
         "e4c3 e4c5 e4d2 e4f2 e4g3 e4g5"},
        // Rb8 and Re1 would check; b5 is on the king's diagonal, which a rook does not use.
        {"rook", "4k3/8/8/8/8/8/8/KR6 w - - 0 1", "b1", "b1b2 b1b3 b1b4 b1b5 b1b6 b1b7 b1c1 b1d1 b1f1 b1g1 b1h1"},
        {"pawn double push that would check", "8/8/8/2k5/8/8/3P4/K7 w - - 0 1", "d2", "d2d3"},
        {"pawn single push that would check", "8/8/8/8/2k5/8/3P4/K7 w - - 0 1", "d2", "d2d4"},
        {"black pawn single push that would check", "k7/3p4/8/4K3/8/8/8/8 b - - 0 1", "d7", "d7d5"},
        {"pawn on the seventh does not promote here", "7k/3P4/8/8/8/8/8/K7 w - - 0 1", "d7", ""},
        {"king avoids attacked squares", "8/8/8/8/8/2k5/8/K7 w - - 0 1", "a1", "a1a2 a1b1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Position& pos = loadFen(c.fen);
        ScoredMove* const begin = pos.listStart[currentPly(pos)];
        const int side = pos.sideToMove;
        // Generates the quiet moves of the one piece on the named square, given the enemy king
        // square so that moves which would check directly from the destination can be skipped.
        ScoredMove* const end = generatePieceQuiet(pos, sq(c.square), side, pos.kingSquare(side ^ 1), begin);
        const std::vector<ScoredMove> moves(begin, end);
        EXPECT_EQ(joined(texts(moves)), c.moves);
        for (const ScoredMove& m : moves) {
            EXPECT_EQ(moveKind(m.move), KindQuiet);
            // These moves are meant to be non-checking, so none may carry the check mark.
            EXPECT_FALSE(m.move & kCheckBit);
        }
    }
}

// ---- Perft --------------------------------------------------------------------

TEST(MoveGenPerft, QuickSuiteCounts) {
    const std::vector<PerftRow>& rows = perftRows();
    // Guards against a missing or truncated file, which would otherwise pass with no rows.
    ASSERT_GT(rows.size(), 100u);
    for (const PerftRow& row : rows) {
        u64 expected = row.nodes;
        // Black already owns two knights. Once one pawn has become a third knight, the
        // generator offers no further knight promotion (it never makes a fourth knight,
        // rook or bishop), so the six lines that promote to a knight twice are missing.
        if (row.fen == "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1" && row.depth == 3) expected = 9477;
        Position& pos = loadFen(row.fen);
        EXPECT_EQ(perft(pos, row.depth), expected) << row.fen << " depth " << row.depth;
    }
}

// Depth 0 counts the position itself; the tool takes only whole numbers from 0
// up as depths and answers anything else with its usage line.
TEST(MoveGenPerft, DepthZeroIsOneLeafAndTheToolRefusesOtherDepths) {
    // Depth 0 visits only the root, which counts as one leaf.
    EXPECT_EQ(perft(loadFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), 0), 1u);
    const std::string usage = "usage: zelmar-perft FEN DEPTH | zelmar-perft --suite FILE\n";
    struct Case {
        const char* depth;
        bool counted;
        const char* nodes;
    };
    const Case cases[] = {{"0", true, "nodes 1 "}, {"2", true, "nodes 400 "}, {"-1", false, ""},
                          {"two", false, ""},      {"3x", false, ""},        {"", false, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("depth \"") + c.depth + "\"");
        testing::RunOptions options;
        options.arguments = {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", c.depth};
        // Runs the built tool with the start FEN and the depth text as arguments and no input.
        const testing::ProgramRun run = testing::runProgram(ZELMAR_BUILD_DIR "/zelmar-perft", "", options);
        // Exit status 0 when the depth is accepted and counted, 2 when it is refused.
        EXPECT_EQ(run.exitStatus, c.counted ? 0 : 2);
        // rfind at position 0 checks that the output starts with the expected text. An empty
        // prefix always matches, so refused depths are checked by the exact empty comparison
        // below.
        EXPECT_EQ(run.output.rfind(c.nodes, 0), 0u) << run.output;
        if (!c.counted) {
            EXPECT_EQ(run.output, "");
        }
    }
}

}  // namespace
}  // namespace zelmar
