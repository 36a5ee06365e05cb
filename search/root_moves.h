#pragma once
#include "board/relaxed.h"
#include "board/types.h"

namespace zelmar {

constexpr int kMaxRootMoves = 256;
constexpr int kRootLineSize = 64;

// Root move flags.
constexpr u32 kRootDecided = 0x80;      // never searched: mate in one, draw by rule, excluded, illegal
constexpr u32 kRootExact = 0x20;        // the score came from inside the window this iteration
constexpr u32 kRootPlayed = 0x10;       // played at full strength (game record mark)
constexpr u32 kRootKindMask = 0x0F00;   // kind of a decided result
constexpr u32 kRootBook = 0x1000;
constexpr u32 kKindCheckmate = 0x500;
constexpr u32 kKindRepetition = 0xA00;
constexpr u32 kKindFiftyMoves = 0xB00;
constexpr u32 kKindStalemate = 0xC00;

// One legal move at the root with its line and what the search learnt about it.
struct RootMove {
    Move* pv;        // pv[1] the move itself (bit 15 when it checks), pv[2..] its line, 0-terminated
    u32 nodes;       // nodes spent on it in this iteration
    i16 depth;       // iteration depth of its score, 0 before the first iteration
    i16 score;       // root side's view; a bound when its last search failed
    u32 flags;
};

// Root result flags.
constexpr u32 kRootMateSeen = 0x2;      // a mate score (either sign) was seen at the root
constexpr u32 kRootBeingMated = 0x1;
constexpr u32 kRootGameOver = 0x80;     // no legal move, kind in 0x0F00

// Bound states handed to the reports and the time control.
constexpr int kStateFailLow = 2;
constexpr int kStateIterationStart = 3;
constexpr int kStateNewBest = 4;
constexpr int kStateFailHigh = 6;

// The main thread's view of the search in progress.
struct RootState {
    RootMove moves[kMaxRootMoves];
    int count;
    int iterationDepth;      // 0 between searches
    int windowLower, windowUpper;
    int score;               // score of the best root move after the last iteration
    int searchState;         // bound state (kState...)
    u32 resultFlags;
    int failMark;            // 1 a full-window move failed low, 2 a move was unstable
    int bestMoveChanges;
    int iterationsSinceChange;
    bool easyMove;
    int minimumScore, maximumScore;
    int currentIndex;        // root move being searched (for "currmove")
    int bestDecidedValue;    // second edition: best score of a decided draw or resolved move
};
extern RootState rootState;

}  // namespace zelmar

namespace zelmar {

// Moves given with "searchmoves": the next search looks at these only.
struct SearchMoves {
    Move moves[128];
    int count;
};
extern SearchMoves searchMoves;

}  // namespace zelmar
