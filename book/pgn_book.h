#pragma once
#include <string_view>
#include <unordered_map>
#include <vector>

#include "board/position.h"
#include "book/book_builder.h"
#include "book/pgn_games.h"

namespace zelmar {

// How often a move was played in a position and what it scored for its side.
struct MoveTally {
    u32 games;
    u32 points;   // half points: win 2, draw 1, loss 0; a game without result counts as a draw
};

struct PgnTally {
    // Keyed by the position's book key (bits 32-63) and check byte (bits 16-23)
    // and the move's origin and destination (bits 0-11).
    std::unordered_map<u64, MoveTally> moves;
    int games = 0;           // games read
    int stoppedGames = 0;    // games cut short by a move that cannot be read or is illegal
    int rejectedGames = 0;   // games whose FEN tag gives no usable position
};

// The legal move of `pos` for a move text of a game, or 0: the engine's move-text
// reader, plus castling written "O-O"/"O-O-O" (or with zeros), and a piece move
// written without origin when the piece the reader picks is pinned and exactly one
// other piece of that kind can go there (game scores leave the pinned one out).
Move readGameMove(Position& pos, std::string_view text);

// Replays the first `maxPly` moves of `game` on the root position and counts each
// under the position it was played in. The first move that cannot be read or is
// illegal ends the game; the moves before it count. The board tables must be built.
void tallyGame(PgnTally& tally, const PgnGame& game, int maxPly);

// Turns the counts into candidates. A move played in fewer than `minGames` games
// is left out; the others are weighted by the points their side scored with them,
// scaled to the position's best-scoring move (frequent, well-scoring moves weigh most).
std::vector<BookCandidate> pgnCandidates(const PgnTally& tally, int minGames);

}  // namespace zelmar
