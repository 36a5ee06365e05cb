/*
 * Replays PGN games on the engine's root position and counts, for each position and move, how many
 * games played it and the half points its side scored, then turns those counts into book
 * candidates. readGameMove turns a move text into a legal move, allowing zero-castling and a
 * pinned-piece shortcut. tallyGame files each move under the position before it is made, keyed by
 * book key, check byte and move squares. pgnCandidates drops rarely played moves, groups the rest
 * by position and scales each move's points to the best move of its group.
 */
#include "book/pgn_book.h"

#include <algorithm>
#include <string>

#include "board/castling.h"
#include "board/fen_reader.h"
#include "board/make_move.h"
#include "board/move_text.h"
#include "board/movegen.h"
#include "board/root.h"
#include "board/setup.h"

namespace zelmar {

namespace {

// The packed id keeps the position in its high 48 bits, so id >> 16 is the position, position >>
// 16 the book key and its low byte the check byte.
u64 tallyKey(u32 key, u8 check, u16 squares) {
    return static_cast<u64>(key) << 32 | static_cast<u64>(check) << 16 | squares;
}

// Trailing check, mate and annotation marks are stripped, so "Nf3+!" becomes "Nf3" before the
// castling and origin tests see it.
std::string_view withoutMarks(std::string_view text) {
    while (!text.empty() && std::string_view("+#!?").find(text.back()) != std::string_view::npos)
        text.remove_suffix(1);
    return text;
}

// 0 short, 1 long, -1 for text that is no castling.
int castlingWing(std::string_view text) {
    if (text == "O-O" || text == "0-0") return 0;
    if (text == "O-O-O" || text == "0-0-0") return 1;
    return -1;
}

// "Nd7", "Nxd7": a piece letter, an optional capture mark and the destination.
bool withoutOrigin(std::string_view text) {
    if (text.empty() || std::string_view("NBRQK").find(text[0]) == std::string_view::npos) return false;
    text.remove_prefix(1);
    if (!text.empty() && text[0] == 'x') text.remove_prefix(1);
    return text.size() == 2;
}

// The one legal move of a `type` piece of the side to move to `to`, or 0 if there
// is none or more than one.
Move onlyLegalMoveOf(Position& pos, int type, int to) {
    // The undo stack depth picks the move list slot that generateAll fills, so these moves land in
    // the list of the current ply.
    const int ply = static_cast<int>(pos.undoTop - pos.undo);
    const int count = generateAll(pos, pos.sideToMove, ply, kModeFullWidth);
    const ScoredMove* list = pos.listStart[ply];
    Move found = 0;
    for (int i = 0; i < count; ++i) {
        const Move m = list[i].move;
        // Castling is skipped because castling texts are handled before this fallback is reached.
        if (moveTo(m) != to || pos.pieceType[moveFrom(m)] != type || isCastling(m)) continue;
        make(pos, m);
        const bool illegal = leftKingAttacked(pos);
        unmake(pos);
        if (illegal) continue;
        // A second legal candidate makes the text ambiguous, so no move is chosen at all.
        if (found) return 0;
        found = m;
    }
    return found;
}

// Half points for the side to move.
u32 pointsFor(GameResult result, int side) {
    // For example, a White win scores 2 for a White mover and 0 for a Black one; a draw or any
    // other result scores 1 for both.
    switch (result) {
        case kResultWhiteWins: return side == White ? 2 : 0;
        case kResultBlackWins: return side == Black ? 2 : 0;
        default: return 1;
    }
}

}  // namespace

Move readGameMove(Position& pos, std::string_view text) {
    text = withoutMarks(text);
    if (const int wing = castlingWing(text); wing >= 0) {
        const int side = pos.sideToMove, from = pos.kingSquare(side);
        // A Chess960 castling is looked up with the castling rook's square as destination;
        // standard castling is looked up with the king two files over.
        const int to = castlingSetup.chess960 ? castlingSetup.rookSquare[side][wing] : (wing == 0 ? from + 2 : from - 2);
        const Move move = findLegalMove(pos, from, to, 0);
        // A legal move between these squares that is no castling, such as a plain king step, does
        // not count.
        return isCastling(move) ? move : 0;
    }
    const Move read = readMoveText(text, pos);
    if (!read) return 0;
    const Move legal = findLegalMove(pos, moveFrom(read), moveTo(read), moveKind(read));
    // The fallback applies only when the exact move is not legal and the text gives a piece letter
    // and destination but no origin.
    if (legal || !withoutOrigin(text)) return legal;
    return onlyLegalMoveOf(pos, pos.pieceType[moveFrom(read)], moveTo(read));
}

void tallyGame(PgnTally& tally, const PgnGame& game, int maxPly) {
    ++tally.games;
    Position& pos = rootPosition();
    const bool started = game.fen.empty() ? setupPosition(pos, standardPlacement(), kStandardStart, kSetupAllRights) != 0
                                          : static_cast<bool>(readFen(game.fen.c_str()));
    if (!started) {
        ++tally.rejectedGames;
        return;
    }
    // The number of plies is capped by the caller's limit, kBookMaxPly and the number of moves the
    // game holds.
    const int plies = std::min({maxPly, kBookMaxPly, static_cast<int>(game.moves.size())});
    for (int ply = 0; ply < plies; ++ply) {
        const Move move = readGameMove(pos, game.moves[ply]);
        if (!move) {
            ++tally.stoppedGames;
            return;
        }
        // The key is taken before make, so each move is counted under the position it was played
        // from.
        MoveTally& t = tally.moves[tallyKey(bookKey(pos.keyLow, pos.sideToMove), bookCheckByte(pos.keyHigh),
                                            static_cast<u16>(move & kBookSquaresMask))];
        t.games += 1;
        t.points += pointsFor(game.result, pos.sideToMove);
        make(pos, move);
    }
}

std::vector<BookCandidate> pgnCandidates(const PgnTally& tally, int minGames) {
    struct Counted {
        u64 id;
        MoveTally tally;
    };
    std::vector<Counted> counted;
    // A minGames of 0 or less acts as 1.
    for (const auto& [id, t] : tally.moves)
        if (t.games >= static_cast<u32>(std::max(minGames, 1))) counted.push_back({id, t});
    // Sorting by id brings the moves of a position together.
    std::sort(counted.begin(), counted.end(), [](const Counted& a, const Counted& b) { return a.id < b.id; });

    std::vector<BookCandidate> candidates;
    for (std::size_t first = 0; first < counted.size();) {
        // Moves group by book key and check byte together, so colliding keys with different check
        // bytes form separate groups.
        const u64 position = counted[first].id >> 16;
        std::size_t last = first;
        u32 best = 0;
        for (; last < counted.size() && counted[last].id >> 16 == position; ++last)
            best = std::max(best, counted[last].tally.points);
        for (std::size_t i = first; i < last; ++i) {
            const MoveTally& t = counted[i].tally;
            // The last field packs the points into the high 32 bits and the game count into the
            // low 32 bits.
            candidates.push_back({static_cast<u32>(position >> 16), static_cast<u8>(position), static_cast<u16>(counted[i].id),
                                  scaledStaticWeight(t.points, best), static_cast<u64>(t.points) << 32 | t.games});
        }
        first = last;
    }
    return candidates;
}

}  // namespace zelmar
