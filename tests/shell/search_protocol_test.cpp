// Drives searches of the built programs through standard input: the report lines,
// the "bestmove" answer, and how "stop", "ponderhit", "isready", "quit" and
// commands that arrive during a search are handled.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board/game_moves.h"
#include "board/make_move.h"
#include "board/move_text.h"
#include "board/movegen.h"
#include "tests/board/board_fixture.h"
#include "tests/shell/run_engine.h"
#include "tests/support/legal_moves.h"

namespace zelmar {
namespace {

using testing::InputPiece;
using testing::ProgramRun;
using testing::legalMove;
using testing::legalMoves;

const std::string kMainProgram = ZELMAR_BUILD_DIR "/zelmar12mp";
const std::string kSecondProgram = ZELMAR_BUILD_DIR "/zelmarvs07mp";

const std::string kStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const std::string kAfterE4Fen = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
const std::string kMateInOneFen = "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1";
const std::string kMateInTwoFen = "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1";
const std::string kCheckmatedFen = "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3";
const std::string kStalematedFen = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";

constexpr int kStartUpLimitMs = 15000;  // start-up includes the speed measurement
constexpr int kSearchLimitMs = 8000;    // a short search that has not ended by then never will
constexpr int kUnderWayMs = 300;        // a search sent this long ago is running

// ---------------------------------------------------------------------------
// Sessions: what is sent to a program and when. They are defined next to the
// tests that read them and all started together with the suite, so the engines'
// start-up (which measures the machine's speed for a while) is paid once.

struct Session {
    std::vector<InputPiece> pieces;  // sent after "uci"; the first waits for "uciok"
    std::string program;
};

std::deque<Session>& allSessions() {
    static std::deque<Session> sessions;
    return sessions;
}

const Session& session(std::vector<InputPiece> pieces, const std::string& program = kMainProgram) {
    return allSessions().emplace_back(Session{std::move(pieces), program});
}

InputPiece send(std::string text, int pauseMs = 0) {
    InputPiece piece;
    piece.text = std::move(text);
    piece.pauseMs = pauseMs;
    return piece;
}

// `text` once `count` more "bestmove" lines have come since the previous piece.
InputPiece afterBestmoves(std::string text, int count = 1) {
    return {.text = std::move(text), .awaitOutput = "bestmove", .awaitCount = count, .awaitLimitMs = kSearchLimitMs};
}

// What a session produced.
struct Outcome {
    ProgramRun run;
    std::vector<std::string> answers;  // the lines after "uciok"

    // How many "bestmove" lines had come when each piece of the session after the
    // first went out: tells a search that ended by itself from one that waited.
    std::vector<int> bestmovesBeforeEachPiece() const {
        std::vector<int> counts;
        for (std::size_t piece = 2; piece < run.outputBeforePiece.size(); ++piece) {
            const std::string before = run.output.substr(0, run.outputBeforePiece[piece]);
            int count = 0;
            for (std::size_t at = 0; (at = before.find("\nbestmove ", at)) != std::string::npos; ++at) ++count;
            counts.push_back(count);
        }
        return counts;
    }
};

Outcome runSession(const Session& s) {
    std::vector<InputPiece> pieces = {send("uci\n")};
    pieces.insert(pieces.end(), s.pieces.begin(), s.pieces.end());
    pieces[1].awaitOutput = "uciok";
    pieces[1].awaitLimitMs = kStartUpLimitMs;

    // Each program gets a data folder of its own for the files it writes.
    testing::TemporaryFolder appData;
    std::filesystem::create_directory(appData.path() + "/ZELMAR Chess");
    testing::RunOptions options;
    options.environment = {{"APPDATA", appData.path()}};
    options.timeLimitMs = 30000;

    Outcome outcome{testing::runProgram(s.program, pieces, options), {}};
    const std::vector<std::string> lines = testing::splitLines(outcome.run.output);
    const auto uciok = std::find(lines.begin(), lines.end(), "uciok");
    if (uciok != lines.end()) outcome.answers.assign(uciok + 1, lines.end());
    return outcome;
}

// ---------------------------------------------------------------------------
// Report lines.

const std::string kMove = "[a-h][1-8][a-h][1-8][QRBN]?";
const std::string kPerMille = "(?:1000|\\d{1,3})";

const std::regex kVariationLine("info depth (\\d+) seldepth \\d+ time \\d+ nodes \\d+ nps \\d+ score "
                                "(cp -?\\d+(?: upperbound | lowerbound )?|mate -?\\d+)(?: tbhits \\d+)? "
                                "pv ((?:" + kMove + " )+)");
const std::regex kIterationLine("info depth (\\d+) seldepth \\d+");
const std::regex kCurrentMoveLine("info currmovenumber [1-9]\\d* currmove " + kMove + " ");
const std::regex kStatisticsLine("info nodes \\d+ nps \\d+ hashfull " + kPerMille);
const std::regex kEndLine("info nps \\d+ nodes \\d+ hashfull " + kPerMille + " time \\d+");
const std::regex kBestmoveLine("bestmove (" + kMove + ") (?: ponder (" + kMove + ") )?");
const std::regex kOtherLine("readyok|bestmove 0000|info string unknown UCI go <.*> command");

struct Variation {
    int depth;
    std::string score;
    std::vector<std::string> moves;
};

std::optional<Variation> readVariation(const std::string& line) {
    std::smatch match;
    if (!std::regex_match(line, match, kVariationLine)) return std::nullopt;
    Variation variation{std::stoi(match[1]), match[2], {}};
    std::istringstream moves(match[3]);
    for (std::string move; moves >> move;) variation.moves.push_back(move);
    return variation;
}

std::vector<Variation> variations(const std::vector<std::string>& lines) {
    std::vector<Variation> found;
    for (const std::string& line : lines)
        if (auto variation = readVariation(line)) found.push_back(*variation);
    return found;
}

// What one search printed, its "bestmove" line last.
struct SearchAnswer {
    std::vector<std::string> lines;
    std::string move;     // "0000" when the root has no legal move
    std::string ponder;   // empty when none is offered
};

// The answers cut after each "bestmove" line; lines after the last one are left out.
std::vector<SearchAnswer> searches(const std::vector<std::string>& answers) {
    std::vector<SearchAnswer> found(1);
    for (const std::string& line : answers) {
        found.back().lines.push_back(line);
        if (line.rfind("bestmove ", 0) != 0) continue;
        std::istringstream words(line.substr(9));
        std::string ponderWord;
        words >> found.back().move >> ponderWord >> found.back().ponder;
        found.emplace_back();
    }
    found.pop_back();
    return found;
}

// Every answer is one of the lines a search may print, and each "bestmove" with a
// move comes right after the end-of-search statistics.
void expectWellFormed(const std::vector<std::string>& answers) {
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const std::string& line = answers[i];
        const bool known = std::regex_match(line, kVariationLine) || std::regex_match(line, kIterationLine) ||
                           std::regex_match(line, kCurrentMoveLine) || std::regex_match(line, kStatisticsLine) ||
                           std::regex_match(line, kEndLine) || std::regex_match(line, kBestmoveLine) ||
                           std::regex_match(line, kOtherLine);
        EXPECT_TRUE(known) << "unexpected line: [" << line << "]";
        const bool endLine = std::regex_match(line, kEndLine);
        const bool nextIsBestmove = i + 1 < answers.size() && std::regex_match(answers[i + 1], kBestmoveLine);
        if (endLine) {
            EXPECT_TRUE(nextIsBestmove) << "line " << i << " is not followed by a bestmove";
        }
        if (std::regex_match(line, kBestmoveLine)) {
            EXPECT_TRUE(i > 0 && std::regex_match(answers[i - 1], kEndLine)) << "line " << i << ": " << line;
        }
    }
}

// ---------------------------------------------------------------------------
// Legality, judged in this process with the engine's own move generator.

// Can the moves be played one after the other from `fen`?
bool isLegalLine(const std::string& fen, const std::vector<std::string>& moves) {
    Position& pos = testing::setUpFen(fen);
    for (const std::string& text : moves) {
        const Move move = legalMove(pos, text);
        if (move == 0) return false;
        make(pos, move);
    }
    return true;
}

// Is the side to move mated, whatever it plays, within `moves` more moves of
// its opponent?
bool matedWithin(Position& pos, int moves) {
    const std::vector<Move> replies = legalMoves(pos);
    if (replies.empty()) return pos.inCheck();
    if (moves == 0) return false;
    for (Move reply : replies) {
        make(pos, reply);
        bool mates = false;
        for (Move attack : legalMoves(pos)) {
            make(pos, attack);
            mates = matedWithin(pos, moves - 1);
            unmake(pos);
            if (mates) break;
        }
        unmake(pos);
        if (!mates) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------

class SearchProtocol : public ::testing::Test {
protected:
    static void TearDownTestSuite() { outcomes().clear(); }

    // Each session runs once, when a test first asks for it: under CTest every
    // test is a process of its own and starts only the engines it needs.
    static const Outcome& outcome(const Session& s) {
        auto found = outcomes().find(&s);
        if (found == outcomes().end())
            found = outcomes().emplace(&s, std::async(std::launch::deferred, runSession, std::cref(s)).share()).first;
        const Outcome& result = found->second.get();
        // Whatever else a test looks at, every session must answer in the known lines.
        expectWellFormed(result.answers);
        return result;
    }

private:
    static std::map<const Session*, std::shared_future<Outcome>>& outcomes() {
        static std::map<const Session*, std::shared_future<Outcome>> started;
        return started;
    }
};

// A depth-limited search from the start position, in both editions.
struct DepthSearchCase {
    const char* name;
    const Session& session;
    int depth;
};
const std::vector<DepthSearchCase> kDepthSearches = {
    {"main edition", session({send("position startpos\ngo depth 6\n"), afterBestmoves("quit\n")}), 6},
    {"second edition",
     session({send("position startpos\ngo depth 5\n"), afterBestmoves("quit\n")}, kSecondProgram), 5},
};

TEST_F(SearchProtocol, DepthSearchReportsLegalLinesAndEndsWithALegalMoveAndPonderMove) {
    for (const DepthSearchCase& c : kDepthSearches) {
        SCOPED_TRACE(c.name);
        const Outcome& result = outcome(c.session);
        EXPECT_EQ(result.run.exitStatus, 0);
        EXPECT_EQ(result.bestmovesBeforeEachPiece(), std::vector<int>{1}) << "the search did not end by itself";
        const std::vector<SearchAnswer> answers = searches(result.answers);
        ASSERT_EQ(answers.size(), 1u) << result.run.output;
        const SearchAnswer& search = answers[0];
        EXPECT_EQ(search.lines.size(), result.answers.size()) << "nothing may follow the bestmove";
        EXPECT_TRUE(isLegalLine(kStartFen, {search.move})) << search.move;
        if (!search.ponder.empty()) {
            EXPECT_TRUE(isLegalLine(kStartFen, {search.move, search.ponder})) << search.ponder;
        }

        const std::vector<Variation> lines = variations(search.lines);
        ASSERT_FALSE(lines.empty()) << result.run.output;
        int previousDepth = 0;
        for (const Variation& line : lines) {
            EXPECT_TRUE(isLegalLine(kStartFen, line.moves)) << ::testing::PrintToString(line.moves);
            EXPECT_GE(line.depth, previousDepth) << "depths go back";
            EXPECT_LE(line.depth, c.depth);
            EXPECT_EQ(line.score.rfind("cp ", 0), 0u) << line.score;
            previousDepth = line.depth;
        }
        EXPECT_EQ(lines.back().depth, c.depth) << "the last iteration was not completed or not reported";

        // Iteration start lines, once they begin, count up one by one.
        int iteration = 0;
        for (const std::string& line : search.lines) {
            std::smatch match;
            if (!std::regex_match(line, match, kIterationLine)) continue;
            const int depth = std::stoi(match[1]);
            EXPECT_TRUE(iteration == 0 || depth == iteration + 1) << line;
            EXPECT_LE(depth, c.depth);
            iteration = depth;
        }
    }
}

// "go infinite" on a forced mate: the search stops by itself once the mate is
// proven, without "stop".
struct MateCase {
    const std::string& fen;
    int moves;
};
const std::string kWac1Fen = "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1";
const std::vector<MateCase> kMates = {{kMateInOneFen, 1}, {kMateInTwoFen, 2}, {kWac1Fen, 2}};
const Session& kMateSearches = session({send("position fen " + kMateInOneFen + "\ngo infinite\n"),
                                        afterBestmoves("position fen " + kMateInTwoFen + "\ngo infinite\n"),
                                        afterBestmoves("position fen " + kWac1Fen + "\ngo movetime 2000\n"),
                                        afterBestmoves("quit\n")});

TEST_F(SearchProtocol, InfiniteSearchOfAForcedMateEndsByItselfWithTheMate) {
    const Outcome& result = outcome(kMateSearches);
    EXPECT_EQ(result.bestmovesBeforeEachPiece(), (std::vector<int>{1, 2, 3})) << "a search waited for input";
    const std::vector<SearchAnswer> answers = searches(result.answers);
    ASSERT_EQ(answers.size(), kMates.size()) << result.run.output;
    for (std::size_t i = 0; i < kMates.size(); ++i) {
        const MateCase& c = kMates[i];
        const SearchAnswer& search = answers[i];
        SCOPED_TRACE("mate in " + std::to_string(c.moves));

        Position& pos = testing::setUpFen(c.fen);
        const Move move = legalMove(pos, search.move);
        ASSERT_NE(move, 0) << search.move;
        make(pos, move);
        EXPECT_TRUE(matedWithin(pos, c.moves - 1)) << search.move << " does not mate in " << c.moves;
        // After a mate in one there is no reply, so no ponder move either; a
        // longer mate offers the mated side's reply.
        if (c.moves == 1) {
            EXPECT_TRUE(search.ponder.empty()) << search.ponder;
        } else {
            EXPECT_TRUE(isLegalLine(c.fen, {search.move, search.ponder})) << search.ponder;
        }

        // The mate is shown with its whole line, down to the mate on the board.
        const std::vector<Variation> lines = variations(search.lines);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().score, "mate " + std::to_string(c.moves));
        EXPECT_EQ(lines.back().moves.front(), search.move);
        ASSERT_EQ(lines.back().moves.size(), static_cast<std::size_t>(2 * c.moves - 1))
            << ::testing::PrintToString(lines.back().moves);
        ASSERT_TRUE(isLegalLine(c.fen, lines.back().moves)) << ::testing::PrintToString(lines.back().moves);
        Position& end = testing::setUpFen(c.fen);
        for (const std::string& text : lines.back().moves) make(end, legalMove(end, text));
        EXPECT_TRUE(end.inCheck() && legalMoves(end).empty()) << "the line does not end in mate";
        // The mate ends the search as soon as an iteration is deep enough to see
        // it (a small tree runs through every depth in no time otherwise).
        EXPECT_LE(lines.back().depth, 2 * c.moves + 1);
    }
}

// With no legal move at the root nothing is searched: the answer is the null
// move, at once for a normal search and only on "stop" for a ponder search.
const Session& kGameOverSearches = session({
    send("position fen " + kCheckmatedFen + "\ngo infinite\n"),
    afterBestmoves("position fen " + kStalematedFen + "\ngo infinite\n"),
    afterBestmoves("position fen " + kCheckmatedFen + "\ngo ponder\n"),
    send("stop\n", kUnderWayMs),
    afterBestmoves("position fen " + kStalematedFen + "\ngo ponder\n"),
    send("stop\n", kUnderWayMs),
    afterBestmoves("quit\n"),
});

TEST_F(SearchProtocol, RootWithoutLegalMoveAnswersTheNullMove) {
    const Outcome& result = outcome(kGameOverSearches);
    EXPECT_EQ(result.run.exitStatus, 0);
    EXPECT_EQ(result.answers, std::vector<std::string>(4, "bestmove 0000"));
    EXPECT_EQ(result.bestmovesBeforeEachPiece(), (std::vector<int>{1, 2, 2, 3, 3, 4}));
}

// "stop" ends an infinite search with one answer; "isready" is answered at once
// without ending it; "stop" with no search running is silent. "Verbose UCI" makes
// the search print its "currmove" lines early, so their format is checked too.
const Session& kStoppedSearch = session({
    send("setoption name Verbose UCI value true\nposition startpos\ngo infinite\n"),
    send("isready\n", kUnderWayMs),
    send("stop\n", kUnderWayMs),
    afterBestmoves("stop\nisready\n"),
    send("quit\n"),
});

TEST_F(SearchProtocol, InfiniteSearchEndsOnStopWithOneBestmoveAndALaterStopIsSilent) {
    const Outcome& result = outcome(kStoppedSearch);
    EXPECT_EQ(result.bestmovesBeforeEachPiece(), (std::vector<int>{0, 0, 1, 1}));
    const std::vector<SearchAnswer> answers = searches(result.answers);
    ASSERT_EQ(answers.size(), 1u) << result.run.output;
    EXPECT_TRUE(isLegalLine(kStartFen, {answers[0].move})) << answers[0].move;
    const auto bestmoveEnd = result.answers.begin() + static_cast<std::ptrdiff_t>(answers[0].lines.size());
    const std::vector<std::string> afterwards(bestmoveEnd, result.answers.end());
    EXPECT_EQ(afterwards, std::vector<std::string>{"readyok"});
}

TEST_F(SearchProtocol, IsreadyDuringASearchIsAnsweredBeforeItsBestmove) {
    const Outcome& result = outcome(kStoppedSearch);
    const std::vector<SearchAnswer> answers = searches(result.answers);
    ASSERT_EQ(answers.size(), 1u) << result.run.output;
    const std::vector<std::string>& during = answers[0].lines;
    EXPECT_EQ(std::count(during.begin(), during.end(), "readyok"), 1) << result.run.output;
}

// "position" and "go" cannot be carried out during a search: they stop it and
// run after its "bestmove", unchanged.
const Session& kDeferredCommands = session({
    send("position startpos\ngo infinite\n"),
    send("go depth 2\n", kUnderWayMs),
    afterBestmoves("position startpos\ngo infinite\n", 2),
    send("position startpos moves e2e4\ngo depth 2\n", kUnderWayMs),
    afterBestmoves("quit\n", 2),
});

TEST_F(SearchProtocol, PositionOrGoDuringASearchStopsItAndRunsAfterItsBestmove) {
    const Outcome& result = outcome(kDeferredCommands);
    EXPECT_EQ(result.bestmovesBeforeEachPiece(), (std::vector<int>{0, 2, 2, 4}));
    const std::vector<SearchAnswer> answers = searches(result.answers);
    ASSERT_EQ(answers.size(), 4u) << result.run.output;
    const std::vector<std::string> roots = {kStartFen, kStartFen, kStartFen, kAfterE4Fen};
    for (std::size_t i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE("search " + std::to_string(i + 1));
        EXPECT_TRUE(isLegalLine(roots[i], {answers[i].move})) << answers[i].move;
        if (i % 2 == 0) continue;
        // The deferred "go" keeps its depth limit.
        const std::vector<Variation> lines = variations(answers[i].lines);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().depth, 2);
    }
}

// Depth limits, and a "go" parameter that is not known is reported and skipped.
struct DepthLimitCase {
    int depth;
    std::vector<std::string> messages;
};
const std::vector<DepthLimitCase> kDepthLimits = {
    {1, {}},
    {3, {"info string unknown UCI go <xyz depth 3> command"}},
};
const Session& kDepthLimitSearches = session(
    {send("position startpos\ngo depth 0\n"), afterBestmoves("go xyz depth 3\n"), afterBestmoves("quit\n")});

TEST_F(SearchProtocol, DepthLimitIsHonouredAndUnknownGoParametersAreSkipped) {
    const Outcome& result = outcome(kDepthLimitSearches);
    EXPECT_EQ(result.bestmovesBeforeEachPiece(), (std::vector<int>{1, 2})) << "a search did not end by itself";
    const std::vector<SearchAnswer> answers = searches(result.answers);
    ASSERT_EQ(answers.size(), kDepthLimits.size()) << result.run.output;
    for (std::size_t i = 0; i < kDepthLimits.size(); ++i) {
        const DepthLimitCase& c = kDepthLimits[i];
        SCOPED_TRACE("depth " + std::to_string(c.depth));
        std::vector<std::string> messages;
        for (const std::string& line : answers[i].lines)
            if (line.rfind("info string", 0) == 0) messages.push_back(line);
        EXPECT_EQ(messages, c.messages);
        const std::vector<Variation> lines = variations(answers[i].lines);
        ASSERT_FALSE(lines.empty()) << result.run.output;
        for (const Variation& line : lines) EXPECT_LE(line.depth, c.depth);
        EXPECT_EQ(lines.back().depth, c.depth);
    }
}

// "searchmoves" restricts one search only: the next search, in a position where
// h2h3 is legal too, must find the mate.
const Session& kSearchMoves =
    session({send("position startpos\ngo depth 5 searchmoves a2a3 h2h3\n"),
             afterBestmoves("position fen " + kMateInOneFen + "\ngo depth 2\n"), afterBestmoves("quit\n")});

TEST_F(SearchProtocol, SearchmovesRestrictsTheNextSearchOnly) {
    const Outcome& result = outcome(kSearchMoves);
    const std::vector<SearchAnswer> answers = searches(result.answers);
    ASSERT_EQ(answers.size(), 2u) << result.run.output;
    const std::vector<std::string> allowed = {"a2a3", "h2h3"};
    const auto isAllowed = [&](const std::string& move) {
        return std::find(allowed.begin(), allowed.end(), move) != allowed.end();
    };
    EXPECT_TRUE(isAllowed(answers[0].move)) << answers[0].move;
    for (const Variation& line : variations(answers[0].lines)) EXPECT_TRUE(isAllowed(line.moves.front()));
    EXPECT_EQ(answers[1].move, "d1d8");
}

// "searchmoves" that names no legal move restricts nothing: every move is
// searched, rather than answering with the null move.
const Session& kNoLegalSearchMoves =
    session({send("position startpos\ngo depth 4 searchmoves e2e5 zz\n"), afterBestmoves("quit\n")});

TEST_F(SearchProtocol, SearchmovesWithoutALegalMoveSearchesEveryMove) {
    const Outcome& result = outcome(kNoLegalSearchMoves);
    const std::vector<SearchAnswer> answers = searches(result.answers);
    ASSERT_EQ(answers.size(), 1u) << result.run.output;
    EXPECT_TRUE(isLegalLine(kStartFen, {answers[0].move})) << answers[0].move;
}

// ---------------------------------------------------------------------------
// What interfaces send besides plain UCI: tabs and CR LF line ends, the games of
// long matches in one line, positions sent without their moves.

// Tabs are white space and a carriage return before the newline is part of the
// line end, for every command, "stop" included.
const Session& kTabsAndCarriageReturns = session({
    send("position\tstartpos\tmoves\te2e4\r\ngo\tdepth\t3\r\n"),
    afterBestmoves("go infinite\r\n"),
    send("stop\r\n", kUnderWayMs),
    afterBestmoves("quit\r\n"),
});

TEST_F(SearchProtocol, TabsAndCarriageReturnsAreWhiteSpace) {
    const Outcome& result = outcome(kTabsAndCarriageReturns);
    EXPECT_EQ(result.run.exitStatus, 0);
    EXPECT_EQ(result.bestmovesBeforeEachPiece(), (std::vector<int>{1, 1, 2}));
    const std::vector<SearchAnswer> answers = searches(result.answers);
    ASSERT_EQ(answers.size(), 2u) << result.run.output;
    for (const SearchAnswer& answer : answers) EXPECT_TRUE(isLegalLine(kAfterE4Fen, {answer.move})) << answer.move;
    const std::vector<Variation> lines = variations(answers[0].lines);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().depth, 3);
}

// A legal game that never ends of itself: random moves from a fixed seed, none
// that mates or stalemates, and a pawn move or capture at least every 40 plies
// (so the fifty-move rule never ends it either). Returns the moves in
// interface text; the root position is left at the game's end.
std::string longLegalGame(int plies) {
    testing::setUpFen(kStartFen);
    u32 seed = 12345;
    std::string text;
    int quiet = 0;
    for (int ply = 0; ply < plies; ++ply) {
        Position& root = rootPosition();
        std::vector<Move> reversible, irreversible;
        for (Move move : legalMoves(root)) {
            make(root, move);
            const bool ends = legalMoves(root).empty();
            unmake(root);
            if (ends) continue;
            const bool pawnOrCapture = root.pieceType[moveFrom(move)] == Pawn || root.pieceType[moveTo(move)] != NoPiece;
            (pawnOrCapture ? irreversible : reversible).push_back(move);
        }
        const bool needIrreversible = (quiet >= 40 && !irreversible.empty()) || reversible.empty();
        const std::vector<Move>& pool = needIrreversible ? irreversible : reversible;
        if (pool.empty()) break;
        seed = seed * 1664525 + 1013904223;
        const Move move = pool[(seed >> 8) % pool.size()];
        quiet = needIrreversible ? 0 : quiet + 1;
        text += uciMoveText(move);
        EXPECT_TRUE(applyGameMove(move));
    }
    return text;
}

// A 900-ply game is one line of over 4,000 characters: read whole, its last
// position is the one searched.
TEST_F(SearchProtocol, AGameOfAnyLengthIsReadWhole) {
    const std::string moves = longLegalGame(900);
    ASSERT_GT(moves.size(), 4096u);
    Position& end = rootPosition();
    const std::vector<Move> legalAtEnd = legalMoves(end);
    static const Session& longGame =
        session({send("position startpos moves " + moves + "\ngo depth 3\n"), afterBestmoves("quit\n")});
    const Outcome& result = outcome(longGame);
    const std::vector<SearchAnswer> answers = searches(result.answers);
    ASSERT_EQ(answers.size(), 1u) << result.run.output;
    const auto legal = std::find_if(legalAtEnd.begin(), legalAtEnd.end(),
                                    [&](Move move) { return uciMoveText(move) == answers[0].move + " "; });
    EXPECT_NE(legal, legalAtEnd.end()) << answers[0].move << " is not legal at the end of the game";
}

// A position sent without its moves: the half-move clock is all the engine
// knows of the fifty-move count. With 99 plies gone, any quiet queen or king
// move draws; only the pawn keeps the win.
const Session& kFiftyMoveClock =
    session({send("position fen 7k/8/8/8/8/8/P7/KQ6 w - - 99 80\ngo depth 12\n"), afterBestmoves("quit\n")});

TEST_F(SearchProtocol, TheHalfMoveClockCountsForTheFiftyMoveRule) {
    const Outcome& result = outcome(kFiftyMoveClock);
    const std::vector<SearchAnswer> answers = searches(result.answers);
    ASSERT_EQ(answers.size(), 1u) << result.run.output;
    EXPECT_TRUE(answers[0].move == "a2a3" || answers[0].move == "a2a4") << answers[0].move;
}

// At a limited strength the search naps to hold its speed down; "stop" still
// ends it at once.
const Session& kLimitedStop = session({
    send("setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 1500\n"
         "position startpos\ngo infinite\n"),
    send("stop\n", 2000),
    afterBestmoves("quit\n"),
});

TEST_F(SearchProtocol, StopEndsAStrengthLimitedSearchAtOnce) {
    const Outcome& result = outcome(kLimitedStop);
    const std::vector<SearchAnswer> answers = searches(result.answers);
    ASSERT_EQ(answers.size(), 1u) << result.run.output;
    // The end line gives the search's time: "stop" came 2000 ms after "go".
    std::smatch time;
    const std::string& endLine = answers[0].lines[answers[0].lines.size() - 2];
    ASSERT_TRUE(std::regex_search(endLine, time, std::regex("time (\\d+)$"))) << endLine;
    EXPECT_LE(std::stoi(time[1]), 2000 + 100) << endLine;
}

// A ponder search answers only after "ponderhit" or "stop", even when it has
// finished early; after "ponderhit" it goes on as a timed search that ends by
// itself.
const Session& kPonderSearches = session({
    send("position startpos\ngo ponder wtime 1000 btime 1000\n"),
    send("ponderhit\n", kUnderWayMs),
    afterBestmoves("position fen " + kMateInOneFen + "\ngo ponder\n"),
    send("ponderhit\n", kUnderWayMs),
    afterBestmoves("position fen " + kMateInOneFen + "\ngo ponder\n"),
    send("stop\n", kUnderWayMs),
    afterBestmoves("quit\n"),
});

TEST_F(SearchProtocol, PonderSearchAnswersOnlyAfterPonderhitOrStop) {
    const Outcome& result = outcome(kPonderSearches);
    EXPECT_EQ(result.bestmovesBeforeEachPiece(), (std::vector<int>{0, 1, 1, 2, 2, 3}));
    const std::vector<SearchAnswer> answers = searches(result.answers);
    ASSERT_EQ(answers.size(), 3u) << result.run.output;
    EXPECT_TRUE(isLegalLine(kStartFen, {answers[0].move})) << answers[0].move;
    EXPECT_EQ(answers[1].move, "d1d8");
    EXPECT_EQ(answers[2].move, "d1d8");
}

// Leaving during a search, by "quit" or by the end of input: the search still
// answers, and the program ends normally.
struct LeavingCase {
    const char* name;
    const Session& session;
};
const std::vector<LeavingCase> kLeaving = {
    {"quit", session({send("position startpos\ngo infinite\n"), send("quit\n", kUnderWayMs)})},
    {"end of input", session({send("position startpos\ngo infinite\n"), send("", kUnderWayMs)})},
};

TEST_F(SearchProtocol, LeavingDuringASearchStillAnswersAndExitsNormally) {
    for (const LeavingCase& c : kLeaving) {
        SCOPED_TRACE(c.name);
        const Outcome& result = outcome(c.session);
        EXPECT_EQ(result.run.exitStatus, 0);
        EXPECT_EQ(result.bestmovesBeforeEachPiece(), std::vector<int>{0}) << "the infinite search ended by itself";
        const std::vector<SearchAnswer> answers = searches(result.answers);
        ASSERT_EQ(answers.size(), 1u) << result.run.output;
        EXPECT_TRUE(isLegalLine(kStartFen, {answers[0].move})) << answers[0].move;
    }
}

}  // namespace
}  // namespace zelmar
